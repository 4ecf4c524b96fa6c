/*
 * Maps ContentDirectory words to integer codes and back, and reads one DIDL-Lite item or container
 * into a heap record. A code is simply a position in its table, so reordering a table changes the
 * meaning of codes used elsewhere. CDS_parseXML unpacks the document carried as text in an
 * element; CDS_ParseObjectMetadata takes a node, reads the common fields, derives the media kind
 * from the class code and, for items, reads and summarises the resources. That order matters,
 * because the summary depends on the media kind. CDS_FreeObject releases the record with its texts
 * and resources.
 */
#include "dms/cds/CDS_Model.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/dlna/DLNA_ProtocolInfo.h"
#include "dms/util/Util.h"
#include "upnp/util/PeerXml.h"

#include <cstdlib>
#include <cstring>

// Some names occur twice, such as "object.item.audioItem" at 3 and 7 or "object.container" at 19
// and 35. A lookup by name gives the lower code, while both codes translate back to the same name.
// Entry 0 is a filler, which leaves 0 free to mean unknown.
const char *const GLOBAL_CDS_CLASS_NAME_STRING[CDS_CLASS_COUNT] = {
    "zv_cds_class_name_not_define",
    "object",
    "object.item",
    "object.item.audioItem",
    "object.item.audioItem.musicTrack",
    "object.item.audioItem.audioBrodcast",
    "object.item.audioItem.audioBook",
    "object.item.audioItem",
    "object.item.videoItem",
    "object.item.videoItem.movie",
    "object.item.videoItem.videoBroadcast",
    "object.item.videoItem.musicVideoClip",
    "object.item.videoItem",
    "object.item.imageItem",
    "object.item.imageItem.photo",
    "object.item.imageItem",
    "object.item.playlistItem",
    "object.item.textItem",
    "object.item",
    "object.container",
    "object.container.album",
    "object.container.album.musicAlbum",
    "object.container.album.photoAlbum",
    "object.container.genre",
    "object.container.genre.musicGenre",
    "object.container.genre.movieGenre",
    "object.container.playlistContainer",
    "object.container.person",
    "object.container.person.musicArtist",
    "object.container.storageSystem",
    "object.container.storageVolume",
    "object.container.storageFolder",
    "object.container.imageItem",
    "object.container.audioItem",
    "object.container.videoItem",
    "object.container",
};

#include "dms/cds/CDS_Tables.inc"

// After the empty entry the keys come in pairs: an odd index is ascending and the next even one is
// the same property descending, as with 3 for "+dc:date" and 4 for "-dc:date".
const char *const GLOABL_CDS_SORT_FLAG_STRING[CDS_SORT_FLAG_COUNT] = {
    "",           "+dc:title",   "-dc:title",   "+dc:date",     "-dc:date",
    "+res@size",  "-res@size",   "+upnp:artist", "-upnp:artist", "+upnp:genre",
    "-upnp:genre", "+upnp:album", "-upnp:album", "+vlm:year",    "-vlm:year",
};

// These are property codes, not class codes. The lengths here and below are repeated in the
// header's declarations and must change together with them.
const int32_t sortCapabilitiesList[4] = {CDS_PROP_TITLE, CDS_PROP_ALBUM, CDS_PROP_ARTIST, CDS_PROP_GENRE};
const int32_t searchCapabilitiesList[3] = {CDS_PROP_TITLE, CDS_PROP_ARTIST, CDS_PROP_GENRE};

const char *const GLOBAL_CDS_ACTION_NAME[CDS_ACTION_COUNT] = {
    "ZV_CDS_ACTION_NAME_NOT_DEF", "GetSearchCapabilities", "GetSortCapabilities", "GetSystemUpdateID",
    "Browse",                     "Search",                "CreateObject",        "DestroyObject",
    "UpdateObject",               "ImportResource",        "ExportResource",      "StopTransferResource",
    "GetTransferProgress",        "DeleteResource",        "CreateReference",     "X_GetAudioCategoryData",
    "X_BrowseMixedCategory",
};

