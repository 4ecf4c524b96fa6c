#pragma once
// DIDL-Lite writers of the objects of the server's in-memory keyed database: a content object is
// a top-level record whose sub-records are its properties (attribute ids are the property codes).
// Nothing in the serving path writes these; the answers over the media database do.
// Each writer returns 0, or CDS_ERR_WRITE (30) with the document cut back to before what it
// was writing.

#include "dms/cds/DLNA_DIDL.h"
#include "dms/memdb/DLNA_DataBase.h"

#include <cstdint>

// The value kinds of CDS_DidlAppendData.
enum {
    CDS_DIDL_DATA_DURATION = 1, // milliseconds, written as HH:MM:SS
    CDS_DIDL_DATA_DATE = 2,     // an element: a stored text as it is, a time base as its date text
    CDS_DIDL_DATA_STR = 3,
    CDS_DIDL_DATA_INT32 = 4,
    CDS_DIDL_DATA_UINT32 = 5,
    CDS_DIDL_DATA_INT64 = 6,
};

// Class tests: 0 for a class that has a property list, 74 for one without.
enum { CDS_DIDL_CLASS_LISTED = 0, CDS_DIDL_CLASS_UNLISTED = 74 };

// A container: id (property 3 as text, else the record's key), parentID (16 as text, else 15),
// childCount (20, else the number of records whose parent is this one), restricted (18),
// searchable (8), dc:title (2), upnp:class (6).
int ContentDirectory_MakeContainerFromDBItem(const DataBaseItem *record, DataBase *database, DidlDocument *doc);
// An item: the same start with restricted, then the class's properties, its res elements and
// its other dc: and upnp: properties.
int ContentDirectory_MakeItemFromDBItem(const DataBaseItem *record, DidlDocument *doc);
// One res element from a "res" record (its value the URL) and the res@ properties below it.
int ContentDirectory_MakeResDidlFromDB(const DataBaseItem *res, DidlDocument *doc);
// The property's sub-record of record as an attribute named after the property (its part after
// "res@"), or as an element for a date; nothing when the record has none.
int ContentDirectory_DidlAppendData(DidlDocument *doc, int32_t property, const DataBaseItem *record);
// One value of the given kind under name.
int CDS_DidlAppendData(DidlDocument *doc, const char *name, int32_t kind, const DataBaseKey *key);
// Every dc: and upnp: element property of the record other than dc:title and upnp:class, by
// property code: texts as they are, numbers in decimal, a dc:date time base as its date text.
int ContentDirectory_DidlAddOtherTag(const DataBaseItem *record, DidlDocument *doc);
// Whether the property is left out of what a class's property list writes (all are: every
// object carries its fixed set, whatever the Filter says).
int ContentDirectory_CheckFilter(int32_t property, const void *filter);
// Writes the properties of the class's list that the filter does not leave out: 0, 74 for a
// class without a list, 30 when an append fails.
int CDS_DidlAddClassItem(int32_t classType, const DataBaseItem *record, const void *filter, DidlDocument *doc);

// A chain of elements, each with a chain of attributes and a text (escaped).
typedef struct CDS_DidlAttribute {
    const char *name;
    const char *value;
    struct CDS_DidlAttribute *next;
} CDS_DidlAttribute;

typedef struct CDS_DidlElement {
    const char *name;
    CDS_DidlAttribute *attributes;
    const char *text; // null: an empty element
    struct CDS_DidlElement *next;
} CDS_DidlElement;

int CDS_DidlAddKeyList(DidlDocument *doc, const CDS_DidlElement *elements);
int CDS_DidlAddSubList(DidlDocument *doc, const CDS_DidlAttribute *attributes);
