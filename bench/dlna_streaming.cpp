// The media server under load, beside minidlna on the same machine and library: time to the
// first byte of a small song (p50, p99) at 1,000, 10,000 and 50,000 songs, small-file requests
// per second for 1 and 16 clients, and the servers' memory during and after 64 concurrent
// ranged downloads of a 20 MB song, and paused streams: 16 addresses each holding 4 streams of
// the 20 MB song that read nothing, while a fifth address fetches a small song every 0.25 s
// (how many of its fetches are answered, their p99, and whether every paused stream gets the
// rest of its bytes once it reads again). Clients come from four addresses of their own, so the
// per-client cap does not shape the figures. Our server runs in a child process of its own, so
// its memory is measured alone; minidlna's is its whole process tree.
// Both servers and the clients run in the private namespace (minidlna with its own
// configuration, never its system service); build optimised and run:
//   scripts/netns-run --veth build-rel/bin/bench_dlna_streaming
// minidlna is optional: without /usr/sbin/minidlnad only our figures are taken.

#include "ProcessTools.h"

#include "dms/db/ZLT_SQLite3.h"
#include "dms/dlna/DLNA_WebServing.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qm::bench::shell;
using qm::bench::statusKiB;
using qm::bench::treeRssKiB;
using Clock = std::chrono::steady_clock;

constexpr size_t kBigSize = 20 * 1024 * 1024;
const char *const kServerIp = "10.77.0.2";
const char *const kClientIps[] = {"10.77.0.11", "10.77.0.12", "10.77.0.13", "10.77.0.14"};
// The paused renderers: 16 addresses of 4 streams each; the fifth address fetches meanwhile.
constexpr int kPausedAddresses = 16;
constexpr int kPausedPerAddress = 4;
const char *const kFifthIp = "10.77.0.40";
// Paused addresses take host numbers 21 to 36, clear of the four clients (11 to 14) and of the
// fifth address (40). With more than 19 of them the range would reach 40.
std::string pausedIp(int i) { return "10.77.0." + std::to_string(21 + i); }
constexpr int kFifthFetches = 80;            // 20 s of fetches
constexpr int kFifthIntervalMs = 250;
constexpr int kFifthTimeoutMs = 5000;        // a fetch not answered by then counts as refused

// A small valid MP3 (ten silent MPEG-1 layer III frames), which minidlna's scanner accepts.
std::string smallSong()
{
    // Ten frames of 417 bytes make 4170 bytes. That total is written out again in registerSongs
    // and in measureRequests, so a change of frame size or count has to reach both.
    std::string frame(417, '\0');
    const unsigned char header[] = {0xFF, 0xFB, 0x90, 0x64};
    memcpy(frame.data(), header, sizeof(header));
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += frame;
    return out;
}

// One server under test: where to ask, what for, whose memory to read.
struct Peer {
    std::string name;
    unsigned short port = 0;
    // Paths as requested over HTTP, not file paths. Ours are known once the server has started;
    // minidlna's stay empty until Minidlna::start has read the IDs of its scan.
    std::string smallPath, bigPath;
    pid_t pid = -1;
    bool tree = false;
    long rss() const { return tree ? treeRssKiB(pid) : statusKiB(pid, "VmRSS:"); }
};

// ---- our server, in a child process driven by lines on a pipe ----

void registerSongs(const std::string &dir, int from, int to)
{
    constexpr int kBatch = 500;
    std::vector<ZLT_MediaInfo> records(kBatch);
    // The pointers go into records, which must therefore not be resized from here on. The same 500
    // records serve each batch.
    std::vector<ZLT_MediaInfo *> pointers;
    for (ZLT_MediaInfo &r : records)
        pointers.push_back(&r);
    for (int at = from; at < to; at += kBatch) {
        // The last batch may be shorter: from 2 to 1000 gives 500 records at 2 and 498 at 502, and
        // only the first n pointers are passed on.
        const int n = std::min(kBatch, to - at);
        for (int k = 0; k < n; ++k) {
            const int i = at + k;
            ZLT_MediaInfo &r = records[static_cast<size_t>(k)];
            // Cleared because the record still holds the song of the batch before.
            r = {};
            r.mediaKind = ZLT_MEDIA_AUDIO;
            // Song 1234 becomes library/1/1234.mp3. These records only bring the database to its
            // size; the clients request nothing but the two songs under media.
            snprintf(r.fullPath, sizeof r.fullPath, "%s/library/%d/%d.mp3", dir.c_str(), i / 1000, i);
            snprintf(r.title, sizeof r.title, "Song %d", i);
            snprintf(r.displayTitle, sizeof r.displayTitle, "Song %d", i);
            snprintf(r.artist, sizeof r.artist, "Artist %d", i % 300);
            snprintf(r.album, sizeof r.album, "Album %d", i % 900);
            snprintf(r.durationText, sizeof r.durationText, "3:05");
            r.size = 4170;
        }
        ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, pointers.data(), n);
        ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, pointers.data(), n, dir.c_str());
    }
}

