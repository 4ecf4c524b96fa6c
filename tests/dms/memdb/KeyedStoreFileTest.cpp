/*
 * Checks the file form of the keyed store in both directions: the bytes DataBase_Save writes and
 * the items DataBase_Load rebuilds from bytes. The Bytes builder spells a file out record by
 * record: a four-byte tag, then attribute, key type and value or text length as 32-bit words, then
 * any text. A test either compares a saved file with such bytes or loads them into a fresh Store
 * and looks the items up again. Children of an item sit in a DBC block, which is how the tree
 * survives the trip.
 */
#include "dms/debug/ZLT_Error.h"
#include "dms/memdb/DLNA_DataBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

enum { ID = 1, TITLE = 2, CLASS = 6, PARENT = 15 };

// Bytes of the file form, written out by hand.
struct Bytes {
    std::string data;
    // Takes exactly four bytes, so shorter tags carry their padding: "DBI " ends in a space and
    // kFileTag in a zero byte.
    Bytes &tag(const char *t)
    {
        data.append(t, 4);
        return *this;
    }
    Bytes &u32(uint32_t v)
    {
        // Lowest byte first whatever the host's order: 19 becomes 13 00 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    Bytes &intRecord(const char *t, uint32_t attribute, int32_t value)
    {
        return tag(t).u32(attribute).u32(DB_KEY_INT32).u32(static_cast<uint32_t>(value));
    }
    Bytes &textRecord(const char *t, uint32_t attribute, const std::string &text)
    {
        // The length counts the bytes of the text without a terminator: "ab" gives 2, then two
        // bytes.
        tag(t).u32(attribute).u32(DB_KEY_STRING).u32(static_cast<uint32_t>(text.size()));
        data += text;
        return *this;
    }
};

// The fourth byte is zero, so turning this into a std::string needs the explicit length 4.
const char kFileTag[] = {'D', 'B', ' ', '\0'};

std::string contents(FILE *file)
{
    std::string out;
    rewind(file);
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        out.append(buffer, n);
    return out;
}

FILE *fileWith(const std::string &data)
{
    FILE *file = tmpfile();
    fwrite(data.data(), 1, data.size(), file);
    rewind(file);
    return file;
}

struct Store {
    Store() : db(DataBase_Create(0, 0)) {}
    ~Store() { DataBase_Terminate(db); }
    DataBase *db;
};

// Consumes the set in every case, also when it holds no item or several and the result is null.
// The item outlives the set because the store owns it.
DataBaseItem *only(DBDicIter *set)
{
    DataBaseItem *item = set && set->count == 1 ? set->ops->next(set) : nullptr;
    if (set)
        set->ops->terminate(set);
    return item;
}

} // namespace

TEST(KeyedStoreFile, SavedBytesFollowTheTaggedForm)
{
    Store s;
    DataBaseItem *object = DataBase_AddNewInt32KeyItem(ID, 7, nullptr, s.db);
    DataBaseItem *title = DataBase_AddNewStrKeyItem(TITLE, "ab", object, s.db);
    DataBase_AddNewInt32KeyItem(CLASS, 19, object, s.db);
    DataBase_AddUnindexdInt32KeyItem(PARENT, -1, title, s.db); // unindexed records are saved too
    DataBase_AddNewInt32KeyItem(ID, 8, nullptr, s.db);          // no sub-items: no block

    FILE *file = tmpfile();
    ASSERT_GE(DataBase_Save(ID, DB_KEY_INT32, s.db, file), 0);
    Bytes expected;
    expected.tag(kFileTag).intRecord("DBI ", ID, 7).tag("DBC ");
    // CLASS was added after TITLE but is written first, because sub-items are listed newest first.
    expected.intRecord("DBN ", CLASS, 19).tag("/DBN");
    // Below the top level a block follows the closing tag of its parent record, while a DBI record
    // encloses its block.
    expected.textRecord("DBN ", TITLE, "ab").tag("/DBN").tag("DBC ").intRecord("DBN ", PARENT, -1).tag("/DBN").tag("/DBC");
    expected.tag("/DBC").tag("/DBI");
    expected.intRecord("DBI ", ID, 8).tag("/DBI").tag("/DB ");
    EXPECT_EQ(contents(file), expected.data);
    fclose(file);
}

