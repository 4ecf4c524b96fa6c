#pragma once
// Public face of the device stack: start and stop, the handle table, root-device registration,
// advertisement and the one-shot SSDP passes, the discovery and Wi-Fi switches, eventing, and
// the event callback with its records.

#include "upnp/genlib/ServiceTable.h"
#include "upnp/util/ClientSubscription.h"
#include "upnp/threadutil/LinkedList.h"
#include "upnp/util/UpnpUtil.h"

#include <atomic>
#include <ixml.h>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>

typedef int UpnpDevice_Handle;
typedef int UpnpClient_Handle;

typedef enum {
    UPNP_CONTROL_ACTION_REQUEST = 0,
    UPNP_CONTROL_ACTION_RESULT = 1,
    UPNP_CONTROL_GET_VAR_REQUEST = 2,
    UPNP_CONTROL_GET_VAR_RESULT = 3,
    UPNP_DISCOVERY_ADVERTISEMENT_ALIVE = 4,
    UPNP_DISCOVERY_ADVERTISEMENT_GONE = 5,
    UPNP_DISCOVERY_SEARCH_RESULT = 6,
    UPNP_DISCOVERY_SEARCH_DONE = 7,
    UPNP_EVENT_SUBSCRIPTION_REQUEST = 8,
    UPNP_EVENT_NOTIFICATION = 9,
    UPNP_EVENT_RENEW_RESULT = 10,
    UPNP_EVENT_SUBSCRIBE_RESULT = 11,
    UPNP_EVENT_UNSUBSCRIBE_RESULT = 12,
    UPNP_EVENT_AUTORENEW_FAILED = 13,
    UPNP_EVENT_SUBSCRIPTION_LAPSED = 14,
    UPNP_UPLOAD_ABANDONED = 15,
    UPNP_UPLOAD_PROGRESS = 16,
    UPNP_UPLOAD_DONE = 17
} Upnp_EventType;

// Called on a pool thread, never with the handle-table lock held; the result is ignored.
typedef int (*UpnpEventCallback)(Upnp_EventType eventType, void *event, void *cookie);

typedef struct {
    int ErrCode;
    int Socket;
    char ErrStr[LINE_SIZE];
    char ActionName[NAME_SIZE];
    char DevUDN[NAME_SIZE];
    char ServiceID[NAME_SIZE];
    IXML_Document *ActionRequest;
    IXML_Document *ActionResult;
    struct sockaddr_storage CtrlPtIPAddr;
    char UserAgent[NAME_SIZE];
    // Instead of ActionResult, the response element as the answer carries it (UpnpActionResponseText
    // writes it; empty: none): large answers need no tree.
    std::string ActionResultText;
    // An action of plain arguments is read without a tree: its arguments are here, and
    // ActionRequest is null until UpnpActionRequestDocument makes the tree of the request's
    // text. Read arguments with UpnpActionArgument, which takes either.
    const struct XmlFlatElement *ActionArguments;
    const char *ActionRequestText;
    size_t ActionRequestLength;
} ActionRequestRecord;

// The text of the action's first element named name, as XmlHelper_GetTextNodeValue reads the
// action's tree (the action element itself, then the others in document order); null when there
// is none or it holds no text.
const char *UpnpActionArgument(const ActionRequestRecord *request, const char *name);
// Whether the action holds an element so named (the action element itself included).
bool UpnpActionHasElement(const ActionRequestRecord *request, const char *name);
// The action's tree: ActionRequest, made of the request's text when the action was read without
// one (kept in ActionRequest, which the stack frees); null when there is none.
IXML_Document *UpnpActionRequestDocument(ActionRequestRecord *request);

typedef struct {
    int ErrCode;
    int Socket;
    char ErrStr[LINE_SIZE];
    char DevUDN[NAME_SIZE];
    char ServiceID[NAME_SIZE];
    char StateVarName[NAME_SIZE];
    struct sockaddr_storage CtrlPtIPAddr;
    char *CurrentVal; // allocated by the callback, freed by the stack; null: no such variable
} StateVarRequestRecord;

