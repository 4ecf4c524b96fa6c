#pragma once
// Helpers the media-database files share: connections by id, a prepared statement that
// finalises itself, batched multi-row inserts inside one transaction, and field copying.

#include "dms/db/ZLT_SQLite3.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zltdb {

// A statement text made of its pieces, in one string that reserves its length and appends. (With
// chains of std::string "+" g++ 12 at -O2 sees writes past the small-string buffer that never
// happen and warns with -Warray-bounds.)
inline std::string sqlText(std::initializer_list<std::string_view> pieces)
{
    size_t length = 0;
    for (std::string_view piece : pieces)
        length += piece.size();
    std::string text;
    text.reserve(length);
    for (std::string_view piece : pieces)
        text.append(piece);
    return text;
}

// Written by open and close (under their own guard), read by every query.
extern std::atomic<sqlite3 *> zelta_db;
extern std::atomic<sqlite3 *> replace_db;
extern char EXTERNAL_SD_PATH[1024];

// The open connection of an id, or null (unknown id or closed).
sqlite3 *connection(int dbId);

// The media key of a served URL: its 32 digits after "/DLNA/". The look-up and its index use
// this one expression, so the index serves the look-up.
#define ZLT_MEDIA_KEY_EXPRESSION "substr([resUrl], 7, 32)"
// Rows of res_tb whose resUrl is "/DLNA/" + key (:digits, the key's 32 digits; :rest, what
// follows them): for a bare key with any extension or none, for a key with its extension
// exactly that one. One indexed "=" on the digits, so the cost does not grow with the library.
#define ZLT_MEDIA_KEY_CONDITION                                                                                  \
    " WHERE " ZLT_MEDIA_KEY_EXPRESSION " = :digits AND substr([resUrl], 1, 6) = '/DLNA/' AND (CASE WHEN :rest = " \
    "'' THEN substr([resUrl], 39, 1) IN ('', '.', '/') ELSE substr([resUrl], 39) = :rest END)"

// A read-only connection of the main database for one look-up, so that readers on several
// threads run side by side and never queue behind the writer (the database keeps a write-ahead
// log). get() is null when there is none (database closed, no write-ahead log): use zelta_db.
// Inside a read of this thread (ZLT_beginRead), it is that read's connection.
class ReadConnection {
public:
    ReadConnection();
    ~ReadConnection();
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;
    sqlite3 *get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
    uint64_t generation_ = 0;
    bool borrowed_ = false; // the thread's read owns it
};
// Where the look-ups of the main database run: the connection of this thread's read while one
// is open (one snapshot for the whole answer), else the main connection.
sqlite3 *readDb();
// Called with the main database's connection when it opens (switches it to the write-ahead
// log, which is emptied from then on whenever the connection has been quiet for a while) and
// before it closes (waits for the readers still running, after interrupting them).
void openReaders(sqlite3 *writer, const char *path);
void closeReaders();
// Counts the main connection's commits; odd while one is under way (and, without the write-ahead
// log, from the first commit on). The same even value read before and after a look-up means
// that no commit came in between: what it found may be kept until the count changes.
uint64_t mainDatabaseChanges();
// A count remembered under key for the snapshot this thread's read (ZLT_beginRead) holds:
// false outside such a read, or when the database has changed since. Counts that do not
// depend on the request's values are worth remembering this way.
bool snapshotCount(std::string_view key, int64_t &value);
void rememberSnapshotCount(std::string_view key, int64_t value);
// The same for the number of children of a container, by its id alone: the containers of a
// page ask for theirs on every request, and a key made of a prefix and the id cost as much as
// the look-up.
bool snapshotChildCount(std::string_view containerId, int64_t &value);
void rememberSnapshotChildCount(std::string_view containerId, int64_t value);

// The rows of a page of child containers as the container table gave them, remembered the same
// way: a page asked for again within one snapshot (the root's, on every visit) is not read again.
struct ContainerRow {
    std::string browseID, parentID, title;
    uint8_t classType = 0, restricted = 0, searchable = 0;
};
struct ContainerPage {
    int result = 0; // what the look-up returned
    std::vector<ContainerRow> rows;
};
// Null outside a read of this thread, or when the page is not remembered for its snapshot.
const ContainerPage *snapshotContainerPage(std::string_view key);
void rememberSnapshotContainerPage(std::string_view key, ContainerPage &&page);

// A row's columns kept after its statement moved on: numbers as numbers, texts one after
// another (each with its terminator) in one allocation.
template <int N> struct KeptColumns {
    static constexpr int kColumns = N;
    std::string texts;
    uint32_t at[N] = {};
    bool isNull[N] = {};
    int64_t number[N] = {};
    const char *columnText(int column) const { return isNull[column] ? nullptr : texts.c_str() + at[column]; }
    int64_t columnInt(int column) const { return number[column]; }
};

