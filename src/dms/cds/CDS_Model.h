#pragma once
// The ContentDirectory vocabulary (object classes, DLNA properties, sort keys, actions,
// search operators) and the reader of one DIDL-Lite object sent with CreateObject.

#include "dms/dlna/DLNA_Date.h"

#include <cstdint>
#include <ixml.h>

#define CDS_CLASS_COUNT 36
#define CDS_PROPERTY_COUNT 78
#define CDS_SORT_FLAG_COUNT 15
#define CDS_ACTION_COUNT 17
#define CDS_SEARCH_OPCODE_COUNT 14
#define CDS_CLASS_ELEMENT_COUNT 36

// Class codes (index into GLOBAL_CDS_CLASS_NAME_STRING) used by number.
enum {
    CDS_CLASS_NOT_DEF = 0,
    CDS_CLASS_OBJECT = 1,
    CDS_CLASS_ITEM = 2,
    CDS_CLASS_AUDIO_ITEM = 3,
    CDS_CLASS_MUSIC_TRACK = 4,
    CDS_CLASS_VIDEO_ITEM = 8,
    CDS_CLASS_IMAGE_ITEM = 13,
    CDS_CLASS_CONTAINER = 19,
    CDS_CLASS_STORAGE_FOLDER = 31,
};

// Property codes (index into GLOBAL_DLNA_ITEM_INFO_TYPE_STRING) used by number.
enum {
    CDS_PROP_ID = 1,
    CDS_PROP_TITLE = 2,
    CDS_PROP_RES = 5,
    CDS_PROP_CLASS = 6,
    CDS_PROP_PARENT_ID = 15,
    CDS_PROP_RESTRICTED = 18,
    CDS_PROP_ARTIST = 21,
    CDS_PROP_GENRE = 31,
    CDS_PROP_ALBUM = 32,
    CDS_PROP_RES_SIZE = 34,
    CDS_PROP_ICON = 56,
    CDS_PROP_DATE = 60,
    CDS_PROP_TYPE = 73,
};

// Object kinds and media kinds of a read object.
enum { CDS_OBJECT_CONTAINER = 1, CDS_OBJECT_ITEM = 2 };
enum {
    CDS_MEDIA_ITEM = 2,
    CDS_MEDIA_AUDIO = 3,
    CDS_MEDIA_VIDEO = 4,
    CDS_MEDIA_IMAGE = 5,
    CDS_MEDIA_CONTAINER = 6,
};

extern const char *const GLOBAL_CDS_CLASS_NAME_STRING[CDS_CLASS_COUNT];
extern const char *const GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[CDS_PROPERTY_COUNT];
extern const char *const GLOABL_CDS_SORT_FLAG_STRING[CDS_SORT_FLAG_COUNT];
extern const int32_t sortCapabilitiesList[4];
extern const int32_t searchCapabilitiesList[3];
extern const char *const GLOBAL_CDS_ACTION_NAME[CDS_ACTION_COUNT];
extern const char *const GLOBAL_CDS_ACTION_ARG[CDS_ACTION_COUNT]; // null: the action has none
extern const char *const GLOBAL_SEARCH_OPCODE_STRING[CDS_SEARCH_OPCODE_COUNT];
extern const char *const GLOBAL_CDS_BROWSE_FLAG_STRING[3];
extern const char *const GLOBAL_CDS_NAME_SPACE_STRING[4];
extern const char *const GLOBAL_CDS_CLASS_ELEMENT_NAME_STRING[CDS_CLASS_ELEMENT_COUNT];

// Class code of the first exact match; an unknown text is cut at its last '.' and tried
// again, so a vendor subclass maps to its nearest known ancestor; 0 when nothing matches.
int32_t CDS_getObjectClassType(const char *className);
const char *CDS_GetObjectClassName(int32_t code);
// The class an object of that code is written as in DIDL-Lite: a song (an audio item) as a music
// track, the class strict control points keep; every other code as its own name.
const char *CDS_GetWrittenClassName(int32_t code);
int32_t CDS_GetItemInfoType(const char *propertyName);
// 1 audio (3..6), 2 video (8..11), 3 image (13, 14), else 0.
int32_t CDS_DetermineClassType(int32_t code);
// Index of the first entry equal to the text, 0 when absent.
int32_t CDS_ObjectClassFind(const char *text, const char *const *table, int32_t count);

// One res element of an object.
typedef struct CDS_Resource {
    char *protocolInfo;
    int32_t transferProtocol;
    int32_t mimeType;
    int32_t profile;
    uint32_t timeSeek;
    uint32_t rangeSeek;
    uint32_t converted;
    uint32_t reservedFlag;
    int64_t reservedValue;
    uint32_t dtcpProtected;
    char *uri;
    int64_t size;
    int64_t duration; // milliseconds
    int32_t width;
    int32_t height;
    int32_t bitrate;
    int32_t sampleFrequency;
    int32_t audioChannels;
    struct CDS_Resource *next;
} CDS_Resource;

// One item or container read from DIDL-Lite. Texts are owned (null when absent).
typedef struct {
    char *id;
    char *parentID;
    char *title;
    char *thumbnailUri;
    char *resourceUri;
    char *mimeType;
    char *extension; // without the dot
    int32_t restricted;
    int32_t classCode;
    int32_t objectKind;
    int32_t mediaKind;
    DateRecord date;
    int64_t size;     // largest resource
    int64_t duration; // longest resource
    CDS_Resource *resources; // items
    int32_t childCount;      // containers
    int32_t width;           // video and image
    int32_t height;
    char *artist; // audio
    char *album;
    char *genre;
    int32_t sampleFrequency;
} CDS_Object;

// The document held as text by the first element of that name; null when the element, its
// text or the parse is missing. The caller frees it with ixmlDocument_free.
IXML_Document *CDS_parseXML(IXML_Document *document, const char *elementName);
// Reads an "item" or "container" element into a new record (*object), else *object = null.
// 0, or 6 for a null argument.
int CDS_ParseObjectMetadata(IXML_Node *node, CDS_Object **object);
void CDS_FreeObject(CDS_Object *object);

// The one-item DIDL-Lite answer of an upload (null when it cannot be written): the record's
// first resource not marked converted, with the overrides given (null: the record's own) and,
// with sizePlaceholder, the size written as the literal text %lld.
char *CDS_DidlMakeUploadElementMetadata(const CDS_Object *object, const char *protocolInfo, const char *importUri,
                                        const char *id, const char *parentID, int sizePlaceholder);
// The class code of a dotted text whose every component is a class element name; 0 otherwise.
int32_t CDS_getObjectClassUserDefinedType(const char *text);
// Empty item records of the video and image kinds (caller frees with CDS_FreeObject).
CDS_Object *CDS_ParseVideoItemMetaData(void);
CDS_Object *CDS_ParseImageItemMetaData(void);
