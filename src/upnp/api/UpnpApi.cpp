/*
 * Starts and stops the UPnP stack, keeps the table of registered handles, and offers the calls
 * that advertise devices and send their events. UpnpInit() must succeed first; the registration
 * calls then fill a slot in HandleTable, and the slot number is the handle passed to the later
 * calls. The table and the per-family registration flags are shared between threads and changed
 * under the handle lock, which is released before an advertisement is sent. Each successful
 * UpnpSendAdvertisement() arms a timer that calls it again, so a device stays announced until it
 * is unregistered. UpnpFinish() undoes all this, unregistering while the server, timer and thread
 * pools still run.
 */
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpCtrlpt.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/gena/Gena.h"
#include "upnp/genlib/MiniServer.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/soap/Soap.h"
#include "upnp/ssdp/SsdpDevice.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/util/PeerXml.h"
#include "upnp/uuid/Uuid.h"
#include "upnp/webserver/WebServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#define DEFAULT_AGENT_NAME "ZELTA_DLNA/3.4.0 DLNADOC/1.50 UPnP/1.0 ZELTA MW UPnP devices"

// 1 while the stack runs. UpnpInit() sets it before the server starts and UpnpFinish() clears it
// last; entry points that need a running stack test it through started().
volatile int UpnpSdkInit = 0;
int UpnpSdkClientRegistered = 0;
// One root device per address family can be registered. The flag is set once a registration has
// fully succeeded and cleared when the device is unregistered.
int UpnpSdkDeviceRegisteredV4 = 0;
int UpnpSdkDeviceregisteredV6 = 0;
// A plain mutex despite its name, so readers exclude one another too, and a thread that holds it
// must not lock it again.
pthread_mutex_t GlobalHndRWLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t GlobalClientSubscribeMutex = PTHREAD_MUTEX_INITIALIZER;
char gIF_IPV4[22] = "";
char gIF_IPV6[65] = "";
char gIF_IPV6_ULA_GUA[65] = "";
char gIF_NAME[LINE_SIZE] = "";
unsigned short LOCAL_PORT_V4 = 0;
unsigned short LOCAL_PORT_V6 = 0;
char gUpnpSdkNLSuuid[37] = "";
char AGENT_NAME[200] = DEFAULT_AGENT_NAME;
char INFO_NAME[200] = DEFAULT_AGENT_NAME;
std::atomic<int> gDiscoveryDisable{0};
// A null entry is a free slot. Slot 0 is never handed out, so handles run from 1 to NUM_HANDLE - 1
// and a zero handle is invalid.
HandleInfo *HandleTable[NUM_HANDLE];

namespace {

// Keeps two UpnpInit() calls from running together. UpnpFinish() does not take it, which lets
// UpnpInit() call UpnpFinish() on its failure path while holding it.
pthread_mutex_t gSDKInitMutex = PTHREAD_MUTEX_INITIALIZER;

const int kDownloadTimeout = 5;

bool started()
{
    return UpnpSdkInit == 1;
}

int initPools()
{
    // The three pools are created from this one set of attributes. If one fails, those already
    // running are shut down again, so the caller has nothing to clean up after an error.
    ThreadPoolAttr attr;
    TPAttrInit(&attr);
    TPAttrSetMaxThreads(&attr, 64);
    TPAttrSetMinThreads(&attr, 2);
    TPAttrSetStackSize(&attr, 64);
    TPAttrSetJobsPerThread(&attr, 10);
    TPAttrSetIdleTime(&attr, 5000);
    TPAttrSetMaxJobsTotal(&attr, 10000);
    if (ThreadPoolInit(&gSendThreadPool, &attr) != 0)
        return UPNP_E_INIT_FAILED;
    if (ThreadPoolInit(&gRecvThreadPool, &attr) != 0) {
        ThreadPoolShutdown(&gSendThreadPool);
        return UPNP_E_INIT_FAILED;
    }
    if (ThreadPoolInit(&gMiniServerThreadPool, &attr) != 0) {
        ThreadPoolShutdown(&gRecvThreadPool);
        ThreadPoolShutdown(&gSendThreadPool);
        return UPNP_E_INIT_FAILED;
    }
    return 0;
}

void shutdownPools()
{
    ThreadPoolShutdown(&gMiniServerThreadPool);
    ThreadPoolShutdown(&gRecvThreadPool);
    ThreadPoolShutdown(&gSendThreadPool);
}

// Returns the slot number, or an error code that callers recognise by its being negative. The
// caller holds the handle lock. The zeroed structure matters: releaseHandleContents() can run on a
// handle that was only partly filled.
int allocHandle(HandleInfo **out)
{
    for (int i = 1; i < NUM_HANDLE; ++i) {
        if (!HandleTable[i]) {
            auto *info = static_cast<HandleInfo *>(calloc(1, sizeof(HandleInfo)));
            if (!info)
                return UPNP_E_OUTOF_MEMORY;
            HandleTable[i] = info;
            *out = info;
            return i;
        }
    }
    return UPNP_E_OUTOF_HANDLE;
}

void fillDeviceHandle(HandleInfo *h, UpnpEventCallback Fun, const void *Cookie, int family, int alias)
{
    h->HType = HND_DEVICE;
    h->Callback = Fun;
    h->Cookie = const_cast<void *>(Cookie);
    h->aliasInstalled = alias;
    h->MaxAge = DEFAULT_MAXAGE;
    h->MaxSubscriptions = UPNP_INFINITE;
    h->MaxSubscriptionTimeOut = UPNP_INFINITE;
    h->DeviceAf = family;
    h->ClientSubList = nullptr;
    // -1 means that no timer is pending. The zero left by calloc() would look like a real event id
    // to removeAdvertTimer().
    h->AdvertEventId = -1;
    ListInit(&h->SsdpSearchList, nullptr, free);
}

// The node lists and service table of a parsed description; UPNP_E_INVALID_DESC without devices.
int readDescription(HandleInfo *h)
{
    // A description without a device element is refused, while a missing serviceList is accepted.
    // DescURL must already be set, because the service table is built with it.
    h->DeviceList = ixmlDocument_getElementsByTagName(h->DescDocument, "device");
    if (!h->DeviceList)
        return UPNP_E_INVALID_DESC;
    h->ServiceList = ixmlDocument_getElementsByTagName(h->DescDocument, "serviceList");
    getServiceTable(reinterpret_cast<IXML_Node *>(h->DescDocument), &h->ServiceTable, h->DescURL);
    return 0;
}

// Frees what hangs off a handle but not the handle itself; FreeHandle() does that afterwards. The
// node lists go before the document, since their entries point to its nodes, and the pointers are
// cleared so that none is left dangling.
void releaseHandleContents(HandleInfo *h)
{
    freeServiceTable(&h->ServiceTable);
    if (h->DeviceList)
        ixmlNodeList_free(h->DeviceList);
    if (h->ServiceList)
        ixmlNodeList_free(h->ServiceList);
    if (h->DescDocument)
        ixmlDocument_free(h->DescDocument);
    h->DeviceList = h->ServiceList = nullptr;
    h->DescDocument = nullptr;
}

int parseError(int rc)
{
    return rc == IXML_INSUFFICIENT_MEMORY ? UPNP_E_OUTOF_MEMORY : UPNP_E_INVALID_DESC;
}

// The whole file as text (caller frees).
int readFile(const char *name, char **out)
{
    FILE *fp = fopen(name, "rb");
    if (!fp)
        return UPNP_E_FILE_NOT_FOUND;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        fclose(fp);
        return UPNP_E_FILE_NOT_FOUND;
    }
    const auto size = static_cast<size_t>(st.st_size);
    // One extra byte is for the terminator. An empty file therefore gives an empty string and no
    // error.
    char *buf = static_cast<char *>(malloc(size + 1));
    if (!buf) {
        fclose(fp);
        return UPNP_E_OUTOF_MEMORY;
    }
    const size_t n = fread(buf, 1, size, fp);
    fclose(fp);
    // A short read, for instance because the file shrank after fstat(), counts as a failure, so a
    // cut-off description is not parsed.
    if (n != size) {
        free(buf);
        return UPNP_E_FILE_READ_ERROR;
    }
    buf[size] = '\0';
    *out = buf;
    return 0;
}

