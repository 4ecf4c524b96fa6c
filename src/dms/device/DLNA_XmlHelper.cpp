#include "dms/device/DLNA_XmlHelper.h"

#include "dms/debug/ZLT_Debug.h"
#include "upnp/util/UpnpTools.h"

IXML_Node *XmlHelper_FindElement(IXML_Node *node, const char *tag)
{
    return UpnpFindElement(node, tag);
}

const char *XmlHelper_GetTextNodeValue(IXML_Node *node, const char *tag)
{
    // every argument of every action is looked up here: a walk, not a list of all matches
    IXML_Node *element = XmlHelper_FindElement(node, tag);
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
