#pragma once
// What the facade tests share: a home folder of their own (pictures, caches and settings
// inside it), a delegate and a host that record what reaches them, and the facade brought back
// to its settings afterwards.

#include "ScratchFolder.h"
#include "support/ScratchHome.h"

#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QThread>

#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

namespace qm::test {

class RecordingDelegate : public MacDMSDelegate
{
public:
    void methodCallResponse(int result) override
    {
        if (onDone)
            onDone();
        std::lock_guard lock(m_mutex);
        m_done.push_back(result);
        m_doneThreads.push_back(QThread::currentThread());
        m_changed.notify_all();
    }
    void processErrorResponse(int code) override
    {
        std::lock_guard lock(m_mutex);
        m_errors.push_back(code);
    }
    void notifiedAllowDeviceInfo(const QString &ip, const QString &agent) override
    {
        std::lock_guard lock(m_mutex);
        m_asked.push_back({ip, agent});
    }

    std::vector<int> done() const
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }
    std::vector<QThread *> doneThreads() const
    {
        std::lock_guard lock(m_mutex);
        return m_doneThreads;
    }
    std::vector<int> errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }
    std::vector<std::pair<QString, QString>> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // Waits up to timeoutMs for the n-th completion.
    bool waitForDone(size_t n, int timeoutMs = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_done.size() >= n; });
    }

    // Runs inside methodCallResponse, on the registration's thread.
    std::function<void()> onDone;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_done;
    std::vector<QThread *> m_doneThreads;
    std::vector<int> m_errors;
    std::vector<std::pair<QString, QString>> m_asked;
};

// Keeps copies of the records of every batch instead of storing them.
class RecordingHost : public MediaHostCalls
{
public:
    int addMediaInfo(ZLT_MediaList *list, int dbId) override
    {
        if (failFolderBatchesFrom >= 0 && static_cast<int>(folderBatches.size()) >= failFolderBatchesFrom) {
            ++refusedFolderBatches;
            return failure;
        }
        return keep(list, dbId, folderBatches);
    }
    int addMediaInfoITunes(ZLT_MediaList *list, int dbId) override { return keep(list, dbId, iTunesBatches); }
    int updateCategories(int dbId) override
    {
        categoryBuilds.push_back(dbId);
        return failCategories ? failure : 0;
    }
    int startEngine() override
    {
        ++engineStarts;
        return startResult;
    }

    std::vector<ZLT_MediaInfo> folderRecords() const { return flat(folderBatches); }
    std::vector<ZLT_MediaInfo> iTunesRecords() const { return flat(iTunesBatches); }
    static std::vector<int> sizes(const std::vector<std::vector<ZLT_MediaInfo>> &batches)
    {
        std::vector<int> out;
        for (const auto &b : batches)
            out.push_back(static_cast<int>(b.size()));
        return out;
    }

    std::vector<std::vector<ZLT_MediaInfo>> folderBatches, iTunesBatches;
    std::vector<int> categoryBuilds;
    int engineStarts = 0;
    int startResult = 0;
    // Folder batches from this one on (counted from 0) are refused with `failure`, as a database
    // on a full disk refuses them; and so are the category tables while failCategories is set.
    int failFolderBatchesFrom = -1;
    bool failCategories = false;
    int failure = ZLT_HTTP_ERR_DISK_FULL;
    int refusedFolderBatches = 0;

private:
    static int keep(ZLT_MediaList *list, int dbId, std::vector<std::vector<ZLT_MediaInfo>> &into)
    {
        EXPECT_EQ(dbId, ZLT_DB_MAIN);
        if (!list || list->count <= 0 || !list->items)
            return -1;
        std::vector<ZLT_MediaInfo> batch;
        for (int i = 0; i < list->count; ++i)
            batch.push_back(*list->items[i]);
        into.push_back(std::move(batch));
        return 0;
    }
    static std::vector<ZLT_MediaInfo> flat(const std::vector<std::vector<ZLT_MediaInfo>> &batches)
    {
        std::vector<ZLT_MediaInfo> out;
        for (const auto &b : batches)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

class MediaHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        home = scratch.path() + QStringLiteral("/home");
        m_home.emplace(home);
        m_defaults = std::make_unique<qm::Defaults::TestScope>();
        facade().setDelegate(delegate);
        facade().ZLT_DMS_SetRegisterContentType(1);
        facade().ZLT_DMS_SetMediaPathList({});
    }
    void TearDown() override
    {
        facade().setHostCalls(nullptr);
        facade().setDelegate({});
        facade().ZLT_DMS_SetRegisterContentType(2);
        facade().ZLT_DMS_SetMediaPathList({});
        ZLT_destoryDB();
        m_defaults.reset();
        m_home.reset();
    }

    static ZELTA_MAC_DMS_Lib &facade() { return ZELTA_MAC_DMS_Lib::sharedInstance(); }

    // Records the batches instead of storing them.
    std::shared_ptr<RecordingHost> recordBatches()
    {
        auto host = std::make_shared<RecordingHost>();
        facade().setHostCalls(host);
        return host;
    }

    QString artworkFolder() const { return home + QStringLiteral("/.cache/Quillmesh/artwork"); }
    QString dbFolder() const { return home + QStringLiteral("/.local/share/Quillmesh/database"); }

    ScratchFolder scratch;
    QString home;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

private:
    std::optional<qm::test::ScratchHome> m_home;
    std::unique_ptr<qm::Defaults::TestScope> m_defaults;
};

// Scratch databases need no disk syncs: each costs tens of milliseconds on a busy disk.
inline void skipDiskSyncs()
{
    if (sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN))
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

inline QString textOf(const char *field)
{
    return QString::fromUtf8(field);
}

} // namespace qm::test
