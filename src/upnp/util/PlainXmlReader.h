#pragma once
// A reader for the plain XML of SOAP requests and the documents the stack builds itself: it
// makes the very tree ixmlParseBufferEx makes (the same nodes, names, prefixes, namespaces and
// texts), without the library's parser, which spends far longer on a request than answering it
// takes.

#include <cstddef>
#include <ixml.h>
#include <string>
#include <string_view>
#include <vector>

// The document of a text made of an optional XML declaration, then one element of elements,
// attributes, text, the five named entities and character references, with whitespace around
// it. Null for anything else (comments, CDATA, processing instructions, a document type, other
// entities, empty namespace names, names with two colons, control characters or broken UTF-8,
// a text the library would refuse, or one over UpnpParseXml's element and attribute limits):
// such a text is left to UpnpParseXml.
IXML_Document *xml_read_plain_document(const char *text, size_t length);

// One element of a path: its namespace and local name (null: any).
struct XmlPathStep {
    const char *namespaceUri;
    const char *localName;
};
// The element at the end of a path, read into a document of its own as ixmlDocument_importNode
// copies it out of the library's tree of the whole text: the path names the root, then the first
// element child of each element before. Null when xml_read_plain_document would not read the
// text, when an element on the path has another name, or when there is no such element (the
// text is left to the library).
IXML_Document *xml_read_plain_element(const char *text, size_t length, const XmlPathStep *path, size_t steps);

// The element at the end of a path as its children's texts: for an element that holds no text
// of its own and whose children hold text alone (or nothing). Names are views into the text
// read, texts views into texts (each followed by '\0'): valid while both are; it is not copied.
struct XmlFlatElement {
    XmlFlatElement() = default;
    XmlFlatElement(const XmlFlatElement &) = delete;
    XmlFlatElement &operator=(const XmlFlatElement &) = delete;

    std::string_view name; // the node name (prefix and local name)
    std::string_view localName;
    bool hasNamespace = false;
    std::string_view namespaceUri;
    struct Child {
        std::string_view name; // the node name
        std::string_view text; // the text of its text node (entities read)
        bool hasText;          // false: no text node (empty, or whitespace alone)
    };
    std::vector<Child> children;
    // The deepest nesting of elements that hold content in the whole text, as soap_element_depth
    // counts it; -1 where that count may differ (an attribute's value holds '>').
    int depth = -1;
    std::string texts; // what the views that are not into the text read point into
};
// The element xml_read_plain_element would read, read into out without a tree; false (out
// empty) when xml_read_plain_element would not read it, or when the element has another shape.
bool xml_read_plain_children(const char *text, size_t length, const XmlPathStep *path, size_t steps,
                             XmlFlatElement &out);
