#include "dms/cds/DLNA_DIDL.h"


#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

constexpr char kHeader[] = "<DIDL-Lite xmlns:zelta=\"" DIDL_ZELTA_NS "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                       " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\""
                       " xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">";
const char kUploadHeader[] = "<?xml version=\"1.0\"?><DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\""
                             " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                             " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\""
                             " xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" xmlns:vlm=\"" DIDL_VLM_NS "\">\n";
constexpr char kClosing[] = "</DIDL-Lite>";
// The characters that make a value escaped (DIDL_CheckSpetialChar).
const char kTriggers[] = "\"&'<>";

DidlDocument *create(std::string_view header, bool escaped)
{
    auto *doc = static_cast<DidlDocument *>(calloc(1, sizeof(DidlDocument)));
    if (!doc)
        return nullptr;
    // only what is written is ever read: the text needs no clearing
    doc->text = static_cast<char *>(malloc(DIDL_INITIAL_SIZE));
    if (!doc->text) {
        free(doc);
        return nullptr;
    }
    memcpy(doc->text, header.data(), header.size());
    doc->text[header.size()] = '\0';
    doc->length = static_cast<uint32_t>(header.size());
    doc->headerLength = doc->length;
    doc->capacity = DIDL_INITIAL_SIZE;
    doc->updateIdText = "0";
    doc->valid = 1;
    doc->escaped = escaped ? 1 : 0;
    return doc;
}

bool writable(const DidlDocument *doc)
{
    return doc && doc->text && !doc->finalized;
}

// Room for n more bytes and the terminator, growing the text by halves so a page of objects is
// not copied per piece.
bool makeRoom(DidlDocument *doc, size_t n)
{
    const size_t needed = static_cast<size_t>(doc->length) + n + 1;
    if (needed > UINT32_MAX)
        return false;
    if (needed > doc->capacity) {
        size_t capacity = static_cast<size_t>(doc->capacity) + doc->capacity / 2;
        if (capacity < needed)
            capacity = needed;
        if (capacity > UINT32_MAX)
            capacity = UINT32_MAX;
        char *grown = static_cast<char *>(realloc(doc->text, capacity));
        if (!grown)
            return false;
        doc->text = grown;
        doc->capacity = static_cast<uint32_t>(capacity);
    }
    return true;
}

// Writes the parts (n bytes in all) at the text's end in the document's form: as they are, or
// escaped byte by byte in an escaped document.
char *writeParts(DidlDocument *doc, const std::string_view *parts, size_t count, size_t n)
{
    // an entity is at most six bytes
    if (!makeRoom(doc, doc->escaped ? 6 * n : n))
        return nullptr;
    char *at = doc->text + doc->length;
    for (size_t i = 0; i < count; ++i) {
        if (!doc->escaped) {
            memcpy(at, parts[i].data(), parts[i].size());
            at += parts[i].size();
            continue;
        }
        for (char c : parts[i]) {
            const std::string_view entity = DIDL_XmlEntity(c);
            if (entity.empty()) {
                *at++ = c;
            } else {
                memcpy(at, entity.data(), entity.size());
                at += entity.size();
            }
        }
    }
    doc->length = static_cast<uint32_t>(at - doc->text);
    *at = '\0';
    return doc->text;
}

char *appendBytes(DidlDocument *doc, const char *piece, size_t n)
{
    const std::string_view part(piece, n);
    return writeParts(doc, &part, 1, n);
}

// One piece made of parts, appended whole: null when it would not fit the piece buffer
// (DIDL_PIECE_MAX, its terminator included), as a formatted piece would not.
char *appendPiece(DidlDocument *doc, std::initializer_list<std::string_view> parts)
{
    size_t n = 0;
    for (std::string_view part : parts)
        n += part.size();
    // straight into the text: every piece of a page was copied twice
    return n >= DIDL_PIECE_MAX ? nullptr : writeParts(doc, parts.begin(), parts.size(), n);
}

