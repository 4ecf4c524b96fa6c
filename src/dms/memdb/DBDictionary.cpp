// The linked dictionary behind each attribute, its result sets, keys and their comparators.

#include "dms/debug/ZLT_Error.h"
#include "dms/memdb/DLNA_DataBase.h"
#include "dms/memdb/DataBaseInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// ---- keys ----

static DataBaseKey *newKey(uint32_t attribute, uint32_t keyType)
{
    DataBaseKey *key = static_cast<DataBaseKey *>(calloc(1, sizeof(DataBaseKey)));
    if (key) {
        key->attribute = attribute;
        key->keyType = keyType;
    }
    return key;
}

DataBaseKey *DataBaseKey_CreateStrKey(uint32_t attribute, const char *value)
{
    // A null value gives no key, while an empty string gives a valid one. The text is copied, so
    // the caller's buffer may go away afterwards; if that copy fails, the half-built key is freed.
    if (!value)
        return nullptr;
    DataBaseKey *key = newKey(attribute, DB_KEY_STRING);
    if (key && !(key->value.text = strdup(value))) {
        free(key);
        return nullptr;
    }
    return key;
}

DataBaseKey *DataBaseKey_CreateInt32Key(uint32_t attribute, int32_t value)
{
    DataBaseKey *key = newKey(attribute, DB_KEY_INT32);
    if (key)
        key->value.int32 = value;
    return key;
}

DataBaseKey *DataBaseKey_CreateUInt32Key(uint32_t attribute, uint32_t value)
{
    DataBaseKey *key = newKey(attribute, DB_KEY_UINT32);
    if (key)
        key->value.uint32 = value;
    return key;
}

DataBaseKey *DataBaseKey_CreateInt64Key(uint32_t attribute, int64_t value)
{
    DataBaseKey *key = newKey(attribute, DB_KEY_INT64);
    if (key)
        key->value.int64 = value;
    return key;
}

// Releases a key with its copied text. A stored item and its dictionary entry share one key
// pointer, so the key is freed with the item and not with the entry.
void DataBaseKey_Terminate(DataBaseKey *key)
{
    if (!key)
        return;
    if (key->keyType == DB_KEY_STRING)
        free(key->value.text);
    free(key);
}

// ---- comparators: 0 is a match ----

static const int kNoMatch = 1;

// The range check keeps unknown types away from DataBaseKey_Order, whose default branch would read
// them as int64. A null key or two different types become no match in the comparators that ask
// here.
static bool sameType(const DataBaseKey *a, const DataBaseKey *b)
{
    return a && b && a->keyType == b->keyType && a->keyType >= DB_KEY_STRING && a->keyType <= DB_KEY_INT64;
}

// -1, 0, 1 for two keys of one type.
int DataBaseKey_Order(const DataBaseKey *a, const DataBaseKey *b)
{
    // Both keys must have the same type, since a's type alone picks the member read from both.
    // Comparison results are subtracted instead of the values, which could overflow: for
    // -2147483648 and 1 this gives 0 - 1 = -1. A null text orders like an empty one.
    switch (a->keyType) {
    case DB_KEY_STRING: {
        const int c = strcmp(a->value.text ? a->value.text : "", b->value.text ? b->value.text : "");
        return (c > 0) - (c < 0);
    }
    case DB_KEY_INT32:
        return (a->value.int32 > b->value.int32) - (a->value.int32 < b->value.int32);
    case DB_KEY_UINT32:
        return (a->value.uint32 > b->value.uint32) - (a->value.uint32 < b->value.uint32);
    default:
        return (a->value.int64 > b->value.int64) - (a->value.int64 < b->value.int64);
    }
}

int DataBaseKey_CompareEqual(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return sameType(searched, entryKey) && DataBaseKey_Order(entryKey, searched) == 0 ? 0 : kNoMatch;
}

// Keys of different types are no match here either, so a stored int32 5 is not reported as
// different from a searched string "5".
int DataBaseKey_CompareDifferent(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return sameType(searched, entryKey) && DataBaseKey_Order(entryKey, searched) != 0 ? 0 : kNoMatch;
}

