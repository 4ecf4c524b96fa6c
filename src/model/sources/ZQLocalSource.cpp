/*
 * Reads this computer's music library through the installed ZQLocalBrowse and converts its rows to
 * music items. Each list query uses one macro that looks up the bridge, calls it and converts the
 * answer, giving null when no bridge is installed. Changes to favourites first read the favourites
 * list to see whether there is anything to do. The identifier and name are found when first needed
 * and kept under the instance's lock, while a separate lock guards the replaceable provider of
 * network addresses.
 */
#include "model/sources/ZQLocalSource.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQLMCItemConversion.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalBrowse.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace {

std::mutex providerLock; // guards interfaceProvider()
ZQLocalSource::InterfaceProvider &interfaceProvider()
{
    static ZQLocalSource::InterfaceProvider provider;
    return provider;
}

// An interface without addresses stays in the result as an empty list. The outer optional is
// always set here, so a null list can come only from an installed provider.
ZQLocalSource::InterfaceAddresses systemInterfaces()
{
    QList<QList<QHostAddress>> all;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> addresses;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            addresses.append(entry.ip());
        all.append(addresses);
    }
    return all;
}

// A null page stays null and is never dereferenced. An empty page is not null, so it does reach
// the conversion.
ZQLocalSource::Items songRows(const ZQLocalBrowse::Songs &rows)
{
    return rows ? ZQLMCItemConversion::convertedLMCItems(*rows) : std::nullopt;
}

ZQLocalSource::Items containerRows(const ZQLocalBrowse::Containers &rows)
{
    return rows ? ZQLMCItemConversion::convertedLMCItems(*rows) : std::nullopt;
}

// Gives views the shared source as a plain ZQSource. It stores nothing and asks for the shared
// source on each call.
class SharedLocalSourceLink : public ZQLocalSourceLink
{
public:
    std::shared_ptr<ZQSource> sharedLocalSource() override { return ZQLocalSource::sharedLocalSource(); }
};

} // namespace

// Made on first call and kept for the life of the process. The constructor is public, so other
// instances can exist; isEqual counts them as the same library.
std::shared_ptr<ZQLocalSource> ZQLocalSource::sharedLocalSource()
{
    static const std::shared_ptr<ZQLocalSource> source = std::make_shared<ZQLocalSource>();
    return source;
}

ZQLocalSourceLink &ZQLocalSource::link()
{
    static SharedLocalSourceLink link;
    return link;
}

ZQLocalSource::ZQLocalSource() = default;

// m_lock is held while the device name provider runs, so that provider must not call identifier()
// or name() on this same object: the mutex is not recursive. An empty answer is not kept, so the
// next call asks again.
QString ZQLocalSource::identifier() const
{
    std::lock_guard lock(m_lock);
    if (m_identifier.isEmpty()) {
        // The same unique device name that tells a speaker's media server to be this computer's.
        const QString udn = ZQDMSSource::myDMSUdn();
        if (!udn.isEmpty())
            m_identifier = udn;
    }
    return m_identifier;
}

// Setting an empty identifier makes the next identifier() call ask the provider again.
void ZQLocalSource::setIdentifier(const QString &identifier)
{
    std::lock_guard lock(m_lock);
    m_identifier = identifier;
}

QString ZQLocalSource::name() const
{
    std::lock_guard lock(m_lock);
    // The optional tells "not read yet" from an empty name, so a name set to empty is kept and not
    // replaced by the host name.
    if (!m_name)
        m_name = QHostInfo::localHostName();
    return *m_name;
}

void ZQLocalSource::setName(const QString &name)
{
    std::lock_guard lock(m_lock);
    m_name = name;
}

bool ZQLocalSource::isEqual(const std::shared_ptr<ZQSource> &other)
{
    // One library per process: equal to itself and to any other local source.
    return other && dynamic_cast<const ZQLocalSource *>(other.get());
}

