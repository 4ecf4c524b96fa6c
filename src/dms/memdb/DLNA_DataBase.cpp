/*
 * Keeps items in memory as trees and indexes them by attribute, with one dictionary per attribute
 * that is created when its first indexed item is added. An indexed item is owned by its dictionary
 * and may also hang under a parent; an unindexed one is reachable only through the tree. Searches
 * pick the dictionary by attribute and key type and return a new set of borrowed entry references,
 * which the caller terminates. Such sets can then be narrowed, mapped to roots or sub-items,
 * combined and sorted. A set must not be followed to an item that has since been removed.
 */
#include "dms/memdb/DLNA_DataBase.h"

#include "dms/debug/ZLT_Error.h"
#include "dms/memdb/DataBaseInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- attributes ----

static int compareAttributeIds(const void *a, const void *b)
{
    // The map hands over pointers to its keys. Attributes are unsigned elsewhere and read as
    // signed here, so ids from 0x80000000 up sort before the small ones; equality, which lookups
    // depend on, is not affected.
    const int32_t x = *static_cast<const int32_t *>(a);
    const int32_t y = *static_cast<const int32_t *>(b);
    return (x > y) - (x < y);
}

static void destroyValueDic(void *element)
{
    DataBaseValueDic *dic = static_cast<DataBaseValueDic *>(element);
    if (!dic)
        return;
    // Ending the dictionary destroys its items through DataBaseItem_Terminate. An item there may
    // have its parent or sub-items in another attribute's dictionary; its destruction cuts those
    // links on both sides, so the order in which dictionaries are ended does not matter.
    DBDictionary_Terminate(dic->dictionary);
    free(dic);
}

DataBase *DataBase_Create(int32_t, int32_t)
{
    DataBase *database = static_cast<DataBase *>(calloc(1, sizeof(DataBase)));
    if (!database)
        return nullptr;
    database->attributes = LinearListMap_Create(compareAttributeIds, destroyValueDic);
    if (!database->attributes) {
        free(database);
        return nullptr;
    }
    return database;
}

void DataBase_Terminate(DataBase *database)
{
    if (!database)
        return;
    database->attributes->ops->terminate(database->attributes);
    free(database);
}

int DataBase_Clear(DataBase *database)
{
    if (!database)
        return ZLT_ERR_NULL_PARAM;
    return database->attributes->ops->clear(database->attributes);
}

DataBaseValueDic *DataBase_GetAttribute(uint32_t attribute, const DataBase *database)
{
    if (!database)
        return nullptr;
    return static_cast<DataBaseValueDic *>(
        database->attributes->ops->find(&attribute, nullptr, database->attributes));
}

// Fixes the key type of the attribute for as long as it is registered. The dictionary gets
// DataBaseItem_Terminate as its destructor, so removing an entry also destroys the item and its
// key.
DataBaseValueDic *DataBase_CreateNewAttribute(uint32_t attribute, uint32_t keyType, DataBase *database)
{
    if (!database || keyType < DB_KEY_STRING || keyType > DB_KEY_INT64)
        return nullptr;
    DataBaseValueDic *dic = static_cast<DataBaseValueDic *>(calloc(1, sizeof(DataBaseValueDic)));
    if (!dic)
        return nullptr;
    dic->keyType = keyType;
    dic->attribute = attribute;
    dic->dictionary = DBDictionary_Create(DataBaseKey_CompareEqual, DataBaseItem_Terminate);
    // The map key is the address of the field inside dic, so it stays valid as long as the element
    // itself.
    if (!dic->dictionary ||
        database->attributes->ops->add(&dic->attribute, dic, database->attributes) != ZLT_ERR_NONE) {
        // The dictionary may be null here, which DBDictionary_Terminate accepts.
        DBDictionary_Terminate(dic->dictionary);
        free(dic);
        return nullptr;
    }
    return dic;
}

// The attribute's dictionary when it is registered with that key type.
static DBDictionary *dictionaryFor(uint32_t attribute, uint32_t keyType, const DataBase *database)
{
    // An unregistered attribute or another key type gives null, and the dictionary searches pass
    // that on. Their callers can thus get null where a registered attribute without matches would
    // give an empty set.
    const DataBaseValueDic *dic = DataBase_GetAttribute(attribute, database);
    return dic && dic->keyType == keyType ? dic->dictionary : nullptr;
}

