#include "dms/cds/DLNA_DIDL.h"

#include "dms/util/Util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kHeader[] = "<DIDL-Lite xmlns:zelta=\"" DIDL_ZELTA_NS "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                       " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\""
                       " xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">";
const char kUploadHeader[] = "<?xml version=\"1.0\"?><DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\""
                             " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                             " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\""
                             " xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" xmlns:vlm=\"" DIDL_VLM_NS "\">\n";
const char kClosing[] = "</DIDL-Lite>";

DidlDocument *create(const char *header)
{
    auto *doc = static_cast<DidlDocument *>(calloc(1, sizeof(DidlDocument)));
    if (!doc)
        return nullptr;
    doc->text = static_cast<char *>(calloc(1, DIDL_INITIAL_SIZE));
    if (!doc->text) {
        free(doc);
        return nullptr;
    }
    const size_t n = strlen(header);
    memcpy(doc->text, header, n);
    doc->length = static_cast<uint32_t>(n);
    doc->updateIdText = "0";
    doc->valid = 1;
    return doc;
}

bool writable(const DidlDocument *doc)
{
    return doc && doc->text && !doc->finalized;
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

char *appendf(DidlDocument *doc, const char *format, ...) __attribute__((format(printf, 2, 3)));
char *appendf(DidlDocument *doc, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *rc = appendFormatted(doc, format, ap);
    va_end(ap);
    return rc;
}

// The value as written: escaped when it holds a trigger character. False when too long.
bool escapedValue(const char *value, std::string &out)
{
    if (!DIDL_CheckSpetialChar(value)) {
        out = value;
        return true;
    }
    char *escaped = DIDL_changeSpetialChar(value);
    if (!escaped)
        return false;
    out = escaped;
    free(escaped);
    return true;
}

} // namespace

DidlDocument *DIDL_Init(void)
{
    return create(kHeader);
}

DidlDocument *DIDL_InitUpload(void)
{
    return create(kUploadHeader);
}

char *DIDL_AppendString(DidlDocument *doc, const char *piece)
{
    if (!writable(doc) || !piece)
        return nullptr;
    const size_t n = strlen(piece);
    char *grown = static_cast<char *>(realloc(doc->text, doc->length + n + 1));
    if (!grown)
        return nullptr;
    memcpy(grown + doc->length, piece, n + 1);
    doc->text = grown;
    doc->length += static_cast<uint32_t>(n);
    return doc->text;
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
    std::string text;
    if (!writable(doc) || !name || !value || !escapedValue(value, text))
        return nullptr;
    return appendf(doc, "<%s>%s</%s>", name, text.c_str(), name);
}

char *DIDL_AppendParam(DidlDocument *doc, const char *name, const char *value)
{
    std::string text;
    if (!writable(doc) || !name || !value || !escapedValue(value, text))
        return nullptr;
    return appendf(doc, " %s=\"%s\"", name, text.c_str());
}

char *DIDL_AppendValue(DidlDocument *doc, const char *name, int64_t number)
{
    if (!writable(doc) || !name)
        return nullptr;
    if (strcmp(name, "duration") == 0) {
        char *duration = Util_ConvertToTimeDuration(number);
        char *rc = appendf(doc, " %s=\"%s\"", name, duration ? duration : "");
        free(duration);
        return rc;
    }
    return appendf(doc, " %s=\"%lld\"", name, static_cast<long long>(number));
}

char *DIDL_AppendTagValue(DidlDocument *doc, const char *name, int64_t number)
{
    if (!writable(doc) || !name)
        return nullptr;
    return appendf(doc, "<%s>%lld</%s>", name, static_cast<long long>(number), name);
}

void DIDL_Finalize(DidlDocument *doc)
{
    if (!writable(doc) || !doc->valid)
        return;
    if (DIDL_AppendString(doc, kClosing))
        doc->finalized = 1;
}

char *DIDL_Print(const DidlDocument *doc)
{
    if (!doc || !doc->text || !doc->valid || !doc->finalized)
        return nullptr;
    return strdup(doc->text);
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
    return text && strpbrk(text, "\"&'<>") ? 1 : 0;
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
