/*
 * Announces the devices and services of a registered description over SSDP, answers searches for
 * them, and receives the datagrams for both the device and the control-point side. Outgoing passes
 * start in advertiseAndReply, which walks the description under the handle lock; every message set
 * is built by sendSet and leaves through NewRequestHandler. Incoming datagrams go from
 * readFromSSDPSocket to a pool job that parses them and hands an M-SEARCH to
 * ssdp_handle_device_request and the rest to the control point. A search is answered by a timer
 * job after a random delay, working on its own copy of the request. get_ssdp_sockets has to run
 * before searches can be sent, since it publishes the request socket.
 */
#include "upnp/ssdp/SsdpDevice.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/threadutil/UpnpClock.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

// The socket that searches are sent from, or -1 for none. readFromSSDPSocket also compares against
// it to tell search answers from requests.
int gSsdpReqSocket4 = -1;

namespace {

// The number in ns=01 is the prefix of the "01-NLS" header written after this line in buildPacket,
// so the two have to change together.
const char kOpt[] = "OPT: \"http://schemas.upnp.org/upnp/1/0/\"; ns=01\r\n";
const char kRootDevice[] = "upnp:rootdevice";
// Texts taken from the description are copied into buffers of this size.
const size_t kDescFieldSize = 100;

void pauseMs(int ms)
{
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// Cuts the text to fit and always terminates it: with a size of 5 and 9 source characters, 4 are
// copied. The size must be at least 1, or size - 1 wraps around.
void copyBounded(char *dst, size_t size, const char *src, size_t n)
{
    if (n >= size)
        n = size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Makes the same choice of group as groupAddress, so that the HOST line names the group the
// datagram is sent to. Both have to change together.
std::string hostLine(int family, const char *location)
{
    if (family == AF_INET6)
        return std::string("HOST: [") + (isUrlV6UlaGua(location) ? SSDP_IPV6_SITELOCAL : SSDP_IPV6_LINKLOCAL) +
               "]:1900\r\n";
    return "HOST: " SSDP_IP ":1900\r\n";
}

// The three kinds share this builder. On success the caller owns *packet and releases it with
// free; on failure *packet is null. A reply has no HOST line, so family matters only for the two
// NOTIFY kinds.
int buildPacket(int kind, const char *nt, const char *usn, const char *location, int duration, char **packet,
                int family, const char *mac, bool withMac)
{
    *packet = nullptr;
    // A missing text is reported with the same code as a failed allocation. A null mac counts as
    // missing only when the MAC line was asked for.
    if (!nt || !usn || !location || (withMac && !mac))
        return UPNP_E_OUTOF_MEMORY;
    std::string m;
    if (kind == MSGTYPE_REPLY) {
        char date[128];
        if (http_FormatDate(date, sizeof(date), static_cast<time_t>(UpnpClock_WallSeconds()), "Date: ", "\r\n") != 0)
            return UPNP_E_OUTOF_MEMORY;
        m = "HTTP/1.1 200 OK\r\n";
        m += "CACHE-CONTROL: max-age=" + std::to_string(duration) + "\r\n";
        m += date;
        m += "EXT:\r\n";
        m += std::string("LOCATION: ") + location + "\r\n";
        m += kOpt;
        m += std::string("01-NLS: ") + gUpnpSdkNLSuuid + "\r\n";
        m += std::string("Server: ") + AGENT_NAME + "\r\n";
        m += "X-User-Agent: tarnivel\r\n";
        m += std::string("ST: ") + nt + "\r\n";
        m += std::string("USN: ") + usn + "\r\n";
        m += "\r\n";
    } else if (kind == MSGTYPE_ADVERTISEMENT || kind == MSGTYPE_SHUTDOWN) {
        // A byebye has no CACHE-CONTROL line, so the duration passed for one has no effect, but it
        // keeps LOCATION.
        const bool alive = kind == MSGTYPE_ADVERTISEMENT;
        m = "NOTIFY * HTTP/1.1\r\n";
        m += hostLine(family, location);
        if (alive)
            m += "CACHE-CONTROL: max-age=" + std::to_string(duration) + "\r\n";
        m += std::string("LOCATION: ") + location + "\r\n";
        m += kOpt;
        m += std::string("01-NLS: ") + gUpnpSdkNLSuuid + "\r\n";
        m += std::string("NT: ") + nt + "\r\n";
        m += alive ? "NTS: ssdp:alive\r\n" : "NTS: ssdp:byebye\r\n";
        m += std::string("Server: ") + AGENT_NAME + "\r\n";
        m += "X-User-Agent: tarnivel\r\n";
        m += std::string("USN: ") + usn + "\r\n";
        if (alive && withMac)
            m += std::string("X-DENIED_MAC: ") + mac + "\r\n";
        m += "\r\n";
    }
    *packet = strdup(m.c_str());
    return *packet ? 0 : UPNP_E_OUTOF_MEMORY;
}

// The USN "udn::type" when it fits its 180-byte field.
bool makeUsn(char usn[LINE_SIZE], const char *udn, const char *type)
{
    // snprintf returns the length the full text would have, which shows a cut. Two texts of 99
    // characters and the "::" make 200, which does not fit into 180.
    const int n = snprintf(usn, LINE_SIZE, "%s::%s", udn, type);
    return n > 0 && n < LINE_SIZE;
}

// Builds the messages of one set and sends them in one call; -104 when one cannot be built.
int sendSet(struct sockaddr *dest, int kind, const std::vector<std::pair<std::string, std::string>> &pairs,
            const char *location, int duration, int family, const char *mac, bool withMac)
{
    // Everything is built before anything is sent, so a set with one message that cannot be built
    // sends nothing at all. The packets built so far are freed on both paths.
    std::vector<char *> packets;
    int rc = 0;
    for (const auto &p : pairs) {
        char *packet = nullptr;
        rc = buildPacket(kind, p.first.c_str(), p.second.c_str(), location, duration, &packet, family, mac, withMac);
        if (rc != 0)
            break;
        packets.push_back(packet);
    }
    if (rc == 0)
        rc = NewRequestHandler(dest, static_cast<int>(packets.size()), packets.data());
    for (char *p : packets)
        free(p);
    return rc;
}

sockaddr_storage groupAddress(int family, const char *location)
{
    sockaddr_storage ss = {};
    if (family == AF_INET6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        in6->sin6_family = AF_INET6;
        inet_pton(AF_INET6, isUrlV6UlaGua(location) ? SSDP_IPV6_SITELOCAL : SSDP_IPV6_LINKLOCAL, &in6->sin6_addr);
        in6->sin6_port = htons(SSDP_PORT);
        // Link-local groups exist on every interface, so the scope id tells the system which one
        // to use. A negative index becomes 0, which leaves the choice to the system.
        in6->sin6_scope_id = gIF_INDEX < 0 ? 0 : static_cast<uint32_t>(gIF_INDEX);
    } else {
        auto *in = reinterpret_cast<sockaddr_in *>(&ss);
        in->sin_family = AF_INET;
        inet_pton(AF_INET, SSDP_IP, &in->sin_addr);
        in->sin_port = htons(SSDP_PORT);
    }
    return ss;
}

// The NT and USN pairs that announce one device: three for a root device, two for an embedded one.
// When a USN does not fit, ok turns false and the set holds a cut text, so callers must check ok
// before they send.
std::vector<std::pair<std::string, std::string>> deviceSet(const char *devType, int rootDev, const char *udn,
                                                           bool &ok)
{
    std::vector<std::pair<std::string, std::string>> set;
    char usn[LINE_SIZE];
    ok = true;
    if (rootDev) {
        if (!makeUsn(usn, udn, kRootDevice))
            ok = false;
        set.emplace_back(kRootDevice, usn);
    }
    // The message for the device's own id uses the bare UDN as both NT and USN, without a "::"
    // part.
    set.emplace_back(udn, udn);
    if (!makeUsn(usn, udn, devType))
        ok = false;
    set.emplace_back(devType, usn);
    return set;
}

// The text of a direct child element into a 100-byte buffer; false when absent, empty or too long.
bool childText(IXML_Node *element, const char *name, char out[kDescFieldSize])
{
    IXML_Node *child = nullptr;
    if (!getSubElement(name, element, &child))
        return false;
    // getElementValue hands over an allocated string, so it is freed here whether or not it
    // fitted.
    char *value = getElementValue(child);
    if (!value)
        return false;
    const size_t n = strlen(value);
    // 99 characters is the longest text accepted, leaving one byte for the terminator. Longer
    // texts are refused rather than cut, because a shortened type or UDN would name something
    // else.
    const bool ok = n > 0 && n < kDescFieldSize;
    if (ok)
        memcpy(out, value, n + 1);
    free(value);
    return ok;
}

// The version rule: the type matches the requested one when everything but the version agrees
// (ignoring case) and its own version is at least the requested one.
bool versionMatches(const char *offered, const char *requested)
{
    const size_t rlen = strlen(requested);
    const size_t olen = strlen(offered);
    // Leaving out the last two characters drops the colon and a one-digit version. The check for
    // at least 2 comes first, since the unsigned subtraction would otherwise wrap around.
    if (rlen < 2 || olen < rlen - 2 || strncasecmp(offered, requested, rlen - 2) != 0)
        return false;
    const char last = offered[olen - 1];
    if (!isdigit(static_cast<unsigned char>(last)))
        return false;
    const char *colon = strrchr(requested, ':');
    if (!colon)
        return false;
    // An offered type ending in "Foo:2" satisfies a request for "Foo:1", since 2 >= 1, but not one
    // for "Foo:3".
    return last - '0' >= atoi(colon + 1);
}

// What stays the same for all devices of one pass. The pointers are borrowed from the caller and
// from the handle, so the context must not outlive the handle lock under which it is filled.
struct PassContext {
    // 1 announces, 0 replies to a search, and any other value says goodbye.
    int mode;
    SType searchType;
    sockaddr *dest;
    const char *reqDeviceType;
    const char *reqUdn;
    const char *reqServiceType;
    int exp;
    const char *mac;
    bool withMac;
    int family;
    const char *location;
};

// One device's part of a pass: its own set, the pause, then its services.
void passDevice(const PassContext &c, IXML_Node *device, bool root)
{
    char devType[kDescFieldSize], udn[kDescFieldSize];
    // A device without a usable type or UDN is left out together with its services, because the
    // service messages need the UDN as well.
    if (!childText(device, "deviceType", devType) || !childText(device, "UDN", udn))
        return;
    // The results of the senders are not looked at here, so a message that fails to go out does
    // not keep the remaining devices and services from being tried.
    if (c.mode == 1) {
        if (c.withMac)
            DeviceAdvertisementMac(devType, root, udn, c.location, c.exp, c.family, c.mac);
        else
            DeviceAdvertisement(devType, root, udn, c.location, c.exp, c.family);
    } else if (c.mode == 0) {
        switch (c.searchType) {
        case SSDP_ALL:
            DeviceReply(c.dest, devType, root, udn, c.location, c.exp);
            break;
        case SSDP_ROOTDEVICE:
            if (root)
                SendReply(c.dest, devType, 1, udn, c.location, c.exp, 0);
            break;
        case SSDP_DEVICEUDN:
            // The UDN field of a parsed search is an empty string when the search named none, so
            // null and empty are both ruled out before the comparison.
            if (c.reqUdn && *c.reqUdn && strcasecmp(udn, c.reqUdn) == 0)
                SendReply(c.dest, devType, 0, udn, c.location, c.exp, 0);
            break;
        case SSDP_DEVICETYPE:
            // The reply repeats the type that was asked for, not the device's own. A device of
            // version 2 that is searched for as version 1 answers with version 1 in ST and USN.
            if (c.reqDeviceType && versionMatches(devType, c.reqDeviceType))
                SendReply(c.dest, c.reqDeviceType, 0, udn, c.location, c.exp, 1);
            break;
        default:
            break;
        }
    } else {
        DeviceShutdown(devType, root, udn, AGENT_NAME, c.location, c.exp, c.family);
    }
    // Separates the device's messages from those of its services. It also runs in a reply pass
    // where the device did not match, so a pass takes at least this long for each usable device.
    pauseMs(SSDP_PAUSE_MS);

    IXML_Node *serviceList = nullptr;
    if (!getSubElement("serviceList", device, &serviceList))
        return;
    for (IXML_Node *s = ixmlNode_getFirstChild(serviceList); s; s = ixmlNode_getNextSibling(s)) {
        // The children of the list can include text nodes such as white space, so elements are
        // told apart from them before the name is compared.
        if (ixmlNode_getNodeType(s) != eELEMENT_NODE || strcmp(ixmlNode_getNodeName(s), "service") != 0)
            continue;
        char servType[kDescFieldSize];
        if (!childText(s, "serviceType", servType))
            continue;
        if (c.mode == 1) {
            if (c.withMac)
                ServiceAdvertisementMac(udn, servType, c.location, c.exp, c.family, c.mac);
            else
                ServiceAdvertisement(udn, servType, c.location, c.exp, c.family);
        } else if (c.mode == 0) {
            if (c.searchType == SSDP_ALL)
                ServiceReply(c.dest, servType, udn, c.location, c.exp);
            else if (c.searchType == SSDP_SERVICE && c.reqServiceType && versionMatches(servType, c.reqServiceType))
                ServiceReply(c.dest, c.reqServiceType, udn, c.location, c.exp);
        } else {
            ServiceShutdown(udn, servType, c.location, c.exp, c.family);
        }
    }
}

int advertiseAndReply(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                      char *DeviceUDN, char *ServiceType, int Exp, const char *mac, bool withMac)
{
    // Held until the last message is sent, pauses included, because the pass reads the description
    // and its location through the handle. Other users of the handle lock wait for the whole pass.
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(Hnd, &h) != HND_DEVICE) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    PassContext c = {AdFlag, SearchType, DestAddr, DeviceType, DeviceUDN, ServiceType, Exp, mac, withMac,
                     h->DeviceAf, h->DescURL};
    // With discovery off an alive pass answers the server's own address instead of the group.
    sockaddr_in own = {};
    // The own address is declared outside this branch because c.dest may point to it until the
    // pass ends. A destination given by the caller is kept.
    if (gDiscoveryDisable && AdFlag == 1) {
        own.sin_family = AF_INET;
        own.sin_port = htons(SSDP_PORT);
        inet_pton(AF_INET, gIF_IPV4, &own.sin_addr);
        c.mode = 0;
        c.searchType = SSDP_ALL;
        if (!c.dest)
            c.dest = reinterpret_cast<sockaddr *>(&own);
    }
    // Replies go out once. Alive and byebye messages are repeated because UDP may lose a datagram,
    // with a pause between the rounds.
    const int copies = c.mode == 0 ? 1 : SSDP_COPIES;
    const unsigned long count = h->DeviceList ? ixmlNodeList_length(h->DeviceList) : 0;
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            pauseMs(SSDP_PAUSE_MS);
        // The first entry of the device list is taken as the root device, so the order of that
        // list decides who answers a search for the root.
        for (unsigned long i = 0; i < count; ++i)
            passDevice(c, ixmlNodeList_item(h->DeviceList, i), i == 0);
    }
    HandleUnlock();
    return 0;
}

// One received datagram on its way to a pool thread. dest_addr is the sender's address, which is
// also where a reply goes.
typedef struct {
    HttpParser parser;
    struct sockaddr_storage dest_addr;
} ssdp_thread_data;

void free_ssdp_event_handler_data(void *arg)
{
    auto *data = static_cast<ssdp_thread_data *>(arg);
    if (!data)
        return;
    // The message inside the parser has its own buffer, so it is released before the block that
    // holds it. This needs a parser that has been initialised.
    httpmsg_destroy(&data->parser.msg);
    free(data);
}

bool validHost(HttpMessage *msg)
{
    memptr value;
    // The header value is given by pointer and length, so the length is compared first and the
    // bytes after it. A host without the port does not match.
    if (!httpmsg_find_hdr(msg, HDR_HOST, &value))
        return false;
    static const char *const kHosts[] = {"239.255.255.250:1900", "[FF02::C]:1900", "[ff02::c]:1900",
                                         "[FF05::C]:1900", "[ff05::c]:1900"};
    for (const char *h : kHosts)
        if (value.length == strlen(h) && memcmp(value.buf, h, value.length) == 0)
            return true;
    return false;
}

// Owns its argument and frees it on every path. The handlers therefore get pointers that are valid
// only during their call, and must copy what they want to use later.
void *ssdp_event_handler_thread(void *arg)
{
    auto *data = static_cast<ssdp_thread_data *>(arg);
    HttpParser *parser = &data->parser;
    HttpMessage *msg = &parser->msg;
    const parse_status_t status = parser_parse(parser);
    // An answer has no method or URL, so the checks for "*" and for the HOST header apply to
    // requests only.
    const bool answer = !msg->is_request;
    const bool ok = (status == PARSE_SUCCESS &&
                     (answer || msg->method == HTTPMETHOD_NOTIFY || msg->method == HTTPMETHOD_MSEARCH)) ||
                    (status == PARSE_FAILURE && parser->valid_ssdp_notify_hack && msg->method == HTTPMETHOD_NOTIFY);
    if (ok) {
        const bool requestOk = answer || (msg->urlbuf && strcmp(msg->urlbuf, "*") == 0 && validHost(msg));
        if (requestOk) {
            // NOTIFYs and search answers both concern the control point; only an M-SEARCH goes to
            // the device side.
            if (msg->is_request && msg->method == HTTPMETHOD_MSEARCH)
                ssdp_handle_device_request(msg, &data->dest_addr);
            else
                ssdp_handle_ctrlpt_msg(msg, &data->dest_addr, 0, nullptr);
        }
    }
    free_ssdp_event_handler_data(data);
    return nullptr;
}

// A copy of what a delayed reply needs, since the parsed request and its sender address are freed
// long before the timer fires.
typedef struct {
    int MaxAge;
    int handle;
    struct sockaddr_storage dest_addr;
    SsdpTargetInfo event;
} SsdpSearchReply;

void *advertiseAndReplyThread(void *arg)
{
    auto *r = static_cast<SsdpSearchReply *>(arg);
    // The handle is passed as a number and looked up again by the pass. If the device has been
    // unregistered during the delay, the lookup fails and nothing is sent.
    AdvertiseAndReply(0, r->handle, static_cast<SType>(r->event.RequestType),
                      reinterpret_cast<sockaddr *>(&r->dest_addr), r->event.DeviceType, r->event.UDN,
                      r->event.ServiceType, r->MaxAge);
    free(r);
    return nullptr;
}

int setSockIntOpt(int fd, int level, int name, int value)
{
    return setsockopt(fd, level, name, &value, sizeof(value));
}

} // namespace

