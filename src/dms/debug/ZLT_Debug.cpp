/*
 * Each log call names a module, and its text goes out when both that module's master flag and the
 * flag of the call's level are non-zero. A line is built in one static buffer under a mutex
 * (prefix, caller's text, newline) and handed to the sink of its level while the lock is still
 * held. The flags start at zero and the sinks start as a do-nothing function, so nothing appears
 * until the host has set flags and installed a sink. Flags and sinks are atomics, so they can be
 * changed while other threads log.
 */
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Indexed directly by module number, so the order must match the enum in the header. A missing
// entry would still build and leave a null pointer at the end.
const char *const GLOBAL_MODULE_STRING[ZLT_MODULE_COUNT] = {
    "Not Def", "I/F", "common", "Util", "DLNA Core", "DLNA Server", "DLNA Renderer", "DLNA CP", "DLNA CD",
    "DLNA AVT", "DLNA VFS", "Remote Access", "RA CORE", "Engine", "DMS", "JNI", "DB",
};

// Column index into GLOBAL_DEBUG_FLAG; kFlagCount sizes the row and must stay last.
enum Flag { kMaster = 0, kError, kLow, kMid, kHigh, kFlagCount };

// Written by the host, read by every thread that logs.
std::atomic<uint32_t> GLOBAL_DEBUG_FLAG[ZLT_MODULE_COUNT][kFlagCount];

// Stands in for a missing sink, so a slot is never null and the print paths can call it unchecked.
void discardSink(const char *, ...) {}

std::atomic<ZLT_DebugFunc> GLOBAL_DEBUG_ERR_FUNC{discardSink};
std::atomic<ZLT_DebugFunc> GLOBAL_DEBUG_LOW_FUNC{discardSink};
std::atomic<ZLT_DebugFunc> GLOBAL_DEBUG_MID_FUNC{discardSink};
std::atomic<ZLT_DebugFunc> GLOBAL_DEBUG_HIGH_FUNC{discardSink};

// One work buffer shared by all threads: every line is built and handed over under this lock.
std::mutex gDebugBufferMutex;
char GLOBAL_DEBUG_BUFFER[ZLT_DEBUG_BUFFER_SIZE];

// Refusing module 0 here keeps "Not Def" silent whatever its flags hold, and the range check makes
// the later name lookup valid. Relaxed loads are enough because the flags guard no other data.
bool enabled(int32_t module, Flag level)
{
    if (module < 1 || module >= ZLT_MODULE_COUNT)
        return false;
    return GLOBAL_DEBUG_FLAG[module][kMaster].load(std::memory_order_relaxed) != 0
        && GLOBAL_DEBUG_FLAG[module][level].load(std::memory_order_relaxed) != 0;
}

// Appends to the shared buffer at *used, cutting at its end.
void appendV(size_t *used, const char *format, va_list args)
{
    // At SIZE - 1 just the terminator fits, so later pieces are dropped.
    if (*used >= ZLT_DEBUG_BUFFER_SIZE - 1)
        return;
    int n = vsnprintf(GLOBAL_DEBUG_BUFFER + *used, ZLT_DEBUG_BUFFER_SIZE - *used, format, args);
    if (n < 0)
        return;
    *used += static_cast<size_t>(n);
    // vsnprintf returns the length it wanted, not what it wrote. With *used at 102390 and a
    // 50-character piece, 9 characters are stored and the sum 102440 is pulled back to 102399,
    // where the terminator sits.
    if (*used > ZLT_DEBUG_BUFFER_SIZE - 1)
        *used = ZLT_DEBUG_BUFFER_SIZE - 1;
}

// Declared apart from its definition because GCC does not accept the attribute in this position on
// a definition.
void append(size_t *used, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append(size_t *used, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    appendV(used, format, args);
    va_end(args);
}

void printLine(int32_t module, Flag level, const char *prefix, std::atomic<ZLT_DebugFunc> &sink,
               const char *format, va_list args)
{
    if (!enabled(module, level))
        return;
    // Taken after the flag test, so disabled lines never wait for the lock.
    std::lock_guard<std::mutex> lock(gDebugBufferMutex);
    size_t used = 0;
    // The prefixes are fixed texts with one %8s.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    append(&used, prefix, GLOBAL_MODULE_STRING[module]);
#pragma GCC diagnostic pop
    appendV(&used, format, args);
    append(&used, "\n");
    // The sink runs under a non-recursive mutex, so it must not log through these functions
    // itself. The buffer is reused by the next line, so a sink that keeps the text has to copy it.
    sink.load()("%s", GLOBAL_DEBUG_BUFFER);
}

void setFlag(int32_t module, Flag flag, uint32_t value)
{
    // Module 0 writes the column in every row, one store at a time, so a concurrent reader can see
    // some modules changed and others not yet. Numbers outside the table are ignored.
    if (module == 0) {
        for (auto &m : GLOBAL_DEBUG_FLAG)
            m[flag].store(value);
    } else if (module > 0 && module < ZLT_MODULE_COUNT) {
        GLOBAL_DEBUG_FLAG[module][flag].store(value);
    }
}

uint32_t getFlag(int32_t module, Flag flag)
{
    if (module < 1 || module >= ZLT_MODULE_COUNT)
        return 0;
    return GLOBAL_DEBUG_FLAG[module][flag].load();
}

ZLT_DebugFunc install(std::atomic<ZLT_DebugFunc> &slot, ZLT_DebugFunc sink)
{
    ZLT_DebugFunc f = sink ? sink : discardSink;
    slot.store(f);
    return f;
}

} // namespace

