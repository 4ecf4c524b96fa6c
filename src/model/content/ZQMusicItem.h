#pragma once
// The one value type for everything that is listed, queued, dragged, stored or shown as playing.
// Items are shared between holders, never copied; equality and hash follow the stripped media id.

#include "model/ZQRequestConstants.h"
#include "platform/Archive.h"

#include <QImage>
#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LMCItem;
class LMCContainer;

// Archive keys: each key's text is its constant's name.
inline constexpr QLatin1String kMusicItemArtistKey{"kMusicItemArtistKey"};
inline constexpr QLatin1String kMusicItemTitleKey{"kMusicItemTitleKey"};
inline constexpr QLatin1String kMusicItemAlbumKey{"kMusicItemAlbumKey"};
inline constexpr QLatin1String kMusicItemBuyLinkKey{"kMusicItemBuyLinkKey"};
inline constexpr QLatin1String kMusicItemAlbumThumbnailResourceKey{"kMusicItemAlbumThumbnailResourceKey"};
inline constexpr QLatin1String kMusicItemAlbumThumbnailKey{"kMusicItemAlbumThumbnailKey"};
inline constexpr QLatin1String kMusicItemPlaytimeKey{"kMusicItemPlaytimeKey"};
inline constexpr QLatin1String kMusicItemMediaIdKey{"kMusicItemMediaIdKey"};
inline constexpr QLatin1String kMusicItemContentIdKey{"kMusicItemContentIdKey"};
inline constexpr QLatin1String kMusicItemTrackNumberKey{"kMusicItemTrackNumberKey"};
inline constexpr QLatin1String kMusicItemListCountKey{"kMusicItemListCountKey"};
inline constexpr QLatin1String kMusicItemCPNameKey{"kMusicItemCPNameKey"};
inline constexpr QLatin1String kMusicItemLikesCountKey{"kMusicItemLikesCountKey"};
inline constexpr QLatin1String kMusicItemPlaysCountKey{"kMusicItemPlaysCountKey"};
inline constexpr QLatin1String kMusicItemMixNameKey{"kMusicItemMixNameKey"};
inline constexpr QLatin1String kMusicItemTagsKey{"kMusicItemTagsKey"};
inline constexpr QLatin1String kMusicItemIdKey{"kMusicItemIdKey"};
inline constexpr QLatin1String kMusicItemUserIdentifierKey{"kMusicItemUserIdentifierKey"};
inline constexpr QLatin1String kMusicItemDeviceUdnKey{"kMusicItemDeviceUdnKey"};
inline constexpr QLatin1String kMusicItemTimeStampKey{"kMusicItemTimeStampKey"};
inline constexpr QLatin1String kMusicItemType{"type"};
inline constexpr QLatin1String kTuneInPresetItemTypeKey{"kTuneInPresetItemTypeKey"};

// Item types.
inline constexpr QLatin1String kAudioMusicItemType{"audio"};
inline constexpr QLatin1String kRadioMusicItemType{"radio"};
inline constexpr QLatin1String kTextMusicItemType{"text"};
inline constexpr QLatin1String kContainerMusicItemType{"container"};
inline constexpr QLatin1String kAlbumsMusicItemType{"album"};
inline constexpr QLatin1String kGenresMusicItemType{"genre"};
inline constexpr QLatin1String kArtistsMusicItemType{"artist"};
inline constexpr QLatin1String kFolderMusicItemType{"folder"};
inline constexpr QLatin1String kPlayListMusicItemType{"playlist"};

