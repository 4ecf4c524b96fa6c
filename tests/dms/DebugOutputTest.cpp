/*
 * Drives the debug printers, the result-code texts and the number, mutex and sleep helpers,
 * comparing exact text and return values. Printing depends on process-wide flags and one output
 * sink, so the fixture clears the flags and installs FakeMediaHost::NSLOG before a test, and
 * undoes both after it. A printing test switches flags on, prints, then reads the captured lines
 * back through logLines(). The result-code and OS-glue tests run without that fixture and put back
 * or release what they change themselves.
 */
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/debug/ZLT_OSGlue.h"
#include "fakes/FakeMediaHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using qm::fakes::FakeMediaHost;

namespace {

// Module 0 addresses the whole set of modules, so these five calls cover the master flag and the
// four level flags everywhere.
void setAllFlags(uint32_t on)
{
    ZLT_DebugModule(0, on);
    ZLT_DebugModuleError(0, on);
    ZLT_DebugModuleTraceLow(0, on);
    ZLT_DebugModuleTraceMid(0, on);
    ZLT_DebugModuleTraceHigh(0, on);
}

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines captured by an earlier test would otherwise be counted in this one.
        FakeMediaHost::reset();
        setAllFlags(0);
        ZLT_OS_SetDebugOut(FakeMediaHost::NSLOG);
    }
    void TearDown() override
    {
        setAllFlags(0);
        ZLT_OS_SetDebugOut(nullptr);
    }
};

// Goes through the six printing calls for one module. It asserts nothing; the caller decides what
// the sink should have received.
void printEveryLevel(int32_t module)
{
    Debug_PrintError(module, "e %d\n", 1);
    Debug_PrintTraceLow(module, "l\n");
    Debug_PrintTraceMid(module, "m\n");
    Debug_PrintTraceHigh(module, "h\n");
    Debug_PrintRaw(module, "raw");
    Debug_PrintErrorCode(module, 32, "f.c", 7);
}

} // namespace

TEST_F(DebugOutput, EveryFlagOffCallsNoSink)
{
    // Modules run from 1 to 16, so 0 and 17 try one number beyond each end.
    for (int32_t m = 0; m <= 17; ++m)
        printEveryLevel(m);
    EXPECT_TRUE(FakeMediaHost::logLines().empty());
}

TEST_F(DebugOutput, MasterAndLevelFlagGiveThePrefixedLine)
{
    // A line needs both the module's master flag and the flag of its level; here that pair is on
    // for MID of one module.
    ZLT_DebugModule(ZLT_MODULE_ENGINE, 1);
    ZLT_DebugModuleTraceMid(ZLT_MODULE_ENGINE, 1);
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "UPnP Init success [%s]\n", "http://10.0.0.2:49200");
    // Other levels and other modules stay quiet.
    Debug_PrintTraceLow(ZLT_MODULE_ENGINE, "low\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "other module\n");
    const auto lines = FakeMediaHost::logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The module name is right-aligned to eight characters, so "Engine" gets two spaces. Of the
    // two line ends, one comes from the format and one is added by the printer.
    EXPECT_EQ(lines[0], "[  Engine][MID]        UPnP Init success [http://10.0.0.2:49200]\n\n");
}

TEST_F(DebugOutput, LevelPrefixesRawBlocksAndErrorCodes)
{
    // The MID flag stays off, so the six prints below must give five lines.
    ZLT_DebugModule(ZLT_MODULE_DB, 1);
    ZLT_DebugModuleError(ZLT_MODULE_DB, 1);
    ZLT_DebugModuleTraceLow(ZLT_MODULE_DB, 1);
    ZLT_DebugModuleTraceHigh(ZLT_MODULE_DB, 1);
    Debug_PrintError(ZLT_MODULE_DB, "x");
    Debug_PrintTraceLow(ZLT_MODULE_DB, "x");
    Debug_PrintTraceHigh(ZLT_MODULE_DB, "x");
    Debug_PrintRaw(ZLT_MODULE_DB, "<a>%s</a>");
    Debug_PrintErrorCode(ZLT_MODULE_DB, 31, "db.c", 12);
    Debug_PrintTraceMid(ZLT_MODULE_DB, "mid flag is off");
    const auto lines = FakeMediaHost::logLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[      DB][ERROR]  x\n");
    EXPECT_EQ(lines[1], "[      DB][LOW]        x\n");
    EXPECT_EQ(lines[2], "[      DB][HIGH]   x\n");
    // The text passes through unchanged, '%' included.
    EXPECT_EQ(lines[3], "[      DB][RAW] =>\n\n<a>%s</a>\n[      DB][RAW] <=\n\n");
    EXPECT_EQ(lines[4], "[      DB][ERROR]  Server is not started. [db.c][12]\n\n");
}