// The alias name of a description given by URL or file name: the part after its last "/".
int aliasNameOf(const char *description, const char **out)
{
    // "/dev/desc.xml" gives "desc.xml", and a name without a slash is taken whole. The result
    // points into the caller's string and must not be freed or outlive it. The ending is compared
    // without regard to case, so ".XML" passes too.
    const char *slash = strrchr(description, '/');
    const char *name = slash ? slash + 1 : description;
    const size_t n = strlen(name);
    if (n < 4 || strcasecmp(name + n - 4, ".xml") != 0)
        return UPNP_E_EXT_NOT_XML;
    if (n >= LINE_SIZE)
        return UPNP_E_URL_TOO_BIG;
    *out = name;
    return 0;
}

// Needs the handle lock. A successful removal hands the job back, and its record is freed here. If
// removal fails, the record is left alone, because autoAdvertise() frees its own record when it
// runs; with the id set to -1 that run sees it is stale and sends nothing.
void removeAdvertTimer(HandleInfo *h)
{
    if (h->AdvertEventId == -1)
        return;
    ThreadPoolJob job;
    if (TimerThreadRemove(&gTimerThread, h->AdvertEventId, &job) == 0)
        free_upnp_timeout(static_cast<TimerEventRecord *>(job.arg));
    h->AdvertEventId = -1;
}

void freeAdvertRecord(void *arg)
{
    free_upnp_timeout(static_cast<TimerEventRecord *>(arg));
}

// One pass of a re-advertisement chain; stale when its handle was unregistered or its chain
// replaced meanwhile.
void *autoAdvertise(void *arg)
{
    auto *rec = static_cast<TimerEventRecord *>(arg);
    bool current = false;
    HandleLock();
    HandleInfo *h = nullptr;
    // The event id is compared as well as the handle, because the slot may have been given to
    // another device or a newer timer may have replaced this one.
    if (GetHandleInfo(rec->handle, &h) == HND_DEVICE && h->AdvertEventId == rec->eventId) {
        // Cleared before sending: UpnpSendAdvertisement() ends in scheduleAdvert(), which would
        // otherwise try to remove the very event that is running now.
        h->AdvertEventId = -1;
        current = true;
    }
    // UpnpSendAdvertisement() takes the handle lock itself, so it has to be released first.
    HandleUnlock();
    if (current)
        UpnpSendAdvertisement(rec->handle, *static_cast<int *>(rec->Event));
    // Freed only after the call above, which reads the max age out of the record. The repeat has a
    // record of its own.
    free_upnp_timeout(rec);
    return nullptr;
}

// Arms the next advertisement of a device, replacing a pending one so that a handle has one chain
// at a time. The timer record owns the allocated copy of Exp.
int scheduleAdvert(UpnpDevice_Handle Hnd, int Exp)
{
    auto *rec = static_cast<TimerEventRecord *>(calloc(1, sizeof(TimerEventRecord)));
    int *age = static_cast<int *>(malloc(sizeof(int)));
    if (!rec || !age) {
        free(rec);
        free(age);
        return UPNP_E_OUTOF_MEMORY;
    }
    *age = Exp;
    rec->handle = Hnd;
    rec->Event = age;
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        free_upnp_timeout(rec);
        return UPNP_E_INVALID_HANDLE;
    }
    removeAdvertTimer(h);
    // Max ages of 61 s or less would make the delay zero or negative.
    int delay = Exp / 2 - 30;
    // An Exp of 1800 gives 1800 / 2 - 30 = 870 seconds, so the repeat goes out well before
    // receivers let the device expire. Anything below MIN_READVERTISE_DELAY is raised to it.
    if (delay < MIN_READVERTISE_DELAY)
        delay = MIN_READVERTISE_DELAY;
    ThreadPoolJob job;
    TPJobInit(&job, autoAdvertise, rec);
    // Lets the record be released when the job is dropped without having run.
    TPJobSetFreeFunction(&job, freeAdvertRecord);
    TPJobSetPriority(&job, MED_PRIORITY);
    int id = -1;
    const int rc = TimerThreadSchedule(&gTimerThread, delay, REL_SEC, &job, SHORT_TERM, &id);
    if (rc == 0) {
        // The lock has been held since before the timer was armed, so even a job that fires at
        // once waits in autoAdvertise() until both ids are stored and can be compared.
        rec->eventId = id;
        h->AdvertEventId = id;
    }
    HandleUnlock();
    return rc;
}

