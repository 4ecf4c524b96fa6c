/*
 * Screens XML text with plain byte scans before handing it to libixml, so that a refused text
 * never reaches the library. UpnpParseXml runs two checks: one looks at how the text ends, the
 * other walks its markup from '<' to '<' and counts elements and attributes. The scans keep no
 * state and allocate nothing. They do not judge well-formedness, which stays with the library.
 */
#include "upnp/util/PeerXml.h"

#include <cstring>

namespace {

// What may follow '&' in a reference before its ';': '#', 'x', digits, name characters.
bool isReferenceByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' || c == '_' ||
           c == '-' || c == '.' || c == ':' || c >= 0x80;
}

bool endsInsideReference(const char *text, size_t length)
{
    // Only the last '&' matters: an earlier one has this '&' after it, which is no reference byte.
    // "a &am" gives true, as does a lone '&' at the end; "&amp;" gives false because of its ';',
    // "a & b" because of the space.
    const char *amp = static_cast<const char *>(memrchr(text, '&', length));
    if (!amp)
        return false;
    for (const char *p = amp + 1; p < text + length; ++p)
        if (!isReferenceByte(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

const char *lastOccurrence(const char *text, size_t length, const char *needle)
{
    const size_t n = strlen(needle);
    const char *found = nullptr;
    for (const char *p = text; (p = static_cast<const char *>(memmem(p, text + length - p, needle, n))); ++p)
        found = p;
    return found;
}

bool endsInsideCdata(const char *text, size_t length)
{
    const char *open = lastOccurrence(text, length, "<![CDATA[");
    if (!open)
        return false;
    // Nine is the length of "<![CDATA[", so the search for the close starts in the section's
    // content.
    const char *body = open + 9;
    return !memmem(body, text + length - body, "]]>", 3);
}

// Where the markup that starts at text[at] ('<') ends: the index past it, or length.
size_t pastMarkup(const char *text, size_t length, size_t at, const char *end)
{
    const size_t n = strlen(end);
    const void *found = memmem(text + at, length - at, end, n);
    // Unclosed markup yields length, which ends the caller's loop.
    return found ? static_cast<size_t>(static_cast<const char *>(found) - text) + n : length;
}

bool startsWith(const char *text, size_t length, size_t at, const char *prefix)
{
    // at must not exceed length, or the unsigned subtraction wraps.
    const size_t n = strlen(prefix);
    return length - at >= n && memcmp(text + at, prefix, n) == 0;
}

} // namespace

bool UpnpXmlTextOverLimits(const char *text, size_t length)
{
    size_t elements = 0, attributes = 0;
    for (size_t i = 0; i < length;) {
        const void *open = memchr(text + i, '<', length - i);
        if (!open)
            break;
        i = static_cast<size_t>(static_cast<const char *>(open) - text);
        // The longer openings come before "<!", which is a prefix of both; otherwise the first '>'
        // inside a comment or CDATA section would end it and tags in it would be counted.
        if (startsWith(text, length, i, "<!--")) {
            i = pastMarkup(text, length, i + 4, "-->");
        } else if (startsWith(text, length, i, "<![CDATA[")) {
            i = pastMarkup(text, length, i + 9, "]]>");
        } else if (startsWith(text, length, i, "<?")) {
            i = pastMarkup(text, length, i + 2, "?>");
        } else if (startsWith(text, length, i, "<!") || startsWith(text, length, i, "</")) {
            i = pastMarkup(text, length, i + 2, ">");
        } else {
            if (++elements > UPNP_XML_MAX_ELEMENTS)
                return true;
            // a start tag: one '=' outside its quoted values per attribute
            char quote = 0;
            // A '>' inside a quoted value does not end the tag, so in <a b="x>y" c="1"> both
            // attributes are counted.
            for (++i; i < length && (quote || text[i] != '>'); ++i) {
                if (quote) {
                    if (text[i] == quote)
                        quote = 0;
                } else if (text[i] == '"' || text[i] == '\'') {
                    quote = text[i];
                } else if (text[i] == '=' && ++attributes > UPNP_XML_MAX_ATTRIBUTES) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool UpnpXmlTextOverrunsParser(const char *text)
{
    // the parser works on its own copy, which ends at the first NUL
    const size_t length = strlen(text);
    return endsInsideReference(text, length) || endsInsideCdata(text, length);
}

int UpnpParseXml(const char *text, IXML_Document **doc)
{
    // Null arguments go to the library for its own error code, since the checks below dereference
    // both.
    if (!text || !doc)
        return ixmlParseBufferEx(text, doc);
    if (UpnpXmlTextOverrunsParser(text) || UpnpXmlTextOverLimits(text, strlen(text))) {
        *doc = nullptr;
        return IXML_FAILED;
    }
    return ixmlParseBufferEx(text, doc);
}

IXML_Document *UpnpParseXmlDocument(const char *text)
{
    IXML_Document *doc = nullptr;
    return UpnpParseXml(text, &doc) == IXML_SUCCESS ? doc : nullptr;
}
