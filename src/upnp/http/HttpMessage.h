#pragma once
// Composing, sending and receiving HTTP messages: the letter composer, the body sender with
// ranges and chunks, the message reader, status replies, and the plain client calls.

#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"
#include "upnp/net/Membuffer.h"
#include "upnp/net/Uri.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/types.h>

// Read block of the message reader.
#define HTTP_READ_BYTES 2048
// Time-out of status replies and of the mini-server's request read.
#define HTTP_DEFAULT_TIMEOUT 30
// The header block of a received message may not grow beyond this.
#define HTTP_MAX_HEADER_BYTES (64 * 1024)

// Appends one piece per letter (see the source for the table) and the values they take:
//   A E F M O P T X s: const char *;  B R d: int;  N h: long long;  G L: const ResponsePlan *;
//   H: const userHTTPHeaderList *;  Q: int method, const char *path, size_t length;
//   b: const char *, size_t;  q: int method, const uri_type *;  t: const time_t *.
// 0, UPNP_E_OUTOF_MEMORY (memory, or a required value missing: the buffer is destroyed),
// UPNP_E_INVALID_URL (letter q).
int http_MakeMessage(membuffer *buf, int http_major_version, int http_minor_version, const char *fmt, ...);
// Letters I (const ResponsePlan *), b (const char *, size_t) and f (const char *path).
int http_SendMessage(SocketInfo *info, int *TimeOut, const char *fmt, ...);
// request_method HTTPMETHOD_UNKNOWN reads a request, any other the response to that method.
int http_RecvMessage(SocketInfo *info, HttpParser *parser, http_method_t request_method, int *timeout_secs,
                     int *http_error_code);
// Reading a message block by block (what http_RecvMessage does, for callers that read the
// socket themselves): Append takes one block and gives 1 (more wanted), 0 (complete) or a
// negative code with the status to answer in *http_error_code (413 past the size limits);
// *untilClose becomes true for a body that runs until the peer closes. Closed is the peer's
// close: 0 for such a body, else 400.
int http_RecvAppend(HttpParser *parser, const char *buf, size_t length, bool *untilClose, int *http_error_code);
int http_RecvClosed(HttpParser *parser, bool untilClose, int *http_error_code);
int http_SendStatusResponse(SocketInfo *info, int http_status_code, int request_major_version,
                            int request_minor_version);
// The status reply's bytes (initialises buf; destroyed on failure): 0 or UPNP_E_OUTOF_MEMORY.
int http_MakeStatusResponse(membuffer *buf, int http_status_code, int request_major_version,
                            int request_minor_version);
void http_CalcResponseVersion(int request_major_vers, int request_minor_vers, int *response_major_vers,
                              int *response_minor_vers);
// AGENT_NAME and CR LF, into info (at least 200 bytes).
void get_sdk_info(char *info, size_t infoSize);
// "Sun, 06 Nov 1994 08:49:37 GMT" with the given prefix and suffix.
int http_FormatDate(char *out, size_t outSize, time_t t, const char *prefix, const char *suffix);

int http_FixUrl(const uri_type *url, uri_type *fixed_url);
int http_FixStrUrl(const char *urlstr, size_t urlstrlen, uri_type *fixed_url);
// A connected stream socket to the URL's host (closed by the caller), or a negative code.
int http_Connect(const uri_type *destination_url, uri_type *url);
int http_RequestAndResponse(const uri_type *destination, const char *request, size_t request_length,
                            http_method_t req_method, int timeout_secs, HttpParser *response);
// GET of the whole body: 0 (status 200 or 284), the status code, or a negative code. The body
// (NUL-terminated, caller frees) and its length are handed out; the content type (up to 179
// characters) goes into content_type when given.
int http_Download(const char *url_str, int timeout_secs, char **document, size_t *doc_length,
                  char *content_type);
// What is left of a body sent from a regular file: the sender's whole state, so that a body
// whose peer stops reading can wait without a thread (the mini-server parks it and hands it to
// a request job again once the peer reads; MiniServer.h).
typedef struct StreamBody {
    int socket;
    int file;
    int ownsFile;       // the body closes the file
    off_t offset;       // the file's next byte
    off_t fileEnd;
    uint64_t remaining; // bytes still to take from the file; an unknown length: up to its end
    uint64_t pieceLeft; // of the current chunk's data
    int chunked;
    int lastQueued;     // the last chunk is among the framing bytes
    char framing[24];   // chunk framing still to write
    size_t framingAt, framingLength;
} StreamBody;
// Sends what the body has left while its peer reads, waiting for the peer as the mini-server
// allows: 0 when all is sent, 1 when the body was parked (it then belongs to the mini-server,
// socket and file), or a negative code (UPNP_E_FILE_READ_ERROR when the file is shorter than
// announced).
int http_RunStreamBody(StreamBody *body);
// Closes the body's file when it owns it and frees a body that was parked.
void http_FreeStreamBody(StreamBody *body);
int http_SendMessageForiTunes(SocketInfo *info, const char *data, size_t length, int *timeoutSecs);
int64_t _atoi64(const char *text);

extern char AGENT_NAME[200];
