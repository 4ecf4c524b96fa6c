#pragma once
// The media server's vocabulary of media types: the MIME table (MIME index 0..220 with its
// file extensions), the DLNA profile table (code 0..332) and the transfer protocols.

#include <cstdint>

#define DLNA_MIME_COUNT 221
#define DLNA_PROFILE_COUNT 333

// Fixed index ranges that other modules test against.
enum {
    DLNA_MIME_NOT_DEF = 0,
    DLNA_MIME_XML = 5,
    DLNA_MIME_IMAGE_START = 6,
    DLNA_MIME_JPEG = 7,
    DLNA_MIME_JPEG2 = 8,
    DLNA_MIME_PNG = 10,
    DLNA_MIME_IMAGE_LAST = 56,
    DLNA_MIME_IMAGE_END = 57,
    DLNA_MIME_AUDIO_START = 58,
    DLNA_MIME_MP3 = 59,
    DLNA_MIME_M4A = 144,
    DLNA_MIME_AUDIO_LAST = 144,
    DLNA_MIME_AUDIO_END = 145,
    DLNA_MIME_VIDEO_START = 146,
    DLNA_MIME_VIDEO_END = 210,
    DLNA_MIME_ANY = 220,
};

enum {
    DLNA_PROFILE_NOT_DEF = 0,
    DLNA_PROFILE_JPEG_LRG = 9,
    DLNA_PROFILE_PNG_LRG = 10,
    DLNA_PROFILE_MP3 = 16,
    DLNA_PROFILE_ANY = 332,
};

enum {
    DLNA_TRANSFER_NOT_DEF = 0,
    DLNA_TRANSFER_HTTP_GET = 1,
    DLNA_TRANSFER_RTSP_RTP_UDP = 2,
    DLNA_TRANSFER_ANY = 3,
};

extern const char *const GLOBAL_MIME_TYPE_STR[DLNA_MIME_COUNT];
extern const char *const Global_File_Extension[DLNA_MIME_COUNT];
extern const char *const GLOBAL_DLNA_PROTFILE_LEVEL_STR[DLNA_PROFILE_COUNT];
extern const char *const GLOBAL_TRANSFER_PROTOCOL_TYPE_STR[4];

// MIME text of an index; entry 0 ("not def") outside 0..220.
const char *MimeType_GetMimeText(int32_t index);

// First index 1..220 whose MIME text equals the text (case-sensitive), else of its DLNA
// standard form; 0 when neither is listed.
int32_t MimeType_DetermineMimeType(const char *mimeType);
// "audio/mpeg" for "audio/mp3", "image/jpeg" for "image/jpg", "" for anything else.
const char *MimeType_ConvertMimeTypeToDlnaStd(const char *mimeType);
// Extension (with dot) of the lower-cased MIME text; ".temp" for null, empty or unlisted text.
// An unlisted text whose subtype has three characters gives a new text "." + subtype that the
// caller frees, flagged by *owned = 1 (without an owned flag such input reads ".temp").
const char *MimeType_GetExtensionFromMimeType(const char *mimeType, int *owned);
// First index 1..220 whose extension equals the text; 0 otherwise.
int32_t MimeType_DetermineMimeExtension(const char *extension);

int32_t TransferProtocol_DetermineProtocol(const char *text);
int32_t DlanProfile_DetermineProfile(const char *text);
