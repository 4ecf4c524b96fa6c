/*
 * Builds SOAP requests for services of listed devices and carries them out over TCP.
 * cpMakeSoapMessage turns a list entry into a complete HTTP text; cp_sendAction_task later takes
 * such a text from its record, runs the exchange and reports through the handle's callback. One
 * buffer holds first the request and then the answer, which is parsed into a DOM tree that lives
 * until the callback returns. CpDeviceList and CpInfo are shared, so values are copied out under
 * their locks, and the network and the callbacks are used with neither lock held.
 */
#include "remote/discovery/UpnpSoap.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMessageQueue.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

namespace {

struct ServiceVersion {
    const char *name;
    int32_t highest;
};
const ServiceVersion ServiceTypeVersion[] = {
    {"ContentDirectory", 1}, {"ConnectionManager", 1}, {"RenderingControl", 1},
    {"PrintEnhanced", 1},    {"AVTransport", 1},       {"PrintBasic", 1},
};

const char kEnvelopeStart[] = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Formats twice: the first snprintf only measures, the second writes. The string is one byte
// longer in between because snprintf also writes a NUL, which the resize cuts off again. An
// encoding error gives an empty string.
std::string format(const char *fmt, auto... args)
{
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n < 0)
        return {};
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(size_t(n));
    return out;
}

} // namespace

int32_t cpServiceTableVersion(const char *serviceType)
{
    if (!serviceType)
        return 0;
    // The name may stand anywhere in the type, so a full URN matches as well as the bare name; the
    // first matching row wins.
    for (const ServiceVersion &row : ServiceTypeVersion)
        if (std::strstr(serviceType, row.name))
            return row.highest;
    return 0;
}

int32_t cpMakeSoapMessage(int32_t handle, int32_t kind, int32_t deviceIndex, int32_t serviceIndex, const char *name,
                          const char *argName, const char *argValue, char **request)
{
    if (!request || !name || handle < 0 || handle >= UPNP_MAX_CP || deviceIndex < 0 || deviceIndex >= CP_MAX_DEVICES)
        return -1;
    *request = nullptr;
    char controlURL[CP_URL_MAX + 1];
    char serviceType[100];
    int32_t deviceVersion = 1;
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[deviceIndex];
    // Over-long texts are refused here because snprintf below would cut them silently and the
    // request would go to a wrong URL or service. A URL of 256 characters passes, one of 257 does
    // not.
    const bool ok = d.Valid != 0 && serviceIndex >= 0 && serviceIndex < d.numservice && d.services &&
                    std::strlen(d.services[serviceIndex].controlURL) < 257 &&
                    std::strlen(d.services[serviceIndex].serviceType) < 100;
    if (ok) {
        std::snprintf(controlURL, sizeof controlURL, "%s", d.services[serviceIndex].controlURL);
        std::snprintf(serviceType, sizeof serviceType, "%s", d.services[serviceIndex].serviceType);
        deviceVersion = d.services[serviceIndex].version;
    }
    CPDEVICELIST_UNLOCK();
    if (!ok)
        return -1;

    // The device-list lock is already released, so the two locks are not nested. This one stays
    // held while the text is built because userAgent points into the handle's record.
    CPINFO_LOCK();
    int32_t rc = -1;
    char addr[16] = {};
    char path[UPNP_MAX_PATH + 1] = {};
    const int port = CpInfo[handle].cp_usage ? ParseControlURL(controlURL, addr, path) : -1;
    if (port > 0) {
        if (!path[0])
            std::snprintf(path, sizeof path, "/");
        const char *userAgent = CpInfo[handle].userAgent ? CpInfo[handle].userAgent : "";
        std::string text;
        if (kind == UPNP_ACTION_TYPE) {
            const int32_t highest = cpServiceTableVersion(serviceType);
            // The lower of the two versions is used, so neither side is addressed above what it
            // knows. With a table value of 1, a device offering version 2 is addressed as version
            // 1; a service without a row also gets 1.
            const int32_t version = highest == 0 ? 1 : (deviceVersion < highest ? deviceVersion : highest);
            std::string body = std::string(kEnvelopeStart) +
                               format("<s:Body><u:%s xmlns:u=\"%s:%d\">", name, serviceType, version);
            if (argName) {
                char *escaped = upnpEscapeXml(argValue ? argValue : "");
                if (escaped) {
                    body += format("<%s>%s</%s>", argName, escaped, argName);
                    std::free(escaped);
                } else {
                    // An empty body marks the failed escape: text then stays empty too and the
                    // function returns -1 instead of sending an action with a missing argument.
                    body.clear();
                }
            } else {
                body += argValue ? argValue : "";
            }
            if (!body.empty()) {
                body += format("</u:%s></s:Body></s:Envelope>\r\n", name);
                // The length covers the body with its closing CR LF, so the body has to be
                // complete before the header is formatted. HTTP/1.0 suits the receive loop, which
                // takes the closing of the connection as the end of the answer.
                text = format("POST %s HTTP/1.0\r\nHOST: %s:%d\r\nCONTENT-LENGTH: %d\r\n"
                              "CONTENT-TYPE: text/xml;charset=\"utf-8\"\r\nUSER-AGENT: DLNADOC/%s %s\r\n"
                              "SOAPACTION: \"%s:%d#%s\"\r\n\r\n",
                              path, addr, port, int(body.size()), DLNA_DOC_VERSION, userAgent, serviceType, version,
                              name) +
                       body;
            }
        } else if (kind == UPNP_QUERY_TYPE) {
            // A query carries the variable's name in the body and a fixed SOAPACTION; argName,
            // argValue and the service type play no part in it.
            const std::string body =
                std::string(kEnvelopeStart) +
                format("<s:Body><u:QueryStateVariable xmlns:u=\"urn:schemas-upnp-org/soap/encoding/\">"
                       "<u:varName>%s</u:varName></u:QueryStateVariable></s:Body></s:Envelope>\r\n",
                       name);
            text = format("POST %s HTTP/1.0\r\nHOST: %s:%d\r\nCONTENT-LENGTH: %d\r\n"
                          "CONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nUSER-AGENT: DLNADOC/%s %s\r\n"
                          "SOAPACTION: \"urn:schemas-upnp-org:control-1-0#QueryStateVariable\"\r\n\r\n",
                          path, addr, port, int(body.size()), DLNA_DOC_VERSION, userAgent) +
                   body;
        }
        // The text is still empty for an unknown kind, a handle not in use or a URL that does not
        // parse, and rc keeps its -1.
        if (!text.empty()) {
            *request = UPnP_strdup(text.c_str());
            rc = *request ? 1 : -1;
        }
    }
    CPINFO_UNLOCK();
    return rc;
}

