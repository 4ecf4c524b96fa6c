#include "dms/server/UpnpEvent.h"

#include "dms/debug/ZLT_Debug.h"

// The stack answers SOAP and GENA requests itself (500) until the dispatch is built, so these
// are never reached with a request that waits for an answer.
int UpnpEvent_ActionRequest(ActionRequestRecord *request, struct Server *)
{
    if (request)
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "action name : %s", request->ActionName);
    return 0;
}

int UpnpEvent_SubsciptionRequest(SubscriptionRequestRecord *, struct Server *)
{
    return 0;
}

int DMS_NotifySystemUpdateID(struct Server *)
{
    return 0;
}
