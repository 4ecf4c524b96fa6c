/*
 * Turns file extensions, names and picture sizes into the texts under which media is served and
 * described to players. An extension is first translated to its table index, and that index then
 * selects MIME type and DLNA profile. Functions returning char * hand over a new buffer that the
 * caller frees, while those returning const char * give constants that must not be freed. The
 * search capabilities are a separate table indexed by property number, filled through one
 * bounds-checked setter and read through two matching getters.
 */
#include "dms/server/ServerNaming.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/util/Util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The single place where name buffers are allocated, so the out-of-memory error is recorded here
// and callers need only pass on the null.
char *newNameBuffer()
{
    char *buffer = static_cast<char *>(calloc(1, SERVER_NAME_BUFFER_SIZE));
    if (!buffer)
        ZLT_SetLastError(ZLT_ERR_MEMORY, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
    return buffer;
}

} // namespace

// 0 is also the index of the first table entry, so the result alone does not tell an unknown
// extension from that one.
int32_t Server_GetExtentionID(const char *extension)
{
    if (!extension) {
        ZLT_SetLastError(ZLT_ERR_NULL_PARAM, ZLT_MODULE_DLNA_CORE, __FILE__, __LINE__);
        Debug_PrintErrorCode(ZLT_MODULE_DLNA_CORE, ZLT_ERR_NULL_PARAM, __FILE__, __LINE__);
        return 0;
    }
    for (int32_t i = 0; i < DLNA_MIME_COUNT; ++i)
        if (strcmp(Global_File_Extension[i], extension) == 0)
            return i;
    return 0;
}

char *Server_MakeVFSPath2(const char *directory, const char *extension, const char *name)
{
    char *buffer = newNameBuffer();
    if (buffer)
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE, "%s/%s%s", directory ? directory : "", name ? name : "",
                 extension ? extension : "");
    return buffer;
}

char *Server_MakeUrlFileBrowseMode(const char *baseURL, const char *directory, const char *extension, const char *name)
{
    if (!name) {
        ZLT_SetLastError(ZLT_ERR_NULL_PARAM, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
        return nullptr;
    }
    // Percent-encoding turns one byte into at most three, so three times the length plus the end
    // mark is enough for any name.
    char *encoded = static_cast<char *>(calloc(1, strlen(name) * 3 + 1));
    // Skipped when the first allocation failed. A failure of this one records its own error, so
    // the check below handles encoded alone.
    char *buffer = encoded ? newNameBuffer() : nullptr;
    if (!encoded)
        ZLT_SetLastError(ZLT_ERR_MEMORY, ZLT_MODULE_DLNA_SERVER, __FILE__, __LINE__);
    if (buffer) {
        Util_UrlEncode(name, encoded);
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE, "%s/%s", directory ? directory : "", encoded);
    }
    free(encoded);
    return buffer;
}

char *Server_MakeProtocolInfo(int32_t extensionId)
{
    char *buffer = newNameBuffer();
    if (!buffer)
        return nullptr;
    // Extensions without a profile keep this value and end in the last branch, which leaves
    // DLNA.ORG_PN out of the text.
    int32_t profile = DLNA_PROFILE_NOT_DEF;
    if (extensionId == DLNA_MIME_JPEG || extensionId == DLNA_MIME_JPEG2)
        profile = DLNA_PROFILE_JPEG_LRG;
    else if (extensionId == DLNA_MIME_PNG)
        profile = DLNA_PROFILE_PNG_LRG;
    else if (extensionId == DLNA_MIME_MP3)
        profile = DLNA_PROFILE_MP3;
    // the table's "audio/m4a" is no registered type: players know MPEG-4 audio as audio/mp4
    const char *mime = extensionId == DLNA_MIME_M4A ? "audio/mp4" : MimeType_GetMimeText(extensionId);
    // Read before the branches, so DLNA_PROFILE_NOT_DEF must also be a valid index of the table,
    // although its name is not printed.
    const char *profileName = GLOBAL_DLNA_PROTFILE_LEVEL_STR[profile];
    if (profile == DLNA_PROFILE_JPEG_LRG || profile == DLNA_PROFILE_PNG_LRG)
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE,
                 "http-get:*:%s:DLNA.ORG_PN=%s;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=00F00000000000000000000000000000",
                 mime, profileName);
    else if (profile == DLNA_PROFILE_MP3)
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE,
                 "http-get:*:%s:DLNA.ORG_PN=%s;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000",
                 mime, profileName);
    else
        snprintf(buffer, SERVER_NAME_BUFFER_SIZE,
                 "http-get:*:%s:DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000", mime);
    return buffer;
}

