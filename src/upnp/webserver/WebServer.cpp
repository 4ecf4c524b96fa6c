/*
 * Answers GET, HEAD and POST requests for virtual files, one aliased XML document and files of a
 * mapped real directory. web_server_callback drives it: the path is cleaned, classified and
 * described into a Request, the headers are read into a ResponsePlan, and the plan decides the
 * header block and what part of the body goes out; POST is handed to the upload code. The Request
 * owns the row and open file the plan points to, so it must outlive the sending. One mutex guards
 * the alias and its hold count, another the hooks, which are copied out and called unlocked.
 */
#include "upnp/webserver/WebServer.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/http/HttpMessage.h"

#include <ixml.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

struct DescriptionAlias {
    membuffer name;
    membuffer document;
    time_t lastModified = 0;
    // Shared by all copies of one alias; whichever copy brings it to 0 frees the name, the
    // document and the counter.
    int *holders = nullptr;
};

// Guards gAliasDoc and the hold counts of its copies.
std::mutex gWebMutex;
// Counts as a holder itself while set, so replacing the alias leaves requests still sending the
// old document undisturbed.
DescriptionAlias gAliasDoc;
bool gAliasSet = false;

// Guards the hooks below while one is set or copied, not while it runs. A request that copied a
// hook just before a change may therefore still call the old one.
std::mutex gHookMutex;
WebMediaLookup gMediaLookup = {};
UpnpExportCallback gExpCallback = nullptr;
WebAccessGate gDescriptionGate = nullptr;
WebAccessGate gRequestGate = nullptr;

const int kTimeoutForever = 0;
const int kTimeoutPlaystation = 9999;
const int kExportFileMissing = 17;

// ---- the extension list ----

struct MediaType {
    const char *extension;
    const char *type;
    const char *subtype;
};

// Index 0 is no type: rows in the packed list start at 1.
const char *const gMediaTypes[] = {nullptr, "audio", "video", "image", "application", "text"};

// Per row: the extension, NUL, one byte of type index into gMediaTypes, the subtype, NUL.
const char kPackedMediaTypes[] =
    "aif\0" "\1" "aiff\0"
    "aifc\0" "\1" "aiff\0"
    "aiff\0" "\1" "aiff\0"
    "asf\0" "\2" "x-ms-asf\0"
    "asx\0" "\2" "x-ms-asf\0"
    "au\0" "\1" "basic\0"
    "avi\0" "\2" "msvideo\0"
    "bmp\0" "\3" "bmp\0"
    "dcr\0" "\4" "x-director\0"
    "dib\0" "\3" "bmp\0"
    "dir\0" "\4" "x-director\0"
    "dxr\0" "\4" "x-director\0"
    "gif\0" "\3" "gif\0"
    "hta\0" "\5" "hta\0"
    "htm\0" "\5" "html\0"
    "html\0" "\5" "html\0"
    "jar\0" "\4" "java-archive\0"
    "jfif\0" "\3" "pjpeg\0"
    "jpe\0" "\3" "jpeg\0"
    "jpeg\0" "\3" "jpeg\0"
    "jpg\0" "\3" "jpeg\0"
    "js\0" "\4" "x-javascript\0"
    "kar\0" "\1" "midi\0"
    "m3u\0" "\1" "mpegurl\0"
    "mid\0" "\1" "midi\0"
    "midi\0" "\1" "midi\0"
    "mov\0" "\2" "quicktime\0"
    "mp2v\0" "\2" "x-mpeg2\0"
    "mp3\0" "\1" "mpeg\0"
    "mp4\0" "\2" "mp4\0"
    "mpe\0" "\2" "mpeg\0"
    "mpeg\0" "\2" "mpeg\0"
    "mpg\0" "\2" "mpeg\0"
    "mpv\0" "\2" "mpeg\0"
    "mpv2\0" "\2" "x-mpeg2\0"
    "pdf\0" "\4" "pdf\0"
    "pjp\0" "\3" "jpeg\0"
    "pjpeg\0" "\3" "jpeg\0"
    "plg\0" "\5" "html\0"
    "pls\0" "\1" "scpls\0"
    "png\0" "\3" "png\0"
    "qt\0" "\2" "quicktime\0"
    "ram\0" "\1" "x-pn-realaudio\0"
    "rmi\0" "\1" "mid\0"
    "rmm\0" "\1" "x-pn-realaudio\0"
    "rtf\0" "\4" "rtf\0"
    "shtml\0" "\5" "html\0"
    "smf\0" "\1" "midi\0"
    "snd\0" "\1" "basic\0"
    "spl\0" "\4" "futuresplash\0"
    "ssm\0" "\4" "streamingmedia\0"
    "swf\0" "\4" "x-shockwave-flash\0"
    "tar\0" "\4" "tar\0"
    "tcl\0" "\4" "x-tcl\0"
    "text\0" "\5" "plain\0"
    "tif\0" "\3" "tiff\0"
    "tiff\0" "\3" "tiff\0"
    "txt\0" "\5" "plain\0"
    "ulw\0" "\1" "basic\0"
    "wav\0" "\1" "wav\0"
    "wax\0" "\1" "x-ms-wax\0"
    "wm\0" "\2" "x-ms-wm\0"
    "wma\0" "\1" "x-ms-wma\0"
    "wmv\0" "\2" "x-ms-wmv\0"
    "wvx\0" "\2" "x-ms-wvx\0"
    "xbm\0" "\3" "x-xbitmap\0"
    "xml\0" "\5" "xml\0"
    "xsl\0" "\5" "xml\0"
    "z\0" "\4" "x-compress\0"
    "zip\0" "\4" "zip\0";

