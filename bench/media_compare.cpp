// This media server beside Debian's minidlna on the same libraries, in one run: the full scan
// (time, files per second, peak memory), SOAP Browse latency (p50/p99 of the root, of the first
// page of 30 of all music and of pages far into it), downloads of a 200 MB file (time to the first
// byte, throughput) and 64 concurrent ranged downloads of it, every byte checked.
//
// The libraries (10,000 and 50,000 tagged MP3 files of 2 s: artists of 10 albums x 10 tracks,
// and one 200 MB MP3 each) are written once and kept in $QM_BENCH_CACHE (default
// ~/.cache/quillmesh-bench). Both servers and the clients run in the private namespace, minidlna
// with its own configuration (never its system service). Without /usr/sbin/minidlnad only this
// server's column is measured. Both sides are measured the same way:
// - scan: each server is started alone as a new process (ours as the application starts it: a
//   rebuild start of the facade, which registers the folder, builds the categories and starts
//   the engine) and timed from its start to the first Browse of all music that lists every
//   song; which of the two scans first changes from round to round;
// - memory: the peak, sampled during the scan, of the summed proportional set size of the
//   server's processes (a page they share counts once);
// - Browse: both serve and the requests alternate between them, after a warm-up;
// - downloads (the 10,000-song round only): one server at a time, after one unmeasured download
//   each; the median of several, taken in turns;
// - disk: the database with the files beside it (log, index, journal) while serving, after the
//   Browse figures and downloads, and at rest once the server has stopped; and our log while
//   serving beside minidlna's whole database.
// On a shared machine one disturbed scan can decide a figure, so the whole comparison runs in
// several rounds (QM_COMPARE_ROUNDS, default 3) and each figure is the median of its rounds, with
// their range beside it; the load average is printed before and after each round.
// QM_COMPARE_SONGS chooses the libraries ("10000 50000" by default).
// Run by scripts/bench, or by hand:
//   scripts/netns-run --veth build-bench/bin/bench_media_compare [--benchmark_out=file.json]
//
// Output: one line per figure, "figure  ours  minidlna  ratio" with ratio = ours / minidlna of
// the medians (and the range of the rounds' ratios); the figure names and their order stay fixed
// so runs can be compared over time (those of the 50,000 songs end in "_50k").

#include "LibraryGenerator.h"
#include "ProcessTools.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"
#include "upnp/api/UpnpApi.h"

#include <QString>
#include <QUrl>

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
#include <functional>
#include <map>
#include <sstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qm::bench::shell;
using qm::bench::treePssKiB;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSongFrames = 77;          // 2 s of 26.12 ms frames
constexpr int kBigFrames = 502915;       // 417-byte frames: 200 MiB
constexpr int kBrowseSamples = 200;
// Unmeasured requests before the first Browse figure: on a virtual machine the first few hundred
// round trips after a quiet spell are slower (idle processors wake slowly until the load is
// steady), and a server of several threads wakes more of them than one of a single thread.
constexpr int kWarmUpRequests = 1000;
constexpr int kRangedClients = 64;
// A whole download takes a tenth of a second: on a shared machine one in a few meets a neighbour's
// burst, which a median of five still shows now for one server, now for the other.
constexpr int kDownloadSamples = 11;
constexpr int kRangedSamples = 3;
constexpr int kReadyPollMs = 50;   // how often the scan's end is looked for
constexpr int kMemorySampleMs = 20; // how often memory is sampled during the scan
constexpr int kDefaultRounds = 3;
const int kScanPriority = getpriority(PRIO_PROCESS, 0); // this program's, which ours inherits
// The descriptors on which our server, a process of its own, answers and is told to stop.
constexpr int kReplyFd = 3;
constexpr int kCommandFd = 4;
const char *const kServerIp = "10.77.0.2";
// Clients of four addresses of their own, so a per-client cap does not shape the figures.
const char *const kClientIps[] = {"10.77.0.11", "10.77.0.12", "10.77.0.13", "10.77.0.14"};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- the library, written once ----

std::string cacheFolder()
{
    if (const char *c = getenv("QM_BENCH_CACHE"); c && *c)
        return c;
    const char *home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cache/quillmesh-bench";
}

struct Library {
    int songs = 0;
    std::string root; // holds Music/, the shared folder
    std::string music() const { return root + "/Music"; }
    std::string bigFile() const { return music() + "/Big/big.mp3"; }
    // What a Browse of all music lists once the library is ready: the songs and the big one.
    int listed() const { return songs + 1; }
};