// Menu-item type codes of the content-provider source.
inline constexpr QLatin1String kCPMMenuItemDefault{"0"};
inline constexpr QLatin1String kCPMMenuItemTrack{"1"};
inline constexpr QLatin1String kCPMMenuItemRadio{"2"};
inline constexpr QLatin1String kCPMMenuItemArtist{"3"};
inline constexpr QLatin1String kCPMMenuItemAlbum{"4"};
inline constexpr QLatin1String kCPMMenuItemCreateStation{"5"};
inline constexpr QLatin1String kCPMMenuItemText{"6"};
inline constexpr QLatin1String kCPMMenuItemPlaylist{"7"};
inline constexpr QLatin1String kCPMMenuItemGenre{"8"};
inline constexpr QLatin1String kCPMMenuItemTag{"9"};
inline constexpr QLatin1String kCPMMenuItemPlaylistTag{"10"};
inline constexpr QLatin1String kCPMMenuItemAlbumTag{"11"};
inline constexpr QLatin1String kCPMMenuItemServiceRadio{"12"};

// Element and attribute names of the speakers' answers.
inline constexpr QLatin1String kListStartIndexTagName{"liststartindex"};
inline constexpr QLatin1String kMusicListTagName{"musiclist"};
inline constexpr QLatin1String kMenuListTagName{"menulist"};
inline constexpr QLatin1String kMusicTagName{"music"};
inline constexpr QLatin1String kMenuItemTagName{"menuitem"};
inline constexpr QLatin1String kObjectIDAttributeName{"object_id"};
inline constexpr QLatin1String kMediaIDAttributeName{"mediaid"};
inline constexpr QLatin1String kContentIDAttributeName{"contentid"};
inline constexpr QLatin1String kTitleAttributeName{"title"};
inline constexpr QLatin1String kArtistAttributeName{"artist"};
inline constexpr QLatin1String kAlbumAttributeName{"album"};
inline constexpr QLatin1String kThumbnailAttributeName{"thumbnail"};
inline constexpr QLatin1String kPlayIndexTagName{"playindex"};
inline constexpr QLatin1String kUICRepeatTagName{"repeat"};

// Search categories.
inline constexpr QLatin1String kZQSeachCategoryArtist{"artist"};
inline constexpr QLatin1String kZQSeachCategoryGenre{"genre"};
inline constexpr QLatin1String kZQSeachCategoryArtists{"Artists"};
inline constexpr QLatin1String kZQSeachCategoryAlbums{"Albums"};
inline constexpr QLatin1String kZQSeachCategoryTracks{"Tracks"};

// Service category names.
inline constexpr QLatin1String kZQRhapsodyCategoryMainReleases{"Main Releases"};
inline constexpr QLatin1String kZQRhapsodyCategorySingles{"Singles"};
inline constexpr QLatin1String kZQRhapsodyCategoryNameSingles{"Singles & EPs"};
inline constexpr QLatin1String kZQRhapsodyCategoryCompilations{"Compilations"};
inline constexpr QLatin1String kZQIheartCategoryTalkRadio{"Talk Radio"};
inline constexpr QLatin1String kZQIheartCategoryMusicAndEntertainment{"Music &amp; Entertaiment"};
inline constexpr QLatin1String kZQRdioCategoryTopAlbums{"Top Albums"};
inline constexpr QLatin1String kZQRdioCategoryTopSongs{"Top Songs"};
inline constexpr QLatin1String kZQDeezerCategoryAlbums{"album"};
inline constexpr QLatin1String kZQDeezerCategorySongs{"track"};
inline constexpr QLatin1String kZQDeezerCategoryArtist{"artist"};
extern const QString kZQBugsDomasticGenres;
extern const QString kZQBugsOverseasGenres;
extern const QString kZQBugsOtherGenres;


class ZQSource;

class ZQMusicItem : public qm::Archivable, public std::enable_shared_from_this<ZQMusicItem>
{
public:
    using ImageCompletion = std::function<void(const QImage &)>;

    ZQMusicItem();
    ZQMusicItem(const QString &artist, const QString &title, const QString &album, const QString &thumbnailResource,
                double playtime, double length);
    ~ZQMusicItem() override;

    static std::shared_ptr<ZQMusicItem> musicItemWithArtist(const QString &artist, const QString &title,
                                                            const QString &album, const QString &thumbnailResource,
                                                            double playtime, double length);

