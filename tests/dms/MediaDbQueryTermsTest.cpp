/*
 * Checks how UPnP search criteria, sort criteria and category ids are turned into SQL pieces,
 * without opening a database. Search text takes two paths: one function reduces a single criterion
 * to column, operator and value, the other parses a whole expression into a condition with
 * placeholders and a separate list of values. Sort keys become an ORDER BY clause limited to known
 * columns, and the category lookups translate between numbers, names, tables and sub-container
 * ids. Most tests walk a table of cases and print the input when one fails.
 */
#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/db/ZLT_SQLite3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Holds std::string copies, so the result outlives the ZLT_SearchParam it was read from.
struct Reduced {
    std::string column, op, value;
};

// The parameter starts zeroed, so a field the call leaves alone reads as empty. The call must
// return 0 even for a criterion that reduces to nothing; the empty column is what tells. Without
// caps no capability list restricts the property.
Reduced reduce(const std::string &criterion, const SearchCaps *caps = nullptr)
{
    ZLT_SearchParam p{};
    EXPECT_EQ(ZLT_getSearchParamSearchCapable(criterion.c_str(), &p, caps), 0);
    return {p.column, p.op, p.value};
}

// With contains, the value is wrapped in two percent signs on each side: love becomes %%love%%.
// With derivedfrom, the audio and video item classes become the numbers 3 and 8, while
// object.container keeps its name, as does a class compared with the equals sign. A property
// without a column empties all three fields, operator included; a known property standing alone
// still gives its column.
TEST(MediaDbQueryTerms, ReducesOneCriterion)
{
    struct Case {
        const char *criterion;
        Reduced want;
    } cases[] = {
        {"dc:title contains \"love\"", {"title", "LIKE", "%%love%%"}},
        {"upnp:class derivedfrom \"object.item.audioItem\"", {"classType", "=", "3"}},
        {"upnp:class derivedfrom \"object.item.videoItem\"", {"classType", "=", "8"}},
        {"upnp:class derivedfrom \"object.container\"", {"classType", "=", "object.container"}},
        {"upnp:class = \"object.item.audioItem\"", {"classType", "=", "object.item.audioItem"}},
        {"upnp:artist != \"Abba\"", {"artist", "!=", "Abba"}},
        {"res@size >= \"1000\"", {"size", ">=", "1000"}},
        {"dc:date < \"2012\"", {"creDate", "<", "2012"}},
        // the scan covers the quoted value: its property name decides
        {"dc:title = \"mood\"", {"mood", "=", "mood"}},
        {"upnp:artist@role = \"Composer\"", {"", "", ""}},
        {"upnp:genre exists true", {"genre", "exists", ""}},
        {"dc:title", {"title", "", ""}},
        {"nothing = \"x\"", {"", "", ""}},
        {"", {"", "", ""}},
    };
    for (const Case &c : cases) {
        const Reduced r = reduce(c.criterion);
        EXPECT_EQ(r.column, c.want.column) << c.criterion;
        EXPECT_EQ(r.op, c.want.op) << c.criterion;
        EXPECT_EQ(r.value, c.want.value) << c.criterion;
    }
}

// The first criterion is 12 + 300 + 1 = 313 characters long, and its column comes back empty
// instead of the value being cut.
TEST(MediaDbQueryTerms, LongInputAndCapabilities)
{
    // Built by append: g++ 12 at -O2 and above misreads literal + std::string as an
    // out-of-bounds copy.
    EXPECT_EQ(reduce(std::string("dc:title = \"").append(300, 'a').append("\"")).column, "");
    // 255 characters fit, with the pattern's four percent signs
    const std::string v = reduce(std::string("dc:title contains \"").append(235, 'a').append("\"")).value;
    // The criterion is 19 + 235 + 1 = 255 characters long; the value read from it is 235 + 4 =
    // 239.
    EXPECT_EQ(v, std::string("%%").append(235, 'a').append("%%"));

    // The list belongs to the caller, who releases it with free at the end of the test.
    SearchCaps *caps = Server_CreateSearchCapabilitiesList();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(reduce("upnp:album = \"A\"", caps).column, "album");
    // The same property resolves on the next line without the list, so it is the list that rules
    // res@size out here.
    EXPECT_EQ(reduce("res@size > \"1\"", caps).column, "");
    EXPECT_EQ(reduce("res@size > \"1\"").column, "size");
    free(caps);
}

