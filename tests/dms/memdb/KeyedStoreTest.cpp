/*
 * Exercises the in-memory keyed store through its C interface: adding items under attributes,
 * finding them, filtering and sorting result sets, and removing them. Each test makes its own
 * Store, adds items with or without a parent, and asks for a DBDicIter, which drain walks and
 * frees. Items belong to the store, so they stay usable after a set is gone, while a set that is
 * not drained must be terminated by the test. The expected orders matter: dictionaries give items
 * in the order they were added, sub-item lists give the newest first.
 */
#include "dms/debug/ZLT_Error.h"
#include "dms/memdb/DLNA_DataBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum { ID = 1, TITLE = 2, CLASS = 6, PARENT = 15, RESTRICTED = 18, TYPE = 73, ARTIST = 21, COUNT = 20 };

struct Store {
    Store() : db(DataBase_Create(0, 0)) {}
    ~Store() { DataBase_Terminate(db); }
    DataBase *db;
};

// The items of a result set, walked with its own operations; the set is freed.
std::vector<DataBaseItem *> drain(DBDicIter *set)
{
    // A missing set and an empty one both end as an empty vector, so a test that must tell them
    // apart checks the pointer itself.
    std::vector<DataBaseItem *> items;
    if (!set)
        return items;
    while (set->ops->hasNext(set))
        items.push_back(set->ops->next(set));
    // The vector keeps pointers to items, not to the set, which is why freeing the set here does
    // not spoil the result.
    set->ops->terminate(set);
    return items;
}

std::vector<int32_t> ints(const std::vector<DataBaseItem *> &items)
{
    // Reads value.int32 without looking at the key type, so it suits sets of int32 keys.
    std::vector<int32_t> values;
    for (const DataBaseItem *i : items)
        values.push_back(i->key->value.int32);
    return values;
}

std::vector<std::string> texts(const std::vector<DataBaseItem *> &items)
{
    std::vector<std::string> values;
    for (const DataBaseItem *i : items)
        values.push_back(i->key->value.text);
    return values;
}

// The server's root container record.
DataBaseItem *addRoot(DataBase *db)
{
    // The root has no parent item; its parent id of -1 is just a property, an int32 sub-item like
    // the others.
    DataBaseItem *root = DataBase_AddNewInt32KeyItem(ID, 0, nullptr, db);
    DataBase_AddNewInt32KeyItem(PARENT, -1, root, db);
    DataBase_AddNewStrKeyItem(TITLE, "ROOT", root, db);
    DataBase_AddNewInt32KeyItem(CLASS, 19, root, db);
    DataBase_AddNewInt32KeyItem(TYPE, 1, root, db);
    DataBase_AddNewInt32KeyItem(RESTRICTED, 1, root, db);
    return root;
}

// Every item of the attribute, through a key of the attribute's type.
DBDicIter *allOf(uint32_t attribute, DataBase *db)
{
    const DataBaseValueDic *dic = DataBase_GetAttribute(attribute, db);
    if (!dic)
        return nullptr;
    // The value stays zero and does not narrow the search: with COUNT items 1 to 5 in the store,
    // this key still brings back the five of them. Attribute and key type decide.
    DataBaseKey key{};
    key.attribute = attribute;
    key.keyType = dic->keyType;
    return DataBase_FindKeyItem(&key, db);
}

int32_t count(uint32_t attribute, DataBase *db)
{
    const DataBaseValueDic *dic = DataBase_GetAttribute(attribute, db);
    // Tells an unregistered attribute (-1) from one whose last item was removed, which stays
    // registered with a count of 0.
    return dic ? DBDictionary_Count(dic->dictionary) : -1;
}

} // namespace

