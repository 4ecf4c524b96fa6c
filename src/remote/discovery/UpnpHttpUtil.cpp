/*
 * A set of independent helpers for text and numbers: they take apart control URLs and text lines,
 * judge whether an HTTP answer has arrived in full, convert XML entities in both directions, and
 * format dates and hardware addresses. They share no changing state, only a constant entity table
 * used by both XML functions. Most failures come back as -1, 0 or null, depending on the return
 * type.
 */
#include "remote/discovery/UpnpHttpUtil.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qm::discovery {

namespace {

struct EscapeEntry {
    const char *entity;
    size_t length;
    char character;
};

// Each length must equal that of its entity text, since it is used for sizing, comparing and
// copying.
const EscapeEntry EscapeTable[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'},
};

// Reads 1 to 3 decimal digits (value 0 to 255) at *p; false otherwise.
bool readOctet(const char **p, int *value)
{
    const char *s = *p;
    int v = 0;
    int digits = 0;
    // Reads up to a fourth digit so that "1234" is refused instead of being split after "123".
    while (std::isdigit(static_cast<unsigned char>(*s)) && digits < 4) {
        v = v * 10 + (*s - '0');
        ++s;
        ++digits;
    }
    if (digits == 0 || digits > 3 || v > 255)
        return false;
    *p = s;
    *value = v;
    return true;
}

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

int ParseControlURL(const char *url, char *addr, char *path)
{
    if (!url || std::strlen(url) <= 6)
        return -1;
    const char *p = url;
    if (const char *scheme = std::strstr(url, "://"))
        p = scheme + 3;
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.')
                return -1;
            ++p;
        }
        if (!readOctet(&p, &octets[i]))
            return -1;
    }
    if (addr)
        std::snprintf(addr, 16, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);

    int port = 80;
    const char *rest = p;
    if (*p == ':') {
        const char *after = p + 1;
        if (std::strlen(after) >= 257)
            return -1;
        long value = 0;
        for (const char *d = after; std::isdigit(static_cast<unsigned char>(*d)); ++d) {
            value = value * 10 + (*d - '0');
            if (value > 65535)
                return -1; // would name another port once cut to 16 bits
        }
        port = int(value);
        rest = std::strchr(after, '/');
        if (!rest) {
            if (path)
                std::strcpy(path, "/");
            return port;
        }
    }
    // URLs come from descriptions: a path that could add lines to a request is refused.
    if (std::strlen(rest) > size_t(UPNP_MAX_PATH) || std::strpbrk(rest, "\r\n")) {
        if (path)
            path[0] = '\0';
        return -1;
    }
    if (path)
        std::strcpy(path, rest);
    return port;
}

// Cuts the line at `start` with NULs and returns where the next one begins, past its leading
// blanks. In "ab\r\n cd" with end 7 the result is 5. It can equal `end`, which the next call
// answers with -1, as it does when no line end is found.
int UPnP_get_nextline_index(char *buffer, int end, int start)
{
    if (!buffer || start < 0 || start >= end)
        return -1;
    int i = start;
    while (i < end && buffer[i] != '\r' && buffer[i] != '\n')
        ++i;
    if (i >= end)
        return -1;
    if (buffer[i] == '\r') {
        buffer[i++] = '\0';
        if (i < end && buffer[i] == '\n')
            buffer[i++] = '\0';
    } else {
        buffer[i++] = '\0';
    }
    while (i < end && (buffer[i] == ' ' || buffer[i] == '\t'))
        ++i;
    return i;
}

// Copies the line without its CR or LF, but returns the index of the LF: "ab\r\n" stores "ab" and
// returns 3, so the next line starts one further on. Without an LF among the first 1024 characters
// it returns 0 and leaves `line` untouched.
int UPnP_ExtractLine(const char *text, char *line)
{
    if (!text || !line || text[0] == '\0')
        return 0;
    int n = 0;
    while (n < UPNP_LINE_MAX && text[n] != '\0' && text[n] != '\n')
        ++n;
    if (n >= UPNP_LINE_MAX || text[n] != '\n')
        return 0;
    int copy = n;
    if (copy > 0 && text[copy - 1] == '\r')
        --copy;
    std::memcpy(line, text, size_t(copy));
    line[copy] = '\0';
    return n;
}

// Returns 1 once the bytes behind the blank line reach the announced length. A missing, zero or
// unreadable length gives 0, so the caller needs another way to notice the end of such an answer.
int bReceivedAllWithContentLength(const char *answer, int received)
{
    if (!answer || received <= 0)
        return 0;
    static const char header[] = "content-length:";
    const size_t headerLen = sizeof header - 1;
    const size_t total = size_t(received);
    for (size_t at = 0; at + headerLen <= total; ++at) {
        if (strncasecmp(answer + at, header, headerLen) != 0)
            continue;
        size_t v = at + headerLen;
        while (v < total && (answer[v] == ' ' || answer[v] == '\t'))
            ++v;
        long long length = 0;
        bool digits = false;
        // Stops adding digits once the value exceeds the bytes received. That prevents overflow,
        // and the result is still too large to pass the comparison below.
        while (v < total && std::isdigit(static_cast<unsigned char>(answer[v])) && length <= (long long)total) {
            length = length * 10 + (answer[v] - '0');
            digits = true;
            ++v;
        }
        if (!digits || length <= 0)
            return 0;
        const void *end = memmem(answer + at, total - at, "\r\n\r\n", 4);
        if (!end)
            return 0;
        const size_t body = static_cast<const char *>(end) + 4 - answer;
        return (long long)(total - body) >= length ? 1 : 0;
    }
    return 0;
}

