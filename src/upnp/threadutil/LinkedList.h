#pragma once
// Doubly linked list of untyped items between a head and a tail sentinel, with an optional
// comparison (non-zero when two items match) and an optional item release function.

typedef int (*cmp_routine)(void *itemA, void *itemB);
typedef void (*free_function)(void *item);

typedef struct LISTNODE {
    struct LISTNODE *prev;
    struct LISTNODE *next;
    void *item;
} ListNode;

typedef struct LINKEDLIST {
    ListNode head;
    ListNode tail;
    long size;
    free_function free_func;
    cmp_routine cmp_func;
} LinkedList;

int ListInit(LinkedList *list, cmp_routine cmp_func, free_function free_func); // 0, or EINVAL
// Each returns the new node, or null when memory runs out.
ListNode *ListAddHead(LinkedList *list, void *item);
ListNode *ListAddTail(LinkedList *list, void *item);
ListNode *ListAddAfter(LinkedList *list, void *item, ListNode *bnode);
ListNode *ListAddBefore(LinkedList *list, void *item, ListNode *anode);
// Links a node in memory the caller owns, so that many items can share one allocation. The list
// never frees such a node: a list holding them is emptied by ListInit, never by ListDelNode or
// ListDestroy.
ListNode *ListLinkTail(LinkedList *list, ListNode *node, void *item);
// Unlinks the node; with freeItem set the item goes to the release function and null is returned,
// otherwise the item is returned.
void *ListDelNode(LinkedList *list, ListNode *dnode, int freeItem);
// Removes every node (releasing items when freeItem is set); the list stays usable.
int ListDestroy(LinkedList *list, int freeItem);
ListNode *ListHead(LinkedList *list);
ListNode *ListTail(LinkedList *list);
ListNode *ListNext(LinkedList *list, ListNode *node);
ListNode *ListPrev(LinkedList *list, ListNode *node);
// The first node from start (or from the head) whose item matches: the comparison, else identity.
ListNode *ListFind(LinkedList *list, ListNode *start, void *item);
long ListSize(LinkedList *list);