// One resource row of an object as the resource look-up reads it (its columns in its order,
// the address without the server's base, which can change while the database does not).
struct ResRow : KeptColumns<8> {
    // resUrl, protocolInfo, size, resolution, duration, fullPath, ownerPath, type
    static constexpr bool kNumber[kColumns] = {false, false, true, false, true, false, false, true};
};
// An object's resource rows, remembered the same way: the items of a page asked for again (or
// looked up one by one after their list) are not read again within one snapshot. Null when
// not remembered; an empty list is an object without resources.
const std::vector<ResRow> *snapshotResources(std::string_view browseID);
void rememberSnapshotResources(std::string_view browseID, std::vector<ResRow> &&rows);
// Resources are kept only for the pages that are kept: a read that lists such a page says so,
// and its resource look-ups keep what they read (until the read ends).
void keepResourcesOfThisRead();
bool resourcesOfThisReadKept();

// A memo key of parts, made without an allocation while it is short (an id is at most 255
// bytes); a longer one is kept whole in a string, never cut: a cut key could name another.
class CountKey {
public:
    CountKey(std::initializer_list<std::string_view> parts)
    {
        for (std::string_view part : parts)
            append(part);
    }
    // prefix, the two numbers, then the rest of the parts
    CountKey(std::string_view prefix, int64_t a, int64_t b, std::initializer_list<std::string_view> rest)
        : CountKey({prefix})
    {
        for (int64_t number : {a, b}) {
            char digits[24];
            append({digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits)});
            append(" ");
        }
        for (std::string_view part : rest)
            append(part);
    }
    operator std::string_view() const { return long_.empty() ? std::string_view(text_, length_) : long_; }

private:
    void append(std::string_view part)
    {
        if (long_.empty() && part.size() <= sizeof(text_) - length_) {
            memcpy(text_ + length_, part.data(), part.size());
            length_ += part.size();
            return;
        }
        if (long_.empty())
            long_.assign(text_, length_);
        long_.append(part);
    }
    char text_[640];
    size_t length_ = 0;
    std::string long_; // the whole key once it outgrows text_
};

// A song's row as the item look-up reads it (the look-up's columns, in its order), kept for the
// rest of this thread's read by the page that has just read it: inside one snapshot the look-up
// would read the very same row, so it can take this one.
struct SongRow : KeptColumns<16> {
    // The columns the look-up reads as numbers (kept as numbers alone); it reads the others as
    // texts (kept as texts alone).
    static constexpr bool kNumber[kColumns] = {false, false, false, false, false, true,  true,  true,
                                               false, true,  true,  true,  false, false, false, false};
};
// Both do nothing outside a read of this thread (ZLT_beginRead); the rows go when it ends.
bool insideThreadRead();
void rememberSongRow(const char *browseID, SongRow &&row);
const SongRow *rememberedSongRow(const char *browseID);
// A page of songs of the first song table as its look-up rows, remembered for the snapshot as
// the container pages are: a page asked for again is not read again within one snapshot.
struct SongPageRows {
    int result = 0; // what the listing returned
    std::vector<SongRow> rows;
};
const SongPageRows *snapshotSongPage(std::string_view key);
void rememberSnapshotSongPage(std::string_view key, SongPageRows &&page);
// True when the page was asked for before in this snapshot; notes it otherwise. A page read once
// is not kept: keeping its rows costs more than a page that is never asked again is worth.
bool songPageAskedBefore(std::string_view key);
// True when the second song table holds no row, so a song's id names one row of the first.
bool secondSongTableIsEmpty(sqlite3 *db);

// Logs the connection's error text with the given format ("SQL error: %s\n\n" and the like).
void logError(sqlite3 *db, const char *format);

// A prepared statement; every value is bound by parameter name. Statements of the main and
// the read connections are kept prepared when they end and handed out again for the same text, so a
// look-up made for every object of a page is parsed once, not once per object.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    int prepareResult() const { return prepareResult_; }
    sqlite3_stmt *get() const { return stmt_; }

    void text(const char *name, const char *value); // null binds NULL
    // By the parameter's position (1 the first): a statement of many parameters in a row.
    void textAt(int position, const char *value);
    void integer(const char *name, int64_t value);
    void null(const char *name);
    int step();
    void reset();

    const char *columnText(int column) const;
    int64_t columnInt(int column) const;
    bool columnIsNull(int column) const;
    // The text's length in bytes (after columnText of the same column).
    size_t columnBytes(int column) const;

