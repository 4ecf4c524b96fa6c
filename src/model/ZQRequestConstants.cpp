/*
 * Lists the command template names in one shared table and tests whether a text holds a request
 * prefix. The table is constant data handed out by reference. The prefix helpers keep no state,
 * and two of them just fix the word that the general one searches for.
 */
#include "model/ZQRequestConstants.h"

// Gives every caller the same list. The reference stays valid after the call because the list is a
// function-local static.
const QList<QLatin1String> &allRequestTemplates()
{
    // Built once, on the first call; C++ makes concurrent first calls wait until it is ready. A
    // QLatin1String stores a pointer and a length, not the characters, so each constant listed
    // must refer to text that outlives the list, as string literals do. QList neither sorts nor
    // drops duplicates: names stay in the order written here, and one entered twice would appear
    // twice.
    static const QList<QLatin1String> names = {
        kUICSetSpkName, kUICGetSpeakerBuyer, kUICSetIcon, kUICGetSpkName,
        kUICGetVolume, kUICSetVolume, kUICGetMute, kUICGetSpeakerWifiRegion,
        kUICGetMusicInfo, kUICSetMute, kUICSetPlaybackControl, kUICSetUsbPlaybackControl,
        kUICSetUsbTrickMode, kUICGetDmsList, kUICGetMusicListBySongs, kUICGetMusicListByID,
        kUICGetMusicListByCategory, kUICGetMusicListByMultiID, kUICSetDms, kUICSetFolderPlaybackByArtistControl,
        kUICSetFolderPlaybackControl, kUICSetPlaylistPlaybackControl, kUICSetQueuelist, kUICGetCurrentQueuelist,
        kUICScrollPlay, kUICSearchQuery, kUICSetUsbRepeatMode, kUICGetUsbRepeatMode,
        kUICSetRepeatMode, kUICGetRepeatMode, kUICSetShuffleMode, kUICGetShuffleMode,
        kUICSetTrickMode, kUICSetMusicPlayTime, kUICGetMusicPlayTime, kUICGetCurrentPlaylist,
        kUICGetFunc, kUICSetFunc, kUICGetEQMode, kUICSetEQBass,
        kUICSetEQTreble, kUICSetEQBalance, kUICSetEQDrc, kUICSetMultispkGroupMain,
        kUICSetMultispkGroupSub, kUICSpkInGroup, kUICSetUngroup, kUICGetMainInfo,
        kUICGetGroupName, kUICSetGroupName, kUICSetMultichGroupMain, kUICSetMultichGroupSub,
        kUICSelectSpk, kUICStartTesttoneGroupInMultich, kUICSetTesttoneChVolMultich, kUICPositionedSpkInGroupMultiCh,
        kUICSetChVolMultich, kUICGetChVolMultich, kUICSetEqualizeVolMultich, kUICSetHtsMultispkGroup,
        kUICSetSleepTimer, kUICGetSleepTimer, kUICGetPlayStatus, kUICGetAvSourceAll,
        kUICSetAcmMode, kUICGetAcmMode, kUICGetHtsMainInfo, kUICSetHtsUngroup,
        kUICSetHtsVolume, kUICGetHtsVolume, kUICGetHtsMute, kUICSetHtsMute,
        kUICGetLed, kUICSetLed, kUICGetAudioUI, kUICSetAudioUI,
        kUICSetManualSpeakerUpgrade, kUICSpeakerUpgradeStatus, kUICGetAutoUpdate, kUICSetAutoUpdate,
        kUICGetNetworkStandByMode, kUICSetNetworkStandByMode, kUICGetSoftwareVersion, kUICGetSubSoftwareVersion,
        kUICGetTethraOutput, kUICSetTethraOutput, kUICSetKPI, kUICGetKPI,
        kUICGetApInfo, kUICGetAlarmInfo, kUICSetAlarmInfo, kUICSetAlarmOnOff,
        kUICDelAlarm, kUICGetApList, kUICSetApSecured, kUICSetApManual,
        kUICSetApUnsecured, kUICGetCurrentEQMode, kUICCancel7bandEQMode, kUICDelCustomEQMode,
        kUICGet7BandEQList, kUICSet7bandEQMode, kUICSet7bandEQValue, kUICAddCustomEQMode,
        kUICReset7bandEQValue, kUICUnregisterDevice, kCPMSetPlaybackControl, kCPMGetRadioInfo,
        kCPMGetCpList, kCPMGetCpInfo, kCPMSetSelectRadio, kCPMSetCpService,
        kCPMSetSignIn, kCPMSetSignOut, kCPMGetCurrentRadioList, kCPMGetSelectRadioList,
        kCPMGetUpperRadioList, kCPMSearchQuery, kCPMBrowseMain, kCPMBrowseMainSorted,
        kCPMBrowseMainTuneIn, kCPMGetSelectRadioListTuneIn, kCPMGetUpperRadioListTuneIn, kCPMSetPlaySelect,
        kCPMSetPlaySelectItems, kCPMGetPresetList, kCPMSetSavePreset, kCPMSetMovePreset,
        kCPMSetPlayPreset, kCPMSetRemovePreset, kCPMSetRemovePresetList, kCPMGetStationData,
        kCPMGetGenreStations, kCPMSetDeleteStation, kCPMSetDeleteStations, kCPMSetCreateNewStation,
        kCPMSetLikeStatus, kCPMAddSongBookmark, kCPMWhyThisTrack, kCPMSkipCurrentTrack,
        kCPMSetLikeMix, kCPMFavoriteAdded, kCPMFavoriteRemoved, kCPMAddToFavorite,
        kCPMRemoveFromFavorite, kCPMCheckRegistrationComplete, kCPMTidalCreateStation, kCPM8TracksRemoveFromFavorite,
        kCPMJukeAddToFavorite, kCPMJukeAddToPlaylist, kCPMAddToPlaylistCurrentPlaying, kCPMCreatePlaylist,
        kCPMGetMyPlaylists, kCPMDeletePlaylist, KCPMRemoveFromPlaylist, kCPMAddToLibrary,
        kCPMRemoveFromLibraryCurrentPlaying, kCPMPopupAction, kCPMGetCpPlayerPlaylist, kCPMSetRepeatMode,
        kCPMSetToggleShuffle, kCPMSetPlayCpPlaylistTrack, kCPMSetPreviousTrack, kCPMDeleteTracksFromCpPlaylist,
        kCPMGetCpSubMenu, kCPMSetSelectCpSubMenu, kCPMSetSelectAmazonCP, kCPMRegisterDevice,
        kCPMRegisterDeviceWithCPName, kCPMAmazonSearchQuery,
    };
    return names;
}

// Returns the searched word itself, not the text around it, or a null string when the text doesn't
// contain it. The search is case-sensitive and matches at any position: "SetVolume" with "Volume"
// gives "Volume", with "volume" a null string. An empty word is found in every text and comes back
// empty, so isEmpty() can't tell that case from a miss.
QString plainRequestName(const QString &text, const QString &word)
{
    return text.contains(word) ? word : QString();
}

// A match means only that the prefix occurs somewhere in the text; it need not stand at the start.
QString plainUICRequestName(const QString &text)
{
    return plainRequestName(text, kUICReqesutPrefix);
}

// Independent of the UIC test: a text containing both prefixes gets a result from each, so a
// caller that must pick one family decides by the order of its calls.
QString plainCPMRequestName(const QString &text)
{
    return plainRequestName(text, kCPMReqestPrefix);
}
