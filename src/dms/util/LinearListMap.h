#pragma once
// Keyed linked list of the middleware: unique keys (pointers the caller owns), an optional
// object id per node, insertion order. Operations are called through the object's table with
// the object last: map->ops->add(key, element, map). Callers may walk the nodes from
// head.next up to the tail sentinel.

#include "dms/util/LinearList.h"

#include <cstddef>
#include <cstdint>

typedef struct LinearListMap LinearListMap;
typedef struct ListMapIter ListMapIter;

typedef struct LinearListMapNode {
    struct LinearListMapNode *previous;
    struct LinearListMapNode *next;
    LinearListMap *map;
    void *element;
    void *key;
    void *objectId; // null: none
} LinearListMapNode;

typedef struct {
    int (*add)(void *key, void *element, LinearListMap *map);
    int (*addWithObjectId)(void *key, void *objectId, void *element, LinearListMap *map);
    int (*remove)(const void *key, ZLT_Comparator comparator, LinearListMap *map);
    void *(*find)(const void *key, ZLT_Comparator comparator, LinearListMap *map);
    void *(*findByObjectId)(const void *objectId, ZLT_Comparator comparator, LinearListMap *map);
    int32_t (*count)(LinearListMap *map);
    int (*clear)(LinearListMap *map);
    int (*terminate)(LinearListMap *map);
    int (*sort)(ZLT_Comparator comparator, LinearListMap *map);
    ListMapIter *(*getIterator)(LinearListMap *map);
} LinearListMapOps;

// Comparators are called as comparator(node key, searched key) and
// comparator(node object id, searched object id).
struct LinearListMap {
    const LinearListMapOps *ops;
    ZLT_Comparator comparator;
    ZLT_ElementDestructor destructor;
    LinearListMapNode head;
    LinearListMapNode tail;
    int32_t count;
};

typedef struct {
    int (*hasNext)(ListMapIter *iter);
    void *(*next)(ListMapIter *iter);
    int (*remove)(ListMapIter *iter);
    int (*terminate)(ListMapIter *iter);
    int (*insertBefore)(void *element, ListMapIter *iter);
    int (*insertAfter)(void *element, ListMapIter *iter);
    int (*removeNode)(LinearListMapNode *node, ListMapIter *iter);
} ListMapIterOps;

// A snapshot of the map's nodes taken at creation; the map must not change by other means
// while it is in use.
struct ListMapIter {
    const ListMapIterOps *ops;
    int32_t current; // -1 before the first
    int32_t capacity;
    LinearListMapNode **nodes; // capacity references, then a null reference
};

LinearListMap *LinearListMap_Create(ZLT_Comparator comparator, ZLT_ElementDestructor destructor);