// Must equal the number of rows in the packed list: buildMediaTypeList walks exactly this many,
// and a larger value would run past the string.
constexpr size_t kMediaTypeCount = 70;
MediaType gMediaTypeList[kMediaTypeCount];
std::once_flag gMediaTypeListBuilt;

// Fills the table with pointers into the packed string, copying no text. The first row yields
// extension "aif", type byte 1 and so "audio", then subtype "aiff".
void buildMediaTypeList()
{
    const char *p = kPackedMediaTypes;
    for (MediaType &row : gMediaTypeList) {
        row.extension = p;
        p += strlen(p) + 1;
        row.type = gMediaTypes[static_cast<unsigned char>(*p++)];
        row.subtype = p;
        p += strlen(p) + 1;
    }
}

// Binary search of the sorted list, ignoring case.
const MediaType *findMediaType(const char *extension)
{
    // Also built here on demand, so a lookup works before web_server_init has run; call_once keeps
    // concurrent first lookups from filling the table twice.
    std::call_once(gMediaTypeListBuilt, buildMediaTypeList);
    size_t top = 0, bottom = kMediaTypeCount;
    // The range is half open, top included and bottom not, hence bottom = mid without a minus one.
    // A new row must keep the list in order, or entries become unreachable.
    while (top < bottom) {
        const size_t mid = top + (bottom - top) / 2;
        const int rc = strcasecmp(extension, gMediaTypeList[mid].extension);
        if (rc == 0)
            return &gMediaTypeList[mid];
        if (rc < 0)
            bottom = mid;
        else
            top = mid + 1;
    }
    return nullptr;
}

// ---- the description alias ----

// Called with gWebMutex held.
void releaseAliasLocked(DescriptionAlias *alias)
{
    // A copy that holds nothing has a null counter, which makes a second release do nothing.
    if (!alias->holders)
        return;
    if (--*alias->holders == 0) {
        membuffer_destroy(&alias->name);
        membuffer_destroy(&alias->document);
        free(alias->holders);
    }
    // Clears this copy's pointer only; the other holders keep theirs and the shared buffers.
    alias->holders = nullptr;
}

// A held copy of the alias when its name is exactly the path.
bool holdAliasFor(const char *path, DescriptionAlias *out)
{
    std::lock_guard lock(gWebMutex);
    // The comparison is exact and respects case; the counter is null once the alias has been
    // released.
    if (!gAliasSet || !gAliasDoc.holders || strcmp(gAliasDoc.name.buf, path) != 0)
        return false;
    *out = gAliasDoc;
    // Counted under the same lock as the copy; otherwise a new alias set in between could free the
    // buffers the copy points to.
    ++*gAliasDoc.holders;
    return true;
}

void releaseAlias(DescriptionAlias *alias)
{
    std::lock_guard lock(gWebMutex);
    releaseAliasLocked(alias);
}

// ---- small helpers ----