// ---- items ----

DataBaseItem *DataBaseItem_Create(DataBaseKey *key, DataBaseItem *parent)
{
    // The item takes over the key on success; on null it stays with the caller. Passing a parent
    // sets only the upward pointer, and DataBaseItem_AddSubItem is what puts the item in the
    // parent's list.
    if (!key)
        return nullptr;
    DataBaseItem *item = static_cast<DataBaseItem *>(calloc(1, sizeof(DataBaseItem)));
    if (!item)
        return nullptr;
    item->key = key;
    item->parent = parent;
    return item;
}

// Puts the item at the front, so a parent lists its newest sub-item first: adding A, B, C gives C,
// B, A. No earlier parent is unlinked, so the item must not already be in another list.
int DataBaseItem_AddSubItem(DataBaseItem *item, DataBaseItem *parent)
{
    if (!item || !parent)
        return ZLT_ERR_NULL_PARAM;
    DataBaseItemNode *node = static_cast<DataBaseItemNode *>(malloc(sizeof(DataBaseItemNode)));
    if (!node)
        return ZLT_ERR_MEMORY;
    node->item = item;
    node->next = parent->subItems;
    parent->subItems = node;
    item->parent = parent;
    return ZLT_ERR_NONE;
}

static void unlinkFromParent(DataBaseItem *item)
{
    if (!item->parent)
        return;
    // Walks the links instead of the nodes, so removing the first sub-item rewrites the parent's
    // subItems by the same assignment that bridges a gap further on.
    for (DataBaseItemNode **link = &item->parent->subItems; *link; link = &(*link)->next) {
        if ((*link)->item == item) {
            DataBaseItemNode *node = *link;
            *link = node->next;
            free(node);
            break;
        }
    }
    item->parent = nullptr;
}

// Destroys an item, its key and its unindexed descendants. Indexed sub-items survive as roots,
// because their own dictionary still owns them.
void DataBaseItem_Terminate(DataBaseItem *item)
{
    if (!item)
        return;
    // Only an item destroyed directly still has an entry; when the dictionary starts the removal,
    // it has already unlinked the entry and cleared this pointer.
    if (item->entry)
        DBDictionary_UnlinkEntry(item->entry);
    unlinkFromParent(item);
    DataBaseItemNode *node = item->subItems;
    // The list is taken off the item before the walk. With each sub-item's parent cleared as well,
    // the recursive call does not search or change the list being freed here.
    item->subItems = nullptr;
    while (node) {
        DataBaseItemNode *following = node->next;
        DataBaseItem *sub = node->item;
        sub->parent = nullptr; // already off this list
        if (!sub->indexed)
            DataBaseItem_Terminate(sub);
        free(node);
        node = following;
    }
    // The key goes after the entry is unlinked, since a dictionary entry uses the same key object.
    DataBaseKey_Terminate(item->key);
    free(item);
}

// Adds an item that searches can find. On success the item owns the key; on null the caller must
// still free it, as addIndexed does.
DataBaseItem *DataBase_AddNewItem(DataBaseKey *key, DataBaseItem *parent, DataBase *database)
{
    if (!key || !database)
        return nullptr;
    // The first key of an attribute decides its type. If attribute 7 was first added with an int32
    // key, a later string key for 7 is refused by the type check below.
    DataBaseValueDic *dic = DataBase_GetAttribute(key->attribute, database);
    if (!dic)
        dic = DataBase_CreateNewAttribute(key->attribute, key->keyType, database);
    if (!dic || dic->keyType != key->keyType)
        return nullptr;
    DataBaseItem *item = DataBaseItem_Create(key, parent);
    if (!item)
        return nullptr;
    item->entry = DBDictionary_Add(key, item, dic->dictionary);
    // Linking to the parent comes after indexing, so a failure here means that the item is not in
    // the parent's list and only the entry has to be undone.
    if (!item->entry || (parent && DataBaseItem_AddSubItem(item, parent) != ZLT_ERR_NONE)) {
        if (item->entry)
            DBDictionary_UnlinkEntry(item->entry);
        item->parent = nullptr;
        // A plain free is needed, because DataBaseItem_Terminate would also release the key.
        free(item); // the caller keeps the key
        return nullptr;
    }
    // From here on DataBaseItem_Terminate of the parent leaves this item to its dictionary.
    item->indexed = 1;
    return item;
}