// The library of that many songs, written when its marker of completion is missing; an empty
// root when it could not be written.
Library library(int songs)
{
    Library lib;
    lib.songs = songs;
    // The 10,000 songs keep the folder of the runs before there were other sizes.
    const std::string root =
        cacheFolder() + (songs == qm::bench::kComparisonSongs ? std::string("/compare-library-1")
                                                              : "/compare-library-" + std::to_string(songs));
    const std::string marker = root + "/complete";
    if (fs::exists(marker)) {
        lib.root = root;
        return lib;
    }
    fprintf(stderr, "writing the comparison library of %d songs to %s (once)\n", songs, root.c_str());
    fs::remove_all(root);
    lib.root = root;
    const std::string music = lib.music();
    ZLT_MediaInfo song;
    for (int i = 0; i < songs; ++i) {
        qm::bench::fillComparisonSong(i, music.c_str(), &song, songs);
        qm::test::media::Tags tags;
        tags.title = QString::fromUtf8(song.title);
        tags.artist = QString::fromUtf8(song.artist);
        tags.album = QString::fromUtf8(song.album);
        tags.genre = QString::fromUtf8(song.genre);
        tags.year = QString::fromUtf8(song.year);
        if (!qm::test::media::writeMusicFile(QString::fromUtf8(song.fullPath), kSongFrames, tags))
            return {};
    }
    fs::create_directories(music + "/Big");
    if (!qm::test::media::writeMp3Frames(QString::fromUtf8(lib.bigFile().c_str()), kBigFrames))
        return {};
    std::ofstream(marker) << songs << " songs of " << kSongFrames << " frames, one file of " << kBigFrames
                          << " frames\n";
    return lib;
}

// ---- one server under test ----

struct Peer {
    std::string name;
    std::string ip = kServerIp; // the address it serves on
    pid_t pid = -1;
    unsigned short port = 0;
    std::string control; // SOAP control path of the ContentDirectory
    std::string allMusic; // container id of all songs
    std::string bigPath; // HTTP path of the 200 MB file
    std::string database; // its database file
    int expected = 0; // what a Browse of all music lists once the scan is over
    double scanSeconds = 0;
    long scanPeakKiB = 0;
    int files = 0;
    std::string error;
};

// Our server, as a process of its own (this program started again with --serve-ours): the
// facade's rebuild start, as the application makes it, until the parent closes the command pipe.
int serveOurs(const std::string &music, const std::string &work)
{
    FILE *out = fdopen(kReplyFd, "w");
    // the facade's and the engine's log lines go to a file, as the application's do
    const int log = open((work + "/ours.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    setenv("HOME", (work + "/home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work + "/home/.cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work + "/home/.config").c_str(), 1);
    // the database too, never into a data folder of the user's that the environment names
    setenv("XDG_DATA_HOME", (work + "/home/.local/share").c_str(), 1);
    ZELTA_MAC_DMS_Lib &facade = ZELTA_MAC_DMS_Lib::sharedInstance();
    facade.ZLT_DMS_SetRegisterContentType(1);
    facade.ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(QString::fromUtf8(music.c_str()) + QLatin1Char('/'))});
    const QString bench = QStringLiteral("Bench");
    facade.ZLT_DMS_SetInfo(bench, bench, QStringLiteral("http://bench.invalid"), bench, bench, bench,
                           QStringLiteral("http://bench.invalid"), bench,
                           QStringLiteral("5a6b7c8d-0000-1111-2222-333344445556"));
    const int rc = facade.ZLT_DMS_Start(1);
    if (rc != 0) {
        fprintf(out, "error start %d\n", rc);
        return 1;
    }
    facade.ZLT_DMS_SetAccessAllDevice(1);
    fprintf(out, "ready %s %d\n", UpnpGetServerIpAddress(), UpnpGetServerPort());
    fflush(out);
    char c;
    while (read(kCommandFd, &c, 1) > 0) {
    }
    facade.ZLT_DMS_Stop();
    return 0;
}

std::string md5Path(const std::string &path)
{
    char *md5 = encryptMD5(path.c_str());
    std::string out = std::string("/DLNA/") + md5 + ".mp3";
    free(md5);
    return out;
}

// The TotalMatches of a Browse of all music with one object (-1 when there is no answer yet).
int listedSongs(const Peer &s);