TEST(KeyedStore, RootContainerRecordIsFoundByIdWithItsProperties)
{
    Store s;
    ASSERT_NE(s.db, nullptr);
    DataBaseItem *root = addRoot(s.db);
    ASSERT_NE(root, nullptr);
    const std::vector<DataBaseItem *> found = drain(DataBase_FindInt32KeyItem(ID, 0, s.db));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], root);
    EXPECT_EQ(found[0]->parent, nullptr);
    EXPECT_STREQ(DataBase_GetSubItem(TITLE, root)->key->value.text, "ROOT");
    EXPECT_EQ(DataBase_GetSubItem(PARENT, root)->key->value.int32, -1);
    EXPECT_EQ(DataBase_GetSubItem(CLASS, root)->key->value.int32, 19);
    // Last added first.
    const uint32_t order[] = {RESTRICTED, TYPE, CLASS, TITLE, PARENT};
    // Walks the raw list, so it also proves that the links, the parent pointers and the index flag
    // were set, not just that a lookup works.
    const DataBaseItemNode *n = root->subItems;
    for (uint32_t attribute : order) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->item->key->attribute, attribute);
        EXPECT_EQ(n->item->parent, root);
        EXPECT_EQ(n->item->indexed, 1);
        n = n->next;
    }
    // The list must end right after the five properties that addRoot adds.
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(DataBase_GetRootItem(DataBase_GetSubItem(TITLE, root)), root);
    // The title is a sub-item of the root and also an entry of the TITLE dictionary, so it can be
    // found without knowing its parent.
    EXPECT_EQ(drain(DataBase_FindStrKeyItem(TITLE, "ROOT", s.db)).size(), 1u);
}

TEST(KeyedStore, AttributeKeepsItsFirstKeyType)
{
    Store s;
    ASSERT_NE(DataBase_AddNewInt32KeyItem(ID, 1, nullptr, s.db), nullptr);
    // The three adds run while the table is being filled, before the loop looks at their results.
    const struct {
        DataBaseItem *item;
    } refused[] = {{DataBase_AddNewStrKeyItem(ID, "1", nullptr, s.db)},
                   {DataBase_AddNewUInt32KeyItem(ID, 1, nullptr, s.db)},
                   {DataBase_AddNewInt64KeyItem(ID, 1, nullptr, s.db)}};
    for (const auto &r : refused)
        EXPECT_EQ(r.item, nullptr);
    // A refused add must leave the dictionary as it was, with the single int32 item.
    EXPECT_EQ(count(ID, s.db), 1);
    EXPECT_EQ(DataBase_FindStrKeyItem(ID, "1", s.db), nullptr); // registered with another type
    EXPECT_EQ(DataBase_FindInt32KeyItem(99, 1, s.db), nullptr); // not registered
    EXPECT_EQ(DataBase_CreateNewAttribute(ID, DB_KEY_INT32, s.db), nullptr); // already there
    // Attribute 7 is free, so the refusal comes from key type 5, which lies outside 1 to 4.
    EXPECT_EQ(DataBase_CreateNewAttribute(7, 5, s.db), nullptr);
    EXPECT_EQ(DataBase_AddNewStrKeyItem(TITLE, "x", nullptr, nullptr), nullptr);
}

TEST(KeyedStore, GetSubItemGivesTheMostRecentOfAnAttribute)
{
    Store s;
    DataBaseItem *item = DataBase_AddNewInt32KeyItem(ID, 10001, nullptr, s.db);
    DataBase_AddNewStrKeyItem(ARTIST, "first", item, s.db);
    DataBase_AddNewStrKeyItem(TITLE, "t", item, s.db);
    DataBase_AddNewStrKeyItem(ARTIST, "second", item, s.db);
    EXPECT_STREQ(DataBase_GetSubItem(ARTIST, item)->key->value.text, "second");
    // The array is the caller's to free; the items in it still belong to the store.
    DataBaseItemArray *all = DataBase_GetSubItems(ARTIST, item);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->count, 2u);
    EXPECT_STREQ(all->items[0]->key->value.text, "second");
    EXPECT_STREQ(all->items[1]->key->value.text, "first");
    DataBaseItemArray_Terminate(all);
    // No match gives null, not an array with a count of 0.
    EXPECT_EQ(DataBase_GetSubItems(COUNT, item), nullptr);
    EXPECT_EQ(DataBase_GetSubItem(ARTIST, nullptr), nullptr);
}

