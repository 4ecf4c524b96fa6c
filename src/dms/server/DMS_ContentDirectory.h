#pragma once
// The ContentDirectory answers over the media database: Browse (metadata and direct children),
// Search, the vendor actions X_GetAudioCategoryData and X_BrowseMixedCategory, the Xbox 360's
// browse by class, the one-argument answers, and the writers of containers, items and their
// resources as DIDL-Lite.

#include "dms/cds/DLNA_DIDL.h"
#include "upnp/api/UpnpApi.h"

#include <cstdint>

struct Server;

// A Browse, Search or mixed-category answer holds at most this many objects.
#define CDS_PAGE_LIMIT 30

// Result codes of the answers.
enum { CDS_ERR_WRITE = 30 };

typedef struct {
    uint32_t browseFlag; // 0 not defined, 1 BrowseMetadata, 2 BrowseDirectChildren
    int32_t startingIndex;
    int32_t requestedCount;
    char *objectId;
    char *filter;
    char *sortCriteria;
    uint32_t numberReturned;
    uint32_t totalMatches;
} BrowseRequest;

typedef struct {
    char *containerId;
    int32_t startingIndex;
    int32_t requestedCount;
    char *searchCriteria;
    char *filter;
    char *sortCriteria;
    uint32_t numberReturned;
    uint32_t totalMatches;
} SearchRequest;

typedef struct {
    int32_t startingIndex;
    int32_t requestedCount;
    char *categoryType1;
    char *categoryType2;
    char *filter;
    char *sortCriteria;
    uint32_t numberReturned;
    uint32_t totalMatches;
} MixedCategoryRequest;

// The count a page holds: 1..30 as asked, anything else 30.
int32_t ContentDirectory_PageCount(int32_t requestedCount);

int ContentDirectory_BrowseResponse(BrowseRequest *request, void *reserved, ActionRequestRecord *action,
                                    struct Server *server);
DidlDocument *ContentDirectory_BrowseMetadata(BrowseRequest *request);
DidlDocument *ContentDirectory_DirectChildren(BrowseRequest *request, void *reserved, struct Server *server);
int ContentDirectory_MakeMetadataDidlFromFileDB(BrowseRequest *request, DidlDocument *doc);
int ContentDirectory_MakeChildDidlFromFileDB(BrowseRequest *request, DidlDocument *doc, struct Server *server);

int ContentDirectory_SearchResponse(SearchRequest *request, void *reserved, ActionRequestRecord *action,
                                    struct Server *server);
DidlDocument *ContentDirectory_SearchResultdata(SearchRequest *request, void *reserved, struct Server *server);
int ContentDirectory_MakeSearchDidlFromFileDB(SearchRequest *request, const char *containerId, DidlDocument *doc,
                                              struct Server *server);
void XBox360_BrowseData(ActionRequestRecord *action, struct Server *server);

int ContentDirectory_XBrowseMixedCategoryResponse(MixedCategoryRequest *request, void *reserved,
                                                  ActionRequestRecord *action, struct Server *server);
DidlDocument *ContentDirectory_MixedCategory(MixedCategoryRequest *request, void *reserved, struct Server *server);
int ContentDirectory_MakeMixedCategoryDidlFromFileDB(MixedCategoryRequest *request, DidlDocument *doc,
                                                     struct Server *server);

int ContentDirectory_X_GetAudio_CategoryData(void *reserved, ActionRequestRecord *action, struct Server *server);
// The CategoryList text of the genre, artist and year categories (caller frees), or null.
char *ContentDirectory_CategoryData(void);

// One out-argument under the action of that index of the action table.
int ContentDirectory_SetActionResponse(int32_t index, const char *value, ActionRequestRecord *action,
                                       struct Server *server);

// ---- object writers (0, or CDS_ERR_WRITE with the document cut back to before the object) ----
int ContentDirectory_MakeContainerFromFileDB(const char *objectId, int32_t classType, void *filter, DidlDocument *doc);
int ContentDirectory_MakeItemFromFileDB(const char *objectId, int32_t classType, void *filter, DidlDocument *doc);
int ContentDirectory_MakeItemFromFileDBWithParentID(const char *objectId, const char *parentID, int32_t classType,
                                                    void *filter, DidlDocument *doc);
int Contentdirectory_MakeResDidlFromFileDB(const char *objectId, void *filter, DidlDocument *doc);

// The properties a Filter names (the defaults of the kind first; kind 1 container, 2 item): the
// number of entries written to out (at most max).
int ContentDirectory_MakeFilterList(const char *filter, int kind, int32_t *out, int max);
int ContentDirectory_GetNumInputFilter(const char *filter);
