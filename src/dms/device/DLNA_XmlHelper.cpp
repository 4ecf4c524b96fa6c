#include "dms/device/DLNA_XmlHelper.h"

#include "dms/debug/ZLT_Debug.h"

const char *XmlHelper_GetTextNodeValue(IXML_Node *node, const char *tag)
{
    if (!node || !tag)
        return nullptr;
    IXML_NodeList *list = ixmlNode_getNodeType(node) == eDOCUMENT_NODE
                              ? ixmlDocument_getElementsByTagName(reinterpret_cast<IXML_Document *>(node), tag)
                              : ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(node), tag);
    if (!list)
        return nullptr;
    IXML_Node *element = ixmlNodeList_item(list, 0);
    ixmlNodeList_free(list);
    if (!element)
        return nullptr;
    IXML_Node *child = ixmlNode_getFirstChild(element);
    if (!child) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Tag[%s] has no value.", tag);
        return nullptr;
    }
    return ixmlNode_getNodeValue(child);
}

const char *XmlHelper_GetTextNodeValueWithDefaultStr(IXML_Node *node, const char *tag)
{
    const char *value = XmlHelper_GetTextNodeValue(node, tag);
    return value ? value : "";
}
