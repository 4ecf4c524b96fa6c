#pragma once
// The media server's small in-memory object store: records with one typed key each, forming
// trees (an object and its properties), indexed per attribute so that they can be found by
// value; result sets that can be narrowed, combined, mapped and sorted; and a tagged file form.
// No locking inside: the owner serialises all access.

#include "dms/util/LinearListMap.h"

#include <cstdint>
#include <cstdio>

enum {
    DB_KEY_STRING = 1,
    DB_KEY_INT32 = 2,
    DB_KEY_UINT32 = 3,
    DB_KEY_INT64 = 4,
};

typedef struct DataBaseKey {
    union {
        char *text; // owned
        int32_t int32;
        uint32_t uint32;
        int64_t int64;
    } value;
    uint32_t keyType;
    uint32_t attribute;
} DataBaseKey;

struct DataBaseItem;
struct DBDictionary;

typedef struct DataBaseItemNode {
    struct DataBaseItem *item;
    struct DataBaseItemNode *next;
} DataBaseItemNode;

typedef struct DBDicEntry {
    struct DBDictionary *owner;
    struct DBDicEntry *previous;
    struct DBDicEntry *next;
    DataBaseKey *key; // the item's key, not owned
    struct DataBaseItem *item;
} DBDicEntry;

typedef struct DataBaseItem {
    DataBaseKey *key;          // owned
    DBDicEntry *entry;         // null for an unindexed item
    struct DataBaseItem *parent; // null for a top-level item
    DataBaseItemNode *subItems;  // most recently added first
    int32_t indexed;
} DataBaseItem;

// Called with the searched key first and an entry's key second; 0 is a match.
typedef int (*DataBaseKeyComparator)(const DataBaseKey *searched, const DataBaseKey *entryKey);
typedef void (*DataBaseItemDestructor)(DataBaseItem *item);

typedef struct DBDictionary {
    DBDicEntry head; // sentinels; entries in insertion order between them
    DBDicEntry tail;
    DataBaseItemDestructor destructor;
    DataBaseKeyComparator comparator;
    int32_t count;
} DBDictionary;

typedef struct DataBaseValueDic {
    DBDictionary *dictionary;
    uint32_t keyType;
    uint32_t attribute; // the attribute map's key points here
} DataBaseValueDic;

typedef struct DataBase {
    LinearListMap *attributes; // attribute id -> DataBaseValueDic
} DataBase;

typedef struct DBDicIterNode {
    struct DBDicIterNode *previous;
    struct DBDicIterNode *next;
    DBDicEntry *entry;
} DBDicIterNode;

typedef struct DBDicIter DBDicIter;

typedef struct {
    int (*hasNext)(DBDicIter *iter);
    DataBaseItem *(*next)(DBDicIter *iter);
    int (*remove)(DBDicIter *iter);
    int (*terminate)(DBDicIter *iter);
    int (*insertBefore)(DataBaseItem *item, DBDicIter *iter);
    int (*insertAfter)(DataBaseItem *item, DBDicIter *iter);
    int (*removeDictionaryEntry)(DBDicIter *iter);
    int (*sort)(DataBaseKeyComparator comparator, DBDicIter *iter);
} DBDicIterOps;

// A result set: references to dictionary entries (the same entry may appear more than once).
// References become invalid when their entries are removed by other means.
struct DBDicIter {
    const DBDicIterOps *ops;
    int32_t currentValid;
    DBDicIterNode head;
    DBDicIterNode tail;
    DBDicIterNode *current; // starts at the head sentinel
    int32_t count;
};

typedef struct DataBaseItemArray {
    uint32_t count;
    DataBaseItem *items[1]; // count entries
} DataBaseItemArray;

// ---- keys ----

DataBaseKey *DataBaseKey_CreateStrKey(uint32_t attribute, const char *value); // copies value
DataBaseKey *DataBaseKey_CreateInt32Key(uint32_t attribute, int32_t value);
DataBaseKey *DataBaseKey_CreateUInt32Key(uint32_t attribute, uint32_t value);
DataBaseKey *DataBaseKey_CreateInt64Key(uint32_t attribute, int64_t value);
void DataBaseKey_Terminate(DataBaseKey *key);

// The comparators of the finders. Keys of another type never match; greater-or-equal and
// less-or-equal on text answer 3 (not implemented) for every entry.
int DataBaseKey_CompareEqual(const DataBaseKey *searched, const DataBaseKey *entryKey);
int DataBaseKey_CompareDifferent(const DataBaseKey *searched, const DataBaseKey *entryKey);
int DataBaseKey_CompareGreater(const DataBaseKey *searched, const DataBaseKey *entryKey);        // int32
int DataBaseKey_CompareGreaterOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey); // int32
int DataBaseKey_CompareLess(const DataBaseKey *searched, const DataBaseKey *entryKey);           // int32
int DataBaseKey_CompareLessOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey);    // int32
int DataBaseKey_CompareContains(const DataBaseKey *searched, const DataBaseKey *entryKey);    // case-insensitive
int DataBaseKey_CompareNotContains(const DataBaseKey *searched, const DataBaseKey *entryKey); // case-sensitive
int DataBaseKey_CompareStrGreaterOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey); // 3
int DataBaseKey_CompareStrLessOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey);    // 3

