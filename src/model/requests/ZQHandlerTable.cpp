/*
 * Fills a handler registry with the application's answer classes, each keyed by its own class
 * name. makeHandler() later builds the same text from "ZQ", the root element and the method, so
 * the spelling of a class name decides which answers reach it. An answer that finds no key ends in
 * one of the two family bases. The settings entries come from a second function called at the end,
 * and the media servers' part of the global search is set up as a forward in ZQUICBaseHandler, not
 * as an entry.
 */
#include "model/requests/ZQHandlerTable.h"

#include "model/requests/cpm/ZQCPMCpList.h"
#include "model/requests/cpm/ZQCPMCpSelected.h"
#include "model/requests/cpm/ZQCPMFavorites.h"
#include "model/requests/cpm/ZQCPMServicePlaylists.h"
#include "model/requests/cpm/ZQCPMStations.h"
#include "model/requests/cpm/ZQCPMGlobalSearch.h"
#include "model/requests/cpm/ZQCPMLikeStatus.h"
#include "model/requests/cpm/ZQCPMQueryList.h"
#include "model/requests/cpm/ZQCPMRadioInfo.h"
#include "model/requests/cpm/ZQCPMRadioList.h"
#include "model/requests/cpm/ZQCPMSignIn.h"
#include "model/requests/cpm/ZQCPMSubMenu.h"
#include "model/requests/uic/ZQUICGlobalSearchMusicList.h"
#include "model/requests/uic/ZQUICInputSources.h"
#include "model/requests/uic/ZQUICMainInfo.h"
#include "model/requests/uic/ZQUICMediaServers.h"
#include "model/requests/uic/ZQUICMultispkGroup.h"
#include "model/requests/uic/ZQUICMusicInfo.h"
#include "model/requests/uic/ZQUICPlaybackStatus.h"
#include "model/requests/uic/ZQUICVolumeLevel.h"

// The # operator turns the class name into the key exactly as written, so type and key cannot
// drift apart. QM_HANDLER(ZQUICMuteStatus) becomes
// registry.add<ZQUICMuteStatus>(QStringLiteral("ZQUICMuteStatus")), which root "UIC" with method
// "MuteStatus" finds. Renaming a class therefore changes which answers it gets, and the compiler
// does not notice. The macro relies on a variable named registry in scope.
#define QM_HANDLER(Class) registry.add<Class>(QStringLiteral(#Class))