// Adds an indexed item for a new key, or frees the key when that fails.
static DataBaseItem *addIndexed(DataBaseKey *key, DataBaseItem *parent, DataBase *database)
{
    // The key is null when its creation failed, which includes a null string value in
    // DataBase_AddNewStrKeyItem.
    if (!key)
        return nullptr;
    DataBaseItem *item = database ? DataBase_AddNewItem(key, parent, database) : nullptr;
    if (!item)
        DataBaseKey_Terminate(key);
    return item;
}

DataBaseItem *DataBase_AddNewStrKeyItem(uint32_t attribute, const char *value, DataBaseItem *parent,
                                        DataBase *database)
{
    return addIndexed(DataBaseKey_CreateStrKey(attribute, value), parent, database);
}

DataBaseItem *DataBase_AddNewInt32KeyItem(uint32_t attribute, int32_t value, DataBaseItem *parent,
                                          DataBase *database)
{
    return addIndexed(DataBaseKey_CreateInt32Key(attribute, value), parent, database);
}

DataBaseItem *DataBase_AddNewUInt32KeyItem(uint32_t attribute, uint32_t value, DataBaseItem *parent,
                                           DataBase *database)
{
    return addIndexed(DataBaseKey_CreateUInt32Key(attribute, value), parent, database);
}

DataBaseItem *DataBase_AddNewInt64KeyItem(uint32_t attribute, int64_t value, DataBaseItem *parent,
                                          DataBase *database)
{
    return addIndexed(DataBaseKey_CreateInt64Key(attribute, value), parent, database);
}

// Takes over the key in every case, freeing it when no item results. The database is only required
// to be present; the item is not recorded in it. Without a parent the returned item belongs to the
// caller, who must end it or attach it to a tree.
static DataBaseItem *addUnindexed(DataBaseKey *key, DataBaseItem *parent, DataBase *database)
{
    if (!key || !database) {
        DataBaseKey_Terminate(key);
        return nullptr;
    }
    // The parent is left out until the link succeeds, so the failure path below can terminate the
    // item without searching a list it never joined.
    DataBaseItem *item = DataBaseItem_Create(key, nullptr);
    if (!item) {
        DataBaseKey_Terminate(key);
        return nullptr;
    }
    if (parent && DataBaseItem_AddSubItem(item, parent) != ZLT_ERR_NONE) {
        DataBaseItem_Terminate(item);
        return nullptr;
    }
    return item;
}

DataBaseItem *DataBase_AddUnindexdStrKeyItem(uint32_t attribute, const char *value, DataBaseItem *parent,
                                             DataBase *database)
{
    return addUnindexed(DataBaseKey_CreateStrKey(attribute, value), parent, database);
}

DataBaseItem *DataBase_AddUnindexdInt32KeyItem(uint32_t attribute, int32_t value, DataBaseItem *parent,
                                               DataBase *database)
{
    return addUnindexed(DataBaseKey_CreateInt32Key(attribute, value), parent, database);
}

DataBaseItem *DataBase_AddUnindexdInt64KeyItem(uint32_t attribute, int64_t value, DataBaseItem *parent,
                                               DataBase *database)
{
    return addUnindexed(DataBaseKey_CreateInt64Key(attribute, value), parent, database);
}

// Removing an indexed item goes through its dictionary, which unlinks the entry and then destroys
// the item. An unindexed item has no entry and is destroyed directly. In both cases its indexed
// sub-items stay findable.
int DataBase_RemoveItem(DataBaseItem *item, DataBase *database)
{
    if (!item || !database)
        return ZLT_ERR_NULL_PARAM;
    if (!item->indexed) {
        DataBaseItem_Terminate(item);
        return ZLT_ERR_NONE;
    }
    DataBaseValueDic *dic = DataBase_GetAttribute(item->key->attribute, database);
    if (!dic)
        return ZLT_ERR_NOT_EXIST;
    return DBDictionary_Remove(item, dic->dictionary);
}

