#pragma once
// The host's local-browse queries: pages of songs and of containers, one song by id, and
// songs of two categories at once. Lists hold exactly page-size entries, null after the
// last row; the caller frees records, entries and array. Ids longer than 255 characters (a
// mixed parent id longer than 64) give an empty result.

#include "dms/db/ZLT_SQLite3.h"

#include <cstdint>

enum { ZLT_LMC_CONTAINER = 1, ZLT_LMC_SONG = 2 };

typedef struct {
    char objectId[256];
    char parentId[256];
    char title[256];
    char artist[256];
    int32_t childCount;
    char albumArtLocalPath[260];
    char albumArtUri[260];
    uint8_t type;
} ZLT_LMC_ContainerInfo;

typedef struct {
    int32_t kind;
    void *info; // ZLT_LMC_ContainerInfo (kind 1) or ZLT_LMC_ItemInfo (kind 2)
} ZLT_LMC_Object;

ZLT_LMC_Object **ZLT_getLMCFileList(const char *containerId, const char *sortKey, int offset, int pageSize,
                                    const char *criteria);
ZLT_LMC_Object **ZLT_getLMCContainerList(const char *containerId, const char *sortKey, int offset, int pageSize,
                                         const char *criteria);
ZLT_LMC_ItemInfo *ZLT_getObject(const char *songId);
ZLT_LMC_Object **ZLT_getObjectList_Extend(const char *firstId, const char *secondId, int offset, int pageSize,
                                          const char *criteria, const char *sortKey);
// Frees a list of count entries with their records.
void ZLT_freeLMCObjectList(ZLT_LMC_Object **list, int count);