bool ZQLocalSource::isLocalLibrarySource(const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return false;
    // The type is tested first, so a library source is recognised even before the server has
    // started and its identifier is known.
    if (dynamic_cast<const ZQLocalSource *>(source.get()))
        return true;
    const QString identifier = source->identifier();
    if (identifier == ZQSourceIDMyMac)
        return true;
    const QString mine = sharedLocalSource()->identifier();
    // While the server has no identifier yet, mine is empty; without this check a source with an
    // empty identifier would pass for the library.
    return !mine.isEmpty() && identifier == mine;
}

QString ZQLocalSource::address() const
{
    return getIPAddressofDevice();
}

// Looked up anew for each query, so a bridge installed or removed later takes effect at once. The
// pointer is not owned.
ZQLocalBrowse *ZQLocalSource::zelta()
{
    return ZQLocalBrowse::shared();
}

// Expands to a return from the calling method. The commas in a call such as
// ZLT_LMC_GetSongs(start, count) lie inside its parentheses, so it still counts as one macro
// argument. Pass songRows for pages of songs and containerRows for pages of containers.
#define QM_LOCAL_QUERY(convert, call)                 \
    do {                                              \
        ZQLocalBrowse *bridge = zelta();              \
        return bridge ? convert(bridge->call) : std::nullopt; \
    } while (false)

ZQLocalSource::Items ZQLocalSource::songsFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetSongs(start, count));
}

ZQLocalSource::Items ZQLocalSource::songsSearchedWithTitle(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetSearchByTitle(text, start, count));
}

ZQLocalSource::Items ZQLocalSource::songsSearchedFromArtist(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetSearchByArtist(text, start, count));
}

ZQLocalSource::Items ZQLocalSource::songsSearchedFromGenre(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetSearchByGenre(text, start, count));
}

ZQLocalSource::Items ZQLocalSource::songsSearchedFromAlbum(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetSearchByAlbum(text, start, count));
}

// Artists, albums, genres, years and folders come as containers and need containerRows; what is
// inside them comes as songs.
ZQLocalSource::Items ZQLocalSource::artistsFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetArtistList(start, count));
}

ZQLocalSource::Items ZQLocalSource::artistsWithName(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetArtistSearch(text, start, count));
}

ZQLocalSource::Items ZQLocalSource::contentFromArtist(const QString &id, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetContentsOfArtist(id, start, count));
}

ZQLocalSource::Items ZQLocalSource::albumsFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetAlbumList(start, count));
}

ZQLocalSource::Items ZQLocalSource::albumsWithName(const QString &text, int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetAlbumSearch(text, start, count));
}

ZQLocalSource::Items ZQLocalSource::contentFromAlbum(const QString &id, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetContentsOfAlbum(id, start, count));
}

ZQLocalSource::Items ZQLocalSource::genresFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetGenreList(start, count));
}

ZQLocalSource::Items ZQLocalSource::contentFromGenre(const QString &id, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetContentsOfGenre(id, start, count));
}

ZQLocalSource::Items ZQLocalSource::yearsFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetYearList(start, count));
}

ZQLocalSource::Items ZQLocalSource::contentFromYear(const QString &id, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetContentsOfYear(id, start, count));
}

ZQLocalSource::Items ZQLocalSource::foldersFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(containerRows, ZLT_LMC_GetFolderList(start, count));
}

ZQLocalSource::Items ZQLocalSource::contentFromFolder(const QString &id, int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetContentsOfFolder(id, start, count));
}

// Returns songs, although two category values are given in place of one container id.
ZQLocalSource::Items ZQLocalSource::contentFromCategory1(const QString &first, const QString &second, int start,
                                                         int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetBrowseMixed(first, second, start, count));
}

// favorites() calls this with 0, 0, so a zero count must reach the bridge unchanged.
ZQLocalSource::Items ZQLocalSource::favoritesFromIndex(int start, int count)
{
    QM_LOCAL_QUERY(songRows, ZLT_LMC_GetFavouritesList(start, count));
}

#undef QM_LOCAL_QUERY