soap_durations_t soap_durations;

namespace {

// Guards the two texts below, which the application may replace while action tasks compare against
// them.
std::mutex g_pcDmsMutex;
std::string g_pcDmsModel;
std::string g_pcDmsMarker;

int canProgress(int handle)
{
    return cpSendActionCanProgress(handle) ? 1 : 0;
}

// The exchange is over: the handle is idle again and a cancel asked for it is used up.
void endAction(int32_t handle)
{
    CPINFO_LOCK();
    CpInfo[handle].actionRunning = 0;
    CpInfo[handle].cancelRequested = 0;
    CPINFO_UNLOCK();
}

// Reads the flag under the lock at each step of an exchange. It is separate from the task's kill
// flag, which cpSendActionCanProgress looks at: this one ends a single action.
bool cancelRequested(int32_t handle)
{
    CPINFO_LOCK();
    const bool c = CpInfo[handle].cancelRequested != 0;
    CPINFO_UNLOCK();
    return c;
}

DomNode *firstElementChild(DomNode *node)
{
    for (DomNode *c = node ? node->firstChild : nullptr; c; c = c->nextSibling)
        if (c->nodeType == ELEMENT_NODE)
            return c;
    return nullptr;
}

// Sends the request in `buffer` and reads the answer into it. 1, or an error code.
int32_t ExchangeSoapMessage(int32_t handle, int32_t deviceIndex, const char *addr, int port, char *buffer,
                            size_t requestLength)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return SOAP_ERR_CONNECT;
    // The time-out is copied once, so a change made during the exchange counts from the next
    // action on. A failed socket call above returns before the handle is marked as running and so
    // needs no endAction.
    CPINFO_LOCK();
    CpInfo[handle].actionRunning = 1;
    const int32_t timeout = CpInfo[handle].actionTimeout;
    CPINFO_UNLOCK();
    // fd is captured by reference because TRY_CONNECT2 may replace it; the socket closed here is
    // the current one. A new search for the device is asked for after connect, send and receive
    // errors, but not after a cancel, a time-out or an empty answer.
    auto fail = [&](int32_t code, bool research) {
        close(fd);
        endAction(handle);
        if (research)
            cpReSearchDevice(deviceIndex);
        return code;
    };
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, addr, &to.sin_addr) != 1 ||
        TRY_CONNECT2(&fd, reinterpret_cast<sockaddr *>(&to), sizeof to, 1, 3, canProgress, handle) != 1)
        return fail(SOAP_ERR_CONNECT, true);
    if (cancelRequested(handle))
        return fail(SOAP_ERR_CANCELLED, false);
    // SEND2 returns a short count when the task is told to stop or the socket would block, so
    // anything but the full length is a failure.
    if (SEND2(fd, buffer, requestLength, 0, canProgress, handle) != ssize_t(requestLength))
        return fail(SOAP_ERR_SEND, true);
    if (cancelRequested(handle))
        return fail(SOAP_ERR_CANCELLED, false);

    // The request is sent and its space is reused. Clearing one byte more than RECV may fill keeps
    // a NUL behind the data, which the string searches here and in the task depend on.
    std::memset(buffer, 0, size_t(SOAP_RESP_MSG_SIZE) + 1);
    const int64_t seconds = IsVelmoraPCDMS(deviceIndex) ? SOAP_PC_DMS_TIMEOUT : timeout;
    // The limit is in seconds and scaled by secondUsec: 5 seconds become 5000000 microseconds by
    // default.
    const int64_t deadline = upnp_monotonic_usec() + seconds * soap_durations.secondUsec.load();
    size_t got = 0;
    for (;;) {
        const int rc = FDWait2(fd, soap_durations.waitUsec.load(), canProgress, handle);
        if (cancelRequested(handle))
            return fail(SOAP_ERR_CANCELLED, false);
        if (rc < 0)
            return fail(SOAP_ERR_TIMEOUT, false);
        // FDWait2 gives 0 both when its time is up and when it was told to stop, so both causes
        // are tested here. With waits of 1 s and a limit of 5 s, a silent device is given up after
        // about the fifth wait.
        if (rc == 0) {
            if (upnp_monotonic_usec() >= deadline || !cpSendActionCanProgress(handle))
                return fail(SOAP_ERR_TIMEOUT, false);
            continue;
        }
        const ssize_t n = RECV(fd, buffer + got, size_t(SOAP_RESP_MSG_SIZE) - got, 0);
        if (n < 0)
            return fail(SOAP_ERR_RECV, true);
        if (n == 0)
            break;
        // The end mark can be split between two reads, so the search starts 16 bytes before the
        // new data, which is more than the 10 characters of the mark. With 1000 bytes already read
        // it starts at 984. An opening tag with attributes does not match, since a space follows
        // the name there.
        const size_t from = got > 16 ? got - 16 : 0;
        got += size_t(n);
        // An answer that fills the buffer is cut there and taken as it is.
        if (got >= size_t(SOAP_RESP_MSG_SIZE) || std::strstr(buffer + from, ":Envelope>"))
            break;
    }
    // The peer closed the connection without sending a byte.
    if (got == 0)
        return fail(SOAP_ERR_EMPTY, false);
    close(fd);
    endAction(handle);
    return SOAP_OK;
}

} // namespace