int AdvertiseAndReply(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                      char *DeviceUDN, char *ServiceType, int Exp)
{
    return advertiseAndReply(AdFlag, Hnd, SearchType, DestAddr, DeviceType, DeviceUDN, ServiceType, Exp, nullptr,
                             false);
}

int AdvertiseAndReplyMac(int AdFlag, int Hnd, SType SearchType, struct sockaddr *DestAddr, char *DeviceType,
                         char *DeviceUDN, char *ServiceType, int Exp, const char *mac)
{
    // The MAC line belongs to alive messages only. With a null mac an alive pass therefore builds
    // no message, while for the other passes mac is ignored.
    return advertiseAndReply(AdFlag, Hnd, SearchType, DestAddr, DeviceType, DeviceUDN, ServiceType, Exp, mac,
                             AdFlag == 1);
}

int CreateServicePacket(int msg_type, const char *nt, const char *usn, const char *location, int duration,
                        char **packet, int AddressFamily)
{
    return buildPacket(msg_type, nt, usn, location, duration, packet, AddressFamily, nullptr, false);
}

int CreateServicePacketMac(int msg_type, const char *nt, const char *usn, const char *location, int duration,
                           char **packet, int AddressFamily, const char *mac)
{
    return buildPacket(msg_type, nt, usn, location, duration, packet, AddressFamily, mac,
                       msg_type == MSGTYPE_ADVERTISEMENT);
}

