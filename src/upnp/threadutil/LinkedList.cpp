/*
 * Keeps a doubly linked list whose two sentinels sit inside the list struct itself, so every real
 * node has a neighbour on both sides and linking or unlinking needs no end cases. All insertions
 * meet in linkBetween, and ListDestroy removes through ListDelNode, which keeps size in step with
 * the chain. ListInit must run first. No function takes a lock, so threads sharing a list must
 * serialise their calls.
 */
#include "upnp/threadutil/LinkedList.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Expects before and after to be adjacent; any nodes between them would drop out of the chain
// while still being counted in size.
ListNode *linkBetween(LinkedList *list, ListNode *node, void *item, ListNode *before, ListNode *after)
{
    node->item = item;
    node->prev = before;
    node->next = after;
    before->next = node;
    after->prev = node;
    list->size++;
    return node;
}

ListNode *insertBetween(LinkedList *list, void *item, ListNode *before, ListNode *after)
{
    auto *node = static_cast<ListNode *>(malloc(sizeof(ListNode)));
    return node ? linkBetween(list, node, item, before, after) : nullptr;
}

bool isSentinel(const LinkedList *list, const ListNode *node)
{
    return node == &list->head || node == &list->tail;
}

} // namespace

// The end nodes point back into the struct, so an initialised list must not be copied or moved
// bytewise. Calling this on a filled list forgets its nodes without freeing them.
int ListInit(LinkedList *list, cmp_routine cmp_func, free_function free_func)
{
    if (!list)
        return EINVAL;
    list->size = 0;
    list->cmp_func = cmp_func;
    list->free_func = free_func;
    list->head.prev = nullptr;
    list->head.next = &list->tail;
    list->head.item = nullptr;
    list->tail.prev = &list->head;
    list->tail.next = nullptr;
    list->tail.item = nullptr;
    return 0;
}

ListNode *ListAddHead(LinkedList *list, void *item)
{
    return list ? insertBetween(list, item, &list->head, list->head.next) : nullptr;
}

ListNode *ListAddTail(LinkedList *list, void *item)
{
    return list ? insertBetween(list, item, list->tail.prev, &list->tail) : nullptr;
}

ListNode *ListLinkTail(LinkedList *list, ListNode *node, void *item)
{
    return list && node ? linkBetween(list, node, item, list->tail.prev, &list->tail) : nullptr;
}

ListNode *ListAddAfter(LinkedList *list, void *item, ListNode *bnode)
{
    // The head sentinel is accepted here and gives the same result as ListAddHead; the tail is
    // refused because nothing may follow it.
    if (!list || !bnode || bnode == &list->tail)
        return nullptr;
    return insertBetween(list, item, bnode, bnode->next);
}

ListNode *ListAddBefore(LinkedList *list, void *item, ListNode *anode)
{
    if (!list || !anode || anode == &list->head)
        return nullptr;
    return insertBetween(list, item, anode->prev, anode);
}

void *ListDelNode(LinkedList *list, ListNode *dnode, int freeItem)
{
    if (!list || !dnode || isSentinel(list, dnode))
        return nullptr;
    dnode->prev->next = dnode->next;
    dnode->next->prev = dnode->prev;
    // The item is read before its node is freed, and the release function runs last, when the
    // chain and size already agree.
    void *item = dnode->item;
    free(dnode);
    list->size--;
    if (freeItem && list->free_func) {
        list->free_func(item);
        return nullptr;
    }
    return freeItem ? nullptr : item;
}

int ListDestroy(LinkedList *list, int freeItem)
{
    if (!list)
        return EINVAL;
    // Each pass deletes the first real node, so head.next moves on until it reaches the tail.
    while (list->head.next != &list->tail)
        ListDelNode(list, list->head.next, freeItem);
    return 0;
}

ListNode *ListHead(LinkedList *list)
{
    return (list && list->size > 0) ? list->head.next : nullptr;
}

ListNode *ListTail(LinkedList *list)
{
    return (list && list->size > 0) ? list->tail.prev : nullptr;
}

ListNode *ListNext(LinkedList *list, ListNode *node)
{
    if (!list || !node || node->next == &list->tail || node == &list->tail)
        return nullptr;
    return node->next;
}

ListNode *ListPrev(LinkedList *list, ListNode *node)
{
    if (!list || !node || node->prev == &list->head || node == &list->head)
        return nullptr;
    return node->prev;
}

ListNode *ListFind(LinkedList *list, ListNode *start, void *item)
{
    if (!list)
        return nullptr;
    // The search includes start itself. To find a further match, pass the node after the last hit,
    // but stop if ListNext gives null, since a null start begins again at the head.
    for (ListNode *n = start ? start : ListHead(list); n && n != &list->tail; n = n->next) {
        if (n == &list->head)
            continue;
        if (list->cmp_func ? list->cmp_func(item, n->item) != 0 : item == n->item)
            return n;
    }
    return nullptr;
}

long ListSize(LinkedList *list)
{
    return list ? list->size : EINVAL;
}
