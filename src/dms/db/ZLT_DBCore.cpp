#include "dms/db/ZLT_DBInternal.h"

#include "dms/db/ZLT_DBQueryTerms.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/util/Util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace zltdb {

void logError(sqlite3 *db, const char *format)
{
    Debug_PrintError(ZLT_MODULE_DB, format, db ? sqlite3_errmsg(db) : "no database");
}

namespace {

// Idle prepared statements by connection and text, for the connections that keep them.
struct ConnectionStatements {
    // looked up by the text as given, without a copy of it
    std::map<std::string, std::vector<sqlite3_stmt *>, std::less<>> idle;
    size_t count = 0;
};
struct StatementCache {
    std::mutex mutex; // guards everything below
    std::map<sqlite3 *, ConnectionStatements> byConnection;
};
constexpr size_t kMaxCachedStatements = 256;
constexpr size_t kMaxCachedPerText = 4; // look-ups of one text running side by side

StatementCache &statementCache()
{
    // never destroyed: connections may still close from exit handlers
    static StatementCache *c = new StatementCache;
    return *c;
}

sqlite3_stmt *takeStatement(sqlite3 *db, std::string_view sql)
{
    StatementCache &c = statementCache();
    std::lock_guard lock(c.mutex);
    auto conn = c.byConnection.find(db);
    if (conn == c.byConnection.end())
        return nullptr;
    auto it = conn->second.idle.find(sql);
    if (it == conn->second.idle.end() || it->second.empty())
        return nullptr;
    sqlite3_stmt *stmt = it->second.back();
    it->second.pop_back();
    --conn->second.count;
    return stmt;
}

// True when the statement was kept: its connection keeps statements and has room.
bool keepStatement(sqlite3 *db, std::string_view sql, sqlite3_stmt *stmt)
{
    StatementCache &c = statementCache();
    std::lock_guard lock(c.mutex);
    auto conn = c.byConnection.find(db);
    if (conn == c.byConnection.end())
        return false;
    auto entry = conn->second.idle.find(sql);
    if (entry == conn->second.idle.end())
        entry = conn->second.idle.emplace(std::string(sql), std::vector<sqlite3_stmt *>()).first;
    std::vector<sqlite3_stmt *> &list = entry->second;
    if (conn->second.count >= kMaxCachedStatements || list.size() >= kMaxCachedPerText)
        return false;
    list.push_back(stmt);
    ++conn->second.count;
    return true;
}

} // namespace

void keepStatementsOf(sqlite3 *db)
{
    if (!db)
        return;
    StatementCache &c = statementCache();
    std::lock_guard lock(c.mutex);
    c.byConnection.try_emplace(db);
}

void forgetStatements(sqlite3 *db)
{
    std::vector<sqlite3_stmt *> idle;
    {
        StatementCache &c = statementCache();
        std::lock_guard lock(c.mutex);
        auto conn = c.byConnection.find(db);
        if (conn == c.byConnection.end())
            return;
        for (auto &[sql, list] : conn->second.idle)
            idle.insert(idle.end(), list.begin(), list.end());
        c.byConnection.erase(conn);
    }
    for (sqlite3_stmt *stmt : idle)
        sqlite3_finalize(stmt);
}