// Sends the packets in order through one short-lived socket and stops at the first that fails. The
// packets stay the caller's, and each must be a terminated string, since its length is taken with
// strlen.
int NewRequestHandler(struct sockaddr *DestAddr, int NumPacket, char **RqPacket)
{
    if (!DestAddr)
        return UPNP_E_NETWORK_ERROR;
    const int family = DestAddr->sa_family;
    const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return UPNP_E_OUTOF_SOCKET;
    if (gDiscoveryDisable) {
        char text[INET_ADDRSTRLEN] = "";
        // With discovery off, an IPv6 destination is refused outright, because the comparison with
        // the own address is made for IPv4 alone.
        const bool own = family == AF_INET &&
                         inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(DestAddr)->sin_addr, text,
                                   sizeof(text)) &&
                         strncmp(text, gIF_IPV4, strlen(gIF_IPV4)) == 0;
        if (!own) {
            close(fd);
            return UPNP_E_OUTOF_SOCKET;
        }
    }
    socklen_t len = 0;
    if (family == AF_INET) {
        in_addr addr = {};
        inet_pton(AF_INET, gIF_IPV4, &addr);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &addr, sizeof(addr));
        setSockIntOpt(fd, IPPROTO_IP, IP_MULTICAST_TTL, SSDP_TTL);
        len = sizeof(sockaddr_in);
    } else if (family == AF_INET6) {
        setSockIntOpt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, gIF_INDEX < 0 ? 0 : gIF_INDEX);
        setSockIntOpt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, 1);
        len = sizeof(sockaddr_in6);
    } else {
        close(fd);
        return UPNP_E_NETWORK_ERROR;
    }
    int rc = 0;
    for (int i = 0; i < NumPacket; ++i) {
        const size_t n = strlen(RqPacket[i]);
        const ssize_t sent = sendto(fd, RqPacket[i], n, MSG_NOSIGNAL, DestAddr, len);
        // A NOTIFY is also sent as an IPv4 broadcast, whatever the family of the main destination.
        // It needs a socket of its own with SO_BROADCAST, without which the system refuses a
        // broadcast.
        if (strncmp(RqPacket[i], "NOTIFY", 6) == 0) {
            pauseMs(1);
            const int bfd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (bfd >= 0) {
                if (setSockIntOpt(bfd, SOL_SOCKET, SO_BROADCAST, 1) == 0) {
                    sockaddr_in b = {};
                    b.sin_family = AF_INET;
                    b.sin_port = htons(SSDP_PORT);
                    b.sin_addr.s_addr = htonl(INADDR_BROADCAST);
                    sendto(bfd, RqPacket[i], n, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&b), sizeof(b));
                }
                pauseMs(1);
                close(bfd);
            }
        }
        // Only the send to the main destination decides the result. The check comes after the
        // broadcast, so the broadcast is tried even when the main send failed.
        if (sent < 0 || static_cast<size_t>(sent) != n) {
            rc = UPNP_E_SOCKET_WRITE;
            break;
        }
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
    return rc;
}

