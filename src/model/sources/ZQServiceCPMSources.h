/*
 * Maps what a listener can do with a streaming service to speaker commands. In the classes built
 * on ZQBrowsingCPMSource the short browse calls add browse mode 0 and pass through virtual
 * overloads, so a service changes a command by overriding the longer form alone. Macros supply the
 * icon, the view class names and the action groups that several services share. Pandora, Amazon,
 * Spotify and the icon-only classes derive from ZQCPMSource directly and get none of the preset or
 * browse mode calls declared here. Root element, preset lists and sort settings are kept for
 * callers; no command here reads them.
 */
#pragma once
// One source class per outside service: its icon and views, the browse commands it expects, and
// its own actions (presets, likes, favourites, playlists, stations). Rdio has no class of its
// own: its identifier gets a plain ZQCPMSource from the factory.

#include "model/sources/ZQCPMSource.h"

// Root names of the services' list answers, their browse modes, preset kinds and section names.
inline constexpr QLatin1String kCPMTuneInRootPreset{"Following"};
// Go by a constant's value rather than its name. The names look alike across services while the
// values differ: the home root is Home for 8tracks but Your Music for 7digital.
inline constexpr QLatin1String kCPMTuneInRootBrowse{"Browse"};
inline constexpr QLatin1String kCPMTuneInRootSearch{"Search"};
inline constexpr QLatin1String kCPMTuneInPresetSpeaker{"speaker"};
// Browse modes are sent as text. This value equals the literal 0 that ZQBrowsingCPMSource puts in
// when a caller gives no mode, so the two have to change together.
inline constexpr QLatin1String kCPMTuneInBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMTuneInBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPM8TracksRootHome{"Home"};
inline constexpr QLatin1String kCPM8TracksRootExplore{"Explore"};
inline constexpr QLatin1String kCPM8TracksRootSearch{"Search"};
inline constexpr QLatin1String kCPM8TracksPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPM8TracksBrowseModeMain{"0"};
inline constexpr QLatin1String kCPM8TracksBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPM7DigitalRootHome{"Your Music"};
inline constexpr QLatin1String kCPM7DigitalRootStore{"Store"};
inline constexpr QLatin1String kCPM7DigitalRootSearch{"Search"};
inline constexpr QLatin1String kCPM7DigitalPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPM7DigitalBrowseModeMain{"0"};
inline constexpr QLatin1String kCPM7DigitalBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMWispMusicRootStations{"Stations"};
// The value is My Stations, although the name speaks of creating one. Manage My Stations below is
// a separate root, so a substring test would match both.
inline constexpr QLatin1String kCPMWispMusicRootCreateStation{"My Stations"};
inline constexpr QLatin1String kCPMWispMusicRootFavoriteDial{"Favorites"};
inline constexpr QLatin1String kCPMWispMusicRootHistory{"History"};
inline constexpr QLatin1String kCPMWispMusicRootManageMyStations{"Manage My Stations"};
inline constexpr QLatin1String kCPMWispMusicRootCustomizeDial{"Customize Dial"};
inline constexpr QLatin1String kCPMWispMusicRootSearch{"Search"};
inline constexpr QLatin1String kCPMWispMusicPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMWispMusicBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMWispMusicBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMDeezerRootWhatsHot{"What's Hot"};
// Library has a small l here. QLatin1String compares with case, so My Library would not match.
inline constexpr QLatin1String kCPMDeezerRootMyLibrary{"My library"};
inline constexpr QLatin1String kCPMDeezerRootRadio{"Radio"};
inline constexpr QLatin1String kCPMDeezerRootSearch{"Search"};
inline constexpr QLatin1String kCPMDeezerPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMDeezerBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMDeezerBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMDeezerCategoryAlbums{"Albums"};
// Songs are called Tracks in this service's sections, as in Rhapsody, Tidal and SiriusXM;
// Pandora's section is Songs, so the constants are not interchangeable.
inline constexpr QLatin1String kCPMDeezerCategorySongs{"Tracks"};
inline constexpr QLatin1String kCPMDeezerCategoryArtists{"Artists"};
inline constexpr QLatin1String kCPMQobuzRootRecommendation{"Recommendation"};
inline constexpr QLatin1String kCPMQobuzRootPlaylists{"Playlists"};
inline constexpr QLatin1String kCPMQobuzRootFavorites{"Favorites"};
inline constexpr QLatin1String kCPMQobuzRootPurchases{"Purchases"};
inline constexpr QLatin1String kCPMQobuzRootSearch{"Search"};
inline constexpr QLatin1String kCPMQobuzPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMQobuzBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMQobuzBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMBugsMusicRootHome{"Home"};
inline constexpr QLatin1String kCPMBugsMusicRootRecommended{"Recommended"};
inline constexpr QLatin1String kCPMBugsMusicRootRadio{"Radio"};
inline constexpr QLatin1String kCPMBugsMusicRootMyMusic{"My Music"};
inline constexpr QLatin1String kCPMBugsMusicRootSearch{"Search"};
inline constexpr QLatin1String kCPMBugsMusicPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMBugsMusicBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMBugsMusicBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMMelOnRootLatestMusic{"Latest Music"};
inline constexpr QLatin1String kCPMMelOnRootMelonChart{"MelOn Chart"};
inline constexpr QLatin1String kCPMMelOnRootDJMelons{"DJ MelOns"};
inline constexpr QLatin1String kCPMMelOnRootMyMusic{"My Music"};
inline constexpr QLatin1String kCPMMelOnRootSearch{"Search"};
inline constexpr QLatin1String kCPMMelOnPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMMelOnBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMMelOnBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMRhapsodyRootNewReleases{"New"};
inline constexpr QLatin1String kCPMRhapsodyRootPopular{"Popular"};
// Singular here, while Napster, Qobuz and Tidal have Playlists; a shared constant would miss one
// of them.
inline constexpr QLatin1String kCPMRhapsodyRootPlaylists{"Playlist"};
inline constexpr QLatin1String kCPMRhapsodyRootGenres{"Genres"};
inline constexpr QLatin1String kCPMRhapsodyRootSearch{"Search"};
inline constexpr QLatin1String kCPMRhapsodyPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMRhapsodyBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMRhapsodyBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMRhapsodySearchResultArtist{"Artists"};
inline constexpr QLatin1String kCPMRhapsodySearchResultAlbum{"Albums"};
inline constexpr QLatin1String kCPMRhapsodySearchResultSong{"Tracks"};
inline constexpr QLatin1String kCPMTidalHiFiRootNew{"New"};
inline constexpr QLatin1String kCPMTidalHiFiRootTidalRising{"TIDAL Rising"};
inline constexpr QLatin1String kCPMTidalHiFiRootDiscovery{"TIDAL Discovery"};
inline constexpr QLatin1String kCPMTidalHiFiRootPlaylists{"Playlists"};
inline constexpr QLatin1String kCPMTidalHiFiRootGenres{"Genres"};
inline constexpr QLatin1String kCPMTidalHiFiRootMyMusic{"My Music"};
inline constexpr QLatin1String kCPMTidalHiFiRootSearch{"Search"};
inline constexpr QLatin1String kCPMTidalHiFiPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMTidalHiFiBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMTidalHiFiBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMTidalHiFiCategoryAlbums{"Albums"};
inline constexpr QLatin1String kCPMTidalHiFiCategorySongs{"Tracks"};
inline constexpr QLatin1String kCPMTidalHiFiCategoryArtists{"Artists"};
inline constexpr QLatin1String kCPMSiriusXMRootChannel{"Channel"};
inline constexpr QLatin1String kCPMSiriusXMRootMyRecent{"Recent"};
inline constexpr QLatin1String kCPMSiriusXMRootfavorites{"Favorites"};
inline constexpr QLatin1String kCPMSiriusXMRootSearch{"Search"};
inline constexpr QLatin1String kCPMSiriusXMPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMSiriusXMBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMSiriusXMBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMSiriusXMCategoryAlbums{"Albums"};
inline constexpr QLatin1String kCPMSiriusXMCategorySongs{"Tracks"};
inline constexpr QLatin1String kCPMSiriusXMCategoryArtists{"Artists"};
inline constexpr QLatin1String kCPMMurphieSearch{"Search"};
inline constexpr QLatin1String kCPMMurfieBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMMurfieBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMMurphieSearchResultAlbum{"Albums"};
inline constexpr QLatin1String kCPMMurphieSearchResultArtist{"Artists"};
inline constexpr QLatin1String kCPMiHeartRadioRootDiscover{"Discover"};
inline constexpr QLatin1String kCPMiHeartRadioRootFavorites{"Favorites"};
inline constexpr QLatin1String kCPMiHeartRadioRootSearch{"Search"};
inline constexpr QLatin1String kCPMiHeartRadioPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMiHeartRadioBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMiHeartRadioBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMiHeartSearchResultTalkRadio{"Talk Radio"};
// The ampersand is the plain character. Text still in XML form would carry an entity there and not
// match.
inline constexpr QLatin1String kCPMiHeartSearchResultMusicAndEntertainment{"Music & Entertainment"};
inline constexpr QLatin1String kCPMiHeartSearchResultOthers{"Others"};
inline constexpr QLatin1String kCPMRdioRootHome{"Your Music"};
inline constexpr QLatin1String kCPMRdioRootExplore{"Browse"};
inline constexpr QLatin1String kCPMRdioRootSearch{"Search"};
inline constexpr QLatin1String kCPMRdioPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMRdioBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMRdioBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMRdioCategoryTopAlbums{"Top Albums"};
inline constexpr QLatin1String kCPMRdioCategoryTopSongs{"Top Songs"};
inline constexpr QLatin1String kCPMNapsterRootNew{"New"};
inline constexpr QLatin1String kCPMNapsterRootPopular{"Popular"};
inline constexpr QLatin1String kCPMNapsterRootPlaylists{"Playlists"};
inline constexpr QLatin1String kCPMNapsterRootGenres{"Genres"};
inline constexpr QLatin1String kCPMNapsterRootSearch{"Search"};
inline constexpr QLatin1String kCPMNapsterPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMNapsterBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMNapsterBrowseModeClocks{"1"};
inline constexpr QLatin1String kCPMJUKERootHome{"Home"};
inline constexpr QLatin1String kCPMJUKERootMyJUKE{"MYJUKE"};
inline constexpr QLatin1String kCPMJUKERootJUKEWorld{"JUKE World"};
inline constexpr QLatin1String kCPMJUKERootSearch{"Search"};
inline constexpr QLatin1String kCPMJUKEPresetSpeaker{"speaker"};
inline constexpr QLatin1String kCPMJUKEBrowseModeMain{"0"};
inline constexpr QLatin1String kCPMJUKEBrowseModeClocks{"1"};
// Pandora's station list is rooted under the service's own name. There are no browse mode
// constants because ZQPandoraCPMSource declares no call that takes one.
inline constexpr QLatin1String kCPMPandoraStations{"Pandora"};
inline constexpr QLatin1String kCPMPandoraBrowse{"Browse Genre Stations"};
inline constexpr QLatin1String kCPMPandoraSearch{"Search"};
inline constexpr QLatin1String kCPMPandoraSearchResultArtist{"Artists"};
inline constexpr QLatin1String kCPMPandoraSearchResultGenre{"Genres"};
inline constexpr QLatin1String kCPMPandoraSearchResultSong{"Songs"};

