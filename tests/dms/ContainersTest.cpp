/*
 * Exercises the linked list and the keyed map through their tables of function pointers, where
 * each call passes the container itself as the last argument. Both hold pointers to the caller's
 * elements and hand a removed element to the destroy callback. The callback here records values
 * instead of freeing, so the tests can check which elements were destroyed and in what order. An
 * iterator is terminated before the container it came from.
 */
#include "dms/debug/ZLT_Error.h"
#include "dms/util/LinearList.h"
#include "dms/util/LinearListMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Global because the destroy callback receives the element and no other context.
std::vector<int> gDestroyed;
void recordDestroy(void *element) { gDestroyed.push_back(*static_cast<int *>(element)); }
// Returns 0 for equal values, as strcmp does, despite the name. It gives no ordering: different
// values yield 1 either way round.
int intEquals(const void *a, const void *b) { return *static_cast<const int *>(a) == *static_cast<const int *>(b) ? 0 : 1; }
int textEquals(const void *a, const void *b) { return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); }

// The elements live in the fixture and must not be freed by a container. SetUp clears the record
// because the global outlives each test.
class Containers : public ::testing::Test {
protected:
    void SetUp() override { gDestroyed.clear(); }
    int values[5] = {10, 20, 30, 40, 50};
};

} // namespace

TEST_F(Containers, LinearListAddFindRemoveInOrder)
{
    LinearList *list = LinearList_CreateList(intEquals, recordDestroy);
    ASSERT_NE(list, nullptr);
    for (int &v : values)
        EXPECT_EQ(list->ops->add(&v, list), 0);
    EXPECT_EQ(list->ops->add(nullptr, list), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(list->ops->count(list), 5);
    // The list answers -6 for a null container while the map answers -1, so callers cannot test
    // both for one value.
    EXPECT_EQ(list->ops->count(nullptr), -6);

    int key = 30;
    // A null comparator argument falls back on the one given at creation. The result is the stored
    // pointer, &values[2], not the key.
    EXPECT_EQ(list->ops->find(&key, nullptr, list), &values[2]);
    EXPECT_EQ(list->ops->remove(&key, nullptr, list), 0);
    EXPECT_EQ(gDestroyed, std::vector<int>{30});
    EXPECT_EQ(list->ops->remove(&key, nullptr, list), ZLT_ERR_NOT_EXIST);
    EXPECT_EQ(list->ops->sort(nullptr, list), ZLT_ERR_NOT_IMPLEMENTED);

    // Iteration follows insertion order; removal before the first next changes nothing.
    LinearListIterator *it = list->ops->getIterator(list);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->ops->remove(it), ZLT_ERR_ITER_NO_ITEM);
    std::vector<int> seen;
    // 30 is already gone, so the walk meets 10, 20, 40, 50. Removing the current element must not
    // disturb the next step: 40 still follows 20.
    while (it->ops->hasNext(it)) {
        int *v = static_cast<int *>(it->ops->next(it));
        seen.push_back(*v);
        if (*v == 20) {
            EXPECT_EQ(it->ops->remove(it), 0);
        }
    }
    EXPECT_EQ(it->ops->next(it), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 40, 50}));
    EXPECT_EQ(list->ops->count(list), 3);
    EXPECT_EQ(it->ops->insertAfter(&values[0], it), ZLT_ERR_NOT_IMPLEMENTED);
    it->ops->terminate(it);

    // Drops the 30 and 20 recorded by the removals, leaving what terminate itself destroys, in
    // list order.
    gDestroyed.clear();
    EXPECT_EQ(list->ops->terminate(list), 0);
    EXPECT_EQ(gDestroyed, (std::vector<int>{10, 40, 50}));
}

// Without a comparator, an element matches by address: same holds 10 too but is not found. A
// comparator passed to find applies to that call and then matches by value.
TEST_F(Containers, LinearListWithoutComparatorComparesIdentity)
{
    LinearList *list = LinearList_CreateList(nullptr, nullptr);
    list->ops->add(&values[0], list);
    int same = 10;
    EXPECT_EQ(list->ops->find(&same, nullptr, list), nullptr);
    EXPECT_EQ(list->ops->find(&values[0], nullptr, list), &values[0]);
    EXPECT_EQ(list->ops->find(&same, intEquals, list), &values[0]);
    list->ops->terminate(list);
}

