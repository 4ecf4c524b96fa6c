#pragma once
// What a reader of XML can see of a tree, for holding the plain reader to the library's parser:
// each reading of a text by the library and by the plain reader, described alike (or why there
// is none). Shared by the reader's tests and its fuzz target.

#include "upnp/util/PlainXmlReader.h"

#include <ixml.h>

#include <cstring>
#include <string>

namespace qm::test::plainxml {

inline std::string field(const char *s)
{
    return s ? std::string("[") + s + "]" : "null";
}

// Everything of a tree that a reader of it can see: kinds, names, prefixes, local names,
// namespaces, values and attributes, in order.
// siblings false: the node alone; copiedTexts: text nodes with the local name a copy gives them.
inline std::string describe(const IXML_Node *node, int depth = 0, bool siblings = true, bool copiedTexts = false)
{
    std::string out;
    for (; node; node = siblings ? node->nextSibling : nullptr) {
        const char *local = copiedTexts && node->nodeType == eTEXT_NODE && !node->localName ? "#text" : node->localName;
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(node->nodeType) + " " +
               field(node->nodeName) + " value=" + field(node->nodeValue) + " ns=" + field(node->namespaceURI) +
               " prefix=" + field(node->prefix) + " local=" + field(local) + "\n";
        for (const IXML_Node *a = node->firstAttr; a; a = a->nextSibling)
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + "  @" + std::to_string(a->nodeType) + " " +
                   field(a->nodeName) + " value=" + field(a->nodeValue) + " ns=" + field(a->namespaceURI) +
                   " prefix=" + field(a->prefix) + " local=" + field(a->localName) + "\n";
        out += describe(node->firstChild, depth + 1, true, copiedTexts);
    }
    return out;
}

// The library's tree of the text, or "refused".
inline std::string libraryTree(const std::string &text)
{
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(text.c_str(), &doc) != IXML_SUCCESS) {
        if (doc)
            ixmlDocument_free(doc);
        return "refused";
    }
    std::string out = describe(reinterpret_cast<IXML_Node *>(doc));
    ixmlDocument_free(doc);
    return out;
}

// The reader's tree, or "declined".
inline std::string readerTree(const std::string &text)
{
    IXML_Document *doc = xml_read_plain_document(text.data(), text.size());
    if (!doc)
        return "declined";
    std::string out = describe(reinterpret_cast<IXML_Node *>(doc));
    ixmlDocument_free(doc);
    return out;
}

inline constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline const XmlPathStep kToAction[] = {{kEnvelopeNs, "Envelope"}, {kEnvelopeNs, "Body"}, {nullptr, nullptr}};

// The library's way to the action: the whole tree, then a copy of the first element child of the
// Body into a document of its own; or why there is none. inPlace (libraryActionInTree): the
// action as the whole tree holds it, described as such a copy would be (the library's copy drops
// the siblings that follow a text node, so mixed content is whole only in the tree).
inline std::string libraryActionOf(const std::string &text, bool inPlace)
{
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(text.c_str(), &doc) != IXML_SUCCESS) {
        if (doc)
            ixmlDocument_free(doc);
        return "refused";
    }
    const auto firstElement = [](IXML_Node *n) {
        for (n = n ? n->firstChild : nullptr; n && n->nodeType != eELEMENT_NODE; n = n->nextSibling) {
        }
        return n;
    };
    IXML_Node *node = reinterpret_cast<IXML_Node *>(doc);
    for (const XmlPathStep &step : kToAction) {
        node = firstElement(node);
        if (node && ((step.namespaceUri && (!node->namespaceURI || strcmp(node->namespaceURI, step.namespaceUri))) ||
                     (step.localName && strcmp(node->localName, step.localName))))
            node = nullptr;
        if (!node)
            break;
    }
    std::string out = "no action";
    if (node && inPlace) {
        IXML_Document *empty = nullptr;
        ixmlDocument_createDocumentEx(&empty);
        // its text nodes named as the copy names them (the parser leaves their local name null)
        out = describe(reinterpret_cast<IXML_Node *>(empty)) + describe(node, 1, false, true);
        ixmlDocument_free(empty);
    } else if (node) {
        IXML_Document *action = nullptr;
        IXML_Node *copy = nullptr;
        ixmlDocument_createDocumentEx(&action);
        ixmlDocument_importNode(action, node, 1, &copy);
        ixmlNode_appendChild(reinterpret_cast<IXML_Node *>(action), copy);
        out = describe(reinterpret_cast<IXML_Node *>(action));
        ixmlDocument_free(action);
    }
    ixmlDocument_free(doc);
    return out;
}

inline std::string libraryAction(const std::string &text) { return libraryActionOf(text, false); }
inline std::string libraryActionInTree(const std::string &text) { return libraryActionOf(text, true); }

inline std::string readerAction(const std::string &text)
{
    IXML_Document *doc = xml_read_plain_element(text.data(), text.size(), kToAction, 3);
    if (!doc)
        return "declined";
    std::string out = describe(reinterpret_cast<IXML_Node *>(doc));
    ixmlDocument_free(doc);
    return out;
}

// The action read flat as its tree would read: its names, and each child's name and text (or
// none), in order; or declined, the tree then left to the element reader or the library.
inline std::string flatOf(const std::string &text)
{
    XmlFlatElement flat;
    if (!xml_read_plain_children(text.data(), text.size(), kToAction, 3, flat))
        return "declined";
    std::string out = std::string(flat.name) + " local=" + std::string(flat.localName) +
                      " ns=" + (flat.hasNamespace ? "[" + std::string(flat.namespaceUri) + "]" : "null") + "\n";
    for (const XmlFlatElement::Child &c : flat.children) {
        // a text is handed on as a C string: it ends where its view does
        if (c.hasText && c.text.data()[c.text.size()] != '\0')
            return "unterminated text";
        out += "  " + std::string(c.name) + (c.hasText ? " [" + std::string(c.text) + "]" : " null") + "\n";
    }
    return out;
}

inline std::string flatOfTree(const std::string &text)
{
    IXML_Document *doc = xml_read_plain_element(text.data(), text.size(), kToAction, 3);
    if (!doc)
        return "no tree";
    const IXML_Node *action = reinterpret_cast<IXML_Node *>(doc)->firstChild;
    std::string out = std::string(action->nodeName) + " local=" + action->localName +
                      " ns=" + field(action->namespaceURI) + "\n";
    for (const IXML_Node *c = action->firstChild; c; c = c->nextSibling) {
        if (c->nodeType != eELEMENT_NODE || (c->firstChild && c->firstChild->nodeType != eTEXT_NODE)) {
            out = "another shape";
            break;
        }
        out += std::string("  ") + c->nodeName + (c->firstChild ? " [" + std::string(c->firstChild->nodeValue) + "]" : " null") + "\n";
    }
    ixmlDocument_free(doc);
    return out;
}

} // namespace qm::test::plainxml