std::string servedPath(const std::string &file)
{
    // The hash is taken over the full path exactly as serveChild spells it in fullPath, so the two
    // spellings have to stay the same. The text returned is ours to free.
    char *md5 = encryptMD5(file.c_str());
    std::string out = "/DLNA/" + std::string(md5) + ".mp3";
    free(md5);
    return out;
}

// Runs in the forked child and never returns. It leaves through _exit because a normal exit would
// run the destructor of the parent's static Setting here too, and that removes the scratch folder
// while the parent still uses it.
[[noreturn]] void serveChild(const std::string &dir, int commands, int replies)
{
    ZLT_settingDBCreationPath(dir.c_str());
    FILE *out = fdopen(replies, "w");
    if (ZLT_readyToUseDB(ZLT_DB_MAIN) != 0 || UpnpInit(kServerIp, 49200) != 0) {
        fprintf(out, "error\n");
        _exit(1);
    }
    ZLT_createTables(ZLT_DB_MAIN);
    UpnpAddVirtualDir("/DLNA");
    VFS_Init(nullptr);
    DLNA_InstallWebServing();
    int songs = 0;
    char line[64];
    FILE *in = fdopen(commands, "r");
    // Sent only after the web serving is installed, so the parent can send requests as soon as it
    // has read the line. The port is the one the server reports, not the 49200 asked for. The
    // flush is needed because a stream on a pipe is buffered and the parent blocks until the line
    // comes.
    fprintf(out, "port %d\n", UpnpGetServerPort());
    fflush(out);
    // Ends when the parent closes its end of the pipe, which is the only order to stop.
    while (fgets(line, sizeof line, in)) {
        int want = 0;
        if (sscanf(line, "songs %d", &want) == 1) {
            // The two served songs are the first two of the library.
            if (songs == 0) {
                ZLT_MediaInfo small = {}, big = {};
                for (ZLT_MediaInfo *r : {&small, &big}) {
                    r->mediaKind = ZLT_MEDIA_AUDIO;
                    snprintf(r->title, sizeof r->title, "Served");
                    snprintf(r->displayTitle, sizeof r->displayTitle, "Served");
                    snprintf(r->durationText, sizeof r->durationText, "3:05");
                }
                snprintf(small.fullPath, sizeof small.fullPath, "%s/media/small.mp3", dir.c_str());
                small.size = static_cast<int64_t>(smallSong().size());
                snprintf(big.fullPath, sizeof big.fullPath, "%s/media/big.mp3", dir.c_str());
                big.size = kBigSize;
                ZLT_MediaInfo *both[] = {&small, &big};
                ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, both, 2);
                ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, both, 2, dir.c_str());
                songs = 2;
            }
            // Only the missing songs are added. The first "songs 1000" registers the two served
            // ones and then 2 to 999, a later "songs 10000" registers 1000 to 9999. A count
            // already reached changes nothing and is still answered with ok, so the parent may
            // repeat a request.
            if (want > songs)
                registerSongs(dir, songs, want);
            songs = std::max(songs, want);
            fprintf(out, "ok\n");
            fflush(out);
        }
    }
    UpnpFinish();
    ZLT_destoryDB();
    _exit(0);
}

// ---- minidlna, with its own configuration ----