// A decoded path may not hold a NUL (it would cut the path) nor any other control byte.
bool hasControlByte(const char *path, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The request path decoded and without dot segments, or the status code to answer.
int requestPath(HttpMessage *req, std::string *out)
{
    const size_t len = req->uri.pathquery.size;
    char *copy = str_alloc(req->uri.pathquery.buff, len);
    if (!copy)
        return 500;
    size_t size = len;
    // Decoding comes before the dot segments are removed, so "%2e%2e" is treated like "..". The
    // control check sits between them because the later steps take the path as a C string, which a
    // decoded "%00" would cut.
    remove_escaped_chars(copy, &size);
    copy[size] = '\0';
    if (hasControlByte(copy, size)) {
        free(copy);
        return 400;
    }
    const int rc = remove_dots(copy, size);
    if (rc != 0) {
        free(copy);
        // Memory failure is the server's fault (500); any other refusal of the dot segments is
        // answered 403.
        return rc == UPNP_E_OUTOF_MEMORY ? 500 : 403;
    }
    if (copy[0] != '/') {
        free(copy);
        return 400;
    }
    // The assignment may throw, and copy is released by hand, so the exception has to be caught
    // here.
    try {
        out->assign(copy);
    } catch (const std::bad_alloc &) {
        free(copy);
        return 500;
    }
    free(copy);
    return 0;
}

// Copies at most size - 1 bytes and terminates.
void copyField(char *dest, size_t size, const char *src)
{
    // size must be at least 1. The terminator always fits because at most size - 1 bytes are
    // counted.
    const size_t n = strnlen(src, size - 1);
    memcpy(dest, src, n);
    dest[n] = '\0';
}

// prefix + value, cut to size - 1 bytes.
void joinField(char *dest, size_t size, const char *prefix, const char *value)
{
    copyField(dest, size, prefix);
    const size_t used = strlen(dest);
    // The prefix leaves at least one byte, so size - used is never 0. With size 40 and the
    // 8-character "expect: ", 31 characters of the value fit.
    copyField(dest + used, size - used, value);
}

std::string headerValue(HttpMessage *req, int id)
{
    memptr value;
    if (!httpmsg_find_hdr(req, id, &value) || !value.buf)
        return {};
    // Bounded by the header's length, since the value need not end in a NUL; one inside it cuts
    // the text.
    return std::string(value.buf, strnlen(value.buf, value.length));
}

// Copies the pointer under the lock so that the caller can run the gate, which may take long,
// without holding up other requests.
WebAccessGate gate(WebAccessGate *slot)
{
    std::lock_guard lock(gHookMutex);
    return *slot;
}

bool isGet(const HttpMessage *req)
{
    return req->method == HTTPMETHOD_GET || req->method == HTTPMETHOD_SIMPLEGET;
}

// Looks for the extension anywhere in the name and only in lower case; ".aif" also covers ".aiff"
// and ".aifc".
bool isAudioName(const char *name)
{
    return strstr(name, ".mp3") || strstr(name, ".m4a") || strstr(name, ".wav") || strstr(name, ".aif");
}

// Reads "first-last" or "first-" (digits only, blanks allowed around the numbers): the count
// of numbers read (1 or 2), or -1 for anything else (a sign, "0x10", trailing garbage): such a
// range is malformed, never read as far as it happens to go. Numbers beyond the 64-bit range
// are clamped.
int readTwoNumbers(const char *text, int64_t *first, int64_t *last)
{
    auto blanks = [](const char *p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        return p;
    };
    auto number = [](const char **p, int64_t *out) {
        // Without a digit *out is left as it was; web_server_apply_range relies on this to find
        // its -1 still in last for an open range.
        if (!isdigit(static_cast<unsigned char>(**p)))
            return false;
        uint64_t v = 0;
        for (; isdigit(static_cast<unsigned char>(**p)); ++*p)
            v = v > (static_cast<uint64_t>(INT64_MAX) - 9) / 10 ? static_cast<uint64_t>(INT64_MAX)
                                                                 : v * 10 + static_cast<uint64_t>(**p - '0');
        *out = v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
        return true;
    };
    const char *p = blanks(text);
    if (!number(&p, first))
        return -1;
    p = blanks(p);
    if (*p++ != '-')
        return -1;
    p = blanks(p);
    // "500-999" counts 2 and "500-" counts 1, while "500-9x" ends on the x and gives -1.
    const int count = number(&p, last) ? 2 : 1;
    return *blanks(p) == '\0' ? count : -1;
}

// A request's state, released on every path.
struct Request {
    std::string path;
    std::string fileName;
    VirtualFileInfo info = {};
    WebMediaRow *row = nullptr;
    int rowFd = -1; // the row's file, opened once for the whole request
    DescriptionAlias alias;
    bool isAlias = false;

    Request() { info.fileLength = 0; }
    ~Request()
    {
        // The info strings are freed with ixml's function, so whatever fills them must allocate
        // them the matching way.
        ixmlFreeDOMString(info.contentType);
        ixmlFreeDOMString(info.featuresValue);
        if (rowFd >= 0)
            close(rowFd);
        free(row);
        if (isAlias)
            releaseAlias(&alias);
    }
    // A copy would close the file, free the row and release the alias twice.
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    void resetInfo()
    {
        // Frees the strings of the first lookup before the next one writes over their pointers.
        ixmlFreeDOMString(info.contentType);
        ixmlFreeDOMString(info.featuresValue);
        info = {};
    }
};

// Step 4: which kind of document the path names. 0 or the status code.
int classify(Request *r, ResponsePlan *plan)
{
    // Asked first, so a virtual directory takes precedence over an alias of the same path.
    if (UpnpIsInVirtualDir(r->path.c_str())) {
        plan->isVirtualFile = 1;
        r->fileName = r->path;
        return 0;
    }
    if (holdAliasFor(r->path.c_str(), &r->alias)) {
        r->isAlias = true;
        // The size is filled in here because describeFile returns at once for an alias.
        r->info.fileLength = static_cast<int64_t>(r->alias.document.length);
        r->info.isReadable = 1;
        r->info.isDirectory = 0;
        r->info.lastModified = r->alias.lastModified;
        // Cloned although the text is constant, because the Request's destructor frees it.
        r->info.contentType = ixmlCloneDOMString("text/xml");
        return r->info.contentType ? 0 : 500;
    }
    char *realPath = UpnpCopyVirtualDirRealPath(r->path.c_str());
    if (!realPath)
        return 404; // nothing here serves that path
    // The rest of the path names a file in the directory itself: it may not lead elsewhere
    // (the query part, where it lies, is not cleaned of "..").
    if (r->path.size() > 6 && r->path.find('/', 6) != std::string::npos) {
        free(realPath);
        return 403;
    }
    try {
        r->fileName = realPath;
        // The first six characters of the path are replaced by the real directory; a path no
        // longer than that names the directory itself.
        r->fileName += r->path.size() > 6 ? r->path.substr(6) : std::string();
    } catch (const std::bad_alloc &) {
        free(realPath);
        return 500;
    }
    free(realPath);
    return 0;
}

int fileInfo(Request *r, const ResponsePlan *plan, const char *name)
{
    // Without a get_info callback a virtual file counts as not found.
    if (plan->isVirtualFile)
        return virtualDirCallback.get_info ? virtualDirCallback.get_info(name, &r->info) : -1;
    return get_file_info(name, &r->info);
}

// Step 5: what is known of the file. 0 or the status code.
int describeFile(Request *r, HttpMessage *req, ResponsePlan *plan)
{
    if (r->isAlias)
        return 0;
    const char *name = r->fileName.c_str();
    if (plan->isVirtualFile) {
        // One read of the database per request: the body sender takes the row and its open
        // file from the plan.
        if (char *key = web_server_media_key(name)) {
            // The key alone marks the lookup as done, even when no row comes back, so the body
            // sender can tell "no such row" from "not asked yet".
            r->row = web_server_media_row(key);
            plan->mediaLookedUp = 1;
            free(key);
        }
        if (r->row) {
            // Kept open until the Request ends, so the file checked here is the one sent even if
            // its path is replaced meanwhile.
            r->rowFd = open(r->row->fullPath, O_RDONLY | O_CLOEXEC);
            // A row whose file is gone is answered 404 before any header goes out.
            if (r->rowFd < 0) {
                // The hook hears of a missing file for GET requests of audio names only; a HEAD
                // gets the 404 without it.
                if (isGet(req) && isAudioName(name)) {
                    if (UpnpExportCallback callback = http_GetExpCallback())
                        callback(kExportFileMissing, const_cast<char *>(name));
                }
                return 404;
            }
            r->info.contentType = ixmlCloneDOMString(r->row->contentType);
            if (!r->info.contentType)
                return 500;
            struct stat st;
            if (fstat(r->rowFd, &st) == 0)
                r->info.lastModified = st.st_mtime;
            r->info.fileLength = r->row->size;
            r->info.isReadable = 1;
            // The plan only borrows the row and the descriptor; the Request frees and closes them.
            plan->mediaRow = r->row;
            plan->mediaFd = r->rowFd;
            return 0;
        }
    }
    if (fileInfo(r, plan, name) != 0)
        return 404;
    // A directory is answered by its index.html, tried once: "/web" becomes "/web/index.html". If
    // that is missing or again a directory, the answer is 404.
    if (r->info.isDirectory) {
        try {
            r->fileName += r->fileName.empty() || r->fileName.back() != '/' ? "/index.html" : "index.html";
        } catch (const std::bad_alloc &) {
            return 500;
        }
        r->resetInfo();
        if (fileInfo(r, plan, r->fileName.c_str()) != 0 || r->info.isDirectory)
            return 404;
    }
    return r->info.isReadable ? 0 : 403;
}

// Step 9: the header block for a GET or HEAD answer. 0 or UPNP_E_OUTOF_MEMORY.
int buildHeaders(membuffer *headers, int major, int minor, const Request &r, ResponsePlan *plan)
{
    const char *type = r.info.contentType ? r.info.contentType : "application/octet-stream";
    // the file's time, or no line when none is known
    char modified[80] = "";
    // A date that cannot be formatted drops the line instead of failing the answer.
    if (r.info.lastModified > 0 && http_FormatDate(modified, sizeof(modified), r.info.lastModified, "Last-Modified: ", "") != 0)
        modified[0] = '\0';
    // a body of known length is served in ranges: clients that seek ask for them only when told
    const char *ranges = r.info.fileLength >= 0 ? "Accept-Ranges: bytes" : "";
    // Ranged and chunked answers are built in one call and return early; the expect, transferMode,
    // contentFeatures and PlaySpeed lines below belong to plain 200 answers.
    if (plan->isRangeActive || plan->isChunkActive) {
        char features[200] = "";
        if (r.info.featuresValue)
            joinField(features, sizeof(features), "contentFeatures.dlna.org: ", r.info.featuresValue);
        char *block = UpnpCustomHTTPHeadersCopy();
        int rc;
        // The format letters take their arguments by position, so both must change together. The
        // chunked variants pass no length, since the size of each chunk is sent with the body.
        if (plan->isRangeActive && plan->isChunkActive)
            rc = http_MakeMessage(headers, major, minor, "RTGKLDAASAAXcsCc", 206, type, plan, plan, ranges, modified,
                                  features, block, "tarnivel", "");
        else if (plan->isRangeActive)
            rc = http_MakeMessage(headers, major, minor, "RNTGLDAASAAXcsCc", 206,
                                  static_cast<long long>(plan->readSendSize), type, plan, plan, ranges, modified,
                                  features, block, "tarnivel", "");
        else
            rc = http_MakeMessage(headers, major, minor, "RKTLDAASAAXcsCc", 200, type, plan, ranges, modified, features,
                                  block, "tarnivel", "");
        free(block);
        return rc;
    }
    // The cast to long long matters: the function is variadic and reads that type whatever int64_t
    // is on the platform.
    int rc = http_MakeMessage(headers, major, minor, "RNTLDAASXc", 200, static_cast<long long>(plan->readSendSize),
                              type, plan, ranges, modified, "tarnivel");
    char line[200];
    if (rc == 0 && plan->expectValue[0]) {
        joinField(line, 40, "expect: ", plan->expectValue);
        rc = http_MakeMessage(headers, major, minor, "E", line);
    }
    if (rc == 0 && plan->transferMode[0]) {
        joinField(line, 40, "transferMode.dlna.org: ", plan->transferMode);
        rc = http_MakeMessage(headers, major, minor, "M", line);
    }
    if (rc == 0 && plan->contentFeatures[0]) {
        // What the client sent only shows that it wants the line. The value comes from the row's
        // protocolInfo, from "DLNA." on; without a row no line is written.
        plan->contentFeatures[0] = '\0';
        const char *dlna = r.row ? strstr(r.row->protocolInfo, "DLNA.") : nullptr;
        if (dlna) {
            joinField(line, sizeof(line), "contentFeatures.dlna.org: ", dlna);
            rc = http_MakeMessage(headers, major, minor, "F", line);
        }
    }
    // Only an accepted speed of 0 or 1 is echoed. The initial 2 means no header came, and a
    // requested 2 gets no line either.
    if (rc == 0 && (plan->playSpeed == 0 || plan->playSpeed == 1)) {
        snprintf(line, sizeof(line), "PlaySpeed.dlna.org: speed=%d", plan->playSpeed);
        rc = http_MakeMessage(headers, major, minor, "P", line);
    }
    if (rc == 0)
        rc = http_MakeMessage(headers, major, minor, "Cc");
    return rc;
}

// Step 11 for the description: the document, or the ranged part of it.
void sendAlias(SocketInfo *info, int *timeout, const Request &r, const ResponsePlan *plan, const membuffer *headers,
               bool simpleGet)
{
    const char *doc = r.alias.document.buf;
    size_t length = r.alias.document.length;
    // The offset is checked against this document before the pointer moves; an offset equal to the
    // length leaves zero bytes, not a stray read.
    if (plan->isRangeActive && plan->rangeOffset >= 0 && static_cast<size_t>(plan->rangeOffset) <= length) {
        doc += plan->rangeOffset;
        const size_t rest = length - static_cast<size_t>(plan->rangeOffset);
        length = static_cast<uint64_t>(plan->readSendSize) < rest ? static_cast<size_t>(plan->readSendSize) : rest;
    }
    // A request line without a version gets the bare body, with no header block.
    if (simpleGet)
        http_SendMessage(info, timeout, "b", doc, length);
    else
        http_SendMessage(info, timeout, "bb", headers->buf, headers->length, doc, length);
}

} // namespace

