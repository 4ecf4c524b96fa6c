#pragma once
// The one way into libixml's parser for text the stack did not write itself (SOAP bodies, event
// bodies, downloaded descriptions, texts inside them). Debian's libixml reads past the end of its
// own copy of some malformed texts, and spends seconds on texts of many nodes; those are refused
// here, before it sees them.

#include <cstddef>
#include <ixml.h>

// True for a text (to its first NUL) the parser must not be given: one that ends inside a
// character or entity reference ('&' and nothing but reference characters up to the end), or
// whose last CDATA section is not closed by "]]>". Neither is ever well-formed.
bool UpnpXmlTextOverrunsParser(const char *text);

// The most elements and attributes (each counted over the whole text) a text may hold. The
// library's parser spends time growing with the square of either (it walks a node's whole
// list for each one it adds), so a body within the size limit could cost seconds; the largest
// real bodies (device descriptions, DIDL-Lite of an upload, event property sets, SOAP actions)
// hold a few hundred elements and a few dozen attributes.
#define UPNP_XML_MAX_ELEMENTS 2048
#define UPNP_XML_MAX_ATTRIBUTES 1024

// True for a text of length bytes holding more elements or attributes than the limits above
// (those in comments, CDATA sections, processing instructions and declarations do not count).
bool UpnpXmlTextOverLimits(const char *text, size_t length);

// ixmlParseBufferEx for such text: IXML_FAILED (what the parser answers for malformed XML, *doc
// null) for a text UpnpXmlTextOverrunsParser or UpnpXmlTextOverLimits refuses, else what
// ixmlParseBufferEx answers.
int UpnpParseXml(const char *text, IXML_Document **doc);
// The same as ixmlParseBuffer does: the document, or null.
IXML_Document *UpnpParseXmlDocument(const char *text);
