/*
 * Collects mostly independent helpers for paths, files, text replacement, URL coding, durations
 * and picture sizes, plus a small builder for XML text. Only the builder carries state from call
 * to call: Util_StringData_Init writes the opening root tag, the tag functions escape and format
 * their pieces, and appendRaw grows the one buffer. Each append may move that buffer, so a text
 * pointer from an earlier call must not be used after the next one. Finalize closes the root but
 * frees nothing; Util_StringData_Free does that.
 */
#include "dms/util/Util.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

char *lowerCopy(const char *s, size_t n)
{
    auto *out = static_cast<char *>(malloc(n + 1));
    if (!out)
        return nullptr;
    // tolower is undefined for negative values, hence the cast for bytes above 0x7F.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(tolower(static_cast<unsigned char>(s[i])));
    out[n] = '\0';
    return out;
}

// Fixed ranges instead of isalnum, so the locale cannot change which bytes Util_UrlEncode leaves
// unescaped.
bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives -1 for a non-digit, the string terminator included, which Util_UrlDecode relies on at the
// end of its text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

char *Util_GetFileExtension(const char *path)
{
    if (!path)
        return nullptr;
    const size_t len = strlen(path);
    // The test comes before the decrement, so the unsigned index visits len - 1 down to 0 without
    // wrapping. A '/' met first ends the search: "a.b/c" gives "/c".
    for (size_t i = len; i-- > 0;) {
        if (path[i] == '.' || path[i] == '/')
            return i == 0 ? nullptr : lowerCopy(path + i, len - i);
    }
    return nullptr;
}

char *Util_GetFileName(const char *path)
{
    if (!path)
        return nullptr;
    const char *slash = strrchr(path, '/');
    if (slash == path)
        return nullptr;
    const char *name = slash ? slash + 1 : path;
    // The first dot counts, so "a/song.tar.gz" gives "song", and "a/.cfg" gives an empty text, not
    // null.
    const char *dot = strchr(name, '.');
    return lowerCopy(name, dot ? static_cast<size_t>(dot - name) : strlen(name));
}

// Only the path's side is lowered, so extension must be lower case and include its dot, as in
// ".mp3".
int Util_RemoveFileExtension(char *path, const char *extension)
{
    if (!path || !extension)
        return 0;
    char *dot = strrchr(path, '.');
    if (!dot)
        return 0;
    char *lower = lowerCopy(dot, strlen(dot));
    // A failed copy counts as a mismatch and leaves the path uncut.
    const bool same = lower && strcmp(lower, extension) == 0;
    free(lower);
    if (!same)
        return 0;
    *dot = '\0';
    return 1;
}

int Util_IsDir(const char *path)
{
    if (!path)
        return ZLT_ERR_NULL_PARAM;
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one.
    return (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int32_t Util_GetFileSize(const char *path)
{
    if (!path)
        return ZLT_ERR_NULL_PARAM;
    struct stat st;
    if (stat(path, &st) != 0)
        return 0;
    return static_cast<int32_t>(st.st_size);
}

int Util_isFileExist(const char *path)
{
    struct stat st;
    return (path && stat(path, &st) == 0) ? 1 : 0;
}

int Util_RemoveFile(const char *path)
{
    if (!path || !*path || !Util_isFileExist(path))
        return 0;
    return remove(path) == 0 ? 1 : 0;
}

int Util_RenameFile(const char *oldPath, const char *newPath)
{
    if (!oldPath || !*oldPath || !newPath || !*newPath)
        return 0;
    Debug_PrintTraceMid(ZLT_MODULE_UTIL, "Util_FileRename oldPath[%s] newPath[%s]", oldPath, newPath);
    // rename replaces an existing target file and fails across file systems.
    return rename(oldPath, newPath) == 0 ? 1 : 0;
}

int Util_CopyFile(const char *srcPath, const char *dstPath)
{
    if (!srcPath || !*srcPath || !dstPath || !*dstPath)
        return 0;
    // The source is opened first, so a missing one leaves the destination untouched; opening that
    // with "wb" empties it.
    FILE *in = fopen(srcPath, "rb");
    if (!in)
        return 0;
    FILE *out = fopen(dstPath, "wb");
    if (!out) {
        fclose(in);
        return 0;
    }
    bool ok = true;
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = fgetc(in)) != EOF) {
        if (fputc(c, out) == EOF) {
            ok = false;
            break;
        }
    }
    // fgetc answers EOF for a read error too; ferror tells it from the real end.
    ok = !ferror(in) && ok;
    fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show only here. The call stands
    // first so that it runs even when ok is already false. A failed copy leaves its partial file
    // behind.
    ok = fclose(out) == 0 && ok;
    return ok ? 1 : 0;
}

