// Announcements and search answers in, the add-device jobs and removals they cause recorded; the
// jobs' bounds and counting; the message loop's handling of its queue.
#include "remote/discovery/ControlPointFixture.h"

#include "fakes/FakeDescriptionServer.h"
#include "support/Eventually.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>
#include <thread>

using namespace qm::discovery;
using qm::test::ControlPointTest;
using qm::test::FakeDescriptionServer;
using qm::test::FakeInterfaces;

namespace {

// The strings are copies of the char pointers handed to recordAdd, so a test can still compare
// them after the job that received them has ended.
struct AddCall {
    int32_t handle;
    std::string usn;
    std::string location;
    int32_t maxAge;
    int32_t fromNotify;
    cp_callback_info_t info;
};
struct DeleteCall {
    std::string usn;
    int32_t reason;
    cp_callback_info_t info;
};

// Two locks on purpose: mutex guards the recorded calls, gateMutex only the gate. A test can
// therefore read adds while jobs are still waiting at the closed gate.
struct Calls {
    std::mutex mutex;
    std::vector<AddCall> adds;
    std::vector<DeleteCall> deletes;
    // While closed, jobs wait in their body (so they stay running).
    std::mutex gateMutex;
    std::condition_variable gateCond;
    bool gateOpen = true;
    // Empties the records only; the gate keeps its state, so a closed gate has to be opened
    // through setGate.
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        adds.clear();
        deletes.clear();
    }
    void setGate(bool open)
    {
        // The flag changes under the same lock the waiting job holds while testing it, so no job
        // can miss the wake-up between its test and its wait. Many jobs may be waiting, hence
        // notify_all.
        std::lock_guard<std::mutex> lock(gateMutex);
        gateOpen = open;
        gateCond.notify_all();
    }
};
// Global because recordAdd and recordDelete receive no context argument through which a fixture
// could pass its own record.
Calls g_calls;

// Takes the place of the add-device job. It records the call first and then waits at the gate, so
// a job that is held there is already visible in adds.
int32_t recordAdd(int32_t handle, const char *usn, const char *location, int32_t maxAge, int32_t fromNotify,
                  cp_callback_info_t *info)
{
    {
        // The inner block releases this lock before the gate wait. Held any longer, it would keep
        // other jobs from recording and the test from reading while the gate is closed.
        std::lock_guard<std::mutex> lock(g_calls.mutex);
        g_calls.adds.push_back({handle, usn, location, maxAge, fromNotify, *info});
    }
    std::unique_lock<std::mutex> gate(g_calls.gateMutex);
    // With the gate open the predicate is true at once and the job returns without waiting;
    // otherwise the predicate also absorbs spurious wake-ups.
    g_calls.gateCond.wait(gate, [] { return g_calls.gateOpen; });
    return 1;
}

// Removals do not pass the gate, so they are recorded and answered at once even while add jobs are
// held.
int32_t recordDelete(const char *usn, int32_t reason, cp_callback_info_t *info)
{
    std::lock_guard<std::mutex> lock(g_calls.mutex);
    g_calls.deletes.push_back({usn, reason, *info});
    return 1;
}

// Header lines only, without a request line in front. The expected location and the 1800 of the
// tables below come from here, and alive() relies on the last two bytes being the blank line.
const std::string kAlive = "HOST: 239.255.255.250:1900\r\n"
                           "CACHE-CONTROL: max-age=1800\r\n"
                           "LOCATION: http://192.0.2.5:8200/rootDesc.xml\r\n"
                           "NT: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                           "NTS: ssdp:alive\r\n"
                           "SERVER: Linux/6 UPnP/1.0 Server/1.0\r\n"
                           "USN: uuid:d1::urn:schemas-upnp-org:device:MediaServer:1\r\n"
                           "\r\n";
// Has to stay equal to the USN in kAlive and is also what byebye() sends, so removals from either
// kind of message are compared with it.
const std::string kUsn = "uuid:d1::urn:schemas-upnp-org:device:MediaServer:1";

