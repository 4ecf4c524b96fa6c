#pragma once
// A reader for the plain XML of SOAP requests and the documents the stack builds itself: it
// makes the very tree ixmlParseBufferEx makes (the same nodes, names, prefixes, namespaces and
// texts), without the library's parser, which spends far longer on a request than answering it
// takes.

#include <cstddef>
#include <ixml.h>
#include <string>
#include <vector>

// The document of a text made of an optional XML declaration, then one element of elements,
// attributes, text, the five named entities and character references, with whitespace around
// it. Null for anything else (comments, CDATA, processing instructions, a document type, other
// entities, empty namespace names, names with two colons, control characters or broken UTF-8,
// or a text the library would refuse): such a text is left to ixmlParseBufferEx.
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
// of its own and whose children hold text alone (or nothing).
struct XmlFlatElement {
    std::string name;      // the node name (prefix and local name)
    std::string localName;
    bool hasNamespace = false;
    std::string namespaceUri;
    struct Child {
        std::string name; // the node name
        std::string text; // the text of its text node (entities read)
        bool hasText;     // false: no text node (empty, or whitespace alone)
    };
    std::vector<Child> children;
};
// The element xml_read_plain_element would read, read into out without a tree; false (out
// empty) when xml_read_plain_element would not read it, or when the element has another shape.
bool xml_read_plain_children(const char *text, size_t length, const XmlPathStep *path, size_t steps,
                             XmlFlatElement &out);