namespace {

// Shared by the variants with and without a MAC. A set whose USNs do not all fit is given up
// before any message is built.
int deviceAdvertise(const char *DevType, int RootDev, const char *Udn, const char *Location, int Duration,
                    int family, const char *mac, bool withMac)
{
    bool ok = true;
    const auto set = deviceSet(DevType, RootDev, Udn, ok);
    if (!ok)
        return UPNP_E_OUTOF_MEMORY;
    sockaddr_storage dest = groupAddress(family, Location);
    return sendSet(reinterpret_cast<sockaddr *>(&dest), MSGTYPE_ADVERTISEMENT, set, Location, Duration, family, mac,
                   withMac);
}

} // namespace

int DeviceAdvertisement(const char *DevType, int RootDev, const char *Udn, const char *Location, int Duration,
                        int AddressFamily)
{
    return deviceAdvertise(DevType, RootDev, Udn, Location, Duration, AddressFamily, nullptr, false);
}

int DeviceAdvertisementMac(const char *DevType, int RootDev, const char *Udn, const char *Location, int Duration,
                           int AddressFamily, const char *mac)
{
    return deviceAdvertise(DevType, RootDev, Udn, Location, Duration, AddressFamily, mac, true);
}

// The unnamed fourth parameter is not used; the Server line is written from AGENT_NAME by
// buildPacket.
int DeviceShutdown(const char *DevType, int RootDev, const char *Udn, const char *, const char *Location,
                   int Duration, int AddressFamily)
{
    bool ok = true;
    const auto set = deviceSet(DevType, RootDev, Udn, ok);
    if (!ok)
        return UPNP_E_OUTOF_MEMORY;
    sockaddr_storage dest = groupAddress(AddressFamily, Location);
    return sendSet(reinterpret_cast<sockaddr *>(&dest), MSGTYPE_SHUTDOWN, set, Location, Duration, AddressFamily,
                   nullptr, false);
}