// The alive announcement with one header line replaced (by its name), removed (empty) or added.
std::string alive(const std::string &name, const std::string &line)
{
    std::string text = kAlive;
    // The colon keeps one name from matching the start of another: "NT:" does not stop at "NTS:".
    // The search is case-sensitive, so callers give the name as kAlive spells it.
    const size_t at = text.find(name + ":");
    if (at == std::string::npos)
        return text.insert(text.size() - 2, line.empty() ? "" : line + "\r\n");
    // The line's own CRLF is part of what is replaced. For HOST, at is 0, the CRLF is found at 26
    // and end is 28; leaving those two bytes behind on removal would make a blank line that ends
    // the headers early.
    const size_t end = text.find("\r\n", at) + 2;
    return text.replace(at, end - at, line.empty() ? "" : line + "\r\n");
}

// extra holds whole header lines, each with its own CRLF, and lands before the closing blank line.
// A byebye carries no LOCATION, SERVER or CACHE-CONTROL.
std::string byebye(const std::string &extra)
{
    return "HOST: 239.255.255.250:1900\r\nNT: urn:schemas-upnp-org:device:MediaServer:1\r\nNTS: ssdp:byebye\r\nUSN: " +
           kUsn + "\r\n" + extra + "\r\n";
}

// The max-age of 900 and the /d.xml location differ from those of kAlive, so a mix-up of the two
// sources shows. ST stays the same whatever the USN, which leaves the USN and extra as the things
// that vary.
std::string answer(const std::string &usn, const std::string &extra = "")
{
    return "CACHE-CONTROL: max-age=900\r\nEXT:\r\nLOCATION: http://192.0.2.5:8200/d.xml\r\nSERVER: x UPnP/1.0 y\r\n"
           "ST: upnp:rootdevice\r\nUSN: " +
           usn + "\r\n" + extra + "\r\n";
}

struct Ssdp : ControlPointTest {
    int32_t cp = -1;
    void SetUp() override
    {
        // The base set-up comes first, then the two hooks are replaced, so no message processed by
        // a test reaches the real job unless the test puts it back.
        ControlPointTest::SetUp();
        g_calls.reset();
        g_calls.setGate(true);
        cp_add_device_call = recordAdd;
        cp_delete_device_call = recordDelete;
        // The one address and MAC this host is given; the X-DENIED_IP and X-DENIED_MAC rows are
        // matching or near-miss values of exactly these.
        FakeInterfaces::set({{"192.0.2.1", {0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}});
        registerCp("MediaRenderer");
        // Registered second, after a renderer, so the MediaServer announcements must be matched by
        // device type: taking simply the first registration would give a handle other than cp.
        cp = registerCp("MediaServer");
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT with the gate closed leaves jobs waiting in
        // recordAdd; they have to be let go before the base class tears down.
        g_calls.setGate(true);
        ControlPointTest::TearDown();
    }
    // Processes one NOTIFY and waits for the job it started.
    int32_t notify(const std::string &text)
    {
        // Works on a writable copy with a terminating zero behind it; the zero is not counted in
        // the length passed on.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        const int32_t rc = cp_process_notify_message(buffer.data(), int32_t(text.size()));
        waitForJobs();
        return rc;
    }
    // The table is the memory of one search. Passing the same one again continues that search, a
    // fresh one starts another.
    int32_t respond(const std::string &text, msearchtable_t *table)
    {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        const int32_t rc = cp_process_response_message_continue(buffer.data(), int32_t(text.size()), table, cp);
        waitForJobs();
        return rc;
    }
    // Waits only for the add jobs of cp, not for those of the renderer's registration. It must not
    // be called with the gate closed, as held jobs cannot finish.
    void waitForJobs() { EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 30000000), 1); }
};

} // namespace