// Sixteen services share one pattern: browse modes and presets.
class ZQBrowsingCPMSource : public ZQCPMSource
{
    QM_SOURCE_KIND(ZQBrowsingCPMSource)
public:
    using PresetItems = QList<std::shared_ptr<ZQMusicItem>>;

    // categoryRoot defaults to true, which the classes that inherit this constructor keep unless a
    // caller passes the third argument; ZQMurfieCPMSource always passes false.
    ZQBrowsingCPMSource(const QString &name, const QString &identifier, bool categoryRoot = true);

    // These three overrides serve callers that know the source as a plain ZQCPMSource. The added
    // argument selects the virtual overload, so browseMainFromIndex(0, 100) becomes (0, 100, "0")
    // and in a ZQTuneInCPMSource reaches TuneIn's own command.
    void browseMainFromIndex(quint64 start, quint64 count) override { browseMainFromIndex(start, count, QStringLiteral("0")); }
    void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count) override
    {
        selectRadioListWithContentId(contentId, start, count, QStringLiteral("0"));
    }
    void selectUpperRadioListFromIndex(quint64 start, quint64 count) override
    {
        selectUpperRadioListFromIndex(start, count, QStringLiteral("0"));
    }
    // Override this form, not the shorter one, to change a service's command: both ways of calling
    // then end in the override. An override hides the other overloads of the name, so the derived
    // class has to bring them back with a using declaration.
    virtual void browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode);
    virtual void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                              const QString &browseMode);
    virtual void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode);

    // Sends the request and returns nothing. The preset lists below are not filled by this call
    // but through their setters.
    void getPresetListFromIndex(quint64 start, quint64 count);
    void savePreset();
    void swapPreset(const std::shared_ptr<ZQTuneInPresetItem> &a, const std::shared_ptr<ZQTuneInPresetItem> &b);
    // Sends the item's media id; a null item is ignored. removePresetByContentID puts the caller's
    // identifier into the same slot of the same command.
    void removePreset(const std::shared_ptr<ZQMusicItem> &preset);
    void removePresetByContentID(const QString &identifier);
    // Sends one command for the whole list instead of one per preset; an empty list still sends
    // it.
    void removePresetList(const Items &presets);
    void playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset);
    // Takes the speaker as an argument so that a preset can be played elsewhere than on the
    // source's own speaker. The content id and the numeric type are both sent, and a null preset
    // or speaker sends nothing.
    void playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset, const std::shared_ptr<ZQSpeakerLink> &speaker);

    // The move kind sent for moving preset A onto preset B.
    static QString presetMoveKind(int32_t typeA, int32_t typeB);

    int32_t rootElement() const { return m_rootElement; }
    void setRootElement(int32_t element) { m_rootElement = element; }
    // Returned by value, so changing the returned list does not alter the source; the items
    // themselves are shared.
    PresetItems speakerPresets() const { return m_speakerPresets; }
    void setSpeakerPresets(const PresetItems &presets) { m_speakerPresets = presets; }
    PresetItems myFavoritesPresets() const { return m_myFavoritesPresets; }
    void setMyFavoritesPresets(const PresetItems &presets) { m_myFavoritesPresets = presets; }

