/*
 * Splits URL text into scheme, host and port, path with query, and fragment, and builds or cleans
 * URLs from those parts. parse_uri runs the steps in that order, each starting where the one
 * before stopped. The resulting tokens point into the caller's text, so they last only as long as
 * it does; copy_URL_list therefore moves them onto its own copy. resolve_rel_url parses both URLs,
 * joins the pieces in new memory and lets remove_dots tidy the joined path. Success is
 * HTTP_SUCCESS for the parsers, a byte count for parse_hostport and 0 for remove_dots, so test
 * each result accordingly.
 */
#include "upnp/net/Uri.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"

#include <arpa/inet.h>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>

namespace {

// The ctype functions are undefined for negative values, so a char goes through unsigned char
// first.
bool isAlpha(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character that isHex accepted; 'C' becomes 'c' - 'a' + 10 = 12.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

size_t parseScheme(const char *in, size_t max, token *out)
{
    out->buff = nullptr;
    out->size = 0;
    if (max == 0 || !isAlpha(in[0]))
        return 0;
    size_t i = 1;
    while (i < max && (isAlnum(in[i]) || in[i] == '+' || in[i] == '-' || in[i] == '.'))
        ++i;
    if (i < max && in[i] == ':') {
        out->buff = in;
        out->size = i;
        return i;
    }
    return 0;
}

} // namespace

int is_mark(char c)
{
    // strchr also finds the terminator of its list, so NUL has to be excluded first.
    return c != '\0' && strchr("-_.!~*'()", c) != nullptr;
}

int is_unreserved(char c)
{
    return isAlnum(c) || is_mark(c);
}

int is_reserved(char c)
{
    return c != '\0' && strchr(";/?:@&=+$,{}", c) != nullptr;
}

int is_escaped(const char *in)
{
    // The tests stop at the first mismatch, so a terminated text that ends after '%' is not read
    // past its NUL.
    return in[0] == '%' && isHex(in[1]) && isHex(in[2]);
}

// In "a%20b" with index 1 and size 5, the value is 2 * 16 + 0 = 32, the one byte after the escape
// moves up, and the size becomes 3.
int replace_escaped(char *in, size_t index, size_t *max)
{
    if (index + 2 >= *max || in[index] != '%' || !isHex(in[index + 1]) || !isHex(in[index + 2]))
        return 0;
    in[index] = static_cast<char>(hexValue(in[index + 1]) * 16 + hexValue(in[index + 2]));
    memmove(in + index + 1, in + index + 3, *max - index - 3);
    *max -= 2;
    return 1;
}

int remove_escaped_chars(char *in, size_t *size)
{
    // The index moves past each decoded byte, so nothing is decoded twice: "%2541" ends as "%41",
    // not "A". The limit is read again each round because the size shrinks.
    for (size_t i = 0; i < *size; ++i)
        replace_escaped(in, i, size);
    return 0;
}

// Copies the path segment by segment into a scratch text: "/a/./b/../c?x=.." becomes "/a/c?x=..".
// The terminator may land at in[size], so the caller must provide that byte as writable. The input
// is overwritten only at the end, so an error leaves it unchanged.
int remove_dots(char *in, size_t size)
{
    size_t pathEnd = 0;
    while (pathEnd < size && in[pathEnd] != '?' && in[pathEnd] != '#')
        ++pathEnd;
    auto *out = static_cast<char *>(malloc(size + 1));
    if (!out)
        return UPNP_E_OUTOF_MEMORY;
    const bool absolute = pathEnd > 0 && in[0] == '/';
    // The floor for "..": the leading slash of an absolute path is never removed.
    const size_t root = absolute ? 1 : 0;
    size_t o = 0;
    size_t i = root;
    if (absolute)
        out[o++] = '/';
    for (;;) {
        size_t j = i;
        while (j < pathEnd && in[j] != '/')
            ++j;
        const size_t len = j - i;
        const bool slash = j < pathEnd;
        if (len == 1 && in[i] == '.') {
            // dropped with its slash
        } else if (len == 2 && in[i] == '.' && in[i + 1] == '.') {
            // Nothing is left to remove, as in "/../x" or a relative "../x".
            if (o == root) {
                free(out);
                return UPNP_E_INVALID_URL;
            }
            // Each segment copied before this one ended with a slash, so stepping over it and back
            // to the slash before removes exactly one segment. "/a/b/.." becomes "/a/".
            --o; // the slash after the previous segment
            while (o > root && out[o - 1] != '/')
                --o;
        } else {
            memcpy(out + o, in + i, len);
            o += len;
            if (slash)
                out[o++] = '/';
        }
        // Only the last segment lacks a slash; a path ending in '/' finishes with an empty one.
        if (!slash)
            break;
        i = j + 1;
    }
    memcpy(out + o, in + pathEnd, size - pathEnd);
    o += size - pathEnd;
    memcpy(in, out, o);
    in[o] = '\0';
    free(out);
    return 0;
}

namespace {

// is_unreserved or is_reserved of each ASCII byte: every byte of every request target is looked
// up. A high byte is a letter or digit as the locale says, so it is asked.
constexpr auto kAsciiUric = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // These are the characters of is_mark and is_reserved together, so a change there belongs here
    // too. '%' and '#' are absent: parse_uric checks escapes itself, and '#' must end the path.
    for (const char *p = "-_.!~*'();/?:@&=+$,{}"; *p; ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}();

bool isUric(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 128 ? kAsciiUric[b] : isAlnum(c);
}

} // namespace

// Stops without an error at the first byte that fits neither rule: "a%2Gb" gives length 1. An
// escape counts only if all three bytes lie within max.
int parse_uric(const char *in, size_t max, token *out)
{
    size_t i = 0;
    while (i < max) {
        if (isUric(in[i])) {
            ++i;
        } else if (i + 2 < max && is_escaped(in + i)) {
            i += 3;
        } else {
            break;
        }
    }
    out->buff = in;
    out->size = i;
    return static_cast<int>(i);
}

int parse_hostport(const char *in, size_t max, hostport_type *out)
{
    char work[257];
    const size_t n = max < 256 ? max : 256;
    memcpy(work, in, n);
    work[n] = '\0';
    memset(out, 0, sizeof(*out));

    size_t i = 0;
    bool v6 = false;
    bool named = false;
    in6_addr addr6 = {};
    in_addr addr4 = {};
    if (work[0] == '[') {
        char *close = strchr(work, ']');
        if (!close)
            return UPNP_E_INVALID_URL;
        *close = '\0';
        // The bracket is cut off only for the conversion, then put back.
        if (inet_pton(AF_INET6, work + 1, &addr6) != 1)
            return UPNP_E_INVALID_URL;
        *close = ']';
        i = static_cast<size_t>(close - work) + 1;
        v6 = true;
    } else {
        bool dottedDigit = false;
        while (i < n && (isAlnum(work[i]) || work[i] == '-' || work[i] == '.')) {
            // A dot followed by a digit marks the text as a numeric address, which must then
            // convert as IPv4. Text without such a dot is kept as a name.
            if (work[i] == '.' && isDigit(work[i + 1]))
                dottedDigit = true;
            ++i;
        }
        if (i == 0)
            return UPNP_E_INVALID_URL;
        const char saved = work[i];
        work[i] = '\0';
        if (dottedDigit) {
            if (inet_pton(AF_INET, work, &addr4) != 1)
                return UPNP_E_INVALID_URL;
        } else {
            // A name stays text: resolving it here would let a request stall the caller (the
            // server reads request lines on its network loop). Clients resolve it when they
            // connect (http_Connect).
            named = true;
        }
        // The port check below needs the character that the terminator replaced.
        work[i] = saved;
    }

    unsigned long port = 80;
    if (i < n && work[i] == ':') {
        size_t j = i + 1;
        port = 0;
        while (j < n && isDigit(work[j])) {
            port = port * 10 + static_cast<unsigned long>(work[j] - '0');
            // Checking after each digit stops a long number before it can overflow.
            if (port > 65535)
                return UPNP_E_INVALID_URL;
            ++j;
        }
        // A colon without digits and port 0 are both refused.
        if (j == i + 1 || port == 0)
            return UPNP_E_INVALID_URL;
        i = j;
    }

    if (named) {
        // No address yet: the family stays AF_UNSPEC; the port is kept for the connect.
        auto *sa = reinterpret_cast<sockaddr_in *>(&out->IPaddress);
        sa->sin_family = AF_UNSPEC;
        sa->sin_port = htons(static_cast<uint16_t>(port));
    } else if (v6) {
        auto *sa = reinterpret_cast<sockaddr_in6 *>(&out->IPaddress);
        sa->sin6_family = AF_INET6;
        sa->sin6_addr = addr6;
        sa->sin6_port = htons(static_cast<uint16_t>(port));
        // A link-local IPv6 address needs an interface to be reachable; 0 leaves it unspecified.
        sa->sin6_scope_id = gIF_INDEX > 0 ? static_cast<uint32_t>(gIF_INDEX) : 0;
    } else {
        auto *sa = reinterpret_cast<sockaddr_in *>(&out->IPaddress);
        sa->sin_family = AF_INET;
        sa->sin_addr = addr4;
        sa->sin_port = htons(static_cast<uint16_t>(port));
    }
    out->text.buff = in;
    out->text.size = i;
    return static_cast<int>(i);
}

int parse_uri(const char *in, size_t max, uri_type *out)
{
    memset(out, 0, sizeof(*out));
    size_t begin = parseScheme(in, max, &out->scheme);
    if (begin) {
        out->type = ABSOLUTE;
        ++begin; // the ':'
    } else {
        out->type = RELATIVE;
    }
    // A scheme is not required here: "//h/x" has a host and port but stays RELATIVE.
    if (begin + 1 < max && in[begin] == '/' && in[begin + 1] == '/') {
        begin += 2;
        const int rc = parse_hostport(in + begin, max - begin, &out->hostport);
        if (rc < 0)
            return rc;
        begin += static_cast<size_t>(rc);
    }
    parse_uric(in + begin, max - begin, &out->pathquery);
    if (out->pathquery.size && out->pathquery.buff[0] == '/')
        out->path_type = ABS_PATH;
    else
        out->path_type = out->type == ABSOLUTE ? OPAQUE_PART : REL_PATH;
    begin += out->pathquery.size;
    if (begin < max && in[begin] == '#') {
        ++begin;
        parse_uric(in + begin, max - begin, &out->fragment);
    } else {
        out->fragment.buff = in + begin;
        out->fragment.size = 0;
    }
    return HTTP_SUCCESS;
}

// Splitting comes before decoding, so an escaped "%23" in the path cannot start a fragment. Each
// view is decoded within its own bounds, so shortening the path does not move the fragment behind
// it.
int parse_uri_and_unescape(char *in, size_t max, uri_type *out)
{
    const int rc = parse_uri(in, max, out);
    if (rc != HTTP_SUCCESS)
        return rc;
    if (out->pathquery.size)
        remove_escaped_chars(const_cast<char *>(out->pathquery.buff), &out->pathquery.size);
    if (out->fragment.size)
        remove_escaped_chars(const_cast<char *>(out->fragment.buff), &out->fragment.size);
    return HTTP_SUCCESS;
}

// An absolute reference is returned as a copy and needs no base. Otherwise "//h/x" takes only the
// scheme from the base, "/x" takes scheme and host, and anything else is appended to the base
// path.
char *resolve_rel_url(const char *base_url, const char *rel_url)
{
    if (!rel_url)
        return nullptr;
    const size_t relLen = strlen(rel_url);
    uri_type rel;
    if (parse_uri(rel_url, relLen, &rel) != HTTP_SUCCESS)
        return nullptr;
    if (rel.type == ABSOLUTE)
        return strdup(rel_url);
    if (!base_url)
        return nullptr;
    const size_t baseLen = strlen(base_url);
    uri_type base;
    if (parse_uri(base_url, baseLen, &base) != HTTP_SUCCESS || base.type != ABSOLUTE)
        return nullptr;
    if (relLen == 0)
        return strdup(base_url);

    // Room for the base, the reference, "://" and one "/".
    auto *out = static_cast<char *>(malloc(baseLen + relLen + 5));
    if (!out)
        return nullptr;
    size_t o = 0;
    auto put = [&](const char *s, size_t n) {
        // An absent part may have a null pointer, which memcpy must not get even for zero bytes.
        if (n)
            memcpy(out + o, s, n);
        o += n;
    };
    put(base.scheme.buff, base.scheme.size);
    if (relLen >= 2 && rel_url[0] == '/' && rel_url[1] == '/') {
        put(":", 1);
        put(rel_url, relLen);
        out[o] = '\0';
        return out;
    }
    put("://", 3);
    put(base.hostport.text.buff, base.hostport.text.size);
    if (rel.path_type == ABS_PATH) {
        put(rel_url, relLen);
        out[o] = '\0';
        return out;
    }
    // Only the text from here on goes to remove_dots, so ".." cannot eat into the host.
    const size_t pathStart = o;
    size_t basePath = 0;
    while (basePath < base.pathquery.size && base.pathquery.buff[basePath] != '?')
        ++basePath;
    if (basePath == 0) {
        put("/", 1);
    } else {
        put(base.pathquery.buff, basePath);
        if (base.pathquery.buff[basePath - 1] != '/')
            put("/", 1);
    }
    put(rel_url, relLen);
    out[o] = '\0';
    if (remove_dots(out + pathStart, o - pathStart) != 0) {
        free(out);
        return nullptr;
    }
    return out;
}

// The views are rebuilt by offset: one that began 7 bytes into the old text begins 7 bytes into
// the new one. Earlier contents of out are overwritten without being freed.
int copy_URL_list(URL_list *in, URL_list *out)
{
    const size_t len = strlen(in->URLs) + 1;
    out->URLs = static_cast<char *>(malloc(len));
    // Asks for at least one element, since malloc(0) may return null and look like a failure.
    out->parsedURLs = static_cast<uri_type *>(malloc(sizeof(uri_type) * (in->size ? in->size : 1)));
    if (!out->URLs || !out->parsedURLs) {
        free(out->URLs);
        free(out->parsedURLs);
        out->URLs = nullptr;
        out->parsedURLs = nullptr;
        out->size = 0;
        return UPNP_E_OUTOF_MEMORY;
    }
    memcpy(out->URLs, in->URLs, len);
    auto move = [&](token &t) {
        // A null token, such as a missing scheme, has no offset and stays null.
        if (t.buff)
            t.buff = out->URLs + (t.buff - in->URLs);
    };
    for (size_t i = 0; i < in->size; ++i) {
        out->parsedURLs[i] = in->parsedURLs[i];
        move(out->parsedURLs[i].scheme);
        move(out->parsedURLs[i].pathquery);
        move(out->parsedURLs[i].fragment);
        move(out->parsedURLs[i].hostport.text);
    }
    out->size = in->size;
    return HTTP_SUCCESS;
}

// The parsed views point into URLs and end with it. Clearing the fields makes a second call
// harmless.
void free_URL_list(URL_list *list)
{
    free(list->URLs);
    free(list->parsedURLs);
    list->URLs = nullptr;
    list->parsedURLs = nullptr;
    list->size = 0;
}

// Returns 1 for any difference, so the result gives no sort order. Lengths are compared first: a
// mere prefix does not match, and strncasecmp stays inside the view.
int token_string_casecmp(token *in1, const char *in2)
{
    const size_t n = strlen(in2);
    return (in1->size == n && (n == 0 || strncasecmp(in1->buff, in2, n) == 0)) ? 0 : 1;
}

int token_string_cmp(token *in1, const char *in2)
{
    const size_t n = strlen(in2);
    return (in1->size == n && (n == 0 || memcmp(in1->buff, in2, n) == 0)) ? 0 : 1;
}

int token_cmp(token *in1, token *in2)
{
    // Two empty tokens are equal whatever their pointers, which may be null.
    return (in1->size == in2->size && (in1->size == 0 || memcmp(in1->buff, in2->buff, in1->size) == 0)) ? 0 : 1;
}