ZQLocalSource::Item ZQLocalSource::songFromID(const QString &objectId)
{
    ZQLocalBrowse *bridge = zelta();
    // The optional row goes to the conversion unopened, unlike the list queries, which test for
    // null first.
    return bridge ? ZQLMCItemConversion::convertedLMCItem(bridge->ZLT_LMC_GetObjectInfo(objectId)) : nullptr;
}

// Reads the favourites list again on each call and compares item by item. If that list is null the
// answer is false, so an add still goes ahead and a removal is refused.
bool ZQLocalSource::isFavorite(const Item &item)
{
    const Items current = favorites();
    if (!current || !item)
        return false;
    for (const Item &favorite : *current)
        if (favorite && favorite->isEqual(item.get()))
            return true;
    return false;
}

bool ZQLocalSource::addSongToFavorites(const Item &item)
{
    ZQLocalBrowse *bridge = zelta();
    // The bridge and item are tested first, so the favourites are not read when either is missing.
    if (!bridge || !item || isFavorite(item))
        return false;
    return bridge->ZLT_LMC_AddSongToFavourites(item->mediaId()) != 0;
}

bool ZQLocalSource::removeFromFavorites(const Item &item)
{
    ZQLocalBrowse *bridge = zelta();
    if (!bridge || !item || !isFavorite(item))
        return false;
    return bridge->ZLT_LMC_RemoveSongFromFavourites(item->mediaId()) != 0;
}

// Each item is tried even after one fails. For a new song followed by one that is already a
// favourite, the first is added but the result is false, so false does not mean that nothing
// changed. Ten items can cost ten reads of the favourites list.
bool ZQLocalSource::addSongsToFavorites(const QList<Item> &items)
{
    bool last = false;
    for (const Item &item : items)
        last = addSongToFavorites(item);
    return last;
}

bool ZQLocalSource::removeSongsFromFavorites(const QList<Item> &items)
{
    bool last = false;
    for (const Item &item : items)
        last = removeFromFavorites(item);
    return last;
}

void ZQLocalSource::setInterfaceProvider(InterfaceProvider provider)
{
    std::lock_guard lock(providerLock);
    interfaceProvider() = std::move(provider);
}

QString ZQLocalSource::getIPAddressofDevice()
{
    // Copied under the lock and called outside it, so a slow provider does not hold up
    // setInterfaceProvider.
    InterfaceProvider provider;
    {
        std::lock_guard lock(providerLock);
        provider = interfaceProvider();
    }
    return getIPAddressofDevice(provider ? provider() : systemInterfaces());
}

QString ZQLocalSource::getIPAddressofDevice(const InterfaceAddresses &interfaces)
{
    QString found = QStringLiteral("error");
    if (!interfaces)
        return found;
    for (const QList<QHostAddress> &addresses : *interfaces)
        for (const QHostAddress &address : addresses)
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                found = address.toString();
                // Leaves only the inner loop: the first IPv4 address of an interface counts, and a
                // later interface replaces it. With A and B on the first interface, C on the
                // second and only IPv6 on the third, the result is C.
                break;
            }
    return found;
}

// Opens a container item into its songs. This applies only to sources of the type ZQLocalSource;
// one that merely carries the library's identifier gets the item itself back. A null source fails
// the cast and takes the same path.
std::optional<QList<std::shared_ptr<ZQMusicItem>>> ZQMusicItem::contentFromSource(
    const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQMusicItem> &item)
{
    if (item && dynamic_cast<const ZQLocalSource *>(source.get())) {
        // The shared source answers whichever local instance was passed, as they all stand for one
        // library.
        ZQLocalSource &local = *ZQLocalSource::sharedLocalSource();
        const QString id = item->contentId();
        // The first matching kind decides. If its query finds nothing, that null is returned and
        // not the single-item list below.
        if (item->isAlbum())
            return local.contentFromAlbum(id);
        if (item->isArtist())
            return local.contentFromArtist(id);
        if (item->isFolder())
            return local.contentFromFolder(id);
        if (item->isGenre())
            return local.contentFromGenre(id);
    }
    // Anything that was not opened, such as a plain song, comes back as a list of one.
    return QList<std::shared_ptr<ZQMusicItem>>{item};
}