// The common path of the URL registrations. It reserves a slot, downloads and parses the
// description, and marks the family as registered only when everything worked. A failure in
// between frees the slot again.
int registerByUrl(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie, UpnpDevice_Handle *Hnd,
                  int family, const char *LowerDescUrl)
{
    if (!started())
        return UPNP_E_FINISH;
    if (!Hnd || !Fun || !DescUrl || !*DescUrl)
        return UPNP_E_INVALID_PARAM;
    if (family != AF_INET && family != AF_INET6)
        return UPNP_E_INVALID_PARAM;
    // Without a separate lower URL, the description's own URL serves for both.
    const char *lower = LowerDescUrl ? LowerDescUrl : DescUrl;
    if (strlen(DescUrl) >= LINE_SIZE || strlen(lower) >= LINE_SIZE)
        return UPNP_E_URL_TOO_BIG;
    HandleLock();
    if ((family == AF_INET && UpnpSdkDeviceRegisteredV4) || (family == AF_INET6 && UpnpSdkDeviceregisteredV6)) {
        HandleUnlock();
        return UPNP_E_ALREADY_REGISTERED;
    }
    for (int i = 1; i < NUM_HANDLE && HandleTable[i]; ++i) {
        if (strcmp(HandleTable[i]->DescURL, DescUrl) == 0) {
            HandleUnlock();
            return UPNP_E_ALREADY_REGISTERED;
        }
    }
    HandleInfo *h = nullptr;
    const int slot = allocHandle(&h);
    if (slot < 0) {
        *Hnd = UPNP_E_OUTOF_HANDLE;
        HandleUnlock();
        return UPNP_E_OUTOF_MEMORY;
    }
    // Both URLs were measured against LINE_SIZE above. DescURL has to be in place before
    // readDescription() uses it.
    linecopy(h->DescURL, DescUrl);
    linecopy(h->LowerDescURL, lower);
    fillDeviceHandle(h, Fun, Cookie, family, 0);
    // The handle lock stays held during the download, so other calls that need it wait, and
    // nothing called from here may take it.
    int rc = UpnpDownloadXmlDoc(DescUrl, &h->DescDocument);
    if (rc == 0)
        rc = readDescription(h);
    if (rc != 0) {
        releaseHandleContents(h);
        FreeHandle(slot);
        HandleUnlock();
        return rc;
    }
    if (family == AF_INET)
        UpnpSdkDeviceRegisteredV4 = 1;
    else
        UpnpSdkDeviceregisteredV6 = 1;
    *Hnd = slot;
    HandleUnlock();
    return 0;
}

bool usableIfaddr(const ifaddrs *ifa)
{
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read. Only running, non-loopback IPv4 entries pass.
    return ifa->ifa_addr && ifa->ifa_addr->sa_family == AF_INET && (ifa->ifa_flags & IFF_UP) &&
           !(ifa->ifa_flags & IFF_LOOPBACK);
}

int readIfconf(int sock, ifconf *conf, char *buf, size_t size)
{
    // ifc_len works both ways: it tells the kernel the size of the buffer and comes back as the
    // number of bytes filled.
    conf->ifc_len = static_cast<int>(size);
    conf->ifc_buf = buf;
    return ioctl(sock, SIOCGIFCONF, conf);
}

} // namespace

// ---- life cycle ----

int UpnpInit(const char *HostIP, unsigned short DestPort)
{
    pthread_mutex_lock(&gSDKInitMutex);
    // A second start is refused without touching the running stack.
    if (UpnpSdkInit == 1) {
        pthread_mutex_unlock(&gSDKInitMutex);
        return UPNP_E_INIT;
    }
    srand(static_cast<unsigned>(UpnpClock_WallSeconds()));
    uuid_upnp nls;
    uuid_create(&nls);
    uuid_unpack(&nls, gUpnpSdkNLSuuid);
    HandleLock();
    memset(HandleTable, 0, sizeof(HandleTable));
    HandleUnlock();
    int rc = initPools();
    if (rc != 0) {
        pthread_mutex_unlock(&gSDKInitMutex);
        return rc;
    }
    // The callbacks are in place before the server starts, so its first request already finds
    // them.
    SetSoapCallback(soap_device_callback);
    SetGenaCallback(genaCallback);
    // Timer jobs run on the send pool, which therefore has to exist first.
    rc = TimerThreadInit(&gTimerThread, &gSendThreadPool);
    if (rc != 0) {
        shutdownPools();
        pthread_mutex_unlock(&gSDKInitMutex);
        return rc;
    }
    // A given address is copied without being checked and is cut to fit the buffer. Without one,
    // the first usable IPv4 interface is taken, and having none makes the start fail.
    if (HostIP) {
        snprintf(gIF_IPV4, sizeof(gIF_IPV4), "%s", HostIP);
    } else if (getlocalhostnameForMac(gIF_IPV4, sizeof(gIF_IPV4)) != 0) {
        TimerThreadShutdown(&gTimerThread);
        shutdownPools();
        pthread_mutex_unlock(&gSDKInitMutex);
        return UPNP_E_INIT_FAILED;
    }
    // Must be set before the steps below: if one fails, UpnpFinish() does the cleaning up, and it
    // returns at once unless the stack counts as started.
    UpnpSdkInit = 1;
    gena_start_sweep();
    // The ports are passed by address, so the values reported later are the ones StartMiniServer()
    // leaves here, not necessarily DestPort.
    LOCAL_PORT_V4 = DestPort;
    LOCAL_PORT_V6 = DestPort;
    rc = StartMiniServer(&LOCAL_PORT_V4, &LOCAL_PORT_V6);
    if (rc == 0) {
        UpnpWebConfig_InitBuffers();
        rc = UpnpEnableWebserver(1);
    }
    if (rc != 0) {
        UpnpFinish();
        UpnpSdkInit = 0;
    }
    pthread_mutex_unlock(&gSDKInitMutex);
    return rc;
}