// Measures first and writes second, so the buffer fits exactly: "a<b" needs 1 + 4 + 1 characters
// and the NUL, 7 bytes.
char *upnpEscapeXml(const char *text)
{
    if (!text)
        return nullptr;
    size_t size = 1;
    for (const char *p = text; *p; ++p) {
        size_t add = 1;
        for (const EscapeEntry &e : EscapeTable)
            if (*p == e.character)
                add = e.length;
        size += add;
    }
    char *out = static_cast<char *>(std::malloc(size));
    if (!out)
        return nullptr;
    char *o = out;
    for (const char *p = text; *p; ++p) {
        const EscapeEntry *hit = nullptr;
        for (const EscapeEntry &e : EscapeTable)
            if (*p == e.character)
                hit = &e;
        if (hit) {
            std::memcpy(o, hit->entity, hit->length);
            o += hit->length;
        } else {
            *o++ = *p;
        }
    }
    *o = '\0';
    return out;
}

// Replaces entities in a single pass, so "&amp;lt;" becomes "&lt;" and is not converted again.
char *upnpUnescapeXml(const char *text)
{
    if (!text)
        return nullptr;
    // Never longer than the text.
    char *out = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    if (!out)
        return nullptr;
    char *o = out;
    for (const char *p = text; *p;) {
        if (*p != '&') {
            *o++ = *p++;
            continue;
        }
        const EscapeEntry *hit = nullptr;
        for (const EscapeEntry &e : EscapeTable)
            if (std::strncmp(p, e.entity, e.length) == 0)
                hit = &e;
        // An ampersand that starts none of the five entities fails the whole text, numeric
        // references such as "&#65;" included.
        if (!hit) {
            std::free(out);
            return nullptr;
        }
        *o++ = hit->character;
        p += hit->length;
    }
    *o = '\0';
    return out;
}

// Formats the current time as HTTP dates are written, like "Sun, 06 Nov 1994 08:49:37 GMT". The
// names come from fixed tables because strftime would follow the locale.
char *UPnP_DateTime()
{
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = std::time(nullptr);
    tm t{};
    if (!gmtime_r(&now, &t))
        return nullptr;
    char *out = static_cast<char *>(std::malloc(64));
    if (!out)
        return nullptr;
    std::snprintf(out, 64, "%s, %02d %s %d %02d:%02d:%02d GMT", days[t.tm_wday % 7], t.tm_mday, months[t.tm_mon % 12],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return out;
}

char *UPnP_strdup(const char *text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char *out = static_cast<char *>(std::malloc(n));
    if (out)
        std::memcpy(out, text, n);
    return out;
}

// Characters needed to print n, with the minus sign but without a NUL: 0 gives 1 and -120 gives 4.
// The wider type lets the smallest int be negated.
int UPnP_itoa_len(int n)
{
    long long v = n;
    int len = 1;
    if (v < 0) {
        ++len;
        v = -v;
    }
    while (v >= 10) {
        v /= 10;
        ++len;
    }
    return len;
}

// Returns 0 for a character that is no hex digit as well, so check with isHex first where that
// matters.
int UPnP_HexChar2DecInt(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// A zero or negative exponent gives 1; UPnP_Power(2, 32) wraps to 0.
int UPnP_Power(int a, int n)
{
    unsigned int r = 1; // unsigned: an overflow wraps instead of being undefined
    for (int i = 0; i < n; ++i)
        r *= static_cast<unsigned int>(a);
    return static_cast<int>(r);
}

// Any character that is not a hex digit separates bytes, but the two digits of a byte must stand
// together: "00:1A" gives two bytes, "0:1A" fails. Fewer than six bytes are accepted, a seventh is
// refused, and the outputs are set only on success.
int UPnP_MacStrToHexs(const char *text, uint8_t **bytes, int *count)
{
    if (!text || !bytes || !count)
        return -1;
    uint8_t out[6];
    int n = 0;
    for (const char *p = text; *p;) {
        if (!isHex(*p)) {
            ++p; // a separator
            continue;
        }
        if (!isHex(p[1]) || n == 6)
            return -1;
        out[n++] = uint8_t(UPnP_HexChar2DecInt(p[0]) * 16 + UPnP_HexChar2DecInt(p[1]));
        p += 2;
    }
    if (n == 0)
        return -1;
    auto *copy = static_cast<uint8_t *>(std::malloc(size_t(n)));
    if (!copy)
        return -1;
    std::memcpy(copy, out, size_t(n));
    *bytes = copy;
    *count = n;
    return 1;
}

} // namespace qm::discovery
