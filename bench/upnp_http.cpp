// Parsing a typical media request and composing its answer's header block; sending a large
// file over loopback (bytes per second, to compare later work against).

#include "upnp/http/HttpMessage.h"
#include "upnp/webserver/WebServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The empty line at the end closes the header block, and a GET carries no body here, so one append
// hands the parser a complete message.
const std::string kRequest = "GET /DLNA/0A1B2C3D4E5F60718293A4B5C6D7E8F9.mp3 HTTP/1.1\r\n"
                             "HOST: 192.0.2.10:49200\r\n"
                             "USER-AGENT: Renderer/1.0 UPnP/1.0 DLNADOC/1.50\r\n"
                             "getcontentFeatures.dlna.org: 1\r\n"
                             "transferMode.dlna.org: Streaming\r\n"
                             "RANGE: bytes=0-\r\n"
                             "ACCEPT-LANGUAGE: en\r\n"
                             "Connection: close\r\n\r\n";

// Parser set-up and message clean-up sit inside the timed loop, so the bytes per second cover the
// whole life of one request and not just the scan of its text.
void BM_ParseRequest(benchmark::State &state)
{
    for (auto _ : state) {
        HttpParser p;
        parser_request_init(&p);
        benchmark::DoNotOptimize(parser_append(&p, kRequest.data(), kRequest.size()));
        httpmsg_destroy(&p.msg);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRequest.size()));
}
BENCHMARK(BM_ParseRequest);

void BM_ComposeAnswer(benchmark::State &state)
{
    ResponsePlan plan = {};
    strcpy(plan.acceptLanguage, "en");
    const time_t lastModified = 0;
    for (auto _ : state) {
        membuffer buf;
        membuffer_init(&buf);
        // The values after the format string are matched to its letters by position, so a change
        // to the string needs the matching change in the argument list, types included.
        benchmark::DoNotOptimize(http_MakeMessage(&buf, 1, 1, "RNTLDstcSXcsCc", 200, 4321987LL, "audio/mpeg", &plan,
                                                  "Last-Modified: ", &lastModified, "tarnivel",
                                                  "transferMode.dlna.org: Streaming\r\n"));
        membuffer_destroy(&buf);
    }
}
BENCHMARK(BM_ComposeAnswer);

// A loopback connection whose far end drains everything.
struct Loopback {
    int client = -1, server = -1;
    std::thread drain;
    Loopback()
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so bind picks a free one; getsockname then reads it back into the same
        // record, which connect needs.
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        listen(listener, 1);
        client = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can do both ends: the kernel completes the connection from the listen backlog
        // before accept is called.
        connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        server = accept(listener, nullptr, nullptr);
        close(listener);
        // Without a reader the sender would block as soon as the socket buffers were full. The
        // loop ends when read returns 0 or an error.
        drain = std::thread([fd = client] {
            static char buf[1 << 16];
            while (read(fd, buf, sizeof(buf)) > 0) {
            }
        });
    }
    ~Loopback()
    {
        // Ending the sending side makes the drain's read return 0, which lets join return. The
        // descriptors are closed after that, so the thread does not read from a closed one.
        shutdown(server, SHUT_WR);
        drain.join();
        close(server);
        close(client);
    }
};

// The first argument is the file size in bytes, the second switches chunked sending on. Real time
// is measured because part of the work happens in the drain thread.
void BM_SendFileLoopback(benchmark::State &state)
{
    const auto size = static_cast<size_t>(state.range(0));
    // This must be a writable array, since mkstemp replaces the X characters in place.
    char name[] = "/tmp/qm_bench_sendXXXXXX";
    const int fd = mkstemp(name);
    std::string block(1 << 20, 'm');
    for (size_t done = 0; done < size; done += block.size())
        (void)!write(fd, block.data(), std::min(block.size(), size - done));
    close(fd);
    Loopback loop;
    SocketInfo info;
    sock_init(&info, loop.server);
    ResponsePlan plan = {};
    plan.readSendSize = static_cast<int64_t>(size);
    plan.isChunkActive = state.range(1);
    for (auto _ : state) {
        // The timeout is passed by address, so it is set again for each send.
        int timeout = 30;
        benchmark::DoNotOptimize(http_SendMessage(&info, &timeout, "If", &plan, name));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    unlink(name);
}
// 64 MiB, plain and chunked.
BENCHMARK(BM_SendFileLoopback)->Args({64 << 20, 0})->Args({64 << 20, 1})->UseRealTime();

} // namespace