void cpSetPcMediaServerIdentity(const char *modelName, const char *capabilityMarker)
{
    std::lock_guard<std::mutex> lock(g_pcDmsMutex);
    g_pcDmsModel = modelName ? modelName : "";
    g_pcDmsMarker = capabilityMarker ? capabilityMarker : "";
}

bool IsVelmoraPCDMS(int32_t deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= CP_MAX_DEVICES)
        return false;
    // The texts are copied so that the identity lock is released before the device-list lock is
    // taken. The model name must match exactly, while the marker may occur anywhere in the
    // capability text; an empty text is skipped because strstr would find it in every device.
    std::string model, marker;
    {
        std::lock_guard<std::mutex> lock(g_pcDmsMutex);
        model = g_pcDmsModel;
        marker = g_pcDmsMarker;
    }
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[deviceIndex];
    const bool yes = d.Valid != 0 && ((!model.empty() && model == d.modelName) ||
                                      (!marker.empty() && std::strstr(d.productCap, marker.c_str())));
    CPDEVICELIST_UNLOCK();
    return yes;
}

bool cpSendActionCanProgress(int32_t handle)
{
    return ts_cp_task_was_killed(handle, CP_TASK_SEND_ACTION) == 0;
}

// Takes no lock and does not look at Valid. The pointer leads into the device list, so the caller
// must hold CPDEVICELIST_LOCK for the call and for as long as it uses the record.
int32_t GetServicePointer(int32_t deviceIndex, int32_t serviceIndex, cp_service_t **service)
{
    if (deviceIndex < 0 || deviceIndex >= CP_MAX_DEVICES || !service)
        return -1;
    const Device_tag_t &d = CpDeviceList[deviceIndex];
    if (serviceIndex < 0 || serviceIndex >= d.numservice || !d.services)
        return -1;
    *service = &d.services[serviceIndex];
    return 1;
}

