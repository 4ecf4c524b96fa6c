// The description download, the hardware-address datagram and the whole-file helpers.
#include "remote/discovery/UpnpHttpUtil.h"

#include "remote/discovery/UpnpIpAddrs.h"
#include "remote/discovery/UpnpTask.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

namespace qm::discovery {

namespace {

constexpr int kConnectSeconds = 1;
constexpr int kConnectTries = 3;
constexpr int kReadChunk = 1024;
constexpr int kWolPort = 32767;

// Status code of a status line, read from its ninth character on; 0 when there is none.
int statusCode(const char *line)
{
    // A usable line has the eight characters of "HTTP/1.1" and at least one more; the check also
    // keeps line + 8 inside the string.
    if (std::strlen(line) < 9)
        return 0;
    const char *p = line + 8;
    while (*p == ' ' || *p == '\t')
        ++p;
    int code = 0;
    // Four digits at most, so a long run cannot overflow: "HTTP/1.1 200 OK" gives 200, while
    // "HTTP/1.1 20000" gives 2000, which acceptedStatusLine refuses.
    for (int digits = 0; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits)
        code = code * 10 + (*p - '0');
    return code;
}

// Offset of the accepted status line, -1 when the answer has none (or a final status that isn't 2xx).
long acceptedStatusLine(const char *answer, long total)
{
    char line[UPNP_LINE_MAX];
    long pos = 0;
    while (pos < total) {
        const int n = UPnP_ExtractLine(answer + pos, line);
        if (n == 0) {
            if (answer[pos] == '\n') { // an empty line ended by a bare line feed
                ++pos;
                continue;
            }
            return -1;
        }
        if (strncasecmp(line, "HTTP", 4) == 0) {
            const int code = statusCode(line);
            if (code >= 200 && code <= 299)
                return pos;
            // Statuses 100 to 199 are interim and the walk goes on: "100 Continue" followed by
            // "200 OK" yields the offset of the second status line. A code of 0, from a line
            // without a number, ends here too.
            if (code < 100 || code > 199)
                return -1; // no redirects either
        }
        pos += n + 1;
    }
    return -1;
}

} // namespace

// Fetches the document in one blocking exchange: connect, send a GET, collect the answer in a
// fixed-size buffer, check its status and headers, then cut away everything before the XML.
// Returns 1 with a NUL-terminated text in *doc that the caller releases with free, otherwise -1.
// `test` and `arg` go to the connect, send and wait steps, so a job told to stop can end early.
int UPnPDownloadXmlDoc2(const char *userAgent, const char *location, char **doc, char *localAddr,
                        upnp_can_continue_fn test, int arg)
{
    if (!location || !doc)
        return -1;
    *doc = nullptr;
    char addr[16];
    char path[UPNP_MAX_PATH + 1];
    const int port = ParseControlURL(location, addr, path);
    if (port < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    // Only a dotted IPv4 address is accepted here; host names are not looked up.
    if (inet_pton(AF_INET, addr, &to.sin_addr) != 1)
        return -1;

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (TRY_CONNECT2(&fd, reinterpret_cast<sockaddr *>(&to), sizeof to, kConnectSeconds, kConnectTries, test, arg) != 1) {
        close(fd);
        return -1;
    }
    // A missing local address is only logged, so the caller's buffer should start out as a valid
    // string, as in cpAddDevice.
    if (localAddr && GetIPStrBySock(fd, localAddr) != 1)
        noPrintEffect("UPnPDownloadXmlDoc2: no local address");

    char *buffer = static_cast<char *>(std::malloc(UPNP_XML_DOC_MAX));
    if (!buffer) {
        close(fd);
        return -1;
    }
    // Common exit for failures once the buffer exists: it owns both the socket and the buffer
    // until success.
    auto fail = [&](const char *why) {
        noPrintEffect("UPnPDownloadXmlDoc2: %s", why);
        if (fd >= 0)
            close(fd);
        std::free(buffer);
        return -1;
    };

    const int requestLen = std::snprintf(buffer, UPNP_XML_DOC_MAX,
                                         "GET %s HTTP/1.0\r\nHOST: %s:%d\r\nUSER-AGENT: %s\r\nACCEPT-LANGUAGE: en-us\r\n\r\n",
                                         path, addr, port, userAgent ? userAgent : UPNP_DEFAULT_USER_AGENT);
    if (requestLen < 0 || requestLen >= UPNP_XML_DOC_MAX)
        return fail("request too long");
    if (SEND2(fd, buffer, size_t(requestLen), 0, test, arg) < 0)
        return fail("send failed");

    // The same buffer held the request; clearing it keeps leftovers of that text from following
    // the received bytes.
    std::memset(buffer, 0, UPNP_XML_DOC_MAX);
    long total = 0;
    // Silence ends the reading, and so does the whole time allowed: a server that trickles its
    // answer a byte at a time must not hold the job for hours.
    const int64_t deadline = upnp_monotonic_usec() + upnp_durations.downloadTotalUsec.load();
    for (;;) {
        const int64_t left = deadline - upnp_monotonic_usec();
        if (left <= 0)
            return fail("download took too long");
        const int64_t silence = upnp_durations.downloadReadWaitUsec.load();
        // Waits for the shorter of the two limits: with 5 seconds of silence allowed and 2 left in
        // total, it waits 2.
        const int ready = FDWait2(fd, silence < left ? silence : left, test, arg);
        if (ready <= 0) {
            if (silence >= left && upnp_monotonic_usec() >= deadline)
                return fail("download took too long");
            // Quiet before the deadline is not a failure in itself: what has arrived so far goes
            // on to the checks below.
            break;
        }
        char chunk[kReadChunk];
        const ssize_t n = RECV(fd, chunk, sizeof chunk, 0);
        if (n < 0)
            return fail("receive failed");
        if (n == 0)
            break;
        // Equality is refused too, which leaves room for the terminator written at buffer[total].
        if (total + n >= UPNP_XML_DOC_MAX)
            return fail("too big xml file to download");
        std::memcpy(buffer + total, chunk, size_t(n));
        total += n;
        if (bReceivedAllWithContentLength(buffer, int(total)))
            break;
    }
    close(fd);
    // Marks the socket as closed, so a later fail() does not close a descriptor number that may
    // have been reused.
    fd = -1;
    buffer[total] = '\0';

    const long status = acceptedStatusLine(buffer, total);
    if (status < 0)
        return fail("no HTTP response line, access blocked?");
    // Searching from the accepted status line keeps the blank line after an interim answer from
    // counting as the end of the headers.
    if (!memmem(buffer + status, size_t(total - status), "\r\n\r\n", 4))
        return fail("no end of the header block");
    const char *xml = static_cast<const char *>(memmem(buffer, size_t(total), "<?xml", 5));
    if (!xml)
        return fail("body does not have a xml document");
    // With 1500 bytes received and the XML starting at 300, 1200 are kept and the block shrinks to
    // 1201.
    const size_t length = size_t(total - (xml - buffer));
    std::memmove(buffer, xml, length);
    buffer[length] = '\0';
    // When realloc fails the old block stays valid, so it is handed over at its full size.
    char *shrunk = static_cast<char *>(std::realloc(buffer, length + 1));
    *doc = shrunk ? shrunk : buffer;
    return 1;
}

// Variant without a progress test; cpAddDevice goes through the longer form so that its job can be
// stopped.
int UPnPDownloadXmlDoc(const char *userAgent, const char *location, char **doc, char *localAddr)
{
    return UPnPDownloadXmlDoc2(userAgent, location, doc, localAddr, nullptr, 0);
}

int SendWOLMessage(const char *mac)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    int result = -1;
    const int on = 1;
    uint8_t *bytes = nullptr;
    int count = 0;
    // Linux refuses a datagram to the broadcast address unless SO_BROADCAST is set on the socket
    // first.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 && UPnP_MacStrToHexs(mac, &bytes, &count) == 1) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kWolPort);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        if (SENDTO(fd, bytes, size_t(count), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) == count)
            result = 1;
    }
    // Still null when the option could not be set, which free accepts.
    std::free(bytes);
    close(fd);
    return result;
}

