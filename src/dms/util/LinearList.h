#pragma once
// The middleware's linked list and its iterator. Operations are called through the object's
// own table, with the object as the last argument: list->ops->add(element, list).

#include <cstdint>

// 0 for a match. The list calls comparator(searched key, element).
typedef int (*ZLT_Comparator)(const void *a, const void *b);
typedef void (*ZLT_ElementDestructor)(void *element);

typedef struct LinearList LinearList;
typedef struct LinearListIterator LinearListIterator;

typedef struct LinearListNode {
    void *element;
    struct LinearListNode *next;
    struct LinearListNode *previous;
} LinearListNode;

typedef struct {
    int (*add)(void *element, LinearList *list);
    int (*remove)(const void *key, ZLT_Comparator comparator, LinearList *list);
    void *(*find)(const void *key, ZLT_Comparator comparator, LinearList *list);
    int32_t (*count)(LinearList *list);
    int (*clear)(LinearList *list);
    int (*terminate)(LinearList *list);
    int (*sort)(ZLT_Comparator comparator, LinearList *list);
    LinearListIterator *(*getIterator)(LinearList *list);
} LinearListOps;

struct LinearList {
    const LinearListOps *ops;
    ZLT_Comparator comparator;        // may be null: identity
    ZLT_ElementDestructor destructor; // may be null
    LinearListNode head;              // sentinels
    LinearListNode tail;
    int32_t count;
};

typedef struct {
    int (*hasNext)(LinearListIterator *iter);
    void *(*next)(LinearListIterator *iter);
    int (*remove)(LinearListIterator *iter);
    int (*terminate)(LinearListIterator *iter);
    int (*insertBefore)(void *element, LinearListIterator *iter);
    int (*insertAfter)(void *element, LinearListIterator *iter);
} LinearListIteratorOps;

// Follows the live links; starts before the first element.
struct LinearListIterator {
    const LinearListIteratorOps *ops;
    ZLT_ElementDestructor destructor;
    LinearListNode *current;
    LinearList *list;
};

LinearList *LinearList_CreateList(ZLT_Comparator comparator, ZLT_ElementDestructor destructor);