protected:
    // The favourite and like actions several services share.
    void sendLikeStatus(bool like) { sendToSelectedSpeaker(kCPMSetLikeStatus, {flag(like)}); }
    // The command slots take 1 and 0 as text, not true and false.
    static QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

private:
    int32_t m_rootElement = 0;
    // Held as ZQMusicItem, whereas swapPreset and playPreset take ZQTuneInPresetItem, so an item
    // from here needs a cast first.
    PresetItems m_speakerPresets;
    PresetItems m_myFavoritesPresets;
};

// A service class's views and icon.
#define QM_SERVICE_VIEWS(Class, icon, root, player)                                             \
    QM_SOURCE_KIND(Class)                                                                       \
public:                                                                                         \
    QString iconName() const override { return QStringLiteral(icon); }                          \
    QString rootControllerClass() const override { return QStringLiteral(root); }               \
    QString playerClass() const override { return QStringLiteral(player); }

// Adding names no item while removing needs its identifier, so a caller must have the identifier
// at hand before it can remove a favourite.
#define QM_FAVORITE_ACTIONS                                                                     \
    void favoriteAdded() { sendToSpeaker(kCPMFavoriteAdded); }                                  \
    void favoriteRemoved(const QString &identifier) { sendToSpeaker(kCPMFavoriteRemoved, {identifier}); }