char *Util_QuoteReplace(const char *text)
{
    // Doubling is how an SQL string literal holds a quote: It's becomes It''s.
    return text ? Util_repl_str(text, "'", "''") : nullptr;
}

// Works in two passes: the first records where the matches are, the second fills a buffer of
// exactly the right size.
char *Util_repl_str(const char *text, const char *pattern, const char *replacement)
{
    if (!text || !pattern || !replacement)
        return nullptr;
    const size_t textLen = strlen(text);
    const size_t patLen = strlen(pattern);
    // strstr finds an empty pattern at once without advancing, so the search below would not end.
    if (patLen == 0)
        return strdup(text);
    const size_t replLen = strlen(replacement);

    // Match positions, in a table that grows by ever larger steps.
    size_t *positions = nullptr;
    size_t count = 0, capacity = 0, step = 16;
    // Resuming behind the match rules out overlaps: "aaa" holds "aa" once.
    for (const char *p = strstr(text, pattern); p; p = strstr(p + patLen, pattern)) {
        if (count == capacity) {
            // Kept apart from positions, which is still allocated and must be freed when realloc
            // fails.
            auto *grown = static_cast<size_t *>(realloc(positions, (capacity + step) * sizeof(size_t)));
            if (!grown) {
                free(positions);
                return nullptr;
            }
            positions = grown;
            capacity += step;
            // Steps run 16, 48, 144, so the capacity goes 16, 64, 208; one step is capped at
            // 1048576 entries.
            step = step * 3 > 1048576 ? 1048576 : step * 3;
        }
        positions[count++] = static_cast<size_t>(p - text);
    }

    // Matches do not overlap, so the subtraction cannot go below zero. Doubling both quotes in a
    // text of 4 characters gives 4 - 2 + 4 = 6.
    const size_t outLen = textLen - count * patLen + count * replLen;
    auto *out = static_cast<char *>(malloc(outLen + 1));
    if (!out) {
        free(positions);
        return nullptr;
    }
    size_t from = 0, o = 0;
    for (size_t i = 0; i < count; ++i) {
        memcpy(out + o, text + from, positions[i] - from);
        o += positions[i] - from;
        memcpy(out + o, replacement, replLen);
        o += replLen;
        from = positions[i] + patLen;
    }
    // Copies what follows the last match, or the whole text when there was none.
    memcpy(out + o, text + from, textLen - from);
    o += textLen - from;
    out[o] = '\0';
    free(positions);
    return out;
}

int Util_UrlEncode(const char *text, char *out)
{
    static const char hex[] = "0123456789abcdef";
    if (!text || !out)
        return 0;
    int o = 0;
    // Read as unsigned so that the shift gives an index from 0 to 15: byte 0xC3 becomes "%c3".
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (isAsciiAlnum(*p)) {
            out[o++] = static_cast<char>(*p);
        } else if (*p == ' ') {
            out[o++] = '+';
        } else {
            out[o++] = '%';
            out[o++] = hex[*p >> 4];
            out[o++] = hex[*p & 0x0f];
        }
    }
    out[o] = '\0';
    return o;
}

// A decoded %00 puts a zero byte into the output, so the returned length is the reliable measure.
int Util_UrlDecode(const char *text, char *out)
{
    if (!text || !out)
        return 0;
    int o = 0;
    for (const char *p = text; *p; ++p) {
        int hi, lo;
        if (*p == '+') {
            out[o++] = ' ';
        } else if (*p == '%' && (hi = hexDigit(p[1])) >= 0 && (lo = hexDigit(p[2])) >= 0) {
            out[o++] = static_cast<char>(hi * 16 + lo);
            p += 2;
        } else {
            out[o++] = *p;
        }
    }
    return o;
}

// Null, empty or uncopyable input gives -1, even for two empty texts, so 0 means two equal,
// non-empty texts.
int Util_StringCompareCaseInsensive(const char *a, const char *b)
{
    if (!a || !b || !*a || !*b)
        return -1;
    char *la = lowerCopy(a, strlen(a));
    char *lb = lowerCopy(b, strlen(b));
    const int rc = (la && lb) ? strcmp(la, lb) : -1;
    free(la);
    free(lb);
    return rc;
}

