#include "upnp/webserver/WebServer.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/http/HttpMessage.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct DescriptionAlias {
    membuffer name;
    membuffer document;
    time_t lastModified = 0;
    int *holders = nullptr;
};

// Guards gAliasDoc and the hold counts of its copies.
std::mutex gWebMutex;
DescriptionAlias gAliasDoc;
bool gAliasSet = false;

std::mutex gHookMutex;
WebMediaLookup gMediaLookup = {};
UpnpExportCallback gExpCallback = nullptr;
WebDescriptionGate gDescriptionGate = nullptr;

struct UploadName {
    std::string key;
    std::string fileName;
};
std::mutex gUploadMutex;
std::vector<UploadName> gFileNameQueue;
std::string gCurrentUploadFile;

const int kTimeoutForever = 0;
const int kTimeoutPlaystation = 9999;

// Called with gWebMutex held.
void releaseAliasLocked(DescriptionAlias *alias)
{
    if (!alias->holders)
        return;
    if (--*alias->holders == 0) {
        membuffer_destroy(&alias->name);
        membuffer_destroy(&alias->document);
        free(alias->holders);
    }
    alias->holders = nullptr;
}

// A held copy of the alias when its name is exactly the path.
bool holdAliasFor(const char *path, DescriptionAlias *out)
{
    std::lock_guard lock(gWebMutex);
    if (!gAliasSet || !gAliasDoc.holders || strcmp(gAliasDoc.name.buf, path) != 0)
        return false;
    *out = gAliasDoc;
    ++*gAliasDoc.holders;
    return true;
}

void releaseAlias(DescriptionAlias *alias)
{
    std::lock_guard lock(gWebMutex);
    releaseAliasLocked(alias);
}

// The request path decoded and without dot segments, or the status code to answer.
int requestPath(HttpMessage *req, std::string *out)
{
    const size_t len = req->uri.pathquery.size;
    char *copy = str_alloc(req->uri.pathquery.buff, len);
    if (!copy)
        return 500;
    size_t size = len;
    remove_escaped_chars(copy, &size);
    copy[size] = '\0';
    const int rc = remove_dots(copy, size);
    if (rc != 0) {
        free(copy);
        return rc == UPNP_E_OUTOF_MEMORY ? 500 : 403;
    }
    if (copy[0] != '/') {
        free(copy);
        return 400;
    }
    out->assign(copy);
    free(copy);
    return 0;
}

std::string headerValue(HttpMessage *req, int id)
{
    memptr value;
    if (!httpmsg_find_hdr(req, id, &value) || !value.buf)
        return {};
    return std::string(value.buf, strnlen(value.buf, value.length));
}

void copyField(char *dest, size_t size, const std::string &src)
{
    const size_t n = src.size() < size - 1 ? src.size() : size - 1;
    memcpy(dest, src.data(), n);
    dest[n] = '\0';
}

} // namespace

int web_server_init(void)
{
    if (bWebServerState == 1)
        return 0;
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
        releaseAliasLocked(&gAliasDoc);
        gAliasSet = false;
    }
    bWebServerState = 0;
}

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
    membuffer_attach(&alias.document, alias_content, alias_content_length);
    alias.lastModified = last_modified;
    *alias.holders = 1;
    std::lock_guard lock(gWebMutex);
    gAliasDoc = alias;
    gAliasSet = true;
    return 0;
}

int web_server_set_root_dir(const char *root_dir)
{
    int rc = membuffer_assign_str(&gDocumentRootDir, root_dir);
    if (rc != 0)
        return rc;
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
    gMediaLookup = lookup ? *lookup : WebMediaLookup{};
}

void web_server_set_description_gate(WebDescriptionGate gate)
{
    std::lock_guard lock(gHookMutex);
    gDescriptionGate = gate;
}

char *web_server_media_key(const char *path)
{
    static const char kPrefix[] = "/DLNA/";
    if (!path || strncmp(path, kPrefix, sizeof(kPrefix) - 1) != 0)
        return nullptr;
    const char *start = path + sizeof(kPrefix) - 1;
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

char *web_server_media_full_path(const char *key)
{
    WebMediaLookup lookup;
    {
        std::lock_guard lock(gHookMutex);
        lookup = gMediaLookup;
    }
    return lookup.fullPath ? lookup.fullPath(key) : nullptr;
}

int web_server_queue_upload_file(const char *fileName, const char *key)
{
    std::lock_guard lock(gUploadMutex);
    try {
        gCurrentUploadFile = fileName;
        gFileNameQueue.push_back({key, fileName});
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

void web_server_callback(HttpParser *parser, HttpMessage *req, SocketInfo *info)
{
    int major = 1, minor = 1;
    http_CalcResponseVersion(req->major_version, req->minor_version, &major, &minor);
    int timeout = req->msg.buf && strstr(req->msg.buf, "PLAYSTATION 3") ? kTimeoutPlaystation : kTimeoutForever;

    std::string path;
    int status = requestPath(req, &path);
    if (status == 0 && gDenyAccessVFS == 1)
        status = 405;
    DescriptionAlias alias;
    const bool isAlias = status == 0 && holdAliasFor(path.c_str(), &alias);
    // Media and virtual-file requests are served by the media road; until it is in place
    // such a path matches nothing here.
    if (status == 0 && !isAlias)
        status = 500;
    ResponsePlan plan = {};
    plan.playSpeed = 2;
    if (status == 0) {
        copyField(plan.host, sizeof(plan.host), headerValue(req, HDR_HOST));
        copyField(plan.userAgent, sizeof(plan.userAgent), headerValue(req, HDR_USER_AGENT));
        copyField(plan.acceptLanguage, sizeof(plan.acceptLanguage), headerValue(req, HDR_ACCEPT_LANGUAGE));
        if (req->method != HTTPMETHOD_SIMPLEGET && (plan.host[0] == '\0' || strcmp(plan.host, " ") == 0))
            status = 400;
    }
    if (status != 0) {
        if (isAlias)
            releaseAlias(&alias);
        http_SendStatusResponse(info, status, req->major_version, req->minor_version);
        return;
    }
    plan.readSendSize = static_cast<int64_t>(alias.document.length);
    if (req->method != HTTPMETHOD_HEAD) {
        WebDescriptionGate gate;
        {
            std::lock_guard lock(gHookMutex);
            gate = gDescriptionGate;
        }
        if (gate && !gate(info, plan.userAgent)) {
            releaseAlias(&alias);
            req->status_code = 401;
            return;
        }
    }
    membuffer headers;
    membuffer_init(&headers);
    int rc = http_MakeMessage(&headers, major, minor, "RNTLDstcSXcCc", 200, static_cast<long long>(plan.readSendSize),
                              "text/xml", &plan, "Last-Modified: ", &alias.lastModified, "tarnivel");
    if (rc != 0) {
        releaseAlias(&alias);
        http_SendStatusResponse(info, 200, req->major_version, req->minor_version);
        return;
    }
    if (req->method == HTTPMETHOD_HEAD)
        http_SendMessage(info, &timeout, "b", headers.buf, headers.length);
    else if (req->method == HTTPMETHOD_SIMPLEGET)
        http_SendMessage(info, &timeout, "b", alias.document.buf, alias.document.length);
    else
        http_SendMessage(info, &timeout, "bb", headers.buf, headers.length, alias.document.buf,
                         alias.document.length);
    membuffer_destroy(&headers);
    releaseAlias(&alias);
}
