// Lookup helpers over the document model, used by the description reader and the SOAP client.
// Each builds and frees a list of all matches below its start node.
#include "remote/discovery/DomNode.h"

#include "remote/discovery/UpnpHttpUtil.h"

#include <cstdlib>
#include <cstring>

namespace qm::discovery {

namespace {

enum class Pick { First, Last };

// Value of the first (or last) matching element's first child; null when there is none.
char *matchValue(DomNode *node, const char *name, Pick pick)
{
    DomNode *list = GetElementsByTagNameDomElement(node, name);
    // A null list has length -1, so this one test covers a failed lookup as well as no match.
    const int32_t n = GetLengthDomNodeList(list);
    DomNode *match = n > 0 ? ItemDomNodeList(list, pick == Pick::First ? 0 : n - 1) : nullptr;
    // Frees the list and its entries. The match is a node of the tree and stays valid, and so does
    // the text returned below, which belongs to the tree and must not be freed by the caller.
    FreeDomNodeList(list);
    return match && match->firstChild ? match->firstChild->nodeValue : nullptr;
}

// Refuses with -1, leaving the buffer as it was, unless text and terminator both fit: size 5 takes
// "abcd" but not "abcde".
int copyShorterThan(const char *value, char *buffer, int32_t size)
{
    if (!value || !buffer || size <= 0 || std::strlen(value) >= size_t(size))
        return -1;
    std::strcpy(buffer, value);
    return 1;
}

char *emptyText()
{
    return UPnP_strdup("");
}

} // namespace

int GetFirstDocumentItem(DomNode *node, const char *name, char *buffer, int32_t size)
{
    return copyShorterThan(matchValue(node, name, Pick::First), buffer, size);
}

int GetLastDocumentItem(DomNode *node, const char *name, char *buffer, int32_t size)
{
    return copyShorterThan(matchValue(node, name, Pick::Last), buffer, size);
}

// The size test runs on the escaped text: "a&amp;b" has 7 characters and needs a size of 8, though
// its plain form is shorter. The plain text also replaces the value in the tree, so later lookups
// read it unescaped.
int GetFirstElementItem(DomNode *node, const char *name, char *buffer, int32_t size)
{
    char *value = matchValue(node, name, Pick::First);
    if (!value || !buffer || size <= 0 || std::strlen(value) >= size_t(size))
        return -1;
    char *plain = upnpUnescapeXml(value);
    if (!plain)
        return -1;
    // Never longer than the escaped text, so it fits in place.
    std::strcpy(value, plain);
    std::strcpy(buffer, plain);
    std::free(plain);
    return 1;
}

// Here the size test applies after unescaping, and the tree keeps its escaped text.
int GetUnescapedNodeValue(DomNode *node, const char *name, char *buffer, int32_t size)
{
    char *plain = upnpUnescapeXml(matchValue(node, name, Pick::First));
    const int result = copyShorterThan(plain, buffer, size);
    std::free(plain);
    return result;
}

char *GetUnescapedNodeValue(DomNode *node)
{
    if (!node || !node->firstChild)
        return nullptr;
    return upnpUnescapeXml(node->firstChild->nodeValue);
}

char *GetFirstElement(DomNode *node, const char *name)
{
    return UPnP_strdup(matchValue(node, name, Pick::First));
}

// Null means no such element. An element without text gives a heap string instead, so the caller
// can tell the two apart.
char *GetValueFromDomNode(DomNode *node, const char *name)
{
    DomNode *match = GetFirstElementFromDomNode(node, name);
    if (!match)
        return nullptr;
    if (!match->firstChild || !match->firstChild->nodeValue)
        return emptyText();
    return UPnP_strdup(match->firstChild->nodeValue);
}

char *GetItemAttrValue(DomNode *node, const char *name)
{
    if (!node || !name || node->attributeCount <= 0)
        return nullptr;
    for (DomNode *a = node->attributes; a; a = a->attributes) {
        if (a->nodeName && std::strcmp(a->nodeName, name) == 0)
            return a->nodeValue ? UPnP_strdup(a->nodeValue) : emptyText();
    }
    return nullptr;
}

// Both results are non-zero, so callers must compare with 1 rather than test for truth.
int IsElementExist(DomNode *node, const char *name)
{
    return GetFirstElementFromDomNode(node, name) ? 1 : -1;
}

// An index outside the matches, negative ones included, gives -1 and leaves *result alone.
int GetDomNodeByTagName(DomNode *node, const char *name, int32_t index, DomNode **result)
{
    DomNode *list = GetElementsByTagNameDomElement(node, name);
    if (!list)
        return -1;
    DomNode *match = ItemDomNodeList(list, index);
    FreeDomNodeList(list);
    if (!match)
        return -1;
    if (result)
        *result = match;
    return 1;
}

// Goes by position, the first child at each of three levels, and checks just the innermost name.
// The search is for a substring, so "Play" finds "u:Play" but also "u:PlayResponse".
int GetActionNode(DomNode *document, const char *pattern, DomNode **result)
{
    DomNode *envelope = GetFirstChildDomDocument(document);
    DomNode *body = GetFirstChildDomNode(envelope);
    DomNode *action = GetFirstChildDomNode(body);
    if (!action || !pattern || !action->nodeName || !std::strstr(action->nodeName, pattern))
        return -1;
    if (result)
        *result = action;
    return 1;
}

int GetBufferErrorCode(const char *response)
{
    if (!response)
        return -1;
    const char *end = std::strstr(response, "\r\n");
    if (!end)
        return -1;
    // The search stops at the end of the first line: "HTTP/1.1 200 OK" gives 1, while a later
    // "Content-Length: 200" under a 500 status does not count.
    const void *hit = memmem(response, size_t(end - response), "200", 3);
    return hit ? 1 : -1;
}

} // namespace qm::discovery