// Each row is processed with empty records, then the add and the removal are checked separately,
// so a message that causes the wrong one of the two fails on both counts.
TEST_F(Ssdp, NotifyMessages)
{
    struct Case {
        const char *what;
        std::string text;
        // 1 with neither an add nor a removal means the message was read but concerns nobody here,
        // as with the Printer row; -1 means it was refused.
        int32_t result;
        // Expected add (usn empty: none) and removal (reason 0: none).
        std::string addLocation;
        int32_t maxAge;
        int32_t deleteReason;
        cp_callback_info_t deleteInfo;
        int32_t powerState = -1; // of the add, -1: no power headers
    };
    const std::string loc = "http://192.0.2.5:8200/rootDesc.xml";
    const cp_callback_info_t none{};
    // Builds the expected info of a removal. removal(1, 2, 2, 600) stands for handle 1, power
    // state 2, reason 2 and sleep period 600. The reason in here is a value of its own, checked
    // apart from the deleteReason column.
    auto removal = [](int32_t handle, int32_t power, int32_t reason, int32_t sleep = 0, int32_t reg = 0) {
        cp_callback_info_t i{};
        i.handle = handle;
        i.powerState = power;
        i.reason = reason;
        i.sleepPeriod = sleep;
        i.registrationState = reg;
        return i;
    };
    const Case cases[] = {
        {"alive", kAlive, 1, loc, 1800, 0, none},
        {"HOST with port 1901", alive("HOST", "HOST: 239.255.255.250:1901"), 1, loc, 1800, 0, none},
        {"HOST of another group", alive("HOST", "HOST: 239.255.255.251:1900"), -1, "", 0, 0, none},
        {"no HOST", alive("HOST", ""), -1, "", 0, 0, none},
        {"no NT", alive("NT", ""), -1, "", 0, 0, none},
        {"lower-case nts", alive("NTS", "nts: ssdp:alive"), 1, loc, 1800, 0, none},
        {"tab after the colon", alive("LOCATION", "LOCATION:\thttp://192.0.2.6/x.xml"), 1, "http://192.0.2.6/x.xml",
         1800, 0, none},
        {"header twice keeps the last", alive("SERVER", "LOCATION: http://192.0.2.7/y.xml\r\nSERVER: s"), 1,
         "http://192.0.2.7/y.xml", 1800, 0, none},
        {"alive without SERVER", alive("SERVER", ""), -1, "", 0, 0, none},
        {"alive without LOCATION", alive("LOCATION", ""), -1, "", 0, 0, none},
        {"max-age = 1800", alive("CACHE-CONTROL", "cache-control: Max-Age = 1800"), 1, loc, 1800, 0, none},
        {"max-age without digits", alive("CACHE-CONTROL", "CACHE-CONTROL: max-age"), 1, loc, 0, 0, none},
        {"max-age beyond the range", alive("CACHE-CONTROL", "CACHE-CONTROL: max-age=99999999999"), 1, loc, INT32_MAX, 0,
         none},
        {"no-cache", alive("CACHE-CONTROL", "CACHE-CONTROL: no-cache"), -1, "", 0, 0, none},
        {"ssdp:update", alive("NTS", "NTS: ssdp:update"), -1, "", 0, 0, none},
        {"root-device USN", alive("USN", "USN: uuid:d1::upnp:rootdevice"), 1, "", 0, 0, none},
        {"nobody's device type", alive("USN", "USN: uuid:d1::urn:schemas-upnp-org:device:Printer:1"), 1, "", 0, 0, none},
        {"power headers", alive("USN", "USN: " + kUsn + "\r\nPowerState: 1\r\nSleepPeriod: 30\r\nRegistrationState: 2"),
         1, loc, 1800, 0, none, 1},
        {"this host's MAC denied", alive("SERVER", "SERVER: s\r\nX-DENIED_MAC: 02:1A:2b:3c:4d:5e"), 1, "", 0,
         CP_REASON_DENIED, removal(0, 8, 4)},
        {"another MAC denied", alive("SERVER", "SERVER: s\r\nX-DENIED_MAC: 02:1a:2b:3c:4d:5f"), 1, "", 0, 0, none},
        {"a five-byte MAC", alive("SERVER", "SERVER: s\r\nX-DENIED_MAC: 02:1a:2b:3c:4d"), -1, "", 0, 0, none},
        {"this host's address denied", alive("SERVER", "SERVER: s\r\nX-DENIED_IP: 192.0.2.1"), 1, "", 0,
         CP_REASON_DENIED, removal(0, 8, 4)},
        {"another address denied", alive("SERVER", "SERVER: s\r\nX-DENIED_IP: 192.0.2.10"), 1, "", 0, 0, none},
        {"byebye", byebye(""), 1, "", 0, CP_REASON_BYEBYE, removal(0, 8, 3)},
        {"byebye reason 1", byebye("X-BYEBYE-REASON: 1\r\n"), 1, "", 0, CP_REASON_BYEBYE_1, removal(0, 8, 5)},
        {"byebye reason 2", byebye("X-BYEBYE-REASON: 2\r\n"), 1, "", 0, CP_REASON_BYEBYE_2, removal(0, 8, 10)},
        {"byebye reason 7", byebye("X-BYEBYE-REASON: 7\r\n"), 1, "", 0, CP_REASON_BYEBYE_OTHER, removal(0, 8, 100)},
        {"byebye to sleep", byebye("PowerState: 2\r\nSleepPeriod: 600\r\n"), 1, "", 0, CP_REASON_BYEBYE,
         removal(1, 2, 2, 600)},
        {"byebye to sleep, registered", byebye("PowerState: 4\r\nRegistrationState: 3\r\n"), 1, "", 0, CP_REASON_BYEBYE,
         removal(1, 4, 2, 0, 3)},
        {"byebye of a service",
         "HOST: 239.255.255.250:1900\r\nNT: x\r\nNTS: ssdp:byebye\r\nUSN: uuid:d1::urn:schemas-upnp-org:service:X:1\r\n\r\n",
         1, "", 0, 0, none},
        {"a line feed alone ends the headers", "HOST: 239.255.255.250:1900\n\nNTS: ssdp:alive\r\n", -1, "", 0, 0, none},
    };
    for (const Case &c : cases) {
        g_calls.reset();
        EXPECT_EQ(notify(c.text), c.result) << c.what;
        // notify() has already waited for the job, so the lock is free to be held for all checks
        // of the row and is released before the next row starts another job.
        std::lock_guard<std::mutex> lock(g_calls.mutex);
        if (c.addLocation.empty()) {
            EXPECT_TRUE(g_calls.adds.empty()) << c.what;
        } else {
            // ASSERT rather than EXPECT, because adds[0] is read next; a failure here ends the
            // whole table, not just the row.
            ASSERT_EQ(g_calls.adds.size(), 1u) << c.what;
            const AddCall &a = g_calls.adds[0];
            EXPECT_EQ(a.handle, cp) << c.what;
            EXPECT_EQ(a.location, c.addLocation) << c.what;
            EXPECT_EQ(a.maxAge, c.maxAge) << c.what;
            EXPECT_EQ(a.fromNotify, 1) << c.what;
            // rfind with position 0 can only match at the start, so this is a prefix test. The
            // part after "::" has to be there, unlike with search answers, whose USN is cut.
            EXPECT_EQ(a.usn.rfind("uuid:d1::urn:", 0), 0u) << c.what << ": the whole USN";
            EXPECT_EQ(a.info.powerState, c.powerState < 0 ? 0 : c.powerState) << c.what;
            // The single row that expects power headers on an add sends SleepPeriod 30. A further
            // row with another period would need a column for it.
            EXPECT_EQ(a.info.sleepPeriod, c.powerState < 0 ? 0 : 30) << c.what;
        }
        if (c.deleteReason == 0) {
            EXPECT_TRUE(g_calls.deletes.empty()) << c.what;
        } else {
            ASSERT_EQ(g_calls.deletes.size(), 1u) << c.what;
            const DeleteCall &d = g_calls.deletes[0];
            EXPECT_EQ(d.usn, kUsn) << c.what;
            EXPECT_EQ(d.reason, c.deleteReason) << c.what;
            EXPECT_EQ(d.info.handle, c.deleteInfo.handle) << c.what;
            EXPECT_EQ(d.info.powerState, c.deleteInfo.powerState) << c.what;
            EXPECT_EQ(d.info.reason, c.deleteInfo.reason) << c.what;
            EXPECT_EQ(d.info.sleepPeriod, c.deleteInfo.sleepPeriod) << c.what;
            EXPECT_EQ(d.info.registrationState, c.deleteInfo.registrationState) << c.what;
        }
    }
}

