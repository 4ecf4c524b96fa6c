#pragma once
// What the engine tests over the veth pair share: a free port for the engine and an HTTP reply
// read back from curl.

#include "support/RawHttp.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port the engine may take (49150 and above; not the real 49200), free in this namespace.
inline uint16_t freeEnginePort()
{
    for (uint16_t port = 49300; port < 50000; ++port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        const bool ok = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
            return port;
    }
    return 0;
}

struct HttpReply {
    std::string headers;
    std::string body;
    int status() const { return headers.size() > 12 ? atoi(headers.c_str() + 9) : 0; }
    // The value of a header line (name compared without case), or "<none>".
    std::string header(const std::string &name) const
    {
        size_t pos = 0;
        while ((pos = headers.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            if (strncasecmp(headers.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0) {
                size_t start = pos + name.size() + 1;
                while (headers[start] == ' ')
                    ++start;
                return headers.substr(start, headers.find("\r\n", start) - start);
            }
        }
        return "<none>";
    }
};

// The identity a description needs, with the given UDN.
inline void identifyForTests(DeviceInfo *info, const char *udn)
{
    for (auto set : {Engine_SetFriendlyName, Engine_SetManufacturer, Engine_SetModelDescription, Engine_SetModelName,
                     Engine_SetModelNumber, Engine_SetSerialNumber})
        set("Quillmesh", info);
    Engine_SetManufacturerURL("http://www.example.com", info);
    Engine_SetModelURL("http://www.example.com/qm", info);
    Engine_SetUDN(udn, info);
}

inline void ignoreDeviceAsks(int32_t, int32_t, const char *, const char *)
{
}

// A started media-server engine on that port as the host starts it (the allow callback
// installed, discovery on, the search capabilities made), with access for all on; null when it
// did not start.
inline EngineInfo *startEngineForTests(uint16_t port, const char *udn)
{
    int32_t error = 0;
    EngineInfo *engine = Engine_CreateEx(nullptr, port, ENGINE_TYPE_DMS, nullptr, &error);
    if (!engine)
        return nullptr;
    identifyForTests(&engine->deviceInfo, udn);
    const DeviceAllowCallback callback = {ignoreDeviceAsks, 0};
    Engine_SetAllowCB(&callback, 0);
    if (Engine_StartEx(engine, nullptr, &error) != 0) {
        Engine_Terminate(engine, 1);
        return nullptr;
    }
    Server_EnanbleDiscovery(1);
    engine->server->isRunning = 1;
    engine->server->searchCaps = Server_CreateSearchCapabilitiesList();
    Engine_AccessAllowanceAll(1);
    return engine;
}

// A raw answer split into its head (with the status line) and body.
inline HttpReply splitReply(const std::string &raw)
{
    const size_t at = raw.find("\r\n\r\n");
    if (at == std::string::npos)
        return {raw, ""};
    return {raw.substr(0, at + 2), raw.substr(at + 4)};
}

} // namespace