TEST_F(Containers, ListMapRefusesDuplicateKeysButNotMissingObjectIds)
{
    LinearListMap *map = LinearListMap_Create(textEquals, recordDestroy);
    ASSERT_NE(map, nullptr);
    // a and a2 hold the same text in different arrays, so the refusal of a2 proves that keys are
    // compared by content.
    char a[] = "/DLNA/a.mp3", b[] = "/DLNA/b.mp3", a2[] = "/DLNA/a.mp3";
    EXPECT_EQ(map->ops->add(a, &values[0], map), 0);
    EXPECT_EQ(map->ops->add(b, &values[1], map), 0);
    // A refused element is left to the caller: its value 30 appears in none of the destroy records
    // below.
    EXPECT_EQ(map->ops->add(a2, &values[2], map), ZLT_ERR_ALREADY_EXIST);
    EXPECT_EQ(map->ops->count(map), 2);
    EXPECT_EQ(map->ops->add(a, &values[0], nullptr), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(map->ops->count(nullptr), -1);
    EXPECT_EQ(map->ops->find(a2, nullptr, map), &values[0]);

    // Object ids: nodes without one are skipped, any number of them is fine.
    int id7 = 7, id8 = 8, want = 8;
    char c[] = "c", d[] = "d";
    EXPECT_EQ(map->ops->addWithObjectId(c, &id7, &values[3], map), 0);
    EXPECT_EQ(map->ops->addWithObjectId(d, &id8, &values[4], map), 0);
    EXPECT_EQ(map->ops->findByObjectId(&want, intEquals, map), &values[4]);
    // A null id finds nothing, even though the nodes for a and b carry no id.
    EXPECT_EQ(map->ops->findByObjectId(nullptr, intEquals, map), nullptr);

    EXPECT_EQ(map->ops->remove(b, nullptr, map), 0);
    EXPECT_EQ(gDestroyed, std::vector<int>{20});
    EXPECT_EQ(map->ops->remove(b, nullptr, map), ZLT_ERR_NOT_EXIST);

    gDestroyed.clear();
    EXPECT_EQ(map->ops->clear(map), 0);
    // clear destroys what is left in insertion order; 20 went with the removal of b.
    EXPECT_EQ(gDestroyed, (std::vector<int>{10, 40, 50}));
    EXPECT_EQ(map->ops->count(map), 0);
    EXPECT_EQ(map->ops->add(a, &values[0], map), 0); // usable after clear
    map->ops->terminate(map);
}

// With no comparator, keys and object ids both match by address, so equal numbers in different
// variables count as different keys.
TEST_F(Containers, ListMapWithoutComparatorUsesIdentityAndIteratorSnapshot)
{
    LinearListMap *map = LinearListMap_Create(nullptr, recordDestroy);
    int k1 = 1, k2 = 2, k3 = 3, copyOfK1 = 1;
    map->ops->add(&k1, &values[0], map);
    map->ops->add(&k2, &values[1], map);
    map->ops->addWithObjectId(&k3, &k3, &values[2], map);
    EXPECT_EQ(map->ops->add(&copyOfK1, &values[3], map), 0); // another pointer is another key
    EXPECT_EQ(map->ops->findByObjectId(&k3, nullptr, map), &values[2]);

    ListMapIter *it = map->ops->getIterator(map);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->ops->remove(it), ZLT_ERR_ITER_NO_INFO);
    std::vector<int> seen;
    while (it->ops->hasNext(it)) {
        int *v = static_cast<int *>(it->ops->next(it));
        seen.push_back(*v);
        if (*v == 20) {
            EXPECT_EQ(it->ops->remove(it), 0);
            // A removal uses up the current item, so a second one fails until next has moved on.
            EXPECT_EQ(it->ops->remove(it), ZLT_ERR_ITER_NO_INFO);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(map->ops->count(map), 3);
    it->ops->terminate(it);

    // Callers may walk the nodes between the sentinels.
    std::vector<int> walked;
    // head and tail are nodes inside the map that carry no element, so the walk starts after one
    // and stops at the address of the other.
    for (LinearListMapNode *n = map->head.next; n != &map->tail; n = n->next)
        walked.push_back(*static_cast<int *>(n->element));
    EXPECT_EQ(walked, (std::vector<int>{10, 30, 40}));
    map->ops->terminate(map);
}
