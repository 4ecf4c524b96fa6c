/*
 * Records callback calls in process-wide lists that one mutex guards, so callbacks may come from
 * other threads than the test's. Readers get copies, and the lists grow until reset() empties
 * them.
 */
#include "fakes/FakeMediaHost.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace qm::fakes {

namespace {

std::mutex gMutex;
std::vector<std::string> gLines;
std::vector<DeviceAllowCall> gAllow;
std::vector<ExportCall> gExport;
std::vector<UploadFinishedCall> gUpload;

template <typename T>
std::vector<T> snapshot(const std::vector<T> &v)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return v;
}

} // namespace

void FakeMediaHost::reset()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
    gAllow.clear();
    gExport.clear();
    gUpload.clear();
}

std::vector<std::string> FakeMediaHost::logLines() { return snapshot(gLines); }
std::vector<DeviceAllowCall> FakeMediaHost::deviceAllowCalls() { return snapshot(gAllow); }
std::vector<ExportCall> FakeMediaHost::exportCalls() { return snapshot(gExport); }
std::vector<UploadFinishedCall> FakeMediaHost::uploadFinishedCalls() { return snapshot(gUpload); }

void FakeMediaHost::NSLOG(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up the copy, leaving args intact for the pass that writes.
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminator: a 2-character line needs room for 3, and the string
    // already holds a null there.
    if (n > 0)
        vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back(std::move(line));
}

void FakeMediaHost::DeviceCB(void *, void *, const char *address, const char *agent)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Null pointers are recorded as empty strings, since a std::string must not be built from
    // null.
    gAllow.push_back({address ? address : "", agent ? agent : ""});
}

int FakeMediaHost::exportCB(int code, void *data)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gExport.push_back({code, data ? static_cast<const char *>(data) : ""});
    return 0;
}

void FakeMediaHost::uploadFinishedCB(int status, int64_t bytesWritten, const char *targetPath, void *context)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The context pointer is stored as it came and never followed.
    gUpload.push_back({status, bytesWritten, targetPath ? targetPath : "", context});
}

} // namespace qm::fakes
