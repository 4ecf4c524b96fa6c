// A device description is whatever a device serves: it is read into the control point's device
// list through the whole addition (the download replaced by the input), and the list released.
#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using namespace qm::discovery;

namespace {

std::string g_doc;

int fakeDownload(const char *, const char *, char **doc, char *localAddr, upnp_can_continue_fn, int)
{
    *doc = UPnP_strdup(g_doc.c_str());
    if (localAddr)
        std::strcpy(localAddr, "192.0.2.1");
    return *doc ? 1 : -1;
}

void noInterfaces(upnp_ip_addrs_t *list)
{
    list->count = 0;
}

bool setUp()
{
    upnp_msg_q_init();
    tm_initialize_timer();
    cpInfoInitialize();
    cpDescInitialize();
    upnp_ip_addrs_source = noInterfaces;
    cp_download_description = fakeDownload;
    CPINFO_LOCK();
    CpInfo[0].cp_usage = 1;
    CPINFO_UNLOCK();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size > UPNP_XML_DOC_MAX)
        return 0;
    g_doc.assign(reinterpret_cast<const char *>(data), size);
    // The announced device: the first UDN in the input, when there is one.
    std::string usn = "uuid:x";
    const size_t at = g_doc.find("<UDN>");
    if (at != std::string::npos)
        usn = g_doc.substr(at + 5, std::min<size_t>(200, g_doc.find('<', at + 5) - at - 5));
    cp_callback_info_t info{};
    cpAddDevice(0, usn.c_str(), "http://192.0.2.9:8200/a/desc.xml", 1800, size % 2, &info);
    // A second time: the refresh path and the duplicate checks.
    cpAddDevice(0, usn.c_str(), "http://192.0.2.9:8200/b/desc.xml", 60, 0, &info);
    cpDescFinalize();
    cpDescInitialize();
    return 0;
}