// The steps build on each other through the shared table: the second is refused only because the
// first has already entered uuid:r1. Their order matters.
TEST_F(Ssdp, SearchAnswersWithinOneSearch)
{
    msearchtable_t table{};
    struct Step {
        const char *what;
        std::string text;
        int32_t result;
        const char *job; // the job's USN, or null
    };
    // The two edits depend on the exact text of answer(): "EXT:" with its CRLF is 6 bytes, and the
    // first line, "CACHE-CONTROL: max-age=900" with its CRLF, is 28.
    const Step steps[] = {
        {"root-device answer", answer("uuid:r1::upnp:rootdevice"), 1, "uuid:r1"},
        {"device-type answer repeating it", answer("uuid:r1::urn:schemas-upnp-org:device:MediaServer:1"), -1, nullptr},
        {"service answer", answer("uuid:r2::urn:schemas-upnp-org:service:ContentDirectory:1"), -1, nullptr},
        {"bare uuid", answer("uuid:r3"), 1, "uuid:r3"},
        {"device-type answer of a new device", answer("uuid:r4::urn:schemas-upnp-org:device:MediaRenderer:1"), 1,
         "uuid:r4"},
        {"without EXT", answer("uuid:r5").replace(answer("uuid:r5").find("EXT:\r\n"), 6, ""), -1, nullptr},
        {"without MAX-AGE", answer("uuid:r6").replace(0, 28, "CACHE-CONTROL: no-cache\r\n"), -1, nullptr},
        {"power headers", answer("uuid:r7", "PowerState: 2\r\nSleepPeriod: 9\r\n"), 1, "uuid:r7"},
    };
    for (const Step &s : steps) {
        // Clears the recorded calls but not the table, so a repeat is still recognised from the
        // steps before.
        g_calls.reset();
        EXPECT_EQ(respond(s.text, &table), s.result) << s.what;
        std::lock_guard<std::mutex> lock(g_calls.mutex);
        if (!s.job) {
            EXPECT_TRUE(g_calls.adds.empty()) << s.what;
            continue;
        }
        ASSERT_EQ(g_calls.adds.size(), 1u) << s.what;
        EXPECT_EQ(g_calls.adds[0].usn, s.job) << s.what << ": cut at the first ::";
        EXPECT_EQ(g_calls.adds[0].handle, cp);
        EXPECT_EQ(g_calls.adds[0].maxAge, 900);
        EXPECT_EQ(g_calls.adds[0].fromNotify, 0);
        EXPECT_EQ(g_calls.adds[0].location, "http://192.0.2.5:8200/d.xml");
    }
    // Read after the loop, so the step with the power headers has to stay last: a final step
    // without a job would leave adds empty and back() undefined.
    EXPECT_EQ(g_calls.adds.back().info.powerState, 2);
    EXPECT_EQ(g_calls.adds.back().info.sleepPeriod, 9);
    // The accepted devices are r1, r3, r4 and r7; refused answers take no slot.
    EXPECT_EQ(table.count, 4);

    // 99 devices are taken from one search; the 100th is not processed.
    msearchtable_t full{};
    // Identifiers of one length, as UUIDs are: the repeat test looks for them inside the USN.
    for (int n = 100; n < 100 + MSEARCH_TABLE_MAX; ++n)
        ASSERT_EQ(respond(answer("uuid:many-" + std::to_string(n) + "::upnp:rootdevice"), &full), 1) << n;
    g_calls.reset();
    // 999 lies outside the numbers used above, which start at 100, so the refusal comes from the
    // full table and not from the repeat test.
    EXPECT_EQ(respond(answer("uuid:many-999::upnp:rootdevice"), &full), -1);
    EXPECT_TRUE(g_calls.adds.empty());
    EXPECT_EQ(full.count, MSEARCH_TABLE_MAX);

    // Answers to a search that is being stopped are not read.
    ts_cp_task_kill(cp, CP_TASK_MSEARCH_CONTINUE);
    // An empty table and an unused identifier, so neither a full table nor a repeat can be what
    // refuses the answer.
    msearchtable_t stopped{};
    EXPECT_EQ(respond(answer("uuid:late"), &stopped), -1);
}