// ---- finding ----

DBDicIter *DataBase_FindKeyItem(const DataBaseKey *key, DataBase *database)
{
    if (!key || !database)
        return nullptr;
    // Returns every entry of the attribute. The key supplies only the attribute and the type, and
    // its value is not compared.
    return DBDictionary_GetIter(dictionaryFor(key->attribute, key->keyType, database));
}

DBDicIter *DataBase_FindItem(const DataBaseKey *key, DataBaseKeyComparator comparator, DataBase *database)
{
    if (!key || !database)
        return nullptr;
    return DBDictionary_Find(key, comparator, dictionaryFor(key->attribute, key->keyType, database));
}

// Builds a new set and leaves the given one unchanged, keeping its order and repeated references.
// With a comparator given, the key's attribute plays no part: int32 value 3 also matches an entry
// of another attribute whose int32 key is 3. Without one, the attribute's dictionary supplies the
// comparator.
DBDicIter *DataBase_FindItemInIter(const DataBaseKey *key, DataBaseKeyComparator comparator, DBDicIter *set,
                                   DataBase *database)
{
    if (!key || !set || !database)
        return nullptr;
    if (!comparator) {
        const DBDictionary *dictionary = dictionaryFor(key->attribute, key->keyType, database);
        comparator = dictionary ? dictionary->comparator : nullptr;
    }
    DBDicIter *result = DBDicIter_Create();
    for (DBDicIterNode *n = set->head.next; result && n != &set->tail; n = n->next) {
        // If the attribute has no dictionary for this key type either, the match falls back to the
        // identity of the key object.
        const bool match = comparator ? comparator(key, n->entry->key) == 0 : n->entry->key == key;
        if (match && DBDicIter_Append(result, n->entry) != ZLT_ERR_NONE) {
            result->ops->terminate(result);
            return nullptr;
        }
    }
    return result;
}

// Finders by a value: the key lives for the one search.
template <typename Make, typename V>
static DBDicIter *findBy(Make make, uint32_t attribute, V value, DataBaseKeyComparator comparator, DBDicIter *set,
                         DataBase *database)
{
    if (!database)
        return nullptr;
    DataBaseKey *key = make(attribute, value);
    if (!key)
        return nullptr;
    DBDicIter *result = set ? DataBase_FindItemInIter(key, comparator, set, database)
                            : DataBase_FindItem(key, comparator, database);
    // The key can go now because the result refers to stored entries, which have keys of their
    // own.
    DataBaseKey_Terminate(key);
    return result;
}

#define DICTIONARY_FINDER(name, make, type, comparator)                                                         \
    DBDicIter *name(uint32_t attribute, type value, DataBase *database)                                         \
    {                                                                                                            \
        return findBy(make, attribute, value, comparator, nullptr, database);                                   \
    }

// The null test must stay in front: findBy takes a null set as a request to search the whole
// dictionary, so a failed earlier step would otherwise widen the search instead of giving null.
#define SET_FINDER(name, make, type, comparator)                                                                \
    DBDicIter *name(uint32_t attribute, type value, DBDicIter *set, DataBase *database)                         \
    {                                                                                                            \
        return set ? findBy(make, attribute, value, comparator, set, database) : nullptr;                       \
    }

// The key maker also decides the type: a dictionary finder gives null if the attribute is
// registered with another one. The int32 range finders relate the stored value to the searched
// one. Searching 5 among 4, 5 and 6, Great keeps 6, GreatThen keeps 5 and 6, Less keeps 4, and
// LessThen keeps 4 and 5.
DICTIONARY_FINDER(DataBase_FindStrKeyItem, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareEqual)
DICTIONARY_FINDER(DataBase_FindInt32KeyItem, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareEqual)
DICTIONARY_FINDER(DataBase_FindUInt32KeyItem, DataBaseKey_CreateUInt32Key, uint32_t, DataBaseKey_CompareEqual)
DICTIONARY_FINDER(DataBase_FindInt64KeyItem, DataBaseKey_CreateInt64Key, int64_t, DataBaseKey_CompareEqual)
DICTIONARY_FINDER(DataBase_FindDiffStrKeyItem, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareDifferent)
DICTIONARY_FINDER(DataBase_FindContainedStr, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareContains)
DICTIONARY_FINDER(DataBase_FindNotContainedStr, DataBaseKey_CreateStrKey, const char *,
                  DataBaseKey_CompareNotContains)

