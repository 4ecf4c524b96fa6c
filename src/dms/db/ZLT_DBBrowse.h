#pragma once
// ContentDirectory list and count queries over the main media database: the children of a
// container page by page, their counts, and whether an id exists. Ids and criteria values
// are bound; ids longer than 255 characters give empty results.

#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/db/ZLT_SQLite3.h"

#include <cstdint>

// The number of containers in the high half, of items in the low half.
inline uint64_t ZLT_packChildCount(uint32_t containers, uint32_t items)
{
    return (static_cast<uint64_t>(containers) << 32) | items;
}

uint32_t ZLT_getMaxChildCount(const char *id, const char *criteria, const SearchCaps *caps);
uint64_t ZLT_getChildItemCount(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                               const SearchCaps *caps);
uint32_t ZLT_getChildContainerCount(const char *id, int offset, int pageSize, const char *criteria,
                                    const SearchCaps *caps);
// The last step's result (SQLITE_DONE after a complete read); -1 for a media item table name.
int ZLT_getChildContainerList(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                              const SearchCaps *caps, ZLT_ContainerInfo **records);
int ZLT_getChildFileList(const char *id, const char *sortKey, int offset, int pageSize, const char *criteria,
                         const SearchCaps *caps, ZLT_ItemInfo **records);
// Songs of two categories at once (each a sub-container id or a bare category name).
uint32_t ZLT_getMaxChildCount_Extend(const char *firstId, const char *secondId, const char *criteria);
uint64_t ZLT_getChildItemCount_Extend(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                      int pageSize, const char *criteria);
int ZLT_getChildFileList_Extend(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                int pageSize, const char *criteria, ZLT_ItemInfo **records);
// 0 when the table (one of the schema's names) has a row with the id's browseID, else -1.
int ZLT_hasID(const char *tableName, const char *id);
int ZLT_freeContainerInfos(int count, ZLT_ContainerInfo **records);