int UpnpFinish(void)
{
    if (!started())
        return UPNP_E_FINISH;
    int handle = -1;
    HandleInfo *h = nullptr;
    HandleLock();
    // The handle is only looked up under the lock. It is released before unregistering because
    // UpnpUnRegisterRootDevice() takes it itself.
    const bool v4 = GetDeviceHandleInfo(AF_INET, &handle, &h) == HND_DEVICE;
    HandleUnlock();
    if (v4)
        UpnpUnRegisterRootDevice(handle);
    HandleLock();
    const bool v6 = GetDeviceHandleInfo(AF_INET6, &handle, &h) == HND_DEVICE;
    HandleUnlock();
    if (v6)
        UpnpUnRegisterRootDevice(handle);
    HandleLock();
    const bool client = GetClientHandleInfo(&handle, &h) == HND_CLIENT;
    HandleUnlock();
    if (client)
        UpnpUnRegisterClient(handle);
    // Devices and the client are gone by now. The timer is stopped before the pools because its
    // jobs run on the send pool.
    UpnpCancleSearchPeriodic();
    StopMiniServer();
    UpnpCancelUploadAutoDestroy();
    gena_stop_sweep();
    TimerThreadShutdown(&gTimerThread);
    web_server_destroy();
    SetHTTPGetCallback(nullptr);
    shutdownPools();
    UpnpWebConfig_ReleaseAll();
    LOCAL_PORT_V4 = 0;
    LOCAL_PORT_V6 = 0;
    // Cleared last, since the unregister call above refuses to work once the stack counts as
    // stopped.
    UpnpSdkInit = 0;
    return 0;
}

unsigned short UpnpGetServerPort(void)
{
    return started() ? LOCAL_PORT_V4 : 0;
}

unsigned short UpnpGetServerPort6(void)
{
    return started() ? LOCAL_PORT_V6 : 0;
}

char *UpnpGetServerIpAddress(void)
{
    // This is the global buffer itself, not a copy. The caller must not free it, and a later
    // change of address shows through it.
    return started() ? gIF_IPV4 : nullptr;
}

char *UpnpGetServerIp6Address(void)
{
    return started() ? gIF_IPV6 : nullptr;
}

char *UpnpGetServerUlaGuaIp6Address(void)
{
    return started() ? gIF_IPV6_ULA_GUA : nullptr;
}

// Writes the first usable IPv4 address in the system's interface order. When there is none, it
// returns UPNP_E_INIT and leaves out untouched.
int getlocalhostnameForMac(char *out, size_t out_len)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return UPNP_E_INIT;
    int rc = UPNP_E_INIT;
    for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!usableIfaddr(ifa))
            continue;
        char text[INET_ADDRSTRLEN];
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
        if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof(text)) || strcmp(text, "127.0.0.1") == 0)
            continue;
        if (out_len > 0)
            snprintf(out, out_len, "%s", text);
        rc = 0;
        break;
    }
    freeifaddrs(list);
    return rc;
}

int getlocalhostname(char *out)
{
    // No interface is named by the caller: the first up, non-loopback IPv4 interface serves; the
    // caller's text stays when there is none.
    ifaddrs *list = nullptr;
    // This first call only finds out whether the interfaces can be read; its list is dropped at
    // once. Finding no address is not an error here, so 0 does not prove that out was written. out
    // needs room for 16 bytes.
    if (getifaddrs(&list) != 0)
        return UPNP_E_INIT;
    freeifaddrs(list);
    char text[INET_ADDRSTRLEN] = "";
    if (getlocalhostnameForMac(text, sizeof(text)) == 0 && strcmp(text, "0.0.0.0") != 0)
        strcpy(out, text);
    return 0;
}

// Returns 0 when the named interface exists and is up, and -1 when it is down, unknown or cannot
// be queried.
int has_iface(const char *ifname)
{
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        fprintf(stderr, "socket: %s\n", strerror(errno));
        return -1;
    }
    char buf[8192];
    ifconf conf;
    if (readIfconf(sock, &conf, buf, sizeof(buf)) < 0) {
        fprintf(stderr, "ioctl: %s\n", strerror(errno));
        close(sock);
        return -1;
    }
    int rc = -1;
    // With a 40-byte ifreq, an ifc_len of 80 means two entries.
    const int count = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int i = 0; i < count && rc != 0; ++i) {
        // A copy is used because SIOCGIFFLAGS writes the flags into the union that also holds the
        // entry's address.
        ifreq req = conf.ifc_req[i];
        if (strncmp(req.ifr_name, ifname, 16) != 0)
            continue;
        if (ioctl(sock, SIOCGIFFLAGS, &req) < 0)
            fprintf(stderr, "ioctl: %s\n", strerror(errno));
        else if (req.ifr_flags & IFF_UP)
            rc = 0;
    }
    close(sock);
    return rc;
}

