#pragma once
// The one way into libixml's parser for text the stack did not write itself (SOAP bodies, event
// bodies, downloaded descriptions, texts inside them). Debian's libixml reads past the end of its
// own copy of some malformed texts; those are refused here, before it sees them.

#include <ixml.h>

// True for a text (to its first NUL) the parser must not be given: one that ends inside a
// character or entity reference ('&' and nothing but reference characters up to the end), or
// whose last CDATA section is not closed by "]]>". Neither is ever well-formed.
bool UpnpXmlTextOverrunsParser(const char *text);

// ixmlParseBufferEx for such text: IXML_FAILED (what the parser answers for malformed XML, *doc
// null) for a text UpnpXmlTextOverrunsParser refuses, else what ixmlParseBufferEx answers.
int UpnpParseXml(const char *text, IXML_Document **doc);
// The same as ixmlParseBuffer does: the document, or null.
IXML_Document *UpnpParseXmlDocument(const char *text);