int web_server_init(void)
{
    // A second call changes nothing; initialising the buffers again would lose what they hold.
    if (bWebServerState == 1)
        return 0;
    std::call_once(gMediaTypeListBuilt, buildMediaTypeList);
    membuffer_init(&gDocumentRootDir);
    {
        std::lock_guard lock(gWebMutex);
        membuffer_init(&gAliasDoc.name);
        membuffer_init(&gAliasDoc.document);
        gAliasDoc.holders = nullptr;
        gAliasSet = false;
    }
    bWebServerState = 1;
    return 0;
}

void web_server_destroy(void)
{
    if (bWebServerState != 1)
        return;
    membuffer_destroy(&gDocumentRootDir);
    {
        std::lock_guard lock(gWebMutex);
        // Gives up only the server's own hold; a request still sending the document frees it when
        // it ends.
        releaseAliasLocked(&gAliasDoc);
        gAliasSet = false;
    }
    bWebServerState = 0;
}

// Replaces the description document; a null name just removes it. With a name, alias_content
// belongs to this function: it is attached on success and freed on failure, so the caller must not
// touch it afterwards and it has to come from malloc.
int web_server_set_alias(const char *alias_name, char *alias_content, size_t alias_content_length,
                         time_t last_modified)
{
    {
        std::lock_guard lock(gWebMutex);
        releaseAliasLocked(&gAliasDoc);
        gAliasSet = false;
    }
    if (!alias_name)
        return 0;
    DescriptionAlias alias;
    membuffer_init(&alias.name);
    membuffer_init(&alias.document);
    alias.holders = static_cast<int *>(malloc(sizeof(int)));
    int rc = alias.holders ? 0 : UPNP_E_OUTOF_MEMORY;
    // Request paths start with '/', and holdAliasFor compares them exactly, so "desc.xml" is
    // stored as "/desc.xml".
    if (rc == 0 && alias_name[0] != '/')
        rc = membuffer_assign_str(&alias.name, "/");
    if (rc == 0)
        rc = membuffer_append_str(&alias.name, alias_name);
    if (rc != 0) {
        membuffer_destroy(&alias.name);
        free(alias.holders);
        free(alias_content);
        return UPNP_E_OUTOF_MEMORY;
    }
    // Attached without copying, and only after everything that can fail, so the error path above
    // can free the content directly.
    membuffer_attach(&alias.document, alias_content, alias_content_length);
    alias.lastModified = last_modified;
    *alias.holders = 1;
    std::lock_guard lock(gWebMutex);
    // Copies the struct but shares its buffers; the count of 1 set above is the hold that passes
    // to gAliasDoc.
    gAliasDoc = alias;
    gAliasSet = true;
    return 0;
}