// Returns the interface's IPv4 address as text that the caller must free, or null when the socket,
// the query or the allocation fails.
char *get_iface_address(const char *ifname)
{
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        fprintf(stderr, "socket: %s\n", strerror(errno));
        return nullptr;
    }
    ifreq req = {};
    snprintf(req.ifr_name, sizeof(req.ifr_name), "%s", ifname);
    char *text = nullptr;
    if (ioctl(sock, SIOCGIFADDR, &req) < 0) {
        fprintf(stderr, "ioctl: %s\n", strerror(errno));
    } else if ((text = static_cast<char *>(malloc(16))) != nullptr) {
        const auto *sin = reinterpret_cast<const sockaddr_in *>(&req.ifr_addr);
        // The address is stored in network byte order, so b[0] is the first number of the dotted
        // form on any machine. The longest form has 15 characters and fills the 16 bytes with its
        // terminator.
        const auto *b = reinterpret_cast<const unsigned char *>(&sin->sin_addr);
        snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    }
    close(sock);
    return text;
}

// Picks the interface to work on and stores its name, index and addresses in the globals. A null
// IfName takes the first usable one that supports multicast. If nothing matches, the globals keep
// their values.
int UpnpGetIfInfo(const char *IfName)
{
    if (IfName && strlen(IfName) > LINE_SIZE)
        return UPNP_E_INVALID_INTERFACE;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return UPNP_E_INIT;
    const char *chosen = nullptr;
    for (ifaddrs *ifa = list; ifa && !chosen; ifa = ifa->ifa_next) {
        if (!usableIfaddr(ifa) || !(ifa->ifa_flags & IFF_MULTICAST))
            continue;
        if (!IfName || strcmp(IfName, ifa->ifa_name) == 0) {
            chosen = ifa->ifa_name;
            const auto *sin = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
            inet_ntop(AF_INET, &sin->sin_addr, gIF_IPV4, sizeof(gIF_IPV4));
        }
    }
    if (!chosen) {
        freeifaddrs(list);
        return UPNP_E_INVALID_INTERFACE;
    }
    // chosen points into the interface list, so the name must be copied before freeifaddrs().
    linecopy(gIF_NAME, chosen);
    gIF_INDEX = static_cast<int>(if_nametoindex(chosen));
    // The second pass looks for the link-local IPv6 address of the same interface. It is optional:
    // without one gIF_IPV6 stays as it was and the call still succeeds.
    for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET6 || strcmp(ifa->ifa_name, chosen) != 0)
            continue;
        const auto *sin6 = reinterpret_cast<const sockaddr_in6 *>(ifa->ifa_addr);
        if (IN6_IS_ADDR_LINKLOCAL(&sin6->sin6_addr)) {
            inet_ntop(AF_INET6, &sin6->sin6_addr, gIF_IPV6, sizeof(gIF_IPV6));
            break;
        }
    }
    freeifaddrs(list);
    return 0;
}

int UpnpSetAgentName(const char *name)
{
    // A null, empty or overlong name selects the default. A long name is not cut, and the call
    // returns 0 in these cases too.
    if (name && *name && strlen(name) < sizeof(AGENT_NAME))
        snprintf(AGENT_NAME, sizeof(AGENT_NAME), "%s", name);
    else
        snprintf(AGENT_NAME, sizeof(AGENT_NAME), "%s", DEFAULT_AGENT_NAME);
    return 0;
}

int UpnpSetInfoName(const char *name)
{
    // A null name counts as length 0 and so falls back to the default. The upper limit of 199
    // leaves one byte of the 200 for the terminator.
    const size_t n = name ? strlen(name) : 0;
    if (n >= 18 && n <= 199)
        snprintf(INFO_NAME, sizeof(INFO_NAME), "%s", name);
    else
        snprintf(INFO_NAME, sizeof(INFO_NAME), "%s", DEFAULT_AGENT_NAME);
    // The agent name follows the info name, so both hold the same text after this call.
    return UpnpSetAgentName(INFO_NAME);
}

// out must hold terminated text on entry, because its length is measured before it is overwritten,
// and it needs room for UUID_TEXT_SIZE bytes.
int UpnpGenerateUUID(char *out)
{
    if (!out)
        return UPNP_E_INVALID_PARAM;
    uuid_upnp u;
    uuid_create(&u);
    char text[UUID_TEXT_SIZE];
    uuid_unpack(&u, text);
    // Clears as many bytes as the caller's text had, then writes the 36 characters.
    memset(out, 0, strlen(out));
    memcpy(out, text, sizeof(text));
    return 0;
}

// ---- handles ----

Upnp_Handle_Type GetHandleInfo(int Hnd, HandleInfo **HndInfo)
{
    // Callers compare the result with the type they expect, so the error code cast to the enum
    // simply fails that test. HndInfo is then not written. The pointer stays valid only while the
    // handle lock is held, since another thread may free the slot.
    if (Hnd < 1 || Hnd >= NUM_HANDLE || !HandleTable[Hnd])
        return static_cast<Upnp_Handle_Type>(UPNP_E_INVALID_HANDLE);
    *HndInfo = HandleTable[Hnd];
    return HandleTable[Hnd]->HType;
}

// Finds the registered device of an address family. When there is none, the handle becomes -1 and
// HndInfo is left untouched. The caller holds the handle lock.
Upnp_Handle_Type GetDeviceHandleInfo(int AddressFamily, int *device_handle_out, HandleInfo **HndInfo)
{
    const bool registered = (AddressFamily == AF_INET && UpnpSdkDeviceRegisteredV4) ||
                            (AddressFamily == AF_INET6 && UpnpSdkDeviceregisteredV6);
    if (registered) {
        for (int i = 1; i < NUM_HANDLE; ++i) {
            HandleInfo *h = HandleTable[i];
            if (h && h->HType == HND_DEVICE && h->DeviceAf == AddressFamily) {
                *device_handle_out = i;
                *HndInfo = h;
                return HND_DEVICE;
            }
        }
    }
    *device_handle_out = -1;
    return HND_INVALID;
}

Upnp_Handle_Type GetClientHandleInfo(int *client_handle_out, HandleInfo **HndInfo)
{
    for (int i = 1; i <= 2; ++i) {
        if (HandleTable[i] && HandleTable[i]->HType == HND_CLIENT) {
            *client_handle_out = i;
            *HndInfo = HandleTable[i];
            return HND_CLIENT;
        }
    }
    *client_handle_out = -1;
    return HND_INVALID;
}

