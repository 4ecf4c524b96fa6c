#pragma once
// Levelled debug output of the media server, per module, into sinks the host installs.

#include <cstdint>

// Module numbers of GLOBAL_MODULE_STRING; 0 means "all" for the flag setters.
enum {
    ZLT_MODULE_NOT_DEF = 0,
    ZLT_MODULE_IF = 1,
    ZLT_MODULE_COMMON = 2,
    ZLT_MODULE_UTIL = 3,
    ZLT_MODULE_DLNA_CORE = 4,
    ZLT_MODULE_DLNA_SERVER = 5,
    ZLT_MODULE_DLNA_RENDERER = 6,
    ZLT_MODULE_DLNA_CP = 7,
    ZLT_MODULE_DLNA_CD = 8,
    ZLT_MODULE_DLNA_AVT = 9,
    ZLT_MODULE_DLNA_VFS = 10,
    ZLT_MODULE_REMOTE_ACCESS = 11,
    ZLT_MODULE_RA_CORE = 12,
    ZLT_MODULE_ENGINE = 13,
    ZLT_MODULE_DMS = 14,
    ZLT_MODULE_JNI = 15,
    ZLT_MODULE_DB = 16,
};

#define ZLT_MODULE_COUNT 17
#define ZLT_DEBUG_BUFFER_SIZE 102400

// A sink is printf-like (the host installs its log function); it is always
// called as sink("%s", line), so a '%' inside a line is never read as a format.
typedef void (*ZLT_DebugFunc)(const char *format, ...);

const char *ZLT_Module_GetModuleName(int32_t module);

int Debug_PrintError(int32_t module, const char *format, ...) __attribute__((format(printf, 2, 3)));
int Debug_PrintTraceLow(int32_t module, const char *format, ...) __attribute__((format(printf, 2, 3)));
int Debug_PrintTraceMid(int32_t module, const char *format, ...) __attribute__((format(printf, 2, 3)));
int Debug_PrintTraceHigh(int32_t module, const char *format, ...) __attribute__((format(printf, 2, 3)));
int Debug_PrintErrorCode(int32_t module, int32_t code, const char *file, int32_t line);
int Debug_PrintRaw(int32_t module, const char *text);

void ZLT_DebugModule(int32_t module, uint32_t flag);
void ZLT_DebugModuleError(int32_t module, uint32_t flag);
void ZLT_DebugModuleTraceLow(int32_t module, uint32_t flag);
void ZLT_DebugModuleTraceMid(int32_t module, uint32_t flag);
void ZLT_DebugModuleTraceHigh(int32_t module, uint32_t flag);

uint32_t ZLT_DebugModuleState(int32_t module);
uint32_t ZLT_DebugModuleStateError(int32_t module);
uint32_t ZLT_DebugModuleStateTraceLow(int32_t module);
uint32_t ZLT_DebugModuleStateTraceMid(int32_t module);
uint32_t ZLT_DebugModuleStateTraceHigh(int32_t module);

// Each installs the sink of one level (null installs the do-nothing sink) and returns it.
ZLT_DebugFunc ZLT_OS_SetDebugErrorFunc(ZLT_DebugFunc sink);
ZLT_DebugFunc ZLT_OS_SetDebugTraceLowFunc(ZLT_DebugFunc sink);
ZLT_DebugFunc ZLT_OS_SetDebugTraceMidFunc(ZLT_DebugFunc sink);
ZLT_DebugFunc ZLT_OS_SetDebugTraceHighFunc(ZLT_DebugFunc sink);
void ZLT_OS_SetDebugOut(ZLT_DebugFunc sink);
