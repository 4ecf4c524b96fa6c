/*
 * Keeps elements in a doubly linked chain between two sentinel nodes embedded in the list object,
 * so linking and unlinking need no special case for an empty list. LinearList_CreateList attaches
 * a constant table of the functions here, and callers reach the rest through it. Removal by key,
 * removal by iterator and clearing all end in destroyNode. An iterator points into the live chain,
 * so the node it stands on must be removed through that iterator and not through the list.
 */
#include "dms/util/LinearList.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"

#include <cstdlib>

namespace {

bool matches(ZLT_Comparator cmp, const void *key, const void *element)
{
    return cmp ? cmp(key, element) == 0 : key == element;
}

LinearListNode *findNode(const void *key, ZLT_Comparator cmp, LinearList *list)
{
    // A comparator given with the call takes precedence over the list's own; with neither,
    // pointers are compared.
    ZLT_Comparator use = cmp ? cmp : list->comparator;
    for (LinearListNode *n = list->head.next; n != &list->tail; n = n->next) {
        if (matches(use, key, n->element))
            return n;
    }
    return nullptr;
}

// Takes element nodes only: a sentinel lies inside the list's own allocation and must not reach
// free().
void destroyNode(LinearList *list, LinearListNode *node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    // While the destructor runs, the node is already out of the chain but still included in count.
    if (list->destructor)
        list->destructor(node->element);
    free(node);
    list->count--;
}

// Appends at the tail and accepts duplicates. Null elements are refused, so a null from listFind
// means no match. On failure the element stays with the caller.
int listAdd(void *element, LinearList *list)
{
    if (!element || !list)
        return ZLT_ERR_NULL_PARAM;
    auto *node = static_cast<LinearListNode *>(malloc(sizeof(LinearListNode)));
    if (!node)
        return ZLT_ERR_MEMORY;
    node->element = element;
    node->next = &list->tail;
    node->previous = list->tail.previous;
    // The old last node is reached through tail.previous, so it must be linked before that pointer
    // is overwritten.
    list->tail.previous->next = node;
    list->tail.previous = node;
    list->count++;
    return ZLT_ERR_NONE;
}

// Removes the first match only; later duplicates stay.
int listRemove(const void *key, ZLT_Comparator cmp, LinearList *list)
{
    if (!list)
        return ZLT_ERR_NULL_PARAM;
    LinearListNode *node = findNode(key, cmp, list);
    if (!node)
        return ZLT_ERR_NOT_EXIST;
    destroyNode(list, node);
    return ZLT_ERR_NONE;
}

void *listFind(const void *key, ZLT_Comparator cmp, LinearList *list)
{
    if (!list)
        return nullptr;
    LinearListNode *node = findNode(key, cmp, list);
    return node ? node->element : nullptr;
}

int32_t listCount(LinearList *list)
{
    return list ? list->count : -ZLT_ERR_NULL_PARAM;
}

int listClear(LinearList *list)
{
    if (!list)
        return ZLT_ERR_NULL_PARAM;
    // destroyNode moves head.next on, so it is read afresh each round.
    while (list->head.next != &list->tail)
        destroyNode(list, list->head.next);
    return ZLT_ERR_NONE;
}

int listTerminate(LinearList *list)
{
    if (!list)
        return ZLT_ERR_NULL_PARAM;
    listClear(list);
    free(list);
    return ZLT_ERR_NONE;
}

int listSort(ZLT_Comparator, LinearList *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

int iterHasNext(LinearListIterator *iter)
{
    Debug_PrintTraceMid(ZLT_MODULE_UTIL, "Check LinearList iterator has next item\n");
    if (!iter)
        return 0;
    // On the tail sentinel, next is null from calloc and passes the first test; the second one
    // catches it.
    return iter->current->next != &iter->list->tail && iter->current != &iter->list->tail;
}

void *iterNext(LinearListIterator *iter)
{
    // At the last element the position stays put, so an element appended later is still reached.
    if (!iter || iter->current == &iter->list->tail || iter->current->next == &iter->list->tail)
        return nullptr;
    iter->current = iter->current->next;
    return iter->current->element;
}

int iterRemove(LinearListIterator *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    LinearListNode *node = iter->current;
    if (node == &iter->list->head || node == &iter->list->tail)
        return ZLT_ERR_ITER_NO_ITEM;
    // Stepping back keeps the walk intact: after removing B from A, B, C the iterator stands on A
    // and next gives C.
    iter->current = node->previous;
    destroyNode(iter->list, node);
    return ZLT_ERR_NONE;
}

int iterTerminate(LinearListIterator *iter)
{
    if (!iter)
        return ZLT_ERR_NULL_PARAM;
    free(iter);
    return ZLT_ERR_NONE;
}

int iterInsert(void *, LinearListIterator *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

const LinearListIteratorOps kIteratorOps = {iterHasNext, iterNext, iterRemove, iterTerminate, iterInsert, iterInsert};

LinearListIterator *listGetIterator(LinearList *list)
{
    Debug_PrintTraceMid(ZLT_MODULE_UTIL, "Create LinearList iterator\n");
    if (!list)
        return nullptr;
    auto *iter = static_cast<LinearListIterator *>(malloc(sizeof(LinearListIterator)));
    if (!iter)
        return nullptr;
    iter->ops = &kIteratorOps;
    iter->destructor = list->destructor;
    // Starting on the head sentinel makes the first next return the first element.
    iter->current = &list->head;
    iter->list = list;
    return iter;
}

const LinearListOps kListOps = {listAdd, listRemove, listFind, listCount, listClear, listTerminate, listSort,
                                listGetIterator};

} // namespace

LinearList *LinearList_CreateList(ZLT_Comparator comparator, ZLT_ElementDestructor destructor)
{
    auto *list = static_cast<LinearList *>(calloc(1, sizeof(LinearList)));
    if (!list)
        return nullptr;
    list->ops = &kListOps;
    list->comparator = comparator;
    list->destructor = destructor;
    list->head.next = &list->tail;
    list->tail.previous = &list->head;
    list->count = 0;
    return list;
}
