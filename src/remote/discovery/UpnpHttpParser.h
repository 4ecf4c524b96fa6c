#pragma once
// The request side of the control point's event server: an incremental HTTP/1.x request parser
// (header tokens, length-delimited and chunked bodies) that accepts NOTIFY only, and the fixed
// answers the server writes itself.

#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t DLNA_MAX_REQUEST_RECV_SIZE = 20480;
inline constexpr int32_t HTTP_MAX_AUX_HEADERS = 6;
inline constexpr const char *WS_SERVER_NAME = "VADIV/0.5";

// Parse results; codes from HTTP_OK up are answered with their status.
enum : int32_t {
    HTTP_PARSE_STORED = 0,   // body part stored, read more into an empty buffer
    HTTP_PARSE_COMPLETE = 1, // request complete
    HTTP_PARSE_MORE = 2,     // more data needed, keep the unconsumed rest
    HTTP_OK = 5,
    HTTP_BAD_REQUEST = 6,
    HTTP_BAD_REQUEST_2 = 7,
    HTTP_UNAUTHORIZED = 8,
    HTTP_FORBIDDEN = 9,
    HTTP_NOT_FOUND = 10,
    HTTP_METHOD_NOT_ALLOWED = 11,
    HTTP_NOT_ACCEPTABLE = 12,
    HTTP_PRECONDITION_FAILED = 13,
    HTTP_ENTITY_TOO_LARGE = 14,
    HTTP_URI_TOO_LONG = 15,
    HTTP_RANGE_NOT_SATISFIABLE = 16,
    HTTP_EXPECTATION_FAILED = 17,
    HTTP_INTERNAL_ERROR = 18,
    HTTP_NOT_IMPLEMENTED = 19,
    HTTP_SERVICE_UNAVAILABLE = 20,
    HTTP_VERSION_NOT_SUPPORTED = 21,
};

enum : uint8_t {
    HTTP_STATE_HEADER = 0,
    HTTP_STATE_BODY = 2,
    HTTP_STATE_CHUNK_SIZE = 3,
    HTTP_STATE_CHUNK_DATA = 4,
    HTTP_STATE_CHUNK_END = 5,
    HTTP_STATE_TRAILER = 6,
};
inline constexpr uint8_t HTTP_METHOD_NOTIFY = 6;
enum : uint8_t { HTTP_CONNECTION_NONE = 0, HTTP_CONNECTION_KEEP_ALIVE = 1, HTTP_CONNECTION_CLOSE = 2 };

struct HTTPAuxHeader_t {
    const char *name; // from the keyword table
    char *value;
};

// One request of a connection; cleared between requests. Texts are malloc'd.
struct HTTPHeader_t {
    uint8_t state;
    uint8_t method;
    uint8_t connection;
    uint8_t chunked;
    uint8_t expectContinue;
    char *trailer;
    uint8_t version; // major * 10 + minor
    char *uri;
    char *host;
    char *contentType;
    char *sBody; // NUL-terminated
    char *sWholePacket;
    int64_t wholePacketSize;
    int64_t contentLength;
    int64_t chunkRemaining;
    int64_t nAlloc;
    int64_t bodyLength;
    char *nt;
    char *sid;
    char *nts;
    char *seq;
    int32_t auxCount;
    HTTPAuxHeader_t aux[HTTP_MAX_AUX_HEADERS];
};

// Frees what the record owns and clears it.
void ClearHTTPHeader(HTTPHeader_t *rec);

// Parses from the start of `buffer` (`length` bytes, modified in place where header lines are
// unfolded); *consumed gets the bytes used. A parse result or a status code.
int32_t ParseHTTPRequest(HTTPHeader_t *rec, char *buffer, int32_t *consumed, int32_t length);

// Status text of a code ("500 Internal Server Error" outside the table).
const char *HttpErrorStr(int32_t code);

// Fixed answers; 1, or -1 when the send failed.
int32_t wsSendHTTPErrorResponse(int fd, int32_t code);
int32_t SendContinuation(int fd);

} // namespace qm::discovery