// TuneIn has its own browse, select and upper commands; the preset calls are inherited unchanged.
class ZQTuneInCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQTuneInCPMSource, "icon_s_service_tunein", "ZQTuneInViewController", "ZQTuneInPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    using ZQBrowsingCPMSource::browseMainFromIndex;
    using ZQBrowsingCPMSource::selectRadioListWithContentId;
    using ZQBrowsingCPMSource::selectUpperRadioListFromIndex;
    // The using lines above restore the two-argument form, which this override would otherwise
    // hide; called that way it arrives here with mode 0.
    void browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
    void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                      const QString &browseMode) override;
    void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
};

// Differs from the base in going up a level, which first clears the radio list status of the
// selected speaker, and adds likes and favourites.
class ZQ8tracksCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQ8tracksCPMSource, "icon_s_service_8tracks", "ZQ8TracksViewController", "ZQ8tracksPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    using ZQBrowsingCPMSource::selectUpperRadioListFromIndex;
    // The short form also ends here through the virtual call, so the status is cleared whichever
    // form a caller uses.
    void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
    void setLikeStatus(bool like) { sendLikeStatus(like); }
    // A like for the mix has its own command, separate from the one in setLikeStatus, with the
    // same 1 or 0.
    void setMixLike(bool like) { sendToSelectedSpeaker(kCPMSetLikeMix, {flag(like)}); }
    void removeFromFavoritesFromMusicList(const Items &items)
    {
        sendToSpeaker(kCPM8TracksRemoveFromFavorite, {TemplateValue::markup(itemsMarkup(items))});
    }
};