// DestAddr is read for its family before anything is sent, so it must not be null here, even
// though NewRequestHandler would turn a null down.
int DeviceReply(struct sockaddr *DestAddr, const char *DevType, int RootDev, const char *Udn, const char *Location,
                int Duration)
{
    bool ok = true;
    const auto set = deviceSet(DevType, RootDev, Udn, ok);
    if (!ok)
        return UPNP_E_OUTOF_MEMORY;
    return sendSet(DestAddr, MSGTYPE_REPLY, set, Location, Duration, DestAddr->sa_family, nullptr, false);
}

int SendReply(struct sockaddr *DestAddr, const char *DevType, int RootDev, const char *Udn, const char *Location,
              int Duration, int ByType)
{
    char usn[LINE_SIZE];
    std::vector<std::pair<std::string, std::string>> set;
    // RootDev is tested first and wins over ByType. For the UDN "uuid:abc" the USN is
    // "uuid:abc::upnp:rootdevice" for a root reply, "uuid:abc::" and the type for a reply by type,
    // and the bare UDN otherwise.
    if (RootDev) {
        if (!makeUsn(usn, Udn, kRootDevice))
            return UPNP_E_OUTOF_MEMORY;
        set.emplace_back(kRootDevice, usn);
    } else if (ByType) {
        if (!makeUsn(usn, Udn, DevType))
            return UPNP_E_OUTOF_MEMORY;
        set.emplace_back(DevType, usn);
    } else {
        set.emplace_back(Udn, Udn);
    }
    return sendSet(DestAddr, MSGTYPE_REPLY, set, Location, Duration, DestAddr->sa_family, nullptr, false);
}

