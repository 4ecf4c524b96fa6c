#pragma once
// The host's local-browse queries: pages of songs and of containers, one song by id, and
// songs of two categories at once. Lists hold exactly page-size entries, null after the
// last row; the caller frees records, entries and array. Ids longer than 255 characters (a
// mixed parent id longer than 64, a container id too long to prefix a song id) give an empty
// result.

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
// The mixed-category counts under their local-browse names: the songs of one page (low half)
// and all songs of the two categories.
uint64_t ZLT_getLMCChildItemCount(const char *firstId, const char *secondId, const char *sortKey, int offset,
                                  int pageSize, const char *criteria);
uint32_t ZLT_getLMCMaxChildCount(const char *firstId, const char *secondId, const char *criteria);
// Frees a list of count entries with their records.
void ZLT_freeLMCObjectList(ZLT_LMC_Object **list, int count);
