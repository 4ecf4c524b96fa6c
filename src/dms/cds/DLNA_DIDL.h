#pragma once
// The DIDL-Lite text builder: one growing document per answer, with the header, escaping of
// element texts and attribute values, and the number and duration formats.

#include <cstddef>
#include <cstdint>
#include <string_view>

#define DIDL_ESCAPED_MAX 1023 // an escaped value may not be longer
#define DIDL_PIECE_MAX 1200   // formatting buffer of one appended piece (its terminator included)
// A page of 30 songs fits without growing.
#define DIDL_INITIAL_SIZE 24576

// Namespaces of the vendor elements.
#define DIDL_ZELTA_NS "http://www.zelta.example/dlna/"
#define DIDL_VLM_NS "http://www.velmora.example/dlna/"

typedef struct DidlDocument {
    char *text;
    const char *updateIdText; // "0"
    uint32_t length;
    int32_t count;
    int32_t valid;
    int32_t finalized;
    uint32_t capacity; // bytes allocated for text
    int32_t escaped;   // the text is written XML-escaped (DIDL_InitEscaped)
    uint32_t headerLength; // the text's length before any object
} DidlDocument;

DidlDocument *DIDL_Init(void);
// A document whose text is written XML-escaped, as an action's answer carries it: every append
// writes its text escaped byte by byte, so the answer needs no second pass over the page. The
// appends take, refuse and cut back what they would in a plain document.
DidlDocument *DIDL_InitEscaped(void);
DidlDocument *DIDL_InitUpload(void);
// Each returns the document's text, or null on failure (null or finalised document included).
char *DIDL_AppendString(DidlDocument *doc, const char *piece);
char *DIDL_AppEndf(DidlDocument *doc, const char *format, ...) __attribute__((format(printf, 2, 3)));
char *DIDL_AppendTag(DidlDocument *doc, const char *name, const char *value);
char *DIDL_AppendParam(DidlDocument *doc, const char *name, const char *value);
// " name=\"n\""; the name "duration" takes milliseconds and writes HH:MM:SS.
char *DIDL_AppendValue(DidlDocument *doc, const char *name, int64_t number);
char *DIDL_AppendTagValue(DidlDocument *doc, const char *name, int64_t number);
// Text already in the document's form (escaped in an escaped document), which is rawLength bytes
// in the plain form, in one piece: for a caller whose values need no escaping. Null as the other
// appends, and when those bytes would not fit DIDL_PIECE_MAX (as a formatted piece would not).
char *DIDL_AppendWritten(DidlDocument *doc, std::string_view text, size_t rawLength);
// Where n bytes go at the end of a writable document's text, its room grown for them (the
// terminator after them included); null when it cannot be. Text made up there and given to
// DIDL_AppendWritten is not copied.
char *DIDL_FreeRoom(DidlDocument *doc, size_t n);
// What a byte is written as in an escaped document: the five XML specials as their entities,
// empty for any other byte (written as it is).
constexpr std::string_view DIDL_XmlEntity(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    default:
        return {};
    }
}
// A literal as an escaped document holds it, made at compile time.
template <size_t N> struct DidlEscapedLiteral {
    char text[6 * N] = {};
    size_t size = 0;
    constexpr std::string_view view() const { return {text, size}; }
};
template <size_t N> constexpr DidlEscapedLiteral<N> DIDL_EscapedLiteral(const char (&literal)[N])
{
    DidlEscapedLiteral<N> out;
    for (size_t i = 0; i + 1 < N; ++i) {
        const std::string_view entity = DIDL_XmlEntity(literal[i]);
        if (entity.empty())
            out.text[out.size++] = literal[i];
        for (char e : entity)
            out.text[out.size++] = e;
    }
    return out;
}
// A number as DIDL_AppendValue writes it (the name "duration" takes milliseconds), into buffer.
std::string_view DIDL_ValueText(const char *name, int64_t number, char (&buffer)[32]);
// Closes the document; one without objects gets a line feed inside, as control points expect.
void DIDL_Finalize(DidlDocument *doc);
// A copy of a finalised, valid document's text (caller frees), else null.
char *DIDL_Print(const DidlDocument *doc);
// The same text without a copy (the document's own, valid while it lives), else null.
const char *DIDL_Text(const DidlDocument *doc);
void DIDL_Destroy(DidlDocument *doc);
int32_t DIDL_Count(const DidlDocument *doc);
// Cuts the text back to an earlier length (an object that could not be written whole).
void DIDL_Truncate(DidlDocument *doc, uint32_t length);

// 1 when the text holds one of the five characters that make escaping needed.
int DIDL_CheckSpetialChar(const char *text);
// The length of a text that holds none of them (DIDL_CheckSpetialChar 0), else SIZE_MAX.
size_t DIDL_PlainLength(const char *text);
// A new escaped copy (caller frees); null when it would exceed DIDL_ESCAPED_MAX bytes.
char *DIDL_changeSpetialChar(const char *text);
// Grows text (of the given length) by the piece: the new text, or null (text unchanged).
char *DIDL_StrAppendString(char *text, const char *piece, size_t length);