// Waits for the server started at `start` to list every song, sampling its memory meanwhile;
// `line` is read for the ready line when it is not -1 (our server tells its address there). A
// server that says its scan is over (the ready line; minidlna's log) but lists fewer songs is
// taken as it stands.
bool waitReady(Peer &s, Clock::time_point start, int line, const std::function<bool()> &scanOver)
{
    std::string text;
    bool addressKnown = line < 0;
    auto lastPoll = Clock::now() - std::chrono::hours(1);
    for (;;) {
        s.scanPeakKiB = std::max(s.scanPeakKiB, treePssKiB(s.pid));
        // minidlna's scanner lowers its own priority (to 15): on a busy machine it would then
        // get next to no processor and its scan take minutes. Both scans run at the priority of
        // this program, so they meet the same share of the machine.
        for (pid_t pid : qm::bench::processTree(s.pid))
            if (getpriority(PRIO_PROCESS, static_cast<id_t>(pid)) != kScanPriority)
                setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kScanPriority);
        if (!addressKnown) {
            pollfd pfd = {line, POLLIN, 0};
            char buf[256];
            ssize_t n;
            while (poll(&pfd, 1, 0) == 1 && (n = read(line, buf, sizeof buf)) > 0)
                text.append(buf, static_cast<size_t>(n));
            if (text.rfind("error", 0) == 0) {
                s.error = text;
                return false;
            }
            char ip[64] = {0};
            int port = 0;
            if (text.find('\n') != std::string::npos && sscanf(text.c_str(), "ready %63s %d", ip, &port) == 2) {
                s.ip = ip;
                s.port = static_cast<unsigned short>(port);
                addressKnown = true;
            }
        }
        if (addressKnown && Clock::now() - lastPoll >= std::chrono::milliseconds(kReadyPollMs)) {
            lastPoll = Clock::now();
            const bool over = scanOver();
            const int listed = listedSongs(s);
            if (listed >= s.expected || (over && listed >= 0)) {
                s.scanSeconds = seconds(Clock::now() - start);
                s.files = listed;
                return true;
            }
        }
        if (waitpid(s.pid, nullptr, WNOHANG) == s.pid || seconds(Clock::now() - start) > 1800) {
            s.pid = -1;
            s.error = s.name + " ended or did not list the library: " + text;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kMemorySampleMs));
    }
}