typedef struct {
    const char *ServiceId;
    const char *UDN;
    char Sid[44];
} SubscriptionRequestRecord;

typedef struct {
    int ErrCode;
    int Expires;
    char DeviceId[LINE_SIZE];
    char DeviceType[LINE_SIZE];
    char ServiceType[LINE_SIZE];
    char ServiceVer[LINE_SIZE];
    char Location[LINE_SIZE];
    char Os[LINE_SIZE];
    char Date[LINE_SIZE];
    char Ext[LINE_SIZE];
    struct sockaddr_in DestAddr;
} DiscoveryRecord;

typedef struct {
    char Sid[44];
    int EventKey;
    IXML_Document *ChangedVariables;
} EventNotificationRecord;

typedef struct {
    char Sid[44];
    int ErrCode;
    char PublisherUrl[NAME_SIZE];
    int TimeOut;
} SubscriptionResultRecord;

typedef struct {
    int ErrCode;
    char CtrlUrl[NAME_SIZE];
    IXML_Document *ActionRequest;
    IXML_Document *ActionResult;
} ActionResultRecord;

typedef struct {
    int ErrCode;
    char CtrlUrl[NAME_SIZE];
    char StateVarName[NAME_SIZE];
    char *CurrentVal;
} StateVarResultRecord;

typedef enum { HND_INVALID = -1, HND_CLIENT = 0, HND_DEVICE = 1 } Upnp_Handle_Type;

typedef struct Handle_Info {
    Upnp_Handle_Type HType;
    UpnpEventCallback Callback;
    void *Cookie;
    int aliasInstalled;
    char DescURL[LINE_SIZE];
    char LowerDescURL[LINE_SIZE];
    int MaxAge;
    IXML_Document *DescDocument;
    IXML_NodeList *DeviceList;
    IXML_NodeList *ServiceList;
    service_table ServiceTable;
    int MaxSubscriptions;
    int MaxSubscriptionTimeOut;
    int DeviceAf;
    UpnpClientSubscription *ClientSubList;
    LinkedList SsdpSearchList;
    // Timer event of the pending re-advertisement, -1 none: removed on unregistration.
    int AdvertEventId;
} HandleInfo;

#define NUM_HANDLE 200
#define UPNP_INFINITE (-1)
#define DEFAULT_MAXAGE 1800
#define UPNP_DEFAULT_INIT_PORT 50308
#define UPNP_MIN_INIT_PORT 49150
// The shortest delay between two advertisement passes, whatever the max age.
#define MIN_READVERTISE_DELAY 1

extern volatile int UpnpSdkInit;
extern int UpnpSdkClientRegistered;
extern int UpnpSdkDeviceRegisteredV4;
extern int UpnpSdkDeviceregisteredV6;
extern pthread_mutex_t GlobalHndRWLock;
extern pthread_mutex_t GlobalClientSubscribeMutex;
extern char gIF_IPV4[22];
extern char gIF_IPV6[65];
extern char gIF_IPV6_ULA_GUA[65];
extern char gIF_NAME[LINE_SIZE];
extern unsigned short LOCAL_PORT_V4;
extern unsigned short LOCAL_PORT_V6;
extern char gUpnpSdkNLSuuid[37];
extern char INFO_NAME[200];
extern std::atomic<int> gDiscoveryDisable; // set by the caller's thread, read by the advertisers
extern HandleInfo *HandleTable[NUM_HANDLE];

#define HandleLock() pthread_mutex_lock(&GlobalHndRWLock)
#define HandleUnlock() pthread_mutex_unlock(&GlobalHndRWLock)