// On success the offset leads past the status line to the first header. In the lower-case row it
// also skips the two spaces in front of ST.
TEST_F(Ssdp, ResponseFormatCheck)
{
    struct Case {
        const char *what;
        std::string datagram;
        int result;
        const char *headers;
    };
    const Case cases[] = {
        {"status line", "HTTP/1.1 200 OK\r\nST: x\r\n\r\n", 1, "ST: x\r\n\r\n"},
        {"lower-case status line", "http/1.1 200 ok\r\n  ST: x\r\n", 1, "ST: x\r\n"},
        {"a NOTIFY", "NOTIFY * HTTP/1.1\r\nHOST: x\r\n", -1, nullptr},
        {"one line without an end", "HTTP/1.1 200 OK", -1, nullptr},
    };
    for (const Case &c : cases) {
        std::vector<char> buffer(c.datagram.begin(), c.datagram.end());
        buffer.push_back('\0');
        int offset = 0;
        EXPECT_EQ(CheckResponseMessageFormat(buffer.data(), int(c.datagram.size()), &offset), c.result) << c.what;
        if (c.headers) {
            // Compares everything from the offset to the terminating zero, so the headers must be
            // left complete as well as correctly located.
            EXPECT_STREQ(buffer.data() + offset, c.headers) << c.what;
        }
    }
}

