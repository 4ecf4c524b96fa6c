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
    const char *body = open + 9;
    return !memmem(body, text + length - body, "]]>", 3);
}

} // namespace

bool UpnpXmlTextOverrunsParser(const char *text)
{
    // the parser works on its own copy, which ends at the first NUL
    const size_t length = strlen(text);
    return endsInsideReference(text, length) || endsInsideCdata(text, length);
}

int UpnpParseXml(const char *text, IXML_Document **doc)
{
    if (!text || !doc)
        return ixmlParseBufferEx(text, doc);
    if (UpnpXmlTextOverrunsParser(text)) {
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