// Placeholders are numbered over the terms that remain, not over those written. In the case with
// title, @refID and album, @refID is false, which makes the whole "and" false; only the album term
// is left, and it gets :q0 with the single value z. Class terms put their numbers straight into
// the IN list and so add no value.
TEST(MediaDbQueryTerms, BuildsConditions)
{
    struct Case {
        const char *criteria;
        // Empty both when everything matches and when nothing does; the nothing flag tells the two
        // apart.
        const char *sql;
        // Entry n belongs to placeholder :qn, so the order matters. User text appears here and not
        // in the SQL.
        std::vector<std::string> values;
        // True when no row can match, be it for input that does not parse or for terms that are
        // all false.
        bool nothing;
    } cases[] = {
        {"", "", {}, false},
        {" * ", "", {}, false}, // everything
        {"dc:title contains \"love\"", "[title] LIKE :q0 ESCAPE '\\'", {"%love%"}, false},
        // a search text matches literally: LIKE wildcards and the escape character are escaped
        {"dc:title contains \"50%_a\\b\"", "[title] LIKE :q0 ESCAPE '\\'", {"%50\\%\\_a\\\\b%"}, false},
        {"upnp:album contains \"\"", "[album] LIKE :q0 ESCAPE '\\'", {"%%"}, false},
        // a quoted value is one token whatever it holds, with its escaped quote and backslash
        {"dc:title contains \"<Test> and or (\"", "[title] LIKE :q0 ESCAPE '\\'", {"%<Test> and or (%"}, false},
        {"dc:title = \"Say \\\"Hi\\\" \\\\o/\"", "[title] = :q0", {"Say \"Hi\" \\o/"}, false},
        {"upnp:genre contains \"Rock\" and upnp:artist contains \"Ab\"",
         "([genre] LIKE :q0 ESCAPE '\\' AND [artist] LIKE :q1 ESCAPE '\\')",
         {"%Rock%", "%Ab%"},
         false},
        {"upnp:genre = \"Rock\" or upnp:genre = \"Pop\"", "([genre] = :q0 OR [genre] = :q1)", {"Rock", "Pop"}, false},
        // any number of terms, and before or, parentheses first; operators also against their operands
        {"dc:title = \"a\" or dc:title = \"b\" or dc:title=\"c\"",
         "(([title] = :q0 OR [title] = :q1) OR [title] = :q2)",
         {"a", "b", "c"},
         false},
        {"dc:title = \"a\" or upnp:genre = \"b\" and upnp:album = \"c\"",
         "([title] = :q0 OR ([genre] = :q1 AND [album] = :q2))",
         {"a", "b", "c"},
         false},
        {"(dc:title = \"a\" or upnp:genre = \"b\") and upnp:album = \"c\"",
         "(([title] = :q0 OR [genre] = :q1) AND [album] = :q2)",
         {"a", "b", "c"},
         false},
        // classes by the names the items are written with
        {"upnp:class derivedfrom \"object.item.audioItem\"", "[classType] IN (3, 4, 5, 6, 7)", {}, false},
        {"upnp:class = \"object.item.audioItem.musicTrack\"", "[classType] IN (3, 4)", {}, false},
        // (entry 7 closes the audio classes in the class table; no object has it)
        {"upnp:class = \"object.item.audioItem\"", "[classType] IN (7)", {}, false},
        {"upnp:class contains \"Ice\"", "", {}, true},
        {"res@size >= \"1000\"", "[size] >= :q0", {"1000"}, false},
        // what the songs do not carry is false, its absence true
        {"upnp:artist@role = \"x\" and upnp:genre = \"Pop\"", "", {}, true},
        {"upnp:artist@role = \"x\"", "", {}, true},
        {"nothing = \"x\" or upnp:artist = \"Abba\"", "[artist] = :q0", {"Abba"}, false},
        {"upnp:class derivedfrom \"object.item.audioItem\" and @refID exists false", "[classType] IN (3, 4, 5, 6, 7)",
         {}, false},
        {"dc:title = \"x\" and @refID = \"y\" or upnp:album = \"z\"", "[album] = :q0", {"z"}, false},
        {"upnp:genre exists true and upnp:artist = \"Abba\"", "([genre] IS NOT NULL AND [artist] = :q0)", {"Abba"},
         false},
        {"like = \"1\"", "[like] = :q0", {"1"}, false}, // a keyword as a column
        // the category titles are searched alone
        {"searchalbum contains \"G\" or upnp:artist = \"Abba\"", "", {}, true},
        {"dc:title = \"'; drop table audio_tb; --\"", "[title] = :q0", {"'; drop table audio_tb; --"}, false},
        // what does not parse matches nothing
        {"dc:title contains \"open", "", {}, true},
        {"dc:title contains love", "", {}, true},
        {"(dc:title = \"a\"", "", {}, true},
        {"dc:title = \"a\" and", "", {}, true},
        {"dc:title", "", {}, true},
        {"dc:title ! \"a\"", "", {}, true},
    };
    for (const Case &c : cases) {
        const zltdb::Condition got = zltdb::searchCondition(c.criteria);
        EXPECT_EQ(got.sql, c.sql) << c.criteria;
        EXPECT_EQ(got.values, c.values) << c.criteria;
        EXPECT_EQ(got.matchesNothing, c.nothing) << c.criteria;
    }
    // The SQL names the plain title column, so pseudoName is what records which category was asked
    // for. A user of the condition has to look at pseudoColumn before choosing a table.
    const zltdb::Condition pseudo = zltdb::searchCondition("searchartist contains \"Ab\"");
    EXPECT_TRUE(pseudo.pseudoColumn);
    EXPECT_EQ(pseudo.pseudoName, "searchartist");
    EXPECT_EQ(pseudo.sql, "[title] LIKE :q0 ESCAPE '\\'");

    // the Search action's test: 708 for these
    for (const char *bad : {"dc:title contains \"open", "dc:title contains love", "(dc:title = \"a\"", "and",
                            "dc:title = \"a\" or", "dc:title = \"a\" dc:title = \"b\"", "dc:title exists maybe"})
        EXPECT_FALSE(ZLT_searchCriteriaValid(bad)) << bad;
    // Validity is about syntax alone: the unknown property bogus:prop passes here, although a
    // condition on an unknown property matches nothing.
    for (const char *good : {"*", "dc:title contains \"<Test>\"", "upnp:artist exists true", "bogus:prop = \"x\""})
        EXPECT_TRUE(ZLT_searchCriteriaValid(good)) << good;
}