int web_server_set_root_dir(const char *root_dir)
{
    int rc = membuffer_assign_str(&gDocumentRootDir, root_dir);
    if (rc != 0)
        return rc;
    // Drops one trailing slash: "/srv/www/" is stored as "/srv/www". An empty directory is left
    // alone.
    if (gDocumentRootDir.length > 0 && gDocumentRootDir.buf[gDocumentRootDir.length - 1] == '/')
        membuffer_delete(&gDocumentRootDir, gDocumentRootDir.length - 1, 1);
    return 0;
}

void http_SetExpCallback(UpnpExportCallback callback)
{
    std::lock_guard lock(gHookMutex);
    gExpCallback = callback;
}

UpnpExportCallback http_GetExpCallback(void)
{
    std::lock_guard lock(gHookMutex);
    return gExpCallback;
}

void web_server_set_media_lookup(const WebMediaLookup *lookup)
{
    std::lock_guard lock(gHookMutex);
    // Stored by value, so the caller's struct need not live on; null clears both functions.
    gMediaLookup = lookup ? *lookup : WebMediaLookup{};
}

void web_server_set_description_gate(WebAccessGate gate)
{
    std::lock_guard lock(gHookMutex);
    gDescriptionGate = gate;
}

void web_server_set_request_gate(WebAccessGate gate)
{
    std::lock_guard lock(gHookMutex);
    gRequestGate = gate;
}

// Returns 1 and the registered cookie, or 0 with *cookie untouched. The cookie is read under the
// handle lock because the handle could go away once it is released.
int get_device_handle_info(int addressFamily, void **cookie)
{
    HandleLock();
    int device = -1;
    HandleInfo *info = nullptr;
    const bool found = GetDeviceHandleInfo(addressFamily, &device, &info) == HND_DEVICE && info;
    if (found)
        *cookie = info->Cookie;
    HandleUnlock();
    return found ? 1 : 0;
}

