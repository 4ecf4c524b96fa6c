#include "upnp/ssdp/SsdpDevice.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"

// The SSDP messages and sockets come with the discovery module. Until then a pass sends nothing,
// as with discovery switched off, and no SSDP socket is opened.

namespace {

int checkHandle(int Hnd)
{
    HandleLock();
    HandleInfo *info = nullptr;
    const bool device = GetHandleInfo(Hnd, &info) == HND_DEVICE;
    HandleUnlock();
    return device ? 0 : UPNP_E_INVALID_HANDLE;
}

} // namespace

int AdvertiseAndReply(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                      char *DeviceUDN, char *ServiceType, int Exp)
{
    return checkHandle(Hnd);
}

int AdvertiseAndReplyMac(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                         char *DeviceUDN, char *ServiceType, int Exp, const char *mac)
{
    return checkHandle(Hnd);
}

int get_ssdp_sockets(MiniServerSockArray *out)
{
    out->ssdpSock4 = -1;
    out->ssdpReqSock4 = -1;
    return 0;
}

void readFromSSDPSocket(int socket)
{
}
