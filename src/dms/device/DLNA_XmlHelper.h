#pragma once
// Reading element texts out of an ixml tree.

#include <ixml.h>

// The first element named tag ("*": any element) in document order: the element node itself or
// below it, or below a document; as the first of ixml's getElementsByTagName lists. Null when
// there is none.
IXML_Node *XmlHelper_FindElement(IXML_Node *node, const char *tag);
// The value of the first child of the first element named tag below node (not owned); null for
// null arguments, no such element, or an element without a child.
const char *XmlHelper_GetTextNodeValue(IXML_Node *node, const char *tag);
// The same, with "" in place of null.
const char *XmlHelper_GetTextNodeValueWithDefaultStr(IXML_Node *node, const char *tag);
