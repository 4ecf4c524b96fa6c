/*
 * Turns records of the content database into DIDL XML text, appended piece by piece to a
 * DidlDocument. A caller passes a record to the container or the item builder, which opens the
 * element, adds the attributes, title and class, and closes it; items also take their resources
 * and the remaining dc: and upnp: properties. Values sit in sub-records looked up by property
 * code, and the type of a sub-record's key decides how it is written. Functions that write several
 * pieces note the document's length first and go through didlDbFinish, which cuts the text back to
 * that length on failure. Order matters: attributes have to be added while the start tag is still
 * open.
 */
#include "dms/server/DMS_DIDL.h"

#include "dms/cds/CDS_Model.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/dlna/DLNA_Date.h"
#include "dms/server/DMS_ContentDirectory.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Property codes serve twice: as the number a sub-record is looked up by, and as the index of its
// name in GLOBAL_DLNA_ITEM_INFO_TYPE_STRING.
const int32_t kDidlDbPropIdText = 3;
const int32_t kDidlDbPropSearchable = 8;
const int32_t kDidlDbPropParentText = 16;
const int32_t kDidlDbPropChildCount = 20;
const int32_t kDidlDbPropDuration = 35;
const int32_t kDidlDbContainerType = 1;

// The res attributes in the order they are written.
const int32_t kDidlDbResAttributes[] = {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};

