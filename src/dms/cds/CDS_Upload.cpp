/*
 * Writes the DIDL-Lite answer to an upload from a parsed object and supplies blank video and image
 * records. CDS_DidlMakeUploadElementMetadata opens a document, lets writeUploadItem append the
 * single item, then finalises, prints and destroys it, giving null if any append fails. The class
 * check for dotted texts is stricter than the lookup it ends in, since it first wants each
 * component to be known.
 */
#include "dms/cds/CDS_Model.h"

#include "dms/cds/DLNA_DIDL.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/util/Util.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

CDS_Object *emptyItem(int32_t mediaKind)
{
    auto *object = static_cast<CDS_Object *>(calloc(1, sizeof(CDS_Object)));
    if (object) {
        object->objectKind = CDS_OBJECT_ITEM;
        object->mediaKind = mediaKind;
    }
    return object;
}

// Each append runs only if those before it succeeded, so false means the document holds an
// unfinished item and should not be printed.
bool writeUploadItem(DidlDocument *doc, const CDS_Object *object, const char *protocolInfo, const char *importUri,
                     const char *id, const char *parentID, int sizePlaceholder)
{
    const char *idText = id ? id : object->id;
    const char *parentText = parentID ? parentID : object->parentID;
    // An id or parentID that is null both as override and in the record leaves its attribute out.
    // The class is written under its own name, so code 3 stays "object.item.audioItem" and is not
    // turned into a music track.
    bool ok = DIDL_AppendString(doc, "<item") && (!idText || DIDL_AppendParam(doc, "id", idText)) &&
              (!parentText || DIDL_AppendParam(doc, "parentID", parentText)) &&
              DIDL_AppendString(doc, " restricted=\"0\">") &&
              DIDL_AppendTag(doc, "dc:title", object->title ? object->title : "NODATA") &&
              DIDL_AppendTag(doc, "upnp:class", CDS_GetObjectClassName(object->classCode));
    // The range 2 to 5 covers the item kinds and leaves out containers, which are 6.
    if (ok && object->mediaKind >= CDS_MEDIA_ITEM && object->mediaKind <= CDS_MEDIA_IMAGE) {
        // If all resources are converted, the walk ends at null and the item is written without a
        // res element.
        const CDS_Resource *res = object->resources;
        while (res && res->converted)
            res = res->next;
        if (res) {
            const char *info = protocolInfo ? protocolInfo : res->protocolInfo;
            if (!info)
                Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "Upload Metadata ProtocolInfo is null");
            // From here the placeholder takes precedence over the stored size; without it, a size
            // of 0 is treated as unknown and left out.
            ok = DIDL_AppendString(doc, "<res") && (!info || DIDL_AppendParam(doc, "protocolInfo", info));
            if (ok && sizePlaceholder)
                ok = DIDL_AppendString(doc, " size=\"%lld\"");
            else if (ok && res->size != 0)
                ok = DIDL_AppendValue(doc, "size", res->size);
            if (ok && res->duration != 0)
                ok = DIDL_AppendValue(doc, "duration", res->duration);
            if (ok && importUri)
                ok = DIDL_AppendParam(doc, "importUri", importUri);
            ok = ok && DIDL_AppendString(doc, "></res>");
        }
    }
    return ok && DIDL_AppendString(doc, "</item>");
}

} // namespace

char *CDS_DidlMakeUploadElementMetadata(const CDS_Object *object, const char *protocolInfo, const char *importUri,
                                        const char *id, const char *parentID, int sizePlaceholder)
{
    if (!object)
        return nullptr;
    DidlDocument *doc = DIDL_InitUpload();
    if (!doc)
        return nullptr;
    char *text = nullptr;
    if (writeUploadItem(doc, object, protocolInfo, importUri, id, parentID, sizePlaceholder)) {
        // The item is counted once it is complete and before the document is finalised.
        doc->count++;
        DIDL_Finalize(doc);
        text = DIDL_Print(doc);
    }
    // Runs on success and failure alike; the text was printed beforehand because it is returned
    // after the document is gone.
    DIDL_Destroy(doc);
    if (text) {
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "make didl result\n");
        Debug_PrintRaw(ZLT_MODULE_DLNA_SERVER, text);
    }
    return text;
}

int32_t CDS_getObjectClassUserDefinedType(const char *text)
{
    if (!text || !*text)
        return 0;
    const std::string s = text;
    size_t start = 0;
    // Checks one component per turn; the last has no dot after it and runs to the end of the text.
    // One unknown component gives 0, where CDS_getObjectClassType alone would fall back to an
    // ancestor.
    for (;;) {
        const size_t dot = s.find('.', start);
        const std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (CDS_ObjectClassFind(part.c_str(), GLOBAL_CDS_CLASS_ELEMENT_NAME_STRING, CDS_CLASS_ELEMENT_COUNT) == 0)
            return 0;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return CDS_getObjectClassType(text);
}

CDS_Object *CDS_ParseVideoItemMetaData(void)
{
    return emptyItem(CDS_MEDIA_VIDEO);
}

CDS_Object *CDS_ParseImageItemMetaData(void)
{
    return emptyItem(CDS_MEDIA_IMAGE);
}