// Gives 1 and a terminated text the caller frees; an empty file counts as a failure. Unlike the
// download, it leaves *text untouched on failure.
int UPnPReadXmlDoc(const char *path, char **text)
{
    if (!path || !text)
        return -1;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    char *buffer = static_cast<char *>(std::malloc(UPNP_XML_DOC_MAX));
    if (!buffer) {
        std::fclose(f);
        return -1;
    }
    // One byte is held back for the terminator.
    const size_t n = std::fread(buffer, 1, UPNP_XML_DOC_MAX - 1, f);
    std::fclose(f);
    if (n == 0) {
        std::free(buffer);
        return -1;
    }
    buffer[n] = '\0';
    char *shrunk = static_cast<char *>(std::realloc(buffer, n + 1));
    *text = shrunk ? shrunk : buffer;
    return 1;
}

int UPnPWriteXmlDoc(const char *path, const char *data, size_t length)
{
    // Null data is allowed with length 0, which writes an empty file.
    if (!path || (!data && length > 0))
        return -1;
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return -1;
    // The order matters: fflush hands the stdio buffer to the kernel, and only then can fsync push
    // it to storage.
    const bool written = std::fwrite(data, 1, length, f) == length && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // Closed in a statement of its own, so the file is released even when writing failed, and a
    // close error still turns the result into -1.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : -1;
}

} // namespace qm::discovery