// The playlist actions of 7digital and JUKE.
#define QM_PLAYLIST_ACTIONS                                                                     \
    void AddToPlaylistCurrentPlaying(const QString &playlist)                                   \
    {                                                                                           \
        sendToSelectedSpeaker(kCPMAddToPlaylistCurrentPlaying, {playlist});                     \
    }                                                                                           \
    void getMyPlaylist(quint64 start, quint64 count) { sendToSpeaker(kCPMGetMyPlaylists, {number(start), number(count)}); }

// Adds playlist management to the shared browsing. Playlist commands take two paths: the track now
// playing is added through the selected speaker, the others go through sendToSpeaker.
class ZQ7digitalCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQ7digitalCPMSource, "icon_s_service_7digital", "ZQ7DigitalViewController", "ZQ7DigitalPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_PLAYLIST_ACTIONS
    void addToPlaylistWithMusicItems(const Items &items, const QString &playlistIdentifier)
    {
        // Shares its command with ZQJukeCPMSource. The playlist identifier belongs in the first
        // slot and the items in the second.
        sendToSpeaker(kCPMJukeAddToPlaylist, {playlistIdentifier, TemplateValue::markup(itemsMarkup(items))});
    }
    void createPlaylist(const QString &name) { sendToSpeaker(kCPMCreatePlaylist, {name}); }
    // Here the items are the playlists to delete; in deleteFromPlaylistWithMusicItems they are the
    // entries to take out, and no playlist identifier goes with them.
    void deletePlaylistWithMusicItems(const Items &items)
    {
        sendToSpeaker(kCPMDeletePlaylist, {TemplateValue::markup(itemsMarkup(items))});
    }
    void deleteFromPlaylistWithMusicItems(const Items &items)
    {
        sendToSpeaker(KCPMRemoveFromPlaylist, {TemplateValue::markup(itemsMarkup(items))});
    }
};

// Combines the shared favourites with ratings and a library. Of the services built on
// ZQBrowsingCPMSource it is the one whose dislike is followed by a play/pause action.
class ZQWispMusicCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQWispMusicCPMSource, "icon_s_service_wisp music", "ZQWispMusicViewController", "ZQWispPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
    void setLikeStatus(bool like);
    void addToLibrary() { sendToSpeaker(kCPMAddToLibrary); }
    void RemoveFromLibraryCurrentPlaying() { sendToSpeaker(kCPMRemoveFromLibraryCurrentPlaying); }
};

// Has two ways to add a favourite: favoriteAdded names no item, favoriteAddedWithMusicItems sends
// a list under the command that ZQJukeCPMSource also uses.
class ZQDeezerCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQDeezerCPMSource, "icon_s_service_deezer", "ZQDeezerViewController", "ZQDeezerPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
    void favoriteAddedWithMusicItems(const Items &items)
    {
        sendToSpeaker(kCPMJukeAddToFavorite, {TemplateValue::markup(itemsMarkup(items))});
    }
};

// Leaves out QM_FAVORITE_ACTIONS: here favourites are added and removed by kind, without an
// identifier, and go to the selected speaker.
class ZQQobuzCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQQobuzCPMSource, "icon_s_service_qobuz", "ZQQobuzViewController", "ZQQobuzPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    void addToFavorite(const QString &kind) { sendToSelectedSpeaker(kCPMAddToFavorite, {kind}); }
    void removeFromFavorite(const QString &kind) { sendToSelectedSpeaker(kCPMRemoveFromFavorite, {kind}); }
    void trackExplain() { sendToSelectedSpeaker(kCPMWhyThisTrack); }
};

// Adds nothing beyond its icon and views; browsing and presets come from the base class.
class ZQBugsMusicCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQBugsMusicCPMSource, "icon_s_service_bugs", "ZQBugsMusicViewController", "ZQBugsMusicPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
};

class ZQMelonCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQMelonCPMSource, "icon_s_service_melon", "ZQMelOnViewController", "ZQMelonPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    void setLikeStatus(bool like) { sendLikeStatus(like); }
    // Cancelling sends 1 and going on sends 0, so the flag means cancelled, not accepted.
    void melonPopupAction(bool cancel) { sendToSelectedSpeaker(kCPMPopupAction, {flag(cancel)}); }
};

class ZQRhapsodyCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQRhapsodyCPMSource, "icon_s_service_rhapsody", "ZQRhapsodyViewController", "ZQRhapsodyPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
};

class ZQTidalHiFiCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQTidalHiFiCPMSource, "icon_s_service_tidal", "ZQTidalViewController", "ZQTidalPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
    void trackRadio() { sendToSelectedSpeaker(kCPMTidalCreateStation); }
};

class ZQSiriusXMCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQSiriusXMCPMSource, "icon_s_service_sirius", "ZQSiriusXMViewController", "ZQSiriusPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
};

// Lists can be fetched plainly or sorted. The view methods are written out because
// QM_SERVICE_VIEWS would define an iconName that just returns a string, and this one also sends a
// command.
class ZQMurfieCPMSource : public ZQBrowsingCPMSource
{
    QM_SOURCE_KIND(ZQMurfieCPMSource)
public:
    // Murfie's lists do not start at a category root.
    ZQMurfieCPMSource(const QString &name, const QString &identifier) : ZQBrowsingCPMSource(name, identifier, false) {}
    // Asks for the sub-menus each time the icon is read, as the service views expect.
    QString iconName() const override;
    QString rootControllerClass() const override { return QStringLiteral("ZQMurfieViewController"); }
    QString playerClass() const override { return QStringLiteral("ZQMurfiePlayerViewController"); }
    using ZQBrowsingCPMSource::browseMainFromIndex;
    // An overload, not an override: the two sort arguments set it apart from the browse mode form.
    // The stored sort settings are not used, so the caller passes them in.
    void browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder);
    void getGenreStatirons() { sendToSpeaker(kCPMGetGenreStations); }
    // A changed sort value takes effect when the caller passes it to the next sorted browse;
    // setting it sends nothing.
    int32_t stationsSortType() const { return m_stationsSortType; }
    void setStationsSortType(int32_t type) { m_stationsSortType = type; }
    int32_t stationsSortOrder() const { return m_stationsSortOrder; }
    void setStationsSortOrder(int32_t order) { m_stationsSortOrder = order; }

private:
    int32_t m_stationsSortType = 0;
    int32_t m_stationsSortOrder = 0;
};

// Station creation shared by Pandora and iHeartRadio.
void createStationFromItem(ZQCPMSource &source, const std::shared_ptr<ZQMusicItem> &item);

// Station creation goes through createStationFromItem, a free function because this class and
// Pandora's have no common base below ZQCPMSource.
class ZQIHeartCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQIHeartCPMSource, "icon_s_service_iheartradio", "ZQiHeartRadioViewController", "ZQiHeartPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    // A null item or a source without a speaker ends quietly; otherwise the station command may be
    // followed by a play/pause action.
    void createNewStationFromItem(const std::shared_ptr<ZQMusicItem> &item) { createStationFromItem(*this, item); }
    void setLikeStatus(bool like) { sendLikeStatus(like); }
    void trackScan() { sendToSelectedSpeaker(kCPMSkipCurrentTrack); }
    // Uses the 8tracks removal command, so a change to that template affects both services.
    void removeFromFavoritesFromMusicList(const Items &items)
    {
        sendToSpeaker(kCPM8TracksRemoveFromFavorite, {TemplateValue::markup(itemsMarkup(items))});
    }
};

class ZQNapsterCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQNapsterCPMSource, "icon_s_service_napster", "ZQNapsterViewController", "ZQNapsterPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
};