bool waitForLine(const std::string &file, const std::string &text, int seconds)
{
    // The whole file is read again every 100 ms. A file that does not exist yet reads as empty and
    // just means another round.
    for (int i = 0; i < seconds * 10; ++i) {
        std::ifstream in(file);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        if (all.find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Owns the minidlna process and its share of the scratch folder. Each growth of the library is a
// full restart, after which the request paths in peer are filled in anew.
struct Minidlna {
    std::string dir;
    int songs = 0;
    Peer peer;

    void stop()
    {
        if (peer.pid > 0) {
            kill(peer.pid, SIGTERM);
            // Waiting for the end matters as much as the signal: the next instance uses the same
            // port and database folder.
            waitpid(peer.pid, nullptr, 0);
            peer.pid = -1;
        }
    }
    // The library grows to n songs (hard links of the small one); the scan is redone.
    bool start(int n)
    {
        stop();
        // Numbers 0 and 1 stand for small.mp3 and big.mp3, so for n = 1000 the links run from 2 to
        // 999 and both servers hold 1000 songs. Links made by an earlier call are kept.
        for (int i = std::max(songs, 2); i < n; ++i) {
            const std::string folder = dir + "/media/library/" + std::to_string(i / 1000);
            std::filesystem::create_directories(folder);
            link((dir + "/media/small.mp3").c_str(), (folder + "/" + std::to_string(i) + ".mp3").c_str());
        }
        songs = std::max(songs, n);
        const std::string conf = dir + "/minidlna.conf";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the fork below. The port has to match the one setting() gives to peer.
        std::ofstream(conf) << "media_dir=A," << dir << "/media\ndb_dir=" << dir << "/db\nlog_dir=" << dir
                            << "/log\nport=8200\nnetwork_interface=qm0"
                            << "\ninotify=no\nfriendly_name=bench\nmax_connections=256\nnotify_interval=900\n";
        // The old log already holds the line of an earlier scan, and waitForLine would take it for
        // the end of the new one.
        std::filesystem::remove_all(dir + "/log");
        std::filesystem::create_directories(dir + "/log");
        const pid_t pid = fork();
        if (pid == 0) {
            // -R rebuilds the database from the folder. -S keeps the process in the foreground, so
            // the forked pid remains the server's and can be used for the memory figures and for
            // stop.
            execl("/usr/sbin/minidlnad", "minidlnad", "-f", conf.c_str(), "-R", "-S", "-P",
                  (dir + "/minidlna.pid").c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Stored before the wait, so that stop can still end the process when the scan does not
        // finish in time.
        peer.pid = pid;
        if (!waitForLine(dir + "/log/minidlna.log", "finished (", 600))
            return false;
        // minidlna names a song in its URLs by the ID in its own database, so the IDs are looked
        // up after each scan. The server has the database open at the same time, hence the
        // time-out of 10 s on a lock. The result goes straight into the request path, so it must
        // be the bare ID.
        const std::string id = shell("sqlite3 -cmd \".timeout 10000\" " + dir + "/db/files.db \"select ID from DETAILS where PATH = '" +
                                     dir + "/media/small.mp3'\"");
        const std::string bigId = shell("sqlite3 -cmd \".timeout 10000\" " + dir + "/db/files.db \"select ID from DETAILS where PATH = '" +
                                        dir + "/media/big.mp3'\"");
        peer.smallPath = "/MediaItems/" + id + ".mp3";
        peer.bigPath = "/MediaItems/" + bigId + ".mp3";
        return !id.empty() && !bigId.empty();
    }
};

// ---- the setting: both servers, one library folder each ----

struct Setting {
    // Set last in setting(). While it is false, error says why and BM_Serving skips its steps.
    bool ready = false;
    std::string error;
    std::string dir;
    Peer ours;
    FILE *toServer = nullptr;
    FILE *fromServer = nullptr;
    pid_t serverPid = -1;
    int songs = 0;
    std::unique_ptr<Minidlna> minidlna;

    // The order matters. Closing the command pipe is what ends our server, so waiting for it first
    // would never return. The folder goes last because both servers keep their databases in it.
    ~Setting()
    {
        if (toServer)
            fclose(toServer);
        if (serverPid > 0)
            waitpid(serverPid, nullptr, 0);
        if (minidlna)
            minidlna->stop();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // Both libraries hold n songs.
    bool grow(int n)
    {
        // Libraries never shrink, and a step with the same count causes no new scan: over kSteps
        // only the first steps with 1,000, 10,000 and 50,000 songs do any work here.
        if (n <= songs)
            return true;
        fprintf(toServer, "songs %d\n", n);
        fflush(toServer);
        char line[64];
        if (!fgets(line, sizeof line, fromServer) || strncmp(line, "ok", 2) != 0)
            return false;
        // minidlna grows along with ours even when the step measures our server, so both run with
        // equal libraries throughout. If it fails, songs keeps its old value and the next step
        // tries again, which our server simply answers with ok.
        if (minidlna && !minidlna->start(n)) {
            error = "minidlna did not scan its library";
            return false;
        }
        songs = n;
        return true;
    }
};

Setting &setting()
{
    // The setup runs once for all steps. Returning early from it with an error also counts as
    // done, so the later steps see the same error and nothing is tried twice.
    static Setting s;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!getenv("QM_IN_NETNS")) {
            s.error = "run inside scripts/netns-run --veth";
            return;
        }
        char pattern[] = "/tmp/qm_bench_stream_XXXXXX";
        if (!mkdtemp(pattern)) {
            s.error = "no scratch folder";
            return;
        }
        // Assigned only once the folder exists, since the destructor removes whatever dir names.
        s.dir = pattern;
        std::filesystem::create_directories(s.dir + "/media");
        std::ofstream(s.dir + "/media/small.mp3", std::ios::binary) << smallSong();
        std::ofstream(s.dir + "/media/big.mp3", std::ios::binary) << std::string(kBigSize, 'm');
        for (const char *ip : kClientIps)
            (void)system(("ip addr add " + std::string(ip) + "/24 dev qm1 2>/dev/null").c_str());
        for (int i = 0; i < kPausedAddresses; ++i)
            (void)system(("ip addr add " + pausedIp(i) + "/24 dev qm1 2>/dev/null").c_str());
        (void)system(("ip addr add " + std::string(kFifthIp) + "/24 dev qm1 2>/dev/null").c_str());
        // Close-on-exec: minidlna, started later, must not hold the pipe to our server open, or
        // our server would never see it close and the benchmark would wait for it at exit.
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            s.error = "no pipe";
            return;
        }
        s.serverPid = fork();
        if (s.serverPid == 0) {
            // The child runs no other program, so close-on-exec does not close these for it. If it
            // kept its copy of the writing end, its fgets would never see the end of the commands
            // and the parent would wait for it forever.
            close(toChild[1]);
            close(fromChild[0]);
            serveChild(s.dir, toChild[0], fromChild[1]);
        }
        // Without this the parent would itself hold the writing end of the replies open, and fgets
        // would block instead of reporting the end if the child died.
        close(toChild[0]);
        close(fromChild[1]);
        s.toServer = fdopen(toChild[1], "w");
        s.fromServer = fdopen(fromChild[0], "r");
        char line[64];
        int port = 0;
        // Blocks until the server is up. An end of file because the child left and a line that is
        // not a port both count as a failed start.
        if (!fgets(line, sizeof line, s.fromServer) || sscanf(line, "port %d", &port) != 1) {
            s.error = "our server did not start";
            return;
        }
        s.ours = {"ours", static_cast<unsigned short>(port), servedPath(s.dir + "/media/small.mp3"),
                  servedPath(s.dir + "/media/big.mp3"), s.serverPid, false};
        if (access("/usr/sbin/minidlnad", X_OK) == 0) {
            s.minidlna = std::make_unique<Minidlna>();
            s.minidlna->dir = s.dir;
            s.minidlna->peer = {"minidlna", 8200, "", "", -1, true};
        }
        s.ready = true;
    });
    return s;
}

// ---- clients ----

int connectFrom(const char *from, unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in src = {};
    // The source port stays 0, so the system picks a free one and only the address is fixed. That
    // address is what makes the servers see separate clients.
    src.sin_family = AF_INET;
    inet_pton(AF_INET, from, &src.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof(src));
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, kServerIp, &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Any extra text must consist of whole header lines, each with its own line end, because the blank
// line that closes the request follows directly.
std::string request(const Peer &peer, const std::string &path, const std::string &extra = "")
{
    return "GET " + path + " HTTP/1.1\r\nHOST: " + kServerIp + ":" + std::to_string(peer.port) +
           "\r\nUSER-AGENT: Renderer/1.0\r\n" + extra + "\r\n";
}

// One whole exchange; the seconds to the first byte of the answer, or -1.
double fetch(const Peer &peer, const char *from, const std::string &text, size_t *bytes = nullptr)
{
    // Taken before the connection is made, so the time to the first byte includes connecting.
    const auto start = Clock::now();
    const int fd = connectFrom(from, peer.port);
    if (fd < 0 || send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    char buf[16384];
    // Stays -1 when the peer closes without sending a byte, which callers then treat like a
    // refused connection.
    double first = -1;
    size_t total = 0;
    ssize_t n;
    // The answer ends when the peer closes the connection; the length given in its header is not
    // looked at. The total therefore includes the header as well as the body.
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
        if (first < 0)
            first = std::chrono::duration<double>(Clock::now() - start).count();
        total += static_cast<size_t>(n);
    }
    close(fd);
    if (bytes)
        *bytes = total;
    return first;
}

// ---- the measurements, in an order in which the libraries only grow ----

enum Kind { TimeToFirstByte, RequestsPerSecond, Memory, PausedStreams };
// One run of BM_Serving. Only RequestsPerSecond takes its number of threads from clients; for the
// other kinds the figure just appears in the label.
struct Step {
    Kind kind;
    int songs;
    int clients;
    bool minidlna;
};
// The song counts must not go down from one step to the next: grow ignores a smaller count, and
// such a step would be measured on the larger library under a wrong label.
const Step kSteps[] = {
    {TimeToFirstByte, 1000, 1, false},    {TimeToFirstByte, 1000, 1, true},
    {TimeToFirstByte, 10000, 1, false},   {TimeToFirstByte, 10000, 1, true},
    {RequestsPerSecond, 10000, 1, false}, {RequestsPerSecond, 10000, 1, true},
    {RequestsPerSecond, 10000, 16, false}, {RequestsPerSecond, 10000, 16, true},
    {PausedStreams, 10000, kPausedAddresses * kPausedPerAddress, false},
    {PausedStreams, 10000, kPausedAddresses * kPausedPerAddress, true},
    {TimeToFirstByte, 50000, 1, false},   {TimeToFirstByte, 50000, 1, true},
    {RequestsPerSecond, 50000, 1, false}, {RequestsPerSecond, 50000, 1, true},
    {RequestsPerSecond, 50000, 16, false}, {RequestsPerSecond, 50000, 16, true},
    {Memory, 50000, 64, false},           {Memory, 50000, 64, true},
};

void measureFirstByte(benchmark::State &state, const Peer &peer)
{
    std::vector<double> times;
    const std::string text = request(peer, peer.smallPath);
    // One request after the other, 50 from each of the four addresses.
    for (int i = 0; i < 200; ++i) {
        const double t = fetch(peer, kClientIps[i % 4], text);
        if (t < 0) {
            state.SkipWithError("no answer");
            return;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_us"] = times[times.size() / 2] * 1e6;
    // With 200 sorted times this is index 198, the second slowest, while the median above is index
    // 100.
    state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
}

void measureRequests(benchmark::State &state, const Peer &peer, int clients)
{
    const std::string text = request(peer, peer.smallPath);
    std::atomic<long> done{0}, failed{0};
    // Threads look at the time only between fetches. One that began before the end is finished and
    // counted, and the rate is taken over the nominal 3 s.
    const auto end = Clock::now() + std::chrono::seconds(3);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            while (Clock::now() < end) {
                size_t bytes = 0;
                // 4170 is the size of the small song. A whole answer exceeds it by its header,
                // while a short error page stays below it and counts as failed.
                if (fetch(peer, kClientIps[c % 4], text, &bytes) < 0 || bytes < 4170)
                    ++failed;
                else
                    ++done;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    state.counters["req_per_s"] = static_cast<double>(done) / 3.0;
    state.counters["failed"] = static_cast<double>(failed);
}

void measureMemory(benchmark::State &state, const Peer &peer)
{
    const long idle = peer.rss();
    std::atomic<bool> running{true};
    // Starts at the idle figure, so the peak is never below it. Only the sampler writes it, which
    // is why a separate load and store are enough.
    std::atomic<long> peak{idle};
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), peer.rss());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::atomic<int> short_{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 64; ++c) {
        threads.emplace_back([&, c] {
            // Each download gets a range of its own: the first covers the whole song, the last
            // runs from byte 6,300,189 to 20,907,952. The start stays well below the end for all
            // 64.
            const size_t first = static_cast<size_t>(c) * 100003;
            const size_t last = kBigSize - 1 - static_cast<size_t>(c) * 1009;
            size_t bytes = 0;
            fetch(peer, kClientIps[c % 4],
                  request(peer, peer.bigPath, "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last) + "\r\n"),
                  &bytes);
            // Bytes include the header, so a complete answer is always above this limit. A failed
            // fetch leaves bytes at 0 and is counted here too.
            if (bytes < last - first + 1)
                ++short_;
        });
    }
    for (std::thread &t : threads)
        t.join();
    running = false;
    sampler.join();
    // Gives the server time to let go of the finished downloads before its memory is read again.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    state.counters["rss_idle_MB"] = idle / 1024.0;
    state.counters["rss_peak_MB"] = peak / 1024.0;
    state.counters["rss_after_MB"] = peer.rss() / 1024.0;
    state.counters["short"] = short_.load();
}

// Reads everything until the peer closes (or nothing comes for the time-out): the bytes read.
size_t readToEnd(int fd, int timeoutMs)
{
    char buf[65536];
    size_t total = 0;
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        // The time-out applies to each wait, not to the whole read, so a slow stream may take as
        // long as it likes provided it keeps moving.
        if (poll(&pfd, 1, timeoutMs) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    return total;
}

// One fetch of the small song from the fifth address, bounded in time: its seconds, or -1 when
// it was refused, cut short or not answered in time.
double boundedFetch(const Peer &peer, const std::string &text)
{
    const auto start = Clock::now();
    // Non-blocking, so that connecting cannot outlast the limit either; each wait below is a poll
    // with the time that is left.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in src = {};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, kFifthIp, &src.sin_addr);
    bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof(src));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(peer.port);
    inet_pton(AF_INET, kServerIp, &addr.sin_addr);
    const auto left = [&] {
        return kFifthTimeoutMs -
               static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    std::string in;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 || errno == EINPROGRESS) {
        pollfd pfd = {fd, POLLOUT, 0};
        // The socket also becomes writable when connecting has failed. The send then fails,
        // nothing is read and the result is -1.
        if (poll(&pfd, 1, left()) == 1 && send(fd, text.data(), text.size(), MSG_NOSIGNAL) ==
                                               static_cast<ssize_t>(text.size())) {
            char buf[16384];
            for (;;) {
                pfd = {fd, POLLIN, 0};
                const int wait = left();
                // The check for zero must come before the poll, which would wait without limit on
                // a negative time.
                if (wait <= 0 || poll(&pfd, 1, wait) != 1)
                    break;
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, static_cast<size_t>(n));
            }
        }
    }
    close(fd);
    const size_t body = in.find("\r\n\r\n");
    // The body has to be exactly the small song: 4370 bytes received with the blank line at 196
    // leave 4370 - 196 - 4 = 4170.
    const bool whole = in.rfind("HTTP/1.1 200", 0) == 0 && body != std::string::npos &&
                       in.size() - body - 4 == smallSong().size();
    // The time is checked once more because the reading stops only when the peer closes. A whole
    // answer on a connection held open until the limit counts as not answered.
    return whole && left() > 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

void measurePaused(benchmark::State &state, const Peer &peer)
{
    // Each paused stream reads nothing: a small receive buffer makes it pause early.
    std::vector<int> paused;
    const std::string big = request(peer, peer.bigPath);
    for (int a = 0; a < kPausedAddresses; ++a) {
        for (int k = 0; k < kPausedPerAddress; ++k) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int small = 16384;
            // Set before connecting, because the window the peer may fill is negotiated from it
            // during the handshake.
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in src = {};
            src.sin_family = AF_INET;
            inet_pton(AF_INET, pausedIp(a).c_str(), &src.sin_addr);
            bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof(src));
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(peer.port);
            inet_pton(AF_INET, kServerIp, &addr.sin_addr);
            if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
                send(fd, big.data(), big.size(), MSG_NOSIGNAL);
            // Kept even when connecting failed: such a stream later reads nothing and so lowers
            // resumed_whole, while paused still shows all 64.
            paused.push_back(fd);
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the streams fill their buffers
    const std::string small = request(peer, peer.smallPath);
    std::vector<double> answered;
    for (int i = 0; i < kFifthFetches; ++i) {
        // Taken before the fetch, so fetches start every 250 ms however long each takes. After a
        // slower one the next starts at once, and the run lasts longer than 20 s.
        const auto next = Clock::now() + std::chrono::milliseconds(kFifthIntervalMs);
        const double t = boundedFetch(peer, small);
        if (t >= 0)
            answered.push_back(t);
        std::this_thread::sleep_until(next);
    }
    // The renderers read again: each wants the rest of the song.
    std::atomic<int> whole{0};
    std::vector<std::thread> readers;
    for (int fd : paused)
        readers.emplace_back([&, fd] {
            // The limit is exceeded, not just met, since the header is counted with the 20 MB
            // body.
            if (readToEnd(fd, 10000) > kBigSize)
                ++whole;
            close(fd);
        });
    for (std::thread &t : readers)
        t.join();
    std::sort(answered.begin(), answered.end());
    state.counters["fetches"] = kFifthFetches;
    state.counters["answered"] = static_cast<double>(answered.size());
    state.counters["p50_ms"] = answered.empty() ? -1 : answered[answered.size() / 2] * 1e3;
    // With all 80 fetches answered the index is 79, the slowest one. Unanswered fetches are not in
    // the list, so this figure has to be read together with answered; -1 means there was none.
    state.counters["p99_ms"] = answered.empty() ? -1 : answered[answered.size() * 99 / 100] * 1e3;
    state.counters["resumed_whole"] = whole.load();
    state.counters["paused"] = static_cast<double>(paused.size());
}

void BM_Serving(benchmark::State &state)
{
    Setting &s = setting();
    const Step &step = kSteps[state.range(0)];
    // Indexed by Kind, so the texts must follow the order of that enumeration.
    const char *kinds[] = {"time to first byte", "small-file requests", "64 ranged downloads",
                           "fifth address beside 16 x 4 paused streams"};
    state.SetLabel(std::string(step.minidlna ? "minidlna" : "ours") + ", " + kinds[step.kind] + ", " +
                   std::to_string(step.songs) + " songs, " + std::to_string(step.clients) + " client(s)");
    if (!s.ready || (step.minidlna && !s.minidlna)) {
        state.SkipWithError(s.ready ? "no minidlna" : s.error.c_str());
        // After SkipWithError this loop makes no pass.
        for (auto _ : state) {
        }
        return;
    }
    // Done outside the measured loop, so neither registering songs nor a scan by minidlna enters
    // the reported time. It also has to come before peer is used, because it fills in minidlna's
    // paths.
    if (!s.grow(step.songs)) {
        state.SkipWithError(s.error.empty() ? "library did not grow" : s.error.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const Peer &peer = step.minidlna ? s.minidlna->peer : s.ours;
    for (auto _ : state) {
        switch (step.kind) {
        case TimeToFirstByte:
            measureFirstByte(state, peer);
            break;
        case RequestsPerSecond:
            measureRequests(state, peer, step.clients);
            break;
        case Memory:
            measureMemory(state, peer);
            break;
        case PausedStreams:
            measurePaused(state, peer);
            break;
        }
    }
}
// The range follows the size of kSteps, so a new step needs only a new row there. One iteration is
// enough because each measurement repeats its own requests and reports through counters.
BENCHMARK(BM_Serving)->DenseRange(0, sizeof(kSteps) / sizeof(kSteps[0]) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