namespace {

int serviceMessage(struct sockaddr *dest, int kind, const char *Udn, const char *ServType, const char *Location,
                   int Duration, int family, const char *mac, bool withMac)
{
    char usn[LINE_SIZE];
    if (!makeUsn(usn, Udn, ServType))
        return UPNP_E_OUTOF_MEMORY;
    // Declared outside the branch because dest may point to it until sendSet returns. A null dest
    // selects the group that fits the family and the location.
    sockaddr_storage group;
    if (!dest) {
        group = groupAddress(family, Location);
        dest = reinterpret_cast<sockaddr *>(&group);
    }
    return sendSet(dest, kind, {{ServType, usn}}, Location, Duration, family, mac, withMac);
}

} // namespace

int ServiceAdvertisement(const char *Udn, const char *ServType, const char *Location, int Duration, int AddressFamily)
{
    return serviceMessage(nullptr, MSGTYPE_ADVERTISEMENT, Udn, ServType, Location, Duration, AddressFamily, nullptr,
                          false);
}

int ServiceAdvertisementMac(const char *Udn, const char *ServType, const char *Location, int Duration,
                            int AddressFamily, const char *mac)
{
    return serviceMessage(nullptr, MSGTYPE_ADVERTISEMENT, Udn, ServType, Location, Duration, AddressFamily, mac,
                          true);
}

int ServiceShutdown(const char *Udn, const char *ServType, const char *Location, int Duration, int AddressFamily)
{
    return serviceMessage(nullptr, MSGTYPE_SHUTDOWN, Udn, ServType, Location, Duration, AddressFamily, nullptr,
                          false);
}

int ServiceReply(struct sockaddr *DestAddr, const char *ServType, const char *Udn, const char *Location,
                 int Duration)
{
    return serviceMessage(DestAddr, MSGTYPE_REPLY, Udn, ServType, Location, Duration, DestAddr->sa_family, nullptr,
                          false);
}

// Tells whether the URL has an IPv6 literal in brackets that is not link-local. Null, missing
// brackets and text that does not parse all give 0, which makes the callers choose the link-local
// group.
int isUrlV6UlaGua(const char *descdocUrl)
{
    const char *open = descdocUrl ? strchr(descdocUrl, '[') : nullptr;
    const char *close = open ? strchr(open, ']') : nullptr;
    if (!open || !close)
        return 0;
    char text[46];
    copyBounded(text, sizeof(text), open + 1, static_cast<size_t>(close - open - 1));
    in6_addr addr;
    if (inet_pton(AF_INET6, text, &addr) != 1)
        return 0;
    // Link-local addresses share their first ten bits, so the second byte is masked to its top
    // two. A second byte of 0xBF gives 0x80 and counts as link-local, while 0xC0 does not.
    const bool linkLocal = addr.s6_addr[0] == 0xFE && (addr.s6_addr[1] & 0xC0) == 0x80;
    return linkLocal ? 0 : 1;
}

// The tests look for substrings and the first hit wins, so their order matters.
// "uuid:abc::urn:x:device:Foo:1" is classed by its uuid, not as a device type, and
// "uuid:abc::upnp:rootdevice" counts as a root device.
SType ssdp_request_type1(const char *cmd)
{
    if (!cmd)
        return SSDP_SERROR;
    if (strstr(cmd, ":all"))
        return SSDP_ALL;
    if (strstr(cmd, ":rootdevice"))
        return SSDP_ROOTDEVICE;
    if (strstr(cmd, "uuid:"))
        return SSDP_DEVICEUDN;
    if (!strstr(cmd, "urn:"))
        return SSDP_SERROR;
    if (strstr(cmd, ":device:"))
        return SSDP_DEVICETYPE;
    if (strstr(cmd, ":service:"))
        return SSDP_SERVICE;
    return SSDP_SERROR;
}

