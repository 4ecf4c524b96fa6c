#include "dms/db/ZLT_DBInternal.h"

#include "dms/debug/ZLT_Debug.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zltdb {

namespace {

// Idle read connections kept for the next reader; more readers at once open more.
constexpr size_t kMaxIdleReaders = 8;

// The pages the write-ahead log grows to before a commit copies it back. A scan's commit of 50
// songs dirties a few hundred pages of a large library's indexes: with the default checkpoint
// every 1,000 pages most of the scan went copying the same pages into the file again. The log
// now grows to some 40 MB before it is copied back.
constexpr int kCheckpointPages = 10000;

// Once the main connection has committed nothing for this long (a scan or a refresh is over, or
// a lone write while serving), the log is copied back and emptied: it would otherwise keep its
// 40 MB on disk beside the file. A scan commits far more often, so its commits never wait for it.
constexpr std::chrono::milliseconds kLogQuietTime{1000};
// A reader still on the log's pages keeps it from being emptied: tried again later, each time
// twice as late, up to this.
constexpr std::chrono::milliseconds kLogRetryLimit{16000};

// Odd from the moment a commit of the main connection starts until it is visible to readers.
std::atomic<uint64_t> gChanges{0};

int commitStarts(void *)
{
    gChanges.fetch_or(1);
    return 0; // the commit goes on
}

// The commit under way, if any, is over: visible, or rolled back.
void commitEnded()
{
    uint64_t changing = gChanges.load();
    if (changing & 1)
        gChanges.compare_exchange_strong(changing, changing + 1);
}

// Empties the main connection's log once it has been quiet. Its thread starts with a commit and
// ends once the log is empty, so none runs while nothing is written.
struct LogEmptier {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex; // guards everything below
    std::condition_variable stopped;
    sqlite3 *writer = nullptr; // the main connection while it is open with the log
    std::thread thread;
    bool running = false;
    uint64_t commits = 0;
    Clock::time_point lastCommit;
};

LogEmptier &logEmptier()
{
    // never destroyed, as the pool: its thread may still run at exit
    static LogEmptier *e = new LogEmptier;
    return *e;
}

void emptyLogWhenQuiet(LogEmptier &e)
{
    pthread_setname_np(pthread_self(), "qm-dms-log");
    std::unique_lock lock(e.mutex);
    LogEmptier::Clock::time_point retryAt{};
    std::chrono::milliseconds retryAfter = kLogQuietTime;
    while (e.writer) {
        const auto due = std::max(e.lastCommit + kLogQuietTime, retryAt);
        if (LogEmptier::Clock::now() < due) {
            e.stopped.wait_until(lock, due);
            continue;
        }
        const uint64_t seen = e.commits;
        sqlite3 *writer = e.writer; // stays open until this thread has ended
        lock.unlock();
        // On the main connection itself: its writes wait for the copy instead of failing as busy,
        // and one under way (in its transaction) makes this fail harmlessly.
        const int rc = sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        lock.lock();
        if (e.commits != seen) {
            // written meanwhile: quiet first
            retryAt = {};
            retryAfter = kLogQuietTime;
            continue;
        }
        if (rc == SQLITE_OK) {
            e.running = false; // decided under the lock: the next commit starts a thread again
            return;
        }
        retryAt = LogEmptier::Clock::now() + retryAfter;
        retryAfter = std::min(retryAfter * 2, kLogRetryLimit);
    }
    e.running = false;
}

// A commit went to the log: it is emptied once commits have stopped for a while.
void logWritten()
{
    LogEmptier &e = logEmptier();
    std::lock_guard lock(e.mutex);
    if (!e.writer)
        return;
    ++e.commits;
    e.lastCommit = LogEmptier::Clock::now();
    if (e.running)
        return; // it looks at the time of the last commit before it empties the log
    if (e.thread.joinable())
        e.thread.join(); // the one that emptied the log last has ended
    try {
        e.thread = std::thread(emptyLogWhenQuiet, std::ref(e));
        e.running = true;
    } catch (const std::system_error &) {
        // no thread: the log is emptied when the database closes
    }
}

void startEmptyingLog(sqlite3 *writer)
{
    LogEmptier &e = logEmptier();
    std::lock_guard lock(e.mutex);
    e.writer = writer;
}

// Before the main connection closes: the thread ends, after the copy it may be making.
void stopEmptyingLog()
{
    LogEmptier &e = logEmptier();
    std::thread ending;
    {
        std::lock_guard lock(e.mutex);
        e.writer = nullptr;
        ending = std::move(e.thread);
        e.stopped.notify_all();
    }
    if (ending.joinable())
        ending.join();
}

// After a commit, in write-ahead-log mode: it is visible now.
int commitDone(void *, sqlite3 *db, const char *name, int pages)
{
    commitEnded();
    // what the log's automatic checkpoint did, which this hook takes the place of
    if (pages >= kCheckpointPages)
        sqlite3_wal_checkpoint(db, name);
    logWritten();
    return SQLITE_OK;
}

// A commit that failed is rolled back: nothing changed.
void rolledBack(void *) { commitEnded(); }

// Another connection (or none): whatever was read before is from another database.
void databaseReplaced()
{
    uint64_t now = gChanges.load();
    while (!gChanges.compare_exchange_weak(now, (now | 1) + 1)) {
    }
}

struct ReaderPool {
    std::mutex mutex; // guards everything below
    std::condition_variable released;
    bool enabled = false;
    std::string path;
    uint64_t generation = 0; // a connection of an older generation is closed when released
    std::vector<sqlite3 *> idle;
    std::vector<sqlite3 *> busy;
};

// Counts a read connection worked out, with the data version of the snapshot they hold for.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The statement that takes a read's snapshot, prepared once per connection. Left on its row,
// it holds its implicit read transaction, which the connection's other reads share until it
// is reset: one snapshot for the read, without a BEGIN and COMMIT that cost as much as taking it.
class SnapshotStatement {
public:
    SnapshotStatement() = default;
    SnapshotStatement(const SnapshotStatement &) = delete;
    SnapshotStatement &operator=(const SnapshotStatement &) = delete;
    ~SnapshotStatement() { sqlite3_finalize(stmt_); }
    // SQLITE_ROW when the snapshot is held.
    int take(sqlite3 *db)
    {
        if (!stmt_ && sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt_, nullptr) != SQLITE_OK) {
            logError(db, "SQL sqlite3_prepare_v2 error: %s\n");
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            return SQLITE_ERROR;
        }
        return sqlite3_step(stmt_);
    }
    void release()
    {
        if (stmt_)
            sqlite3_reset(stmt_);
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

struct SnapshotCounts {
    SnapshotStatement snapshot;
    unsigned version = 0;
    std::unordered_map<std::string, int64_t, TextHash, std::equal_to<>> values;
    std::unordered_map<std::string, int64_t, TextHash, std::equal_to<>> childCounts;
    std::unordered_map<std::string, ContainerPage, TextHash, std::equal_to<>> containerPages;
    std::unordered_map<std::string, std::vector<ResRow>, TextHash, std::equal_to<>> resources;
    std::unordered_map<std::string, SongPageRows, TextHash, std::equal_to<>> songPages;
    // hashes of the song pages asked for once: a page is kept when it is asked for again
    std::unordered_set<size_t> songPagesAsked;
};
// A page's containers ask for their child counts on every request: a bounded memo suffices.
constexpr size_t kMaxSnapshotCounts = 4096;
// Pages of containers are few that are asked for again and again (the root, the categories).
constexpr size_t kMaxSnapshotContainerPages = 64;
// Objects whose resources are kept (a few hundred bytes each; they go with the pages kept) and
// pages of songs kept: the pages asked for again and again are few (the first of each list); a
// walk through a whole library gains nothing from them, and they stay small beside the
// server's own memory.
constexpr size_t kMaxSnapshotResources = 512;
constexpr size_t kMaxSnapshotSongPages = 16;
constexpr size_t kMaxSnapshotSongPagesAsked = 1024;

struct CountMemo {
    std::mutex mutex; // guards byConnection
    std::unordered_map<sqlite3 *, SnapshotCounts> byConnection;
};

CountMemo &countMemo()
{
    // never destroyed, as the pool
    static CountMemo *m = new CountMemo;
    return *m;
}

ReaderPool &pool()
{
    // never destroyed: the database may still close, and readers end, from exit handlers
    static ReaderPool *p = new ReaderPool;
    return *p;
}

sqlite3 *openReader(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        Debug_PrintError(ZLT_MODULE_DB, "can't open a read connection: %s\n", db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A checkpoint may hold readers back for a moment.
    sqlite3_busy_timeout(db, 1000);
    keepStatementsOf(db);
    return db;
}

void closeReader(sqlite3 *db)
{
    {
        CountMemo &m = countMemo();
        std::lock_guard lock(m.mutex);
        m.byConnection.erase(db);
    }
    forgetStatements(db);
    sqlite3_close_v2(db);
}

// The memo entry of a read connection; it stays where it is until the connection closes.
SnapshotCounts *countsOf(sqlite3 *db)
{
    CountMemo &m = countMemo();
    std::lock_guard lock(m.mutex);
    return &m.byConnection[db];
}

// The read this thread has open (ZLT_beginRead), if any.
struct ThreadRead {
    int depth = 0;
    ReadConnection *connection = nullptr; // set while its transaction is open
    bool versionKnown = false; // the data version of its snapshot, once taken
    unsigned version = 0;
    // Its connection's counts, once found: only the thread that holds a connection touches them,
    // and their entry stays where it is until the connection closes.
    SnapshotCounts *counts = nullptr;
    // the resources this read looks up are kept for its snapshot (its page is being kept)
    bool keepResources = false;
};
// A read keeps at most this many song rows (a page holds far fewer).
constexpr size_t kMaxSongRows = 1000;
// Initialised as a constant, so that reaching it takes no call to see it made first.
thread_local constinit ThreadRead tRead;
// The song rows of this thread's read, of its snapshot; looked up by any text without making a
// string of it.
thread_local std::unordered_map<std::string, SongRow, TextHash, std::equal_to<>> tSongRows;

// The connection and data version of the snapshot this thread's read holds (taken as the read
// began).
bool currentSnapshot(sqlite3 *&db, unsigned &version)
{
    if (!tRead.connection || !tRead.connection->get())
        return false;
    db = tRead.connection->get();
    // one snapshot for the whole read: its version is asked for once
    if (tRead.versionKnown) {
        version = tRead.version;
        return true;
    }
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_READ)
        return false;
    // read connections never write: the version moves only when another connection committed
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return false;
    tRead.versionKnown = true;
    tRead.version = version;
    return true;
}

} // namespace

namespace {

// The counts of this read's connection (made when missing); null outside a read.
SnapshotCounts *readCounts(unsigned &version)
{
    sqlite3 *db = nullptr;
    if (!currentSnapshot(db, version))
        return nullptr;
    if (!tRead.counts)
        tRead.counts = countsOf(db);
    return tRead.counts;
}

} // namespace

namespace {

// The memo of this read's snapshot, emptied first when it holds for an older one.
SnapshotCounts *currentCounts()
{
    unsigned version = 0;
    SnapshotCounts *counts = readCounts(version);
    if (counts && counts->version != version) {
        counts->values.clear();
        counts->childCounts.clear();
        counts->containerPages.clear();
        counts->resources.clear();
        counts->songPages.clear();
        counts->songPagesAsked.clear();
        counts->version = version;
    }
    return counts;
}

// What one of this snapshot's memos keeps under key; null outside a read or when it keeps
// nothing for it (or only for an older snapshot).
template <typename Map> const typename Map::mapped_type *keptIn(Map SnapshotCounts::*memo, std::string_view key)
{
    unsigned version = 0;
    const SnapshotCounts *counts = readCounts(version);
    if (!counts || counts->version != version)
        return nullptr;
    const Map &map = counts->*memo;
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Keeps value under key in one of this snapshot's memos, emptied first when it holds limit
// entries; false outside a read.
template <typename Map>
bool keepIn(Map SnapshotCounts::*memo, size_t limit, std::string_view key, typename Map::mapped_type &&value)
{
    SnapshotCounts *counts = currentCounts();
    if (!counts)
        return false;
    Map &map = counts->*memo;
    if (map.size() >= limit)
        map.clear();
    map.insert_or_assign(std::string(key), std::move(value));
    return true;
}

} // namespace

bool snapshotCount(std::string_view key, int64_t &value)
{
    const int64_t *kept = keptIn(&SnapshotCounts::values, key);
    if (kept)
        value = *kept;
    return kept != nullptr;
}

const ContainerPage *snapshotContainerPage(std::string_view key)
{
    return keptIn(&SnapshotCounts::containerPages, key);
}

void rememberSnapshotContainerPage(std::string_view key, ContainerPage &&page)
{
    keepIn(&SnapshotCounts::containerPages, kMaxSnapshotContainerPages, key, std::move(page));
}

const std::vector<ResRow> *snapshotResources(std::string_view browseID)
{
    return keptIn(&SnapshotCounts::resources, browseID);
}

void keepResourcesOfThisRead() { tRead.keepResources = tRead.connection != nullptr; }

bool resourcesOfThisReadKept() { return tRead.keepResources; }

void rememberSnapshotResources(std::string_view browseID, std::vector<ResRow> &&rows)
{
    keepIn(&SnapshotCounts::resources, kMaxSnapshotResources, browseID, std::move(rows));
}

const SongPageRows *snapshotSongPage(std::string_view key)
{
    return keptIn(&SnapshotCounts::songPages, key);
}

bool songPageAskedBefore(std::string_view key)
{
    SnapshotCounts *counts = currentCounts();
    if (!counts)
        return false;
    if (counts->songPagesAsked.size() >= kMaxSnapshotSongPagesAsked)
        counts->songPagesAsked.clear();
    return !counts->songPagesAsked.insert(std::hash<std::string_view>{}(key)).second;
}

void rememberSnapshotSongPage(std::string_view key, SongPageRows &&page)
{
    SnapshotCounts *counts = currentCounts();
    if (!counts)
        return;
    // the resources are kept for the pages kept: they go with them
    if (counts->songPages.size() >= kMaxSnapshotSongPages) {
        counts->songPages.clear();
        counts->resources.clear();
    }
    counts->songPages.insert_or_assign(std::string(key), std::move(page));
}

void rememberSnapshotCount(std::string_view key, int64_t value)
{
    keepIn(&SnapshotCounts::values, kMaxSnapshotCounts, key, std::move(value));
}

bool snapshotChildCount(std::string_view containerId, int64_t &value)
{
    const int64_t *kept = keptIn(&SnapshotCounts::childCounts, containerId);
    if (kept)
        value = *kept;
    return kept != nullptr;
}

void rememberSnapshotChildCount(std::string_view containerId, int64_t value)
{
    keepIn(&SnapshotCounts::childCounts, kMaxSnapshotCounts, containerId, std::move(value));
}

bool insideThreadRead() { return tRead.connection != nullptr; }

void rememberSongRow(const char *browseID, SongRow &&row)
{
    if (!tRead.connection || !browseID || tSongRows.size() >= kMaxSongRows)
        return;
    tSongRows.insert_or_assign(browseID, std::move(row));
}

const SongRow *rememberedSongRow(const char *browseID)
{
    if (!tRead.connection || !browseID)
        return nullptr;
    const auto found = tSongRows.find(std::string_view(browseID));
    return found == tSongRows.end() ? nullptr : &found->second;
}

sqlite3 *readDb()
{
    if (tRead.connection)
        return tRead.connection->get();
    return zelta_db.load();
}

ReadConnection::ReadConnection()
{
    if (tRead.connection) {
        db_ = tRead.connection->get();
        borrowed_ = true;
        return;
    }
    ReaderPool &p = pool();
    std::unique_lock lock(p.mutex);
    if (!p.enabled)
        return;
    generation_ = p.generation;
    if (!p.idle.empty()) {
        db_ = p.idle.back();
        p.idle.pop_back();
    } else {
        const std::string path = p.path;
        lock.unlock();
        sqlite3 *db = openReader(path);
        lock.lock();
        if (!db)
            return;
        if (!p.enabled || generation_ != p.generation) {
            lock.unlock();
            closeReader(db);
            return;
        }
        db_ = db;
    }
    p.busy.push_back(db_);
}

ReadConnection::~ReadConnection()
{
    if (!db_ || borrowed_)
        return;
    ReaderPool &p = pool();
    sqlite3 *toClose = nullptr;
    {
        std::lock_guard lock(p.mutex);
        p.busy.erase(std::find(p.busy.begin(), p.busy.end(), db_));
        if (p.enabled && generation_ == p.generation && p.idle.size() < kMaxIdleReaders)
            p.idle.push_back(db_);
        else
            toClose = db_;
        p.released.notify_all();
    }
    if (toClose)
        closeReader(toClose);
}

void openReaders(sqlite3 *writer, const char *path)
{
    // Readers of their own need the write-ahead log: with the rollback journal they would wait
    // for every write. Where it cannot be had, everything stays on the one connection.
    sqlite3_stmt *stmt = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(writer, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *mode = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        wal = mode && sqlite3_stricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(stmt);
    // With the log a commit need not wait for the disk: a crash loses at most the last commits,
    // never the database, which the log's checkpoints sync. Where the pragma fails the default,
    // FULL, stays: slower, as safe.
    if (wal)
        sqlite3_exec(writer, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // Commits are counted (mainDatabaseChanges); the log's hook then checkpoints too.
    databaseReplaced();
    sqlite3_commit_hook(writer, commitStarts, nullptr);
    sqlite3_rollback_hook(writer, rolledBack, nullptr);
    if (wal) {
        startEmptyingLog(writer);
        sqlite3_wal_hook(writer, commitDone, nullptr);
    }
    ReaderPool &p = pool();
    std::lock_guard lock(p.mutex);
    ++p.generation;
    p.enabled = wal;
    p.path = path;
}

void closeReaders()
{
    ReaderPool &p = pool();
    std::vector<sqlite3 *> idle;
    {
        std::unique_lock lock(p.mutex);
        p.enabled = false;
        ++p.generation;
        databaseReplaced();
        idle.swap(p.idle);
        // Look-ups still running are cut short; their connections close as they end.
        for (sqlite3 *db : p.busy)
            sqlite3_interrupt(db);
        p.released.wait_for(lock, std::chrono::seconds(5), [&p] { return p.busy.empty(); });
    }
    for (sqlite3 *db : idle)
        closeReader(db);
    // after the readers, which a copy back may be waiting for
    stopEmptyingLog();
}

uint64_t mainDatabaseChanges() { return gChanges.load(); }

} // namespace zltdb

using namespace zltdb;

void ZLT_beginRead(void)
{
    if (tRead.depth++ > 0)
        return;
    tRead.versionKnown = false;
    tRead.counts = nullptr;
    auto *connection = new ReadConnection;
    if (sqlite3 *db = connection->get()) {
        tRead.counts = countsOf(db);
        // the read's snapshot is taken now
        if (tRead.counts->snapshot.take(db) == SQLITE_ROW) {
            tRead.connection = connection;
            return;
        }
        tRead.counts->snapshot.release();
        tRead.counts = nullptr;
        logError(db, "SQL error: %s\n\n");
    }
    delete connection;
}

void ZLT_endRead(void)
{
    if (tRead.depth == 0 || --tRead.depth > 0)
        return;
    ReadConnection *connection = tRead.connection;
    SnapshotCounts *counts = tRead.counts;
    tSongRows.clear();
    tRead.keepResources = false;
    tRead.versionKnown = false;
    tRead.counts = nullptr;
    if (!connection)
        return;
    tRead.connection = nullptr;
    // only reads ran: ending the transaction cannot lose anything
    counts->snapshot.release();
    delete connection;
}