std::string_view numberText(int64_t number, char (&buffer)[24])
{
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return {buffer, static_cast<size_t>(end - buffer)};
}

// Milliseconds as Util_ConvertToTimeDuration writes them ("HH:MM:SS", the hours as many digits
// as they take), without a formatted print for every resource of a page.
std::string_view formatDuration(int64_t milliseconds, char (&buffer)[32])
{
    const int64_t total = milliseconds > 0 ? milliseconds / 1000 : 0;
    char *at = buffer;
    const auto twoDigits = [&at](int64_t n) {
        *at++ = static_cast<char>('0' + n / 10);
        *at++ = static_cast<char>('0' + n % 10);
    };
    const int64_t hours = total / 3600;
    if (hours < 10)
        *at++ = '0';
    at = std::to_chars(at, buffer + 24, hours).ptr;
    *at++ = ':';
    twoDigits((total / 60) % 60);
    *at++ = ':';
    twoDigits(total % 60);
    return {buffer, static_cast<size_t>(at - buffer)};
}

// Formats one piece and appends it: null when it fails or would not fit the piece buffer.
char *appendFormatted(DidlDocument *doc, const char *format, va_list ap)
{
    char piece[DIDL_PIECE_MAX];
    const int n = vsnprintf(piece, sizeof(piece), format, ap);
    if (n < 0 || n >= static_cast<int>(sizeof(piece)))
        return nullptr;
    return DIDL_AppendString(doc, piece);
}

// The value as written: escaped (into storage) when it holds a trigger character. False when
// too long.
bool escapedValue(const char *value, std::string &storage, std::string_view &out)
{
    if (!DIDL_CheckSpetialChar(value)) {
        out = value;
        return true;
    }
    char *escaped = DIDL_changeSpetialChar(value);
    if (!escaped)
        return false;
    storage = escaped;
    free(escaped);
    out = storage;
    return true;
}

} // namespace

DidlDocument *DIDL_Init(void)
{
    return create(kHeader, false);
}

DidlDocument *DIDL_InitEscaped(void)
{
    static constexpr auto kEscapedHeader = DIDL_EscapedLiteral(kHeader);
    return create(kEscapedHeader.view(), true);
}

DidlDocument *DIDL_InitUpload(void)
{
    return create(kUploadHeader, false);
}

char *DIDL_AppendString(DidlDocument *doc, const char *piece)
{
    if (!writable(doc) || !piece)
        return nullptr;
    return appendBytes(doc, piece, strlen(piece));
}

char *DIDL_AppEndf(DidlDocument *doc, const char *format, ...)
{
    if (!writable(doc) || !format)
        return nullptr;
    va_list ap;
    va_start(ap, format);
    char *rc = appendFormatted(doc, format, ap);
    va_end(ap);
    return rc;
}

char *DIDL_AppendTag(DidlDocument *doc, const char *name, const char *value)
{
    if (!writable(doc) || !name || !value)
        return nullptr;
    // a value without a trigger character goes in as it is (its length found on the way)
    const size_t plain = strcspn(value, kTriggers);
    if (value[plain] == '\0')
        return appendPiece(doc, {"<", name, ">", std::string_view(value, plain), "</", name, ">"});
    std::string storage;
    std::string_view text;
    if (!escapedValue(value, storage, text))
        return nullptr;
    return appendPiece(doc, {"<", name, ">", text, "</", name, ">"});
}

char *DIDL_AppendParam(DidlDocument *doc, const char *name, const char *value)
{
    if (!writable(doc) || !name || !value)
        return nullptr;
    const size_t plain = strcspn(value, kTriggers);
    if (value[plain] == '\0')
        return appendPiece(doc, {" ", name, "=\"", std::string_view(value, plain), "\""});
    std::string storage;
    std::string_view text;
    if (!escapedValue(value, storage, text))
        return nullptr;
    return appendPiece(doc, {" ", name, "=\"", text, "\""});
}