// Runs parallel to GLOBAL_CDS_ACTION_NAME: index 4 pairs "Browse" with "ObjectID". A new action
// needs an entry at the same place in both tables.
const char *const GLOBAL_CDS_ACTION_ARG[CDS_ACTION_COUNT] = {
    "ZV_CDS_ACTION_ARG_NOT_DEF", "SearchCaps", "SortCaps",    "Id",          "ObjectID",   "ContainerID",
    "ContainerID",               "ObjectID",   "ObjectID",    "SourceURI",   "SourceURI",  "TransferID",
    "TransferID",                "ResourceURI", "ContainerID", "CategoryType", nullptr,
};

const char *const GLOBAL_SEARCH_OPCODE_STRING[CDS_SEARCH_OPCODE_COUNT] = {
    "not define.", "=",           "!=",     ">=", ">",  "<=", "<", "contains", "doesNotContain",
    "derivedfrom", "exists",      "and",    "or", "no Opcode",
};

const char *const GLOBAL_CDS_BROWSE_FLAG_STRING[3] = {"ZV_CDS_BROWSE_FLAG_NOT_DEF", "BrowseMetadata",
                                                      "BrowseDirectChildren"};
const char *const GLOBAL_CDS_NAME_SPACE_STRING[4] = {"ZV_CDS_NAME_SPACE_NOT_DEF", "dc", "upnp", "DIDL_LIGHTDLNA"};

namespace {

// The limit itself is excluded: 102399 bytes still qualifies as a thumbnail, 102400 does not. A
// resource without a size attribute counts as 0 and passes.
constexpr int64_t kThumbnailSizeLimit = 102400;

char *copyText(const char *text) { return text ? strdup(text) : nullptr; }

// Text of the first child of the first descendant element of that name, or null.
const char *firstElementText(IXML_Element *element, const char *name)
{
    IXML_NodeList *list = ixmlElement_getElementsByTagName(element, name);
    if (!list)
        return nullptr;
    const char *value = nullptr;
    IXML_Node *found = ixmlNodeList_item(list, 0);
    IXML_Node *child = found ? ixmlNode_getFirstChild(found) : nullptr;
    if (child)
        value = ixmlNode_getNodeValue(child);
    // Freeing the list leaves the nodes alone, so the value stays readable. It belongs to the
    // document, and callers copy it if it has to outlive that.
    ixmlNodeList_free(list);
    return value;
}

// A missing attribute reads as 0, the same as a written "0". Parsing stops at the first character
// that is not a digit, so "128kbps" gives 128.
int64_t attributeNumber(IXML_Element *element, const char *name)
{
    const char *value = ixmlElement_getAttribute(element, name);
    return value ? strtoll(value, nullptr, 10) : 0;
}

CDS_Resource *parseResource(IXML_Element *res)
{
    // Zeroed memory matters here: without a protocolInfo attribute the protocol, type, profile and
    // flag fields are not assigned and stay 0.
    auto *resource = static_cast<CDS_Resource *>(calloc(1, sizeof(CDS_Resource)));
    if (!resource)
        return nullptr;
    const char *protocolInfo = ixmlElement_getAttribute(res, "protocolInfo");
    if (protocolInfo) {
        ProtocolInfoRecord record;
        ProtocolInfo_ParseProtocolInfo(protocolInfo, &record);
        resource->protocolInfo = copyText(protocolInfo);
        resource->transferProtocol = record.transferProtocol;
        resource->mimeType = record.mimeType;
        resource->profile = record.profile;
        resource->timeSeek = record.timeSeek;
        resource->rangeSeek = record.rangeSeek;
        resource->converted = record.converted;
        resource->reservedFlag = record.reservedFlag;
        resource->reservedValue = record.reservedValue;
        resource->dtcpProtected = record.dtcpProtected;
    }
    IXML_Node *child = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(res));
    const char *text = child ? ixmlNode_getNodeValue(child) : nullptr;
    // The element's text is the address; when it is missing or empty, the importUri attribute
    // takes its place. If neither exists the uri stays null.
    resource->uri = copyText(text && *text ? text : ixmlElement_getAttribute(res, "importUri"));
    // An address can mark a resource as converted even if its protocolInfo does not. The '?' is
    // part of the match, so the parameter has to be the first of the query: "a.jpg?scale=2"
    // matches, "a.jpg?x=1&scale=2" does not. Marked resources are left out of the summary in
    // readResources and of the upload answer.
    if (!resource->converted && resource->uri &&
        (strstr(resource->uri, "?scale=") || strstr(resource->uri, "?formatID=")))
        resource->converted = 1;
    resource->size = attributeNumber(res, "size");
    const char *duration = ixmlElement_getAttribute(res, "duration");
    resource->duration = duration ? Util_ParseTimeDuration(duration) : 0;
    const char *resolution = ixmlElement_getAttribute(res, "resolution");
    if (resolution)
        Util_ParseResolution(resolution, &resource->width, &resource->height);
    resource->bitrate = static_cast<int32_t>(attributeNumber(res, "bitrate"));
    resource->sampleFrequency = static_cast<int32_t>(attributeNumber(res, "sampleFrequency"));
    resource->audioChannels = static_cast<int32_t>(attributeNumber(res, "nrAudioChannels"));
    return resource;
}

