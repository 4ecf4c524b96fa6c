#pragma once
// How the media server names what it serves: the extension number of a file, its served
// path under "/DLNA", its browse URL and its protocolInfo text; and the search-capability
// record of the server.

#include "dms/cds/CDS_Model.h"

#include <cstdint>

#define SERVER_NAME_BUFFER_SIZE 512

// Index of the extension (with its dot, exact and case-sensitive) in Global_File_Extension;
// 0 when absent, 0 with last error 6 for null.
int32_t Server_GetExtentionID(const char *extension);
// New 512-byte text "<directory>/<name><extension>"; null with last error 5.
char *Server_MakeVFSPath2(const char *directory, const char *extension, const char *name);
// New 512-byte text "<directory>/<URL-encoded name>" (the caller appends the extension);
// null with last error 5 or 6 (no name).
char *Server_MakeUrlFileBrowseMode(const char *baseURL, const char *directory, const char *extension, const char *name);
// New 512-byte protocolInfo text for an extension number; null with last error 5.
char *Server_MakeProtocolInfo(int32_t extensionId);

// Protocol infos of song thumbnails by their extension number.
const char *Server_ThumbnailProtocolInfo(int32_t extensionId);
// The same for a picture of that pixel size, labelled with the DLNA profile its size falls in
// (JPEG_TN up to 160 x 160, JPEG_SM up to 640 x 480, JPEG_MED up to 1024 x 768, else JPEG_LRG;
// PNG_TN or PNG_LRG); a size of 0 labels as a thumbnail.
const char *Server_PictureProtocolInfo(int32_t extensionId, int32_t width, int32_t height);

// Object number of a resource number of the virtual file system.
int32_t Server_TranslateResourceIdToObjectId(int32_t id);

typedef struct {
    uint32_t keyType; // 1 text, 2 number (a date for dc:date)
    uint32_t enabled;
} SearchCapability;

typedef struct {
    SearchCapability entries[CDS_PROPERTY_COUNT];
} SearchCaps;

// A new record with dc:title, upnp:class, upnp:artist, upnp:genre and upnp:album enabled.
SearchCaps *Server_CreateSearchCapabilitiesList(void);
uint32_t Server_GetSearchKeyType(int32_t index, const SearchCaps *caps);
uint32_t Server_GetSearchCapabilitiesEnable(int32_t index, const SearchCaps *caps);
void Server_SetSearchCapabilities(int32_t index, uint32_t keyType, uint32_t enabled, SearchCaps *caps);