// Frees only the structure. Lists and documents hanging off it have to be released first, or their
// pointers are lost. An already empty slot is accepted, as free() ignores null.
int FreeHandle(int Hnd)
{
    if (Hnd < 1 || Hnd >= NUM_HANDLE)
        return UPNP_E_INVALID_HANDLE;
    free(HandleTable[Hnd]);
    HandleTable[Hnd] = nullptr;
    return 0;
}

UpnpEventCallback GetCallBackFn(int Hnd)
{
    return Hnd >= 1 && Hnd < NUM_HANDLE && HandleTable[Hnd] ? HandleTable[Hnd]->Callback : nullptr;
}

// Prints nothing; it only tells whether the handle is in use.
int PrintHandleInfo(int Hnd)
{
    return Hnd >= 1 && Hnd < NUM_HANDLE && HandleTable[Hnd] ? 0 : UPNP_E_INVALID_HANDLE;
}

// ---- registration ----

int configure_urlbase(IXML_Document *doc, const struct sockaddr *serverAddr, const char *alias,
                      time_t last_modified, char docURL[LINE_SIZE])
{
    char ip[INET6_ADDRSTRLEN];
    char address[INET6_ADDRSTRLEN + 10];
    if (serverAddr->sa_family == AF_INET6) {
        const auto *sin6 = reinterpret_cast<const sockaddr_in6 *>(serverAddr);
        inet_ntop(AF_INET6, &sin6->sin6_addr, ip, sizeof(ip));
        // An IPv6 address needs brackets in a URL, so that its colons are not mistaken for the one
        // before the port.
        snprintf(address, sizeof(address), "[%s]:%d", ip, ntohs(sin6->sin6_port));
    } else {
        const auto *sin = reinterpret_cast<const sockaddr_in *>(serverAddr);
        inet_ntop(AF_INET, &sin->sin_addr, ip, sizeof(ip));
        snprintf(address, sizeof(address), "%s:%d", ip, ntohs(sin->sin_port));
    }
    // Leading slashes are dropped so that the path built below starts with exactly one.
    while (*alias == '/')
        ++alias;
    const size_t aliasLen = strlen(alias) + 1; // with the root "/"
    if (strlen(address) + aliasLen + 7 > LINE_SIZE - 1)
        return UPNP_E_URL_TOO_BIG;
    char aliasPath[LINE_SIZE];
    snprintf(aliasPath, sizeof(aliasPath), "/%s", alias);
    // Fits: checked above.
    std::string url = std::string("http://") + address + aliasPath;
    memcpy(docURL, url.c_str(), url.size() + 1);
    DOMString text = ixmlPrintDocument(doc);
    if (!text)
        return UPNP_E_OUTOF_MEMORY;
    return web_server_set_alias(aliasPath, text, strlen(text), last_modified);
}

// Registers an IPv4 device from a URL, a file or a text in memory; the last is parsed as
// terminated text. With config_baseURL set, the description is served by the built-in web server
// under an alias, and DescURL becomes that address. The handle lock is held from start to end.
int UpnpRegisterRootDevice2(int descriptionType, const char *description, size_t bufferLen, int config_baseURL,
                            UpnpEventCallback Fun, const void *Cookie, UpnpDevice_Handle *Hnd)
{
    HandleLock();
    if (!started()) {
        HandleUnlock();
        return UPNP_E_FINISH;
    }
    if (!Fun || !Hnd) {
        HandleUnlock();
        return UPNP_E_INVALID_PARAM;
    }
    if (UpnpSdkDeviceRegisteredV4) {
        HandleUnlock();
        return UPNP_E_ALREADY_REGISTERED;
    }
    HandleInfo *h = nullptr;
    const int slot = allocHandle(&h);
    if (slot < 0) {
        *Hnd = UPNP_E_OUTOF_HANDLE;
        HandleUnlock();
        return UPNP_E_OUTOF_MEMORY;
    }
    // From here on errors are collected in rc instead of returned, because the slot is already
    // taken and the block near the end has to release it.
    int rc = 0;
    if (!description)
        rc = UPNP_E_INVALID_PARAM;
    else if (descriptionType < UPNPREG_URL_DESC || descriptionType > UPNPREG_BUF_DESC)
        rc = UPNP_E_INVALID_PARAM;
    else if (descriptionType != UPNPREG_URL_DESC && !config_baseURL)
        rc = UPNP_E_INVALID_PARAM;
    if (rc == 0) {
        if (descriptionType == UPNPREG_URL_DESC) {
            rc = UpnpDownloadXmlDoc(description, &h->DescDocument);
        } else {
            char *text = nullptr;
            if (descriptionType == UPNPREG_FILENAME_DESC)
                rc = readFile(description, &text);
            if (rc == 0) {
                // text stays null for a description in memory, which is then parsed directly. The
                // free() below covers both cases.
                const int prc = UpnpParseXml(text ? text : description, &h->DescDocument);
                if (prc != IXML_SUCCESS)
                    rc = parseError(prc);
            }
            free(text);
        }
    }
    const time_t lastModified = static_cast<time_t>(UpnpClock_WallSeconds());
    bool aliasSet = false;
    if (rc == 0 && config_baseURL) {
        // A description in memory has no file name to take the alias from, so this fixed one is
        // used.
        const char *aliasName = "description.xml";
        if (descriptionType != UPNPREG_BUF_DESC)
            rc = aliasNameOf(description, &aliasName);
        if (rc == 0) {
            sockaddr_in server = {};
            server.sin_family = AF_INET;
            inet_pton(AF_INET, gIF_IPV4, &server.sin_addr);
            // Stored in network order, which configure_urlbase() turns back when it writes the
            // port.
            server.sin_port = htons(LOCAL_PORT_V4);
            rc = configure_urlbase(h->DescDocument, reinterpret_cast<sockaddr *>(&server), aliasName,
                                   lastModified, h->DescURL);
            // Remembered so that a failure in readDescription() also withdraws the alias.
            aliasSet = rc == 0;
        }
    } else if (rc == 0) {
        if (strlen(description) >= LINE_SIZE)
            rc = UPNP_E_URL_TOO_BIG;
        else
            linecopy(h->DescURL, description);
    }
    if (rc == 0) {
        // DescURL is final only now, and readDescription() below depends on it.
        linecopy(h->LowerDescURL, h->DescURL);
        fillDeviceHandle(h, Fun, Cookie, AF_INET, config_baseURL != 0);
        rc = readDescription(h);
    }
    if (rc != 0) {
        if (aliasSet)
            web_server_set_alias(nullptr, nullptr, 0, 0);
        releaseHandleContents(h);
        FreeHandle(slot);
        HandleUnlock();
        return rc;
    }
    UpnpSdkDeviceRegisteredV4 = 1;
    *Hnd = slot;
    HandleUnlock();
    return 0;
}