// The properties each class may carry beyond the fixed start (0 ends a list).
const int32_t GLOBAL_CDS_PROPERTY_LIST_AUDIO[] = {4, 31, 54, 55, 29, 30, 48, 61, 58, 0};
// Each list must keep its closing 0: the walk in CDS_DidlAddClassItem has no length to go by and
// would otherwise run past the array.
const int32_t GLOBAL_CDS_PROPERTY_LIST_MUSICTRACK[] = {21, 32, 70, 33, 71, 4, 31, 54, 60, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_AUDIOBROADCAST[] = {57, 62, 63, 64, 65, 31, 54, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_AUDIOBOOK[] = {53, 27, 30, 29, 60, 4, 31, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_VIDEO[] = {31, 54, 55, 27, 28, 29, 23, 48, 61, 58, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_MOVIE[] = {53, 69, 66, 67, 68, 31, 54, 23, 28, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_VIDEOBROADCAST[] = {56, 57, 65, 66, 31, 54, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_MUSICVIDEOCLIP[] = {21, 53, 32, 67, 68, 27, 28, 4, 60, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_IMAGE[] = {54, 55, 53, 58, 59, 60, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_PHOTO[] = {32, 54, 53, 58, 60, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_PLAYLISTITEM[] = {21, 31, 55, 53, 54, 60, 61, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_TEXTITEM[] = {25, 58, 54, 55, 29, 30, 48, 60, 61, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CONTAINER[] = {9, 12, 4, 50, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CALBUM[] = {53, 54, 55, 29, 30, 48, 59, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CMUSICALBUM[] = {21, 31, 29, 45, 71, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CPHOTOALBUM[] = {54, 60, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CGENRE[] = {55, 54, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CMUSICGENRE[] = {55, 54, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CMOVIEGENRE[] = {55, 54, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CPLAYLIST[] = {21, 31, 55, 29, 30, 48, 53, 54, 60, 61, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CPERSON[] = {61, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CMUSICARTIST[] = {31, 46, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CSTORAGESYSTEM[] = {49, 50, 51, 52, 53, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CSTORAGEVOLUME[] = {49, 50, 51, 53, 0};
const int32_t GLOBAL_CDS_PROPERTY_LIST_CSTORAGEFOLDER[] = {50, 0};

// By class code (3..31); null: the class has no list (the closing entries of the class table).
const int32_t *const kDidlDbClassProperties[CDS_CLASS_COUNT] = {
    nullptr,                                   // 0
    nullptr,                                   // 1 object
    nullptr,                                   // 2 object.item
    GLOBAL_CDS_PROPERTY_LIST_AUDIO,            // 3
    GLOBAL_CDS_PROPERTY_LIST_MUSICTRACK,       // 4
    GLOBAL_CDS_PROPERTY_LIST_AUDIOBROADCAST,   // 5
    GLOBAL_CDS_PROPERTY_LIST_AUDIOBOOK,        // 6
    nullptr,                                   // 7 (closes 3)
    GLOBAL_CDS_PROPERTY_LIST_VIDEO,            // 8
    GLOBAL_CDS_PROPERTY_LIST_MOVIE,            // 9
    GLOBAL_CDS_PROPERTY_LIST_VIDEOBROADCAST,   // 10
    GLOBAL_CDS_PROPERTY_LIST_MUSICVIDEOCLIP,   // 11
    nullptr,                                   // 12 (closes 8)
    GLOBAL_CDS_PROPERTY_LIST_IMAGE,            // 13
    GLOBAL_CDS_PROPERTY_LIST_PHOTO,            // 14
    nullptr,                                   // 15 (closes 13)
    GLOBAL_CDS_PROPERTY_LIST_PLAYLISTITEM,     // 16
    GLOBAL_CDS_PROPERTY_LIST_TEXTITEM,         // 17
    nullptr,                                   // 18 (closes 2)
    GLOBAL_CDS_PROPERTY_LIST_CONTAINER,        // 19
    GLOBAL_CDS_PROPERTY_LIST_CALBUM,           // 20
    GLOBAL_CDS_PROPERTY_LIST_CMUSICALBUM,      // 21
    GLOBAL_CDS_PROPERTY_LIST_CPHOTOALBUM,      // 22
    GLOBAL_CDS_PROPERTY_LIST_CGENRE,           // 23
    GLOBAL_CDS_PROPERTY_LIST_CMUSICGENRE,      // 24
    GLOBAL_CDS_PROPERTY_LIST_CMOVIEGENRE,      // 25
    GLOBAL_CDS_PROPERTY_LIST_CPLAYLIST,        // 26
    GLOBAL_CDS_PROPERTY_LIST_CPERSON,          // 27
    GLOBAL_CDS_PROPERTY_LIST_CMUSICARTIST,     // 28
    GLOBAL_CDS_PROPERTY_LIST_CSTORAGESYSTEM,   // 29
    GLOBAL_CDS_PROPERTY_LIST_CSTORAGEVOLUME,   // 30
    GLOBAL_CDS_PROPERTY_LIST_CSTORAGEFOLDER,   // 31
    nullptr, nullptr, nullptr, nullptr,        // 32..35
};

// The DIDL_Append calls answer with a pointer, null meaning failure; this turns it into a bool so
// that appends can be chained with && and stop at the first one that fails.
bool didlDbOk(const char *appended)
{
    return appended != nullptr;
}

// Ends a writer. On failure the document returns to the length noted at the start, so no
// half-written element stays behind. Writers nest: an inner one undoes its own text, then the
// outer one undoes everything since its own start.
int didlDbFinish(DidlDocument *doc, uint32_t before, bool ok)
{
    if (ok)
        return 0;
    DIDL_Truncate(doc, before);
    return CDS_ERR_WRITE;
}

// A key's value as text (the text itself, or the number in decimal).
std::string didlDbKeyText(const DataBaseKey *key)
{
    // Numbers go through std::to_string, so an int32 key of -5 gives "-5". A null text and any
    // other key type give an empty string, which didlDbStart and didlDbTitleAndClass take as a
    // reason to leave the value out.
    switch (key->keyType) {
    case DB_KEY_STRING:
        return key->value.text ? key->value.text : "";
    case DB_KEY_INT32:
        return std::to_string(key->value.int32);
    case DB_KEY_UINT32:
        return std::to_string(key->value.uint32);
    case DB_KEY_INT64:
        return std::to_string(key->value.int64);
    default:
        return {};
    }
}

// Widens the three integer key types to int64, so a uint32 of 4294967295 stays positive. For a
// text or any other key it returns false and leaves *out untouched.
bool didlDbNumber(const DataBaseKey *key, int64_t *out)
{
    switch (key->keyType) {
    case DB_KEY_INT32:
        *out = key->value.int32;
        return true;
    case DB_KEY_UINT32:
        *out = key->value.uint32;
        return true;
    case DB_KEY_INT64:
        *out = key->value.int64;
        return true;
    default:
        return false;
    }
}

// The key returned still belongs to the record: callers only read it and must not free it. Null
// means that the record has no such property.
const DataBaseKey *didlDbProperty(const DataBaseItem *record, int32_t property)
{
    const DataBaseItem *sub = DataBase_GetSubItem(static_cast<uint32_t>(property), record);
    return sub ? sub->key : nullptr;
}

// The property as a number attribute, the fallback when the record has no number for it.
bool didlDbNumberAttribute(DidlDocument *doc, const char *name, const DataBaseItem *record, int32_t property,
                           int64_t fallback)
{
    // A property that is there but not a number, such as text, is treated like a missing one: the
    // attribute is still written, with the fallback.
    int64_t n = fallback;
    const DataBaseKey *key = didlDbProperty(record, property);
    if (!key || !didlDbNumber(key, &n))
        n = fallback;
    return didlDbOk(DIDL_AppendValue(doc, name, n));
}

// Element text between raw tags, escaped when it holds a special character.
bool didlDbAppendEscaped(DidlDocument *doc, const char *text)
{
    // Text without special characters is appended as it is, which spares the allocated copy.
    if (!DIDL_CheckSpetialChar(text))
        return didlDbOk(DIDL_AppendString(doc, text));
    char *escaped = DIDL_changeSpetialChar(text);
    // A null copy counts as a failure; free takes null, so one path serves both outcomes.
    const bool ok = escaped && didlDbOk(DIDL_AppendString(doc, escaped));
    free(escaped);
    return ok;
}

// id, parentID and (items) restricted="1" or (containers) the counts, up to the closing ">".
bool didlDbStart(DidlDocument *doc, const char *element, const DataBaseItem *record)
{
    // A textual id property goes before the record's own key. A record with the int32 key 5 and no
    // such text gets id="5".
    const DataBaseKey *idText = didlDbProperty(record, kDidlDbPropIdText);
    const std::string id =
        idText && idText->keyType == DB_KEY_STRING ? didlDbKeyText(idText) : didlDbKeyText(record->key);
    // The parent follows the same preference: the textual parent id if it is a string, otherwise
    // the parent property as text, otherwise nothing.
    const DataBaseKey *parentText = didlDbProperty(record, kDidlDbPropParentText);
    const DataBaseKey *parentNumber = didlDbProperty(record, CDS_PROP_PARENT_ID);
    const std::string parent = parentText && parentText->keyType == DB_KEY_STRING ? didlDbKeyText(parentText)
                               : parentNumber                                     ? didlDbKeyText(parentNumber)
                                                                                  : std::string();
    // The start tag is left open here. The builders add their further attributes and then the ">"
    // themselves; an empty id or parent leaves its attribute out.
    return didlDbOk(DIDL_AppendString(doc, "<")) && didlDbOk(DIDL_AppendString(doc, element)) &&
           (id.empty() || didlDbOk(DIDL_AppendParam(doc, "id", id.c_str()))) &&
           (parent.empty() || didlDbOk(DIDL_AppendParam(doc, "parentID", parent.c_str())));
}

// Writes the title, if there is text for it, and the class in every case, and hands the class code
// back so that the builder can pick the property list of that class.
bool didlDbTitleAndClass(DidlDocument *doc, const DataBaseItem *record, int32_t *classType)
{
    const DataBaseKey *title = didlDbProperty(record, CDS_PROP_TITLE);
    const DataBaseKey *cls = didlDbProperty(record, CDS_PROP_CLASS);
    int64_t code = 0;
    // The range is checked on the 64-bit value, before the cast: 4294967299 would otherwise shrink
    // to 3 and pass as a valid class. A missing, textual or out-of-range class becomes 0, which
    // has no property list.
    if (!cls || !didlDbNumber(cls, &code) || code < 0 || code >= CDS_CLASS_COUNT)
        code = 0;
    *classType = static_cast<int32_t>(code);
    const std::string titleText = title ? didlDbKeyText(title) : std::string();
    return (titleText.empty() || didlDbOk(DIDL_AppendTag(doc, "dc:title", titleText.c_str()))) &&
           didlDbOk(DIDL_AppendTag(doc, "upnp:class", CDS_GetObjectClassName(*classType)));
}

// The records whose parent number is the record's own.
int64_t didlDbCountChildren(const DataBaseItem *record, DataBase *database)
{
    // Only int32 keys can be searched as parent numbers here; a record with any other key counts
    // as having no children.
    if (!record->key || record->key->keyType != DB_KEY_INT32)
        return 0;
    DBDicIter *parents = DataBase_FindInt32KeyItem(CDS_PROP_PARENT_ID, record->key->value.int32, database);
    if (!parents)
        return 0;
    int64_t n = 0;
    // The list runs between two sentinel nodes, head and tail, which hold no entry. Each hit is a
    // parent-number sub-record; it counts only if the record holding it is itself at the top
    // level, that is, has no parent in turn.
    for (DBDicIterNode *p = parents->head.next; p != &parents->tail; p = p->next)
        n += p->entry->item->parent && !p->entry->item->parent->parent ? 1 : 0;
    // The search result belongs to this function and is released through its own operations table.
    parents->ops->terminate(parents);
    return n;
}

// An element property: a dc: or upnp: name without an attribute part.
bool didlDbIsElementProperty(int32_t property)
{
    // Title and class are excluded because didlDbTitleAndClass has already written them; letting
    // them through would put them into an item twice.
    if (property <= 0 || property >= CDS_PROPERTY_COUNT || property == CDS_PROP_TITLE || property == CDS_PROP_CLASS)
        return false;
    // A name with an '@' denotes an attribute of an element, so it cannot stand as a tag of its
    // own.
    const char *name = GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[property];
    return (strncmp(name, "dc:", 3) == 0 || strncmp(name, "upnp:", 5) == 0) && !strchr(name, '@');
}

} // namespace

// Appends one value in the form that kind asks for: attributes for duration, text and numbers, a
// whole element for a date. Returns 0, or CDS_ERR_WRITE with the document unchanged in length.
int CDS_DidlAppendData(DidlDocument *doc, const char *name, int32_t kind, const DataBaseKey *key)
{
    if (!doc || !name || !key)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    // Starts as a failure, so an unknown kind, or a key whose type does not fit the kind, ends in
    // CDS_ERR_WRITE without a branch of its own.
    bool ok = false;
    int64_t n = 0;
    switch (kind) {
    case CDS_DIDL_DATA_DURATION:
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : INFO_DURATION\n");
        ok = didlDbNumber(key, &n) && didlDbOk(DIDL_AppendValue(doc, "duration", n));
        break;
    case CDS_DIDL_DATA_DATE: {
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : INFO_DATE\n");
        // A date kept as text is written unchanged; a numeric one is first converted to a date
        // string.
        if (key->keyType == DB_KEY_STRING) {
            // The number must fit the uint32 the conversion takes: -1 is refused here instead of
            // wrapping round to 4294967295.
            ok = didlDbOk(DIDL_AppendTag(doc, name, key->value.text ? key->value.text : ""));
        } else if (didlDbNumber(key, &n) && n >= 0 && n <= UINT32_MAX) {
            char *date = Util_DateGetStringFromAbsTimeTimeBase(static_cast<uint32_t>(n));
            ok = date && didlDbOk(DIDL_AppendTag(doc, name, date));
            // The converted string is allocated for this call, so it is freed whether or not the
            // append worked.
            free(date);
        }
        break;
    }
    case CDS_DIDL_DATA_STR:
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : STR\n");
        ok = key->keyType == DB_KEY_STRING && didlDbOk(DIDL_AppendParam(doc, name, key->value.text ? key->value.text : ""));
        break;
    case CDS_DIDL_DATA_INT32:
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : INT32\n");
        ok = didlDbNumber(key, &n) && didlDbOk(DIDL_AppendValue(doc, name, n));
        break;
    case CDS_DIDL_DATA_UINT32:
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : UINT32\n");
        ok = didlDbNumber(key, &n) && didlDbOk(DIDL_AppendValue(doc, name, n));
        break;
    case CDS_DIDL_DATA_INT64:
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "CDS_DidlAppendData() : INT64\n");
        ok = didlDbNumber(key, &n) && didlDbOk(DIDL_AppendValue(doc, name, n));
        break;
    default:
        break;
    }
    return didlDbFinish(doc, before, ok);
}

// Looks up one property of the record and picks the kind that CDS_DidlAppendData needs for it.
int ContentDirectory_DidlAppendData(DidlDocument *doc, int32_t property, const DataBaseItem *record)
{
    if (!doc || !record || property <= 0 || property >= CDS_PROPERTY_COUNT)
        return CDS_ERR_WRITE;
    const DataBaseKey *key = didlDbProperty(record, property);
    // A missing property is a success that writes nothing. This lets the resource builder ask for
    // its whole attribute list without knowing which ones a record has.
    if (!key)
        return 0;
    const char *name = GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[property];
    // Resource attributes are listed with their element in front; the 4 skips "res@", so
    // "res@size" would be written as size.
    if (const char *at = strstr(name, "res@"))
        name = at + 4;
    // Duration and date are chosen by property code, before the key type is looked at. A duration
    // stored as text therefore fails rather than being written as a string. Key types that match
    // no branch stay with STR, which refuses them unless they are text.
    int32_t kind = CDS_DIDL_DATA_STR;
    if (property == kDidlDbPropDuration)
        kind = CDS_DIDL_DATA_DURATION;
    else if (property == CDS_PROP_DATE)
        kind = CDS_DIDL_DATA_DATE;
    else if (key->keyType == DB_KEY_INT32)
        kind = CDS_DIDL_DATA_INT32;
    else if (key->keyType == DB_KEY_UINT32)
        kind = CDS_DIDL_DATA_UINT32;
    else if (key->keyType == DB_KEY_INT64)
        kind = CDS_DIDL_DATA_INT64;
    return CDS_DidlAppendData(doc, name, kind, key);
}

// Writes one res element: the record's sub-records give the attributes and its own key gives the
// URL between the tags.
int ContentDirectory_MakeResDidlFromDB(const DataBaseItem *res, DidlDocument *doc)
{
    // Only a record whose key carries the res property is accepted, since its key text is taken as
    // the URL.
    if (!doc || !res || !res->key || res->key->attribute != CDS_PROP_RES)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    bool ok = didlDbOk(DIDL_AppendString(doc, "<res"));
    // The attributes go in before the ">" below. After a failure the loop runs on, but the &&
    // keeps it from appending more.
    for (int32_t property : kDidlDbResAttributes)
        ok = ok && ContentDirectory_DidlAppendData(doc, property, res) == 0;
    const std::string url = didlDbKeyText(res->key);
    // the URL is element text: escaped as every other text is
    ok = ok && didlDbOk(DIDL_AppendString(doc, ">")) && didlDbAppendEscaped(doc, url.c_str()) &&
         didlDbOk(DIDL_AppendString(doc, "</res>"));
    return didlDbFinish(doc, before, ok);
}

// Walks the property codes in ascending order and writes each element property the record holds,
// once per value, so a property with several values gives several tags.
int ContentDirectory_DidlAddOtherTag(const DataBaseItem *record, DidlDocument *doc)
{
    if (!doc || !record)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    bool ok = true;
    for (int32_t property = 1; property < CDS_PROPERTY_COUNT && ok; ++property) {
        if (!didlDbIsElementProperty(property))
            continue;
        // Null stands for no values and is skipped; an array that was returned has to be
        // terminated below.
        DataBaseItemArray *values = DataBase_GetSubItems(static_cast<uint32_t>(property), record);
        if (!values)
            continue;
        const char *name = GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[property];
        // sub-records are kept most recent first: written in the order they were added
        for (uint32_t i = values->count; i > 0 && ok; --i) {
            const DataBaseKey *key = values->items[i - 1]->key;
            int64_t n = 0;
            // Dates are tested first, as a numeric date would otherwise be written as a bare
            // number.
            if (property == CDS_PROP_DATE)
                ok = CDS_DidlAppendData(doc, name, CDS_DIDL_DATA_DATE, key) == 0;
            else if (didlDbNumber(key, &n))
                ok = didlDbOk(DIDL_AppendTagValue(doc, name, n));
            else
                ok = didlDbOk(DIDL_AppendTag(doc, name, didlDbKeyText(key).c_str()));
        }
        // Reached after a failed append too, since the inner loop ends through ok instead of
        // returning.
        DataBaseItemArray_Terminate(values);
    }
    return didlDbFinish(doc, before, ok);
}

int ContentDirectory_CheckFilter(int32_t, const void *)
{
    return 1;
}

int CDS_DidlAddClassItem(int32_t classType, const DataBaseItem *record, const void *filter, DidlDocument *doc)
{
    // The class is tested before the other arguments, so a class without a list gets
    // CDS_DIDL_CLASS_UNLISTED even with a null document. The builders accept that answer as a
    // success.
    if (classType < 0 || classType >= CDS_CLASS_COUNT || !kDidlDbClassProperties[classType])
        return CDS_DIDL_CLASS_UNLISTED;
    if (!doc || !record)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    bool ok = true;
    for (const int32_t *p = kDidlDbClassProperties[classType]; *p && ok; ++p) {
        // A nonzero answer from the filter means that the property is left out.
        if (ContentDirectory_CheckFilter(*p, filter))
            continue;
        ok = ContentDirectory_DidlAppendData(doc, *p, record) == 0;
    }
    return didlDbFinish(doc, before, ok);
}

// Appends name="value" pairs to a start tag that is still open. A null list succeeds and writes
// nothing; one entry without a name or value fails the call and removes the pairs already added.
int CDS_DidlAddSubList(DidlDocument *doc, const CDS_DidlAttribute *attributes)
{
    if (!doc)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    bool ok = true;
    for (const CDS_DidlAttribute *a = attributes; a && ok; a = a->next)
        ok = a->name && a->value && didlDbOk(DIDL_AppendParam(doc, a->name, a->value));
    return didlDbFinish(doc, before, ok);
}

// Writes a linked list of elements, each with its own attributes. All or nothing: if a later
// element fails, the earlier ones are taken out as well.
int CDS_DidlAddKeyList(DidlDocument *doc, const CDS_DidlElement *elements)
{
    if (!doc)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    bool ok = true;
    for (const CDS_DidlElement *e = elements; e && ok; e = e->next) {
        ok = e->name && *e->name && didlDbOk(DIDL_AppendString(doc, "<")) && didlDbOk(DIDL_AppendString(doc, e->name)) &&
             CDS_DidlAddSubList(doc, e->attributes) == 0;
        // Leaving the loop here matters, because the assignments below would overwrite ok and
        // could hide the failure.
        if (!ok)
            break;
        // A null text gives a self-closed element such as <a/>, while an empty text gives <a></a>.
        if (!e->text) {
            ok = didlDbOk(DIDL_AppendString(doc, "/>"));
            continue;
        }
        ok = didlDbOk(DIDL_AppendString(doc, ">")) && didlDbAppendEscaped(doc, e->text) &&
             didlDbOk(DIDL_AppendString(doc, "</")) && didlDbOk(DIDL_AppendString(doc, e->name)) &&
             didlDbOk(DIDL_AppendString(doc, ">"));
    }
    return didlDbFinish(doc, before, ok);
}

int ContentDirectory_MakeContainerFromDBItem(const DataBaseItem *record, DataBase *database, DidlDocument *doc)
{
    if (!doc || !record || !record->key)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    // Children are counted only when the record stores no count, which saves a database search. If
    // a stored count is not a number, the attribute falls back to 0.
    const int64_t children = didlDbProperty(record, kDidlDbPropChildCount) ? 0 : didlDbCountChildren(record, database);
    int32_t classType = 0;
    // One chain keeps the order: the open start tag, its attributes, ">", then title and class.
    // Without stored values a container is written as restricted="1" and searchable="0".
    bool ok = didlDbStart(doc, "container", record) &&
              didlDbNumberAttribute(doc, "childCount", record, kDidlDbPropChildCount, children) &&
              didlDbNumberAttribute(doc, "restricted", record, CDS_PROP_RESTRICTED, 1) &&
              didlDbNumberAttribute(doc, "searchable", record, kDidlDbPropSearchable, 0) &&
              didlDbOk(DIDL_AppendString(doc, ">")) && didlDbTitleAndClass(doc, record, &classType);
    if (ok) {
        const int rc = CDS_DidlAddClassItem(classType, record, nullptr, doc);
        // An unlisted class is no error: the container simply has no class properties to add.
        ok = rc == 0 || rc == CDS_DIDL_CLASS_UNLISTED;
    }
    ok = ok && didlDbOk(DIDL_AppendString(doc, "</container>"));
    return didlDbFinish(doc, before, ok);
}

// Builds a whole item element: start tag, title and class, class properties, resources, then the
// other tags. A failure at any step removes the item from the document.
int ContentDirectory_MakeItemFromDBItem(const DataBaseItem *record, DidlDocument *doc)
{
    if (!doc || !record || !record->key)
        return CDS_ERR_WRITE;
    const uint32_t before = doc->length;
    int32_t classType = 0;
    bool ok = didlDbStart(doc, "item", record) &&
              didlDbNumberAttribute(doc, "restricted", record, CDS_PROP_RESTRICTED, 1) &&
              didlDbOk(DIDL_AppendString(doc, ">")) && didlDbTitleAndClass(doc, record, &classType);
    if (ok) {
        const int rc = CDS_DidlAddClassItem(classType, record, nullptr, doc);
        ok = rc == 0 || rc == CDS_DIDL_CLASS_UNLISTED;
    }
    // resources in the order they were added
    if (DataBaseItemArray *res = ok ? DataBase_GetSubItems(CDS_PROP_RES, record) : nullptr) {
        // Counts down as in ContentDirectory_DidlAddOtherTag, as these arrays also start with the
        // newest sub-record.
        for (uint32_t i = res->count; i > 0 && ok; --i)
            ok = ContentDirectory_MakeResDidlFromDB(res->items[i - 1], doc) == 0;
        // The array is released even when a resource could not be written, because the failure
        // only ends the loop.
        DataBaseItemArray_Terminate(res);
    }
    ok = ok && ContentDirectory_DidlAddOtherTag(record, doc) == 0 && didlDbOk(DIDL_AppendString(doc, "</item>"));
    return didlDbFinish(doc, before, ok);
}