SET_FINDER(DataBase_FindStrInIter, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareEqual)
SET_FINDER(DataBase_FindInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareEqual)
SET_FINDER(DataBase_FindUInt32InIter, DataBaseKey_CreateUInt32Key, uint32_t, DataBaseKey_CompareEqual)
SET_FINDER(DataBase_FindInt64InIter, DataBaseKey_CreateInt64Key, int64_t, DataBaseKey_CompareEqual)
SET_FINDER(DataBase_FindSameInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareEqual)
SET_FINDER(DataBase_FindDiffStrInIter, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareDifferent)
SET_FINDER(DataBase_FindDiffInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareDifferent)
SET_FINDER(DataBase_FindDiffUInt32InIter, DataBaseKey_CreateUInt32Key, uint32_t, DataBaseKey_CompareDifferent)
SET_FINDER(DataBase_FindDiffInt64InIter, DataBaseKey_CreateInt64Key, int64_t, DataBaseKey_CompareDifferent)
SET_FINDER(DataBase_FindGreatInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareGreater)
SET_FINDER(DataBase_FindGreatThenInt32InIter, DataBaseKey_CreateInt32Key, int32_t,
           DataBaseKey_CompareGreaterOrEqual)
SET_FINDER(DataBase_FindLessInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareLess)
SET_FINDER(DataBase_FindLessThenInt32InIter, DataBaseKey_CreateInt32Key, int32_t, DataBaseKey_CompareLessOrEqual)
SET_FINDER(DataBase_FindGreatThenStrInIter, DataBaseKey_CreateStrKey, const char *,
           DataBaseKey_CompareStrGreaterOrEqual)
SET_FINDER(DataBase_FindLessThenStrInIter, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareStrLessOrEqual)
SET_FINDER(DataBase_FindContainedStrInIter, DataBaseKey_CreateStrKey, const char *, DataBaseKey_CompareContains)
SET_FINDER(DataBase_FindNotContainedStrInIter, DataBaseKey_CreateStrKey, const char *,
           DataBaseKey_CompareNotContains)

// ---- mapping and combining result sets ----

// A new set of the entries each reference of set maps to through pick (which appends them).
template <typename Pick> static DBDicIter *mapSet(DBDicIter *set, DataBase *database, Pick pick)
{
    if (!set || !database)
        return nullptr;
    DBDicIter *result = DBDicIter_Create();
    for (DBDicIterNode *n = set->head.next; result && n != &set->tail; n = n->next) {
        // False from pick means that an append failed, not that the entry maps to nothing, so the
        // partial result is dropped.
        if (!pick(n->entry, result)) {
            result->ops->terminate(result);
            return nullptr;
        }
    }
    return result;
}

// A condition that does not hold is a success without an append. The entry argument is evaluated
// before the condition is looked at, so callers must be able to form it even when it will not be
// used.
static bool appendWhen(bool condition, DBDicEntry *entry, DBDicIter *result)
{
    return !condition || DBDicIter_Append(result, entry) == ZLT_ERR_NONE;
}

// Keeps entries whose item has a direct sub-item with the attribute. The item's own key and deeper
// levels do not count.
DBDicIter *DataBase_FindItemHasKeyInIter(uint32_t attribute, DBDicIter *set, DataBase *database)
{
    return mapSet(set, database, [attribute](DBDicEntry *e, DBDicIter *result) {
        return appendWhen(DataBase_GetSubItem(attribute, e->item) != nullptr, e, result);
    });
}

DBDicIter *DataBase_FindItemNotHasKeyInIter(uint32_t attribute, DBDicIter *set, DataBase *database)
{
    return mapSet(set, database, [attribute](DBDicEntry *e, DBDicIter *result) {
        return appendWhen(DataBase_GetSubItem(attribute, e->item) == nullptr, e, result);
    });
}

