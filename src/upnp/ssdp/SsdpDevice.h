#pragma once
// Device side of SSDP: alive and byebye passes, the answers to M-SEARCH, the two IPv4 SSDP
// sockets of the mini-server loop, and the reader that checks received datagrams and hands
// them on (M-SEARCH to the device side, NOTIFY and search answers to the control-point side).

#include "upnp/genlib/MiniServer.h"
#include "upnp/http/HttpParser.h"
#include "upnp/util/UpnpUtil.h"

#include <string>
#include <sys/socket.h>

typedef enum { SSDP_SERROR = -1, SSDP_ALL = 0, SSDP_ROOTDEVICE, SSDP_DEVICEUDN, SSDP_DEVICETYPE, SSDP_SERVICE } SType;

#define SSDP_PORT 1900
#define SSDP_IP "239.255.255.250"
#define SSDP_IPV6_LINKLOCAL "FF02::C"
#define SSDP_IPV6_SITELOCAL "FF05::C"
#define SSDP_TTL 4
#define SSDP_BUFSIZE 2500
#define SSDP_COPIES 2
#define SSDP_PAUSE_MS 100
// A target of no search kind.
#define SSDP_E_NO_KIND (-6)

// Filled from an ST, NT or USN value (texts of at most 179 characters).
typedef struct {
    int RequestType; // SType
    int ErrCode;     // 0, or SSDP_E_NO_KIND
    int MaxAge;
    int Mx;
    char UDN[LINE_SIZE];
    char DeviceType[LINE_SIZE];
    char ServiceType[LINE_SIZE];
    char Location[LINE_SIZE];
    char HostAddr[LINE_SIZE];
    char Os[LINE_SIZE];
    char Ext[LINE_SIZE];
    char Date[LINE_SIZE];
} SsdpTargetInfo;
typedef SsdpTargetInfo SsdpEvent;

// Mode 1 alive pass, 0 one search answer, any other (callers pass -1) byebye pass.
// 0, or UPNP_E_INVALID_HANDLE when the handle is not a device handle.
int AdvertiseAndReply(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                      char *DeviceUDN, char *ServiceType, int Exp);
// The same; alive messages carry "X-DENIED_MAC: " and the text (none sent without a text).
int AdvertiseAndReplyMac(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                         char *DeviceUDN, char *ServiceType, int Exp, const char *mac);

// Message kinds of CreateServicePacket.
#define MSGTYPE_SHUTDOWN 0
#define MSGTYPE_ADVERTISEMENT 1
#define MSGTYPE_REPLY 2
// A new message text in *packet (caller frees; empty for an unknown kind), or UPNP_E_OUTOF_MEMORY.
int CreateServicePacket(int msg_type, const char *nt, const char *usn, const char *location, int duration,
                        char **packet, int AddressFamily);
// As above; the alive form gets "X-DENIED_MAC: " and mac last (a null mac builds nothing: -104).
int CreateServicePacketMac(int msg_type, const char *nt, const char *usn, const char *location, int duration,
                           char **packet, int AddressFamily, const char *mac);
// Sends the texts to the address (a NOTIFY also to 255.255.255.255): 0, UPNP_E_OUTOF_SOCKET,
// UPNP_E_NETWORK_ERROR or UPNP_E_SOCKET_WRITE.
int NewRequestHandler(struct sockaddr *DestAddr, int NumPacket, char **RqPacket);

int DeviceAdvertisement(const char *DevType, int RootDev, const char *Udn, const char *Location, int Duration,
                        int AddressFamily);
int DeviceAdvertisementMac(const char *DevType, int RootDev, const char *Udn, const char *Location, int Duration,
                           int AddressFamily, const char *mac);
int DeviceShutdown(const char *DevType, int RootDev, const char *Udn, const char *_Server, const char *Location,
                   int Duration, int AddressFamily);
int DeviceReply(struct sockaddr *DestAddr, const char *DevType, int RootDev, const char *Udn, const char *Location,
                int Duration);
int SendReply(struct sockaddr *DestAddr, const char *DevType, int RootDev, const char *Udn, const char *Location,
              int Duration, int ByType);
int ServiceAdvertisement(const char *Udn, const char *ServType, const char *Location, int Duration, int AddressFamily);
int ServiceAdvertisementMac(const char *Udn, const char *ServType, const char *Location, int Duration,
                            int AddressFamily, const char *mac);
int ServiceShutdown(const char *Udn, const char *ServType, const char *Location, int Duration, int AddressFamily);
int ServiceReply(struct sockaddr *DestAddr, const char *ServType, const char *Udn, const char *Location,
                 int Duration);
// True when the URL's bracketed IPv6 host is not link-local (the site-scope group is used).
int isUrlV6UlaGua(const char *descdocUrl);

// Target parsing (also used by the control-point side).
SType ssdp_request_type1(const char *cmd);
int ssdp_request_type(const char *cmd, SsdpTargetInfo *Evt);
int unique_service_name(const char *cmd, SsdpTargetInfo *Evt);

// A copy of a header value as text; false when absent.
bool ssdp_header_text(HttpMessage *msg, int id, std::string &out);

// The two IPv4 sockets into the mini-server's set; 0 or the first error.
int get_ssdp_sockets(MiniServerSockArray *out);
int create_ssdp_sock_v4(int *ssdpSock);
int create_ssdp_sock_reqv4(int *ssdpReqSock);
// The search-request socket (-1 when none).
extern int gSsdpReqSocket4;

// Receives one datagram and queues its checking on the receive pool.
void readFromSSDPSocket(int socket);
// An M-SEARCH that passed the checks: schedules its answer.
void ssdp_handle_device_request(HttpMessage *hmsg, struct sockaddr_storage *dest_addr);
// A NOTIFY or search answer that passed the checks (the control point's side).
void ssdp_handle_ctrlpt_msg(HttpMessage *hmsg, struct sockaddr_storage *dest_addr, int timeout, void *cookie);