TEST_F(DebugOutput, ModuleZeroSetsAllAndOutOfRangeModulesArePassive)
{
    ZLT_DebugModule(0, 1);
    for (int32_t m = 1; m <= 16; ++m)
        EXPECT_EQ(ZLT_DebugModuleState(m), 1u) << m;
    // A write to 17 must not spill into a neighbour: 16 keeps its 1, and 17 itself reads as 0.
    ZLT_DebugModule(17, 0);
    EXPECT_EQ(ZLT_DebugModuleState(16), 1u);
    EXPECT_EQ(ZLT_DebugModuleState(17), 0u);

    // Even with the flags on, 0 and 17 print nothing: 0 means "all" to the flag setters but is no
    // module to print for.
    setAllFlags(1);
    Debug_PrintTraceMid(0, "module zero\n");
    Debug_PrintTraceMid(17, "module seventeen\n");
    EXPECT_TRUE(FakeMediaHost::logLines().empty());
    // A long module name is written whole.
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_RENDERER, "r");
    ASSERT_EQ(FakeMediaHost::logLines().size(), 1u);
    EXPECT_EQ(FakeMediaHost::logLines()[0], "[DLNA Renderer][HIGH]   r\n");
    EXPECT_STREQ(ZLT_Module_GetModuleName(17), "");
}

TEST_F(DebugOutput, OverlongLineIsCutToTheBuffer)
{
    setAllFlags(1);
    // Must be longer than the debug buffer, or nothing would be cut.
    std::string big(200000, 'a');
    Debug_PrintError(ZLT_MODULE_UTIL, "%s", big.c_str());
    const auto lines = FakeMediaHost::logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix counts towards the limit, and one byte of the buffer is left for the terminating
    // null.
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(ZLT_DEBUG_BUFFER_SIZE - 1));
}

TEST_F(DebugOutput, ConcurrentLinesStayWhole)
{
    setAllFlags(1);
    // The threads differ in both module and text, so a prefix of one joined to the text of the
    // other matches neither expected line.
    std::thread a([] { for (int i = 0; i < 200; ++i) Debug_PrintTraceLow(ZLT_MODULE_DMS, "aaaa"); });
    std::thread b([] { for (int i = 0; i < 200; ++i) Debug_PrintTraceLow(ZLT_MODULE_DB, "bbbb"); });
    a.join();
    b.join();
    const auto lines = FakeMediaHost::logLines();
    ASSERT_EQ(lines.size(), 400u);
    for (const auto &l : lines)
        EXPECT_TRUE(l == "[     DMS][LOW]        aaaa\n" || l == "[      DB][LOW]        bbbb\n") << l;
}