// Replaces each entry by the one of its tree's root, or by itself if it has no parent. Unindexed
// roots are left out because they have no entry to refer to. Nothing is merged: two sub-items of
// one root yield that root twice.
DBDicIter *DataBase_MakeRootItemIter(DBDicIter *set, DataBase *database)
{
    return mapSet(set, database, [](DBDicEntry *e, DBDicIter *result) {
        DataBaseItem *root = DataBase_GetRootItem(e->item);
        return appendWhen(root && root->indexed && root->entry, root ? root->entry : nullptr, result);
    });
}

// One entry may yield several results or none, since all its direct sub-items with the attribute
// are taken, newest first. Unindexed ones are passed over, as a set can refer only to entries.
DBDicIter *DataBase_MakeSubItemIter(uint32_t attribute, DBDicIter *set, DataBase *database)
{
    return mapSet(set, database, [attribute](DBDicEntry *e, DBDicIter *result) {
        for (DataBaseItemNode *n = e->item->subItems; n; n = n->next) {
            DataBaseItem *sub = n->item;
            if (!appendWhen(sub->key->attribute == attribute && sub->indexed && sub->entry, sub->entry, result))
                return false;
        }
        return true;
    });
}

// Narrows a in place to the entries that b also holds and leaves b unchanged. Entries are compared
// by pointer, not by key value, so both sets should refer to the same kind of item, for instance
// after DataBase_MakeRootItemIter. The cost grows with the product of the two sizes.
int DataBaseKey_GetIntersection(DBDicIter *a, DBDicIter *b)
{
    if (!a || !b)
        return ZLT_ERR_NULL_PARAM;
    for (DBDicIterNode *n = a->head.next; n != &a->tail;) {
        // Saved first because removing the node frees it.
        DBDicIterNode *following = n->next;
        if (!DBDicIter_Holds(b, n->entry))
            DBDicIter_RemoveNode(a, n);
        n = following;
    }
    return ZLT_ERR_NONE;
}

// Appends to a what only b holds, leaving b unchanged. Since a is searched again for each node, an
// entry repeated in b is added once: a with 1, 2 and b with 2, 3, 3 gives 1, 2, 3. If memory runs
// out, a keeps what was added so far.
int DataBaseKey_GetUnion(DBDicIter *a, DBDicIter *b)
{
    if (!a || !b)
        return ZLT_ERR_NULL_PARAM;
    if (a == b)
        return ZLT_ERR_NONE;
    for (DBDicIterNode *n = b->head.next; n != &b->tail; n = n->next) {
        if (!DBDicIter_Holds(a, n->entry) && DBDicIter_Append(a, n->entry) != ZLT_ERR_NONE)
            return ZLT_ERR_MEMORY;
    }
    return ZLT_ERR_NONE;
}

// ---- tree access ----

DataBaseItem *DataBase_GetSubItem(uint32_t attribute, const DataBaseItem *item)
{
    // Looks at direct sub-items only. As new ones are put in front, the one added last wins when
    // several share the attribute.
    for (const DataBaseItemNode *n = item ? item->subItems : nullptr; n; n = n->next) {
        if (n->item->key->attribute == attribute)
            return n->item;
    }
    return nullptr;
}

DataBaseItemArray *DataBase_GetSubItems(uint32_t attribute, const DataBaseItem *item)
{
    uint32_t count = 0;
    for (const DataBaseItemNode *n = item ? item->subItems : nullptr; n; n = n->next)
        count += n->item->key->attribute == attribute;
    // Returning here also protects the size below: with no match, the unsigned count - 1 would
    // wrap to 4294967295.
    if (count == 0)
        return nullptr;
    // The structure itself has room for one pointer, hence count - 1 more: three matches need
    // space for two extra.
    DataBaseItemArray *array = static_cast<DataBaseItemArray *>(
        malloc(sizeof(DataBaseItemArray) + (count - 1) * sizeof(DataBaseItem *)));
    if (!array)
        return nullptr;
    array->count = 0;
    for (const DataBaseItemNode *n = item->subItems; n; n = n->next) {
        if (n->item->key->attribute == attribute)
            array->items[array->count++] = n->item;
    }
    return array;
}