TEST(KeyedStoreFile, SaveRefusals)
{
    Store s;
    FILE *file = tmpfile();
    // Without an ID attribute there is nothing to save, yet the file tag is already written by
    // then.
    EXPECT_EQ(DataBase_Save(ID, DB_KEY_INT32, s.db, file), -ZLT_ERR_NOT_EXIST);
    EXPECT_EQ(contents(file), std::string(kFileTag, 4));
    EXPECT_EQ(DataBase_Save(ID, DB_KEY_INT32, nullptr, file), -ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(DataBase_Save(ID, DB_KEY_INT32, s.db, nullptr), -ZLT_ERR_NULL_PARAM);
    fclose(file);
    DataBase_AddNewInt32KeyItem(ID, 1, nullptr, s.db);
    FILE *readOnly = fopen("/dev/null", "r");
    EXPECT_EQ(DataBase_Save(ID, DB_KEY_INT32, s.db, readOnly), -ZLT_ERR_FILE_WRITE);
    fclose(readOnly);
}

TEST(KeyedStoreFile, LoadRefusesWhatIsNotAStoreFile)
{
    Store s;
    const struct {
        std::string data;
        // Fewer than four bytes is a read error; four or more with another tag give -69.
        int expected;
    } cases[] = {{"DB", -ZLT_ERR_FILE_READ}, {"", -ZLT_ERR_FILE_READ}, {"DBX\0/DB "s, -69}, {"SQLite format 3", -69}};
    for (const auto &c : cases) {
        FILE *file = fileWith(c.data);
        EXPECT_EQ(DataBase_Load(s.db, file), c.expected) << c.data;
        fclose(file);
    }
    EXPECT_EQ(DataBase_Load(nullptr, nullptr), -ZLT_ERR_NULL_PARAM);
    EXPECT_EQ(DataBase_GetAttribute(ID, s.db), nullptr);
}

TEST(KeyedStoreFile, NestedBlocksRestoreTheParentOfEachDepth)
{
    Bytes b;
    b.tag(kFileTag).intRecord("DBI ", ID, 1).tag("DBC ");
    b.intRecord("DBN ", ID, 2).tag("/DBN").tag("DBC ");
    // Each DBC makes the record before it the parent, and each /DBC steps back one: 3 hangs under
    // 2, 4 under 3, then 5 under 2 again.
    b.intRecord("DBN ", ID, 3).tag("/DBN").tag("DBC ");
    b.intRecord("DBN ", ID, 4).tag("/DBN").tag("/DBC");
    b.intRecord("DBN ", ID, 5).tag("/DBN").tag("/DBC"); // under 2 again
    b.intRecord("DBN ", ID, 6).tag("/DBN").tag("/DBC"); // under 1 again
    b.intRecord("DBN ", ID, 7).tag("/DBN");             // top level
    b.tag("/DBI").intRecord("DBI ", ID, 8).tag("/DBI").tag("/DB ");
    Store s;
    FILE *file = fileWith(b.data);
    ASSERT_EQ(DataBase_Load(s.db, file), 0);
    fclose(file);
    const struct {
        int32_t id, parent; // 0: top level
    } expected[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 2}, {6, 1}, {7, 0}, {8, 0}};
    for (const auto &e : expected) {
        DataBaseItem *item = only(DataBase_FindInt32KeyItem(ID, e.id, s.db));
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_EQ(item->parent ? item->parent->key->value.int32 : 0, e.parent) << e.id;
    }
}

TEST(KeyedStoreFile, SavedTreeLoadsBackAndAShortFileKeepsWhatWasRead)
{
    Store s;
    DataBaseItem *root = DataBase_AddNewInt32KeyItem(ID, 0, nullptr, s.db);
    DataBase_AddNewInt32KeyItem(PARENT, -1, root, s.db);
    DataBase_AddNewStrKeyItem(TITLE, "ROOT", root, s.db);
    // Needs more than 32 bits, so a value cut to an int32 would show.
    DataBase_AddNewInt64KeyItem(CLASS + 100, -5000000000LL, root, s.db);
    DataBase_AddNewInt32KeyItem(ID, 10001, nullptr, s.db);
    FILE *file = tmpfile();
    ASSERT_GE(DataBase_Save(ID, DB_KEY_INT32, s.db, file), 0);
    const std::string saved = contents(file);
    fclose(file);

    Store loaded;
    file = fileWith(saved);
    ASSERT_EQ(DataBase_Load(loaded.db, file), 0);
    fclose(file);
    DataBaseItem *copy = only(DataBase_FindInt32KeyItem(ID, 0, loaded.db));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(DataBase_GetSubItem(TITLE, copy)->key->value.text, "ROOT");
    EXPECT_EQ(DataBase_GetSubItem(PARENT, copy)->key->value.int32, -1);
    EXPECT_EQ(DataBase_GetSubItem(CLASS + 100, copy)->key->value.int64, -5000000000LL);
    EXPECT_NE(only(DataBase_FindInt32KeyItem(ID, 10001, loaded.db)), nullptr);

    // Cut inside the title's text: the records before it stay.
    Store partial;
    // Keeps "RO" of a record that announces four bytes of text.
    file = fileWith(saved.substr(0, saved.find("ROOT") + 2));
    EXPECT_EQ(DataBase_Load(partial.db, file), 0);
    fclose(file);
    DataBaseItem *cut = only(DataBase_FindInt32KeyItem(ID, 0, partial.db));
    ASSERT_NE(cut, nullptr);
    // This sub-item was added last and so saved before the title, ahead of the cut.
    EXPECT_NE(DataBase_GetSubItem(CLASS + 100, cut), nullptr);
    EXPECT_EQ(DataBase_GetSubItem(TITLE, cut), nullptr);
    EXPECT_EQ(only(DataBase_FindInt32KeyItem(ID, 10001, partial.db)), nullptr);

    // A text length no record can have ends loading instead of allocating it.
    Bytes huge;
    huge.tag(kFileTag).tag("DBI ").u32(TITLE).u32(DB_KEY_STRING).u32(0xFFFFFFF0u);
    Store bad;
    file = fileWith(huge.data);
    EXPECT_EQ(DataBase_Load(bad.db, file), 0);
    fclose(file);
    EXPECT_EQ(DataBase_GetAttribute(TITLE, bad.db), nullptr);
}