// The old text is freed before the new one is copied, so the new text must not point into the
// field being replaced. A null text leaves the field null.
void replaceText(char **field, const char *text)
{
    free(*field);
    *field = copyText(text);
}

// Relies on object->mediaKind being set already, and on size, duration, width and height starting
// at 0 in the zeroed record.
void readResources(IXML_Element *item, CDS_Object *object)
{
    IXML_NodeList *list = ixmlElement_getElementsByTagName(item, "res");
    // Tail points at the link to fill next, first the list head and then the last resource's next.
    // This keeps document order without a special case for the first entry, and a resource that
    // could not be allocated is simply passed over.
    CDS_Resource **tail = &object->resources;
    const unsigned long n = list ? ixmlNodeList_length(list) : 0;
    for (unsigned long i = 0; i < n; ++i) {
        CDS_Resource *resource = parseResource(reinterpret_cast<IXML_Element *>(ixmlNodeList_item(list, i)));
        if (!resource)
            continue;
        *tail = resource;
        tail = &resource->next;
    }
    if (list)
        ixmlNodeList_free(list);

    // Thumbnail: the small, unprotected image resource of the highest profile (first on ties).
    const CDS_Resource *thumbnail = nullptr;
    // Converted resources may be chosen here, unlike in the summary below. A thumbnail found here
    // replaces the upnp:icon that readCommon stored earlier; without one the icon stays.
    for (const CDS_Resource *r = object->resources; r; r = r->next) {
        if (r->mimeType < DLNA_MIME_IMAGE_START || r->mimeType > DLNA_MIME_IMAGE_LAST)
            continue;
        if (r->dtcpProtected) {
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "DTC protected Thumbnail image resources can't be parsed. Ignored.");
            continue;
        }
        if (r->size >= kThumbnailSizeLimit)
            continue;
        if (!thumbnail || r->profile > thumbnail->profile)
            thumbnail = r;
    }
    if (thumbnail && thumbnail->uri)
        replaceText(&object->thumbnailUri, thumbnail->uri);

    // Summary over the resources as stored, leaving out the converted ones.
    int64_t largestArea = -1;
    // Size and duration keep their maximum, each on its own, while address, type and audio sample
    // frequency are overwritten on each turn and end up from the last unconverted resource. With
    // sizes 500 and then 300, the object has size 500 but the second one's address.
    for (const CDS_Resource *r = object->resources; r; r = r->next) {
        if (r->converted)
            continue;
        if (r->size > object->size)
            object->size = r->size;
        if (r->duration > object->duration)
            object->duration = r->duration;
        if (object->mediaKind == CDS_MEDIA_AUDIO)
            object->sampleFrequency = r->sampleFrequency;
        if (object->mediaKind == CDS_MEDIA_VIDEO || object->mediaKind == CDS_MEDIA_IMAGE) {
            // Widening before the multiplication keeps large pictures from overflowing 32 bits.
            // Width and height are taken as a pair from the largest area: 1920x1080 (2073600) wins
            // over 1280x720 (921600). Starting from -1 lets a first resource of 0x0 count, and on
            // equal areas the earlier one stays.
            const int64_t area = static_cast<int64_t>(r->width) * r->height;
            if (area > largestArea) {
                largestArea = area;
                object->width = r->width;
                object->height = r->height;
            }
        }
        replaceText(&object->resourceUri, r->uri);
        replaceText(&object->mimeType, MimeType_GetMimeText(r->mimeType));
        // The + 1 skips the leading dot of the table entry. The range check guards the table
        // index; type 0 keeps whatever extension an earlier resource gave.
        if (r->mimeType > 0 && r->mimeType < DLNA_MIME_COUNT)
            replaceText(&object->extension, Global_File_Extension[r->mimeType] + 1);
    }
}

