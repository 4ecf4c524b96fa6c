#pragma once
// The local-browse queries over the media database: pages of a container's children, of a
// field search and of two categories at once, and single songs, turned from the database's
// result rows into LMCItem and LMCContainer. Keeps no state; may run on any thread (the
// database connection is serialised by the core).

#include "mediahost/LMCObjectArray.h"

#include "dms/db/ZLT_DBLocalBrowse.h"

#include <optional>

struct LMCRows {
    QList<LMCItem> items;
    QList<LMCContainer> containers;
};

class ZLT_LMC_Inter_Interface
{
public:
    static ZLT_LMC_Inter_Interface &sharedInstance();

    // The query limits: a negative start becomes 0; a count outside 1..1000 becomes 1000.
    static int limitStart(int start);
    static int limitCount(int count);

    // Songs and containers of a container; nothing for an empty container id.
    std::optional<LMCObjectArray> ZLT_LMCII_getChildObjectsFromFileDB(const QString &containerId, const QString &sort,
                                                                      int start, int count, const QString &search);
    // Songs whose field matches the search; nothing for an empty field. The filter is not read.
    std::optional<LMCObjectArray> ZLT_LMCII_getSearchObjectsFromFileDB(const QString &field, const QString &filter,
                                                                       int start, int count, const QString &sort,
                                                                       const QString &search);
    // Songs of two category entries (all songs when both are category names among album, genre
    // and year); nothing when either is empty.
    std::optional<LMCObjectArray> ZLT_LMCII_getMixed(const QString &first, const QString &second,
                                                     const QString &filter, int start, int count,
                                                     const QString &sort, const QString &search);
    std::optional<LMCObjectArray> ZLT_LMCII_getMixedCategoryDataFromFileDB(const QString &first,
                                                                           const QString &second,
                                                                           const QString &filter, int start,
                                                                           int count, const QString &sort,
                                                                           const QString &search);
    // One song by id; nothing when the database has no such song.
    std::optional<LMCItem> ZLT_LMCII_getObject(const QString &songId);

    // Converts the first count rows of a row list of listSize entries, then frees the whole list.
    LMCRows lowDataConvertToArray(ZLT_LMC_Object **rows, int count, int listSize);

    static LMCItem itemFromRow(const ZLT_LMC_ItemInfo &row);
    static LMCContainer containerFromRow(const ZLT_LMC_ContainerInfo &row);

private:
    // The page of an id within the limits; countLog takes the song and container counts.
    LMCObjectArray childPage(const QString &id, const QString &sort, int start, int count, const QString &search,
                             bool withContainers, const char *countLog);
};