// ---- building ----

// The two arguments are not used. Null when memory runs out.
DataBase *DataBase_Create(int32_t reserved1, int32_t reserved2);
// Destroys every attribute dictionary (and every indexed item) and the database.
void DataBase_Terminate(DataBase *database);
// Destroys every attribute dictionary; the database stays usable. 0, or 6 for null.
int DataBase_Clear(DataBase *database);

// Registers the attribute with keyType (1..4) and returns its new value dictionary; null when the
// attribute is already registered, for another type or when memory runs out.
DataBaseValueDic *DataBase_CreateNewAttribute(uint32_t attribute, uint32_t keyType, DataBase *database);
// The attribute's value dictionary, or null.
DataBaseValueDic *DataBase_GetAttribute(uint32_t attribute, const DataBase *database);

// Adds an indexed item owning key, at the head of parent's sub-items (parent null: top level).
// Null when the key's type differs from the attribute's (the caller keeps the key) or on failure.
DataBaseItem *DataBase_AddNewItem(DataBaseKey *key, DataBaseItem *parent, DataBase *database);
DataBaseItem *DataBase_AddNewStrKeyItem(uint32_t attribute, const char *value, DataBaseItem *parent,
                                        DataBase *database);
DataBaseItem *DataBase_AddNewInt32KeyItem(uint32_t attribute, int32_t value, DataBaseItem *parent,
                                          DataBase *database);
DataBaseItem *DataBase_AddNewUInt32KeyItem(uint32_t attribute, uint32_t value, DataBaseItem *parent,
                                           DataBase *database);
DataBaseItem *DataBase_AddNewInt64KeyItem(uint32_t attribute, int64_t value, DataBaseItem *parent,
                                          DataBase *database);
// Unindexed items, owned by their parent.
DataBaseItem *DataBase_AddUnindexdStrKeyItem(uint32_t attribute, const char *value, DataBaseItem *parent,
                                             DataBase *database);
DataBaseItem *DataBase_AddUnindexdInt32KeyItem(uint32_t attribute, int32_t value, DataBaseItem *parent,
                                               DataBase *database);
DataBaseItem *DataBase_AddUnindexdInt64KeyItem(uint32_t attribute, int64_t value, DataBaseItem *parent,
                                               DataBase *database);
// An unlinked unindexed item owning key (parent recorded, not linked); null for no key or memory.
DataBaseItem *DataBaseItem_Create(DataBaseKey *key, DataBaseItem *parent);
// Links item at the head of parent's sub-items. 0; 6 for null; 5 for no memory.
int DataBaseItem_AddSubItem(DataBaseItem *item, DataBaseItem *parent);
// Frees the key, unlinks the item from its parent, destroys its unindexed sub-items, detaches
// its indexed ones (they become top level), frees the item. For indexed items use
// DataBase_RemoveItem, which also removes the dictionary entry.
void DataBaseItem_Terminate(DataBaseItem *item);
// 0; 6 for a null argument, 61 when the item's attribute is not registered.
int DataBase_RemoveItem(DataBaseItem *item, DataBase *database);

// ---- finding: new result sets, null for null arguments or an unregistered attribute (or one
// of another key type) ----

DBDicIter *DataBase_FindKeyItem(const DataBaseKey *key, DataBase *database);
DBDicIter *DataBase_FindItem(const DataBaseKey *key, DataBaseKeyComparator comparator, DataBase *database);
DBDicIter *DataBase_FindItemInIter(const DataBaseKey *key, DataBaseKeyComparator comparator, DBDicIter *set,
                                   DataBase *database);

DBDicIter *DataBase_FindStrKeyItem(uint32_t attribute, const char *value, DataBase *database);
DBDicIter *DataBase_FindInt32KeyItem(uint32_t attribute, int32_t value, DataBase *database);
DBDicIter *DataBase_FindUInt32KeyItem(uint32_t attribute, uint32_t value, DataBase *database);
DBDicIter *DataBase_FindInt64KeyItem(uint32_t attribute, int64_t value, DataBase *database);
DBDicIter *DataBase_FindDiffStrKeyItem(uint32_t attribute, const char *value, DataBase *database);
DBDicIter *DataBase_FindContainedStr(uint32_t attribute, const char *value, DataBase *database);
DBDicIter *DataBase_FindNotContainedStr(uint32_t attribute, const char *value, DataBase *database);

