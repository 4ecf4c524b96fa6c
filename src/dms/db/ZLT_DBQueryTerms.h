#pragma once
// What every read query of the media database shares: one search criterion reduced to a
// column, an operator and a value; the condition of a whole SearchCriteria text, whose values
// are bound parameters; and the ORDER BY clause of a SortCriteria text.

#include "dms/server/ServerNaming.h"

#include <string>
#include <vector>

#define ZLT_SEARCH_FIELD_SIZE 256

typedef struct {
    char column[ZLT_SEARCH_FIELD_SIZE]; // empty: no condition
    char op[ZLT_SEARCH_FIELD_SIZE];
    char value[ZLT_SEARCH_FIELD_SIZE];
} ZLT_SearchParam;

// Reduce one criterion into the caller's zeroed param. Always 0; an empty column means
// nothing usable. A criterion longer than 255 characters is refused (column left empty).
int ZLT_getSearchParam(const char *criterion, ZLT_SearchParam *param);
// As ZLT_getSearchParam, passing over properties the list does not enable (no list: the same).
int ZLT_getSearchParamSearchCapable(const char *criterion, ZLT_SearchParam *param, const SearchCaps *caps);

// True when a SearchCriteria text is one the ContentDirectory grammar reads ("*", or relations
// joined by "and" and "or" with parentheses; not an empty text); the Search action answers 708
// for any other.
bool ZLT_searchCriteriaValid(const char *criteria);

namespace zltdb {

// A condition over fixed column names; values go to parameters ":q0", ":q1", ...
struct Condition {
    std::string sql;                 // empty with matchesNothing false: no condition
    std::vector<std::string> values; // bound in order to :q0, :q1, ...
    bool matchesNothing = false;     // criteria given but unusable: the query returns nothing
    // The criteria are one relation on searchalbum or searchartist (the local browse's searches
    // of the album and artist titles): sql tests the category table's title.
    bool pseudoColumn = false;
    std::string pseudoName;
};

// The condition of a SearchCriteria text over the song view's columns: relations joined by "and"
// (before "or") and parentheses, quoted values with their \" and \\ escapes, "*" for all. A
// relation on a property the songs do not carry is false (its "exists false" true); a text that
// does not parse matches nothing.
Condition searchCondition(const char *criteria);

// Songs of audio_tb and itunes_tb, one row per browseID (browseID is each table's key, so
// only a song in both tables needs dropping: its itunes_tb row goes). Written without GROUP BY
// so SQLite flattens it into the statement: conditions and ORDER BY then reach each table and
// its indexes instead of a sorted copy of the whole library.
inline constexpr const char kSongView[] =
    "(SELECT * FROM [audio_tb] UNION ALL SELECT * FROM [itunes_tb] WHERE NOT EXISTS "
    "(SELECT 1 FROM [audio_tb] AS [a] WHERE [a].[browseID] = [itunes_tb].[browseID]))";
// The number of rows of the song view, counted on each table's own b-tree.
inline constexpr const char kSongCount[] =
    "SELECT (SELECT COUNT(*) FROM [audio_tb]) + (SELECT COUNT(*) FROM [itunes_tb] WHERE NOT EXISTS (SELECT 1 FROM "
    "[audio_tb] AS [a] WHERE [a].[browseID] = [itunes_tb].[browseID]))";
// favourites_tb is keyed by browseID: already one row per song.
inline constexpr const char kFavouritesView[] = "(SELECT * FROM [favourites_tb])";
// The same sets with each row's table ([src]: 0 audio_tb, 1 itunes_tb, 2 favourites_tb) and
// rowid ([rid]), for pages read in two steps (SongPage).
inline constexpr const char kSongKeyView[] =
    "(SELECT 0 AS [src], [rowid] AS [rid], * FROM [audio_tb] UNION ALL SELECT 1 AS [src], [rowid] AS [rid], * "
    "FROM [itunes_tb] WHERE NOT EXISTS (SELECT 1 FROM [audio_tb] AS [a] WHERE [a].[browseID] = "
    "[itunes_tb].[browseID]))";
// Every row of both song tables (a song in both appears twice).
inline constexpr const char kSongKeyViewUngrouped[] =
    "(SELECT 0 AS [src], [rowid] AS [rid], * FROM [audio_tb] UNION ALL SELECT 1 AS [src], [rowid] AS [rid], * "
    "FROM [itunes_tb])";
// Both key views when the second song table is empty: the first table's rows, in the same order.
inline constexpr const char kFirstSongTableKeyView[] = "(SELECT 0 AS [src], [rowid] AS [rid], * FROM [audio_tb])";
inline constexpr const char kFavouritesKeyView[] = "(SELECT 2 AS [src], [rowid] AS [rid], * FROM [favourites_tb])";
// Appended to a projection of the song view: SQLite flattens the view only when every ORDER BY
// term of the sort table is one of the statement's own result columns.
inline constexpr const char kSongOrderColumns[] =
    "LOWER([title]), [title], [creDate], [size], [artist], [genre], [album], [year]";

// The terms of an ORDER BY clause of the fixed sort table, as result columns (", LOWER(title)"),
// "" for no clause: a statement over a song view orders through the indexes only when its
// ORDER BY terms are among its own result columns.
std::string orderTerms(const std::string &orderClause);

// The condition, prefixed by " WHERE " or " AND " when there is one.
std::string conditionClause(const Condition &condition, bool afterOwnCondition);

// Binds the condition's values to a prepared statement.
class Statement;
void bindCondition(Statement &statement, const Condition &condition);

// The ORDER BY clause of a SortCriteria text: its keys in order, each "+" (ascending) or "-"
// (descending) and a property name, separated by commas; "" for an empty text or when no key
// names a column. columns: the columns the queried table has (null: every song column); a key on
// another property or column is left out.
std::string orderByClause(const char *sortCriteria, const char *const *columns = nullptr);
// The clause, or fallback when the keys give none.
std::string orderByOr(const char *sortCriteria, const char *fallback, const char *const *columns = nullptr);

// The sortable columns of the container table and of the category tables (album_tb adds artist).
extern const char *const kContainerSortColumns[];
extern const char *const kCategorySortColumns[];
extern const char *const kAlbumSortColumns[];

constexpr const char *kDefaultOrder = "ORDER BY LOWER(title) ASC";

} // namespace zltdb
