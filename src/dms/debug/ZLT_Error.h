#pragma once
// Result codes of the media server core and the process-wide last error.

#include <cstdint>

// The codes every operation of the media server core answers (0 is success).
enum {
    ZLT_ERR_NONE = 0,
    ZLT_ERR_GENERIC = 1,
    ZLT_ERR_BROKEN_STRUCT = 2,
    ZLT_ERR_NOT_IMPLEMENTED = 3,
    ZLT_ERR_OS_GLUE = 4,
    ZLT_ERR_MEMORY = 5,
    ZLT_ERR_NULL_PARAM = 6,
    ZLT_ERR_RANGE = 7,
    ZLT_ERR_OUT_OF_BOUND = 8,
    ZLT_ERR_FILE_OPEN = 9,
    ZLT_ERR_FILE_READ = 10,
    ZLT_ERR_FILE_WRITE = 11,
    ZLT_ERR_EOF = 12,
    ZLT_ERR_INVALID_PARAM = 13,
    ZLT_ERR_UPNP_ACTION = 14,
    ZLT_ERR_UPNP_ALREADY_INIT = 15,
    ZLT_ERR_UPNP_NOT_INIT = 16,
    ZLT_ERR_UPNP_CLIENT_REGISTER = 17,
    ZLT_ERR_SERVER_NOT_STARTED = 31,
    ZLT_ERR_SERVER_RUNNING = 32,
    ZLT_ERR_CANNOT_ADD_ITEM = 28,
    ZLT_ERR_CANNOT_FIND_ITEM = 29,
    ZLT_ERR_UPNP_CLOSING = 42,
    ZLT_ERR_FILE_NOT_IN_SERVER = 43,
    ZLT_ERR_ALREADY_EXIST = 60,
    ZLT_ERR_NOT_EXIST = 61,
    ZLT_ERR_INVALID_DATA_TYPE = 62,
    ZLT_ERR_INVALID_NODE = 63,
    ZLT_ERR_ITER_NO_ITEM = 64,
    ZLT_ERR_ITER_NO_INFO = 65,
    ZLT_ERR_ITER_UNSAFE = 66,
    ZLT_ERR_BUFFER_SPACE = 67,
    ZLT_ERR_NOT_DEFINED = 75,
};

#define ZLT_ERROR_COUNT 76

typedef struct {
    int32_t code;
    const char *message;
    const char *file;
    int32_t line;
    int32_t module;
} GLOBAL_ERROR_DEFINE_STRUCT;

// Message of a code; codes above 75 (and negative ones) read as 75.
const char *ZLT_GetErrorString(int32_t code);

void ZLT_SetLastError(int32_t code, int32_t module, const char *file, int32_t line);
GLOBAL_ERROR_DEFINE_STRUCT ZLT_GetLastError(void);
void ZLT_ClearLastError(void);
