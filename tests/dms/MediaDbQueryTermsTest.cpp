#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/db/ZLT_SQLite3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

struct Reduced {
    std::string column, op, value;
};

Reduced reduce(const std::string &criterion, const SearchCaps *caps = nullptr)
{
    ZLT_SearchParam p{};
    EXPECT_EQ(ZLT_getSearchParamSearchCapable(criterion.c_str(), &p, caps), 0);
    return {p.column, p.op, p.value};
}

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

TEST(MediaDbQueryTerms, LongInputAndCapabilities)
{
    // Built by append: g++ 12 at -O2 and above misreads literal + std::string as an
    // out-of-bounds copy.
    EXPECT_EQ(reduce(std::string("dc:title = \"").append(300, 'a').append("\"")).column, "");
    // 255 characters fit, with the pattern's four percent signs
    const std::string v = reduce(std::string("dc:title contains \"").append(235, 'a').append("\"")).value;
    EXPECT_EQ(v, std::string("%%").append(235, 'a').append("%%"));

    SearchCaps *caps = Server_CreateSearchCapabilitiesList();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(reduce("upnp:album = \"A\"", caps).column, "album");
    EXPECT_EQ(reduce("res@size > \"1\"", caps).column, "");
    EXPECT_EQ(reduce("res@size > \"1\"").column, "size");
    free(caps);
}

TEST(MediaDbQueryTerms, BuildsConditions)
{
    struct Case {
        const char *criteria;
        const char *sql;
        std::vector<std::string> values;
        bool nothing;
    } cases[] = {
        {"", "", {}, false},
        {"dc:title contains \"love\"", "[title] LIKE :q0 ESCAPE '\\'", {"%love%"}, false},
        // a search text matches literally: LIKE wildcards and the escape character are escaped
        {"dc:title contains \"50%_a\\b\"", "[title] LIKE :q0 ESCAPE '\\'", {"%50\\%\\_a\\\\b%"}, false},
        {"upnp:album contains \"\"", "[album] LIKE :q0 ESCAPE '\\'", {"%%"}, false},
        {"upnp:genre contains \"Rock\" and upnp:artist contains \"Ab\"",
         "([genre] LIKE :q0 ESCAPE '\\' AND [artist] LIKE :q1 ESCAPE '\\')",
         {"%Rock%", "%Ab%"},
         false},
        {"upnp:genre = \"Rock\" or upnp:genre = \"Pop\"", "([genre] = :q0 OR [genre] = :q1)", {"Rock", "Pop"}, false},
        {"upnp:artist@role = \"x\" and upnp:genre = \"Pop\"", "[genre] = :q0", {"Pop"}, false},
        {"upnp:artist@role = \"x\"", "", {}, true},
        {"like = \"1\"", "[like] = :q0", {"1"}, false}, // a keyword as a column
        // a part with a column but no usable relation spoils both
        {"upnp:genre exists true and upnp:artist = \"Abba\"", "", {}, true},
        {"searchalbum contains \"G\" or upnp:artist = \"Abba\"", "", {}, true},
        {"nothing = \"x\" or upnp:artist = \"Abba\"", "[artist] = :q0", {"Abba"}, false},
        {"upnp:genre exists true", "", {}, true},
        {"dc:title = \"'; drop table audio_tb; --\"", "[title] = :q0", {"'; drop table audio_tb; --"}, false},
    };
    for (const Case &c : cases) {
        const zltdb::Condition got = zltdb::searchCondition(c.criteria, false, nullptr);
        EXPECT_EQ(got.sql, c.sql) << c.criteria;
        EXPECT_EQ(got.values, c.values) << c.criteria;
        EXPECT_EQ(got.matchesNothing, c.nothing) << c.criteria;
    }
    const zltdb::Condition pseudo = zltdb::searchCondition("searchartist contains \"Ab\"", false, nullptr);
    EXPECT_TRUE(pseudo.pseudoColumn);
    EXPECT_EQ(pseudo.pseudoName, "searchartist");
    EXPECT_EQ(pseudo.sql, "[title] LIKE :q0 ESCAPE '\\'");
}

TEST(MediaDbQueryTerms, SortKeysAndCategoryNames)
{
    const std::pair<const char *, const char *> keys[] = {
        {"+dc:title", "ORDER BY title ASC"},     {"-dc:title", "ORDER BY title DESC"},
        {"+dc:date", "ORDER BY creDate ASC"},    {"-dc:date", "ORDER BY creDate DESC"},
        {"+res@size", "ORDER BY size ASC"},      {"-res@size", "ORDER BY size DESC"},
        {"+upnp:artist", "ORDER BY artist ASC"}, {"-upnp:artist", "ORDER BY artist DESC"},
        {"+upnp:genre", "ORDER BY genre ASC"},   {"-upnp:genre", "ORDER BY genre DESC"},
        {"+upnp:album", "ORDER BY album ASC"},   {"-upnp:album", "ORDER BY album DESC"},
        {"+vlm:year", "ORDER BY year ASC"},      {"-vlm:year", "ORDER BY year DESC"},
    };
    for (const auto &[key, clause] : keys) {
        EXPECT_STREQ(zltdb::orderByClause(key), clause) << key;
        EXPECT_STREQ(zltdb::orderByOr(key, zltdb::kDefaultOrder), clause) << key;
    }
    EXPECT_STREQ(zltdb::orderByClause(" +dc:title"), "");
    EXPECT_STREQ(zltdb::orderByClause("+dc:title,-dc:date"), "");
    EXPECT_STREQ(zltdb::orderByClause("+DC:TITLE"), "");
    EXPECT_STREQ(zltdb::orderByClause(""), "");
    EXPECT_STREQ(zltdb::orderByOr("bogus", zltdb::kDefaultOrder), "ORDER BY LOWER(title) ASC");
    EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer("ar_3"), ZLT_TB_ARTIST);
    EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer("artist"), 0);
    EXPECT_EQ(ZLT_getKXDependTableIndex("artist"), ZLT_TB_ARTIST);
}

TEST(MediaDbQueryTerms, CategoryFamily)
{
    struct Case {
        int number;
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
    for (const char *other : {"", "songs", "Album", "albums", "al", "xx_1", "AL_1"}) {
        EXPECT_EQ(ZLT_getKXDependTableIndex(other), 0) << other;
        EXPECT_EQ(ZLT_getKXDependTableIndexBySubContainer(other), 0) << other;
        EXPECT_EQ(ZLT_getKXDependParentNameSubContainer(other), nullptr) << other;
    }
    for (int number : {0, 8, 14, 18}) {
        EXPECT_EQ(ZLT_getKXDependTableName(number), nullptr) << number;
        EXPECT_EQ(ZLT_getKXDependContainerName(number), nullptr) << number;
        EXPECT_EQ(ZLT_getKXDependFieldName(number), nullptr) << number;
    }
}

} // namespace