// Combines the shared favourite and playlist groups. Unlike ZQ7digitalCPMSource it has no calls to
// create or delete playlists.
class ZQJukeCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQJukeCPMSource, "icon_s_service_juke", "ZQJUKEViewController", "ZQJukePlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
    QM_PLAYLIST_ACTIONS
    void favoriteAddedWithMusicItems(const Items &items)
    {
        sendToSpeaker(kCPMJukeAddToFavorite, {TemplateValue::markup(itemsMarkup(items))});
    }
    // The command has two slots, so the empty first value has to stay or the items would land in
    // the playlist slot.
    void addToPlaylistWithMusicItems(const Items &items)
    {
        // JUKE's form sends the items alone; the playlist slot stays empty.
        sendToSpeaker(kCPMJukeAddToPlaylist, {QString(), TemplateValue::markup(itemsMarkup(items))});
    }
};

// Built on ZQCPMSource directly, so it has none of the preset calls and keeps its own root element
// beside the sort settings.
class ZQPandoraCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQPandoraCPMSource, "icon_s_service_pandora", "ZQPandoraViewController", "ZQPandoraPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
    using ZQCPMSource::browseMainFromIndex;
    // The using line above keeps the inherited browse calls visible next to this sorted one, which
    // would otherwise hide them.
    void browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder);
    // Builds the 1 or 0 itself, since flag and sendLikeStatus belong to ZQBrowsingCPMSource. A
    // dislike is followed by a play/pause action.
    void setLikeStatus(bool like);
    void createNewStationFromItem(const std::shared_ptr<ZQMusicItem> &item) { createStationFromItem(*this, item); }
    // An empty collection is ignored with a log line.
    void deleteStation(const Items &stations);
    void getGenreStations() { sendToSpeaker(kCPMGetGenreStations); }
    // Names no song, and unlike trackExplain goes through sendToSpeaker rather than to the
    // selected speaker.
    void addSongBookmark() { sendToSpeaker(kCPMAddSongBookmark); }
    void trackExplain() { sendToSelectedSpeaker(kCPMWhyThisTrack); }

    int32_t rootElement() const { return m_rootElement; }
    void setRootElement(int32_t element) { m_rootElement = element; }
    int32_t stationsSortType() const { return m_stationsSortType; }
    void setStationsSortType(int32_t type) { m_stationsSortType = type; }
    int32_t stationsSortOrder() const { return m_stationsSortOrder; }
    void setStationsSortOrder(int32_t order) { m_stationsSortOrder = order; }

private:
    int32_t m_rootElement = 0;
    int32_t m_stationsSortType = 0;
    int32_t m_stationsSortOrder = 0;
};

// Adds a search by category with its own command and direct access to the selected speaker.
class ZQAmazonCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQAmazonCPMSource, "icon_s_service_amazon", "ZQAmazonViewController", "ZQAmazonPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
    using ZQCPMSource::searchQuery;
    // The text goes as typed (escaped for XML by the filler), without the percent form.
    void searchQuery(const QString &text, quint64 start, quint64 count, const QString &category)
    {
        // With the text rock & roll the filler escapes the ampersand, while the spaces stay spaces
        // instead of becoming %20.
        sendToSelectedSpeaker(kCPMAmazonSearchQuery, {text, number(start), number(count), category});
    }
    // Null when no speaker directory is available.
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const;
};

class ZQSpotifyCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQSpotifyCPMSource, "icon_s_service_spotify", "ZQSpotifyViewController", "ZQSpotifyPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
};

// For services that need just an icon: the view class names keep the answer of ZQCPMSource. The
// expansion ends with a semicolon, so the uses below have none.
#define QM_ICON_ONLY_SOURCE(Class, icon)                                                        \
    class Class : public ZQCPMSource                                                            \
    {                                                                                           \
        QM_SOURCE_KIND(Class)                                                                   \
    public:                                                                                     \
        using ZQCPMSource::ZQCPMSource;                                                         \
        QString iconName() const override { return QStringLiteral(icon); }                      \
    };
// Each use defines a full class with the inherited constructors. The macro is undefined
// afterwards, so it cannot be used in files that include this one.
QM_ICON_ONLY_SOURCE(ZQJBHiFiCPMSource, "jg_hifi_logo")
QM_ICON_ONLY_SOURCE(ZQBeatsMusicCPMSource, "BeatsMusic_logo")
QM_ICON_ONLY_SOURCE(ZQStitcherCPMSource, "icon_s_service_stitcher")
QM_ICON_ONLY_SOURCE(ZQMtvCPMSource, "MTV_Music_logo_2013")
#undef QM_ICON_ONLY_SOURCE
