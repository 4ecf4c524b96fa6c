/*
 * Runs the local-browse queries against the C functions of the media host and turns their rows
 * into Qt values. A page query clamps its limits, asks for the counts first, fetches a list only
 * when its count is above zero, then converts that list and frees it. Nothing in a result points
 * into database memory, since each text is copied on the way. The class has no fields, so calls
 * share nothing but the host underneath. An empty optional means a missing argument, an unknown
 * song or, for two categories, no matching songs.
 */
#include "mediahost/ZLT_LMC_Inter_Interface.h"

#include "mediahost/ZLT_HTTP_Interface.h"
#include "platform/Log.h"

#include <cstdlib>

namespace {

// A null pointer and an empty field both give an empty but non-null QString, so rows with missing
// columns need no special case.
QString text(const char *field)
{
    return field && *field ? QString::fromUtf8(field) : QString(QLatin1String(""));
}

// The caller must keep the returned array alive while it uses constData(): in a local for several
// calls, or as a temporary that lasts until the end of one call expression.
QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

} // namespace

ZLT_LMC_Inter_Interface &ZLT_LMC_Inter_Interface::sharedInstance()
{
    // Built on first use; C++ guarantees that concurrent first calls construct it only once.
    static ZLT_LMC_Inter_Interface instance;
    return instance;
}

int ZLT_LMC_Inter_Interface::limitStart(int start)
{
    return start < 0 ? 0 : start;
}

// 0, -5 and 1001 all become 1000, while 1 and 1000 stay as they are, so "no limit given" still
// yields a bounded page.
int ZLT_LMC_Inter_Interface::limitCount(int count)
{
    return count <= 0 || count > 1000 ? 1000 : count;
}

// Each text is decoded into a new QString, so the row may be freed as soon as this returns.
LMCItem ZLT_LMC_Inter_Interface::itemFromRow(const ZLT_LMC_ItemInfo &row)
{
    LMCItem item;
    item.setObjectId(text(row.objectId));
    item.setParentId(text(row.parentId));
    item.setTitle(text(row.title));
    item.setLocalFilePath(text(row.localFilePath));
    item.setUrl(text(row.url));
    item.setGenre(text(row.genre));
    item.setAlbum(text(row.album));
    item.setArtist(text(row.artist));
    item.setYear(text(row.year));
    item.setMood(text(row.mood));
    item.setDate(text(row.date));
    item.setFileSize(row.fileSize);
    item.setDuration(row.duration);
    item.setProtocolInfo(text(row.protocolInfo));
    item.setAlbumArtLocalPath(text(row.albumArtLocalPath));
    item.setAlbumArtUri(text(row.albumArtUri));
    item.setType(row.type);
    item.setTrack(row.track);
    return item;
}

LMCContainer ZLT_LMC_Inter_Interface::containerFromRow(const ZLT_LMC_ContainerInfo &row)
{
    LMCContainer container;
    container.setObjectId(text(row.objectId));
    container.setParentId(text(row.parentId));
    container.setTitle(text(row.title));
    container.setArtist(text(row.artist));
    container.setChildCnt(row.type);
    container.setAlbumArtLocalPath(text(row.albumArtLocalPath));
    container.setAlbumArtUri(text(row.albumArtUri));
    container.setType(row.type);
    return container;
}

// Takes over the list: after the call the caller must not touch rows again. A null list gives
// empty results and there is nothing to free.
LMCRows ZLT_LMC_Inter_Interface::lowDataConvertToArray(ZLT_LMC_Object **rows, int count, int listSize)
{
    LMCRows out;
    if (!rows)
        return out;
    // Both bounds matter: count says how many rows the query reported, listSize how many entries
    // the list has. With count 3 and listSize 50, three rows are read.
    for (int i = 0; i < count && i < listSize; ++i) {
        const ZLT_LMC_Object *row = rows[i];
        // Empty slots are skipped rather than ending the loop, so the result can hold fewer
        // entries than count.
        if (!row || !row->info)
            continue;
        if (row->kind == ZLT_LMC_CONTAINER)
            out.containers.append(containerFromRow(*static_cast<const ZLT_LMC_ContainerInfo *>(row->info)));
        else if (row->kind == ZLT_LMC_SONG)
            out.items.append(itemFromRow(*static_cast<const ZLT_LMC_ItemInfo *>(row->info)));
    }
    // Must come after the loop, which reads the rows, and takes the full list size instead of the
    // number of rows converted.
    ZLT_freeLMCObjectList(rows, listSize);
    return out;
}