private:
    int index(const char *name) const;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    int prepareResult_ = SQLITE_OK;
};
// A kept row (SongRow, ResRow) of the statement's current row: its column c is the statement's
// columnOf(c), each value the way a look-up reads it (the engine converts nothing), the texts
// in one allocation.
template <typename Kept, typename ColumnOf> Kept keptRow(const Statement &row, ColumnOf columnOf)
{
    Kept out;
    const char *texts[Kept::kColumns] = {};
    size_t lengths[Kept::kColumns] = {};
    size_t total = 0;
    for (int c = 0; c < Kept::kColumns; ++c) {
        const int from = columnOf(c);
        if (Kept::kNumber[c]) {
            out.number[c] = row.columnInt(from);
            continue;
        }
        texts[c] = row.columnText(from);
        out.isNull[c] = texts[c] == nullptr;
        lengths[c] = texts[c] ? row.columnBytes(from) : 0;
        total += lengths[c] + 1;
    }
    out.texts.reserve(total);
    for (int c = 0; c < Kept::kColumns; ++c) {
        if (!texts[c])
            continue;
        out.at[c] = static_cast<uint32_t>(out.texts.size());
        out.texts.append(texts[c], lengths[c]).push_back('\0');
    }
    return out;
}

// Statements of this connection are kept for reuse from now on (the main connection and the
// pooled read connections).
void keepStatementsOf(sqlite3 *db);
// Finalises the statements kept for a connection and keeps no more; called before it closes.
void forgetStatements(sqlite3 *db);

// A page of songs read in two steps: first the page's positions, which the indexes give
// without reading the rows the offset skips, then each song's row by its table and rowid.
// The key statement is "SELECT [src], [rid], <order terms> FROM <view and condition> <order>
// LIMIT :count OFFSET :offset" over one of the key views; the caller binds its parameters.
// Over a song key view while the second song table is empty, one statement over the first
// table reads each row with its key instead (the same parameters).
class SongPage {
public:
    // columns: what row() reads of each song; fromWhere: a key view with its WHERE clause.
    SongPage(sqlite3 *db, const std::string &columns, const std::string &fromWhere, const std::string &order);
    ~SongPage();
    SongPage(const SongPage &) = delete;
    SongPage &operator=(const SongPage &) = delete;

    Statement &keys() { return *keys_; }
    // SQLITE_ROW with row() on the next song; otherwise the last result (SQLITE_DONE at the end).
    int step();
    Statement &row() { return *current_; }
    // The table of row(): 0 the first song table, 1 the second, 2 the favourites.
    int source() const { return source_; }

private:
    sqlite3 *db_;
    std::string columns_;
    std::unique_ptr<Statement> keys_;
    std::unique_ptr<Statement> fetch_[3]; // by [src], prepared when first needed
    Statement *current_ = nullptr;
    int source_ = -1;
    bool single_ = false; // one song table: the key statement reads the rows too
};

// Runs one statement without values; logs failures with "SQL error: %s\n\n".
int exec(sqlite3 *db, const char *sql);

// One bound value of a batched row.
struct Value {
    enum Kind { Null, Text, Integer } kind = Null;
    std::string text;
    int64_t number = 0;

    static Value none() { return {}; }
    static Value of(const char *t)
    {
        Value v;
        if (t) {
            v.kind = Text;
            v.text = t;
        }
        return v;
    }
    static Value of(const std::string &t)
    {
        Value v;
        v.kind = Text;
        v.text = t;
        return v;
    }
    static Value of(int64_t n)
    {
        Value v;
        v.kind = Integer;
        v.number = n;
        return v;
    }
};
using Row = std::vector<Value>;

// Rows for one table: "<head> VALUES (...),(...)", head naming the columns,
// e.g. "INSERT INTO [res_tb] ([browseID], ...)".
struct InsertSet {
    const char *head;
    size_t columns;
    std::vector<Row> rows;
};

// Writes every set in one transaction, as many rows per statement as the engine's parameter
// limit allows. 0, or the first failing code (everything rolled back).
int insertRowsInTransaction(sqlite3 *db, const std::vector<const InsertSet *> &sets, const char *stepErrorLine);

// Fills a fixed-width field (cut to width - 1 characters, always terminated).
void copyField(char *field, size_t width, const char *text);
// The same for the texts one after the other (null ones left out), without joining them first.
void copyFields(char *field, size_t width, std::initializer_list<const char *> texts);

// The text, or "<unknown>" for null, empty or a single blank.
const char *textOrUnknown(const char *text);

// The id part after the first ':' when there is one and it is not empty, else the id.
const char *browseIdOf(const char *objectId);

// "/DLNA/" + MD5 of path + extension (fallback when the path has none), at most 259 bytes.
std::string servedUrl(const char *path, const char *fallbackExtension);
// The extension Util_GetFileExtension gives, or fallback.
std::string extensionOf(const char *path, const char *fallback);
std::string md5Text(const char *text);

// True for the schema's own table names, the only ones placed into statement text.
bool isSchemaTableName(const char *name);

// The six top containers (kept when present).
void addTopContainers(int dbId);

} // namespace zltdb
