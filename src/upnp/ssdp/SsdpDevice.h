#pragma once
// Device side of SSDP as the rest of the stack reaches it: advertisement passes, the SSDP
// sockets of the mini-server loop and the datagram reader.

#include "upnp/genlib/MiniServer.h"

#include <sys/socket.h>

typedef enum { SSDP_SERROR = -1, SSDP_ALL = 0, SSDP_ROOTDEVICE, SSDP_DEVICEUDN, SSDP_DEVICETYPE, SSDP_SERVICE } SType;

// Mode 1 alive pass, 0 one search answer, any other (callers pass -1) byebye pass.
// 0, or UPNP_E_INVALID_HANDLE when the handle is not a device handle.
int AdvertiseAndReply(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                      char *DeviceUDN, char *ServiceType, int Exp);
int AdvertiseAndReplyMac(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                         char *DeviceUDN, char *ServiceType, int Exp, const char *mac);
int get_ssdp_sockets(MiniServerSockArray *out);
void readFromSSDPSocket(int socket);