int UpnpInit(const char *HostIP, unsigned short DestPort);
int UpnpFinish(void);
unsigned short UpnpGetServerPort(void);
unsigned short UpnpGetServerPort6(void);
char *UpnpGetServerIpAddress(void);
char *UpnpGetServerIp6Address(void);
char *UpnpGetServerUlaGuaIp6Address(void);
int getlocalhostnameForMac(char *out, size_t out_len);
int getlocalhostname(char *out);
int has_iface(const char *ifname);
char *get_iface_address(const char *ifname);
int UpnpGetIfInfo(const char *IfName);
int UpnpSetAgentName(const char *name);
int UpnpSetInfoName(const char *name);
int UpnpGenerateUUID(char *out);

int UpnpRegisterRootDevice(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                           UpnpDevice_Handle *Hnd);
int UpnpRegisterRootDevice2(int descriptionType, const char *description, size_t bufferLen, int config_baseURL,
                            UpnpEventCallback Fun, const void *Cookie, UpnpDevice_Handle *Hnd);
int UpnpRegisterRootDevice3(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                            UpnpDevice_Handle *Hnd, int AddressFamily);
int UpnpRegisterRootDevice4(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                            UpnpDevice_Handle *Hnd, int AddressFamily, const char *LowerDescUrl);
int UpnpUnRegisterRootDevice(UpnpDevice_Handle Hnd);
int UpnpSetMaxSubscriptions(UpnpDevice_Handle Hnd, int MaxSubscriptions);
int UpnpSetMaxSubscriptionTimeOut(UpnpDevice_Handle Hnd, int MaxSubscriptionTimeOut);

// Description types of UpnpRegisterRootDevice2.
#define UPNPREG_URL_DESC 0
#define UPNPREG_FILENAME_DESC 1
#define UPNPREG_BUF_DESC 2

// The handle-table functions expect GlobalHndRWLock to be held.
Upnp_Handle_Type GetHandleInfo(int Hnd, HandleInfo **HndInfo);
Upnp_Handle_Type GetDeviceHandleInfo(int AddressFamily, int *device_handle_out, HandleInfo **HndInfo);
Upnp_Handle_Type GetClientHandleInfo(int *client_handle_out, HandleInfo **HndInfo);
int FreeHandle(int Hnd);
UpnpEventCallback GetCallBackFn(int Hnd);
int PrintHandleInfo(int Hnd);

int UpnpDownloadXmlDoc(const char *url, IXML_Document **xmlDoc);
int UpnpDownloadUrlItem(const char *url, char **outBuf, char *contentType);

int UpnpSendAdvertisement(UpnpDevice_Handle Hnd, int Exp);
int UpnpSendSSDPAlive(UpnpDevice_Handle Hnd);
int UpnpSendSSDPAliveMac(UpnpDevice_Handle Hnd, const char *mac);
int UpnpSendSSDPByeBye(UpnpDevice_Handle Hnd);
int UpnpEnableDiscovery(void);
int UpnpDisableDiscovery(void);
void WifiDisabled(void);
void WifiIDisabled(void);
int WifiDisabledWithByeBye(UpnpDevice_Handle Hnd);
int WifiIDisabledWithByeBye(UpnpDevice_Handle Hnd);
void WifiEnabled(void);

// Runs function(arg) on the stack's pool once delaySeconds have passed on the stack's clock; the
// job is dropped unrun when the stack finishes first. 0, UPNP_E_FINISH, or the timer's code.
int UpnpScheduleJob(int delaySeconds, void *(*function)(void *), void *arg);

int UpnpNotify(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, const char **VarName,
               const char **NewVal, int cVariables);
int UpnpNotifyExt(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, IXML_Document *PropSet);
int UpnpAcceptSubscription(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, const char **VarName,
                           const char **NewVal, int cVariables, const char *SubsId);
int UpnpAcceptSubscriptionExt(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID,
                              IXML_Document *PropSet, const char *SubsId);

// The description URL "http://" + address + alias, and the document installed as the web
// server's alias. 0, UPNP_E_URL_TOO_BIG, UPNP_E_OUTOF_MEMORY or the alias installation's code.
int configure_urlbase(IXML_Document *doc, const struct sockaddr *serverAddr, const char *alias,
                      time_t last_modified, char docURL[LINE_SIZE]);