char *web_server_media_key(const char *path)
{
    static const char kPrefix[] = "/DLNA/";
    if (!path || strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0)
        return nullptr;
    const char *start = path + sizeof(kPrefix) - 1;
    // The key ends at the first dot or slash: "/DLNA/abc12.mp3" gives "abc12". The caller frees
    // the result.
    const size_t n = strcspn(start, "./");
    return str_alloc(start, n);
}

int web_server_media_count(const char *key)
{
    WebMediaLookup lookup;
    {
        std::lock_guard lock(gHookMutex);
        lookup = gMediaLookup;
    }
    return lookup.count ? lookup.count(key) : 0;
}

// The row passes to the caller, who releases it with free(), as the Request does; null when no
// hook is set or nothing is found.
WebMediaRow *web_server_media_row(const char *key)
{
    WebMediaLookup lookup;
    {
        std::lock_guard lock(gHookMutex);
        lookup = gMediaLookup;
    }
    return lookup.row ? lookup.row(key) : nullptr;
}

// Finds pattern regardless of case and returns a place in the original text. Running out of memory
// looks the same as not found.
const char *StrStr(const char *text, const char *pattern)
{
    if (!text || !pattern)
        return nullptr;
    char *t = strdup(text);
    char *p = strdup(pattern);
    const char *found = nullptr;
    if (t && p) {
        for (char *c = t; *c; ++c)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
        for (char *c = p; *c; ++c)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
        if (const char *at = strstr(t, p))
            found = text + (at - t);
    }
    free(t);
    free(p);
    return found;
}

// Milliseconds of wall time: it jumps when the system clock is set, so a difference of two
// readings can be negative.
int64_t getTickCount1(void)
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Rewrites contentFeatures as a complete header line made of the leading known items, or empties
// it. "DLNA.ORG_OP=01;foo;DLNA.ORG_CI=0" keeps only "DLNA.ORG_OP=01", since the first unknown item
// ends the scan.
int ValidateContentFeaturesItem(ResponsePlan *plan)
{
    static const char *const kValid[] = {"DLNA.ORG_PN", "DLNA.ORG_OP", "DLNA.ORG_PS", "DLNA.ORG_CI",
                                         "DLNA.ORG_FLAGS"};
    char kept[sizeof(plan->contentFeatures)] = "";
    size_t keptLength = 0;
    const char *item = plan->contentFeatures;
    while (*item) {
        const size_t n = strcspn(item, ";");
        bool valid = false;
        for (const char *prefix : kValid)
            valid = valid || strncmp(item, prefix, strlen(prefix)) == 0;
        if (!valid)
            break;
        // The separator is added between items only. kept has the size of the source field and
        // never takes more than was read, so it cannot overflow.
        if (keptLength > 0)
            kept[keptLength++] = ';';
        memcpy(kept + keptLength, item, n);
        keptLength += n;
        kept[keptLength] = '\0';
        item += n;
        if (*item == ';')
            ++item;
    }
    plan->contentFeatures[0] = '\0';
    if (keptLength > 0)
        joinField(plan->contentFeatures, sizeof(plan->contentFeatures), "contentFeatures.dlna.org: ", kept);
    return 0;
}

int web_server_apply_range(const char *value, int64_t fileLength, ResponsePlan *plan)
{
    // Starts from the whole file; offset and size change only after the range has passed every
    // check.
    plan->isRangeActive = 1;
    plan->readSendSize = fileLength;
    plan->rangeOffset = 0;
    if (!StrStr(value, "bytes") || !strchr(value, '=')) {
        plan->isRangeActive = 0;
        return 400;
    }
    // An empty file has no first byte, so no range of it can be met.
    if (fileLength == 0)
        return 416;
    char text[128];
    copyField(text, sizeof(text), strchr(value, '=') + 1);
    // Only the first of several ranges is used: "0-99,200-299" is served as "0-99".
    text[strcspn(text, ",")] = '\0';
    if (!strchr(text, '-'))
        return 400;
    int64_t first = -1, last = -1;
    const char *spec = text;
    while (*spec == ' ' || *spec == '\t')
        ++spec;
    if (*spec == '-') {
        // A suffix range: the last N bytes (all of a shorter file).
        int64_t suffix = -1;
        char lead[130];
        // A leading 0 turns "-200" into "0-200", so the same reader can parse it; a lone "-"
        // yields one number and is refused.
        snprintf(lead, sizeof(lead), "0%s", spec);
        if (readTwoNumbers(lead, &first, &suffix) != 2) {
            plan->isRangeActive = 0;
            return 400;
        }
        if (suffix == 0) // nothing asked for
            return 416;
        if (fileLength >= 0) {
            // For 1000 bytes "-200" gives 800 to 999, and "-5000" starts at 0.
            first = suffix >= fileLength ? 0 : fileLength - suffix;
            last = fileLength - 1;
        }
    } else {
        // For "500-" last stays -1. Read as unsigned below, it is the largest value, so it passes
        // the order check and is cut to the end of the file: 500 to 999 of 1000 bytes.
        if (readTwoNumbers(spec, &first, &last) < 0)
            return 400;
    }
    // A length that is not known (negative: a body sent to its end) has no end to count a range
    // from; the range is not honoured and the whole body goes out, as HTTP allows.
    if (fileLength < 0) {
        plan->isRangeActive = 0;
        return 0;
    }
    const auto length = static_cast<uint64_t>(fileLength);
    // A first byte at the end leaves nothing to send; so does a last byte before the first.
    if (static_cast<uint64_t>(first) >= length)
        return 416;
    if (static_cast<uint64_t>(last) < static_cast<uint64_t>(first)) {
        plan->isRangeActive = 0;
        return 416;
    }
    if (static_cast<uint64_t>(last) >= length)
        last = fileLength - 1;
    plan->rangeOffset = first;
    snprintf(plan->rangeStartText, sizeof(plan->rangeStartText), "%lld\r\n", static_cast<long long>(first));
    // Both ends are included, hence the + 1: 500 to 999 is 500 bytes, announced as "bytes
    // 500-999/1000".
    plan->readSendSize = last - first + 1;
    snprintf(plan->rangeHeader, sizeof(plan->rangeHeader), "CONTENT-RANGE: bytes %lld-%lld/%lld\r\n",
             static_cast<long long>(first), static_cast<long long>(last), static_cast<long long>(fileLength));
    return 0;
}