// Expects a freshly zeroed record, since most fields are assigned without freeing an old value.
// Absent attributes and elements leave null texts and zero numbers.
void readCommon(IXML_Element *element, CDS_Object *object)
{
    object->id = copyText(ixmlElement_getAttribute(element, "id"));
    object->parentID = copyText(ixmlElement_getAttribute(element, "parentID"));
    object->title = copyText(firstElementText(element, "dc:title"));
    const char *restricted = ixmlElement_getAttribute(element, "restricted");
    // Only the exact texts "0" and "false" mean unrestricted; any other text, even an empty one,
    // gives 1. A missing attribute leaves 0.
    if (restricted)
        object->restricted = (strcmp(restricted, "0") == 0 || strcmp(restricted, "false") == 0) ? 0 : 1;
    const char *icon = firstElementText(element, "upnp:icon");
    if (icon && *icon)
        replaceText(&object->thumbnailUri, icon);
    object->classCode = CDS_getObjectClassType(firstElementText(element, "upnp:class"));
    const char *date = firstElementText(element, "dc:date");
    if (date)
        Util_ParseDateTimeBase(date, &object->date);
}

} // namespace

// The result cannot tell a match at index 0 from no match, which is why the tables keep a filler
// there. Null entries are skipped, so a table may have gaps.
int32_t CDS_ObjectClassFind(const char *text, const char *const *table, int32_t count)
{
    if (!text || !table)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (table[i] && strcmp(table[i], text) == 0)
            return i;
    return 0;
}

int32_t CDS_getObjectClassType(const char *className)
{
    if (!className || !*className)
        return 0;
    // The text is shortened in place below, so the work happens on a copy.
    char *work = strdup(className);
    if (!work)
        return 0;
    int32_t code = 0;
    // Each turn drops the last component, so the loop ends at a match or when no dot is left.
    // "object.item.videoItem.movie.short" fails, is cut to "object.item.videoItem.movie" and gives
    // 9; "song" has no dot and gives 0.
    for (;;) {
        code = CDS_ObjectClassFind(work, GLOBAL_CDS_CLASS_NAME_STRING, CDS_CLASS_COUNT);
        if (code != 0)
            break;
        char *dot = strrchr(work, '.');
        if (!dot)
            break;
        *dot = '\0';
    }
    free(work);
    return code;
}

const char *CDS_GetObjectClassName(int32_t code)
{
    // A code out of range yields the filler name of entry 0, so the result is not null and can be
    // printed directly.
    return (code >= 0 && code < CDS_CLASS_COUNT) ? GLOBAL_CDS_CLASS_NAME_STRING[code] : GLOBAL_CDS_CLASS_NAME_STRING[0];
}

const char *CDS_GetWrittenClassName(int32_t code)
{
    return CDS_GetObjectClassName(code == CDS_CLASS_AUDIO_ITEM ? CDS_CLASS_MUSIC_TRACK : code);
}

int32_t CDS_GetItemInfoType(const char *propertyName)
{
    return CDS_ObjectClassFind(propertyName, GLOBAL_DLNA_ITEM_INFO_TYPE_STRING, CDS_PROPERTY_COUNT);
}

int32_t CDS_DetermineClassType(int32_t code)
{
    // The repeated names at 7, 12 and 15 fall outside these ranges and give 0.
    // CDS_getObjectClassType does not return those codes, as it stops at the earlier copy of each
    // name.
    if (code >= 3 && code <= 6)
        return 1;
    if (code >= 8 && code <= 11)
        return 2;
    if (code == 13 || code == 14)
        return 3;
    return 0;
}