bool startOurs(Peer &s, const Library &lib, const std::string &work, int &keepAlive)
{
    s = {};
    s.name = "ours";
    s.port = 49200;
    s.control = "/DLNA/cdscontrol";
    s.allMusic = "songs";
    s.bigPath = md5Path(lib.bigFile());
    s.expected = lib.listed();
    s.database = work + "/home/.local/share/Quillmesh/database/zelta.db";
    const std::string music = lib.music();
    fs::create_directories(work);
    int toChild[2], fromChild[2];
    // close-on-exec: minidlna, started later, must not hold the pipe that keeps this server up
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return false;
    const auto start = Clock::now();
    s.pid = fork();
    if (s.pid == 0) {
        // A new process, as minidlna is one: nothing of this one's memory is shared with it. The
        // pipe ends move out of the way first (they may sit on the very numbers they go to).
        const int reply = fcntl(fromChild[1], F_DUPFD_CLOEXEC, 10);
        const int command = fcntl(toChild[0], F_DUPFD_CLOEXEC, 10);
        dup2(reply, kReplyFd);
        dup2(command, kCommandFd);
        execl("/proc/self/exe", "bench_media_compare", "--serve-ours", music.c_str(), work.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    keepAlive = toChild[1];
    const bool ready = waitReady(s, start, fromChild[0], [] { return true; });
    close(fromChild[0]);
    return ready;
}

bool startMinidlna(Peer &s, const Library &lib, const std::string &work)
{
    s = {};
    s.name = "minidlna";
    s.port = 8200;
    s.control = "/ctl/ContentDir";
    s.allMusic = "1$4";
    s.expected = lib.listed();
    const std::string music = lib.music();
    const std::string dir = work + "/minidlna";
    fs::remove_all(dir);
    fs::create_directories(dir + "/db");
    fs::create_directories(dir + "/log");
    const std::string conf = dir + "/minidlna.conf";
    std::ofstream(conf) << "media_dir=A," << music << "\ndb_dir=" << dir << "/db\nlog_dir=" << dir
                        << "/log\nport=8200\nnetwork_interface=qm0\ninotify=no\nfriendly_name=bench\n"
                        << "max_connections=256\nnotify_interval=900\n";
    const auto start = Clock::now();
    s.pid = fork();
    if (s.pid == 0) {
        execl("/usr/sbin/minidlnad", "minidlnad", "-f", conf.c_str(), "-R", "-S", "-P", (dir + "/minidlna.pid").c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    const std::string log = dir + "/log/minidlna.log";
    const auto finished = [&] {
        std::ifstream in(log);
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        return all.find("finished (") != std::string::npos;
    };
    if (!waitReady(s, start, -1, finished))
        return false;
    const std::string db = dir + "/db/files.db";
    s.database = db;
    const std::string id =
        shell("sqlite3 -cmd '.timeout 10000' '" + db + "' \"select ID from DETAILS where PATH like '%/Big/big.mp3'\"");
    s.bigPath = "/MediaItems/" + id + ".mp3";
    if (id.empty()) {
        s.error = "minidlna did not list the 200 MB file";
        return false;
    }
    return true;
}

// Stops the server and waits until none of its processes is left, so the next round's server
// finds its port free.
void stop(Peer &s, int keepAlive = -1)
{
    if (s.pid <= 0)
        return;
    const std::vector<pid_t> tree = qm::bench::processTree(s.pid);
    if (keepAlive >= 0)
        close(keepAlive);
    else
        kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
    for (pid_t pid : tree) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pid != s.pid && kill(pid, 0) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid != s.pid && kill(pid, 0) == 0)
            kill(pid, SIGKILL);
    }
    s.pid = -1;
}

// ---- clients ----

int connectTo(const Peer &s, const char *from)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port);
    inet_pton(AF_INET, s.ip.c_str(), &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Exchange {
    double firstByte = -1, total = -1;
    size_t bodyBytes = 0;
    bool bodyMatches = true;
};

// One request; the body is compared with the file from fileOffset when a file is given.
Exchange exchange(const Peer &s, const std::string &request, int file = -1, off_t fileOffset = 0,
                  const char *from = kClientIps[0])
{
    Exchange e;
    const auto start = Clock::now();
    const int fd = connectTo(s, from);
    if (fd < 0)
        return e;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::vector<char> buf(1 << 16), expected(1 << 16);
    std::string head;
    bool inBody = false;
    ssize_t n;
    while ((n = recv(fd, buf.data(), buf.size(), 0)) > 0) {
        if (e.firstByte < 0)
            e.firstByte = seconds(Clock::now() - start);
        const char *body = buf.data();
        size_t len = static_cast<size_t>(n);
        if (!inBody) {
            head.append(buf.data(), len);
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            inBody = true;
            const size_t already = head.size() - (end + 4);
            body = buf.data() + (len - already);
            len = already;
        }
        if (file >= 0 && len > 0 && e.bodyMatches) {
            if (pread(file, expected.data(), len, fileOffset + static_cast<off_t>(e.bodyBytes)) !=
                    static_cast<ssize_t>(len) ||
                memcmp(expected.data(), body, len) != 0)
                e.bodyMatches = false;
        }
        e.bodyBytes += len;
    }
    e.total = seconds(Clock::now() - start);
    close(fd);
    return e;
}

std::string browseRequest(const Peer &s, const std::string &id, int start)
{
    const std::string body =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" +
        id + "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>" +
        std::to_string(start) + "</StartingIndex><RequestedCount>30</RequestedCount><SortCriteria></SortCriteria>"
                                "</u:Browse></s:Body></s:Envelope>";
    return "POST " + s.control + " HTTP/1.1\r\nHOST: " + s.ip + ":" + std::to_string(s.port) +
           "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
           "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONNECTION: close\r\nCONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

int listedSongs(const Peer &s)
{
    const int fd = connectTo(s, kClientIps[0]);
    if (fd < 0)
        return -1;
    const std::string request = browseRequest(s, s.allMusic, 0);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[16384];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
        reply.append(buf, static_cast<size_t>(n));
    close(fd);
    const size_t at = reply.find("<TotalMatches>");
    return at == std::string::npos ? -1 : atoi(reply.c_str() + at + 14);
}

std::string getRequest(const Peer &s, const std::string &path, const std::string &extra = "")
{
    return "GET " + path + " HTTP/1.1\r\nHOST: " + s.ip + ":" + std::to_string(s.port) +
           "\r\nUSER-AGENT: Renderer/1.0\r\nCONNECTION: close\r\n" + extra + "\r\n";
}

// ---- the figures ----

using Figures = std::map<std::string, double>;

struct Page {
    bool root;
    int start;
    const char *name;
};

// The Browse figures of the running servers. Their requests take turns, one to each server, so
// both meet the machine in the same state: on a shared machine the latency drifts between
// phases of a run, and measuring one server after the other would put that drift into the ratio.
void browseFigures(const std::vector<const Peer *> &servers, const std::vector<Page> &pages, const char *suffix,
                   const std::vector<Figures *> &figures)
{
    const size_t n = servers.size();
    std::vector<std::string> warmUp;
    for (const Peer *s : servers)
        warmUp.push_back(browseRequest(*s, "0", 0));
    for (int i = 0; i < kWarmUpRequests; ++i)
        for (size_t k = 0; k < n; ++k)
            (exchange)(*servers[k], warmUp[k]); // parenthesised: not std::exchange
    for (const Page &page : pages) {
        std::vector<std::string> requests;
        for (const Peer *s : servers)
            requests.push_back(browseRequest(*s, page.root ? "0" : s->allMusic, page.start));
        std::vector<std::vector<double>> times(n);
        std::vector<size_t> bytes(n, 0);
        std::vector<bool> failed(n, false);
        for (int i = 0; i < kBrowseSamples; ++i) {
            for (size_t k = 0; k < n; ++k) {
                if (failed[k])
                    continue;
                const Exchange e = (exchange)(*servers[k], requests[k]);
                if (e.total < 0 || e.bodyBytes < 200) {
                    failed[k] = true;
                    continue;
                }
                bytes[k] = e.bodyBytes;
                times[k].push_back(e.total);
            }
        }
        for (size_t k = 0; k < n; ++k) {
            if (failed[k])
                continue;
            std::vector<double> &t = times[k];
            std::sort(t.begin(), t.end());
            Figures &f = *figures[k];
            const std::string name = std::string("browse_") + page.name;
            f[name + "_p50_us" + suffix] = t[t.size() / 2] * 1e6;
            f[name + "_p99_us" + suffix] = t[t.size() * 99 / 100] * 1e6;
            f[name + "_bytes" + suffix] = static_cast<double>(bytes[k]);
        }
    }
}

// The least HTTP server: accepts, reads once and writes a fixed answer of a root Browse's size.
// Its round trip is what the machine's network path costs before any server does any work.
double floorRoundTrip(const std::string &ip)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(49300);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    if (bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0) {
        close(listener);
        return -1;
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2400\r\nConnection: close\r\n\r\n" +
                               std::string(2400, 'x');
    std::atomic<bool> done{false};
    std::thread server([&] {
        char buf[8192];
        while (!done) {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0)
                continue;
            if (recv(c, buf, sizeof buf, 0) > 0)
                send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(c);
        }
    });
    const Peer p = [&] {
        Peer floorServer;
        floorServer.ip = ip;
        floorServer.port = 49300;
        return floorServer;
    }();
    const std::string request = "GET / HTTP/1.1\r\nHOST: " + ip + "\r\nCONNECTION: close\r\n\r\n";
    std::vector<double> t;
    for (int i = 0; i < kWarmUpRequests + kBrowseSamples; ++i) {
        const Exchange e = exchange(p, request);
        if (i >= kWarmUpRequests && e.total >= 0)
            t.push_back(e.total);
    }
    done = true;
    shutdown(listener, SHUT_RDWR);
    exchange(p, request); // in case the server sits in accept
    server.join();
    close(listener);
    if (t.empty())
        return -1;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2] * 1e6;
}

void scanFigures(const Peer &s, const char *suffix, Figures &f)
{
    const std::string x = suffix;
    f["scan_s" + x] = s.scanSeconds;
    f["scan_files_per_s" + x] = s.scanSeconds > 0 ? s.files / s.scanSeconds : 0;
    f["scan_peak_pss_MB" + x] = s.scanPeakKiB / 1024.0;
    f["scan_songs_listed" + x] = s.files;
}

double fileMB(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(path, error);
    return error ? 0 : static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A database on disk with what lies beside it: its write-ahead log and that log's index, or a
// rollback journal.
double databaseMB(const std::string &path)
{
    return fileMB(path) + fileMB(path + "-wal") + fileMB(path + "-shm") + fileMB(path + "-journal");
}

// While it serves, after the Browse figures (and downloads): the database on disk and, for ours,
// its log alone, which stands beside minidlna's whole database.
void servingDiskFigures(const Peer &s, const char *suffix, bool ours, Figures &f)
{
    const std::string x = suffix;
    f["db_disk_serving_MB" + x] = databaseMB(s.database);
    f["db_log_serving_MB" + x] = ours ? fileMB(s.database + "-wal") : fileMB(s.database);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The downloads of the running servers, one at a time: while one downloads the other serves
// nothing. One unmeasured download of the whole file each first, then the medians of several of
// each kind, taken in turns (one of each server, then the next), so that both meet the machine
// in the same state, as the Browse figures do.
void transferFigures(const std::vector<const Peer *> &servers, const std::string &bigFile,
                     const std::vector<Figures *> &figures)
{
    const size_t count = servers.size();
    const int file = open(bigFile.c_str(), O_RDONLY | O_CLOEXEC);
    const size_t size = static_cast<size_t>(fs::file_size(bigFile));
    for (const Peer *s : servers)
        (void)(exchange)(*s, getRequest(*s, s->bigPath)); // parenthesised: not std::exchange
    std::vector<std::vector<double>> firstByte(count), rate(count);
    std::vector<bool> exactAll(count, true);
    for (int i = 0; i < kDownloadSamples; ++i) {
        for (size_t k = 0; k < count; ++k) {
            const Peer &s = *servers[k];
            const Exchange whole = exchange(s, getRequest(s, s.bigPath), file, 0);
            firstByte[k].push_back(whole.firstByte * 1e6);
            rate[k].push_back(whole.total > 0 ? whole.bodyBytes / whole.total / 1e6 : 0);
            exactAll[k] = exactAll[k] && whole.bodyBytes == size && whole.bodyMatches;
        }
    }
    std::vector<size_t> firsts(kRangedClients), lengths(kRangedClients);
    size_t total = 0;
    for (int c = 0; c < kRangedClients; ++c) {
        const size_t first = static_cast<size_t>(c) * 1000003 % (size / 2);
        const size_t last = size - 1 - static_cast<size_t>(c) * 10007;
        firsts[static_cast<size_t>(c)] = first;
        lengths[static_cast<size_t>(c)] = last - first + 1;
        total += last - first + 1;
    }
    std::vector<std::vector<double>> elapsed(count);
    std::vector<int> fewestExact(count, kRangedClients);
    for (int run = 0; run < kRangedSamples; ++run) {
        for (size_t k = 0; k < count; ++k) {
            const Peer &s = *servers[k];
            std::atomic<int> exact{0};
            std::vector<std::thread> clients;
            const auto start = Clock::now();
            for (int c = 0; c < kRangedClients; ++c) {
                clients.emplace_back([&, c] {
                    const size_t first = firsts[static_cast<size_t>(c)];
                    const size_t last = first + lengths[static_cast<size_t>(c)] - 1;
                    const Exchange e = exchange(
                        s,
                        getRequest(s, s.bigPath,
                                   "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last) + "\r\n"),
                        file, static_cast<off_t>(first), kClientIps[c % 4]);
                    if (e.bodyBytes == lengths[static_cast<size_t>(c)] && e.bodyMatches)
                        ++exact;
                });
            }
            for (std::thread &t : clients)
                t.join();
            elapsed[k].push_back(seconds(Clock::now() - start));
            fewestExact[k] = std::min(fewestExact[k], exact.load());
        }
    }
    close(file);
    for (size_t k = 0; k < count; ++k) {
        Figures &f = *figures[k];
        f["download_first_byte_us"] = median(firstByte[k]);
        f["download_MB_per_s"] = median(rate[k]);
        f["download_exact"] = exactAll[k];
        const double typical = median(elapsed[k]);
        f["ranged64_s"] = typical;
        f["ranged64_MB_per_s"] = typical > 0 ? total / typical / 1e6 : 0;
        f["ranged64_exact"] = fewestExact[k];
    }
}

// The figure names of one library: its scan and Browse figures, then (the first library's
// round) the downloads, then the database on disk.
std::vector<std::string> figureOrder(const std::string &suffix, const std::vector<Page> &pages, bool downloads)
{
    std::vector<std::string> order;
    for (const char *name : {"scan_s", "scan_files_per_s", "scan_peak_pss_MB", "scan_songs_listed"})
        order.push_back(name + suffix);
    for (const Page &page : pages)
        for (const char *what : {"_p50_us", "_p99_us"})
            order.push_back(std::string("browse_") + page.name + what + suffix);
    if (downloads)
        for (const char *name : {"download_first_byte_us", "download_MB_per_s", "download_exact", "ranged64_s",
                                 "ranged64_MB_per_s", "ranged64_exact"})
            order.push_back(name);
    for (const char *name : {"db_log_serving_MB", "db_disk_serving_MB", "db_disk_at_rest_MB"})
        order.push_back(name + suffix);
    return order;
}

// "" for the 10,000 songs (the names of the runs before other sizes), else "_50k" and the like.
std::string suffixOf(int songs)
{
    if (songs == qm::bench::kComparisonSongs)
        return "";
    return songs % 1000 == 0 ? "_" + std::to_string(songs / 1000) + "k" : "_" + std::to_string(songs);
}

// The root, the first page of all music, the page at 5,000 and, in a larger library, the page
// 5,000 before its end.
std::vector<Page> pagesOf(int songs)
{
    static std::vector<std::string> names; // the pages' names outlive them
    std::vector<Page> pages = {{true, 0, "root"}, {false, 0, "first_page"}, {false, 5000, "offset_5000"}};
    if (songs > qm::bench::kComparisonSongs) {
        names.push_back("offset_" + std::to_string(songs - 5000));
        pages.push_back({false, songs - 5000, names.back().c_str()});
    }
    return pages;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Spread {
    double median = 0, low = 0, high = 0;
    bool any = false;
};

Spread spreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.any = true;
    s.low = v.front();
    s.high = v.back();
    // the middle one; of an even count, the mean of the two middle ones
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

std::string spreadText(const Spread &s, const char *format)
{
    if (!s.any)
        return "-";
    char median[32], low[32], high[32];
    snprintf(median, sizeof median, format, s.median);
    snprintf(low, sizeof low, format, s.low);
    snprintf(high, sizeof high, format, s.high);
    return s.low == s.high ? std::string(median) : std::string(median) + " [" + low + "-" + high + "]";
}

std::vector<int> librarySizes()
{
    std::vector<int> sizes;
    const char *text = getenv("QM_COMPARE_SONGS");
    std::istringstream in(text && *text ? text : "10000 50000");
    int n;
    while (in >> n)
        if (n > 0)
            sizes.push_back(n);
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--serve-ours") == 0)
        return serveOurs(argv[2], argv[3]);
    std::string jsonOut;
    for (int i = 1; i < argc; ++i)
        if (strncmp(argv[i], "--benchmark_out=", 16) == 0)
            jsonOut = argv[i] + 16;
    if (!getenv("QM_IN_NETNS")) {
        fprintf(stderr, "media_compare: run inside scripts/netns-run --veth\n");
        return 2;
    }
    const auto began = Clock::now();
    int rounds = kDefaultRounds;
    if (const char *r = getenv("QM_COMPARE_ROUNDS"); r && atoi(r) > 0)
        rounds = atoi(r);
    std::vector<Library> libraries;
    for (int songs : librarySizes()) {
        libraries.push_back(library(songs));
        if (libraries.back().root.empty()) {
            fprintf(stderr, "media_compare: could not write the library of %d songs\n", songs);
            return 1;
        }
    }
    if (libraries.empty())
        return 2;
    char pattern[] = "/tmp/qm_bench_compare_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string work = pattern;
    for (const char *ip : kClientIps)
        (void)!system(("ip addr add " + std::string(ip) + "/24 dev qm1 2>/dev/null").c_str());
    const bool minidlnaThere = access("/usr/sbin/minidlnad", X_OK) == 0;
    std::string missing = minidlnaThere ? "" : "minidlna is not installed (scripts/setup installs it)";

    std::vector<std::string> order;
    for (size_t l = 0; l < libraries.size(); ++l)
        for (const std::string &name : figureOrder(suffixOf(libraries[l].songs), pagesOf(libraries[l].songs), l == 0))
            order.push_back(name);
    // Every round's figures of each side, by name.
    std::map<std::string, std::vector<double>> oursAll, theirsAll, ratioAll;
    std::vector<double> floors;
    std::vector<std::string> roundLines;
    const std::string loadBefore = loadAverage();

    for (int round = 0; round < rounds; ++round) {
        const std::string roundLoadBefore = loadAverage();
        Figures ours, theirs;
        for (size_t l = 0; l < libraries.size(); ++l) {
            const Library &lib = libraries[l];
            const std::string suffix = suffixOf(lib.songs);
            const std::string folder = work + "/round" + std::to_string(round) + "-" + std::to_string(lib.songs);
            Peer s, m;
            int keepAlive = -1;
            bool oursRuns = false, theirsRuns = false;
            // Each server scans alone, the other (when it scanned first) idle; which one scans
            // first changes from round to round and from library to library.
            const bool oursFirst = (round + static_cast<int>(l)) % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == oursFirst) {
                    if ((oursRuns = startOurs(s, lib, folder, keepAlive)))
                        scanFigures(s, suffix.c_str(), ours);
                    else
                        fprintf(stderr, "media_compare: our server: %s\n", s.error.c_str());
                } else if (minidlnaThere) {
                    if ((theirsRuns = startMinidlna(m, lib, folder)))
                        scanFigures(m, suffix.c_str(), theirs);
                    else
                        missing = m.error;
                }
            }
            std::vector<const Peer *> serving;
            std::vector<Figures *> figures;
            if (oursRuns) {
                serving.push_back(&s);
                figures.push_back(&ours);
            }
            if (theirsRuns) {
                serving.push_back(&m);
                figures.push_back(&theirs);
            }
            browseFigures(serving, pagesOf(lib.songs), suffix.c_str(), figures);
            if (l == 0)
                transferFigures(serving, lib.bigFile(), figures);
            if (oursRuns)
                servingDiskFigures(s, suffix.c_str(), true, ours);
            if (theirsRuns)
                servingDiskFigures(m, suffix.c_str(), false, theirs);
            stop(s, keepAlive);
            stop(m);
            if (oursRuns)
                ours["db_disk_at_rest_MB" + suffix] = databaseMB(s.database);
            if (theirsRuns)
                theirs["db_disk_at_rest_MB" + suffix] = databaseMB(m.database);
            fs::remove_all(folder);
        }
        const double floor = floorRoundTrip(kServerIp);
        if (floor > 0)
            floors.push_back(floor);
        for (const auto &[name, value] : ours)
            oursAll[name].push_back(value);
        for (const auto &[name, value] : theirs)
            theirsAll[name].push_back(value);
        for (const auto &[name, value] : ours)
            if (const auto b = theirs.find(name); b != theirs.end() && b->second != 0)
                ratioAll[name].push_back(value / b->second);
        std::string line = "round " + std::to_string(round + 1) + ": load average " + roundLoadBefore + " before, " +
                           loadAverage() + " after;";
        for (const Library &lib : libraries) {
            const std::string name = "scan_s" + suffixOf(lib.songs);
            const auto text = [&](const Figures &f) {
                char number[32] = "-";
                if (const auto it = f.find(name); it != f.end())
                    snprintf(number, sizeof number, "%.1f", it->second);
                return std::string(number);
            };
            line += " scan of " + std::to_string(lib.songs) + " songs " + text(ours) + " s ours, " + text(theirs) +
                    " s minidlna;";
        }
        roundLines.push_back(line);
        fprintf(stderr, "%s\n", line.c_str());
    }
    fs::remove_all(work);

    std::string sizes;
    for (const Library &lib : libraries)
        sizes += (sizes.empty() ? "" : " and ") + std::to_string(lib.songs);
    printf("media server comparison: libraries of %s songs of 2 s + one 200 MB file each; %d rounds, each figure "
           "the median of its rounds [lowest-highest]; load average %s before, %s after; %.0f s in all\n",
           sizes.c_str(), rounds, loadBefore.c_str(), loadAverage().c_str(), seconds(Clock::now() - began));
    for (const std::string &line : roundLines)
        printf("%s\n", line.c_str());
    printf("scan: each server alone, a new process, from its start to the first Browse of all music that lists "
           "every song and the big file (looked for every %d ms); the first to scan changes every round\n",
           kReadyPollMs);
    printf("priority: every process of both servers runs at this program's (minidlna's scanner would lower "
           "its own to 15)\n");
    printf("memory: peak during the scan of the summed Pss (proportional set size: a page shared by the "
           "server's processes counts once) of the server's processes, sampled every %d ms\n",
           kMemorySampleMs);
    printf("Browse requests alternate between the servers, after %d unmeasured ones each; the least server "
           "(one read, a fixed 2.4 KB answer) answers in %s us p50 here\n",
           kWarmUpRequests, spreadText(spreadOf(floors), "%.1f").c_str());
    printf("downloads (the first library's rounds): one server at a time, after one unmeasured whole download "
           "each; the median of %d whole downloads, and of %d runs of the 64 ranged ones, taken in turns (exact: "
           "the fewest exact in a run)\n",
           kDownloadSamples, kRangedSamples);
    printf("disk: the database with its log, the log's index or a journal beside it, while serving (after the "
           "Browse figures and downloads) and once stopped; db_log_serving_MB: our log while serving beside "
           "minidlna's whole database\n");
    printf("ratio: ours / minidlna of the medians; beside it the range of the rounds' own ratios\n");
    if (!missing.empty())
        printf("minidlna column missing: %s\n", missing.c_str());
    printf("%-34s %24s %24s %7s %13s\n", "figure", "ours", "minidlna", "ratio", "rounds");
    FILE *json = jsonOut.empty() ? nullptr : fopen(jsonOut.c_str(), "w");
    if (json)
        fprintf(json, "{\"benchmarks\": [");
    bool first = true;
    for (const std::string &name : order) {
        const Spread a = spreadOf(oursAll[name]), b = spreadOf(theirsAll[name]), r = spreadOf(ratioAll[name]);
        char ratioText[32] = "-";
        if (a.any && b.any && b.median != 0)
            snprintf(ratioText, sizeof ratioText, "%.2f", a.median / b.median);
        const std::string oursText = spreadText(a, "%.1f"), theirsText = spreadText(b, "%.1f");
        char rounds[48] = "-";
        if (r.any)
            snprintf(rounds, sizeof rounds, r.low == r.high ? "%.2f" : "%.2f-%.2f", r.low, r.high);
        printf("%-34s %24s %24s %7s %13s\n", name.c_str(), oursText.c_str(), theirsText.c_str(), ratioText, rounds);
        if (json) {
            fprintf(json,
                    "%s{\"name\": \"compare/%s\", \"ours\": \"%s\", \"minidlna\": \"%s\", \"ratio\": \"%s\", "
                    "\"rounds\": \"%s\"}",
                    first ? "" : ", ", name.c_str(), oursText.c_str(), theirsText.c_str(), ratioText, rounds);
            first = false;
        }
    }
    if (json) {
        fprintf(json, "]}\n");
        fclose(json);
    }
    return oursAll.empty() ? 1 : 0;
}