// Reads each header into the plan and stops at the first that yields a status. fileLength must be
// known by now because a Range header is resolved on the spot.
int web_server_scan_headers(HttpMessage *req, int64_t fileLength, ResponsePlan *plan)
{
    plan->readSendSize = fileLength;
    size_t workSize = 180;
    // Header values are counted, not terminated, so each is copied here with a NUL before the
    // string functions see it. The buffer grows to the longest value and is reused.
    char *work = static_cast<char *>(malloc(workSize));
    if (!work)
        return 500;
    int status = 0;
    for (ListNode *node = ListHead(&req->headers); node && status == 0; node = ListNext(&req->headers, node)) {
        auto *header = static_cast<HttpHeader *>(node->item);
        const size_t length = header->value.buf ? strnlen(header->value.buf, header->value.length) : 0;
        if (length + 1 > workSize) {
            // Assigned to work only on success; on failure the old block is still valid and is
            // freed at the end.
            char *grown = static_cast<char *>(realloc(work, length + 1));
            if (!grown) {
                status = 500;
                break;
            }
            work = grown;
            workSize = length + 1;
        }
        if (length)
            memcpy(work, header->value.buf, length);
        work[length] = '\0';
        switch (header->name_id) {
        case HDR_CONTENT_LENGTH:
            plan->recvWriteSize = atoi(work);
            break;
        case HDR_HOST:
            copyField(plan->host, sizeof(plan->host), work);
            break;
        case HDR_TRANSFER_ENCODING:
            if (strstr(work, "chunked"))
                plan->requestChunked = 1;
            break;
        case HDR_USER_AGENT:
            copyField(plan->userAgent, sizeof(plan->userAgent), work);
            break;
        case HDR_ACCEPT_LANGUAGE:
            copyField(plan->acceptLanguage, sizeof(plan->acceptLanguage), work);
            break;
        case HDR_RANGE:
            status = web_server_apply_range(work, fileLength, plan);
            break;
        case HDR_TE:
            plan->isChunkActive = 1;
            if (length > 4 && StrStr(work, "trailers"))
                plan->isTrailers = 1;
            break;
        case HDR_EXPECT:
            copyField(plan->expectValue, sizeof(plan->expectValue), work);
            break;
        case HDR_DLNA_TRANSFERMODE:
            copyField(plan->transferMode, sizeof(plan->transferMode), work);
            break;
        case HDR_DLNA_CONTENTFEATURES:
            copyField(plan->contentFeatures, sizeof(plan->contentFeatures), work);
            ValidateContentFeaturesItem(plan);
            break;
        case HDR_DLNA_TIMESEEKRANGE:
            copyField(plan->timeSeekRange, sizeof(plan->timeSeekRange), work);
            break;
        case HDR_DLNA_PLAYSPEED:
            // -1 marks a malformed value and -2 a speed outside 0 to 2; web_server_check_plan
            // turns them into 400 and 406. "speed=1" gives 1, "speed=5" gives -2.
            if (!strstr(work, "speed=") || strcmp(work, "speed=INVALID") == 0) {
                plan->playSpeed = -1;
            } else {
                const long speed = length > 6 ? strtol(work + 6, nullptr, 10) : 0;
                plan->playSpeed = speed >= 0 && speed <= 2 ? static_cast<int>(speed) : -2;
            }
            break;
        case HDR_UNKNOWN: {
            const char *name = header->name_buf.buf ? header->name_buf.buf : "";
            // Here only a filled field counts, as buildHeaders replaces the text. The other branch
            // keeps name and value, because web_server_check_plan looks for the value 2 in them.
            if (strstr(name, "getContentFeatures.dlna.org") || strstr(name, "GETCONTENTFEATURES.DLNA.ORG"))
                copyField(plan->contentFeatures, sizeof(plan->contentFeatures), name);
            else if (strstr(name, "contentFeatures.dlna.org") || strstr(name, "CONTENTFEATURES.DLNA.ORG"))
                snprintf(plan->contentFeatures, sizeof(plan->contentFeatures), "%s: %s", name, work);
            break;
        }
        default:
            break;
        }
    }
    free(work);
    return status;
}

// Refuses what the headers alone rule out, before any body is sent. The order decides the code
// when several apply: a bad speed wins over a missing host.
int web_server_check_plan(const ResponsePlan *plan, int simpleGet)
{
    if (plan->playSpeed == -1)
        return 400;
    if (plan->playSpeed == -2)
        return 406;
    // A request line without version carries no headers at all.
    if (!simpleGet && (plan->host[0] == '\0' || strcmp(plan->host, " ") == 0))
        return 400;
    // Matches a contentFeatures header whose value begins with 2, in the "name: value" form the
    // scan stores.
    if (strstr(plan->contentFeatures, "contentFeatures.dlna.org: 2"))
        return 400;
    if (plan->timeSeekRange[0])
        return 406;
    return 0;
}