// Frees the array only; the items in it still belong to their tree.
void DataBaseItemArray_Terminate(DataBaseItemArray *array)
{
    free(array);
}

// Searches depth first and finishes the subtree of one sub-item before going to the next, so a
// deep match under the first beats a direct match that comes later. The starting item itself is
// not tested.
DataBaseItem *DataBase_GetSubItemRecursively(uint32_t attribute, const DataBaseItem *item)
{
    for (const DataBaseItemNode *n = item ? item->subItems : nullptr; n; n = n->next) {
        if (n->item->key->attribute == attribute)
            return n->item;
        if (DataBaseItem *found = DataBase_GetSubItemRecursively(attribute, n->item))
            return found;
    }
    return nullptr;
}

DataBaseItem *DataBase_GetRootItem(DataBaseItem *item)
{
    while (item && item->parent)
        item = item->parent;
    return item;
}

// ---- sorting ----

namespace {

// Pairs a node with its sort key, found once in advance so that comparisons need not search the
// tree again. The key is borrowed and is null when the tree has none for the attribute.
struct SortPair {
    DBDicIterNode *node;
    const DataBaseKey *key;
};

// Tries the entry's own key, then the root's, then the first one found anywhere below the root.
// Entries of one tree can therefore be sorted by an attribute that is stored in a different
// branch.
const DataBaseKey *sortKeyOf(const DBDicEntry *entry, uint32_t attribute)
{
    if (entry->key->attribute == attribute)
        return entry->key;
    const DataBaseItem *root = DataBase_GetRootItem(entry->item);
    if (!root)
        return nullptr;
    if (root->key->attribute == attribute)
        return root->key;
    const DataBaseItem *below = DataBase_GetSubItemRecursively(attribute, root);
    return below ? below->key : nullptr;
}

// Supplies the strict ordering that std::sort requires. One shared key, or two missing ones, count
// as equal. Differing types are ordered by type first, so DataBaseKey_Order only meets keys of one
// type. The order of pairs with equal keys is not defined.
bool sortsBefore(const SortPair &a, const SortPair &b)
{
    if (a.key == b.key)
        return false;
    if (!a.key || !b.key)
        return a.key != nullptr; // keyed pairs first
    if (a.key->keyType != b.key->keyType)
        return a.key->keyType < b.key->keyType;
    return DataBaseKey_Order(a.key, b.key) < 0;
}

} // namespace

// Sorts the set in place by relinking its nodes, so no entry is added or lost and the position of
// an iteration stays on its node. keyType is only checked for its range; comparisons go by the
// types of the keys found. If memory runs out, the old order remains.
int DataBase_Sort(int32_t ascending, uint32_t attribute, uint32_t keyType, DBDicIter *set)
{
    if (!set)
        return ZLT_ERR_NULL_PARAM;
    if (set->count <= 1 || keyType < DB_KEY_STRING || keyType > DB_KEY_INT64)
        return ZLT_ERR_NONE;
    SortPair *pairs = static_cast<SortPair *>(malloc(sizeof(SortPair) * static_cast<size_t>(set->count)));
    if (!pairs)
        return ZLT_ERR_MEMORY;
    int32_t count = 0;
    // The bound on count keeps the writes inside the allocated array.
    for (DBDicIterNode *n = set->head.next; n != &set->tail && count < set->count; n = n->next)
        pairs[count++] = SortPair{n, sortKeyOf(n->entry, attribute)};
    std::sort(pairs, pairs + count, sortsBefore);
    // Relink the nodes in sorted order (reversed for descending).
    DBDicIterNode *last = &set->head;
    for (int32_t i = 0; i < count; ++i) {
        // Descending order reads the sorted array backwards: with three pairs, i = 0 takes index
        // 2. Entries without a key, sorted last, therefore come first when descending.
        DBDicIterNode *node = pairs[ascending ? i : count - 1 - i].node;
        last->next = node;
        node->previous = last;
        last = node;
    }
    // The last node still points to its old neighbour, so the list must be closed at the tail
    // again.
    last->next = &set->tail;
    set->tail.previous = last;
    free(pairs);
    return ZLT_ERR_NONE;
}