int ssdp_request_type(const char *cmd, SsdpTargetInfo *Evt)
{
    memset(Evt, 0, sizeof(*Evt));
    // The result is ignored on purpose of the kind check below: "ssdp:all" fills no field and
    // still is a valid target. Clearing Evt first leaves the fields it does not name empty.
    unique_service_name(cmd, Evt);
    Evt->ErrCode = 0;
    Evt->RequestType = ssdp_request_type1(cmd);
    if (Evt->RequestType == SSDP_SERROR) {
        Evt->ErrCode = SSDP_E_NO_KIND;
        return -1;
    }
    return 0;
}

// Adds the parts it finds to Evt and leaves the other fields as they were, so a caller can combine
// an NT and a USN in one target. It gives -1 when no part was found, as for "ssdp:all".
int unique_service_name(const char *cmd, SsdpTargetInfo *Evt)
{
    if (!cmd)
        return -1;
    if (strstr(cmd, "uuid:schemas")) {
        const char *dev = strstr(cmd, ":device");
        const char *c1 = dev ? strchr(dev + 1, ':') : nullptr;
        const char *c2 = c1 ? strchr(c1 + 1, ':') : nullptr;
        if (!c2)
            return -1;
        // In this form the type comes before the id. "uuid:schemas:device:Foo:abc" gives the UDN
        // "uuid:abc" and the device type "urn:schemas:device:Foo", with the second colon after
        // ":device" as the dividing point.
        snprintf(Evt->UDN, sizeof(Evt->UDN), "uuid:%s", c2 + 1);
        const char *first = strchr(cmd, ':');
        std::string type = "urn" + std::string(first, static_cast<size_t>(c2 - first));
        copyBounded(Evt->DeviceType, sizeof(Evt->DeviceType), type.c_str(), type.size());
        return 0;
    }
    bool filled = false;
    if (const char *u = strstr(cmd, "uuid")) {
        // The id ends at the double colon, or at the end of the text without one:
        // "uuid:abc::urn:x:service:Bar:1" gives "uuid:abc" here, and the service type is filled in
        // below.
        const char *end = strstr(u, "::");
        copyBounded(Evt->UDN, sizeof(Evt->UDN), u, end ? static_cast<size_t>(end - u) : strlen(u));
        filled = true;
    }
    const char *urn = strstr(cmd, "urn:");
    if (urn && strstr(cmd, ":service:")) {
        const char *from = strstr(cmd, "urn");
        copyBounded(Evt->ServiceType, sizeof(Evt->ServiceType), from, strlen(from));
        filled = true;
    }
    if (urn && strstr(cmd, ":device:")) {
        const char *from = strstr(cmd, "urn");
        copyBounded(Evt->DeviceType, sizeof(Evt->DeviceType), from, strlen(from));
        filled = true;
    }
    const char *root = strstr(cmd, "::upnp:rootdevice");
    // Takes everything before the suffix, so an id that does not contain "uuid" is still found.
    // The test against cmd rules out an empty id.
    if (root && root != cmd) {
        copyBounded(Evt->UDN, sizeof(Evt->UDN), cmd, static_cast<size_t>(root - cmd));
        filled = true;
    }
    return filled ? 0 : -1;
}

// Opens the socket that hears the group. *ssdpSock is written only on success, and every failure
// after the socket exists closes it first.
int create_ssdp_sock_v4(int *ssdpSock)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return UPNP_E_OUTOF_SOCKET;
    auto fail = [fd](int code) {
        close(fd);
        return code;
    };
    // The discovery listener of this process binds the same port with both options.
    if (setSockIntOpt(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0 || setSockIntOpt(fd, SOL_SOCKET, SO_REUSEPORT, 1) != 0)
        return fail(UPNP_E_SOCKET_ERROR);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(SSDP_PORT);
    // Bound to any address, because group and broadcast datagrams are not addressed to the
    // interface's own address. The group is then joined on the chosen interface alone.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
        return fail(UPNP_E_SOCKET_BIND);
    ip_mreq mreq = {};
    inet_pton(AF_INET, SSDP_IP, &mreq.imr_multiaddr);
    inet_pton(AF_INET, gIF_IPV4, &mreq.imr_interface);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0)
        return fail(UPNP_E_SOCKET_ERROR);
    // A failure here is only logged, since the socket can still receive, whereas failing to join
    // the group ends the setup.
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &mreq.imr_interface, sizeof(mreq.imr_interface)) != 0)
        fprintf(stderr, "ssdp: multicast interface: %s\n", strerror(errno));
    setSockIntOpt(fd, IPPROTO_IP, IP_MULTICAST_TTL, SSDP_TTL);
    if (setSockIntOpt(fd, SOL_SOCKET, SO_BROADCAST, 1) != 0)
        return fail(UPNP_E_NETWORK_ERROR);
    *ssdpSock = fd;
    return 0;
}

// This socket is not bound to the SSDP port. It gets a port of its own with the first send, and
// search answers come back to that port instead of the shared one.
int create_ssdp_sock_reqv4(int *ssdpReqSock)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return UPNP_E_OUTOF_SOCKET;
    setSockIntOpt(fd, IPPROTO_IP, IP_MULTICAST_TTL, SSDP_TTL);
    // Non-blocking, so that a send cannot hang while sendSearch holds its mutex; sendSearch waits
    // for room with a time limit instead.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    *ssdpReqSock = fd;
    return 0;
}