// Works on int32 keys only. The stored value goes first into holds, so searching 5 with
// CompareGreater accepts a stored 7 (7 > 5) and refuses a stored 5.
static int compareInt32(const DataBaseKey *searched, const DataBaseKey *entryKey, bool (*holds)(int32_t, int32_t))
{
    if (!sameType(searched, entryKey) || searched->keyType != DB_KEY_INT32)
        return kNoMatch;
    return holds(entryKey->value.int32, searched->value.int32) ? 0 : kNoMatch;
}

int DataBaseKey_CompareGreater(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return compareInt32(searched, entryKey, [](int32_t e, int32_t s) { return e > s; });
}

int DataBaseKey_CompareGreaterOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return compareInt32(searched, entryKey, [](int32_t e, int32_t s) { return e >= s; });
}

int DataBaseKey_CompareLess(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return compareInt32(searched, entryKey, [](int32_t e, int32_t s) { return e < s; });
}

int DataBaseKey_CompareLessOrEqual(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    return compareInt32(searched, entryKey, [](int32_t e, int32_t s) { return e <= s; });
}

static bool isText(const DataBaseKey *a, const DataBaseKey *b)
{
    return sameType(a, b) && a->keyType == DB_KEY_STRING && a->value.text && b->value.text;
}

static char *lowered(const char *text)
{
    // The caller frees the copy, which is null when strdup fails. The cast below is needed because
    // tolower is undefined for negative values other than EOF, and bytes above 127 are negative
    // where char is signed.
    char *copy = strdup(text);
    for (char *p = copy; p && *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return copy;
}

// Ignores case by searching lowered copies: a searched "LOVE" matches a stored "My Lovely Song".
// An empty searched text matches any stored text, because strstr finds it at the start. If either
// copy fails, the result is no match.
int DataBaseKey_CompareContains(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    if (!isText(searched, entryKey))
        return kNoMatch;
    char *haystack = lowered(entryKey->value.text);
    char *needle = lowered(searched->value.text);
    const bool found = haystack && needle && strstr(haystack, needle);
    free(haystack);
    free(needle);
    return found ? 0 : kNoMatch;
}

int DataBaseKey_CompareNotContains(const DataBaseKey *searched, const DataBaseKey *entryKey)
{
    if (!isText(searched, entryKey))
        return kNoMatch;
    return strstr(entryKey->value.text, searched->value.text) ? kNoMatch : 0;
}

int DataBaseKey_CompareStrGreaterOrEqual(const DataBaseKey *, const DataBaseKey *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

int DataBaseKey_CompareStrLessOrEqual(const DataBaseKey *, const DataBaseKey *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

// ---- result sets ----

static int iterHasNext(DBDicIter *iter)
{
    return iter && iter->current != &iter->tail && iter->current->next != &iter->tail;
}

static DataBaseItem *iterNext(DBDicIter *iter)
{
    if (!iterHasNext(iter))
        return nullptr;
    iter->current = iter->current->next;
    // Enables iterRemove, which refuses to act before a first successful step.
    iter->currentValid = 1;
    return iter->current->entry->item;
}

static void unlinkNode(DBDicIter *iter, DBDicIterNode *node)
{
    // The sentinels guarantee a neighbour on both sides, so the ends of the list need no special
    // case. The node must not be a sentinel, as those are part of the set and not separate
    // allocations.
    node->previous->next = node->next;
    node->next->previous = node->previous;
    free(node);
    iter->count--;
}

// Destroys the current item itself, not just this set's reference to it. Sets only borrow entries,
// so another open set that refers to the same entry must not follow it afterwards.
static int iterRemove(DBDicIter *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    if (!iter->currentValid)
        return ZLT_ERR_GENERIC;
    DBDicIterNode *node = iter->current;
    if (node == &iter->head || node == &iter->tail)
        return ZLT_ERR_ITER_NO_INFO;
    DBDicEntry *entry = node->entry;
    iter->current = node->previous;
    // Other references of this set to the same entry would dangle once the item is gone.
    for (DBDicIterNode *n = iter->head.next; n != &iter->tail;) {
        DBDicIterNode *following = n->next;
        if (n->entry == entry)
            unlinkNode(iter, n);
        n = following;
    }
    DBDictionary_Remove(entry->item, entry->owner);
    return ZLT_ERR_NONE;
}

static int iterTerminate(DBDicIter *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    // Frees the references only; the sentinels go with the set, and the entries and items stay in
    // their dictionary.
    for (DBDicIterNode *n = iter->head.next; n && n != &iter->tail;) {
        DBDicIterNode *following = n->next;
        free(n);
        n = following;
    }
    free(iter);
    return ZLT_ERR_NONE;
}

static int iterInsert(DataBaseItem *, DBDicIter *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

static int iterSort(DataBaseKeyComparator, DBDicIter *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

static const DBDicIterOps kIterOps = {iterHasNext, iterNext, iterRemove, iterTerminate,
                                      iterInsert,  iterInsert, iterRemove, iterSort};

DBDicIter *DBDicIter_Create(void)
{
    DBDicIter *iter = static_cast<DBDicIter *>(calloc(1, sizeof(DBDicIter)));
    if (!iter)
        return nullptr;
    iter->ops = &kIterOps;
    iter->head.next = &iter->tail;
    iter->tail.previous = &iter->head;
    iter->current = &iter->head;
    return iter;
}

// Adds at the end, so a set keeps the order in which matches were found. The same entry may be
// appended twice; a caller that wants it once asks DBDicIter_Holds first.
int DBDicIter_Append(DBDicIter *iter, DBDicEntry *entry)
{
    DBDicIterNode *node = static_cast<DBDicIterNode *>(calloc(1, sizeof(DBDicIterNode)));
    if (!node)
        return ZLT_ERR_MEMORY;
    node->entry = entry;
    node->next = &iter->tail;
    node->previous = iter->tail.previous;
    iter->tail.previous->next = node;
    iter->tail.previous = node;
    iter->count++;
    return ZLT_ERR_NONE;
}

bool DBDicIter_Holds(const DBDicIter *iter, const DBDicEntry *entry)
{
    for (const DBDicIterNode *n = iter->head.next; n != &iter->tail; n = n->next) {
        if (n->entry == entry)
            return true;
    }
    return false;
}

// Drops one reference while the entry and its item live on. An iteration standing on this node
// steps back: removing B from A, B, C with current on B moves it to A, and the next step reaches
// C.
void DBDicIter_RemoveNode(DBDicIter *iter, DBDicIterNode *node)
{
    if (iter->current == node)
        iter->current = node->previous;
    unlinkNode(iter, node);
}

int DBDicIter_Distinct(DBDicIter *)
{
    return ZLT_ERR_NONE;
}

int DBDicIter_TerminateNode(DBDicIterNode *)
{
    return ZLT_ERR_NONE;
}

// ---- the dictionary ----

DBDictionary *DBDictionary_Create(DataBaseKeyComparator comparator, DataBaseItemDestructor destructor)
{
    DBDictionary *dictionary = static_cast<DBDictionary *>(calloc(1, sizeof(DBDictionary)));
    if (!dictionary)
        return nullptr;
    dictionary->head.owner = dictionary;
    dictionary->tail.owner = dictionary;
    dictionary->head.next = &dictionary->tail;
    dictionary->tail.previous = &dictionary->head;
    dictionary->comparator = comparator;
    dictionary->destructor = destructor;
    return dictionary;
}

// Stores both pointers without copying and does not look for an equal key, so several entries may
// carry one value. The caller must record the returned entry in item->entry. On null the caller
// still owns key and item.
DBDicEntry *DBDictionary_Add(DataBaseKey *key, DataBaseItem *item, DBDictionary *dictionary)
{
    if (!key || !item || !dictionary)
        return nullptr;
    DBDicEntry *entry = static_cast<DBDicEntry *>(calloc(1, sizeof(DBDicEntry)));
    if (!entry)
        return nullptr;
    entry->owner = dictionary;
    entry->key = key;
    entry->item = item;
    entry->next = &dictionary->tail;
    entry->previous = dictionary->tail.previous;
    dictionary->tail.previous->next = entry;
    dictionary->tail.previous = entry;
    dictionary->count++;
    return entry;
}

// Frees the entry but neither its key nor its item. Clearing the item's back pointer stops
// DataBaseItem_Terminate from unlinking the same entry again when the item is destroyed next.
void DBDictionary_UnlinkEntry(DBDicEntry *entry)
{
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    entry->owner->count--;
    if (entry->item && entry->item->entry == entry)
        entry->item->entry = nullptr;
    free(entry);
}

DBDicIter *DataBase_CollectMatches(const DataBaseKey *key, DataBaseKeyComparator comparator, DBDictionary *dictionary)
{
    DBDicIter *result = DBDicIter_Create();
    if (!result)
        return nullptr;
    for (DBDicEntry *e = dictionary->head.next; e != &dictionary->tail; e = e->next) {
        // With no comparator, only an entry holding this very key object matches, not one with an
        // equal value.
        const bool match = comparator ? comparator(key, e->key) == 0 : e->key == key;
        if (match && DBDicIter_Append(result, e) != ZLT_ERR_NONE) {
            // A partial result is discarded, so null means failure and an empty set means that
            // nothing matched.
            iterTerminate(result);
            return nullptr;
        }
    }
    return result;
}

DBDicIter *DBDictionary_Find(const DataBaseKey *key, DataBaseKeyComparator comparator, DBDictionary *dictionary)
{
    if (!key || !dictionary)
        return nullptr;
    return DataBase_CollectMatches(key, comparator ? comparator : dictionary->comparator, dictionary);
}

DBDicIter *DBDictionary_GetIter(DBDictionary *dictionary)
{
    if (!dictionary)
        return nullptr;
    DBDicIter *result = DBDicIter_Create();
    for (DBDicEntry *e = dictionary->head.next; result && e != &dictionary->tail; e = e->next) {
        if (DBDicIter_Append(result, e) != ZLT_ERR_NONE) {
            iterTerminate(result);
            return nullptr;
        }
    }
    return result;
}

static void destroyEntry(DBDicEntry *entry)
{
    // Owner and item are read first because unlinking frees the entry. Unlinking comes before the
    // destructor, which then finds an item with no entry left to unlink.
    DBDictionary *dictionary = entry->owner;
    DataBaseItem *item = entry->item;
    DBDictionary_UnlinkEntry(entry);
    if (dictionary->destructor && item)
        dictionary->destructor(item);
}

// Searches by item pointer, so an item kept in another dictionary is left alone. Not finding it
// still counts as success.
int DBDictionary_Remove(DataBaseItem *item, DBDictionary *dictionary)
{
    if (!item || !dictionary)
        return ZLT_ERR_NULL_PARAM;
    for (DBDicEntry *e = dictionary->head.next; e != &dictionary->tail; e = e->next) {
        if (e->item == item) {
            destroyEntry(e);
            break;
        }
    }
    return ZLT_ERR_NONE;
}

int DBDictionary_Clear(DBDictionary *dictionary)
{
    if (!dictionary)
        return ZLT_ERR_NULL_PARAM;
    // Restarts at the head on each pass, because the entry just handled has been freed.
    while (dictionary->head.next != &dictionary->tail)
        destroyEntry(dictionary->head.next);
    return ZLT_ERR_NONE;
}

void DBDictionary_Terminate(DBDictionary *dictionary)
{
    if (!dictionary)
        return;
    DBDictionary_Clear(dictionary);
    free(dictionary);
}

int32_t DBDictionary_Count(const DBDictionary *dictionary)
{
    return dictionary ? dictionary->count : -1;
}

int DBDictionary_Sort(DataBaseKeyComparator, DBDictionary *)
{
    return ZLT_ERR_NONE;
}