// Fills info for a file or directory and returns 0. On success contentType is allocated and the
// caller frees it; a failed stat or another kind of file gives -1 with info untouched.
int get_file_info(const char *filename, VirtualFileInfo *info)
{
    struct stat st;
    if (!filename || stat(filename, &st) != 0)
        return -1;
    // Checked before the fopen below, which could block on a FIFO.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return -1;
    info->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    info->isReadable = 0;
    // Readability is found by opening the file, so it reflects the rights of this process and not
    // just the mode bits.
    if (FILE *fp = fopen(filename, "rb")) {
        info->isReadable = 1;
        fclose(fp);
    }
    info->fileLength = static_cast<int64_t>(st.st_size);
    info->lastModified = st.st_mtime;
    info->featuresValue = nullptr;
    const char *dot = strrchr(filename, '.');
    // Only the text after the last dot counts: "a.tar.gz" is looked up as "gz", is not in the list
    // and gets the default type.
    const MediaType *type = dot ? findMediaType(dot + 1) : nullptr;
    char text[128];
    if (type)
        snprintf(text, sizeof(text), "%s/%s", type->type, type->subtype);
    else
        snprintf(text, sizeof(text), "%s", "application/octet-stream");
    info->contentType = ixmlCloneDOMString(text);
    return info->contentType ? 0 : UPNP_E_OUTOF_MEMORY;
}

bool web_server_waits_bounded(const HttpMessage *req)
{
    // The raw message is counted, so memmem is used instead of strstr; 13 is the length of the
    // text searched for.
    return req->msg.buf && memmem(req->msg.buf, req->msg.length, "PLAYSTATION 3", 13);
}

// The steps build on each other: the path gives the kind of document, the kind its length, the
// length the range, and all of them the headers. Each failure before that answers with its status
// code and ends the request; the Request's destructor then releases what was gathered.
void web_server_callback(HttpParser *parser, HttpMessage *req, SocketInfo *info)
{
    int major = 1, minor = 1;
    http_CalcResponseVersion(req->major_version, req->minor_version, &major, &minor);
    int timeout = web_server_waits_bounded(req) ? kTimeoutPlaystation : kTimeoutForever;
    const bool simpleGet = req->method == HTTPMETHOD_SIMPLEGET;

    Request r;
    ResponsePlan plan = {};
    // 2 stands for "no speed header" and must be set before the scan, because 0 is a real speed.
    plan.playSpeed = 2;
    auto fail = [&](int code) { http_SendStatusResponse(info, code, req->major_version, req->minor_version); };

    int status = requestPath(req, &r.path);
    if (status == 0 && gDenyAccessVFS == 1)
        status = 405;
    if (status == 0)
        status = classify(&r, &plan);
    if (status != 0)
        return fail(status);
    // The block list holds for everything; the description document has its own gate below.
    if (!(r.isAlias && isGet(req))) {
        if (WebAccessGate requestGate = gate(&gRequestGate)) {
            // Read directly from the request, since the plan's userAgent is filled only by the
            // later header scan.
            const std::string agent = headerValue(req, HDR_USER_AGENT);
            if (!requestGate(info, agent.c_str()))
                return fail(403);
        }
    }
    // An upload names a target that need not exist yet, so a POST is not looked up.
    if (req->method != HTTPMETHOD_POST && (status = describeFile(&r, req, &plan)) != 0)
        return fail(status);
    if ((status = web_server_scan_headers(req, r.info.fileLength, &plan)) != 0)
        return fail(status);
    if ((status = web_server_check_plan(&plan, simpleGet)) != 0)
        return fail(status);
    if (req->method == HTTPMETHOD_POST)
        return web_server_upload(parser, info, &plan, r.fileName.c_str());
    // A body of unknown length can only be delimited by chunks, which came with HTTP/1.1; older
    // clients get 406.
    if (plan.isVirtualFile && r.info.fileLength == UPNP_FILE_LENGTH_UNKNOWN) {
        if (major == 1 && minor == 1)
            plan.isChunkActive = 1;
        else
            return fail(406);
    }

    membuffer headers;
    membuffer_init(&headers);
    if (buildHeaders(&headers, major, minor, r, &plan) != 0)
        return fail(500);
    // A HEAD gets the same header block as the GET, without a body. For the description it has
    // already passed the request gate, so the description gate is asked only for a body.
    if (req->method == HTTPMETHOD_HEAD) {
        http_SendMessage(info, &timeout, "b", headers.buf, headers.length);
    } else if (r.isAlias) {
        if (WebAccessGate descriptionGate = gate(&gDescriptionGate)) {
            if (!descriptionGate(info, plan.userAgent)) {
                membuffer_destroy(&headers);
                // A refusal sends nothing from here; the code is only left in the request.
                req->status_code = 401;
                return;
            }
        }
        sendAlias(info, &timeout, r, &plan, &headers, simpleGet);
    } else if (simpleGet) {
        http_SendMessage(info, &timeout, "If", &plan, r.fileName.c_str());
    } else {
        // The plan goes along with the file name, so the sender knows the offset, the size and the
        // already open descriptor.
        http_SendMessage(info, &timeout, "Ibf", &plan, headers.buf, headers.length, r.fileName.c_str());
    }
    membuffer_destroy(&headers);
}
