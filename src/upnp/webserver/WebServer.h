#pragma once
// The stack's web server: its life cycle, the in-memory description alias, the document root,
// and the request handler the mini-server calls for GET, HEAD, simple GET and plain POST.

#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"

#include <cstdint>
#include <ctime>
#include <sys/socket.h>

// The media rows behind "/DLNA/" paths live in the media database above this layer; it installs
// these look-ups (null members: no row is ever found).
typedef struct {
    char fullPath[1024];
    int64_t size;
    char protocolInfo[260];
    char contentType[128]; // the MIME text of the protocolInfo's type ("not def" when unknown)
} WebMediaRow;

// One request's answer plan (zeroed at the start unless said otherwise).
typedef struct {
    int isVirtualFile;
    int isChunkActive;
    int requestChunked;
    int isRangeActive;
    int isTrailers;
    char rangeHeader[200];
    char acceptLanguage[200];
    int64_t rangeOffset;
    int64_t readSendSize; // body bytes to send; -3 (unknown) reads to the end of the file
    int64_t recvWriteSize;
    char expectValue[20];
    char transferMode[20];
    char timeSeekRange[128];
    char contentFeatures[200];
    int playSpeed; // 2 at the start
    char host[40];
    char rangeStartText[40]; // "%lld\r\n" with the first byte of the range
    char userAgent[260];
    // Set by the web server, which looks a "/DLNA/" path's media key up once per request: then
    // the body sender does not look again. With a row found, mediaFd is its file, open for
    // reading (owned by the web server).
    int mediaLookedUp;
    const WebMediaRow *mediaRow;
    int mediaFd;
} ResponsePlan;
typedef struct {
    int (*count)(const char *key);        // rows whose resource URL matches the key
    WebMediaRow *(*row)(const char *key); // the first such row (caller frees), or null
} WebMediaLookup;
void web_server_set_media_lookup(const WebMediaLookup *lookup);
// The key of a "/DLNA/" path (after the second "/", up to the first "." or "/"); caller frees.
// Null for a path outside "/DLNA/".
char *web_server_media_key(const char *path);
// Number of rows for a media key and the first row (0/null without a look-up).
int web_server_media_count(const char *key);
WebMediaRow *web_server_media_row(const char *key);

// ---- pieces of the request road (exposed for tests) ----

// Applies a Range value to the plan for a file of that length: 0, or the status to answer
// (400 malformed, 416 nothing to serve: past the end, last before first, an empty file). A
// suffix range (bytes=-N) serves the last N bytes.
int web_server_apply_range(const char *value, int64_t fileLength, ResponsePlan *plan);
// Reads the request headers in order into the plan (readSendSize starts at the file length):
// 0, or the status code that ends the request.
int web_server_scan_headers(HttpMessage *req, int64_t fileLength, ResponsePlan *plan);
// The checks after the scan (PlaySpeed, HOST, contentFeatures 2, TimeSeekRange): 0 or a status.
int web_server_check_plan(const ResponsePlan *plan, int simpleGet);
// Rewrites plan->contentFeatures to "contentFeatures.dlna.org: " and its leading run of valid
// DLNA.ORG_ items, or empties it. Always 0.
int ValidateContentFeaturesItem(ResponsePlan *plan);
// Case-insensitive search: the position of pattern in text, or null.
const char *StrStr(const char *text, const char *pattern);
// Fills info for a file on disk: 0, -1 (missing, neither file nor directory), UPNP_E_OUTOF_MEMORY.
int get_file_info(const char *filename, VirtualFileInfo *info);
// Wall-clock milliseconds.
int64_t getTickCount1(void);

int web_server_init(void);
void web_server_destroy(void);
// Installs the document (taken over, not copied: it must come from malloc) under the name,
// replacing the previous alias; a null name only removes it. 0 or UPNP_E_OUTOF_MEMORY.
int web_server_set_alias(const char *alias_name, char *alias_content, size_t alias_content_length,
                         time_t last_modified);
int web_server_set_root_dir(const char *root_dir);
// True when the answer's body waits for its peer a bounded time, on the thread that sends it
// (a PlayStation 3's requests).
bool web_server_waits_bounded(const HttpMessage *req);
void web_server_callback(HttpParser *parser, HttpMessage *req, SocketInfo *info);
void http_SetExpCallback(UpnpExportCallback callback);
UpnpExportCallback http_GetExpCallback(void);

// Access decisions installed by the media server: 1 serves, 0 refuses. The description gate
// decides GETs of the description document (refused: 401); the request gate every other request,
// HEAD of the description included (refused: 403). Without a gate everything is served.
typedef int (*WebAccessGate)(const SocketInfo *info, const char *userAgent);
typedef WebAccessGate WebDescriptionGate;
void web_server_set_description_gate(WebAccessGate gate);
void web_server_set_request_gate(WebAccessGate gate);

// ---- uploads (POST to an address that a CreateObject handed out) ----
//
// The queue links an upload index to the file it is written to. An entry may name the address
// that announced it (only that address may post to the index) and the size it announced; the
// file must lie directly in the entry's folder, is created anew (never followed through a link,
// never overwriting) and is removed again when the body runs over the announced size or the cap.
typedef struct {
    const char *fileName; // the target: folder, "/", a name without "/"
    const char *folder;   // null: the target's own directory
    const char *key;      // the upload index
    const struct sockaddr_storage *owner; // null: whoever the upload gate admits
    int64_t announcedSize;                // 0 or less: none announced
} WebUploadEntry;
// 0, UPNP_E_INVALID_PARAM, UPNP_E_OUTOF_MEMORY.
int web_server_queue_upload(const WebUploadEntry *entry);
// The queued target for the key, taken out of the queue (caller frees), or null.
char *web_server_take_upload_file(const char *key);

typedef struct {
    uint64_t maxBytes;      // largest body taken; default 2^31 - 1
    int readTimeoutSeconds; // per read of the body; default 600
    int settleMs;           // pause before the answer to a complete upload; default 1000
} WebUploadLimits;
// A value of 0 or below takes its default; null restores all defaults.
void web_server_set_upload_limits(const WebUploadLimits *limits);
void web_server_get_upload_limits(WebUploadLimits *limits);

// Decides whether a requester may post an upload at all (1) or is refused with 403 (0). None
// installed: everyone the request gate lets through.
void web_server_set_upload_gate(WebAccessGate gate);

// (1 after a complete upload, 0 after a failed one, bytes written, the target, context)
typedef void (*UpnpUploadFinishCallback)(int status, uint64_t written, const char *path, void *context);
void SetDLNAServerCallback(UpnpUploadFinishCallback callback, void *context);

// The POST road of web_server_callback once the request's headers are scanned: the body is read
// from the connection in blocks of 1 KiB and written out as it comes, then answered.
void web_server_upload(HttpParser *parser, SocketInfo *info, ResponsePlan *plan, const char *fileName);

// Under the handle-table lock: the cookie (user data) of the root device registered for the
// address family into *cookie. 1 when one is registered, else 0 (*cookie untouched).
int get_device_handle_info(int addressFamily, void **cookie);
