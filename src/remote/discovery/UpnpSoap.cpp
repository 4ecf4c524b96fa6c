#include "remote/discovery/UpnpSoap.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMessageQueue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
            const int32_t version = highest == 0 ? 1 : (deviceVersion < highest ? deviceVersion : highest);
            std::string body = std::string(kEnvelopeStart) +
                               format("<s:Body><u:%s xmlns:u=\"%s:%d\">", name, serviceType, version);
            if (argName) {
                char *escaped = upnpEscapeXml(argValue ? argValue : "");
                if (escaped) {
                    body += format("<%s>%s</%s>", argName, escaped, argName);
                    std::free(escaped);
                } else {
                    body.clear();
                }
            } else {
                body += argValue ? argValue : "";
            }
            if (!body.empty()) {
                body += format("</u:%s></s:Body></s:Envelope>\r\n", name);
                text = format("POST %s HTTP/1.0\r\nHOST: %s:%d\r\nCONTENT-LENGTH: %d\r\n"
                              "CONTENT-TYPE: text/xml;charset=\"utf-8\"\r\nUSER-AGENT: DLNADOC/%s %s\r\n"
                              "SOAPACTION: \"%s:%d#%s\"\r\n\r\n",
                              path, addr, port, int(body.size()), DLNA_DOC_VERSION, userAgent, serviceType, version,
                              name) +
                       body;
            }
        } else if (kind == UPNP_QUERY_TYPE) {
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
        if (!text.empty()) {
            *request = UPnP_strdup(text.c_str());
            rc = *request ? 1 : -1;
        }
    }
    CPINFO_UNLOCK();
    return rc;
}

} // namespace qm::discovery