// Both sockets or neither: if the listener cannot be opened, the request socket is closed again
// and the global goes back to -1. Without an interface address it returns 0 with both at -1, so
// callers have to check the descriptors too.
int get_ssdp_sockets(MiniServerSockArray *out)
{
    out->ssdpSock4 = -1;
    out->ssdpReqSock4 = -1;
    gSsdpReqSocket4 = -1;
    if (!gIF_IPV4[0])
        return 0;
    int rc = create_ssdp_sock_reqv4(&out->ssdpReqSock4);
    if (rc != 0)
        return rc;
    gSsdpReqSocket4 = out->ssdpReqSock4;
    rc = create_ssdp_sock_v4(&out->ssdpSock4);
    if (rc != 0) {
        close(out->ssdpReqSock4);
        out->ssdpReqSock4 = -1;
        gSsdpReqSocket4 = -1;
    }
    return rc;
}

void readFromSSDPSocket(int socket)
{
    auto *data = static_cast<ssdp_thread_data *>(calloc(1, sizeof(ssdp_thread_data)));
    char buf[SSDP_BUFSIZE];
    sockaddr_storage from = {};
    socklen_t fromLen = sizeof(from);
    // Read even when the allocation above failed, because an unread datagram would keep the socket
    // readable and wake the loop again and again.
    const ssize_t n = recvfrom(socket, buf, SSDP_BUFSIZE - 1, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    if (!data)
        return; // the datagram is dropped
    if (n <= 0) {
        // The parser is not initialised yet, so the block is released with plain free here; the
        // failure further down uses the full cleanup.
        free(data);
        return;
    }
    // Answers arrive on the socket the search was sent from. The parser has to be told which kind
    // to expect, because a response starts with a status line and a request with a method.
    if (socket == gSsdpReqSocket4)
        parser_response_init(&data->parser, HTTPMETHOD_MSEARCH);
    else
        parser_request_init(&data->parser);
    if (membuffer_set_size(&data->parser.msg.msg, SSDP_BUFSIZE) != 0 ||
        membuffer_append(&data->parser.msg.msg, buf, static_cast<size_t>(n)) != 0) {
        free_ssdp_event_handler_data(data);
        return;
    }
    // Parsing and handling happen on a pool thread, so the loop can go on reading. From here the
    // job owns data.
    data->dest_addr = from;
    ThreadPoolJob job;
    TPJobInit(&job, ssdp_event_handler_thread, data);
    TPJobSetFreeFunction(&job, free_ssdp_event_handler_data);
    TPJobSetPriority(&job, MED_PRIORITY);
    // A refused job has been handed to its free function.
    ThreadPoolAdd(&gRecvThreadPool, &job, nullptr);
}

// The copy is needed because a header value is a pointer and a length into the message, which
// string functions could read past. out is left unchanged when the header is missing.
bool ssdp_header_text(HttpMessage *msg, int id, std::string &out)
{
    memptr value;
    if (!httpmsg_find_hdr(msg, id, &value))
        return false;
    out.assign(value.buf, value.length);
    return true;
}

void ssdp_handle_device_request(HttpMessage *hmsg, struct sockaddr_storage *dest_addr)
{
    std::string man, mx, st;
    // The quotation marks are part of the header value and have to be there.
    if (!ssdp_header_text(hmsg, HDR_MAN, man) || man != "\"ssdp:discover\"")
        return;
    memptr mxValue;
    // A search without MX, or with one that gives a negative number, is dropped without an answer.
    if (!httpmsg_find_hdr(hmsg, HDR_MX, &mxValue))
        return;
    const int mxNumber = raw_to_int(&mxValue, 10);
    if (mxNumber < 0)
        return;
    if (!ssdp_header_text(hmsg, HDR_ST, st))
        return;
    SsdpTargetInfo target;
    if (ssdp_request_type(st.c_str(), &target) != 0)
        return;

    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetDeviceHandleInfo(dest_addr->ss_family, &handle, &h) != HND_DEVICE) {
        HandleUnlock();
        return;
    }
    // Only the age and the handle number are carried out of the lock; h itself must not be used
    // after the unlock.
    const int maxAge = h->MaxAge;
    HandleUnlock();

    auto *reply = static_cast<SsdpSearchReply *>(malloc(sizeof(SsdpSearchReply)));
    if (!reply)
        return;
    reply->MaxAge = maxAge;
    reply->handle = handle;
    reply->dest_addr = *dest_addr;
    reply->event = target;
    int m = mxNumber;
    // Keeps the reply within the time the searcher waits: 5 becomes 4 and 80 becomes 72, so the
    // delays run from 0 to 3 and from 0 to 71 seconds. An MX of 0 or 1 gives no delay.
    if (m > 1)
        m -= m < 10 ? 1 : m / 10;
    // The random delay spreads the replies of many devices to one search. The test for m > 0 also
    // keeps the remainder from dividing by zero.
    const int delay = m > 0 ? rand() % m : 0;
    ThreadPoolJob job;
    TPJobInit(&job, advertiseAndReplyThread, reply);
    TPJobSetFreeFunction(&job, free);
    TPJobSetPriority(&job, MED_PRIORITY);
    TimerThreadSchedule(&gTimerThread, delay, REL_SEC, &job, SHORT_TERM, nullptr);
}