Statement::Statement(sqlite3 *db, const char *sql) : db_(db)
{
    if (!db) {
        prepareResult_ = SQLITE_MISUSE;
        return;
    }
    if ((stmt_ = takeStatement(db, sql)))
        return;
    prepareResult_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (prepareResult_ != SQLITE_OK) {
        logError(db, "SQL sqlite3_prepare_v2 error: %s\n");
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement()
{
    if (!stmt_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // kept under the text it was prepared from, which the engine keeps with it
    if (keepStatement(db_, sqlite3_sql(stmt_), stmt_))
        return;
    sqlite3_finalize(stmt_);
}

int Statement::index(const char *name) const { return stmt_ ? sqlite3_bind_parameter_index(stmt_, name) : 0; }

void Statement::text(const char *name, const char *value)
{
    const int i = index(name);
    if (i == 0)
        return;
    if (value)
        sqlite3_bind_text(stmt_, i, value, -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt_, i);
}

void Statement::textAt(int position, const char *value)
{
    if (!stmt_)
        return;
    if (value)
        sqlite3_bind_text(stmt_, position, value, -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt_, position);
}

void Statement::integer(const char *name, int64_t value)
{
    const int i = index(name);
    if (i != 0)
        sqlite3_bind_int64(stmt_, i, value);
}

void Statement::null(const char *name)
{
    const int i = index(name);
    if (i != 0)
        sqlite3_bind_null(stmt_, i);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

const char *Statement::columnText(int column) const
{
    return stmt_ ? reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column)) : nullptr;
}

int64_t Statement::columnInt(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

size_t Statement::columnBytes(int column) const
{
    return stmt_ ? static_cast<size_t>(sqlite3_column_bytes(stmt_, column)) : 0;
}

bool Statement::columnIsNull(int column) const
{
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

namespace {

// A song key view over the first song table alone when the second holds no row: the merged
// view then yields that table's rows in the same order, and one index walk is cheaper than
// merging two (the rows an offset skips are stepped over once, not through the merge). Null
// when the view is not narrowed.
const char *narrowedPart(sqlite3 *db, const std::string &fromWhere, size_t *viewLength)
{
    for (const char *view : {kSongKeyView, kSongKeyViewUngrouped}) {
        const size_t n = strlen(view);
        if (fromWhere.compare(0, n, view) == 0) {
            *viewLength = n;
            return secondSongTableIsEmpty(db) ? kFirstSongTableKeyView : nullptr;
        }
    }
    return nullptr;
}

} // namespace

SongPage::SongPage(sqlite3 *db, const std::string &columns, const std::string &fromWhere, const std::string &order)
    : db_(db), columns_(columns)
{
    size_t viewLength = 0;
    if (const char *narrowed = narrowedPart(db, fromWhere, &viewLength)) {
        // One table: its rows come with their keys, in one statement. The index walk defers
        // each row's read to the rows the page keeps, so an offset still skips rows unread.
        single_ = true;
        keys_ = std::make_unique<Statement>(db, ("SELECT " + columns + orderTerms(order) + " FROM " + narrowed +
                                                 fromWhere.substr(viewLength) + " " + order +
                                                 " LIMIT :count OFFSET :offset")
                                                    .c_str());
        return;
    }
    keys_ = std::make_unique<Statement>(db, ("SELECT [src], [rid]" + orderTerms(order) + " FROM " + fromWhere + " " +
                                             order + " LIMIT :count OFFSET :offset")
                                                .c_str());
}

SongPage::~SongPage() = default;

int SongPage::step()
{
    if (single_) {
        current_ = keys_.get();
        source_ = 0;
        return keys_->step();
    }
    static const char *const kTables[3] = {"audio_tb", "itunes_tb", "favourites_tb"};
    for (;;) {
        const int rc = keys_->step();
        if (rc != SQLITE_ROW)
            return rc;
        const int64_t src = keys_->columnInt(0);
        if (src < 0 || src > 2)
            return SQLITE_CORRUPT;
        std::unique_ptr<Statement> &fetch = fetch_[src];
        if (!fetch)
            fetch = std::make_unique<Statement>(
                db_, ("SELECT " + columns_ + " FROM [" + kTables[src] + "] WHERE [rowid] = :rid").c_str());
        if (!fetch->ok())
            return fetch->prepareResult();
        fetch->reset();
        fetch->integer(":rid", keys_->columnInt(1));
        current_ = fetch.get();
        source_ = static_cast<int>(src);
        const int found = fetch->step();
        // a row that another thread's write removed since its key was read is passed over
        if (found != SQLITE_DONE)
            return found;
    }
}

int exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Debug_PrintError(ZLT_MODULE_DB, "SQL error: %s\n\n", message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
    }
    return rc;
}

namespace {

int bindValue(sqlite3_stmt *stmt, int index, const Value &value)
{
    switch (value.kind) {
    case Value::Text:
        return sqlite3_bind_text(stmt, index, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
    case Value::Integer:
        return sqlite3_bind_int64(stmt, index, value.number);
    case Value::Null:
        break;
    }
    return sqlite3_bind_null(stmt, index);
}

// Plain "?" parameters, bound by position: a statement of numbered names makes SQLite search
// its name list for each new name, which grows with the square of the rows.
std::string valuesClause(size_t rows, size_t columns)
{
    std::string row = "(";
    for (size_t c = 0; c < columns; ++c)
        row += c ? ",?" : "?";
    row += ')';
    std::string sql = " VALUES ";
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (size_t r = 0; r < rows; ++r) {
        if (r)
            sql += ',';
        sql += row;
    }
    return sql;
}

} // namespace

namespace {

int insertSet(sqlite3 *db, const InsertSet &set, const char *stepErrorLine)
{
    const int limit = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    size_t perStatement = set.columns ? static_cast<size_t>(limit) / set.columns : set.rows.size();
    if (perStatement == 0)
        perStatement = 1;
    int rc = SQLITE_OK;
    for (size_t first = 0; first < set.rows.size() && rc == SQLITE_OK; first += perStatement) {
        const size_t n = std::min(perStatement, set.rows.size() - first);
        // Kept prepared for the next set of as many rows (the next batch of a scan): a statement of
        // a thousand parameters costs more to parse than its rows cost to insert.
        const std::string sql = std::string(set.head) + valuesClause(n, set.columns);
        Statement statement(db, sql.c_str());
        sqlite3_stmt *stmt = statement.get();
        if (!stmt) {
            rc = statement.prepareResult();
            Debug_PrintError(ZLT_MODULE_DB, "sqlite3_prepare error\n");
            break;
        }
        int index = 1;
        for (size_t r = 0; r < n; ++r) {
            const Row &row = set.rows[first + r];
            // Bound without copying: the rows outlive the statement's step.
            for (size_t c = 0; c < set.columns; ++c, ++index) {
                if (c < row.size())
                    bindValue(stmt, index, row[c]);
                else
                    sqlite3_bind_null(stmt, index);
            }
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        } else {
            Debug_PrintError(ZLT_MODULE_DB, "%s", stepErrorLine);
            logError(db, "SQL error: %s\n\n");
        }
    }
    return rc;
}

} // namespace

int insertRowsInTransaction(sqlite3 *db, const std::vector<const InsertSet *> &sets, const char *stepErrorLine)
{
    bool any = false;
    for (const InsertSet *set : sets)
        any = any || (set && !set->rows.empty());
    if (!any)
        return SQLITE_OK;
    int rc = exec(db, "BEGIN");
    if (rc != SQLITE_OK)
        return rc;
    for (const InsertSet *set : sets)
        if (set && rc == SQLITE_OK)
            rc = insertSet(db, *set, stepErrorLine);
    if (rc == SQLITE_OK) {
        rc = exec(db, "COMMIT");
        if (rc == SQLITE_OK)
            return rc;
    }
    exec(db, "ROLLBACK");
    return rc;
}

void copyField(char *field, size_t width, const char *text)
{
    if (!field || width == 0)
        return;
    if (!text) {
        field[0] = '\0';
        return;
    }
    size_t n = strlen(text);
    if (n > width - 1)
        n = width - 1;
    memcpy(field, text, n);
    field[n] = '\0';
}

void copyFields(char *field, size_t width, std::initializer_list<const char *> texts)
{
    if (!field || width == 0)
        return;
    size_t used = 0;
    for (const char *text : texts) {
        if (!text)
            continue;
        const size_t n = std::min(strlen(text), width - 1 - used);
        memcpy(field + used, text, n);
        used += n;
    }
    field[used] = '\0';
}

const char *textOrUnknown(const char *text)
{
    return (!text || !*text || strcmp(text, " ") == 0) ? "<unknown>" : text;
}

const char *browseIdOf(const char *objectId)
{
    if (!objectId)
        return nullptr;
    const char *colon = strchr(objectId, ':');
    return (colon && colon[1]) ? colon + 1 : objectId;
}

std::string md5Text(const char *text)
{
    char *md5 = encryptMD5(text ? text : "");
    std::string out = md5 ? md5 : "";
    free(md5);
    return out;
}

std::string extensionOf(const char *path, const char *fallback)
{
    char *ext = Util_GetFileExtension(path);
    std::string out = ext ? ext : (fallback ? fallback : "");
    free(ext);
    return out;
}

std::string servedUrl(const char *path, const char *fallbackExtension)
{
    std::string url = "/DLNA/" + md5Text(path) + extensionOf(path, fallbackExtension);
    if (url.size() > 259)
        url.resize(259);
    return url;
}

} // namespace zltdb
