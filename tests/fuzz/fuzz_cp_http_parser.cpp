// What reaches the control point's event server is whatever a peer sends: the input is fed to the
// request parser in reads of sizes taken from its first byte, the unconsumed rest kept between
// reads as the connection handler keeps it, within the handler's receive buffer.
#include "remote/discovery/UpnpHttpParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qm::discovery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    ++data;
    --size;
    std::vector<char> buf(DLNA_MAX_REQUEST_RECV_SIZE);
    int32_t offset = 0;
    HTTPHeader_t rec{};
    size_t at = 0;
    while (at < size) {
        const size_t room = size_t(DLNA_MAX_REQUEST_RECV_SIZE - 1 - offset);
        const size_t n = std::min({step, size - at, room});
        if (n == 0)
            break; // a full buffer: the handler reads no more
        std::memcpy(buf.data() + offset, data + at, n);
        at += n;
        int32_t length = offset + int32_t(n);
        buf[size_t(length)] = '\0';
        for (;;) {
            int32_t consumed = 0;
            const int32_t r = ParseHTTPRequest(&rec, buf.data(), &consumed, length);
            if (consumed < 0 || consumed > length)
                __builtin_trap();
            if (r == HTTP_PARSE_COMPLETE) {
                ClearHTTPHeader(&rec);
                std::memmove(buf.data(), buf.data() + consumed, size_t(length - consumed));
                length -= consumed;
                offset = length;
                if (length == 0)
                    break;
                continue;
            }
            if (r == HTTP_PARSE_MORE) {
                std::memmove(buf.data(), buf.data() + consumed, size_t(length - consumed));
                offset = length - consumed;
            } else if (r == HTTP_PARSE_STORED) {
                offset = 0;
            } else {
                ClearHTTPHeader(&rec);
                return 0;
            }
            break;
        }
    }
    ClearHTTPHeader(&rec);
    return 0;
}