TEST_F(Ssdp, AddDeviceJobsAreBoundedAndOnePerDevice)
{
    // With the gate closed no job ends, so every announcement accepted below adds to the number of
    // running jobs.
    g_calls.setGate(false);
    auto aliveOf = [](int n) {
        return alive("USN", "USN: uuid:job-" + std::to_string(n) + "::urn:schemas-upnp-org:device:MediaServer:1");
    };
    // Like notify() but without its wait, which could not succeed while the gate is closed.
    auto process = [](const std::string &text) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        return cp_process_notify_message(buffer.data(), int32_t(text.size()));
    };
    for (int n = 0; n < CP_MAX_ADD_DEVICE_JOBS; ++n)
        ASSERT_EQ(process(aliveOf(n)), 1) << n;
    // Checked when the bound is already reached: a device whose job is running counts as handled,
    // even though a new device would now be dropped.
    EXPECT_EQ(process(aliveOf(3)), 1) << "a job for this device runs: handled";
    EXPECT_EQ(process(aliveOf(100)), -1) << "too many jobs: dropped";
    msearchtable_t table{};
    const std::string late = answer("uuid:job-200");
    std::vector<char> a(late.begin(), late.end());
    a.push_back('\0');
    // Called directly because respond() would wait for the held jobs. The bound is shared by both
    // sources: the jobs started by announcements also keep this answer out.
    EXPECT_EQ(cp_process_response_message_continue(a.data(), int32_t(late.size()), &table, cp), -1);
    EXPECT_EQ(table.count, 0) << "the slot stays free for a repeated answer";
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 50000), -1) << "the jobs are counted while they run";

    g_calls.setGate(true);
    waitForJobs();
    {
        // The block ends the lock before notify() below. Its job takes the same mutex in
        // recordAdd, so holding on to it would block the job that notify() waits for.
        std::lock_guard<std::mutex> lock(g_calls.mutex);
        EXPECT_EQ(g_calls.adds.size(), size_t(CP_MAX_ADD_DEVICE_JOBS)) << "no second job for device 3";
    }
    EXPECT_EQ(notify(aliveOf(100)), 1) << "the dropped announcement comes back with the next one";
    std::lock_guard<std::mutex> lock(g_calls.mutex);
    EXPECT_EQ(g_calls.adds.back().usn.rfind("uuid:job-100::", 0), 0u);
}

TEST_F(Ssdp, AnnouncementsOfDevicesThatCannotBeTakenStartNoJob)
{
    // A full list of other devices, and one that is held.
    CPDEVICELIST_LOCK();
    // Every slot is taken under its own UDN, so a device not in the list finds no free entry. Slot
    // 7 is then renamed to the uuid of kAlive, which makes that device the held one.
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        CpDeviceList[i].Valid = 1;
        std::snprintf(CpDeviceList[i].UDN, sizeof CpDeviceList[i].UDN, "uuid:held-%d", int(i));
    }
    std::snprintf(CpDeviceList[7].UDN, sizeof CpDeviceList[7].UDN, "uuid:d1");
    CPDEVICELIST_UNLOCK();
    struct Case {
        const char *what;
        std::string text;
        bool fromNotify;
        int32_t result;
        bool job;
    };
    // A held device needs no free slot, so its job starts even with a full list. For a new device
    // the two routes differ: the announcement counts as handled, the answer is refused.
    const Case cases[] = {
        {"alive of a new device", alive("USN", "USN: uuid:new::urn:schemas-upnp-org:device:MediaServer:1"), true, 1,
         false},
        {"alive of the held device", kAlive, true, 1, true},
        {"answer of a new device", answer("uuid:new::upnp:rootdevice"), false, -1, false},
        {"answer of the held device", answer("uuid:d1::upnp:rootdevice"), false, 1, true},
    };
    for (const Case &c : cases) {
        g_calls.reset();
        // Fresh for each case, so the count shows what this one answer did.
        msearchtable_t table{};
        EXPECT_EQ(c.fromNotify ? notify(c.text) : respond(c.text, &table), c.result) << c.what;
        std::lock_guard<std::mutex> lock(g_calls.mutex);
        EXPECT_EQ(g_calls.adds.size(), c.job ? 1u : 0u) << c.what;
        if (!c.fromNotify) {
            EXPECT_EQ(table.count, c.job ? 1 : 0) << c.what;
        }
    }
    CPDEVICELIST_LOCK();
    // The entries were written straight into the list, not added by a job, so they are cleared by
    // hand here.
    for (Device_tag_t &e : CpDeviceList)
        e = Device_tag_t{};
    CPDEVICELIST_UNLOCK();
}

