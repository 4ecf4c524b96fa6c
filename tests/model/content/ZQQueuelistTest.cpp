/*
 * Checks how the play queue and the paged song lists keep items unique while they are filled,
 * edited and merged. The queue cases each start from a known list, apply one change and compare
 * the joined titles. The list tests put pages into a collection, which finds lists by key and
 * merges those whose keys match. Two media ids that differ only in a prefix up to a colon count as
 * the same item throughout.
 */
#include "model/content/ZQMusicItemsList.h"
#include "model/content/ZQQueuelist.h"

#include <gtest/gtest.h>

namespace {

// The title repeats the full media id, prefix included, so the joined titles show which of two
// equal items was kept.
std::shared_ptr<ZQMusicItem> item(const QString &mediaId)
{
    auto made = std::make_shared<ZQMusicItem>();
    made->setMediaId(mediaId);
    made->setTitle(mediaId);
    return made;
}

QString titles(const QList<std::shared_ptr<ZQMusicItem>> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i->title();
    return out.join(',');
}

TEST(ZQQueuelist, Operations)
{
    const auto A = item("A"), B = item("B"), P = item("P"), Q = item("Q"), R = item("R"), S = item("S"),
               X = item("X"), Y = item("Y");
    // Equal to A despite the prefix, but titled "c1:A": had it replaced A in the queue, the
    // expected text would differ.
    const auto otherA = item("c1:A");
    struct Case
    {
        const char *name;
        QList<std::shared_ptr<ZQMusicItem>> start;
        std::function<void(ZQQueuelist &)> change;
        const char *expected;
    };
    // The overloads differ in more than their arguments. addItems with one argument replaces the
    // queue, and with an index inserts at that queue position. addItemsFromArray with one argument
    // appends, but with an index it replaces the queue by the source from there on: index 2 of
    // P,Q,R,S gives R,S and A is gone.
    const Case cases[] = {
        {"append skips duplicates", {}, [&](ZQQueuelist &q) { q.addItemsFromArray({A, B, otherA}); }, "A,B"},
        {"replace with empty", {A, B}, [&](ZQQueuelist &q) { q.addItems({}); }, ""},
        {"replace drops later duplicate", {X}, [&](ZQQueuelist &q) { q.addItems({A, B, A}); }, "A,B"},
        {"fill from index 2", {A}, [&](ZQQueuelist &q) { q.addItemsFromArray({P, Q, R, S}, 2); }, "R,S"},
        {"fill from index past end", {A}, [&](ZQQueuelist &q) { q.addItemsFromArray({P, Q, R, S}, 4); }, ""},
        {"insert at 1", {A, B}, [&](ZQQueuelist &q) { q.addItems({X, Y}, 1); }, "A,X,Y,B"},
        {"insert keeps queued item in place", {A, B}, [&](ZQQueuelist &q) { q.addItems({X, A}, 1); }, "A,X,B"},
        {"insert past end appends", {A}, [&](ZQQueuelist &q) { q.addItems({X}, 9); }, "A,X"},
        {"remove absent item", {A, B}, [&](ZQQueuelist &q) { q.removeItem(X); }, "A,B"},
        {"remove equal item", {A, B}, [&](ZQQueuelist &q) { q.removeItem(otherA); }, "B"},
        {"remove at index", {A, B}, [&](ZQQueuelist &q) { q.removeItemAtIndex(0); }, "B"},
        {"remove at bad index ignored", {A, B}, [&](ZQQueuelist &q) { q.removeItemAtIndex(2); }, "A,B"},
        {"remove all", {A, B}, [&](ZQQueuelist &q) { q.removeAllItems(); }, ""},
    };
    for (const Case &c : cases) {
        ZQQueuelist queue;
        // The start list goes through the replacing addItems, so it must hold no duplicates of its
        // own.
        queue.addItems(c.start);
        c.change(queue);
        EXPECT_EQ(titles(queue.items()), c.expected) << c.name;
    }
}

TEST(ZQQueuelist, NewQueue)
{
    ZQQueuelist queue;
    EXPECT_FALSE(queue.clearQueue());
    EXPECT_TRUE(queue.items().isEmpty());
    EXPECT_FALSE(queue.speaker());
}

TEST(ZQMusicItemsList, PagesMergeWithoutDuplicates)
{
    ZQMusicItemListCollection collection;
    auto first = std::make_shared<ZQMusicItemsList>(10, "songs", "songs", "");
    first->setTotalCount(4);
    first->addMusicItem(item("1"));
    first->addMusicItem(item("2"));
    auto second = std::make_shared<ZQMusicItemsList>(10, "songs", "songs", "");
    second->setTotalCount(9);
    second->addMusicItem(item("c:2"));
    second->addMusicItem(item("3"));
    collection.addMusicItemsList(first);
    // Shares its key with the first page, so its items are merged: c:2 equals the stored 2 and is
    // dropped, 3 is added. Adding the page again changes nothing, and null is ignored.
    collection.addMusicItemsList(second);
    collection.addMusicItemsList(second);
    collection.addMusicItemsList(nullptr);
    const auto songs = collection.songs();
    ASSERT_TRUE(songs);
    EXPECT_EQ(titles(songs->items()), "1,2,3");
    // The total stays at the first page's 4; the 9 of the later page does not replace it.
    EXPECT_EQ(songs->totalCount(), 4u);
    EXPECT_EQ(collection.musicItemListByFilterID("songs"), songs);
    EXPECT_TRUE(collection.containsMusicItemList(second));
}

TEST(ZQMusicItemsList, OtherKeyIsRefusedAndEmptyKeyWorks)
{
    ZQMusicItemsList a(1, "folder", "album", "");
    a.addMusicItem(item("1"));
    ZQMusicItemsList b(1, "folder", "artist", "");
    b.addMusicItem(item("2"));
    // The lists differ in one key part, album against artist, so nothing is copied and both keep
    // their items.
    a.addMusicItemsFromList(b);
    EXPECT_EQ(titles(a.items()), "1");
    EXPECT_EQ(titles(b.items()), "2");

    ZQMusicItemListCollection collection;
    auto empty = std::make_shared<ZQMusicItemsList>();
    EXPECT_EQ(empty->key(), "");
    collection.addMusicItemsList(empty);
    EXPECT_EQ(collection.musicItemListForKey(""), empty);
    collection.clear();
    EXPECT_FALSE(collection.musicItemListForKey(""));
    EXPECT_EQ(ZQMusicItemListCollection::composeMultiIDKeyParentID1("a1", "b2"), "multiartista1+b2b2");
}

} // namespace
