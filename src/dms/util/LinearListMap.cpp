/*
 * Stores entries in insertion order between two embedded sentinel nodes and finds them by linear
 * search, which also guards against duplicate keys before an append. Each node points back to its
 * map, so destroyNode, where all removals end, needs only the node. Iterators walk an array of
 * node pointers copied at creation, not the chain; removing through an iterator empties the array
 * slot and leaves the position alone.
 */
#include "dms/util/LinearListMap.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"

#include <cstdlib>

namespace {

// With a comparator a null key matches nothing, not even another null; without one, keys are
// compared as pointers and null equals null.
bool keyMatches(ZLT_Comparator cmp, const void *nodeKey, const void *key)
{
    if (!cmp)
        return nodeKey == key;
    return nodeKey && key && cmp(nodeKey, key) == 0;
}

LinearListMapNode *findKey(const void *key, LinearListMap *map)
{
    // Only the tail sentinel has a null next, left by calloc, so the walk stops there before
    // looking at its key.
    for (LinearListMapNode *n = map->head.next; n->next; n = n->next) {
        if (keyMatches(map->comparator, n->key, key))
            return n;
    }
    return nullptr;
}

void destroyNode(LinearListMapNode *node)
{
    // Kept in a local because count is lowered after the node has been freed.
    LinearListMap *map = node->map;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    // Only the element is handed to the destructor; key and object id are left to the caller.
    if (map->destructor)
        map->destructor(node->element);
    free(node);
    map->count--;
}

int mapAddWithObjectId(void *key, void *objectId, void *element, LinearListMap *map)
{
    if (!map)
        return ZLT_ERR_NULL_PARAM;
    // A duplicate leaves the stored entry as it was, and the new element stays with the caller.
    if (findKey(key, map))
        return ZLT_ERR_ALREADY_EXIST;
    auto *node = static_cast<LinearListMapNode *>(malloc(sizeof(LinearListMapNode)));
    if (!node) {
        // The memory error is recorded as the last error, while the caller receives a different
        // code.
        ZLT_SetLastError(ZLT_ERR_MEMORY, ZLT_MODULE_UTIL, __FILE__, __LINE__);
        return ZLT_ERR_INVALID_NODE;
    }
    node->map = map;
    node->element = element;
    node->key = key;
    node->objectId = objectId;
    node->next = &map->tail;
    node->previous = map->tail.previous;
    map->tail.previous->next = node;
    map->tail.previous = node;
    map->count++;
    return ZLT_ERR_NONE;
}

int mapAdd(void *key, void *element, LinearListMap *map)
{
    // A null object id keeps the entry out of reach of mapFindByObjectId.
    return mapAddWithObjectId(key, nullptr, element, map);
}

// The map's comparator picks the node, whatever comparator is passed.
int mapRemove(const void *key, ZLT_Comparator, LinearListMap *map)
{
    if (!map)
        return ZLT_ERR_NULL_PARAM;
    LinearListMapNode *node = findKey(key, map);
    if (!node)
        return ZLT_ERR_NOT_EXIST;
    destroyNode(node);
    return ZLT_ERR_NONE;
}

// The map's own comparator decides; the argument is not consulted.
void *mapFind(const void *key, ZLT_Comparator, LinearListMap *map)
{
    if (!map)
        return nullptr;
    LinearListMapNode *node = findKey(key, map);
    return node ? node->element : nullptr;
}

// Unlike in mapFind, a comparator passed here is used ahead of the map's. Object ids are not
// checked for uniqueness on adding, so the earliest entry with the id wins.
void *mapFindByObjectId(const void *objectId, ZLT_Comparator cmp, LinearListMap *map)
{
    if (!map || !objectId)
        return nullptr;
    ZLT_Comparator use = cmp ? cmp : map->comparator;
    for (LinearListMapNode *n = map->head.next; n->next; n = n->next) {
        if (n->objectId && (use ? use(n->objectId, objectId) == 0 : n->objectId == objectId))
            return n->element;
    }
    return nullptr;
}

int32_t mapCount(LinearListMap *map)
{
    return map ? map->count : -1;
}

int mapClear(LinearListMap *map)
{
    if (!map)
        return ZLT_ERR_NULL_PARAM;
    // destroyNode relinks head.next, which brings the loop to its end.
    while (map->head.next != &map->tail)
        destroyNode(map->head.next);
    return ZLT_ERR_NONE;
}

int mapTerminate(LinearListMap *map)
{
    if (!map)
        return ZLT_ERR_NULL_PARAM;
    mapClear(map);
    free(map);
    return ZLT_ERR_NONE;
}

int mapSort(ZLT_Comparator, LinearListMap *)
{
    return ZLT_ERR_NONE;
}

int iterHasNext(ListMapIter *iter)
{
    // Counts slots, emptied ones included: with capacity 3 there is a next from -1 up to 1, and
    // none at 2.
    return iter && iter->current + 1 < iter->capacity;
}

void *iterNext(ListMapIter *iter)
{
    if (!iter || iter->current + 1 >= iter->capacity)
        return nullptr;
    iter->current++;
    LinearListMapNode *node = iter->nodes[iter->current];
    // A slot emptied by iterRemoveNode gives null before the end is reached, so iterHasNext is
    // what tells the end.
    return node ? node->element : nullptr;
}

int iterRemove(ListMapIter *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    // Catches a call before the first next, and a second removal at the same position.
    if (iter->current < 0 || iter->current >= iter->capacity || !iter->nodes[iter->current])
        return ZLT_ERR_ITER_NO_INFO;
    destroyNode(iter->nodes[iter->current]);
    // The freed node must not stay reachable from the array; the position is kept, so next goes on
    // with the following slot.
    iter->nodes[iter->current] = nullptr;
    return ZLT_ERR_NONE;
}

int iterRemoveNode(LinearListMapNode *node, ListMapIter *iter)
{
    if (!iter || !node)
        return ZLT_ERR_NULL_PARAM;
    // Compares addresses only, so a node added after the iterator was created is not found.
    for (int32_t i = 0; i < iter->capacity; ++i) {
        if (iter->nodes[i] == node) {
            destroyNode(node);
            iter->nodes[i] = nullptr;
            return ZLT_ERR_NONE;
        }
    }
    return ZLT_ERR_ITER_NO_INFO;
}

int iterTerminate(ListMapIter *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    // The array belongs to the iterator, the nodes it refers to belong to the map.
    free(iter->nodes);
    free(iter);
    return ZLT_ERR_NONE;
}

int iterInsert(void *, ListMapIter *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

const ListMapIterOps kIterOps = {iterHasNext, iterNext, iterRemove, iterTerminate, iterInsert, iterInsert,
                                 iterRemoveNode};

ListMapIter *mapGetIterator(LinearListMap *map)
{
    if (!map)
        return nullptr;
    auto *iter = static_cast<ListMapIter *>(malloc(sizeof(ListMapIter)));
    if (!iter)
        return nullptr;
    // The extra slot keeps the request above zero for an empty map, where calloc could answer null
    // and look like a failure.
    iter->nodes = static_cast<LinearListMapNode **>(calloc(static_cast<size_t>(map->count) + 1, sizeof(LinearListMapNode *)));
    if (!iter->nodes) {
        free(iter);
        return nullptr;
    }
    iter->ops = &kIterOps;
    iter->current = -1;
    iter->capacity = map->count;
    int32_t i = 0;
    for (LinearListMapNode *n = map->head.next; n->next && i < map->count; n = n->next)
        iter->nodes[i++] = n;
    return iter;
}

const LinearListMapOps kMapOps = {mapAdd,   mapAddWithObjectId, mapRemove,     mapFind,  mapFindByObjectId,
                                  mapCount, mapClear,           mapTerminate, mapSort, mapGetIterator};

} // namespace

LinearListMap *LinearListMap_Create(ZLT_Comparator comparator, ZLT_ElementDestructor destructor)
{
    // Zeroed memory provides the count of 0 and the tail's null next that the searches stop at.
    auto *map = static_cast<LinearListMap *>(calloc(1, sizeof(LinearListMap)));
    if (!map)
        return nullptr;
    map->ops = &kMapOps;
    map->comparator = comparator;
    map->destructor = destructor;
    map->head.next = &map->tail;
    map->head.map = map;
    map->tail.previous = &map->head;
    map->tail.map = map;
    return map;
}