const char *ZLT_Module_GetModuleName(int32_t module)
{
    // Unlike the flag checks, 0 is accepted here and gives "Not Def".
    if (module < 0 || module >= ZLT_MODULE_COUNT)
        return "";
    return GLOBAL_MODULE_STRING[module];
}

#define QM_DEBUG_LEVEL(name, level, prefix, sink)                                                          \
    int name(int32_t module, const char *format, ...)                                                      \
    {                                                                                                      \
        va_list args;                                                                                      \
        va_start(args, format);                                                                            \
        printLine(module, level, prefix, sink, format, args);                                              \
        va_end(args);                                                                                      \
        return 0;                                                                                          \
    }

// The name is padded to 8 columns but not cut: "DB" gets six leading spaces, while "DLNA Renderer"
// takes its full 13.
QM_DEBUG_LEVEL(Debug_PrintError, kError, "[%8s][ERROR]  ", GLOBAL_DEBUG_ERR_FUNC)
QM_DEBUG_LEVEL(Debug_PrintTraceLow, kLow, "[%8s][LOW]        ", GLOBAL_DEBUG_LOW_FUNC)
QM_DEBUG_LEVEL(Debug_PrintTraceMid, kMid, "[%8s][MID]        ", GLOBAL_DEBUG_MID_FUNC)
QM_DEBUG_LEVEL(Debug_PrintTraceHigh, kHigh, "[%8s][HIGH]   ", GLOBAL_DEBUG_HIGH_FUNC)

int Debug_PrintErrorCode(int32_t module, int32_t code, const char *file, int32_t line)
{
    return Debug_PrintError(module, "%s [%s][%d]\n", ZLT_GetErrorString(code), file ? file : "", line);
}

// Takes the lock and builds the text itself, because printLine would lock the same mutex again.
// The text passes through "%s", so percent signs in it stay literal.
int Debug_PrintRaw(int32_t module, const char *text)
{
    if (!enabled(module, kLow))
        return 0;
    std::lock_guard<std::mutex> lock(gDebugBufferMutex);
    const char *name = GLOBAL_MODULE_STRING[module];
    size_t used = 0;
    append(&used, "[%8s][RAW] =>\n\n", name);
    append(&used, "%s", text ? text : "");
    append(&used, "\n[%8s][RAW] <=\n", name);
    append(&used, "\n");
    GLOBAL_DEBUG_LOW_FUNC.load()("%s", GLOBAL_DEBUG_BUFFER);
    return 0;
}

void ZLT_DebugModule(int32_t module, uint32_t flag) { setFlag(module, kMaster, flag); }
void ZLT_DebugModuleError(int32_t module, uint32_t flag) { setFlag(module, kError, flag); }
void ZLT_DebugModuleTraceLow(int32_t module, uint32_t flag) { setFlag(module, kLow, flag); }
void ZLT_DebugModuleTraceMid(int32_t module, uint32_t flag) { setFlag(module, kMid, flag); }
void ZLT_DebugModuleTraceHigh(int32_t module, uint32_t flag) { setFlag(module, kHigh, flag); }

uint32_t ZLT_DebugModuleState(int32_t module) { return getFlag(module, kMaster); }
uint32_t ZLT_DebugModuleStateError(int32_t module) { return getFlag(module, kError); }
uint32_t ZLT_DebugModuleStateTraceLow(int32_t module) { return getFlag(module, kLow); }
uint32_t ZLT_DebugModuleStateTraceMid(int32_t module) { return getFlag(module, kMid); }
uint32_t ZLT_DebugModuleStateTraceHigh(int32_t module) { return getFlag(module, kHigh); }

ZLT_DebugFunc ZLT_OS_SetDebugErrorFunc(ZLT_DebugFunc sink) { return install(GLOBAL_DEBUG_ERR_FUNC, sink); }
ZLT_DebugFunc ZLT_OS_SetDebugTraceLowFunc(ZLT_DebugFunc sink) { return install(GLOBAL_DEBUG_LOW_FUNC, sink); }
ZLT_DebugFunc ZLT_OS_SetDebugTraceMidFunc(ZLT_DebugFunc sink) { return install(GLOBAL_DEBUG_MID_FUNC, sink); }
ZLT_DebugFunc ZLT_OS_SetDebugTraceHighFunc(ZLT_DebugFunc sink) { return install(GLOBAL_DEBUG_HIGH_FUNC, sink); }

// Four separate stores: a thread logging meanwhile may reach the new sink at one level and the old
// one at another.
void ZLT_OS_SetDebugOut(ZLT_DebugFunc sink)
{
    ZLT_OS_SetDebugErrorFunc(sink);
    ZLT_OS_SetDebugTraceLowFunc(sink);
    ZLT_OS_SetDebugTraceMidFunc(sink);
    ZLT_OS_SetDebugTraceHighFunc(sink);
}