// The real job on a real download: a server that stalls, or trickles its answer, cannot hold it.
TEST_F(Ssdp, NotifyJobsAreCountedAndTheirDownloadsBounded)
{
    // Puts the real job back in place of the recorder; g_calls and its gate play no part from here
    // on.
    cp_add_device_call = cpAddDevice;
    upnp_durations.waitSliceUsec = 20000;
    // Promises 5000 bytes but brings only the first 27 of them, so the reader has to keep waiting
    // for the rest.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<?xml version=\"1.0\"?><root>";
    FakeDescriptionServer stalling({{head, /*holdOpen=*/true}});
    const std::string stall = alive("LOCATION", "LOCATION: " + stalling.location("/d.xml"));
    std::vector<char> buffer(stall.begin(), stall.end());
    buffer.push_back('\0');
    ASSERT_EQ(cp_process_notify_message(buffer.data(), int32_t(stall.size())), 1);
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 300000), -1) << "counted while its download stalls";
    // The clock starts before the stop is requested, so the measured time covers both the request
    // and the end of the job.
    const auto before = std::chrono::steady_clock::now();
    ts_cp_task_kill(cp, CP_TASK_ADD_DEVICE);
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 30000000), 1);
    // Before the 5 s of silence that would end the read anyway.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << "the stop cuts the download";
    // Takes back the stop requested above before the second half starts another job of the same
    // kind for cp.
    ts_cp_task_reset(cp, CP_TASK_ADD_DEVICE);

    // A server that keeps sending a byte now and then never falls silent; the whole time is bounded.
    upnp_durations.downloadTotalUsec = 600000;
    // Even the full trickle makes 27 + 4000 = 4027 bytes, short of the promised 5000, so the
    // answer can never end by being complete.
    FakeDescriptionServer trickling({{head + std::string(4000, ' '), false, /*trickleMs=*/50}});
    const std::string trickle = alive("LOCATION", "LOCATION: " + trickling.location("/d.xml"));
    std::vector<char> b2(trickle.begin(), trickle.end());
    b2.push_back('\0');
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(cp_process_notify_message(b2.data(), int32_t(trickle.size())), 1);
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 30000000), 1);
    // The bound is 600 ms; the whole trickle would take 200 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    CPDEVICELIST_LOCK();
    // Covers both halves: neither the stopped download nor the timed-out one may leave an entry.
    for (const Device_tag_t &e : CpDeviceList)
        EXPECT_EQ(e.Valid, 0) << "a cut answer adds nothing";
    CPDEVICELIST_UNLOCK();
}