// Known codes have their own text; 75, larger codes and negative ones share the fallback.
TEST(ResultCodes, MessagesAndFallback)
{
    struct Case {
        int32_t code;
        const char *text;
    } cases[] = {
        {0, "NO Error"},
        {6, "Parameter should be not NULL"},
        {14, "Error with UPnP Action."},
        {31, "Server is not started."},
        {32, "Server is already running."},
        {54, "Non-allowed use "},
        {60, "Tried to add already existed item"},
        {74, "Proxy init failed"},
        {75, "Not Defined Error"},
        {76, "Not Defined Error"},
        {1000, "Not Defined Error"},
        {-3, "Not Defined Error"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(ZLT_GetErrorString(c.code), c.text) << c.code;
}

TEST(ResultCodes, LastErrorRecordsAndClears)
{
    // A code outside the table is recorded as 75, not as the 500 passed in.
    ZLT_SetLastError(500, ZLT_MODULE_UTIL, "list.c", 42);
    GLOBAL_ERROR_DEFINE_STRUCT e = ZLT_GetLastError();
    EXPECT_EQ(e.code, 75);
    EXPECT_STREQ(e.message, "Not Defined Error");
    EXPECT_STREQ(e.file, "list.c");
    EXPECT_EQ(e.line, 42);
    EXPECT_EQ(e.module, ZLT_MODULE_UTIL);
    ZLT_SetLastError(61, ZLT_MODULE_DB, nullptr, 1);
    EXPECT_STREQ(ZLT_GetLastError().message, "Tried to act with not existed item");
    ZLT_ClearLastError();
    // e is a copy taken before the clearing, so it has to be fetched again.
    e = ZLT_GetLastError();
    EXPECT_EQ(e.code, 0);
    EXPECT_STREQ(e.message, "");
    EXPECT_EQ(e.line, 0);
}

TEST(OsGlue, NumberTexts)
{
    struct Case {
        const char *text;
        int32_t value;
    } cases[] = {
        {nullptr, 0}, {"  42", 42}, {"-42", 0}, {"a", 0}, {"42abc", 42}, {"abc42", 42}, {"x-5", 0}, {"", 0},
        {"4294967297", 1}, // wraps at 32 bits
    };
    // Text before the first digit is skipped (abc42 gives 42) and text after the digits is
    // ignored, but a minus before them gives 0. 4294967297 is 2^32 + 1, hence 1.
    for (const Case &c : cases)
        EXPECT_EQ(ZLT_OS_ATOI(c.text), c.value) << (c.text ? c.text : "(null)");
    EXPECT_EQ(ZLT_OS_ATOL("id 12345678901"), 12345678901LL);
    char buf[40] = "ab";
    // The last argument is the offset at which the number is written, so "ab" survives and the
    // returned text starts at the buffer's beginning. The value is the smallest 32-bit one, which
    // has no positive counterpart.
    EXPECT_STREQ(ZLT_OS_ITOA(-2147483647 - 1, buf, 2), "ab-2147483648");
    EXPECT_STREQ(ZLT_OS_LTOA(-9000000000LL, buf, 0), "-9000000000");
}

TEST(OsGlue, RecursiveMutexNeedsAsManyReleases)
{
    ZLT_OS_Mutex *m = ZLT_OS_MutexCreate();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ZLT_OS_MutexLock(m), 0);
    EXPECT_EQ(ZLT_OS_MutexLock(m), 0);
    // Tries the mutex from a new thread, because the owner of a recursive mutex would get it
    // again. A successful try is released on that same thread, so the probe leaves the lock count
    // as it was.
    auto otherGets = [m] {
        std::atomic<int> rc{-1};
        std::thread t([&] {
            rc = pthread_mutex_trylock(m) == 0 ? 1 : 0;
            if (rc == 1)
                ZLT_OS_MutexRelease(m);
        });
        t.join();
        return rc.load() == 1;
    };
    // One of two locks is given back, so the mutex is still held.
    EXPECT_EQ(ZLT_OS_MutexRelease(m), 0);
    EXPECT_FALSE(otherGets());
    EXPECT_EQ(ZLT_OS_MutexRelease(m), 0);
    EXPECT_TRUE(otherGets());
    // Null gives 2, which differs from 0 for success and from the 1 of a wait that ran out.
    EXPECT_EQ(ZLT_OS_MutexLock(nullptr), 2);
    EXPECT_EQ(ZLT_OS_MutexRelease(nullptr), 2);
    EXPECT_EQ(ZLT_OS_MutexWait(nullptr, 10), 2);
    ZLT_OS_MutexDestory(m);
    ZLT_OS_MutexDestory(nullptr);
}

namespace {
// Atomic because the sleep function runs on whichever thread is waiting for the mutex.
std::atomic<uint32_t> gSleptSeconds{0};
void recordSleep(uint32_t seconds) { gSleptSeconds += seconds; }
} // namespace

TEST(OsGlue, MutexWaitSleepsWholeSecondsBeforeItsSecondTry)
{
    ZLT_OS_SetSleepFunc(recordSleep);
    ZLT_OS_Mutex *m = ZLT_OS_MutexCreate();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ZLT_OS_MutexWait(m, 1500), 0); // free: no sleep
    EXPECT_EQ(gSleptSeconds.load(), 0u);
    // A wait that returned 0 owns the mutex, so it needs a release like a lock does.
    ZLT_OS_MutexRelease(m);

    std::atomic<int> rc{-1};
    ZLT_OS_MutexLock(m);
    // Waits on another thread, since this one owns the recursive mutex and would get it at once.
    // The join comes before the release, so the second try fails too.
    std::thread t([&] { rc = ZLT_OS_MutexWait(m, 1500); });
    t.join();
    EXPECT_EQ(rc.load(), 1);
    // 1500 ms is rounded up to 2 s, slept once; the wait on the free mutex added nothing.
    EXPECT_EQ(gSleptSeconds.load(), 2u);
    ZLT_OS_MutexRelease(m);
    ZLT_OS_MutexDestory(m);
    ZLT_OS_SetSleepFunc(nullptr);
}