TEST(KeyedStore, DestroyingAnItemDetachesIndexedSubItemsAndFreesUnindexedOnes)
{
    Store s;
    DataBaseItem *object = DataBase_AddNewInt32KeyItem(ID, 5, nullptr, s.db);
    DataBaseItem *title = DataBase_AddNewStrKeyItem(TITLE, "kept", object, s.db);
    // An unindexed item hangs in its parent's list and is in no dictionary, so the parent is the
    // one way to reach it and has to free it.
    DataBaseItem *note = DataBase_AddUnindexdStrKeyItem(ARTIST, "owned", object, s.db);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->indexed, 0);
    DataBase_AddUnindexdInt32KeyItem(COUNT, 3, note, s.db); // grandchild, goes with note
    EXPECT_EQ(DataBase_GetSubItem(ARTIST, object), note);
    EXPECT_EQ(DataBase_GetAttribute(ARTIST, s.db), nullptr); // unindexed items register nothing

    // From here on `object`, `note` and the grandchild are gone and must not be touched. The title
    // is an entry of its own dictionary, so it survives with its parent pointer cleared.
    EXPECT_EQ(DataBase_RemoveItem(object, s.db), 0);
    EXPECT_EQ(count(ID, s.db), 0);
    EXPECT_EQ(count(TITLE, s.db), 1);
    EXPECT_EQ(title->parent, nullptr);
    const std::vector<DataBaseItem *> found = drain(DataBase_FindStrKeyItem(TITLE, "kept", s.db));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], title);

    // A sub-item removed on its own leaves its parent's list.
    DataBaseItem *parent = DataBase_AddNewInt32KeyItem(ID, 6, nullptr, s.db);
    DataBaseItem *child = DataBase_AddNewInt32KeyItem(CLASS, 19, parent, s.db);
    // Removal has to unlink the child as well, or the parent's list would keep a pointer to freed
    // memory.
    EXPECT_EQ(DataBase_RemoveItem(child, s.db), 0);
    EXPECT_EQ(parent->subItems, nullptr);

    // These calls return the error codes as positive numbers, whereas DataBase_Save and
    // DataBase_Load return them negated.
    const struct {
        int result, expected;
    } codes[] = {{DataBase_RemoveItem(nullptr, s.db), ZLT_ERR_NULL_PARAM},
                 {DataBase_RemoveItem(parent, nullptr), ZLT_ERR_NULL_PARAM}};
    for (const auto &c : codes)
        EXPECT_EQ(c.result, c.expected);
}

TEST(KeyedStore, RemovingAnItemOfAnUnregisteredAttributeIsRefused)
{
    Store a, b;
    // The item lives in store a, and store b has never seen attribute ID. The refusal must leave
    // the item in a, as the count shows.
    DataBaseItem *item = DataBase_AddNewInt32KeyItem(ID, 1, nullptr, a.db);
    EXPECT_EQ(DataBase_RemoveItem(item, b.db), ZLT_ERR_NOT_EXIST);
    EXPECT_EQ(count(ID, a.db), 1);
}