// Known error codes pass unchanged, so -13 stays -13, while SOAP_OK or an unlisted number becomes
// -99. The answer is cleared, so a receiver of an error never sees an element.
void cpSendError2Callback(int32_t code, int32_t handle, control_Result *result, const char *message)
{
    if (!result)
        return;
    switch (code) {
    case SOAP_ERR_CONNECT: case SOAP_ERR_TIMEOUT: case SOAP_ERR_SEND: case SOAP_ERR_CANCELLED: case SOAP_ERR_RECV:
    case SOAP_ERR_EMPTY: case SOAP_ERR_TOO_LONG: case SOAP_ERR_NO_SERVICE: case SOAP_ERR_BAD_ANSWER:
        result->status = code;
        break;
    default:
        result->status = SOAP_ERR_OTHER;
        break;
    }
    result->answer = nullptr;
    noPrintEffect("cpSendError2Callback: %d %s\n", result->status, message ? message : "");
    if (handle < 0 || handle >= UPNP_MAX_CP)
        return;
    CPINFO_LOCK();
    // Callback and cookie are read together under the lock, but the call comes after the unlock,
    // so a callback that uses the same handle's functions does not meet a lock held by its own
    // thread.
    const upnp_cp_callback_fn cb = CpInfo[handle].cp_usage ? CpInfo[handle].callback : nullptr;
    void *cookie = CpInfo[handle].cookie;
    CPINFO_UNLOCK();
    if (cb)
        cb(UPNP_EVENT_ACTION_COMPLETE, result, cookie);
}