// A plus sign gives ASC and a minus sign DESC. Column lists narrow the result further: a key whose
// column is not in the given list is dropped, and the keys after it still count.
TEST(MediaDbQueryTerms, SortKeysAndCategoryNames)
{
    // dc:date is written from the year
    const std::pair<const char *, const char *> keys[] = {
        {"+dc:title", "ORDER BY title ASC"},     {"-dc:title", "ORDER BY title DESC"},
        {"+dc:date", "ORDER BY year ASC"},       {"-dc:date", "ORDER BY year DESC"},
        {"+res@size", "ORDER BY size ASC"},      {"-res@size", "ORDER BY size DESC"},
        {"+upnp:artist", "ORDER BY artist ASC"}, {"-upnp:artist", "ORDER BY artist DESC"},
        {"+upnp:genre", "ORDER BY genre ASC"},   {"-upnp:genre", "ORDER BY genre DESC"},
        {"+upnp:album", "ORDER BY album ASC"},   {"-upnp:album", "ORDER BY album DESC"},
        {"+vlm:year", "ORDER BY year ASC"},      {"-vlm:year", "ORDER BY year DESC"},
    };
    for (const auto &[key, clause] : keys) {
        EXPECT_EQ(zltdb::orderByClause(key), clause) << key;
        // A usable key must win over the fallback, so both functions give the same clause here.
        EXPECT_EQ(zltdb::orderByOr(key, zltdb::kDefaultOrder), clause) << key;
    }
    // several keys in their order, blanks around them
    EXPECT_EQ(zltdb::orderByClause("-upnp:artist, +dc:title"), "ORDER BY artist DESC, title ASC");
    EXPECT_EQ(zltdb::orderByClause(" +dc:title"), "ORDER BY title ASC");
    // a key without a sign, or on a property without a column, is left out
    EXPECT_EQ(zltdb::orderByClause("dc:title,+upnp:class,-upnp:album"), "ORDER BY album DESC");
    // Property names are matched by case, so this spelling counts as unknown and no clause is
    // made.
    EXPECT_EQ(zltdb::orderByClause("+DC:TITLE"), "");
    EXPECT_EQ(zltdb::orderByClause(""), "");
    EXPECT_EQ(zltdb::orderByOr("bogus", zltdb::kDefaultOrder), "ORDER BY LOWER(title) ASC");
    // only the columns the table has
    EXPECT_EQ(zltdb::orderByClause("+upnp:genre,-dc:title", zltdb::kAlbumSortColumns), "ORDER BY title DESC");
    EXPECT_EQ(zltdb::orderByClause("-upnp:artist", zltdb::kAlbumSortColumns), "ORDER BY artist DESC");
    // The same key gives a clause with the album columns and none with the container columns.
    EXPECT_EQ(zltdb::orderByClause("-upnp:artist", zltdb::kContainerSortColumns), "");
    EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer("ar_3"), ZLT_TB_ARTIST);
    // This lookup wants an id such as ar_3. The bare container name gives 0, the answer for no
    // category, though the lookup by name accepts it.
    EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer("artist"), 0);
    EXPECT_EQ(ZLT_getKXDependTableIndex("artist"), ZLT_TB_ARTIST);
}