int UpnpRegisterRootDevice(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                           UpnpDevice_Handle *Hnd)
{
    return registerByUrl(DescUrl, Fun, Cookie, Hnd, AF_INET, nullptr);
}

int UpnpRegisterRootDevice3(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                            UpnpDevice_Handle *Hnd, int AddressFamily)
{
    return registerByUrl(DescUrl, Fun, Cookie, Hnd, AddressFamily, nullptr);
}

int UpnpRegisterRootDevice4(const char *DescUrl, UpnpEventCallback Fun, const void *Cookie,
                            UpnpDevice_Handle *Hnd, int AddressFamily, const char *LowerDescUrl)
{
    return registerByUrl(DescUrl, Fun, Cookie, Hnd, AddressFamily, LowerDescUrl);
}

int UpnpUnRegisterRootDevice(UpnpDevice_Handle Hnd)
{
    if (!started())
        return UPNP_E_FINISH;
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    // Subscriptions live in the service table: dropping it ends them.
    freeServiceTable(&h->ServiceTable);
    // Stops the chain before the goodbye is sent, so that a repeat does not announce the device
    // again.
    removeAdvertTimer(h);
    // Copied while the lock is held, because the handle may be gone once it is released.
    const int maxAge = h->MaxAge;
    HandleUnlock();
    // -1 announces that the device is leaving, where the alive calls pass 1.
    const int rc = AdvertiseAndReply(-1, Hnd, SSDP_ALL, nullptr, nullptr, nullptr, nullptr, maxAge);
    HandleLock();
    // The lock was open during the send, so another thread may have unregistered the handle. It is
    // looked up again before anything more is freed.
    if (GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        return rc;
    }
    // An advertisement running during the unlocked stretch may have armed a new timer.
    removeAdvertTimer(h);
    releaseHandleContents(h);
    ListDestroy(&h->SsdpSearchList, 1);
    if (h->aliasInstalled)
        web_server_set_alias(nullptr, nullptr, 0, 0);
    if (h->DeviceAf == AF_INET6)
        UpnpSdkDeviceregisteredV6 = 0;
    else
        UpnpSdkDeviceRegisteredV4 = 0;
    FreeHandle(Hnd);
    HandleUnlock();
    // This is the result of the goodbye message. The handle is gone even when it is not 0.
    return rc;
}

