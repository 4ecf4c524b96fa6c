// Streaming a registered 20 MB song from the media server over the local stack: throughput of
// whole downloads (one client, and eight at once) and the time to the first byte of the answer.
// The stack refuses a loopback-only host, so run it in the private namespace:
//   scripts/netns-run --veth build/bin/bench_dlna_streaming

#include "dms/db/ZLT_SQLite3.h"
#include "dms/dlna/DLNA_WebServing.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kSongSize = 20 * 1024 * 1024;

struct Server {
    bool ready = false;
    std::string error;
    std::string ip;
    unsigned short port = 0;
    std::string request;
    std::string dir;
    ~Server()
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
};

Server &server()
{
    static Server s;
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
        s.dir = pattern;
        const std::string &dir = s.dir;
        ZLT_settingDBCreationPath(dir.c_str());
        if (ZLT_readyToUseDB(ZLT_DB_MAIN) != 0 || UpnpInit(nullptr, 49200) != 0) {
            s.error = "stack or database did not start";
            return;
        }
        ZLT_createTables(ZLT_DB_MAIN);
        UpnpAddVirtualDir("/DLNA");
        VFS_Init(nullptr);
        DLNA_InstallWebServing();

        const std::string path = dir + "/song.mp3";
        std::ofstream(path, std::ios::binary) << std::string(kSongSize, 'm');
        ZLT_MediaInfo record = {};
        record.mediaKind = ZLT_MEDIA_AUDIO;
        snprintf(record.fullPath, sizeof record.fullPath, "%s", path.c_str());
        snprintf(record.title, sizeof record.title, "Song");
        snprintf(record.displayTitle, sizeof record.displayTitle, "Song");
        snprintf(record.durationText, sizeof record.durationText, "3:05");
        record.size = kSongSize;
        ZLT_MediaInfo *records[] = {&record};
        ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 1);
        ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, dir.c_str());
        char *md5 = encryptMD5(path.c_str());
        s.ip = UpnpGetServerIpAddress();
        s.port = UpnpGetServerPort();
        s.request = "GET /DLNA/" + std::string(md5) + ".mp3 HTTP/1.1\r\nHOST: " + s.ip + ":" + std::to_string(s.port) +
                    "\r\nUSER-AGENT: Renderer/1.0\r\ngetcontentFeatures.dlna.org: 1\r\n"
                    "transferMode.dlna.org: Streaming\r\n\r\n";
        free(md5);
        s.ready = true;
    });
    return s;
}

int connectAndAsk(const Server &s)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.port);
    inet_pton(AF_INET, s.ip.c_str(), &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        send(fd, s.request.data(), s.request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(s.request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

bool usable(benchmark::State &state)
{
    const Server &s = server();
    if (!s.ready)
        state.SkipWithError(s.error.c_str());
    return s.ready;
}

// Whole downloads: bytes per second of answer received.
void BM_StreamSong(benchmark::State &state)
{
    if (!usable(state))
        return;
    std::string buf(256 * 1024, '\0');
    int64_t bytes = 0;
    for (auto _ : state) {
        const int fd = connectAndAsk(server());
        if (fd < 0) {
            state.SkipWithError("connect failed");
            return;
        }
        ssize_t n;
        while ((n = recv(fd, buf.data(), buf.size(), 0)) > 0)
            bytes += n;
        close(fd);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StreamSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(8);

// From sending the request to the first byte of the answer.
void BM_TimeToFirstByte(benchmark::State &state)
{
    if (!usable(state))
        return;
    char byte;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = connectAndAsk(server());
        if (fd < 0 || recv(fd, &byte, 1, 0) != 1) {
            state.SkipWithError("no answer");
            return;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        close(fd);
    }
}
BENCHMARK(BM_TimeToFirstByte)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
