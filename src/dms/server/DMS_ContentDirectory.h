#pragma once
// The ContentDirectory answers over the media database: Browse (metadata and direct children),
// Search, the vendor actions X_GetAudioCategoryData and X_BrowseMixedCategory, the Xbox 360's
// browse by class, the one-argument answers, and the writers of containers, items and their
// resources as DIDL-Lite.

#include "dms/cds/DLNA_DIDL.h"
#include "dms/db/ZLT_SQLite3.h"
#include "dms/memdb/DLNA_DataBase.h"
#include "dms/util/Util.h"
#include "upnp/api/UpnpApi.h"

#include <cstdint>

struct Server;

// A Browse, Search or mixed-category answer holds at most this many objects.
#define CDS_PAGE_LIMIT 30

// Result codes of the answers; the answers over the in-memory database also give the UPnP
// errors of the live dispatch for the same input.
enum {
    CDS_ERR_WRITE = 30,
    CDS_ERR_NO_SUCH_OBJECT = 701,
    CDS_ERR_INVALID_CRITERIA = 708,
    CDS_ERR_INVALID_SORT = 709,
};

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

// The filter list on the heap (ContentDirectory_DestroyFilterList releases it); *count entries.
int32_t *ContentDirectory_NewFilterList(const char *filter, int kind, int *count);
void ContentDirectory_DestroyFilterList(int32_t *list);

// Direct children as Browse writes them, each item with its own folder as parentID.
int ContentDirectory_MakeAudioCategoryDataFromFileDB(BrowseRequest *request, DidlDocument *doc, struct Server *server);
// One CategoryData element for the container (title and id): 0, or 1 when it cannot be inserted.
int ContentDirectory_MakeStringDataFromFileDB(Util_StringData *data, const ZLT_ContainerInfo *container);
// A Browse answer without objects: an empty DIDL-Lite document declaring the default, dc and upnp
// namespaces, NumberReturned and TotalMatches empty, UpdateID "0". 0, 6 for null arguments, or
// the error of UpnpAddToActionResponse.
int ContentDirectory_BrowseNoItemResponse(ActionRequestRecord *action, struct Server *server);
extern const char *const CDS_EMPTY_BROWSE_RESULT;
// The class test of item records: 0 for a class 3..31 that has a property list, else 74.
int ContentDirectory_AddClassItem(int32_t classType);
// CreateObject through this path is not offered: always 3.
int ContentDirectory_CreateObjectResponse(void *request, ActionRequestRecord *action, struct Server *server);

// The _Extend container without AlbumInfo; the item writer of the mixed categories.
int ContentDirectory_MakeCategoryFromFileDB_Extend(const ZLT_ContainerInfo *container, void *filter, DidlDocument *doc);
int ContentDirectory_MakeItemFromFileDBMixedCategory(const char *objectId, int32_t classType, void *filter,
                                                     DidlDocument *doc);
// Class tests of the writers (nothing is written): 0, or 74 for a class they do not describe.
int CDS_DidlAddClassContainerFromFileDB(int32_t classType, DidlDocument *doc);
int CDS_DidlAddClassItemFromFileDB(int32_t classType, DidlDocument *doc);

// ---- the same answers over the server's in-memory keyed database (nothing serves them) ----
// Object ids end in "#<number>", the number of the object's record. StartingIndex objects are
// skipped (negative: none), at most RequestedCount written (0 or negative: all); an object whose
// type (property 73) is 1 is written as a container, any other as an item. 0 with the counts
// set; 701 for an id without "#" and a number or with no such object; 708 for criteria that do
// not parse; 709 for a Browse sort that names no property; 30 when the document cannot be used.
int ContentDirectory_MakeMetadataDidlFromDB(BrowseRequest *request, DidlDocument *doc, struct Server *server);
int ContentDirectory_MakeChildDidlFromDB(BrowseRequest *request, DidlDocument *doc, struct Server *server);
int ContentDirectory_MakeSearchMetadataDidlFromDB(SearchRequest *request, DidlDocument *doc, struct Server *server);
// Orders a set of object records by the first "+" (ascending) or "-" (descending) property of
// the sort text: 0 (also for an empty text), 709 when the text names no property.
int ContentDirectory_SortDBItem(const char *sortCriteria, DBDicIter *set, DataBase *database);