    // Identity.
    QString mediaIdStripped() const;
    QString parentID() const;
    bool isEqual(const ZQMusicItem *other) const;
    size_t hash() const;

    // Type tests over the lower-cased type.
    bool isAlbum() const;
    bool isArtist() const;
    bool isFolder() const;
    bool isGenre() const;
    bool isPlayList() const;
    bool isContainerType() const;

    // The tracks a chosen entry stands for: an album, artist, folder or genre of the computer's
    // library (ZQLocalSource) is asked for its tracks (null when it has none); anything else is
    // the item alone.
    static std::optional<QList<std::shared_ptr<ZQMusicItem>>> contentFromSource(
        const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQMusicItem> &item);

    // The length (milliseconds) as "m:ss".
    QString normalizedLength() const;
    // One of the two default covers, chosen at random.
    static QImage randomImage();
    // The default cover of a song of `album`: one of the two, the same for every song of it; at
    // random for no album.
    static QImage defaultCoverForAlbum(const QString &album);
    // The cover: a network address goes through the image cache (http and https only); an empty
    // resource gives the item's own cover at once.
    static void requestAlbumThumbnailForItem(const std::shared_ptr<ZQMusicItem> &item, ImageCompletion completion);
    static void requestLocalAlbumThumbnailForItem(const std::shared_ptr<ZQMusicItem> &item,
                                                  ImageCompletion completion);

