/*
 * Sends browse and search requests for one media server to the selected speaker, and picks an icon
 * for that server. The getMusicList methods differ in the template, filter and parent they choose;
 * they all end in getMusicListWithTemplate, which adds the server's identifier. A browse method
 * returns nothing to its caller. The whole process shares one provider of this computer's own
 * server name, kept behind a lock and asked again at each comparison.
 */
#include "model/sources/ZQDMSSource.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/cache/ZQCache.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <mutex>

namespace {

std::mutex providerLock; // guards provider()
// Built on first use. The language makes that construction thread-safe, but reading or replacing
// the function through the returned reference needs providerLock held.
ZQDMSSource::UdnProvider &provider()
{
    static ZQDMSSource::UdnProvider instance;
    return instance;
}

// Plain decimal text, as the template arguments are strings: 1000 becomes "1000", with no digit
// grouping.
QString number(quint64 value)
{
    return QString::number(value);
}

} // namespace

QString ZQDMSSource::iconName() const
{
    // A name from the base class wins. The test is for null, so a name that is empty but not null
    // is returned as it is.
    const QString set = ZQSource::iconName();
    if (!set.isNull())
        return set;
    if (m_iconName.isNull())
        m_iconName = QStringLiteral("icon_source_pc");
    return m_iconName;
}

QUrl ZQDMSSource::preferredThumbnailURL() const
{
    // Format ranks above size: with only the small PNG and the large JPG set, the small PNG is
    // taken.
    for (const QUrl &url : {m_pngLarge, m_pngSmall, m_jpgLarge, m_jpgSmall})
        if (!url.isEmpty())
            return url;
    return {};
}

void ZQDMSSource::requestThumbnailForDMSSource(const std::shared_ptr<ZQDMSSource> &source, ImageCompletion completion)
{
    if (!source)
        return;
    const QUrl url = source->preferredThumbnailURL();
    if (url.isEmpty()) {
        if (completion) {
            QImage icon;
            const QString path = qm::Resources::path(QStringLiteral("images"), QStringLiteral("icon_source_pc"),
                                                     QStringLiteral("png"));
            if (!path.isEmpty())
                icon.load(path);
            // Runs before this method returns. The image is null if the picture was not found or
            // did not load.
            completion(icon);
        }
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qm::log(QStringLiteral("Media server icon not fetched, not a web address: %1").arg(url.toString()));
        return;
    }
    // The callback keeps its own copy of completion and holds no reference to the source, so it
    // depends on neither outliving this call. A missing item is passed on as a null image.
    ZQCache::defaultCache().requestImageResourceAtURL(url, [completion](const std::shared_ptr<ZQCacheImageItem> &item) {
        if (completion)
            completion(item ? item->image() : QImage());
    });
}

// An empty function removes the provider, and myDMSUdn() then gives an empty name.
void ZQDMSSource::setMyDMSUdnProvider(UdnProvider udnProvider)
{
    std::lock_guard lock(providerLock);
    provider() = std::move(udnProvider);
}

QString ZQDMSSource::myDMSUdn()
{
    // The provider is copied under the lock and called after its release, so it may itself install
    // another provider without deadlocking on the non-recursive mutex.
    UdnProvider current;
    {
        std::lock_guard lock(providerLock);
        current = provider();
    }
    return current ? current() : QString();
}

bool ZQDMSSource::isMyDMSEqualToID(const QString &identifier)
{
    const QString udn = myDMSUdn();
    // Without the empty check, a source with an empty identifier would match while no server runs.
    return !udn.isEmpty() && udn == identifier;
}

// Arguments go out in the order identifier, filter, parent, start, count. getMusicListGenres()
// thus sends the identifier, "genre", "genre", "0", "1000".
void ZQDMSSource::getMusicListWithTemplate(const QString &templateName, const QString &filter, const QString &parentID,
                                           quint64 start, quint64 count)
{
    // Media servers are browsed through whichever speaker is selected.
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(templateName,
                                                              {identifier(), filter, parentID, number(start), number(count)});
}

void ZQDMSSource::getMusicListBySongsFromIndex(quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListBySongs, kMusicListFilterSongs, kMusicListFilterSongs, start, count);
}

void ZQDMSSource::getMusicListGenresFromIndex(quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByID, kMusicListFilterGenre, kMusicListFilterGenre, start, count);
}

// Filter and parent differ here: "folder" is the filter and "year" the parent.
void ZQDMSSource::getMusicListYearsFromIndex(quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByID, kMusicListFilterFolder, kMusicListFilterYear, start, count);
}

void ZQDMSSource::getMusicListFoldersFromIndex(quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByCategory, kMusicListFilterFolder, kMusicListFilterFolder, start, count);
}

// Sends the same request as getMusicListFoldersFromIndex.
void ZQDMSSource::getMusicListByCategoryFromIndex(quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByCategory, kMusicListFilterFolder, kMusicListFilterFolder, start, count);
}

void ZQDMSSource::getMusicListInFolder(const QString &folderID, quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByID, kMusicListFilterFolder, folderID, start, count);
}

void ZQDMSSource::getMusicListByIDWithFilter(const QString &filter, quint64 start, quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByID, filter, filter, start, count);
}

void ZQDMSSource::getMusicListByIDWithFilter(const QString &filter, const QString &parentID, quint64 start,
                                             quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByID, filter, parentID, start, count);
}

// The first parent travels in the filter's place, the second in the parent's.
void ZQDMSSource::getMusicListByMultiIDWithParentID1(const QString &parentID1, const QString &parentID2, quint64 start,
                                                     quint64 count)
{
    getMusicListWithTemplate(kUICGetMusicListByMultiID, parentID1, parentID2, start, count);
}

// Builds its own list because a search carries six arguments, not five. The category and query go
// out both joined and apart: "title" and "love" give "titlelove", "title", "love".
void ZQDMSSource::musicItemsSearchQuery(const QString &query, const QString &category, quint64 start, quint64 count)
{
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(
        kUICSearchQuery, {identifier(), composeSearchQuery(query, category), category, query, number(start), number(count)});
}
