// SOAP Browse latency of the running media server over a generated library of 10,000 and of
// 50,000 songs (with their resources): the root, the first page of songs and the page at
// StartingIndex 5,000, each a whole request and answer from another address. Other DLNA servers
// can be measured the same way on the same library.
// The stack refuses a loopback-only host, so run it in the private namespace:
//   scripts/netns-run --veth build/bin/bench_soap_browse

#include "LibraryGenerator.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "upnp/api/UpnpApi.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void ignoreAsks(int32_t, int32_t, const char *, const char *)
{
}

struct Running {
    int songs = 0;
    std::string dir;
    EngineInfo *engine = nullptr;
    std::string error;
};

Running &running()
{
    static Running r;
    return r;
}

void stopServer()
{
    Running &r = running();
    if (r.engine) {
        Engine_Stop(r.engine);
        Engine_Terminate(r.engine, 1);
        r.engine = nullptr;
    }
    ZLT_destoryDB();
    if (!r.dir.empty())
        std::filesystem::remove_all(r.dir);
    r.dir.clear();
    r.songs = 0;
}

// The server on a freshly generated library of that size (once per size).
bool serve(int songs)
{
    Running &r = running();
    if (r.songs == songs)
        return r.engine != nullptr;
    static bool registered = false;
    if (!registered) {
        atexit(stopServer);
        registered = true;
    }
    stopServer();
    r.songs = songs;
    if (!getenv("QM_IN_NETNS")) {
        r.error = "run inside scripts/netns-run --veth";
        return false;
    }
    char pattern[] = "/tmp/qm_bench_soap_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    r.dir = pattern;
    ZLT_settingDBCreationPath(pattern);
    ZLT_readyToUseDB(ZLT_DB_MAIN);
    ZLT_createTables(ZLT_DB_MAIN);
    qm::bench::registerLibrary(songs, true);
    int32_t error = 0;
    r.engine = Engine_CreateEx(nullptr, 49200, ENGINE_TYPE_DMS, nullptr, &error);
    if (!r.engine) {
        r.error = "engine not created";
        return false;
    }
    DeviceInfo *info = &r.engine->deviceInfo;
    for (auto set : {Engine_SetFriendlyName, Engine_SetManufacturer, Engine_SetManufacturerURL, Engine_SetModelName,
                     Engine_SetModelNumber, Engine_SetModelURL, Engine_SetSerialNumber, Engine_SetModelDescription})
        set("Bench", info);
    Engine_SetUDN("5a6b7c8d-0000-1111-2222-333344445555", info);
    const DeviceAllowCallback callback = {ignoreAsks, 0};
    Engine_SetAllowCB(&callback, 0);
    if (Engine_StartEx(r.engine, nullptr, &error) != 0) {
        r.error = "engine not started";
        return false;
    }
    r.engine->server->isRunning = 1;
    r.engine->server->searchCaps = Server_CreateSearchCapabilitiesList();
    Engine_AccessAllowanceAll(1);
    return true;
}

std::string browseRequest(const char *id, int start)
{
    const std::string body =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" +
        std::string(id) + "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>" +
        std::to_string(start) + "</StartingIndex><RequestedCount>30</RequestedCount><SortCriteria></SortCriteria>"
                                "</u:Browse></s:Body></s:Envelope>";
    return "POST /DLNA/cdscontrol HTTP/1.1\r\nHOST: " + std::string(UpnpGetServerIpAddress()) +
           ":49200\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
           "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request from the other veth address; the bytes of the answer.
size_t roundTrip(const std::string &request)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, strcmp(UpnpGetServerIpAddress(), "10.77.0.2") == 0 ? "10.77.0.3" : "10.77.0.2",
              &local.sin_addr);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(49200);
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &addr.sin_addr);
    size_t total = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) == 0 &&
        connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) {
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buf[65536];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof(buf), 0)) > 0)
            total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

void browse(benchmark::State &state, const char *id, int start)
{
    if (!serve(static_cast<int>(state.range(0)))) {
        state.SkipWithError(running().error.c_str());
        return;
    }
    const std::string request = browseRequest(id, start);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = roundTrip(request);
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// Arguments: library size, then the page (0 the root, 1 the first songs page, 2 songs from 5,000);
// ordered by size so each library is generated once.
void BM_Browse(benchmark::State &state)
{
    static const struct {
        const char *id;
        int start;
        const char *label;
    } kPages[] = {{"0", 0, "root"}, {"songs", 0, "songs first page"}, {"songs", 5000, "songs from 5000"}};
    const auto &page = kPages[state.range(1)];
    state.SetLabel(page.label);
    browse(state, page.id, page.start);
}

BENCHMARK(BM_Browse)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Args({50000, 2})
    ->ArgNames({"songs", "page"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
