#pragma once
// Reading a UPnP/DLNA protocolInfo text ("protocol:network:mime:additional info").

#include <cstdint>

typedef struct {
    const char *text; // the parsed text (not copied)
    int32_t transferProtocol;
    int32_t mimeType;
    int32_t profile;
    uint32_t timeSeek;  // first digit of DLNA.ORG_OP
    uint32_t rangeSeek; // second digit of DLNA.ORG_OP
    uint32_t converted; // DLNA.ORG_CI
    uint32_t reservedFlag;
    int64_t reservedValue;
    uint32_t dtcpProtected;
    int64_t reservedValue2;
} ProtocolInfoRecord;

// 0; 6 for a null text or record; 5 out of memory; 35 for fewer than four fields or an
// unknown transfer protocol (the record keeps what was filled before).
int ProtocolInfo_ParseProtocolInfo(const char *text, ProtocolInfoRecord *record);
