/*
 * Result codes are turned into fixed message texts, and one last-error record is kept for the
 * whole process. A code is clamped into the table's range before it is used as an index, both for
 * lookups and for recording. The record is written, copied out and reset under one mutex, so a
 * reader gets fields that belong to the same failure. It is not per thread: a later failure on
 * another thread replaces it.
 */
#include "dms/debug/ZLT_Error.h"

#include <mutex>

namespace {

// The position is the code, so entries can't be reordered or removed without shifting the enum in
// the header: index 9 must stay "Cannot open file" for ZLT_ERR_FILE_OPEN. Codes the enum doesn't
// name still need their row.
const char *const GLOBAL_ERROR_STRING[ZLT_ERROR_COUNT] = {
    "NO Error",
    "Generic err, actually not defined state",
    "Internal struct is seems to be broken",
    "Not Implemented Yet",
    "OS Glue Error",
    "Memory Allocation Failed",
    "Parameter should be not NULL",
    "Argument range is invalid",
    "Out of bound. May be overflow",
    "Cannot open file",
    "Failed file read operation",
    "Failed file write operation",
    "End of file error",
    "Value is Invalid parameter",
    "Error with UPnP Action.",
    "UPnP has been initialized already.",
    "UPnP is not initialized yet.",
    "Fail to register UPnP client.",
    "Error Action UPnP Handle",
    "Error Action URL",
    "Error Action Device",
    "Error Action",
    "Too large context length",
    "Cannot define device type.",
    "Cannot define service type.",
    "Cannot find device.",
    "Cannot find service.",
    "Error with processing xml document.",
    "Cannot add more item.",
    "Cannot find item.",
    "Error with DIDL writer.",
    "Server is not started.",
    "Server is already running.",
    "Renderer is not started.",
    "Renderer is already running.",
    "Unexpected DLNA syntax.",
    "Start Index out of bounds",
    "Container has no item.",
    "Invalid search criteria",
    "Fail to parse searchCriteria.",
    "Fail to tokenizing searchCriteria Str.",
    "Error Search Syntax.",
    "Upnp closing operation is processing.",
    "Requested file cannot be found in the server.",
    "An error occurred connecting the socket.",
    "Request Timeout.",
    "No matches with renderer support protocol.",
    "Cannot play media.",
    "Cannot find resource.",
    "Illegal MIME-type",
    "Content BUSY",
    "Invalid InstanceID",
    "DRM error",
    "Expired content",
    "Non-allowed use ",
    "Can't determine allowed uses",
    "Exhausted allowed use",
    "Device authentication failure",
    "Device revocation",
    "Transport is locked",
    "Tried to add already existed item",
    "Tried to act with not existed item",
    "The data type is not valid for current operation",
    "This node is not valid.",
    "There is no item in iterator any more.",
    "Iterator is allocated but it has no item information.",
    "It is not safe to operate with collection interface, while you using iterator.",
    "Buffer space is not enough.",
    "Occured err in ZLIB util.",
    "Serialization error.",
    "Error Push Queue.",
    "Action Request was blocked from device not allowed.",
    "Request device is not exist allowance table.",
    "Bad MetaData. probably, Not supported Mimetype on target device.",
    "Proxy init failed",
    "Not Defined Error",
};

// Keeps every table index within 0 to 75: -3 and 76 both become 75, "Not Defined Error".
int32_t clampCode(int32_t code)
{
    return (code < 0 || code >= ZLT_ERROR_COUNT) ? ZLT_ERR_NOT_DEFINED : code;
}

// Failures are recorded from every pool thread; the lock keeps the record whole.
std::mutex gLastErrorMutex;
GLOBAL_ERROR_DEFINE_STRUCT gLastError = {0, "", "", 0, 0};

} // namespace

const char *ZLT_GetErrorString(int32_t code)
{
    return GLOBAL_ERROR_STRING[clampCode(code)];
}

// The file pointer is stored, not the text, so it must outlive the record, as a string literal
// does. The message points into the static table and has no such limit.
void ZLT_SetLastError(int32_t code, int32_t module, const char *file, int32_t line)
{
    std::lock_guard<std::mutex> lock(gLastErrorMutex);
    gLastError.code = clampCode(code);
    // Reads the code already clamped on the step before, so this order matters.
    gLastError.message = GLOBAL_ERROR_STRING[gLastError.code];
    gLastError.file = file ? file : "";
    gLastError.line = line;
    gLastError.module = module;
}

GLOBAL_ERROR_DEFINE_STRUCT ZLT_GetLastError(void)
{
    std::lock_guard<std::mutex> lock(gLastErrorMutex);
    // Returns a copy made before the lock is released; later failures don't alter it.
    return gLastError;
}

void ZLT_ClearLastError(void)
{
    std::lock_guard<std::mutex> lock(gLastErrorMutex);
    // The message becomes empty, whereas recording code 0 would give "NO Error".
    gLastError = {0, "", "", 0, 0};
}