int64_t Util_ParseTimeDuration(const char *text)
{
    if (!text || !*text)
        return 0;
    uint64_t seconds = 0, group = 0;
    const char *p = text;
    for (; *p && *p != '.'; ++p) {
        if (*p >= '0' && *p <= '9')
            group = group * 10 + static_cast<uint64_t>(*p - '0');
        else if (*p == ':') {
            // Each colon lifts the sum by a factor of 60: "1:02:03" goes 60, then (60 + 2) * 60 =
            // 3720, then 3723 seconds with the last group. Groups have no upper limit, so "90:00"
            // is 5400 seconds.
            seconds = (seconds + group) * 60;
            group = 0;
        } else
            return 0;
    }
    seconds += group;
    uint64_t millis = 0;
    if (*p == '.') {
        int weight = 100;
        for (++p; *p; ++p) {
            if (*p < '0' || *p > '9')
                return 0;
            // The weight runs 100, 10, 1, 0: ".5" gives 500 and ".1239" gives 123. Later digits
            // are still checked, but add nothing.
            if (weight > 0) {
                millis += static_cast<uint64_t>(*p - '0') * static_cast<uint64_t>(weight);
                weight /= 10;
            }
        }
    }
    return static_cast<int64_t>(seconds * 1000 + millis);
}

char *Util_ConvertToTimeDuration(int64_t milliseconds)
{
    // Negative input is shown as 00:00:00.
    const int64_t total = milliseconds > 0 ? milliseconds / 1000 : 0;
    // Room for any hour count; the form is only defined below 100 hours.
    auto *out = static_cast<char *>(malloc(32));
    if (!out)
        return nullptr;
    snprintf(out, 32, "%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
             static_cast<long long>((total / 60) % 60), static_cast<long long>(total % 60));
    return out;
}