namespace {

// Serves both limits, with the flag choosing the field. -1 is the lowest value accepted; a smaller
// one is answered like a bad handle, with UPNP_E_INVALID_HANDLE.
int setDeviceLimit(UpnpDevice_Handle Hnd, int value, bool subscriptions)
{
    if (!started())
        return UPNP_E_FINISH;
    HandleLock();
    HandleInfo *h = nullptr;
    if (value < -1 || GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    if (subscriptions)
        h->MaxSubscriptions = value;
    else
        h->MaxSubscriptionTimeOut = value;
    HandleUnlock();
    return 0;
}

// The stored max age of a device handle, or -1.
int deviceMaxAge(UpnpDevice_Handle Hnd)
{
    HandleLock();
    HandleInfo *h = nullptr;
    // The event calls also use this as a test for a valid device handle. The answer holds only for
    // the moment of the call, as the lock is released before returning.
    const int age = GetHandleInfo(Hnd, &h) == HND_DEVICE ? h->MaxAge : -1;
    HandleUnlock();
    return age;
}

} // namespace

int UpnpSetMaxSubscriptions(UpnpDevice_Handle Hnd, int MaxSubscriptions)
{
    return setDeviceLimit(Hnd, MaxSubscriptions, true);
}

int UpnpSetMaxSubscriptionTimeOut(UpnpDevice_Handle Hnd, int MaxSubscriptionTimeOut)
{
    return setDeviceLimit(Hnd, MaxSubscriptionTimeOut, false);
}

int UpnpDownloadUrlItem(const char *url, char **outBuf, char *contentType)
{
    if (!url || !outBuf || !contentType)
        return UPNP_E_INVALID_PARAM;
    size_t len = 0;
    const int rc = http_Download(url, kDownloadTimeout, outBuf, &len, contentType);
    // http_Download() may return a positive number, which is no UPnP error code. It is folded into
    // UPNP_E_INVALID_URL, so callers see 0 or a negative code.
    if (rc > 0)
        return UPNP_E_INVALID_URL;
    return rc;
}

int UpnpDownloadXmlDoc(const char *url, IXML_Document **xmlDoc)
{
    if (!url || !xmlDoc)
        return UPNP_E_INVALID_PARAM;
    char *body = nullptr;
    char type[LINE_SIZE];
    const int rc = UpnpDownloadUrlItem(url, &body, type);
    if (rc != 0)
        return rc;
    // The downloaded text belongs to this function and is freed whether or not parsing succeeds.
    const int prc = UpnpParseXml(body, xmlDoc);
    free(body);
    return prc == IXML_SUCCESS ? 0 : parseError(prc);
}

// ---- advertisement ----

int UpnpSendAdvertisement(UpnpDevice_Handle Hnd, int Exp)
{
    if (!started())
        return UPNP_E_FINISH;
    // A zero or negative age selects the default, which also keeps the stored age positive;
    // deviceMaxAge() relies on that to tell a real age from its -1.
    if (Exp <= 0)
        Exp = DEFAULT_MAXAGE;
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    // Stored so that later alive and goodbye messages carry the same age.
    h->MaxAge = Exp;
    HandleUnlock();
    const int rc = AdvertiseAndReply(1, Hnd, SSDP_ALL, nullptr, nullptr, nullptr, nullptr, Exp);
    // A failed send arms no timer, so the repeating stops until the next call.
    if (rc != 0)
        return rc;
    return scheduleAdvert(Hnd, Exp);
}

int UpnpSendSSDPAlive(UpnpDevice_Handle Hnd)
{
    const int age = deviceMaxAge(Hnd);
    if (age < 0)
        return UPNP_E_INVALID_HANDLE;
    // A single announcement with the stored age, which leaves the repeat timer alone. The send
    // result is not passed on: 0 only means that the handle was valid.
    AdvertiseAndReply(1, Hnd, SSDP_ALL, nullptr, nullptr, nullptr, nullptr, age);
    return 0;
}

int UpnpSendSSDPAliveMac(UpnpDevice_Handle Hnd, const char *mac)
{
    const int age = deviceMaxAge(Hnd);
    if (age < 0)
        return UPNP_E_INVALID_HANDLE;
    AdvertiseAndReplyMac(1, Hnd, SSDP_ALL, nullptr, nullptr, nullptr, nullptr, age, mac);
    return 0;
}

int UpnpSendSSDPByeBye(UpnpDevice_Handle Hnd)
{
    const int age = deviceMaxAge(Hnd);
    if (age < 0)
        return -1;
    AdvertiseAndReply(-1, Hnd, SSDP_ALL, nullptr, nullptr, nullptr, nullptr, age);
    return 0;
}

int UpnpEnableDiscovery(void)
{
    gDiscoveryDisable = 0;
    return 0;
}

int UpnpDisableDiscovery(void)
{
    gDiscoveryDisable = 1;
    // Returns 1, unlike UpnpEnableDiscovery(), which returns 0. It is not an error code.
    return 1;
}

void WifiDisabled(void)
{
    GLOBAL_WIFI_IS_DISABLED = 1;
}

void WifiIDisabled(void)
{
    GLOBAL_WIFI_IS_DISABLED = 1;
}

int WifiDisabledWithByeBye(UpnpDevice_Handle Hnd)
{
    // Set before the handle is checked, so the flag stays set even when Hnd proves invalid and an
    // error is returned.
    GLOBAL_WIFI_IS_DISABLED = 1;
    return UpnpSendSSDPByeBye(Hnd);
}

int WifiIDisabledWithByeBye(UpnpDevice_Handle Hnd)
{
    return WifiDisabledWithByeBye(Hnd);
}

void WifiEnabled(void)
{
    GLOBAL_WIFI_IS_DISABLED = 0;
}

// ---- eventing ----

int UpnpScheduleJob(int delaySeconds, void *(*function)(void *), void *arg)
{
    if (!started())
        return UPNP_E_FINISH;
    if (!function)
        return UPNP_E_INVALID_PARAM;
    ThreadPoolJob job;
    TPJobInit(&job, function, arg);
    TPJobSetPriority(&job, MED_PRIORITY);
    // A negative delay runs the job as soon as possible. No event id is returned, so the caller
    // cannot cancel the job, and no free function is set, so function has to dispose of arg
    // itself.
    return TimerThreadSchedule(&gTimerThread, delaySeconds < 0 ? 0 : delaySeconds, REL_SEC, &job, SHORT_TERM,
                               nullptr);
}

int UpnpNotify(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, const char **VarName,
               const char **NewVal, int cVariables)
{
    if (!started())
        return UPNP_E_FINISH;
    // The handle is checked before the other arguments, so a bad handle is reported first when
    // both are wrong. The lock is no longer held when the event is sent.
    if (deviceMaxAge(Hnd) < 0)
        return UPNP_E_INVALID_HANDLE;
    if (!DevID || !ServID || !VarName || !NewVal || cVariables < 0)
        return UPNP_E_INVALID_PARAM;
    return genaNotifyAll(Hnd, DevID, ServID, VarName, NewVal, cVariables);
}

int UpnpNotifyExt(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, IXML_Document *PropSet)
{
    if (!started())
        return UPNP_E_FINISH;
    if (deviceMaxAge(Hnd) < 0)
        return UPNP_E_INVALID_HANDLE;
    if (!DevID || !ServID || !PropSet)
        return UPNP_E_INVALID_PARAM;
    return genaNotifyAllExt(Hnd, DevID, ServID, PropSet);
}

int UpnpAcceptSubscription(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID, const char **VarName,
                           const char **NewVal, int cVariables, const char *SubsId)
{
    if (!started())
        return UPNP_E_FINISH;
    if (deviceMaxAge(Hnd) < 0)
        return UPNP_E_INVALID_HANDLE;
    // Unlike in UpnpNotify(), the variable arrays and their count are not tested here but passed
    // on as given.
    if (!DevID || !ServID || !SubsId)
        return UPNP_E_INVALID_PARAM;
    return genaInitNotify(Hnd, DevID, ServID, VarName, NewVal, cVariables, SubsId);
}

int UpnpAcceptSubscriptionExt(UpnpDevice_Handle Hnd, const char *DevID, const char *ServID,
                              IXML_Document *PropSet, const char *SubsId)
{
    if (!started())
        return UPNP_E_FINISH;
    if (deviceMaxAge(Hnd) < 0)
        return UPNP_E_INVALID_HANDLE;
    // PropSet is likewise passed on untested, while UpnpNotifyExt() refuses a null one.
    if (!DevID || !ServID || !SubsId)
        return UPNP_E_INVALID_PARAM;
    return genaInitNotifyExt(Hnd, DevID, ServID, PropSet, SubsId);
}