DBDicIter *DataBase_FindStrInIter(uint32_t attribute, const char *value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindUInt32InIter(uint32_t attribute, uint32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindInt64InIter(uint32_t attribute, int64_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindSameInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindDiffStrInIter(uint32_t attribute, const char *value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindDiffInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindDiffUInt32InIter(uint32_t attribute, uint32_t value, DBDicIter *set,
                                         DataBase *database);
DBDicIter *DataBase_FindDiffInt64InIter(uint32_t attribute, int64_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindGreatInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindGreatThenInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set,
                                             DataBase *database);
DBDicIter *DataBase_FindLessInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindLessThenInt32InIter(uint32_t attribute, int32_t value, DBDicIter *set,
                                            DataBase *database);
DBDicIter *DataBase_FindGreatThenStrInIter(uint32_t attribute, const char *value, DBDicIter *set,
                                           DataBase *database);
DBDicIter *DataBase_FindLessThenStrInIter(uint32_t attribute, const char *value, DBDicIter *set,
                                          DataBase *database);
DBDicIter *DataBase_FindContainedStrInIter(uint32_t attribute, const char *value, DBDicIter *set,
                                           DataBase *database);
DBDicIter *DataBase_FindNotContainedStrInIter(uint32_t attribute, const char *value, DBDicIter *set,
                                              DataBase *database);

// Entries whose item has (resp. has no) sub-item of the attribute.
DBDicIter *DataBase_FindItemHasKeyInIter(uint32_t attribute, DBDicIter *set, DataBase *database);
DBDicIter *DataBase_FindItemNotHasKeyInIter(uint32_t attribute, DBDicIter *set, DataBase *database);
// Per entry: its item's top-level ancestor when that is indexed.
DBDicIter *DataBase_MakeRootItemIter(DBDicIter *set, DataBase *database);
// Per entry: its item's indexed sub-items of the attribute, in sub-item order.
DBDicIter *DataBase_MakeSubItemIter(uint32_t attribute, DBDicIter *set, DataBase *database);

// a keeps only the entries b holds / a gets b's entries it lacks, in b's order. 0, or 6 for null.
int DataBaseKey_GetIntersection(DBDicIter *a, DBDicIter *b);
int DataBaseKey_GetUnion(DBDicIter *a, DBDicIter *b);

// ---- tree access ----

DataBaseItem *DataBase_GetSubItem(uint32_t attribute, const DataBaseItem *item);
// New array of all sub-items of the attribute (DataBaseItemArray_Terminate frees it); null for none.
DataBaseItemArray *DataBase_GetSubItems(uint32_t attribute, const DataBaseItem *item);
void DataBaseItemArray_Terminate(DataBaseItemArray *array);
DataBaseItem *DataBase_GetSubItemRecursively(uint32_t attribute, const DataBaseItem *item);
DataBaseItem *DataBase_GetRootItem(DataBaseItem *item);

// ---- ordering and files ----

// Reorders the set by the attribute's key (own key, top-level ancestor's, or first found depth
// first below it); entries without one go last ascending, first descending. 0, or 6 for null.
int DataBase_Sort(int32_t ascending, uint32_t attribute, uint32_t keyType, DBDicIter *set);

// Every item of the attribute with its sub-item trees. Non-negative on success; -6 null argument,
// -11 short write, -61 attribute not registered (after the file tag).
int DataBase_Save(uint32_t attribute, uint32_t keyType, DataBase *database, FILE *file);
// Adds the records of such a file. 0 once the file tag was accepted; -6 null argument, -10 short
// file tag, -69 not a file of this form.
int DataBase_Load(DataBase *database, FILE *file);

// ---- the linked dictionary behind an attribute ----

DBDictionary *DBDictionary_Create(DataBaseKeyComparator comparator, DataBaseItemDestructor destructor);
// The new entry appended before the tail; null for null arguments or no memory.
DBDicEntry *DBDictionary_Add(DataBaseKey *key, DataBaseItem *item, DBDictionary *dictionary);
// Entries whose key matches (comparator null: the dictionary's default).
DBDicIter *DBDictionary_Find(const DataBaseKey *key, DataBaseKeyComparator comparator, DBDictionary *dictionary);
// Every entry, in order.
DBDicIter *DBDictionary_GetIter(DBDictionary *dictionary);
// Removes item's entry and destroys the item. 0 (also when absent), 6 for null.
int DBDictionary_Remove(DataBaseItem *item, DBDictionary *dictionary);
int DBDictionary_Clear(DBDictionary *dictionary);
void DBDictionary_Terminate(DBDictionary *dictionary);
int32_t DBDictionary_Count(const DBDictionary *dictionary); // -1 for null
// These do nothing.
int DBDictionary_Sort(DataBaseKeyComparator comparator, DBDictionary *dictionary);
int DBDicIter_Distinct(DBDicIter *iter);
int DBDicIter_TerminateNode(DBDicIterNode *node);
