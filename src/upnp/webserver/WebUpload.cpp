#include "upnp/webserver/WebServer.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/http/HttpMessage.h"

#include <ixml.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct UploadEntry {
    std::string key;
    std::string fileName;
    std::string folder;
    sockaddr_storage owner; // family AF_UNSPEC: anybody
    int64_t announcedSize;
};

// Guards the queue, the gate, the callback and the limits.
std::mutex gUploadMutex;
std::vector<UploadEntry> gFileNameQueue;
WebAccessGate gUploadGate = nullptr;
UpnpUploadFinishCallback gUploadFinishCallback = nullptr;
void *gUploadFinishContext = nullptr;

constexpr WebUploadLimits kDefaultUploadLimits = {0x7FFFFFFFu, 600, 1000};
WebUploadLimits gUploadLimits = kDefaultUploadLimits;

const size_t kBlockSize = 1024;
const size_t kMaxIndexLength = 6;
// What a refusal reads away of a body still on its way, at most, and for how long.
const size_t kDrainBytes = 1024 * 1024;
const int kDrainMs = 1000;
// The characters a second attempt replaces when the file system refuses a name.
const char kRefusedCharacters[] = "\"$&'*/<>?";

bool sameAddress(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in &>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in &>(b).sin_addr.s_addr;
    if (a.ss_family == AF_INET6)
        return memcmp(&reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr,
                      &reinterpret_cast<const sockaddr_in6 &>(b).sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

// Takes the entry of the index out of the queue for the requester: 0, 500 when the index is
// unknown, 403 when another address announced it (the entry then stays for its owner).
int takeEntry(const char *key, const sockaddr_storage &requester, UploadEntry *out)
{
    std::lock_guard lock(gUploadMutex);
    for (auto it = gFileNameQueue.begin(); it != gFileNameQueue.end(); ++it) {
        if (it->key != key)
            continue;
        if (it->owner.ss_family != AF_UNSPEC && !sameAddress(it->owner, requester))
            return 403;
        *out = std::move(*it);
        gFileNameQueue.erase(it);
        return 0;
    }
    return 500;
}

WebUploadLimits currentLimits()
{
    std::lock_guard lock(gUploadMutex);
    return gUploadLimits;
}

// The name part of the target when it lies directly in the folder and names a plain file: no
// further "/", no control byte, neither "." nor ".." nor any other name with a leading dot.
bool nameInFolder(const UploadEntry &entry, std::string *name)
{
    std::string folder = entry.folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (folder.empty() || entry.fileName.compare(0, prefix.size(), prefix) != 0)
        return false;
    *name = entry.fileName.substr(prefix.size());
    if (name->empty() || (*name)[0] == '.' || name->find('/') != std::string::npos)
        return false;
    for (const char c : *name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The open target. The folder is opened once and the file created relative to it, so the file
// lands in that folder whatever the name's text or a link on the way would say.
struct Target {
    int dirFd = -1;
    int fd = -1;
    std::string name; // as created
    std::string path;

    ~Target()
    {
        if (fd >= 0)
            close(fd);
        if (dirFd >= 0)
            close(dirFd);
    }
    void closeFile()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    void remove()
    {
        closeFile();
        if (dirFd >= 0 && !name.empty())
            unlinkat(dirFd, name.c_str(), 0);
    }
};

// 0, 403 (the target lies outside its folder), 401 (it cannot be created).
int openTarget(const UploadEntry &entry, Target *t)
{
    std::string name;
    if (!nameInFolder(entry, &name))
        return 403;
    t->dirFd = open(entry.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (t->dirFd < 0)
        return 401;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    t->fd = openat(t->dirFd, name.c_str(), flags, 0644);
    if (t->fd < 0) {
        std::string replaced = name;
        for (char &c : replaced)
            if (strchr(kRefusedCharacters, c))
                c = '_';
        if (replaced != name) {
            name = replaced;
            t->fd = openat(t->dirFd, name.c_str(), flags, 0644);
        }
    }
    if (t->fd < 0)
        return 401;
    t->name = name;
    std::string folder = entry.folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    t->path = (folder == "/" ? folder : folder + "/") + name;
    return 0;
}

bool writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The DLNA lines of the answer (each with its line end), at most 1023 bytes; *code becomes 404
// when the request asked for the features of a file the file system does not know.
std::string dlnaLines(const ResponsePlan *plan, const char *fileName, int *code)
{
    std::string lines;
    auto add = [&](const std::string &line) {
        if (lines.size() + line.size() + 2 <= 1023)
            lines += line + "\r\n";
    };
    if (plan->expectValue[0])
        add(std::string("expect: ") + plan->expectValue);
    if (plan->transferMode[0])
        add(std::string("transferMode.dlna.org: ") + plan->transferMode);
    static const char kAsk[] = "getcontentFeatures.dlna.org";
    if (strncasecmp(plan->contentFeatures, kAsk, sizeof(kAsk) - 1) == 0) {
        VirtualFileInfo info = {};
        if (virtualDirCallback.get_info && virtualDirCallback.get_info(fileName, &info) == 0) {
            if (info.featuresValue)
                add(std::string("contentFeatures.dlna.org: ") + info.featuresValue);
        } else {
            *code = 404;
        }
        ixmlFreeDOMString(info.contentType);
        ixmlFreeDOMString(info.featuresValue);
    } else if (plan->contentFeatures[0]) {
        add(plan->contentFeatures);
    }
    if (plan->playSpeed == 0 || plan->playSpeed == 1)
        add("PlaySpeed.dlna.org: speed=" + std::to_string(plan->playSpeed));
    return lines;
}

void answer(SocketInfo *info, int code, const ResponsePlan *plan, const char *fileName)
{
    const std::string lines = dlnaLines(plan, fileName, &code);
    char *block = UpnpCustomHTTPHeadersCopy();
    membuffer buf;
    membuffer_init(&buf);
    if (http_MakeMessage(&buf, 1, 1, "RTSAXcsCc", code, "text/html", block, "tarnivel", lines.c_str()) == 0) {
        int timeout = HTTP_DEFAULT_TIMEOUT;
        http_SendMessage(info, &timeout, "b", buf.buf, buf.length);
    }
    membuffer_destroy(&buf);
    free(block);
}

// A refusal while the peer may still be sending: the rest of the body is read away (bounded
// in bytes and time) so that closing with unread data does not reset the connection before
// the peer has read the answer.
void refuse(SocketInfo *info, int code, const ResponsePlan *plan, const char *fileName)
{
    answer(info, code, plan, fileName);
    shutdown(info->socket, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    char buf[4096];
    for (size_t left = kDrainBytes; left > 0;) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count();
        pollfd pfd = {info->socket, POLLIN, 0};
        if (remaining <= 0 || poll(&pfd, 1, static_cast<int>(remaining)) != 1)
            return;
        const ssize_t n = recv(info->socket, buf, left < sizeof(buf) ? left : sizeof(buf), 0);
        if (n <= 0)
            return;
        left -= static_cast<size_t>(n);
    }
}

void sendContinue(SocketInfo *info)
{
    membuffer buf;
    membuffer_init(&buf);
    if (http_MakeMessage(&buf, 1, 1, "RTSc", 100, "text/html") == 0) {
        int timeout = HTTP_DEFAULT_TIMEOUT;
        http_SendMessage(info, &timeout, "b", buf.buf, buf.length);
    }
    membuffer_destroy(&buf);
}

void reportFinished(int status, uint64_t written, const std::string &path)
{
    UpnpUploadFinishCallback callback;
    void *context;
    {
        std::lock_guard lock(gUploadMutex);
        callback = gUploadFinishCallback;
        context = gUploadFinishContext;
    }
    if (callback)
        callback(status, written, path.c_str(), context);
}

// Reads the body into the target: 0, 400 (malformed, or the peer closed early), 413 (over
// maxBody), 500 (the connection failed, a write failed, or memory ran out).
int receiveBody(HttpParser *parser, SocketInfo *info, int fd, uint64_t maxBody, int readTimeout,
                uint64_t *written)
{
    const bool chunked = parser_entity_is_chunked(parser);
    const uint64_t declared = chunked ? 0 : parser->content_length;
    UpnpUploadCurrentSizeUpdate(0, 0);
    char buf[kBlockSize];
    for (;;) {
        size_t have = parser_buffered_entity(parser);
        // Bytes past the declared length are not part of the body.
        if (!chunked && have > declared - *written)
            have = static_cast<size_t>(declared - *written);
        if (have > 0) {
            if (*written + have > maxBody)
                return 413;
            const char *start = parser->msg.msg.buf + parser->entity_start_position;
            if (!writeAll(fd, start, have))
                return 500;
            *written += have;
            parser->uploadWritten = *written;
            parser_discard_entity(parser, have);
            UpnpUploadCurrentSizeUpdate(*written, declared);
            continue;
        }
        if (chunked ? parser->position == POS_COMPLETE : *written >= declared)
            return 0;
        size_t want = sizeof(buf);
        if (!chunked && declared - *written < want)
            want = static_cast<size_t>(declared - *written);
        int timeout = readTimeout;
        const int n = sock_read(info, buf, want, &timeout);
        if (n < 0)
            return 500;
        if (n == 0)
            return 400;
        const parse_status_t status = parser_append(parser, buf, static_cast<size_t>(n));
        if (status == PARSE_FAILURE)
            return parser->http_error_code == 500 ? 500 : 400;
    }
}

} // namespace

int web_server_queue_upload(const WebUploadEntry *entry)
{
    if (!entry || !entry->fileName || !*entry->fileName || !entry->key || !*entry->key)
        return UPNP_E_INVALID_PARAM;
    try {
        UploadEntry e;
        e.key = entry->key;
        e.fileName = entry->fileName;
        if (entry->folder) {
            e.folder = entry->folder;
        } else {
            const size_t slash = e.fileName.rfind('/');
            e.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : e.fileName.substr(0, slash);
        }
        memset(&e.owner, 0, sizeof(e.owner));
        if (entry->owner)
            e.owner = *entry->owner;
        e.announcedSize = entry->announcedSize;
        std::lock_guard lock(gUploadMutex);
        // A new announcement under an index still queued replaces the old one: a POST to the
        // index is meant for the object announced last.
        for (auto it = gFileNameQueue.begin(); it != gFileNameQueue.end(); ++it) {
            if (it->key == e.key) {
                gFileNameQueue.erase(it);
                break;
            }
        }
        gFileNameQueue.push_back(std::move(e));
    } catch (const std::bad_alloc &) {
        return UPNP_E_OUTOF_MEMORY;
    }
    return 0;
}

char *web_server_take_upload_file(const char *key)
{
    std::lock_guard lock(gUploadMutex);
    for (auto it = gFileNameQueue.begin(); it != gFileNameQueue.end(); ++it) {
        if (it->key == key) {
            char *name = strdup(it->fileName.c_str());
            gFileNameQueue.erase(it);
            return name;
        }
    }
    return nullptr;
}

void web_server_set_upload_limits(const WebUploadLimits *limits)
{
    const WebUploadLimits &l = limits ? *limits : kDefaultUploadLimits;
    std::lock_guard lock(gUploadMutex);
    gUploadLimits.maxBytes = l.maxBytes > 0 ? l.maxBytes : kDefaultUploadLimits.maxBytes;
    gUploadLimits.readTimeoutSeconds =
        l.readTimeoutSeconds > 0 ? l.readTimeoutSeconds : kDefaultUploadLimits.readTimeoutSeconds;
    gUploadLimits.settleMs = l.settleMs > 0 ? l.settleMs : kDefaultUploadLimits.settleMs;
}

void web_server_get_upload_limits(WebUploadLimits *limits)
{
    *limits = currentLimits();
}

void web_server_set_upload_gate(WebAccessGate gate)
{
    std::lock_guard lock(gUploadMutex);
    gUploadGate = gate;
}

void SetDLNAServerCallback(UpnpUploadFinishCallback callback, void *context)
{
    std::lock_guard lock(gUploadMutex);
    gUploadFinishCallback = callback;
    gUploadFinishContext = context;
}

void web_server_upload(HttpParser *parser, SocketInfo *info, ResponsePlan *plan, const char *fileName)
{
    // The files of an ordinary virtual directory are the server's published ones: never written.
    if (plan->isVirtualFile)
        return refuse(info, 500, plan, fileName);
    WebAccessGate gate;
    {
        std::lock_guard lock(gUploadMutex);
        gate = gUploadGate;
    }
    if (gate && !gate(info, plan->userAgent))
        return refuse(info, 403, plan, fileName);
    const char *index = strstr(fileName, "?idx=");
    if (!index || index[5] == '\0' || strlen(index + 5) > kMaxIndexLength)
        return refuse(info, 500, plan, fileName);
    UploadEntry entry;
    const int taken = takeEntry(index + 5, info->foreign_sockaddr, &entry);
    if (taken != 0)
        return refuse(info, taken, plan, fileName);
    UpnpCancelUploadAutoDestroy();
    // From here on the index is used up; a failed upload lets the watchdog run again, whose
    // expiry clears what the announcement left.
    auto failed = [&](int code) {
        UpnpUploadAutoDestroyRestartWithNoHandle();
        refuse(info, code, plan, fileName);
    };

    // The body is read here: the request was handed over once its headers were complete.
    parser->position = POS_ENTITY;
    parser->ent_position = ENTREAD_DETERMINE_READ_METHOD;
    parser->isUpload = 1;
    parser->uploadWritten = 0;
    if (parser_parse(parser) == PARSE_FAILURE)
        return failed(400);
    const WebUploadLimits limits = currentLimits();
    uint64_t maxBody = limits.maxBytes;
    if (entry.announcedSize > 0 && static_cast<uint64_t>(entry.announcedSize) < maxBody)
        maxBody = static_cast<uint64_t>(entry.announcedSize);
    if (!parser_entity_is_chunked(parser) && parser->content_length > maxBody)
        return failed(413);

    Target target;
    const int opened = openTarget(entry, &target);
    if (opened != 0)
        return failed(opened);
    if (plan->expectValue[0])
        sendContinue(info);
    uint64_t written = 0;
    const int code = receiveBody(parser, info, target.fd, maxBody, limits.readTimeoutSeconds, &written);
    if (code == 413)
        target.remove();
    else
        target.closeFile();
    if (code != 0) {
        reportFinished(0, written, target.path);
        return failed(code);
    }
    reportFinished(1, written, target.path);
    usleep(static_cast<useconds_t>(limits.settleMs) * 1000);
    answer(info, 200, plan, fileName);
}