std::string_view DIDL_ValueText(const char *name, int64_t number, char (&buffer)[32])
{
    if (strcmp(name, "duration") == 0)
        return formatDuration(number, buffer);
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return {buffer, static_cast<size_t>(end - buffer)};
}

char *DIDL_AppendValue(DidlDocument *doc, const char *name, int64_t number)
{
    if (!writable(doc) || !name)
        return nullptr;
    char buffer[32];
    return appendPiece(doc, {" ", name, "=\"", DIDL_ValueText(name, number, buffer), "\""});
}

char *DIDL_AppendWritten(DidlDocument *doc, std::string_view text, size_t rawLength)
{
    if (!writable(doc) || rawLength >= DIDL_PIECE_MAX || !makeRoom(doc, text.size()))
        return nullptr;
    // made up in place (DIDL_FreeRoom): already there
    if (text.data() != doc->text + doc->length)
        memcpy(doc->text + doc->length, text.data(), text.size());
    doc->length += static_cast<uint32_t>(text.size());
    doc->text[doc->length] = '\0';
    return doc->text;
}

char *DIDL_FreeRoom(DidlDocument *doc, size_t n)
{
    if (!writable(doc) || !makeRoom(doc, n))
        return nullptr;
    return doc->text + doc->length;
}

char *DIDL_AppendTagValue(DidlDocument *doc, const char *name, int64_t number)
{
    if (!writable(doc) || !name)
        return nullptr;
    char buffer[24];
    return appendPiece(doc, {"<", name, ">", numberText(number, buffer), "</", name, ">"});
}

void DIDL_Finalize(DidlDocument *doc)
{
    if (!writable(doc) || !doc->valid)
        return;
    // a bare pair of tags is refused by some parsers (GUPnP-AV's) as a document without content
    if (doc->length == doc->headerLength && !DIDL_AppendString(doc, "\n"))
        return;
    static constexpr auto kEscapedClosing = DIDL_EscapedLiteral(kClosing);
    if (doc->escaped ? DIDL_AppendWritten(doc, kEscapedClosing.view(), sizeof(kClosing) - 1)
                     : DIDL_AppendString(doc, kClosing))
        doc->finalized = 1;
}

const char *DIDL_Text(const DidlDocument *doc)
{
    return doc && doc->text && doc->valid && doc->finalized ? doc->text : nullptr;
}

char *DIDL_Print(const DidlDocument *doc)
{
    const char *text = DIDL_Text(doc);
    return text ? strdup(text) : nullptr;
}

void DIDL_Destroy(DidlDocument *doc)
{
    if (!doc)
        return;
    free(doc->text);
    free(doc);
}

int32_t DIDL_Count(const DidlDocument *doc)
{
    return doc && doc->finalized ? doc->count : -1;
}

void DIDL_Truncate(DidlDocument *doc, uint32_t length)
{
    if (doc && doc->text && length <= doc->length) {
        doc->length = length;
        doc->text[length] = '\0';
    }
}

int DIDL_CheckSpetialChar(const char *text)
{
    return text && strpbrk(text, kTriggers) ? 1 : 0;
}

size_t DIDL_PlainLength(const char *text)
{
    if (!text)
        return 0;
    const size_t n = strcspn(text, kTriggers);
    return text[n] == '\0' ? n : SIZE_MAX;
}

char *DIDL_changeSpetialChar(const char *text)
{
    if (!text)
        return nullptr;
    std::string out;
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '"':
            out += "&quot;";
            break;
        case '%':
            out += "&#37;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += *p;
        }
        if (out.size() > DIDL_ESCAPED_MAX)
            return nullptr;
    }
    return strdup(out.c_str());
}

char *DIDL_StrAppendString(char *text, const char *piece, size_t length)
{
    if (!piece)
        return nullptr;
    const size_t n = strlen(piece);
    char *grown = static_cast<char *>(realloc(text, length + n + 1));
    if (!grown)
        return nullptr;
    memcpy(grown + length, piece, n + 1);
    return grown;
}