// The inner document travels as escaped text. The first parse has already undone the escaping, so
// the node value is plain markup that can be parsed again into a document of its own.
IXML_Document *CDS_parseXML(IXML_Document *document, const char *elementName)
{
    if (!document || !elementName)
        return nullptr;
    IXML_NodeList *list = ixmlDocument_getElementsByTagName(document, elementName);
    if (!list)
        return nullptr;
    IXML_Node *element = ixmlNodeList_item(list, 0);
    IXML_Node *child = element ? ixmlNode_getFirstChild(element) : nullptr;
    const char *text = child ? ixmlNode_getNodeValue(child) : nullptr;
    IXML_Document *parsed = nullptr;
    if (text) {
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CD, "DIDL Result is ...\n");
        Debug_PrintRaw(ZLT_MODULE_DLNA_CD, text);
        if (UpnpParseXml(text, &parsed) != IXML_SUCCESS)
            parsed = nullptr;
    }
    ixmlNodeList_free(list);
    return parsed;
}

// A return of 0 does not promise a record: a node that is not an item or container also gives 0,
// with *object null. Callers have to check both. A failed allocation returns ZLT_ERR_MEMORY.
int CDS_ParseObjectMetadata(IXML_Node *node, CDS_Object **object)
{
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "CDS_ParseObjectMetadata");
    if (!object)
        return ZLT_ERR_NULL_PARAM;
    *object = nullptr;
    if (!node) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "node is null, item is null");
        return ZLT_ERR_NULL_PARAM;
    }
    // Text nodes, such as the white space between elements, end here without an error, so a caller
    // can pass each child node in turn.
    if (ixmlNode_getNodeType(node) != eELEMENT_NODE) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "node type is not element node");
        return 0;
    }
    const char *name = ixmlNode_getNodeName(node);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "get node name : %s ", name ? name : "");
    const bool isItem = name && strcmp(name, "item") == 0;
    const bool isContainer = name && strcmp(name, "container") == 0;
    if (!isItem && !isContainer)
        return 0;
    auto *element = reinterpret_cast<IXML_Element *>(node);
    auto *record = static_cast<CDS_Object *>(calloc(1, sizeof(CDS_Object)));
    if (!record)
        return ZLT_ERR_MEMORY;
    // Comes first because it sets classCode, from which the media kind is derived below.
    readCommon(element, record);
    if (isContainer) {
        record->objectKind = CDS_OBJECT_CONTAINER;
        record->mediaKind = CDS_MEDIA_CONTAINER;
        record->childCount = static_cast<int32_t>(attributeNumber(element, "childCount"));
    } else {
        record->objectKind = CDS_OBJECT_ITEM;
        // For "object.item.videoItem.movie" the class code is 9, which gives case 2 and so video.
        // An item of unknown class has code 0 and becomes a plain CDS_MEDIA_ITEM.
        switch (CDS_DetermineClassType(record->classCode)) {
        case 1:
            record->mediaKind = CDS_MEDIA_AUDIO;
            // Artist, album and genre are read for audio alone and stay null for the other kinds.
            record->artist = copyText(firstElementText(element, "upnp:artist"));
            record->album = copyText(firstElementText(element, "upnp:album"));
            record->genre = copyText(firstElementText(element, "upnp:genre"));
            break;
        case 2:
            record->mediaKind = CDS_MEDIA_VIDEO;
            break;
        case 3:
            record->mediaKind = CDS_MEDIA_IMAGE;
            break;
        default:
            record->mediaKind = CDS_MEDIA_ITEM;
            break;
        }
        // Has to follow the switch, since the summary chooses by media kind whether to fill the
        // sample frequency or the picture size.
        readResources(element, record);
    }
    *object = record;
    return 0;
}

void CDS_FreeObject(CDS_Object *object)
{
    if (!object)
        return;
    for (CDS_Resource *r = object->resources; r;) {
        // The link is saved before the node holding it is freed. Texts that were absent are null,
        // which free accepts.
        CDS_Resource *next = r->next;
        free(r->protocolInfo);
        free(r->uri);
        free(r);
        r = next;
    }
    free(object->id);
    free(object->parentID);
    free(object->title);
    free(object->thumbnailUri);
    free(object->resourceUri);
    free(object->mimeType);
    free(object->extension);
    free(object->artist);
    free(object->album);
    free(object->genre);
    free(object);
}
