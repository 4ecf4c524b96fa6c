#pragma once
// One DLNA media server a speaker sees. The application browses it only through the selected
// speaker, naming the server by its unique device name (the identifier).

#include "model/sources/ZQSource.h"

#include <QImage>
#include <QUrl>

#include <functional>

inline constexpr QLatin1String kMusicItemsSearchQueryCategoryTitle{"title"};
inline constexpr QLatin1String kMusicItemsSearchQueryCategoryAlbum{"album"};
inline constexpr QLatin1String kMusicItemsSearchQueryCategoryArtist{"artist"};
inline constexpr QLatin1String kMusicListFilterSongs{"songs"};
inline constexpr QLatin1String kMusicListFilterArtist{"artist"};
inline constexpr QLatin1String kMusicListFilterGenre{"genre"};
inline constexpr QLatin1String kMusicListFilterFolder{"folder"};
inline constexpr QLatin1String kMusicListFilterYear{"year"};

class ZQDMSSource : public ZQSource
{
    QM_SOURCE_KIND(ZQDMSSource)
public:
    using ImageCompletion = std::function<void(const QImage &)>;
    using UdnProvider = std::function<QString()>;
    static constexpr quint64 kDefaultCount = 1000;

    using ZQSource::ZQSource;

    QString playerClass() const override { return QStringLiteral("ZQMyMacPlayerViewController"); }
    QString rootControllerClass() const override { return QStringLiteral("ZQMyMacViewController"); }
    QString iconName() const override;

    QString deviceType() const { return m_deviceType; }
    void setDeviceType(const QString &type) { m_deviceType = type; }
    QUrl thumbnailPNGLarge() const { return m_pngLarge; }
    void setThumbnailPNGLarge(const QUrl &url) { m_pngLarge = url; }
    QUrl thumbnailPNGSmall() const { return m_pngSmall; }
    void setThumbnailPNGSmall(const QUrl &url) { m_pngSmall = url; }
    QUrl thumbnailJPGLarge() const { return m_jpgLarge; }
    void setThumbnailJPGLarge(const QUrl &url) { m_jpgLarge = url; }
    QUrl thumbnailJPGSmall() const { return m_jpgSmall; }
    void setThumbnailJPGSmall(const QUrl &url) { m_jpgSmall = url; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    void setThumbnailImage(const QImage &image) { m_thumbnailImage = image; }

    // The first icon address set (PNG large, PNG small, JPG large, JPG small) through the image
    // cache (web addresses only); none set gives the "icon_source_pc" picture at once.
    static void requestThumbnailForDMSSource(const std::shared_ptr<ZQDMSSource> &source, ImageCompletion completion);
    // The address requestThumbnailForDMSSource takes; empty when none is set.
    QUrl preferredThumbnailURL() const;

    // Whether this is the computer's own running media server.
    bool isMyDMS() const { return isMyDMSEqualToID(identifier()); }
    static bool isMyDMSEqualToID(const QString &identifier);
    // The unique device name of the computer's own server while it runs (empty when stopped);
    // installed by the media-server host.
    static void setMyDMSUdnProvider(UdnProvider provider);
    // What that provider answers now; empty without one.
    static QString myDMSUdn();

    void getMusicListBySongs() { getMusicListBySongsFromIndex(0, kDefaultCount); }
    void getMusicListBySongsFromIndex(quint64 start, quint64 count);
    void getMusicListGenres() { getMusicListGenresFromIndex(0, kDefaultCount); }
    void getMusicListGenresFromIndex(quint64 start, quint64 count);
    void getMusicListYears() { getMusicListYearsFromIndex(0, kDefaultCount); }
    void getMusicListYearsFromIndex(quint64 start, quint64 count);
    void getMusicListFolders() { getMusicListFoldersFromIndex(0, kDefaultCount); }
    void getMusicListFoldersFromIndex(quint64 start, quint64 count);
    void getMusicListByCategory() { getMusicListByCategoryFromIndex(0, kDefaultCount); }
    void getMusicListByCategoryFromIndex(quint64 start, quint64 count);
    void getMusicListInFolder(const QString &folderID, quint64 start = 0, quint64 count = kDefaultCount);
    void getMusicListByIDWithFilter(const QString &filter, quint64 start = 0, quint64 count = kDefaultCount);
    void getMusicListByIDWithFilter(const QString &filter, const QString &parentID, quint64 start = 0,
                                    quint64 count = kDefaultCount);
    void getMusicListByMultiIDWithParentID1(const QString &parentID1, const QString &parentID2, quint64 start = 0,
                                            quint64 count = kDefaultCount);
    void musicItemsSearchQuery(const QString &query, const QString &category, quint64 start = 0,
                               quint64 count = kDefaultCount);
    void getMusicListWithTemplate(const QString &templateName, const QString &filter, const QString &parentID,
                                  quint64 start, quint64 count);
    static QString composeSearchQuery(const QString &query, const QString &category) { return category + query; }

private:
    mutable QString m_iconName;
    QString m_deviceType;
    QUrl m_pngLarge, m_pngSmall, m_jpgLarge, m_jpgSmall;
    QImage m_thumbnailImage;
};
