#pragma once
// Bookkeeping of the one pending upload that a CreateObject announced: where the file goes and
// the callback told when it is complete.

#include "dms/debug/ZLT_OSGlue.h"

#include <cstdint>

struct Server;

typedef struct {
    uint32_t completedSize;
    uint32_t progress;
    char *uploadDirectory;
    char *fileName;
    char *fullName; // directory, one "/", file name
} UploadFileInfo;

// (status, bytes written, target path, context)
typedef void (*UploadFinishFunc)(int status, uint64_t written, const char *path, void *context);
typedef struct {
    UploadFinishFunc func;
    intptr_t reserved;
} UploadFinishCB;

typedef struct UploadReceiver {
    struct Server *server;
    char *anyContainerPath;
    int32_t anyContainerId;
    UploadFinishCB uploadFinishCallback;
    UploadFileInfo *fileInfo;
    uint32_t progress;
    uint32_t completedSize;
    ZLT_OS_Mutex *mutex; // recursive; guards the pending-upload fields
} UploadReceiver;

UploadReceiver *UploadReceiver_CreateUploadReceiver(struct Server *server);
int UploadReceiver_Terminate(UploadReceiver *receiver);
int UploadReceiver_SetUploadFilePath(const char *path, UploadReceiver *receiver);
int UploadReceiver_SetUploadFileName(const char *name, UploadReceiver *receiver);
int UploadReceiver_MakeUploadFileFullName(UploadReceiver *receiver);
int UploadReceiver_SetAnyContainerPath(const char *path, int32_t id, UploadReceiver *receiver);