// Knows two formats: whatever is not PNG, unknown extensions included, is labelled JPEG.
const char *Server_ThumbnailProtocolInfo(int32_t extensionId)
{
    return extensionId == DLNA_MIME_PNG
               ? "http-get:*:image/png:DLNA.ORG_PN=PNG_TN;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000"
               : "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
}

const char *Server_PictureProtocolInfo(int32_t extensionId, int32_t width, int32_t height)
{
    // Sorting the sides makes the limits independent of orientation: 480 x 640 is tested as 640 x
    // 480 and gets JPEG_SM. Both sides must fit, so 1000 x 800 misses JPEG_MED because 800 exceeds
    // 768, and becomes JPEG_LRG.
    const int32_t longer = width > height ? width : height;
    const int32_t shorter = width > height ? height : width;
    const auto fits = [&](int32_t l, int32_t s) { return longer <= l && shorter <= s; };
    if (longer <= 0 || fits(160, 160))
        return Server_ThumbnailProtocolInfo(extensionId);
    // Tested after the thumbnail size and before the JPEG steps, as PNG has no sizes between
    // thumbnail and large here.
    if (extensionId == DLNA_MIME_PNG)
        return "http-get:*:image/png:DLNA.ORG_PN=PNG_LRG;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    if (fits(640, 480))
        return "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    if (fits(1024, 768))
        return "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_MED;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    return "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
}

// Undoes Server_GetRegisterSourceId within a generation: 13, 14 and 15 become 15, 16 and 17 after
// adding 2, and each divides to 5. The generation is dropped, so 20013 also gives 5.
int32_t Server_TranslateResourceIdToObjectId(int32_t id) { return (id % 10000 + 2) / 3; }

SearchCaps *Server_CreateSearchCapabilitiesList(void)
{
    // Zeroed memory leaves the properties not listed below disabled with key type 0. The caller
    // frees the record.
    auto *caps = static_cast<SearchCaps *>(calloc(1, sizeof(SearchCaps)));
    if (!caps)
        return nullptr;
    Server_SetSearchCapabilities(CDS_PROP_TITLE, 1, 1, caps);
    Server_SetSearchCapabilities(CDS_PROP_CLASS, 1, 1, caps);
    Server_SetSearchCapabilities(CDS_PROP_ARTIST, 2, 1, caps);
    Server_SetSearchCapabilities(CDS_PROP_GENRE, 2, 1, caps);
    Server_SetSearchCapabilities(CDS_PROP_ALBUM, 2, 1, caps);
    return caps;
}

// Returns 0 for a null record or an index out of range, the same value an unset property has.
uint32_t Server_GetSearchKeyType(int32_t index, const SearchCaps *caps)
{
    return (caps && index >= 0 && index < CDS_PROPERTY_COUNT) ? caps->entries[index].keyType : 0;
}

uint32_t Server_GetSearchCapabilitiesEnable(int32_t index, const SearchCaps *caps)
{
    return (caps && index >= 0 && index < CDS_PROPERTY_COUNT) ? caps->entries[index].enabled : 0;
}

// A null record or an index outside the table is ignored without an error, so a wrong property
// number shows up only as a capability that stays disabled.
void Server_SetSearchCapabilities(int32_t index, uint32_t keyType, uint32_t enabled, SearchCaps *caps)
{
    if (!caps || index < 0 || index >= CDS_PROPERTY_COUNT)
        return;
    caps->entries[index].keyType = keyType;
    caps->entries[index].enabled = enabled;
}
