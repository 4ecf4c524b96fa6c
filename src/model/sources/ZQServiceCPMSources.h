#pragma once
// One source class per outside service: its icon and views, the browse commands it expects, and
// its own actions (presets, likes, favourites, playlists, stations). Rdio has no class of its
// own: its identifier gets a plain ZQCPMSource from the factory.

#include "model/sources/ZQCPMSource.h"

// Sixteen services share one pattern: browse modes and presets.
class ZQBrowsingCPMSource : public ZQCPMSource
{
    QM_SOURCE_KIND(ZQBrowsingCPMSource)
public:
    using PresetItems = QList<std::shared_ptr<ZQMusicItem>>;

    ZQBrowsingCPMSource(const QString &name, const QString &identifier, bool categoryRoot = true);

    void browseMainFromIndex(quint64 start, quint64 count) override { browseMainFromIndex(start, count, QStringLiteral("0")); }
    void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count) override
    {
        selectRadioListWithContentId(contentId, start, count, QStringLiteral("0"));
    }
    void selectUpperRadioListFromIndex(quint64 start, quint64 count) override
    {
        selectUpperRadioListFromIndex(start, count, QStringLiteral("0"));
    }
    virtual void browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode);
    virtual void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                              const QString &browseMode);
    virtual void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode);

    void getPresetListFromIndex(quint64 start, quint64 count);
    void savePreset();
    void swapPreset(const std::shared_ptr<ZQTuneInPresetItem> &a, const std::shared_ptr<ZQTuneInPresetItem> &b);
    void removePreset(const std::shared_ptr<ZQMusicItem> &preset);
    void removePresetByContentID(const QString &identifier);
    void removePresetList(const Items &presets);
    void playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset);
    void playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset, const std::shared_ptr<ZQSpeakerLink> &speaker);

    // The move kind sent for moving preset A onto preset B.
    static QString presetMoveKind(int32_t typeA, int32_t typeB);

    int32_t rootElement() const { return m_rootElement; }
    void setRootElement(int32_t element) { m_rootElement = element; }
    PresetItems speakerPresets() const { return m_speakerPresets; }
    void setSpeakerPresets(const PresetItems &presets) { m_speakerPresets = presets; }
    PresetItems myFavoritesPresets() const { return m_myFavoritesPresets; }
    void setMyFavoritesPresets(const PresetItems &presets) { m_myFavoritesPresets = presets; }

protected:
    // The favourite and like actions several services share.
    void sendLikeStatus(bool like) { sendToSelectedSpeaker(kCPMSetLikeStatus, {flag(like)}); }
    static QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

private:
    int32_t m_rootElement = 0;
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

#define QM_FAVORITE_ACTIONS                                                                     \
    void favoriteAdded() { sendToSpeaker(kCPMFavoriteAdded); }                                  \
    void favoriteRemoved(const QString &identifier) { sendToSpeaker(kCPMFavoriteRemoved, {identifier}); }

class ZQTuneInCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQTuneInCPMSource, "icon_s_service_tunein", "ZQTuneInViewController", "ZQTuneInPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    using ZQBrowsingCPMSource::browseMainFromIndex;
    using ZQBrowsingCPMSource::selectRadioListWithContentId;
    using ZQBrowsingCPMSource::selectUpperRadioListFromIndex;
    void browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
    void selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                      const QString &browseMode) override;
    void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
};

class ZQ8tracksCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQ8tracksCPMSource, "icon_s_service_8tracks", "ZQ8TracksViewController", "ZQ8tracksPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    using ZQBrowsingCPMSource::selectUpperRadioListFromIndex;
    void selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode) override;
    void setLikeStatus(bool like) { sendLikeStatus(like); }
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

class ZQ7digitalCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQ7digitalCPMSource, "icon_s_service_7digital", "ZQ7DigitalViewController", "ZQ7DigitalPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_PLAYLIST_ACTIONS
    void addToPlaylistWithMusicItems(const Items &items, const QString &playlistIdentifier)
    {
        sendToSpeaker(kCPMJukeAddToPlaylist, {playlistIdentifier, TemplateValue::markup(itemsMarkup(items))});
    }
    void createPlaylist(const QString &name) { sendToSpeaker(kCPMCreatePlaylist, {name}); }
    void deletePlaylistWithMusicItems(const Items &items)
    {
        sendToSpeaker(kCPMDeletePlaylist, {TemplateValue::markup(itemsMarkup(items))});
    }
    void deleteFromPlaylistWithMusicItems(const Items &items)
    {
        sendToSpeaker(KCPMRemoveFromPlaylist, {TemplateValue::markup(itemsMarkup(items))});
    }
};

class ZQWispMusicCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQWispMusicCPMSource, "icon_s_service_wisp music", "ZQWispMusicViewController", "ZQWispPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    QM_FAVORITE_ACTIONS
    void setLikeStatus(bool like);
    void addToLibrary() { sendToSpeaker(kCPMAddToLibrary); }
    void RemoveFromLibraryCurrentPlaying() { sendToSpeaker(kCPMRemoveFromLibraryCurrentPlaying); }
};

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

class ZQQobuzCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQQobuzCPMSource, "icon_s_service_qobuz", "ZQQobuzViewController", "ZQQobuzPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    void addToFavorite(const QString &kind) { sendToSelectedSpeaker(kCPMAddToFavorite, {kind}); }
    void removeFromFavorite(const QString &kind) { sendToSelectedSpeaker(kCPMRemoveFromFavorite, {kind}); }
    void trackExplain() { sendToSelectedSpeaker(kCPMWhyThisTrack); }
};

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
    void browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder);
    void getGenreStatirons() { sendToSpeaker(kCPMGetGenreStations); }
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

class ZQIHeartCPMSource : public ZQBrowsingCPMSource
{
    QM_SERVICE_VIEWS(ZQIHeartCPMSource, "icon_s_service_iheartradio", "ZQiHeartRadioViewController", "ZQiHeartPlayerViewController")
    using ZQBrowsingCPMSource::ZQBrowsingCPMSource;
    void createNewStationFromItem(const std::shared_ptr<ZQMusicItem> &item) { createStationFromItem(*this, item); }
    void setLikeStatus(bool like) { sendLikeStatus(like); }
    void trackScan() { sendToSelectedSpeaker(kCPMSkipCurrentTrack); }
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
    void addToPlaylistWithMusicItems(const Items &items)
    {
        // JUKE's form sends the items alone; the playlist slot stays empty.
        sendToSpeaker(kCPMJukeAddToPlaylist, {QString(), TemplateValue::markup(itemsMarkup(items))});
    }
};

class ZQPandoraCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQPandoraCPMSource, "icon_s_service_pandora", "ZQPandoraViewController", "ZQPandoraPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
    using ZQCPMSource::browseMainFromIndex;
    void browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder);
    void setLikeStatus(bool like);
    void createNewStationFromItem(const std::shared_ptr<ZQMusicItem> &item) { createStationFromItem(*this, item); }
    // An empty collection is ignored with a log line.
    void deleteStation(const Items &stations);
    void getGenreStations() { sendToSpeaker(kCPMGetGenreStations); }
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

class ZQAmazonCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQAmazonCPMSource, "icon_s_service_amazon", "ZQAmazonViewController", "ZQAmazonPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
    using ZQCPMSource::searchQuery;
    // The text goes as typed (escaped for XML by the filler), without the percent form.
    void searchQuery(const QString &text, quint64 start, quint64 count, const QString &category)
    {
        sendToSelectedSpeaker(kCPMAmazonSearchQuery, {text, number(start), number(count), category});
    }
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const;
};

class ZQSpotifyCPMSource : public ZQCPMSource
{
    QM_SERVICE_VIEWS(ZQSpotifyCPMSource, "icon_s_service_spotify", "ZQSpotifyViewController", "ZQSpotifyPlayerViewController")
    using ZQCPMSource::ZQCPMSource;
};

#define QM_ICON_ONLY_SOURCE(Class, icon)                                                        \
    class Class : public ZQCPMSource                                                            \
    {                                                                                           \
        QM_SOURCE_KIND(Class)                                                                   \
    public:                                                                                     \
        using ZQCPMSource::ZQCPMSource;                                                         \
        QString iconName() const override { return QStringLiteral(icon); }                      \
    };
QM_ICON_ONLY_SOURCE(ZQJBHiFiCPMSource, "jg_hifi_logo")
QM_ICON_ONLY_SOURCE(ZQBeatsMusicCPMSource, "BeatsMusic_logo")
QM_ICON_ONLY_SOURCE(ZQStitcherCPMSource, "icon_s_service_stitcher")
QM_ICON_ONLY_SOURCE(ZQMtvCPMSource, "MTV_Music_logo_2013")
#undef QM_ICON_ONLY_SOURCE
