#pragma once
// Path, file, text, time and resolution utilities of the middleware, and the builder of the
// CategoryList text. Texts handed out are allocated; the caller frees them.

#include <cstddef>
#include <cstdint>

// Lower-cased text from the last '.' or '/' on (".mp3" for "Song.MP3", "/b" for "a/b");
// null when there is neither or only as the first character.
char *Util_GetFileExtension(const char *path);
// Lower-cased last component before its first '.'; null when the last '/' is the first character.
char *Util_GetFileName(const char *path);
// Cuts path at its last '.' when the lower-cased text from there equals extension: 1, else 0.
int Util_RemoveFileExtension(char *path, const char *extension);
int Util_IsDir(const char *path);          // 1, 0, or 6 for null
int32_t Util_GetFileSize(const char *path); // size, 0 when it cannot be examined, 6 for null
int Util_isFileExist(const char *path);    // 1 or 0
int Util_RemoveFile(const char *path);     // 1 or 0
int Util_RenameFile(const char *oldPath, const char *newPath);
int Util_CopyFile(const char *srcPath, const char *dstPath);

// A copy with every single quote doubled.
char *Util_QuoteReplace(const char *text);
// A copy with every occurrence of pattern (left to right, no overlap) replaced.
char *Util_repl_str(const char *text, const char *pattern, const char *replacement);
// Letters and digits stay, a space becomes '+', any other byte %xx; out holds 3 * strlen + 1.
// Returns the output length.
int Util_UrlEncode(const char *text, char *out);
// '+' becomes a space, %XX its byte; writes no terminator (the caller passes a zeroed buffer).
int Util_UrlDecode(const char *text, char *out);
int Util_StringCompareCaseInsensive(const char *a, const char *b);

// "H:MM:SS.mmm" groups to milliseconds; 0 for anything malformed.
int64_t Util_ParseTimeDuration(const char *text);
// HH:MM:SS of the milliseconds, fractions dropped.
char *Util_ConvertToTimeDuration(int64_t milliseconds);
// "1920x1080" or "640*480": width and height (0 for a missing part).
void Util_ParseResolution(const char *text, int32_t *width, int32_t *height);
// The pixel size of a JPEG or PNG file, read from its header: 0, or -1 when the file is neither
// or cannot be read (width and height then 0).
int Util_GetPictureSize(const char *path, int32_t *width, int32_t *height);

// CategoryList text under construction: every append answers the new text, or null (with
// the text unchanged). Attribute values are escaped for XML.
typedef struct {
    char *text;
    size_t length;
} Util_StringData;

Util_StringData *Util_StringData_Init(void);
char *Util_StringData_Append_FormatString(Util_StringData *data, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
char *Util_StringData_BeginTag(Util_StringData *data, const char *element, const char *value);
char *Util_StringData_EndTag(Util_StringData *data, const char *element);
char *Util_StringData_Finalize(Util_StringData *data, const char *element);
char *Util_StringData_InsertItem(Util_StringData *data, const char *element, const char *name, const char *id);
char *Util_StringData_Append_String(Util_StringData *data, const char *text);
// Frees the text and the buffer.
void Util_StringData_Free(Util_StringData *data);