TEST(KeyedStore, IntegerFindersInAResultSet)
{
    Store s;
    // The values lie on both sides of 5 and on it, so strict and inclusive finders give different
    // sets.
    for (int32_t v : {4, 5, 6})
        DataBase_AddNewInt32KeyItem(COUNT, v, nullptr, s.db);
    using Finder = DBDicIter *(*)(uint32_t, int32_t, DBDicIter *, DataBase *);
    // The finders with "Then" in their name include the compared value: from 4, 5, 6 and the value
    // 5, Great keeps 6 and GreatThen keeps 5 and 6.
    const struct {
        const char *name;
        Finder find;
        std::vector<int32_t> kept;
    } cases[] = {
        {"great", DataBase_FindGreatInt32InIter, {6}},
        {"great-or-equal", DataBase_FindGreatThenInt32InIter, {5, 6}},
        {"less", DataBase_FindLessInt32InIter, {4}},
        {"less-or-equal", DataBase_FindLessThenInt32InIter, {4, 5}},
        {"same", DataBase_FindSameInt32InIter, {5}},
        {"equal", DataBase_FindInt32InIter, {5}},
        {"different", DataBase_FindDiffInt32InIter, {4, 6}},
    };
    for (const auto &c : cases) {
        DBDicIter *all = allOf(COUNT, s.db);
        ASSERT_NE(all, nullptr);
        // A finder makes a new set and leaves its source to the caller. drain frees the new one,
        // and `all` is terminated at the end of the round.
        EXPECT_EQ(ints(drain(c.find(COUNT, 5, all, s.db))), c.kept) << c.name;
        // Without a source set there is no result set either, so the answer is null and not an
        // empty set.
        EXPECT_EQ(c.find(COUNT, 5, nullptr, s.db), nullptr);
        all->ops->terminate(all);
    }
    // Keys of another type never match.
    DataBase_AddNewUInt32KeyItem(CLASS, 5, nullptr, s.db);
    // The key holds 0 while the stored item is 5; the lookup goes by attribute and type, so the
    // item is found all the same.
    DataBaseKey *any = DataBaseKey_CreateUInt32Key(CLASS, 0);
    DBDicIter *unsignedSet = DataBase_FindKeyItem(any, s.db);
    DataBaseKey_Terminate(any);
    // The number 5 matches but the int32 type does not, so the set comes back empty; the UInt32
    // finder then gets the item from the same source.
    EXPECT_TRUE(drain(DataBase_FindInt32InIter(CLASS, 5, unsignedSet, s.db)).empty());
    EXPECT_EQ(drain(DataBase_FindUInt32InIter(CLASS, 5, unsignedSet, s.db)).size(), 1u);
    EXPECT_TRUE(drain(DataBase_FindGreatInt32InIter(CLASS, 1, unsignedSet, s.db)).empty());
    unsignedSet->ops->terminate(unsignedSet);
}

TEST(KeyedStore, TextFindersContainsIsCaseInsensitiveAndNotContainsIsNot)
{
    Store s;
    for (const char *t : {"ABBA GOLD", "abba", "Blue", "gold rush"})
        DataBase_AddNewStrKeyItem(TITLE, t, nullptr, s.db);
    using SetFinder = DBDicIter *(*)(uint32_t, const char *, DBDicIter *, DataBase *);
    using DicFinder = DBDicIter *(*)(uint32_t, const char *, DataBase *);
    // The second title set shows the difference in case: "abba" is contained in "ABBA GOLD" when
    // case is ignored, and the same title is also kept by the not-contains finder, which compares
    // case exactly. The two ordering finders keep nothing for text, whatever the value.
    const struct {
        const char *name;
        DicFinder inDictionary;
        SetFinder inSet;
        const char *value;
        std::vector<std::string> kept;
    } cases[] = {
        {"contains", DataBase_FindContainedStr, DataBase_FindContainedStrInIter, "abba", {"ABBA GOLD", "abba"}},
        {"contains other case", DataBase_FindContainedStr, DataBase_FindContainedStrInIter, "GoLd",
         {"ABBA GOLD", "gold rush"}},
        {"does not contain", DataBase_FindNotContainedStr, DataBase_FindNotContainedStrInIter, "abba",
         {"ABBA GOLD", "Blue", "gold rush"}},
        {"equal", DataBase_FindStrKeyItem, DataBase_FindStrInIter, "abba", {"abba"}},
        {"different", DataBase_FindDiffStrKeyItem, DataBase_FindDiffStrInIter, "abba",
         {"ABBA GOLD", "Blue", "gold rush"}},
        {"greater-or-equal text", nullptr, DataBase_FindGreatThenStrInIter, "a", {}},
        {"less-or-equal text", nullptr, DataBase_FindLessThenStrInIter, "z", {}},
    };
    for (const auto &c : cases) {
        // The ordering finders have no variant that searches the dictionary directly, so their
        // entry is null and this half is skipped.
        if (c.inDictionary) {
            EXPECT_EQ(texts(drain(c.inDictionary(TITLE, c.value, s.db))), c.kept) << c.name;
        }
        // An empty text is contained in every title, which makes this a way to get the four of
        // them.
        DBDicIter *all = DataBase_FindContainedStr(TITLE, "", s.db);
        ASSERT_EQ(all->count, 4);
        EXPECT_EQ(texts(drain(c.inSet(TITLE, c.value, all, s.db))), c.kept) << c.name;
        all->ops->terminate(all);
    }
}