LMCObjectArray ZLT_LMC_Inter_Interface::childPage(const QString &id, const QString &sort, int start, int count,
                                                  const QString &search, bool withContainers, const char *countLog)
{
    // Clamped before the first query so that the counts and both lists describe the same page.
    start = limitStart(start);
    count = limitCount(count);
    // Named locals, because the pointers taken from them are used by up to three calls below.
    const QByteArray key = utf8(id), sortKey = utf8(sort), criteria = utf8(search);
    const uint64_t counts =
        ZLT_HTTP_getChildItemCount(key.constData(), sortKey.constData(), start, count, criteria.constData(), nullptr);
    // One 64-bit value carries both counts: 0x0000000200000005 means 5 songs in the low half and 2
    // containers in the high half.
    const int songs = static_cast<int>(counts & 0xffffffffu), containers = static_cast<int>(counts >> 32);
    // The format must hold exactly two %d, songs first and containers second.
    qm::logf(countLog, songs, containers);
    LMCObjectArray page;
    // The list is requested with the clamped count, so that same count is passed on as its size;
    // songs only limits how many rows are read.
    if (songs > 0)
        page.setItemsArray(lowDataConvertToArray(ZLT_HTTP_getObjectList(key.constData(), sortKey.constData(), start,
                                                                        count, criteria.constData()),
                                                 songs, count)
                               .items);
    // Containers come from a separate query with the same key and limits; a caller that passes
    // false gets none even when the count reports some.
    if (withContainers && containers > 0)
        page.setContainersArray(lowDataConvertToArray(ZLT_HTTP_getLMCContainerList(key.constData(), sortKey.constData(),
                                                                                   start, count, criteria.constData()),
                                                      containers, count)
                                    .containers);
    return page;
}

std::optional<LMCObjectArray>
ZLT_LMC_Inter_Interface::ZLT_LMCII_getChildObjectsFromFileDB(const QString &containerId, const QString &sort,
                                                             int start, int count, const QString &search)
{
    if (containerId.isEmpty())
        return std::nullopt;
    return childPage(containerId, sort, start, count, search, true, "[Engine] LII_Internal itemCount is [%d], [%d]");
}

// A field without matches still returns a page, only an empty one; just an empty field returns
// nothing.
std::optional<LMCObjectArray>
ZLT_LMC_Inter_Interface::ZLT_LMCII_getSearchObjectsFromFileDB(const QString &field, const QString &, int start,
                                                              int count, const QString &sort, const QString &search)
{
    if (field.isEmpty())
        return std::nullopt;
    qm::logf("_search is [%s]", qPrintable(sort));
    qm::logf("_search is 2[%s]", qPrintable(search));
    // The field stands in the container id's place; containers are never fetched.
    return childPage(field, sort, start, count, search, false,
                     "[Engine] LII_Internal search itemCount is [%d], [%d]");
}

std::optional<LMCObjectArray> ZLT_LMC_Inter_Interface::ZLT_LMCII_getMixed(const QString &first, const QString &second,
                                                                         const QString &filter, int start, int count,
                                                                         const QString &sort, const QString &search)
{
    if (first.isEmpty() || second.isEmpty())
        return std::nullopt;
    // Two bare category names select no particular entry, so "album" with "genre" lists the
    // children of "songs", without search text. If only one of the two is a category name, the
    // pair goes to the two-category query.
    if (ZLT_HTTP_LMC_CheckContainerID(utf8(first).constData()) && ZLT_HTTP_LMC_CheckContainerID(utf8(second).constData()))
        return ZLT_LMCII_getChildObjectsFromFileDB(QStringLiteral("songs"), sort, start, count, QString());
    return ZLT_LMCII_getMixedCategoryDataFromFileDB(first, second, filter, start, count, sort, search);
}

std::optional<LMCObjectArray>
ZLT_LMC_Inter_Interface::ZLT_LMCII_getMixedCategoryDataFromFileDB(const QString &first, const QString &second,
                                                                  const QString &, int start, int count,
                                                                  const QString &sort, const QString &)
{
    // Checked again because this method is public and can be called without going through
    // ZLT_LMCII_getMixed.
    if (first.isEmpty() || second.isEmpty())
        return std::nullopt;
    const QByteArray a = utf8(first), b = utf8(second), sortKey = utf8(sort);
    ZLT_HTTP_getMaxChildCount_Extend(a.constData(), b.constData(), "", nullptr);
    start = limitStart(start);
    count = limitCount(count);
    // Only the low half, the song count, is kept; containers play no part in a two-category page.
    const int n = static_cast<int>(
        ZLT_HTTP_getChildItemCount_Extend(a.constData(), b.constData(), sortKey.constData(), start, count, "") &
        0xffffffffu);
    // Unlike childPage, no songs means no page at all, so callers must test the optional before
    // using it.
    if (n == 0)
        return std::nullopt;
    LMCObjectArray page;
    // Here n is the requested count, the rows to read and the list size at once: with a limit of
    // 50 and 7 songs found, 7 are requested, converted and freed.
    page.setItemsArray(
        lowDataConvertToArray(ZLT_HTTP_getObjectList_Ex(a.constData(), b.constData(), start, n, "", sortKey.constData()),
                              n, n)
            .items);
    return page;
}

std::optional<LMCItem> ZLT_LMC_Inter_Interface::ZLT_LMCII_getObject(const QString &songId)
{
    ZLT_LMC_ItemInfo *row = ZLT_HTTP_getObject(utf8(songId).constData());
    if (!row)
        return std::nullopt;
    // Copied before the free below, as the item must not depend on the row's memory.
    LMCItem item = itemFromRow(*row);
    free(row);
    return item;
}
