/*
 * Answers three ConnectionManager actions through one helper, which turns a list of name and value
 * pairs into a response document and hangs it on the request. The entry points differ just in
 * their lists: two pass on a text from the caller, the third gives fixed values. No state is kept
 * between calls.
 */
#include "dms/server/DMS_ConnectionManager.h"

#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Service.h"
#include "upnp/util/UpnpTools.h"

#include <utility>

namespace {

int respond(const char *action, std::initializer_list<std::pair<const char *, const char *>> arguments,
            Service *service, ActionRequestRecord *request)
{
    if (!service || !request)
        return ZLT_ERR_NULL_PARAM;
    const char *type = Service_GetTypeText(service->serviceType);
    // Starts null because the first UpnpAddToActionResponse call creates the document; later calls
    // add to it, in list order.
    IXML_Document *response = nullptr;
    int rc = 0;
    for (const auto &[name, value] : arguments)
        rc = UpnpAddToActionResponse(&response, action, type, name, value);
    if (rc != 0) {
        if (response)
            ixmlDocument_free(response);
        return rc;
    }
    // The request takes over the document here, so it must not be freed on this path.
    request->ActionResult = response;
    return 0;
}

} // namespace

int ConnectionManager_ResponseGetProtocolInfo(void *, const char *source, Service *service,
                                              ActionRequestRecord *request)
{
    // A null source is answered as an empty list.
    return respond("GetProtocolInfo", {{"Source", source ? source : ""}, {"Sink", ""}}, service, request);
}

int ConnectionManager_ResponseGetCurrentConnectionIDs(void *, const char *ids, Service *service,
                                                      ActionRequestRecord *request)
{
    return respond("GetCurrentConnectionIDs", {{"ConnectionIDs", ids ? ids : ""}}, service, request);
}

int ConnectionManager_ResponseGetCurrentConnectionInfo(void *, const char *, Service *service,
                                                       ActionRequestRecord *request)
{
    return respond("GetCurrentConnectionInfo",
                   {{"RcsID", "-1"},
                    {"AVTransportID", "-1"},
                    {"ProtocolInfo", ""},
                    {"PeerConnectionManager", ""},
                    {"PeerConnectionID", "-1"},
                    {"Direction", "Output"},
                    {"Status", "Unknown"}},
                   service, request);
}
