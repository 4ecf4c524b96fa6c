/*
 * Builds, edits, searches, prints and frees XML trees whose nodes are single heap blocks and whose
 * strings are borrowed pointers, neither copied nor freed here. Nodes come from AllocateANode and
 * go through FreeDomNode, which keeps the shared NodeCount in step. Lists and maps use the same
 * node type: a head with a chain of entries whose firstChild points at a tree node, so they need
 * their own free calls. Edits check document and parent before they relink, and tree walks climb
 * by parentNode instead of recursing, so those links must stay consistent.
 */
#include "remote/discovery/DomNode.h"

#include "remote/discovery/UpnpTask.h"

#include <cstdlib>
#include <cstring>

namespace qm::discovery {

std::atomic<int32_t> NodeCount{0};

namespace {

// Gate for frees and tag searches: a document must have its own parser, other nodes are judged by
// their document's parser.
bool hasParser(const DomNode *node)
{
    // Lists and maps are freed by their own calls: their entries point into the tree.
    if (!node || node->nodeType == NODE_LIST_NODE || node->nodeType == NAMED_NODE_MAP_NODE)
        return false;
    if (node->nodeType == DOCUMENT_NODE)
        return node->parser != nullptr;
    return node->ownerDocument && node->ownerDocument->parser;
}

// True when `node` is `ancestor` or lies below it: inserting there would make a cycle.
bool isSelfOrBelow(const DomNode *node, const DomNode *ancestor)
{
    for (const DomNode *n = node; n; n = n->parentNode)
        if (n == ancestor)
            return true;
    return false;
}

void unlinkChild(DomNode *parent, DomNode *child)
{
    if (child->previousSibling)
        child->previousSibling->nextSibling = child->nextSibling;
    else
        parent->firstChild = child->nextSibling;
    if (child->nextSibling)
        child->nextSibling->previousSibling = child->previousSibling;
    else
        parent->lastChild = child->previousSibling;
    --parent->childCount;
    if (parent->childCount <= 0) {
        parent->childCount = 0;
        parent->firstChild = parent->lastChild = nullptr;
    }
    // A removed node keeps no links into the tree it left.
    child->parentNode = child->previousSibling = child->nextSibling = nullptr;
}

void appendChild(DomNode *parent, DomNode *child)
{
    child->parentNode = parent;
    child->previousSibling = parent->lastChild;
    child->nextSibling = nullptr;
    if (parent->lastChild)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    ++parent->childCount;
}

// Frees `root` and everything below it, children before parents, without recursion.
void freeSubtree(DomNode *root)
{
    DomNode *cur = root;
    while (cur) {
        if (DomNode *child = cur->firstChild) {
            // Takes the child off the front before descending, so that on the way back firstChild
            // is the next one to free. With children A and B: A goes, then B, then the parent,
            // whose firstChild is now null.
            cur->firstChild = child->nextSibling;
            cur = child;
            continue;
        }
        // The parent is read before the node is freed, and the climb stops at root so that nodes
        // above it stay.
        DomNode *up = cur == root ? nullptr : cur->parentNode;
        FreeDomNode(cur);
        cur = up;
    }
}

DomNode *newCollection(DomNode *owner, int32_t kind)
{
    DomNode *head = AllocateANode(owner->parser);
    if (head) {
        head->nodeType = kind;
        head->ownerDocument = owner->ownerDocument;
    }
    return head;
}

// The entry borrows target through firstChild and leaves target's own sibling links alone, so a
// node can stand in several lists at once.
bool appendEntry(DomNode *head, DomNode *target)
{
    DomNode *entry = AllocateANode(head->parser);
    if (!entry)
        return false;
    entry->nodeType = head->nodeType;
    entry->ownerDocument = head->ownerDocument;
    entry->firstChild = target;
    appendChild(head, entry);
    return true;
}

// Frees entries and head alone. freeSubtree would follow each entry's firstChild into the tree and
// free the nodes there.
void freeCollection(DomNode *head)
{
    DomNode *entry = head->firstChild;
    while (entry) {
        DomNode *next = entry->nextSibling;
        FreeDomNode(entry);
        entry = next;
    }
    FreeDomNode(head);
}

DomNode *entryAt(DomNode *head, int32_t index)
{
    if (!head || index < 0 || index >= head->childCount)
        return nullptr;
    DomNode *entry = head->firstChild;
    for (int32_t i = 0; entry && i < index; ++i)
        entry = entry->nextSibling;
    return entry ? entry->firstChild : nullptr;
}

DomNode *newNode(DomNode *document, int32_t kind, const char *name)
{
    if (!document)
        return nullptr;
    DomNode *node = AllocateANode(document->parser);
    if (node) {
        node->nodeType = kind;
        // The name is kept as a pointer, so it must outlive the node; for text nodes it is a
        // shared literal that must not be written to.
        node->nodeName = const_cast<char *>(name);
        node->ownerDocument = document;
    }
    return node;
}

// Bounded writer of the serialiser.
struct Writer {
    char *out;
    int32_t size;
    int32_t used = 0;
    bool overflow = false;
    void put(const char *text)
    {
        if (!text)
            return;
        const size_t n = std::strlen(text);
        // Keeps one byte for the terminating NUL. With size 8 and used 5 the room is 2: "abc" adds
        // "ab", used becomes 7 and overflow is set. From then on the room is 0, so the output
        // stays a prefix of the full text.
        const size_t room = size_t(size - 1 - used);
        const size_t take = n < room ? n : room;
        std::memcpy(out + used, text, take);
        used += int32_t(take);
        if (take < n)
            overflow = true;
    }
};

// Visits the subtree of `root` in document order without recursion: `enter` for each node,
// `leave` after the children of a node that has some. Only elements and documents are entered.
template <typename Enter, typename Leave>
void walk(DomNode *root, Enter enter, Leave leave)
{
    DomNode *cur = root;
    bool descending = true;
    while (cur) {
        if (descending) {
            enter(cur);
            // The firstChild of a list entry points into a tree, so descending is limited to real
            // containers.
            const bool container = cur->nodeType == ELEMENT_NODE || cur->nodeType == DOCUMENT_NODE;
            if (container && cur->firstChild) {
                cur = cur->firstChild;
                continue;
            }
        } else {
            leave(cur);
        }
        // Tested before the sibling step, otherwise a walk started inside a tree would run on into
        // root's siblings.
        if (cur == root)
            break;
        if (cur->nextSibling) {
            cur = cur->nextSibling;
            descending = true;
        } else {
            // Arriving from the last child: the parent is left, not entered a second time.
            cur = cur->parentNode;
            descending = false;
        }
    }
}

} // namespace

// The text is neither copied nor owned: it must be writable, because the parse puts terminators
// into it, and must outlive the tree.
int InitializeCParser(DomParser *parser, char *text, int32_t length)
{
    if (!parser || !text || length <= 0)
        return -1;
    parser->cursor = text;
    parser->bufferStart = text;
    parser->bufferEnd = text + length;
    parser->token = nullptr;
    parser->tokenLength = 0;
    parser->depth = 0;
    parser->document = nullptr;
    return 1;
}

void FreeDomDocument(DomNode *document)
{
    if (document && document->nodeType == DOCUMENT_NODE)
        freeSubtree(document);
}

// Unlinks first so that the parent keeps no pointer to freed memory.
void FreeDomNodeRecursively(DomNode *node)
{
    if (!hasParser(node))
        return;
    if (node->parentNode)
        unlinkChild(node->parentNode, node);
    freeSubtree(node);
}

// Does not unlink, so it is for a node already out of its parent's chain.
void FreeDomNodeTree(DomNode *node)
{
    if (hasParser(node))
        freeSubtree(node);
}

// Children and the parent's links are left alone: the caller must have dealt with both.
void FreeDomNode(DomNode *node)
{
    if (!node)
        return;
    // An attribute's own `attributes` link is the next attribute, not something it owns. Its
    // attributeCount is 0, so freeing one attribute does not take the rest of the chain with it.
    if (node->attributeCount >= 1) {
        DomNode *attr = node->attributes;
        while (attr) {
            DomNode *next = attr->attributes;
            std::free(attr);
            --NodeCount;
            attr = next;
        }
    }
    std::free(node);
    --NodeCount;
}

int InitializeDomNodeTable(DomParser *)
{
    return 1;
}

// Wipes the links without freeing what they lead to, so a node with children or attributes must
// give them up first.
int ClearDomNode(DomParser *parser, DomNode *node)
{
    if (!node)
        return -1;
    std::memset(node, 0, sizeof *node);
    node->parser = parser;
    return 1;
}

DomNode *AllocateANode(DomParser *parser)
{
    if (!parser)
        return nullptr;
    // calloc gives null links and zero counts, which the insert and free code relies on.
    auto *node = static_cast<DomNode *>(std::calloc(1, sizeof(DomNode)));
    if (!node)
        return nullptr;
    node->parser = parser;
    ++NodeCount;
    return node;
}

DomNode *CreateDocumentDomDocument(DomParser *parser)
{
    DomNode *doc = AllocateANode(parser);
    if (!doc)
        return nullptr;
    doc->nodeType = DOCUMENT_NODE;
    doc->nodeName = const_cast<char *>(DOCUMENT_NAME);
    // As its own owner, the document passes the same-document check when nodes are inserted under
    // it.
    doc->ownerDocument = doc;
    if (!parser->document)
        parser->document = doc;
    return doc;
}

DomNode *CreateElementDomDocument(DomNode *document, char *name)
{
    return name ? newNode(document, ELEMENT_NODE, name) : nullptr;
}

DomNode *CreateTextNodeDomDocument(DomNode *document, char *text)
{
    DomNode *node = newNode(document, TEXT_NODE, TEXT_NAME);
    if (node)
        node->nodeValue = text;
    return node;
}

DomNode *CreateAttributeDomDocument(DomNode *document, char *name)
{
    return name ? newNode(document, ATTRIBUTE_NODE, name) : nullptr;
}

// Moves child if it already has a parent; a null reference means append. Null is returned for a
// refused insert, and the checks come before the move so that a refusal leaves both places
// unchanged.
DomNode *InsertBeforeDomNode(DomNode *parent, DomNode *child, DomNode *reference)
{
    if (!parent || !child || child->ownerDocument != parent->ownerDocument)
        return nullptr;
    // A node put under itself or its own descendant would make the upward walks circle for ever.
    if (isSelfOrBelow(parent, child) || reference == child)
        return nullptr;
    if (parent->childCount > 0 && reference && reference->parentNode != parent)
        return nullptr;
    if (child->parentNode && !RemoveChildDomNode(child->parentNode, child))
        return nullptr;
    if (parent->childCount == 0 || !reference) {
        appendChild(parent, child);
        return child;
    }
    child->parentNode = parent;
    child->nextSibling = reference;
    child->previousSibling = reference->previousSibling;
    if (reference->previousSibling)
        reference->previousSibling->nextSibling = child;
    else
        parent->firstChild = child;
    reference->previousSibling = child;
    ++parent->childCount;
    return child;
}

DomNode *InsertBeforeDomDocument(DomNode *parent, DomNode *child, DomNode *reference)
{
    return InsertBeforeDomNode(parent, child, reference);
}

// The detached child is not freed: it passes to the caller, who must insert it again or free it.
DomNode *RemoveChildDomNode(DomNode *parent, DomNode *child)
{
    if (!parent || !child || child->parentNode != parent)
        return nullptr;
    unlinkChild(parent, child);
    return child;
}

DomNode *ReplaceChildDomNode(DomNode *parent, DomNode *newChild, DomNode *oldChild)
{
    if (!parent || !newChild || !oldChild || newChild->ownerDocument != parent->ownerDocument ||
        oldChild->parentNode != parent || isSelfOrBelow(parent, newChild))
        return nullptr;
    // Must precede the removal below, which would clear the very links about to be copied.
    if (newChild == oldChild)
        return oldChild;
    // Detach before reading oldChild's neighbours. With children A and B, replacing B by A takes A
    // out first, so B's previous link is null and A does not end up pointing at itself; the count
    // goes from 2 to 1.
    if (newChild->parentNode && !RemoveChildDomNode(newChild->parentNode, newChild))
        return nullptr;
    newChild->parentNode = parent;
    newChild->previousSibling = oldChild->previousSibling;
    newChild->nextSibling = oldChild->nextSibling;
    if (oldChild->previousSibling)
        oldChild->previousSibling->nextSibling = newChild;
    else
        parent->firstChild = newChild;
    if (oldChild->nextSibling)
        oldChild->nextSibling->previousSibling = newChild;
    else
        parent->lastChild = newChild;
    oldChild->parentNode = oldChild->previousSibling = oldChild->nextSibling = nullptr;
    return oldChild;
}

int SetNodeValueDomNode(DomNode *node, char *value)
{
    if (!node)
        return -1;
    node->nodeValue = value;
    return 1;
}

// Stores both pointers uncopied. A name already present gets the new value in its old place; a new
// one joins the end of the chain, so setting a=1, b=2, a=3 leaves a=3, b=2.
int SetAttributeDomElement(DomNode *element, char *name, char *value)
{
    if (!element || !name)
        return -1;
    DomNode *last = nullptr;
    for (DomNode *a = element->attributes; a; a = a->attributes) {
        if (std::strcmp(a->nodeName, name) == 0) {
            a->nodeValue = value;
            return 1;
        }
        last = a;
    }
    DomNode *attr = AllocateANode(element->parser);
    if (!attr)
        return -1;
    attr->nodeType = ATTRIBUTE_NODE;
    attr->nodeName = name;
    attr->nodeValue = value;
    attr->ownerDocument = element->ownerDocument;
    if (last)
        last->attributes = attr;
    else
        element->attributes = attr;
    ++element->attributeCount;
    return 1;
}

int RemoveAttributeDomElement(DomNode *element, const char *name)
{
    if (!element || !name || element->nodeType != ELEMENT_NODE || !hasParser(element))
        return -1;
    DomNode *prev = nullptr;
    for (DomNode *a = element->attributes; a; prev = a, a = a->attributes) {
        if (std::strcmp(a->nodeName, name) != 0)
            continue;
        if (prev)
            prev->attributes = a->attributes;
        else
            element->attributes = a->attributes;
        --element->attributeCount;
        // Cuts the link to the next attribute so that FreeDomNode releases this one alone.
        a->attributes = nullptr;
        a->attributeCount = 0;
        FreeDomNode(a);
        return 1;
    }
    return -1;
}

char *GetNodeNameDomNode(DomNode *node)
{
    return node ? node->nodeName : nullptr;
}

char *GetNodeValueDomNode(DomNode *node)
{
    return node ? node->nodeValue : nullptr;
}

DomNode *GetParentNodeDomNode(DomNode *node)
{
    return node ? node->parentNode : nullptr;
}

DomNode *GetFirstChildDomNode(DomNode *node)
{
    return node ? node->firstChild : nullptr;
}

int32_t GetNodeTypeDomNode(DomNode *node)
{
    return node ? node->nodeType : -1;
}

int HasChildNodesDomNode(DomNode *node)
{
    return node && node->childCount > 0 ? 1 : 0;
}

DomNode *GetFirstChildDomDocument(DomNode *document)
{
    return document ? document->firstChild : nullptr;
}

// Takes the first child whatever its type. In a parsed document that is an element, because the
// parser refuses text outside elements and stores no comments.
DomNode *GetDocumentElementDomDocument(DomNode *document)
{
    return GetFirstChildDomDocument(document);
}

char *GetAttributeDomElement(DomNode *element, const char *name)
{
    if (!element || !name)
        return nullptr;
    for (DomNode *a = element->attributes; a; a = a->attributes)
        if (a->nodeName && std::strcmp(a->nodeName, name) == 0)
            return a->nodeValue;
    return nullptr;
}

// A snapshot: later edits of the tree do not show in it, and entries must not be used once their
// nodes are freed. Null means no children or a failed allocation.
DomNode *GetChildNodesDomNode(DomNode *node)
{
    if (!node || node->childCount == 0)
        return nullptr;
    DomNode *list = newCollection(node, NODE_LIST_NODE);
    if (!list)
        return nullptr;
    for (DomNode *c = node->firstChild; c; c = c->nextSibling) {
        if (!appendEntry(list, c)) {
            freeCollection(list);
            return nullptr;
        }
    }
    return list;
}

DomNode *GetAttributesDomNode(DomNode *node)
{
    if (!node || node->attributeCount <= 0 || !node->attributes)
        return nullptr;
    DomNode *map = newCollection(node, NAMED_NODE_MAP_NODE);
    if (!map)
        return nullptr;
    for (DomNode *a = node->attributes; a; a = a->attributes) {
        if (!appendEntry(map, a)) {
            freeCollection(map);
            return nullptr;
        }
    }
    return map;
}

// Collects matches in document order; the start node itself is not tested. Null means bad input,
// no children or no memory, while a search without a match gives an empty list that still has to
// be freed.
DomNode *GetElementsByTagNameDomElement(DomNode *node, const char *name)
{
    if (!node || !name || !hasParser(node) || (node->nodeType != ELEMENT_NODE && node->nodeType != DOCUMENT_NODE))
        return nullptr;
    if (!node->firstChild)
        return nullptr;
    DomNode *list = newCollection(node, NODE_LIST_NODE);
    if (!list)
        return nullptr;
    // Just the first character is looked at, and in this mode text nodes are listed as well as
    // elements.
    const bool every = name[0] == '*';
    DomNode *cur = node->firstChild;
    while (cur) {
        const bool match = every || (cur->nodeType == ELEMENT_NODE && cur->nodeName && std::strcmp(cur->nodeName, name) == 0);
        if (match && !appendEntry(list, cur)) {
            freeCollection(list);
            return nullptr;
        }
        if (cur->firstChild) {
            cur = cur->firstChild;
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling. Reaching the start node ends the
        // search, so its own siblings are not visited.
        while (cur != node && !cur->nextSibling)
            cur = cur->parentNode;
        if (!cur || cur == node)
            break;
        cur = cur->nextSibling;
    }
    return list;
}

DomNode *GetElementsByTagNameDomDocument(DomNode *node, const char *name)
{
    return GetElementsByTagNameDomElement(node, name);
}

DomNode *GetFirstElementFromDomNode(DomNode *node, const char *name)
{
    DomNode *list = GetElementsByTagNameDomElement(node, name);
    DomNode *first = ItemDomNodeList(list, 0);
    FreeDomNodeList(list);
    return first;
}

int32_t GetLengthDomNodeList(DomNode *list)
{
    return list ? list->childCount : -1;
}

int32_t GetLengthDomNamedNodeMap(DomNode *map)
{
    return map ? map->childCount : -1;
}

DomNode *ItemDomNodeList(DomNode *list, int32_t index)
{
    if (!list || list->nodeType != NODE_LIST_NODE)
        return nullptr;
    return entryAt(list, index);
}

DomNode *ItemDomNamedNodeMap(DomNode *map, int32_t index)
{
    return entryAt(map, index);
}

DomNode *GetNamedItemDomNamedNodeMap(DomNode *map, const char *name)
{
    if (!map || !name)
        return nullptr;
    for (DomNode *e = map->firstChild; e; e = e->nextSibling)
        if (e->firstChild && e->firstChild->nodeName && std::strcmp(e->firstChild->nodeName, name) == 0)
            return e->firstChild;
    return nullptr;
}

// The type test keeps a tree node passed by mistake from being taken apart as a list; the nodes
// listed stay alive.
void FreeDomNodeList(DomNode *list)
{
    if (list && list->nodeType == NODE_LIST_NODE && list->parser)
        freeCollection(list);
}

void FreeDomNamedNodeMap(DomNode *map)
{
    if (map && map->parser)
        freeCollection(map);
}

// Strings go out as stored, without escaping. Of a document just the first child is written. When
// the result is -1 for lack of room, the buffer still holds the start of the output.
int MakeXmlDataFromDomTree(DomNode *node, char *buffer, int32_t size)
{
    if (!node || !buffer || size <= 0)
        return -1;
    // Zeroing the whole buffer is what terminates the output, since Writer adds no NUL.
    std::memset(buffer, 0, size_t(size));
    DomNode *root = node->nodeType == DOCUMENT_NODE ? node->firstChild : node;
    if (!root)
        return 1;
    Writer w{buffer, size};
    walk(
        root,
        [&](DomNode *n) {
            if (n->nodeType == TEXT_NODE) {
                w.put(n->nodeValue);
                return;
            }
            if (n->nodeType != ELEMENT_NODE)
                return;
            w.put("<");
            w.put(n->nodeName);
            for (DomNode *a = n->attributes; a; a = a->attributes) {
                w.put(" ");
                w.put(a->nodeName);
                w.put("=\"");
                w.put(a->nodeValue);
                w.put("\"");
            }
            // The walk calls its second function just for nodes with children, so a childless
            // element must close itself here.
            w.put(n->firstChild ? ">" : "/>\n");
        },
        [&](DomNode *n) {
            if (n->nodeType != ELEMENT_NODE)
                return;
            w.put("</");
            w.put(n->nodeName);
            w.put(">\n");
        });
    return w.overflow ? -1 : 1;
}

int PrintADomNode(DomNode *node)
{
    if (!node)
        return -1;
    noPrintEffect("node %s type %d value %s children %d attributes %d", node->nodeName ? node->nodeName : "",
                  node->nodeType, node->nodeValue ? node->nodeValue : "", node->childCount, node->attributeCount);
    return 1;
}

int PrintDomNodeRecursively(DomNode *node)
{
    if (!node)
        return -1;
    walk(node, [](DomNode *n) { PrintADomNode(n); }, [](DomNode *) {});
    return 1;
}

int PrintDomDocument(DomNode *document)
{
    if (!document || document->nodeType != DOCUMENT_NODE)
        return -1;
    return PrintDomNodeRecursively(document);
}

int PrintDomDocumentNested(DomNode *document)
{
    return PrintDomNodeRecursively(document);
}

// Prints what each entry points at, as the entry itself has no name or value.
int PrintDomNodeList(DomNode *list)
{
    if (!list)
        return -1;
    for (DomNode *e = list->firstChild; e; e = e->nextSibling)
        PrintADomNode(e->firstChild);
    return 1;
}

int PrintNodeCount()
{
    noPrintEffect("live nodes: %d", NodeCount.load());
    return 1;
}

} // namespace qm::discovery
