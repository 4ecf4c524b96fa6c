/*
 * Maps MIME texts, file extensions, DLNA profiles and transfer protocols to indexes of fixed text
 * tables. These look-ups are linear searches from entry 1 in which the first match wins and 0
 * means not found, so entry 0 doubles as the undefined value. The look-up from MIME text to
 * extension differs: it returns text, searches from entry 0 and may allocate its answer.
 */
#include "dms/dlna/DLNA_MimeType.h"

#include "dms/debug/ZLT_Debug.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dms/dlna/DLNA_MimeTables.inc"

// The position is the protocol's index and must agree with the DLNA_TRANSFER_ values in the
// header.
const char *const GLOBAL_TRANSFER_PROTOCOL_TYPE_STR[4] = {"not def", "http-get", "rtsp-rtp-udp", "*"};

const char *MimeType_GetMimeText(int32_t index)
{
    if (index < 0 || index >= DLNA_MIME_COUNT)
        index = 0;
    return GLOBAL_MIME_TYPE_STR[index];
}

const char *MimeType_ConvertMimeTypeToDlnaStd(const char *mimeType)
{
    if (!mimeType)
        return "";
    if (strcmp(mimeType, "audio/mp3") == 0)
        return "audio/mpeg";
    if (strcmp(mimeType, "image/jpg") == 0)
        return "image/jpeg";
    return "";
}

int32_t MimeType_DetermineMimeType(const char *mimeType)
{
    if (!mimeType || !*mimeType)
        return 0;
    for (int32_t i = 1; i < DLNA_MIME_COUNT; ++i) {
        if (strcmp(GLOBAL_MIME_TYPE_STR[i], mimeType) == 0) {
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DetermineMimeType : %s - %s", mimeType, GLOBAL_MIME_TYPE_STR[i]);
            return i;
        }
    }
    // Second pass for the two aliases: an unlisted "audio/mp3" is retried as "audio/mpeg". An
    // empty answer means there is no other form to try.
    const char *std = MimeType_ConvertMimeTypeToDlnaStd(mimeType);
    if (*std) {
        for (int32_t i = 1; i < DLNA_MIME_COUNT; ++i) {
            if (strcmp(GLOBAL_MIME_TYPE_STR[i], std) == 0) {
                Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DetermineMimeType : %d:%s - %s", i, mimeType, std);
                return i;
            }
        }
    }
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DetermineMimeType failed %s", mimeType);
    return 0;
}

const char *MimeType_GetExtensionFromMimeType(const char *mimeType, int *owned)
{
    if (owned)
        *owned = 0;
    if (!mimeType || !*mimeType)
        return ".temp";
    const size_t len = strlen(mimeType);
    // Up to 29 characters fit with the terminator, which the loop copies too; a longer text skips
    // the table and goes on to the subtype rule.
    if (len < 30) {
        char lower[30];
        for (size_t i = 0; i <= len; ++i)
            lower[i] = static_cast<char>(tolower(static_cast<unsigned char>(mimeType[i])));
        for (int32_t i = 0; i < DLNA_MIME_COUNT; ++i) {
            if (strcmp(GLOBAL_MIME_TYPE_STR[i], lower) == 0) {
                Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "GetExtension from mimeType[%s] : %s", mimeType,
                                    Global_File_Extension[i]);
                return Global_File_Extension[i];
            }
        }
    }
    const char *slash = strchr(mimeType, '/');
    // Without the flag the caller could not tell an allocated text from a table entry, so nothing
    // is allocated then.
    if (slash && strlen(slash + 1) == 3 && owned) {
        // Dot, three characters and terminator: an unlisted "video/xyz" gives ".xyz", in the
        // letter case of the input.
        char *ext = static_cast<char *>(malloc(5));
        if (ext) {
            ext[0] = '.';
            memcpy(ext + 1, slash + 1, 4);
            *owned = 1;
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "[ERROR] None predefined Extension from mimeType[%s] : %s",
                                mimeType, ext);
            return ext;
        }
    }
    return ".temp";
}

// Extensions are compared with their dot and by case; where several MIME types share one, the
// lowest index answers.
int32_t MimeType_DetermineMimeExtension(const char *extension)
{
    if (!extension)
        return 0;
    for (int32_t i = 1; i < DLNA_MIME_COUNT; ++i) {
        if (strcmp(Global_File_Extension[i], extension) == 0) {
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DetermineMimeExtension : %s - %s", extension,
                                GLOBAL_MIME_TYPE_STR[i]);
            return i;
        }
    }
    return 0;
}

int32_t TransferProtocol_DetermineProtocol(const char *text)
{
    if (!text)
        return 0;
    for (int32_t i = 1; i < 4; ++i)
        if (strcmp(GLOBAL_TRANSFER_PROTOCOL_TYPE_STR[i], text) == 0)
            return i;
    return 0;
}

int32_t DlanProfile_DetermineProfile(const char *text)
{
    if (!text)
        return 0;
    for (int32_t i = 1; i < DLNA_PROFILE_COUNT; ++i)
        if (strcmp(GLOBAL_DLNA_PROTFILE_LEVEL_STR[i], text) == 0)
            return i;
    return 0;
}