void *cp_sendAction_task(void *arg)
{
    auto *a = static_cast<cp_action_task_arg_t *>(arg);
    if (!a)
        return reinterpret_cast<void *>(intptr_t(-1));
    // The task owns the argument and the record. The fields are copied out so that the argument
    // can go at once; from here on each exit passes through end, which gives the handle's action
    // slot back.
    const int32_t handle = a->handle;
    const int32_t deviceIndex = a->deviceIndex;
    const int32_t serviceIndex = a->serviceIndex;
    cp_action_record_t *record = a->record;
    std::free(a);
    auto end = [&](int32_t value) {
        ts_cp_task_dec(handle, CP_TASK_SEND_ACTION);
        return reinterpret_cast<void *>(intptr_t(value));
    };
    if (!record)
        return end(-1);
    char controlURL[CP_URL_MAX + 1] = {};
    char name[SOAP_NAME_MAX] = {};
    // The result points at the local arrays name and controlURL, so its texts are gone when the
    // task ends and a callback must copy what it wants to keep.
    control_Result result{record->actionId, SOAP_ERR_OTHER, "", name, nullptr};
    auto freeRecord = [&] {
        std::free(record->soapRequest);
        std::free(record->name);
        std::free(record);
        record = nullptr;
    };
    if (!record->soapRequest || !record->name) {
        freeRecord();
        return end(-1);
    }
    char *buffer = static_cast<char *>(std::malloc(size_t(SOAP_RESP_MSG_SIZE) + 1));
    const size_t requestLength = std::strlen(record->soapRequest);
    const size_t nameLength = std::strlen(record->name);
    std::snprintf(name, sizeof name, "%s", record->name);
    // The lengths were measured before the record is freed. A name of 128 characters or more is
    // refused, and the error event carries its first 127. The request must be shorter than the
    // answer size so that it fits with its NUL.
    if (!buffer || requestLength >= size_t(SOAP_RESP_MSG_SIZE) || nameLength >= size_t(SOAP_NAME_MAX)) {
        freeRecord();
        std::free(buffer);
        cpSendError2Callback(SOAP_ERR_TOO_LONG, handle, &result, "request too long or no memory");
        return end(-1);
    }
    std::memcpy(buffer, record->soapRequest, requestLength + 1);
    freeRecord();
    auto failWith = [&](int32_t code, const char *why) {
        std::free(buffer);
        cpSendError2Callback(code, handle, &result, why);
        return end(-1);
    };

    // The entry is looked up again because the device can have left the list since the request was
    // built. The URL is copied while the lock keeps the service record in place.
    CPDEVICELIST_LOCK();
    cp_service_t *svc = nullptr;
    const bool inUse = deviceIndex >= 0 && deviceIndex < CP_MAX_DEVICES && CpDeviceList[deviceIndex].Valid &&
                       GetServicePointer(deviceIndex, serviceIndex, &svc) == 1;
    const bool urlFits = inUse && std::strlen(svc->controlURL) < 257;
    if (urlFits)
        std::snprintf(controlURL, sizeof controlURL, "%s", svc->controlURL);
    CPDEVICELIST_UNLOCK();
    if (!inUse)
        return failWith(SOAP_ERR_NO_SERVICE, "no such service");
    if (!urlFits)
        return failWith(SOAP_ERR_BAD_ANSWER, "control URL too long");
    char addr[16] = {};
    const int port = ParseControlURL(controlURL, addr, nullptr);
    if (port <= 0)
        return failWith(SOAP_ERR_BAD_ANSWER, "control URL not parsable");
    result.controlURL = controlURL;

    // The slot lock spans the whole exchange, since actionRunning and cancelRequested exist once
    // per handle. The stop test comes after the lock is taken, so a stop that arrived while
    // waiting for it is still seen.
    ts_cp_task_lock(handle, CP_TASK_SEND_ACTION);
    const int32_t rc = cpSendActionCanProgress(handle)
                           ? ExchangeSoapMessage(handle, deviceIndex, addr, port, buffer, requestLength)
                           : SOAP_ERR_CANCELLED;
    ts_cp_task_unlock(handle, CP_TASK_SEND_ACTION);
    if (rc != SOAP_OK)
        return failWith(rc, "exchange failed");

    // Looks for the envelope behind the HTTP header and walks back over the namespace prefix to
    // the tag's start: from the colon in "<s:Envelope" that is two steps. An XML declaration
    // before it is left out of the parse.
    char *head = std::strstr(buffer, "\r\n\r\n");
    char *envelope = head ? std::strstr(head, ":Envelope") : nullptr;
    char *xml = envelope;
    while (xml && xml > head && *xml != '<')
        --xml;
    if (!xml || *xml != '<')
        return failWith(SOAP_ERR_BAD_ANSWER, "no XML in the answer");
    const bool success = GetBufferErrorCode(buffer) == 1;
    DomParser parser{};
    if (InitializeCParser(&parser, xml, int32_t(std::strlen(xml))) != 1 || ParseXmlData(&parser) != 1) {
        FreeDomDocument(parser.document);
        return failWith(SOAP_ERR_BAD_ANSWER, "the XML does not parse");
    }
    DomNode *document = parser.document;
    // The three steps lead from the document to the envelope, its first element and the first
    // element in that. For a failure status the UPnPError element is searched for instead. Either
    // way the status is SOAP_OK, so a receiver tells a fault by the answer element, which may also
    // be null.
    result.answer = success ? firstElementChild(firstElementChild(firstElementChild(document)))
                            : GetFirstElementFromDomNode(document, "UPnPError");
    result.status = SOAP_OK;
    CPINFO_LOCK();
    const upnp_cp_callback_fn cb = CpInfo[handle].cp_usage ? CpInfo[handle].callback : nullptr;
    void *cookie = CpInfo[handle].cookie;
    CPINFO_UNLOCK();
    if (cb)
        cb(UPNP_EVENT_ACTION_COMPLETE, &result, cookie);
    // The answer element belongs to this tree, so the tree can go only after the callback has
    // returned.
    FreeDomDocument(document);
    std::free(buffer);
    return end(1);
}

} // namespace qm::discovery
