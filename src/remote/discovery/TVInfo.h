#pragma once
// The fixed-size record of one found device. It is also the saved-server file's format (written
// as it stands in memory), so its layout must not change.

#include <cstddef>
#include <cstdint>

namespace qm::discovery {

struct TVInfo {
    char name[128];           // display name: the friendly name less a leading tag
    char modelName[128];      // from the description (the friendly name for the TV receiver)
    char ip[128];             // dotted IPv4
    char uuid[128];           // the unique device name less "uuid:"
    char upnpDeviceType[128]; // after ":device:", e.g. "RemoteControlReceiver:1"
    int32_t port;             // 0 in every discovered record
    int32_t modelType;        // the classifier's model type; 15 when unclassified
    bool ttx;
    bool mhp;
    int32_t option;
    int32_t modelYear;
    int32_t deviceType;
    unsigned char reserved[6];
};

static_assert(sizeof(TVInfo) == 672, "the saved-server file holds one 672-byte record");
static_assert(offsetof(TVInfo, modelName) == 128 && offsetof(TVInfo, ip) == 256 && offsetof(TVInfo, uuid) == 384
                  && offsetof(TVInfo, upnpDeviceType) == 512,
              "text fields of 128 bytes each");
static_assert(offsetof(TVInfo, port) == 640 && offsetof(TVInfo, modelType) == 644 && offsetof(TVInfo, ttx) == 648
                  && offsetof(TVInfo, mhp) == 649 && offsetof(TVInfo, option) == 652
                  && offsetof(TVInfo, modelYear) == 656 && offsetof(TVInfo, deviceType) == 660
                  && offsetof(TVInfo, reserved) == 664,
              "number fields at their file offsets");

// Copies at most 127 bytes of `text` into a 128-byte field, NUL-terminated (an absent text: empty).
void copyField(char (&field)[128], const char *text);

} // namespace qm::discovery