    // Archiving.
    QString archiveClassName() const override;
    void encode(qm::ArchiveEncoder &coder) const override;
    bool decode(const qm::ArchiveDecoder &coder);
    // Registers the item classes with the archive's class table (done once, on first use).
    static void registerArchiveClasses();

#define QM_ITEM_FIELD(Type, name, Setter) \
    Type name() const { return m_##name; } \
    void Setter(const Type &value) { m_##name = value; }
    QM_ITEM_FIELD(QString, mediaId, setMediaId)
    QM_ITEM_FIELD(QString, contentId, setContentId)
    QM_ITEM_FIELD(QString, cpname, setCpname)
    QM_ITEM_FIELD(QString, itemId, setItemId)
    QM_ITEM_FIELD(QString, userIdentifier, setUserIdentifier)
    QM_ITEM_FIELD(QString, deviceUdn, setDeviceUdn)
    QM_ITEM_FIELD(QString, timeStamp, setTimeStamp)
    QM_ITEM_FIELD(QString, playIndex, setPlayIndex)
    QM_ITEM_FIELD(QString, trackNumber, setTrackNumber)
    QM_ITEM_FIELD(QString, listCount, setListCount)
    QM_ITEM_FIELD(QString, artist, setArtist)
    QM_ITEM_FIELD(QString, title, setTitle)
    QM_ITEM_FIELD(QString, album, setAlbum)
    QM_ITEM_FIELD(QString, albumThumbnailResource, setAlbumThumbnailResource)
    QM_ITEM_FIELD(QString, category, setCategory)
    QM_ITEM_FIELD(QString, buyLink, setBuyLink)
    QM_ITEM_FIELD(QString, BugsMessage, setBugsMessage)
    QM_ITEM_FIELD(int8_t, adultItem, setAdultItem)
    QM_ITEM_FIELD(int8_t, sharedItem, setSharedItem)
    QM_ITEM_FIELD(int32_t, searchCategory, setSearchCategory)
    QM_ITEM_FIELD(double, playtime, setPlaytime)
    QM_ITEM_FIELD(double, length, setLength)
    QM_ITEM_FIELD(int32_t, playbackStatus, setPlaybackStatus)
    QM_ITEM_FIELD(int32_t, repeatMode, setRepeatMode)
    QM_ITEM_FIELD(int32_t, shuffleMode, setShuffleMode)
    QM_ITEM_FIELD(int32_t, streamType, setStreamType)
    QM_ITEM_FIELD(int32_t, feedbackStatus, setFeedbackStatus)
    QM_ITEM_FIELD(int32_t, songRating, setSongRating)
    QM_ITEM_FIELD(int32_t, mixRating, setMixRating)
    QM_ITEM_FIELD(int32_t, favouritealbum, setFavouritealbum)
    QM_ITEM_FIELD(int32_t, favouritetrack, setFavouritetrack)
    QM_ITEM_FIELD(int32_t, favouriteartist, setFavouriteartist)
    QM_ITEM_FIELD(int32_t, isincollection, setIsincollection)
    QM_ITEM_FIELD(QString, likesCount, setLikesCount)
    QM_ITEM_FIELD(QString, playsCount, setPlaysCount)
    QM_ITEM_FIELD(QString, mixName, setMixName)
    QM_ITEM_FIELD(QString, tags, setTags)
    QM_ITEM_FIELD(QString, creationdate, setCreationdate)
    QM_ITEM_FIELD(std::shared_ptr<LMCItem>, localSourceLMCItem, setLocalSourceLMCItem)
    QM_ITEM_FIELD(std::shared_ptr<LMCContainer>, localSourceLMCContainer, setLocalSourceLMCContainer)
#undef QM_ITEM_FIELD

    // Lower-cased on reading; stored as given.
    QString type() const { return m_type.isNull() ? QString() : m_type.toLower(); }
    void setType(const QString &type) { m_type = type; }

    // Never null: without a cover of its own the item keeps a default cover from the first read.
    QImage albumThumbnail();
    void setAlbumThumbnail(const QImage &image) { m_albumThumbnail = image; }

protected:
    virtual QImage defaultCover() const;
    // Small covers are shown at their pixel size.
    static QImage adjustedForDisplay(const QImage &image);

private:
    QString m_mediaId, m_contentId, m_cpname, m_itemId, m_userIdentifier, m_deviceUdn, m_timeStamp, m_playIndex,
        m_trackNumber, m_listCount, m_artist, m_title, m_album, m_albumThumbnailResource, m_category, m_buyLink,
        m_BugsMessage, m_likesCount, m_playsCount, m_mixName, m_tags, m_creationdate, m_type;
    int8_t m_adultItem = 0, m_sharedItem = 0;
    int32_t m_searchCategory = 0, m_playbackStatus = 0, m_repeatMode = 0, m_shuffleMode = 0, m_streamType = 0,
            m_feedbackStatus = 0, m_songRating = 0, m_mixRating = 0, m_favouritealbum = 0, m_favouritetrack = 0,
            m_favouriteartist = 0, m_isincollection = 0;
    double m_playtime = 0, m_length = 0;
    std::shared_ptr<LMCItem> m_localSourceLMCItem;
    std::shared_ptr<LMCContainer> m_localSourceLMCContainer;
    QImage m_albumThumbnail;
};

// An entry of a preset list.
class ZQTuneInPresetItem : public ZQMusicItem
{
public:
    using ZQMusicItem::ZQMusicItem;

    int32_t presetType() const { return m_presetType; }
    void setPresetType(int32_t type) { m_presetType = type; }

    QString archiveClassName() const override;
    void encode(qm::ArchiveEncoder &coder) const override;
    bool decode(const qm::ArchiveDecoder &coder);

protected:
    QImage defaultCover() const override;

private:
    int32_t m_presetType = 0;
};

// Equality and hash by stripped media id, for sets and keys of shared items.
struct ZQMusicItemHash
{
    size_t operator()(const std::shared_ptr<ZQMusicItem> &item) const { return item ? item->hash() : 0; }
};
struct ZQMusicItemEqual
{
    bool operator()(const std::shared_ptr<ZQMusicItem> &a, const std::shared_ptr<ZQMusicItem> &b) const
    {
        return a == b || (a && a->isEqual(b.get()));
    }
};
