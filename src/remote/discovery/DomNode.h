#pragma once
// The control point's small XML document model: a parser that builds a tree of nodes over the
// caller's text (names and values stay in that text, terminated in place), node, list and attribute
// map operations in the manner of the W3C DOM Level 1 Core, a serialiser and lookup helpers.
// Nothing here locks: a tree belongs to the thread that parsed it.

#include <atomic>
#include <cstdint>

namespace qm::discovery {

struct DomNode;

struct DomParser {
    char *cursor;
    char *bufferStart;
    char *bufferEnd; // text + length; the NUL that ends the text is there
    char *token;
    int32_t tokenLength;
    int32_t depth;
    DomNode *document;
};

enum : int32_t {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    DOCUMENT_NODE = 9,
    NODE_LIST_NODE = 88,
    NAMED_NODE_MAP_NODE = 99,
};

inline constexpr const char *DOCUMENT_NAME = "#document";
inline constexpr const char *TEXT_NAME = "#text";

// Deeper nesting fails the parse: outside input must not drive memory or time without bound.
inline constexpr int32_t DOM_MAX_DEPTH = 256;

struct DomNode {
    char *nodeName;
    char *nodeValue;
    int32_t nodeType;
    DomNode *parentNode;
    int32_t childCount;
    DomNode *firstChild; // of a list or map entry: the node it stands for
    DomNode *lastChild;
    DomNode *previousSibling;
    DomNode *nextSibling;
    int32_t attributeCount;
    DomNode *attributes; // of an element: its first attribute; of an attribute: the next one
    DomNode *ownerDocument;
    DomParser *parser;
};

// Live nodes, for diagnostics.
extern std::atomic<int32_t> NodeCount;

// Parsing and life cycle.
int InitializeCParser(DomParser *parser, char *text, int32_t length);
int ParseXmlData(DomParser *parser);
void FreeDomDocument(DomNode *document);
void FreeDomNodeRecursively(DomNode *node);
void FreeDomNodeTree(DomNode *node);
void FreeDomNode(DomNode *node);
int InitializeDomNodeTable(DomParser *parser);
int ClearDomNode(DomParser *parser, DomNode *node);
DomNode *AllocateANode(DomParser *parser);

// Building.
DomNode *CreateDocumentDomDocument(DomParser *parser);
DomNode *CreateElementDomDocument(DomNode *document, char *name);
DomNode *CreateTextNodeDomDocument(DomNode *document, char *text);
DomNode *CreateAttributeDomDocument(DomNode *document, char *name);
DomNode *InsertBeforeDomNode(DomNode *parent, DomNode *child, DomNode *reference);
DomNode *InsertBeforeDomDocument(DomNode *parent, DomNode *child, DomNode *reference);
DomNode *RemoveChildDomNode(DomNode *parent, DomNode *child);
DomNode *ReplaceChildDomNode(DomNode *parent, DomNode *newChild, DomNode *oldChild);
int SetNodeValueDomNode(DomNode *node, char *value);
int SetAttributeDomElement(DomNode *element, char *name, char *value);
int RemoveAttributeDomElement(DomNode *element, const char *name);

// Reading.
char *GetNodeNameDomNode(DomNode *node);
char *GetNodeValueDomNode(DomNode *node);
DomNode *GetParentNodeDomNode(DomNode *node);
DomNode *GetFirstChildDomNode(DomNode *node);
int32_t GetNodeTypeDomNode(DomNode *node);
int HasChildNodesDomNode(DomNode *node);
DomNode *GetFirstChildDomDocument(DomNode *document);
DomNode *GetDocumentElementDomDocument(DomNode *document);
char *GetAttributeDomElement(DomNode *element, const char *name);
DomNode *GetChildNodesDomNode(DomNode *node);
DomNode *GetAttributesDomNode(DomNode *node);
DomNode *GetElementsByTagNameDomElement(DomNode *node, const char *name);
DomNode *GetElementsByTagNameDomDocument(DomNode *node, const char *name);
DomNode *GetFirstElementFromDomNode(DomNode *node, const char *name);
int32_t GetLengthDomNodeList(DomNode *list);
int32_t GetLengthDomNamedNodeMap(DomNode *map);
DomNode *ItemDomNodeList(DomNode *list, int32_t index);
DomNode *ItemDomNamedNodeMap(DomNode *map, int32_t index);
DomNode *GetNamedItemDomNamedNodeMap(DomNode *map, const char *name);
void FreeDomNodeList(DomNode *list);
void FreeDomNamedNodeMap(DomNode *map);
// 1 when the whole subtree fitted (always NUL-terminated within `size`), -1 otherwise.
int MakeXmlDataFromDomTree(DomNode *node, char *buffer, int32_t size);

// Diagnostic dumps: they go to the discarding printer.
int PrintDomDocument(DomNode *document);
int PrintDomDocumentNested(DomNode *document);
int PrintDomNodeRecursively(DomNode *node);
int PrintDomNodeList(DomNode *list);
int PrintADomNode(DomNode *node);
int PrintNodeCount();

// Lookup helpers. Texts they return are malloc'd; the caller frees them.
int GetFirstDocumentItem(DomNode *node, const char *name, char *buffer, int32_t size);
int GetLastDocumentItem(DomNode *node, const char *name, char *buffer, int32_t size);
int GetFirstElementItem(DomNode *node, const char *name, char *buffer, int32_t size);
int GetUnescapedNodeValue(DomNode *node, const char *name, char *buffer, int32_t size);
char *GetUnescapedNodeValue(DomNode *node);
char *GetFirstElement(DomNode *node, const char *name);
char *GetValueFromDomNode(DomNode *node, const char *name);
char *GetItemAttrValue(DomNode *node, const char *name);
int IsElementExist(DomNode *node, const char *name);
int GetDomNodeByTagName(DomNode *node, const char *name, int32_t index, DomNode **result);
int GetActionNode(DomNode *document, const char *pattern, DomNode **result);
int GetBufferErrorCode(const char *response);

} // namespace qm::discovery