TEST(KeyedStore, IntersectionAndUnionKeepTheOrderOfTheWalkedSet)
{
    Store s;
    for (int32_t v : {1, 2, 3, 4, 5})
        DataBase_AddNewInt32KeyItem(COUNT, v, nullptr, s.db);
    DBDicIter *all = allOf(COUNT, s.db);
    DBDicIter *low = DataBase_FindLessThenInt32InIter(COUNT, 3, all, s.db);  // 1 2 3
    DBDicIter *high = DataBase_FindGreatThenInt32InIter(COUNT, 2, all, s.db); // 2 3 4 5
    ASSERT_EQ(DataBase_Sort(0, COUNT, DB_KEY_INT32, high), 0);               // 5 4 3 2
    // A second copy of 1 2 3, because the intersection changes its first set in place and `low` is
    // still needed for the union.
    DBDicIter *both = DataBase_FindLessThenInt32InIter(COUNT, 3, all, s.db);
    // 1 is dropped from `both` and its own order stays: 2 3, although `high` lists them as 3 2.
    ASSERT_EQ(DataBaseKey_GetIntersection(both, high), 0);
    EXPECT_EQ(ints(drain(both)), (std::vector<int32_t>{2, 3}));
    // Items missing from `low` are appended in the order of `high`, 5 then 4; 2 and 3 are already
    // there and are not added twice.
    ASSERT_EQ(DataBaseKey_GetUnion(low, high), 0);
    EXPECT_EQ(low->count, 5);
    EXPECT_EQ(ints(drain(low)), (std::vector<int32_t>{1, 2, 3, 5, 4}));
    EXPECT_EQ(DataBaseKey_GetUnion(nullptr, high), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(DataBaseKey_GetIntersection(high, nullptr), ZLT_ERR_NULL_PARAM);
    // Neither call takes over its second set, so it is still freed here.
    high->ops->terminate(high);
    all->ops->terminate(all);
}

TEST(KeyedStore, SetsMappedToParentsChildrenAndByPresenceOfAProperty)
{
    Store s;
    DataBaseItem *album = DataBase_AddNewInt32KeyItem(ID, 100, nullptr, s.db);
    DataBaseItem *song = DataBase_AddNewInt32KeyItem(ID, 101, nullptr, s.db);
    DataBaseItem *bare = DataBase_AddNewInt32KeyItem(ID, 102, nullptr, s.db);
    DataBase_AddNewStrKeyItem(TITLE, "Album", album, s.db);
    DataBase_AddNewStrKeyItem(TITLE, "Song", song, s.db);
    DataBase_AddNewStrKeyItem(ARTIST, "Someone", song, s.db);
    DataBase_AddNewStrKeyItem(ARTIST, "Another", song, s.db);
    DataBase_AddUnindexdStrKeyItem(ARTIST, "hidden", album, s.db);
    (void)bare;

    DBDicIter *ids = allOf(ID, s.db);
    // Presence is checked in the sub-item list, so the album counts through its unindexed artist
    // "hidden".
    EXPECT_EQ(ints(drain(DataBase_FindItemHasKeyInIter(ARTIST, ids, s.db))), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(ints(drain(DataBase_FindItemNotHasKeyInIter(ARTIST, ids, s.db))), (std::vector<int32_t>{102}));
    // The album and the song have titles, so just the bare item is left.
    EXPECT_EQ(ints(drain(DataBase_FindItemNotHasKeyInIter(TITLE, ids, s.db))), (std::vector<int32_t>{102}));
    // Indexed sub-items only, in sub-item order; the unindexed artist of the album is skipped.
    EXPECT_EQ(texts(drain(DataBase_MakeSubItemIter(ARTIST, ids, s.db))), (std::vector<std::string>{"Another", "Someone"}));
    ids->ops->terminate(ids);

    DBDicIter *titles = DataBase_FindContainedStr(TITLE, "", s.db);
    // Maps each title to its top-level item, keeping the order of the titles.
    EXPECT_EQ(ints(drain(DataBase_MakeRootItemIter(titles, s.db))), (std::vector<int32_t>{100, 101}));
    titles->ops->terminate(titles);
    // Duplicates stay: two artists of one song map to the song twice.
    DBDicIter *artists = allOf(ARTIST, s.db);
    EXPECT_EQ(ints(drain(DataBase_MakeRootItemIter(artists, s.db))), (std::vector<int32_t>{101, 101}));
    EXPECT_EQ(DataBase_MakeRootItemIter(artists, nullptr), nullptr);
    artists->ops->terminate(artists);
}

TEST(KeyedStore, ResultSetRemoveDeletesTheEntryFromItsDictionary)
{
    Store s;
    for (int32_t v : {1, 2, 3})
        DataBase_AddNewInt32KeyItem(COUNT, v, nullptr, s.db);
    // Removing through a set works on the entry that next returned last, so the order of the calls
    // below is part of the test.
    DBDicIter *set = allOf(COUNT, s.db);
    EXPECT_EQ(set->ops->remove(set), ZLT_ERR_GENERIC); // nothing current yet
    EXPECT_EQ(set->ops->remove(nullptr), ZLT_ERR_NULL_PARAM);
    set->ops->next(set);
    // The cursor steps back to the entry before the removed one, which is why the following next
    // gives 2 and skips nothing.
    EXPECT_EQ(set->ops->remove(set), 0);                    // removes 1
    EXPECT_EQ(set->ops->remove(set), ZLT_ERR_ITER_NO_INFO); // the head sentinel is current now
    EXPECT_EQ(count(COUNT, s.db), 2);
    EXPECT_EQ(set->ops->next(set)->key->value.int32, 2);
    EXPECT_EQ(set->ops->next(set)->key->value.int32, 3);
    EXPECT_EQ(set->ops->remove(set), 0); // removes 3; 2 is current again
    EXPECT_FALSE(set->ops->hasNext(set));
    EXPECT_EQ(set->ops->next(set), nullptr);
    EXPECT_EQ(set->ops->insertBefore(nullptr, set), ZLT_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(set->ops->insertAfter(nullptr, set), ZLT_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(set->ops->sort(nullptr, set), ZLT_ERR_NOT_IMPLEMENTED);
    set->ops->terminate(set);
    // A fresh set proves that the entries left the dictionary itself and not just the set they
    // were removed through.
    EXPECT_EQ(ints(drain(allOf(COUNT, s.db))), (std::vector<int32_t>{2}));
}

TEST(KeyedStore, SortByOwnAncestorOrDescendantKeys)
{
    Store s;
    // Objects whose titles sit one or two levels below them; one object has none.
    const struct {
        int32_t id;
        const char *title;
        bool nested;
    } objects[] = {{1, "delta", false}, {2, nullptr, false}, {3, "alpha", true}, {4, "charlie", false},
                   {5, "bravo", true}};
    for (const auto &o : objects) {
        DataBaseItem *object = DataBase_AddNewInt32KeyItem(ID, o.id, nullptr, s.db);
        // A nested title hangs below a COUNT item, so the sort has to search two levels down from
        // the object to find it.
        DataBaseItem *holder = o.nested ? DataBase_AddNewInt32KeyItem(COUNT, 0, object, s.db) : object;
        if (o.title)
            DataBase_AddNewStrKeyItem(TITLE, o.title, holder, s.db);
    }
    // By title the order is alpha (3), bravo (5), charlie (4), delta (1), then 2 without a title.
    // Descending is the exact reverse, so the object without a title moves to the front.
    const struct {
        int32_t ascending;
        uint32_t attribute;
        std::vector<int32_t> order;
    } cases[] = {
        {1, TITLE, {3, 5, 4, 1, 2}}, // no title last
        {0, TITLE, {2, 1, 4, 5, 3}}, // and first when descending
        {0, ID, {5, 4, 3, 2, 1}},    // the entries' own keys
    };
    for (const auto &c : cases) {
        DBDicIter *set = allOf(ID, s.db);
        ASSERT_EQ(DataBase_Sort(c.ascending, c.attribute, c.attribute == TITLE ? DB_KEY_STRING : DB_KEY_INT32, set), 0);
        EXPECT_EQ(ints(drain(set)), c.order) << c.attribute << " " << c.ascending;
    }
    // A set of title entries sorts by the entries' own keys, then through the top-level ancestor's id.
    DBDicIter *titles = allOf(TITLE, s.db);
    ASSERT_EQ(DataBase_Sort(1, TITLE, DB_KEY_STRING, titles), 0);
    EXPECT_EQ(texts(drain(titles)), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
    titles = allOf(TITLE, s.db);
    // The ids above the titles are bravo 5, charlie 4, alpha 3 and delta 1. For bravo and alpha
    // the id is two levels up, past the COUNT item.
    ASSERT_EQ(DataBase_Sort(0, ID, DB_KEY_INT32, titles), 0);
    EXPECT_EQ(texts(drain(titles)), (std::vector<std::string>{"bravo", "charlie", "alpha", "delta"}));

    // A set of one entry has nothing to reorder, and the sort still reports success.
    DBDicIter *one = DataBase_FindInt32KeyItem(ID, 4, s.db);
    EXPECT_EQ(DataBase_Sort(0, TITLE, DB_KEY_STRING, one), 0);
    EXPECT_EQ(ints(drain(one)), (std::vector<int32_t>{4}));
    // With an unknown key type the sort succeeds and leaves the order of the dictionary.
    DBDicIter *unchanged = allOf(ID, s.db);
    EXPECT_EQ(DataBase_Sort(0, ID, 9, unchanged), 0); // key type outside 1..4
    EXPECT_EQ(ints(drain(unchanged)), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(DataBase_Sort(1, ID, DB_KEY_INT32, nullptr), ZLT_ERR_NULL_PARAM);
}

TEST(KeyedStore, SortComparesByKeyType)
{
    Store s;
    // Read as signed numbers, 0x80000000 and 0xFFFFFFFF would be negative and sort before 1.
    for (uint32_t v : {0x80000000u, 1u, 0xFFFFFFFFu})
        DataBase_AddNewUInt32KeyItem(COUNT, v, nullptr, s.db);
    for (int32_t v : {-5, 3, -1})
        DataBase_AddNewInt32KeyItem(CLASS, v, nullptr, s.db);
    // Values beyond the 32-bit range on both sides of zero, so the comparison has to use the full
    // 64 bits.
    for (int64_t v : {5000000000LL, -5000000000LL, 0LL})
        DataBase_AddNewInt64KeyItem(TYPE, v, nullptr, s.db);
    DBDicIter *u = allOf(COUNT, s.db);
    DataBase_Sort(1, COUNT, DB_KEY_UINT32, u);
    std::vector<uint32_t> unsignedOrder;
    for (DataBaseItem *i : drain(u))
        unsignedOrder.push_back(i->key->value.uint32);
    EXPECT_EQ(unsignedOrder, (std::vector<uint32_t>{1u, 0x80000000u, 0xFFFFFFFFu}));
    DBDicIter *i32 = allOf(CLASS, s.db);
    DataBase_Sort(1, CLASS, DB_KEY_INT32, i32);
    EXPECT_EQ(ints(drain(i32)), (std::vector<int32_t>{-5, -1, 3}));
    DBDicIter *i64 = allOf(TYPE, s.db);
    DataBase_Sort(1, TYPE, DB_KEY_INT64, i64);
    std::vector<int64_t> longOrder;
    for (DataBaseItem *i : drain(i64))
        longOrder.push_back(i->key->value.int64);
    EXPECT_EQ(longOrder, (std::vector<int64_t>{-5000000000LL, 0, 5000000000LL}));
}

TEST(KeyedStore, ClearEmptiesAndKeepsTheStoreUsable)
{
    Store s;
    addRoot(s.db);
    EXPECT_EQ(DataBase_Clear(s.db), 0);
    // Clearing drops the attributes too, unlike removing the last item, which leaves an attribute
    // with a count of 0. Adding the root again therefore registers them anew.
    EXPECT_EQ(DataBase_GetAttribute(ID, s.db), nullptr);
    EXPECT_EQ(DataBase_FindInt32KeyItem(ID, 0, s.db), nullptr);
    ASSERT_NE(addRoot(s.db), nullptr);
    EXPECT_EQ(drain(DataBase_FindInt32KeyItem(ID, 0, s.db)).size(), 1u);
    EXPECT_EQ(DataBase_Clear(nullptr), ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(DBDictionary_Count(nullptr), -1);
    // A null store must be accepted without a crash; there is no result to check.
    DataBase_Terminate(nullptr);
}