// A new answer class needs its header above and a line here. Without the line everything still
// compiles, but the answer falls to the family base.
void registerApplicationHandlers(ZQHandlerRegistry &registry)
{
    // Speaker information
    QM_HANDLER(ZQUICMainInfo);
    QM_HANDLER(ZQUICHtsMainInfo);
    QM_HANDLER(ZQUICSpkName);
    QM_HANDLER(ZQUICSpeakerBuyer);
    QM_HANDLER(ZQUICSpeakerWifiRegion);
    QM_HANDLER(ZQUICSoftwareVersion);
    QM_HANDLER(ZQUICSubSoftwareVersion);
    QM_HANDLER(ZQUICTethraOutput);
    // Volume and mute
    QM_HANDLER(ZQUICVolumeLevel);
    QM_HANDLER(ZQUICMuteStatus);
    // "HtsVolumeLevel" is a method of its own. makeHandler() does one lookup and then takes the
    // family base, so it would not fall back to ZQUICVolumeLevel if this entry went.
    QM_HANDLER(ZQUICHtsVolumeLevel);
    QM_HANDLER(ZQUICHtsMuteStatus);
    // Groups
    QM_HANDLER(ZQUICMultispkGroup);
    QM_HANDLER(ZQUICMultichGroup);
    QM_HANDLER(ZQUICMultispkGroupStartEvent);
    QM_HANDLER(ZQUICUngroup);
    QM_HANDLER(ZQUICHtsMultispkGroup);
    QM_HANDLER(ZQUICHtsUngroup);
    QM_HANDLER(ZQUICGroupName);
    // Playback state of the speaker's own playback
    QM_HANDLER(ZQUICMusicInfo);
    QM_HANDLER(ZQUICPlayStatus);
    // The method "PlaybackStatus" is registered under the CPM root as well. Only the root element
    // in the key keeps the two apart, and the same holds for "RepeatMode".
    QM_HANDLER(ZQUICPlaybackStatus);
    QM_HANDLER(ZQUICUsbPlaybackStatus);
    QM_HANDLER(ZQUICUsbTrickMode);
    QM_HANDLER(ZQUICMusicPlayTime);
    QM_HANDLER(ZQUICRepeatMode);
    QM_HANDLER(ZQUICShuffleMode);
    QM_HANDLER(ZQUICUsbRepeatMode);
    QM_HANDLER(ZQUICEndPlaybackEvent);
    QM_HANDLER(ZQUICStopPlaybackEvent);
    QM_HANDLER(ZQUICLastMusicEvent);
    // Service now playing and player commands
    QM_HANDLER(ZQCPMRadioInfo);
    QM_HANDLER(ZQCPMPlaybackStatus);
    QM_HANDLER(ZQCPMPlayerInfo);
    QM_HANDLER(ZQCPMSkipInfo);
    QM_HANDLER(ZQCPMSetSkipCurrentTrack);
    QM_HANDLER(ZQCPMRepeatMode);
    QM_HANDLER(ZQCPMToggleShuffle);
    QM_HANDLER(ZQCPMLikeStatus);
    QM_HANDLER(ZQCPMSetLikeMix);
    QM_HANDLER(ZQCPMTrackExplain);
    QM_HANDLER(ZQCPMBookmarkSong);
    // Service catalogue
    QM_HANDLER(ZQCPMCpList);
    QM_HANDLER(ZQCPMCpInfo);
    QM_HANDLER(ZQCPMSelectCpService);
    QM_HANDLER(ZQCPMRadioSelected);
    QM_HANDLER(ZQCPMLocaleChange);
    QM_HANDLER(ZQCPMShowPopup);
    // Service lists: the dispatcher, then one handler per service
    QM_HANDLER(ZQCPMRadioList);
    QM_HANDLER(ZQCPMTuneInRadioList);
    // Keys are matched letter for letter, so the small "i" here and the small "t" in "8tracks"
    // have to stay as the answers spell them.
    QM_HANDLER(ZQCPMiHeartRadioRadioList);
    QM_HANDLER(ZQCPM8tracksRadioList);
    QM_HANDLER(ZQCPMJUKERadioList);
    QM_HANDLER(ZQCPMNapsterRadioList);
    QM_HANDLER(ZQCPMSiriusXMRadioList);
    QM_HANDLER(ZQCPMDeezerRadioList);
    QM_HANDLER(ZQCPMTidalHiFiRadioList);
    QM_HANDLER(ZQCPMRdioRadioList);
    QM_HANDLER(ZQCPMMelOnRadioList);
    QM_HANDLER(ZQCPMQobuzRadioList);
    QM_HANDLER(ZQCPMWispMusicRadioList);
    QM_HANDLER(ZQCPM7digitalRadioList);
    QM_HANDLER(ZQCPMBugsMusicRadioList);
    QM_HANDLER(ZQCPMPandoraRadioList);
    QM_HANDLER(ZQCPMRhapsodyRadioList);
    QM_HANDLER(ZQCPMAmazonRadioList);
    QM_HANDLER(ZQCPMMurfieRadioList);
    // Service search results: the dispatcher, then one handler per service
    QM_HANDLER(ZQCPMQueryList);
    // The services differ from group to group: SiriusXM and TidalHiFi have a list handler above
    // but no entry among these.
    QM_HANDLER(ZQCPMTuneInQueryList);
    QM_HANDLER(ZQCPMiHeartRadioQueryList);
    QM_HANDLER(ZQCPMRhapsodyQueryList);
    QM_HANDLER(ZQCPM8tracksQueryList);
    QM_HANDLER(ZQCPMNapsterQueryList);
    QM_HANDLER(ZQCPMMelOnQueryList);
    QM_HANDLER(ZQCPMMurfieQueryList);
    QM_HANDLER(ZQCPMDeezerQueryList);
    QM_HANDLER(ZQCPMPandoraQueryList);
    QM_HANDLER(ZQCPMAmazonQueryList);
    QM_HANDLER(ZQCPMRdioQueryList);
    QM_HANDLER(ZQCPMQobuzQueryList);
    QM_HANDLER(ZQCPM7digitalQueryList);
    QM_HANDLER(ZQCPMJUKEQueryList);
    QM_HANDLER(ZQCPMWispMusicQueryList);
    QM_HANDLER(ZQCPMBugsMusicQueryList);
    // Service tabs and the global search's drill-down
    QM_HANDLER(ZQCPMSubMenu);
    QM_HANDLER(ZQCPMBrowse);
    // The selected service, one handler per service
    QM_HANDLER(ZQCPMNapsterCpSelected);
    QM_HANDLER(ZQCPMQobuzCpSelected);
    QM_HANDLER(ZQCPMTidalHiFiCpSelected);
    QM_HANDLER(ZQCPMMurfieCpSelected);
    QM_HANDLER(ZQCPMAmazonCpSelected);
    QM_HANDLER(ZQCPMDeezerCpSelected);
    QM_HANDLER(ZQCPMWispMusicCpSelected);
    QM_HANDLER(ZQCPMBugsMusicCpSelected);
    QM_HANDLER(ZQCPMPandoraCpSelected);
    QM_HANDLER(ZQCPMRdioCpSelected);
    QM_HANDLER(ZQCPMJUKECpSelected);
    QM_HANDLER(ZQCPM7digitalCpSelected);
    QM_HANDLER(ZQCPMMelOnCpSelected);
    QM_HANDLER(ZQCPMiHeartRadioCpSelected);
    QM_HANDLER(ZQCPMSiriusXMCpSelected);
    // Service sign-in and registration
    QM_HANDLER(ZQCPMSignInStatus);
    QM_HANDLER(ZQCPMSignOutStatus);
    QM_HANDLER(ZQCPMRegisterStatus);
    QM_HANDLER(ZQCPMDeviceInfo);
    // Favourites and the maker's own service's library
    QM_HANDLER(ZQCPMAddToFavorite);
    QM_HANDLER(ZQCPMRemoveFromFavorite);
    QM_HANDLER(ZQCPMFavoriteAdded);
    QM_HANDLER(ZQCPMFavoriteRemoved);
    // Written "Juke" here but "JUKE" in the list handlers, and "8Tracks" below against "8tracks"
    // above. Making them uniform would change the keys and send these answers to ZQCPMBaseHandler.
    QM_HANDLER(ZQCPMJukeAddToFavorite);
    QM_HANDLER(ZQCPM8TracksRemoveFromFavorite);
    QM_HANDLER(ZQCPMAddToLibrary);
    QM_HANDLER(ZQCPMRemovedFromLibrary);
    QM_HANDLER(ZQCPMRemoveFromLibraryCurrentPlaying);
    // Presets and stations
    QM_HANDLER(ZQCPMPresetList);
    QM_HANDLER(ZQCPMRdioPresetList);
    QM_HANDLER(ZQCPMSavePreset);
    QM_HANDLER(ZQCPMStationData);
    QM_HANDLER(ZQCPMGenreStations);
    QM_HANDLER(ZQCPMTidalCreateStation);
    QM_HANDLER(ZQCPMCreateStationStatus);
    QM_HANDLER(ZQCPMDeleteStationStatus);
    // The services' playlists and play queue
    QM_HANDLER(ZQCPMUserPlaylists);
    QM_HANDLER(ZQCPMPlaylistAdded);
    QM_HANDLER(ZQCPMPlaylistCreated);
    QM_HANDLER(ZQCPMPlaylistRemoved);
    QM_HANDLER(ZQCPMPlaylistDeleted);
    QM_HANDLER(ZQCPMJukeAddToPlaylist);
    QM_HANDLER(ZQCPMDeleteStatus);
    QM_HANDLER(ZQCPMRadioPlayList);
    // Inputs and AV devices
    QM_HANDLER(ZQUICCurrentFunc);
    QM_HANDLER(ZQUICAvSourceAll);
    QM_HANDLER(ZQUICAvSourceAddedEvent);
    QM_HANDLER(ZQUICAvSourceDeletedEvent);
    // Media servers and their lists
    QM_HANDLER(ZQUICDmsList);
    QM_HANDLER(ZQUICCurrentDms);
    QM_HANDLER(ZQUICReturnDms);
    // "DMS" in capitals for the two events, "Dms" for the lists and the current server: both
    // spellings are part of the keys.
    QM_HANDLER(ZQUICDMSAddedEvent);
    QM_HANDLER(ZQUICDMSDeletedEvent);
    QM_HANDLER(ZQUICMusicList);
    QM_HANDLER(ZQUICSearchMusicList);
    QM_HANDLER(ZQUICQueueList);
    QM_HANDLER(ZQUICPlayList);
    // Global search: the services' part; the media servers' part goes through the UIC base
    QM_HANDLER(ZQCPMGlobalSearch);
    // Adds nothing to the registry. The media servers' search answer has no key of its own, so
    // makeHandler() returns ZQUICBaseHandler, and its two DMS hooks call whatever forwards are
    // installed. The forwards are shared by the whole process, not held per registry.
    ZQUICGlobalSearchMusicList::installUnlessSet();
    // The speaker's own settings
    registerSettingsHandlers(registry);
}

#undef QM_HANDLER
