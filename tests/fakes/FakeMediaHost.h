#pragma once
// Stand-ins for the media-server host's callbacks: each records its calls for a test to read.

#include <cstdint>
#include <string>
#include <vector>

namespace qm::fakes {

struct DeviceAllowCall {
    std::string address;
    std::string agent;
};

struct ExportCall {
    int code;
    std::string path;
};

struct UploadFinishedCall {
    int status;
    int64_t bytesWritten;
    std::string targetPath;
    void *context;
};

// The recorder behind the callbacks below; process-wide, cleared with reset().
class FakeMediaHost {
public:
    static void reset();
    static std::vector<std::string> logLines();
    static std::vector<DeviceAllowCall> deviceAllowCalls();
    static std::vector<ExportCall> exportCalls();
    static std::vector<UploadFinishedCall> uploadFinishedCalls();

    // The debug sink (installed for every level): records each finished line.
    static void NSLOG(const char *format, ...) __attribute__((format(printf, 1, 2)));
    // The device-allow callback: records the client's address and agent.
    static void DeviceCB(void *reserved1, void *reserved2, const char *address, const char *agent);
    // The export callback: records code and path; always 0.
    static int exportCB(int code, void *data);
    // The upload-finished callback.
    static void uploadFinishedCB(int status, int64_t bytesWritten, const char *targetPath, void *context);
};

} // namespace qm::fakes