// The five categories must agree in both directions: name and sub-container id lead to the number,
// and the number leads back to the table, container and field names. A category added to one
// lookup but not to the others would break this.
TEST(MediaDbQueryTerms, CategoryFamily)
{
    struct Case {
        int number;
        // A sub-container id is a two-letter prefix, an underscore and a number; ge_0 shows that
        // zero is accepted as the number.
        const char *name, *table, *subId;
    } cases[] = {
        {ZLT_TB_ALBUM, "album", "album_tb", "al_12"}, {ZLT_TB_ARTIST, "artist", "artist_tb", "ar_3"},
        {ZLT_TB_GENRE, "genre", "genre_tb", "ge_0"},  {ZLT_TB_YEAR, "year", "year_tb", "ye_7"},
        {ZLT_TB_MOOD, "mood", "mood_tb", "mo_1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZLT_getKXDependTableIndex(c.name), c.number);
        EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer(c.subId), c.number);
        EXPECT_STREQ(ZLT_getKXDependTableName(c.number), c.table);
        EXPECT_STREQ(ZLT_getKXDependContainerName(c.number), c.name);
        EXPECT_STREQ(ZLT_getKXDependFieldName(c.number), c.name);
        EXPECT_STREQ(ZLT_getKXDependParentNameSubContainer(c.subId), c.name);
    }
    // Near misses: wrong case, a plural, a prefix without its underscore and an unknown prefix.
    // The lookups compare exactly, so none of them may be taken for a category.
    for (const char *other : {"", "songs", "Album", "albums", "al", "xx_1", "AL_1"}) {
        EXPECT_EQ(ZLT_getKXDependTableIndex(other), 0) << other;
        EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer(other), 0) << other;
        EXPECT_EQ(ZLT_getKXDependParentNameSubContainer(other), nullptr) << other;
    }
    // Zero is also what a failed lookup returns, so passing such a result straight on gives null
    // and not some table's name. Callers must check for null before building a statement.
    for (int number : {0, 8, 14, 18}) {
        EXPECT_EQ(ZLT_getKXDependTableName(number), nullptr) << number;
        EXPECT_EQ(ZLT_getKXDependContainerName(number), nullptr) << number;
        EXPECT_EQ(ZLT_getKXDependFieldName(number), nullptr) << number;
    }
}

} // namespace