void Util_ParseResolution(const char *text, int32_t *width, int32_t *height)
{
    // Copies the part because it may end at the separator without a terminator. Ten characters
    // hold every int32_t value and cannot overflow long long; larger values are clamped, and
    // negative or non-numeric ones give 0.
    auto readPart = [](const char *s, size_t n) -> int32_t {
        char part[11];
        const size_t k = n < 10 ? n : 10;
        memcpy(part, s, k);
        part[k] = '\0';
        const long long v = strtoll(part, nullptr, 10);
        return v > INT32_MAX ? INT32_MAX : (v < 0 ? 0 : static_cast<int32_t>(v));
    };
    int32_t w = 0, h = 0;
    if (text) {
        const char *sep = strpbrk(text, "x*");
        if (sep) {
            w = readPart(text, static_cast<size_t>(sep - text));
            h = readPart(sep + 1, strlen(sep + 1));
        } else {
            // Without a separator the number is the width, and the height stays 0.
            w = readPart(text, strlen(text));
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

namespace {

// Longest piece one formatted append may add, terminator not counted.
const size_t kMaxPiece = 1199;

// The text must not point into data->text, since realloc may move that block before the copy.
char *appendRaw(Util_StringData *data, const char *text, size_t len)
{
    if (!data || !text)
        return nullptr;
    // The first append has a null text, for which realloc allocates. On failure the old block and
    // length stay valid.
    auto *grown = static_cast<char *>(realloc(data->text, data->length + len + 1));
    if (!grown)
        return nullptr;
    memcpy(grown + data->length, text, len);
    data->length += len;
    grown[data->length] = '\0';
    data->text = grown;
    return data->text;
}

// Attribute value escaped for XML; titles come from the user's files.
char *escapeAttribute(const char *value)
{
    // The ampersand must go first; otherwise the one in an inserted &quot; would be escaped again,
    // to &amp;quot;. A failed step passes null down the chain, and free accepts null.
    char *a = Util_repl_str(value ? value : "", "&", "&amp;");
    char *b = a ? Util_repl_str(a, "\"", "&quot;") : nullptr;
    free(a);
    char *c = b ? Util_repl_str(b, "<", "&lt;") : nullptr;
    free(b);
    char *d = c ? Util_repl_str(c, ">", "&gt;") : nullptr;
    free(c);
    return d;
}

} // namespace

Util_StringData *Util_StringData_Init(void)
{
    static const char kOpen[] =
        "<CategoryList xmlns=\"urn:schemas-upnp-org:av:avs\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"urn:schemas-upnp-org:av:avs http://www.upnp.org/schemas/av/avs.xsd\">";
    auto *data = static_cast<Util_StringData *>(calloc(1, sizeof(Util_StringData)));
    if (!data)
        return nullptr;
    // The size leaves out the literal's terminator; appendRaw writes its own.
    if (!appendRaw(data, kOpen, sizeof(kOpen) - 1)) {
        free(data);
        return nullptr;
    }
    return data;
}

char *Util_StringData_Append_FormatString(Util_StringData *data, const char *format, ...)
{
    if (!data || !format)
        return nullptr;
    char piece[kMaxPiece + 1];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a piece of 1200 characters or
    // more is refused whole instead of being added cut off.
    if (n < 0 || static_cast<size_t>(n) > kMaxPiece)
        return nullptr;
    return appendRaw(data, piece, static_cast<size_t>(n));
}

// A null value becomes an empty name attribute. The element name goes in unescaped, so it must be
// a valid XML name.
char *Util_StringData_BeginTag(Util_StringData *data, const char *element, const char *value)
{
    char *v = escapeAttribute(value);
    char *rc = v && element ? Util_StringData_Append_FormatString(data, "<%s %s=\"%s\">", element, "name", v) : nullptr;
    free(v);
    return rc;
}

char *Util_StringData_EndTag(Util_StringData *data, const char *element)
{
    return element ? Util_StringData_Append_FormatString(data, "</%s>", element) : nullptr;
}

// To close the root, element must be CategoryList, the tag opened by Util_StringData_Init.
char *Util_StringData_Finalize(Util_StringData *data, const char *element)
{
    return Util_StringData_EndTag(data, element);
}

char *Util_StringData_InsertItem(Util_StringData *data, const char *element, const char *name, const char *id)
{
    char *n = escapeAttribute(name);
    char *i = escapeAttribute(id);
    char *rc = (n && i && element)
                   ? Util_StringData_Append_FormatString(data, "<%s %s=\"%s\" %s=\"%s\"/>", element, "name", n, "id", i)
                   : nullptr;
    free(n);
    free(i);
    return rc;
}

// Bypasses the formatting, so kMaxPiece does not apply, and the text goes in unescaped.
char *Util_StringData_Append_String(Util_StringData *data, const char *text)
{
    return text ? appendRaw(data, text, strlen(text)) : nullptr;
}

void Util_StringData_Free(Util_StringData *data)
{
    if (!data)
        return;
    free(data->text);
    free(data);
}

int Util_GetPictureSize(const char *path, int32_t *width, int32_t *height)
{
    int32_t w = 0, h = 0;
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (f) {
        // 24 bytes reach just to the end of a PNG's height: signature 8, chunk length 4, chunk
        // type 4, width 4, height 4.
        unsigned char head[24];
        const size_t n = fread(head, 1, sizeof head, f);
        static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (n == sizeof head && memcmp(head, kPng, 8) == 0 && memcmp(head + 12, "IHDR", 4) == 0) {
            // PNG numbers are big-endian: 00 00 07 80 is 1920. A value with the top bit set turns
            // negative and is rejected below.
            w = static_cast<int32_t>(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19]);
            h = static_cast<int32_t>(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23]);
        } else if (n >= 4 && head[0] == 0xFF && head[1] == 0xD8) {
            // the segments after the start of image, each a marker and its length, up to a
            // start of frame, which holds the height and the width
            long at = 2;
            // The bound ends the walk on a file with an endless run of segments.
            for (int segments = 0; segments < 256; ++segments) {
                unsigned char m[9];
                if (fseek(f, at, SEEK_SET) != 0 || fread(m, 1, 4, f) != 4 || m[0] != 0xFF)
                    break;
                const int marker = m[1];
                const long length = m[2] << 8 | m[3];
                // C0 to CF are start-of-frame markers, except C4 (Huffman tables), C8 (reserved)
                // and CC (arithmetic coding conditioning).
                const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                   marker != 0xCC;
                if (frame) {
                    // m[4] is the sample precision; the height comes before the width, and 04 38
                    // reads as 1080.
                    if (fread(m + 4, 1, 5, f) == 5) {
                        h = m[5] << 8 | m[6];
                        w = m[7] << 8 | m[8];
                    }
                    break;
                }
                if (marker == 0xD9 || marker == 0xDA || length < 2)
                    break; // end of image, or the scan: no frame header before it
                // The length counts its own two bytes but not the marker's: a segment at 2 with
                // length 16 is followed by one at 20.
                at += 2 + length;
            }
        }
        fclose(f);
    }
    // Both sides must be positive, so a frame that states a height of 0 counts as unknown and
    // neither value is passed on.
    const bool known = w > 0 && h > 0;
    if (width)
        *width = known ? w : 0;
    if (height)
        *height = known ? h : 0;
    return known ? 0 : -1;
}
