#pragma once
// What every read query of the media database shares: one search criterion reduced to a
// column, an operator and a value; up to two criteria combined into a condition whose
// values are bound parameters; and the ORDER BY clause of a sort key.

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

namespace zltdb {

// A condition over fixed column names; values go to parameters ":q0", ":q1".
struct Condition {
    std::string sql;                 // empty with matchesNothing false: no condition
    std::vector<std::string> values; // bound in order to :q0, :q1
    bool matchesNothing = false;     // criteria given but unusable: the query returns nothing
    // The single criterion's column was searchalbum or searchartist.
    bool pseudoColumn = false;
    std::string pseudoName;
};

// Builds the condition of a SearchCriteria text. caps non-null: the two parts of a split
// criterion reduce under the server's search capabilities.
Condition searchCondition(const char *criteria, bool splitByCapabilities, const SearchCaps *caps);

// One criterion as a condition, never split (a pseudo-column tests title).
Condition singleCondition(const char *criterion, const SearchCaps *caps);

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

// The ORDER BY clause of an exact sort key, "" for empty or unknown keys.
const char *orderByClause(const char *sortCriteria);
// The clause, or fallback when the key gives none.
const char *orderByOr(const char *sortCriteria, const char *fallback);

constexpr const char *kDefaultOrder = "ORDER BY LOWER(title) ASC";

} // namespace zltdb
