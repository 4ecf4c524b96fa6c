// The SearchCriteria tree evaluated over the server's in-memory keyed database: relations pick
// property records below a container's objects (and, recursively, its sub-containers), logical
// nodes combine the objects those records belong to.

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DMS_Search.h"
#include "dms/dlna/DLNA_Date.h"
#include "dms/memdb/DLNA_DataBase.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

const uint32_t kSearchEvalResFirst = 34; // res@size .. res@importUri hang below "res" records
const uint32_t kSearchEvalResLast = 44;
// The number an object's type record holds when the object is a container.
const int32_t kSearchEvalContainerType = 1;

struct SearchEvalContext {
    DataBase *db;
    const SearchCaps *caps;
    std::set<int32_t> visited; // containers already evaluated for the current relation
};

// Takes null, so callers can release a set that was not made without a test of their own.
void searchEvalFree(DBDicIter *set)
{
    if (set)
        set->ops->terminate(set);
}

// Accepts the text only when all of it is a decimal number within 32 bits: "12" passes, while
// "12a" and an empty text do not.
bool searchEvalNumber(const char *text, int32_t *out)
{
    if (!text || !*text)
        return false;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // would be taken for its own.
    errno = 0;
    char *end = nullptr;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool searchEvalSearchable(uint32_t property, const SearchCaps *caps)
{
    return !caps || Server_GetSearchCapabilitiesEnable(static_cast<int32_t>(property), caps) != 0;
}

// a gets b's entries (b is released); either may be null.
DBDicIter *searchEvalUnite(DBDicIter *a, DBDicIter *b)
{
    // Null counts as an empty set, so the other set is handed on as it is, together with its
    // ownership.
    if (!a)
        return b;
    if (b) {
        DataBaseKey_GetUnion(a, b);
        searchEvalFree(b);
    }
    return a;
}

// The top-level records of a set (the set is released).
DBDicIter *searchEvalObjects(DBDicIter *set, DataBase *db)
{
    if (!set)
        return nullptr;
    // The set passed in is gone after this, so callers must go on with the returned one only.
    DBDicIter *roots = DataBase_MakeRootItemIter(set, db);
    searchEvalFree(set);
    return roots;
}

// The objects whose parent is the container.
DBDicIter *searchEvalChildren(int32_t container, DataBase *db)
{
    // The lookup finds the parent number records that hold this container's number; the step up to
    // their top-level records gives the objects themselves.
    return searchEvalObjects(DataBase_FindInt32KeyItem(CDS_PROP_PARENT_ID, container, db), db);
}

bool searchEvalIsContainer(const DataBaseItem *object)
{
    const DataBaseItem *type = DataBase_GetSubItem(CDS_PROP_TYPE, object);
    // An object without a type record is not a container. The key type is tested before the value
    // because the value's members are read according to it.
    return type && type->key->keyType == DB_KEY_INT32 && type->key->value.int32 == kSearchEvalContainerType;
}

// ---- comparators: called with the searched key first, an entry's key second; 0 is a match ----

// A stored number, widened; a dc:date stored as text is read as its time base.
bool searchEvalStored(const DataBaseKey *k, int64_t *out)
{
    switch (k->keyType) {
    case DB_KEY_INT32:
        *out = k->value.int32;
        return true;
    case DB_KEY_UINT32:
        *out = k->value.uint32;
        return true;
    case DB_KEY_INT64:
        *out = k->value.int64;
        return true;
    case DB_KEY_STRING:
        // Only the date property has texts that can be read as numbers; other texts are reported
        // as not comparable.
        if (k->attribute == CDS_PROP_DATE && k->value.text) {
            DateRecord date;
            *out = Util_ParseDateTimeBase(k->value.text, &date);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// -1, 0 or 1 for entry against searched; false when they cannot be compared. Sizes are unsigned.
bool searchEvalOrder(const DataBaseKey *searched, const DataBaseKey *entry, int *order)
{
    int64_t value = 0;
    // The searched key has to be 64 bits wide, as searchEvalFilter makes it; the entry may have a
    // narrower type and is widened.
    if (searched->keyType != DB_KEY_INT64 || !searchEvalStored(entry, &value))
        return false;
    const int64_t wanted = searched->value.int64;
    if (entry->attribute == CDS_PROP_RES_SIZE) {
        // A size with the top bit set is negative as a signed number. Compared unsigned, a stored
        // -1 counts as the largest size and lies above a searched 100.
        const auto a = static_cast<uint64_t>(value), b = static_cast<uint64_t>(wanted);
        *order = (a > b) - (a < b);
    } else {
        *order = (value > wanted) - (value < wanted);
    }
    return true;
}

// This and the five comparators below return 0 for a match and 1 otherwise. An entry that cannot
// be compared matches none of them.
int searchEvalIntEqual(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o == 0 ? 0 : 1;
}
// The test of the return value matters here: without it an entry that cannot be compared would
// have to count as either equal or different, and now it is neither.
int searchEvalIntDifferent(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o != 0 ? 0 : 1;
}
// The order is that of the entry against the searched number: for a search of "> 1000" a stored
// 2000 gives 1 and matches, a stored 1000 gives 0 and does not.
int searchEvalIntGreater(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o > 0 ? 0 : 1;
}
int searchEvalIntGreaterOrEqual(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o >= 0 ? 0 : 1;
}
int searchEvalIntLess(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o < 0 ? 0 : 1;
}
int searchEvalIntLessOrEqual(const DataBaseKey *s, const DataBaseKey *e)
{
    int o = 0;
    return searchEvalOrder(s, e, &o) && o <= 0 ? 0 : 1;
}

// The class code named by the searched text, or a class under it ("object.item" takes in
// "object.item.audioItem.musicTrack"); an unknown name matches nothing.
int searchEvalDerivedFrom(const DataBaseKey *s, const DataBaseKey *e)
{
    if (s->keyType != DB_KEY_STRING || !s->value.text || e->keyType != DB_KEY_INT32)
        return 1;
    const int32_t code = e->value.int32;
    // The code is used as an index into the class name table, so it is checked first; 0 is refused
    // as well.
    if (code <= 0 || code >= CDS_CLASS_COUNT)
        return 1;
    const char *name = GLOBAL_CDS_CLASS_NAME_STRING[code];
    const size_t n = strlen(s->value.text);
    // The character after the prefix must end the name or be a dot, so "object.item.audio" does
    // not take in "object.item.audioItem". Reading name[n] stays within the name because its first
    // n characters matched.
    return strncmp(name, s->value.text, n) == 0 && (name[n] == '\0' || name[n] == '.') ? 0 : 1;
}

// The class code equal to the one the searched text names (0 for a name not in the table).
int searchEvalClassEqual(const DataBaseKey *s, const DataBaseKey *e)
{
    if (s->keyType != DB_KEY_STRING || e->keyType != DB_KEY_INT32)
        return 1;
    return CDS_ObjectClassFind(s->value.text, GLOBAL_CDS_CLASS_NAME_STRING, CDS_CLASS_COUNT) == e->value.int32 ? 0 : 1;
}

// Null means that texts have no such operator; searchEvalFilter then gives no result.
DataBaseKeyComparator searchEvalTextComparator(int32_t opcode)
{
    switch (opcode) {
    case SEARCH_OP_EQUAL:
        return DataBaseKey_CompareEqual;
    case SEARCH_OP_NOT_EQUAL:
        return DataBaseKey_CompareDifferent;
    case SEARCH_OP_CONTAINS:
        return DataBaseKey_CompareContains;
    case SEARCH_OP_DOES_NOT_CONTAIN:
        return DataBaseKey_CompareNotContains;
    default:
        return nullptr; // ordering of texts is not offered
    }
}

// Offers the six comparisons only; "contains", "doesNotContain" and "derivedfrom" on a number give
// null.
DataBaseKeyComparator searchEvalNumberComparator(int32_t opcode)
{
    switch (opcode) {
    case SEARCH_OP_EQUAL:
        return searchEvalIntEqual;
    case SEARCH_OP_NOT_EQUAL:
        return searchEvalIntDifferent;
    case SEARCH_OP_GE:
        return searchEvalIntGreaterOrEqual;
    case SEARCH_OP_GT:
        return searchEvalIntGreater;
    case SEARCH_OP_LE:
        return searchEvalIntLessOrEqual;
    case SEARCH_OP_LT:
        return searchEvalIntLess;
    default:
        return nullptr;
    }
}

// The records of candidates that the relation keeps (candidates stay); null when the relation
// cannot be evaluated.
DBDicIter *searchEvalFilter(DBDicIter *candidates, const SearchNode *relation, DataBase *db)
{
    // first can be used without a test because searchEvalRelationUsable has been passed on each
    // way here.
    const uint32_t property = static_cast<uint32_t>(relation->first->number);
    const SearchNode *value = relation->second;
    if (!value || value->kind != SEARCH_NODE_VALUE)
        return nullptr;
    DataBaseKey *key = nullptr;
    DataBaseKeyComparator comparator = nullptr;
    // Classes are stored as number codes but searched by name, so they need comparators that
    // translate between the two. Only equality and derivation are offered; another operator on a
    // class leaves the comparator null.
    if (property == CDS_PROP_CLASS && value->valueType == SEARCH_VALUE_TEXT) {
        key = DataBaseKey_CreateStrKey(property, value->text);
        comparator = relation->opcode == SEARCH_OP_EQUAL          ? searchEvalClassEqual
                     : relation->opcode == SEARCH_OP_DERIVED_FROM ? searchEvalDerivedFrom
                                                                  : nullptr;
    } else if (value->valueType == SEARCH_VALUE_TEXT) {
        key = DataBaseKey_CreateStrKey(property, value->text);
        comparator = searchEvalTextComparator(relation->opcode);
    } else if (value->valueType == SEARCH_VALUE_INTEGER) {
        // Dates arrive here too, since the parser has already turned their text into a number.
        key = DataBaseKey_CreateInt64Key(property, value->number);
        comparator = searchEvalNumberComparator(relation->opcode);
    }
    // A value the parser left without a type, as for a property the server does not search, has
    // neither key nor comparator and so ends as null.
    DBDicIter *kept = key && comparator ? DataBase_FindItemInIter(key, comparator, candidates, db) : nullptr;
    // The key serves this one lookup and is released whether or not anything was found.
    DataBaseKey_Terminate(key);
    return kept;
}

bool searchEvalIsRes(uint32_t property)
{
    // Both ends belong to the range.
    return property >= kSearchEvalResFirst && property <= kSearchEvalResLast;
}

// The property's records below the objects (below their res records for the res@ properties).
DBDicIter *searchEvalPropertyRecords(uint32_t property, DBDicIter *objects, DataBase *db)
{
    if (!searchEvalIsRes(property))
        return DataBase_MakeSubItemIter(property, objects, db);
    // Two steps down: from the objects to their res records, then from those to the property.
    // Looking directly below the objects would miss these properties, as they hang one level
    // deeper.
    DBDicIter *res = DataBase_MakeSubItemIter(CDS_PROP_RES, objects, db);
    DBDicIter *records = res ? DataBase_MakeSubItemIter(property, res, db) : nullptr;
    searchEvalFree(res);
    return records;
}

int searchEvalSameKey(const DataBaseKey *s, const DataBaseKey *e)
{
    // Compares addresses, not values, so a lookup with an entry's own key finds that very record
    // and not another one with an equal value.
    return s == e ? 0 : 1;
}

// A copy of the entries of set that keep accepts, looked up by their own keys.
template <typename Keep> DBDicIter *searchEvalSubset(DBDicIter *set, DataBase *db, Keep keep)
{
    DBDicIter *result = nullptr;
    // The entries lie between the two sentinels head and tail, which carry no record to look at.
    for (DBDicIterNode *n = set->head.next; n != &set->tail; n = n->next) {
        if (!keep(n->entry->item))
            continue;
        // Gives a set with this one entry, which is then united with the result. The source set
        // stays as it was, and the result stays null when nothing is kept.
        DBDicIter *one = DataBase_FindItemInIter(n->entry->key, searchEvalSameKey, set, db);
        result = searchEvalUnite(result, one);
    }
    return result;
}

// exists true: the objects that carry the property; false: those that do not.
DBDicIter *searchEvalExists(DBDicIter *objects, const SearchNode *relation, DataBase *db)
{
    const uint32_t property = static_cast<uint32_t>(relation->first->number);
    const bool wanted = relation->second->number != 0;
    // Works on the objects and not on property records, because an object that lacks the property
    // has no record by which "exists false" could find it.
    return searchEvalSubset(objects, db, [&](const DataBaseItem *object) {
        bool has = false;
        if (!searchEvalIsRes(property)) {
            has = DataBase_GetSubItem(property, object) != nullptr;
        } else {
            // One res record with the property is enough: of an object with two, where only the
            // second has a size, it is said that the size exists.
            for (const DataBaseItemNode *r = object->subItems; r && !has; r = r->next)
                has = r->item->key->attribute == CDS_PROP_RES && DataBase_GetSubItem(property, r->item) != nullptr;
        }
        return has == wanted;
    });
}

// Declared ahead because it and searchEvalSubContainers call each other, one going through a
// container's own level and the other through the levels below.
DBDicIter *searchEvalRelationIn(int32_t container, const SearchNode *relation, SearchEvalContext &ctx);

DBDicIter *searchEvalSubContainers(int32_t container, const SearchNode *relation, SearchEvalContext &ctx)
{
    DBDicIter *children = searchEvalChildren(container, ctx.db);
    if (!children)
        return nullptr;
    DBDicIter *result = nullptr;
    for (DBDicIterNode *n = children->head.next; n != &children->tail; n = n->next) {
        const DataBaseItem *child = n->entry->item;
        // The child's own key is its object number, which serves as the container number one level
        // down, so it must be a 32-bit integer.
        if (!searchEvalIsContainer(child) || child->key->keyType != DB_KEY_INT32)
            continue;
        result = searchEvalUnite(result, searchEvalRelationIn(child->key->value.int32, relation, ctx));
    }
    searchEvalFree(children);
    return result;
}

// The relation at the container's own level, united with its sub-containers'.
DBDicIter *searchEvalRelationIn(int32_t container, const SearchNode *relation, SearchEvalContext &ctx)
{
    // The container is entered before any of its children are looked at; otherwise a loop of
    // parents would recurse without end.
    if (!ctx.visited.insert(container).second)
        return nullptr; // a container met twice (a loop of parent numbers) adds nothing
    DBDicIter *own = nullptr;
    if (DBDicIter *children = searchEvalChildren(container, ctx.db)) {
        // second is not null here, as searchEvalRelationUsable was checked before the descent
        // began.
        const bool boolean = relation->second->kind == SEARCH_NODE_BOOLEAN;
        if (boolean || relation->opcode == SEARCH_OP_EXISTS) {
            // exists takes true or false; any other operator with them, or exists with a text,
            // selects nothing
            own = boolean && relation->opcode == SEARCH_OP_EXISTS ? searchEvalExists(children, relation, ctx.db)
                                                                  : nullptr;
        } else if (DBDicIter *candidates = searchEvalPropertyRecords(
                       static_cast<uint32_t>(relation->first->number), children, ctx.db)) {
            // Null here only means that this level adds nothing; the sub-containers are still
            // searched and united below.
            own = searchEvalFilter(candidates, relation, ctx.db);
            searchEvalFree(candidates);
        }
        searchEvalFree(children);
    }
    return searchEvalUnite(own, searchEvalSubContainers(container, relation, ctx));
}

// Guards the descent: the functions below it read first and second without testing them. A
// relation that the parser left without a value is turned away here.
bool searchEvalRelationUsable(const SearchNode *relation, const SearchCaps *caps)
{
    return relation && relation->first && relation->first->kind == SEARCH_NODE_PROPERTY && relation->second &&
           searchEvalSearchable(static_cast<uint32_t>(relation->first->number), caps);
}

DBDicIter *searchEvalNode(int32_t container, const SearchNode *node, DataBase *db, const SearchCaps *caps)
{
    if (!node)
        return nullptr;
    switch (node->kind) {
    case SEARCH_NODE_ROOT:
        // Only the first operand of the root is evaluated. A text that starts with "*" leaves the
        // root without one, and the result is null.
        return searchEvalNode(container, node->first, db, caps);
    case SEARCH_NODE_RELATION: {
        if (!searchEvalRelationUsable(node, caps))
            return nullptr;
        // Each relation starts with an empty visited set, so both sides of a logical node search
        // the same containers.
        SearchEvalContext ctx{db, caps, {}};
        return searchEvalRelationIn(container, node, ctx);
    }
    case SEARCH_NODE_LOGICAL: {
        // Both sides are brought to object records first. A title record and a date record of the
        // same object are different records, so intersecting them directly would find nothing in
        // common.
        DBDicIter *a = searchEvalObjects(searchEvalNode(container, node->first, db, caps), db);
        DBDicIter *b = searchEvalObjects(searchEvalNode(container, node->second, db, caps), db);
        if (node->opcode == SEARCH_OP_AND) {
            // A side without a result makes the whole "and" empty; the other side may still hold a
            // set and has to be released.
            if (!a || !b) {
                searchEvalFree(a);
                searchEvalFree(b);
                return nullptr;
            }
            // Narrows a in place, so a is the result and only b is released.
            DataBaseKey_GetIntersection(a, b);
            searchEvalFree(b);
            return a;
        }
        // For "or", a side that gave null leaves the other side's objects as the result.
        return searchEvalUnite(a, b);
    }
    default:
        return nullptr;
    }
}

} // namespace

DBDicIter *Search_SearchProcess(const char *containerId, const SearchNode *node, DataBase *database,
                                const SearchCaps *caps)
{
    int32_t container = 0;
    // A container id that is not a plain 32-bit number gives null before the tree is looked at.
    if (!database || !searchEvalNumber(containerId, &container))
        return nullptr;
    return searchEvalNode(container, node, database, caps);
}

DBDicIter *Search_GetSearchIter(const char *containerId, const SearchNode *relation, DataBase *database,
                                const SearchCaps *caps)
{
    int32_t container = 0;
    if (!database || !searchEvalNumber(containerId, &container) || !searchEvalRelationUsable(relation, caps) ||
        relation->kind != SEARCH_NODE_RELATION)
        return nullptr;
    // The starting container counts as visited from the outset, so its own level is left out even
    // if a loop of parents leads back to it.
    SearchEvalContext ctx{database, caps, {container}};
    return searchEvalSubContainers(container, relation, ctx);
}

// Counts the open groups from the given token on. For "(a(b))" the tokens have the indexes 0 to 5:
// from 0 the depth goes 1, 2, 1, 0 and the answer is 5, from 2 the answer is 4.
int32_t Search_GetEndIndexOfGroup(const TokenList *tokens, int32_t open)
{
    if (!tokens || open < 0 || open >= tokens->count || tokens->tokens[open].kind != TOKEN_OPEN)
        return -1;
    int32_t depth = 0;
    for (int32_t i = open; i < tokens->count; ++i) {
        if (tokens->tokens[i].kind == TOKEN_OPEN)
            ++depth;
        else if (tokens->tokens[i].kind == TOKEN_CLOSE && --depth == 0)
            return i;
    }
    // The tokens ran out while the group was still open.
    return -1;
}

int32_t Search_CheckProperty(const Token *token)
{
    // Only bare words can name a property; a quoted text with the same letters is a value and
    // gives 0.
    if (!token || token->kind != TOKEN_WORD || !token->text)
        return 0;
    return CDS_GetItemInfoType(token->text);
}