TEST_F(Ssdp, TheMessageLoopDropsWhatNoClientTakesAndChecksDevices)
{
    ASSERT_EQ(upnp_create_detached(cp_task, nullptr), 1);
    // Subscription and action messages own nothing or an action record: dropped and freed.
    for (int32_t type : std::initializer_list<int32_t>{UPNP_SUBSCRIBE_TYPE, UPNP_RENEW_TYPE, UPNP_UNSUBSCRIBE_TYPE, UPNP_ACTION_TYPE,
                         UPNP_QUERY_TYPE, UPNP_WAKEUP_TYPE, 77}) {
        upnp_msg_t m{};
        m.type = type;
        m.arg1 = cp;
        if (type == UPNP_ACTION_TYPE || type == UPNP_QUERY_TYPE) {
            // calloc leaves the remaining pointers null. The record and its two strings go with
            // the message, so nothing here frees or touches them after the send.
            auto *record = static_cast<cp_action_record_t *>(std::calloc(1, sizeof(cp_action_record_t)));
            record->soapRequest = UPnP_strdup("<s:Envelope/>");
            record->name = UPnP_strdup("Browse");
            m.pdata2 = record;
        }
        ASSERT_EQ(SendMessageToStack(cp_qid, &m), 1);
    }
    // A device check and an expiry reach the device list: an entry in re-search is removed.
    CPDEVICELIST_LOCK();
    Device_tag_t &e = CpDeviceList[5];
    e.Valid = 2;
    std::snprintf(e.UDN, sizeof e.UDN, "uuid:checked");
    std::snprintf(e.deviceType, sizeof e.deviceType, "urn:schemas-upnp-org:device:MediaServer:1");
    CPDEVICELIST_UNLOCK();
    upnp_msg_t check{};
    check.type = RESEARCHDEVICE_TIMEOUT_TYPE;
    // For this message arg1 is the slot in the device list, not a client handle as in the messages
    // above.
    check.arg1 = 5;
    ASSERT_EQ(SendMessageToStack(cp_qid, &check), 1);
    qm::test::CpEvent lost;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 30000, &lost));
    EXPECT_EQ(lost.index, 5);
    EXPECT_EQ(lost.reason, CP_REASON_LOST);

    // Stopping: the wake-up message ends the loop.
    ts_task_kill(UPNP_TASK_CP);
    // Sent after the stop request. The wake-up in the list above did not end the loop because no
    // stop was set then; the other order could leave the loop waiting on its queue again.
    upnp_msg_t wake{};
    wake.type = UPNP_WAKEUP_TYPE;
    ASSERT_EQ(SendMessageToStack(cp_qid, &wake), 1);
    EXPECT_EQ(ts_task_join(UPNP_TASK_CP, 2000000), 1);
}

namespace {

// Lives on the stack of the test, which therefore has to wait until all threads have added their
// name.
struct NamedThreads
{
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::string> names;
};

void *recordOwnName(void *arg)
{
    auto *seen = static_cast<NamedThreads *>(arg);
    char name[32] = {};
    // The thread asks for its own name as the first thing it does, so a name given only after the
    // start could be missed. Linux allows 15 characters and a zero, which fits the buffer.
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard<std::mutex> hold(seen->lock);
    seen->names.emplace_back(name);
    // Notified with the lock held: the test cannot wake up, return and destroy the condition
    // variable until this thread is through with it.
    seen->done.notify_all();
    return nullptr;
}

} // namespace

// A short task ends before its creator could name it from outside: each thread is named before
// its task runs, and naming never touches a thread that has gone.
TEST(DetachedTasks, EachIsNamedBeforeItsTaskRuns)
{
    NamedThreads seen;
    constexpr int kThreads = 50;
    for (int i = 0; i < kThreads; ++i)
        ASSERT_EQ(upnp_create_detached(recordOwnName, &seen), 1);
    std::unique_lock<std::mutex> hold(seen.lock);
    // The wait gives up the lock so that the threads can record, and holds it again on return,
    // which covers the loop below.
    ASSERT_TRUE(seen.done.wait_for(hold, std::chrono::seconds(30), [&] { return seen.names.size() == kThreads; }));
    for (const std::string &name : seen.names)
        EXPECT_EQ(name, "qm-cp-task");
}

// Tasks so short that many end before their start has returned, some outliving a few others:
// each runs once and the starts survive them.
TEST(DetachedTasks, TasksThatEndBeforeTheirStartReturnsAreSafe)
{
    // Static, so the lambdas can use it without a capture and still convert to plain function
    // pointers, and so that it outlives a task that ends late. The reset below serves repeated
    // runs in one process.
    static std::atomic<int> ran{0};
    ran = 0;
    constexpr int kTasks = 20000;
    for (int i = 0; i < kTasks; ++i) {
        void *(*task)(void *) = [](void *) -> void * {
            ++ran;
            return nullptr;
        };
        void *(*lingering)(void *) = [](void *) -> void * {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++ran;
            return nullptr;
        };
        // Every eighth task lingers, 2500 of the 20000; with 2 ms of sleep each is likely to end
        // after tasks that were started later.
        ASSERT_EQ(upnp_create_detached(i % 8 ? task : lingering, nullptr), 1);
    }
    // Detached threads cannot be joined, so the counter is polled until every task has reported.
    EXPECT_TRUE(qm::test::eventually([] { return ran.load() == kTasks; })) << ran.load();
}
