/*
 * Checks URI parsing, relative URL resolution, URL list copying and the growable byte buffer
 * against literal inputs. The table tests pass the row's input as the failure message, so a
 * failing row names itself. Parsed pieces are tokens, a pointer with a length into text held
 * elsewhere, so they go through tok before they are compared. Heap strings and lists handed back
 * by the calls are released in the tests.
 */
#include "upnp/api/UpnpErrors.h"
#include "upnp/net/Membuffer.h"
#include "upnp/net/Uri.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A token carries no terminator, so the copy must go by size: the scheme "http" is directly
// followed by "://". With size 0, buff is not read.
std::string tok(const token &t)
{
    return t.size ? std::string(t.buff, t.size) : std::string();
}

// Turns a null result into the text "(null)", so that refused and accepted rows can share one
// string column.
std::string resolved(const char *base, const char *rel)
{
    char *s = resolve_rel_url(base, rel);
    std::string out = s ? s : "(null)";
    // Free accepts null, so a refused URL needs no branch here.
    free(s);
    return out;
}

} // namespace

// A ".." removes the segment before it and is an error when none is left: "/a/../.." uses up "a"
// with the first and fails on the second. "/a/./b/../c" drops the dot, then "b", leaving "/a/c".
// Dots after "?" or "#" are plain text, and "..b" is an ordinary name.
TEST(Uri, RemoveDots)
{
    struct Case {
        const char *in;
        int rc;
        const char *out;
    } cases[] = {
        {"/a/./b/../c", 0, "/a/c"},
        {"/../x", UPNP_E_INVALID_URL, nullptr},
        {"/a/b?x=../y", 0, "/a/b?x=../y"},
        {"/a/b/..", 0, "/a/"},
        {"/a/.", 0, "/a/"},
        {"/a/b/../../c", 0, "/c"},
        {"/a/../..", UPNP_E_INVALID_URL, nullptr},
        {"a/../b", 0, "b"},
        {"../b", UPNP_E_INVALID_URL, nullptr},
        {"/x/./y#../z", 0, "/x/y#../z"},
        {"/", 0, "/"},
        {"", 0, ""},
        {"/a/..b/c", 0, "/a/..b/c"},
    };
    for (const Case &c : cases) {
        char buf[64];
        // The path is edited in place, so each literal is first copied to writable storage. A new
        // row must fit in 64 bytes with its terminator.
        strcpy(buf, c.in);
        EXPECT_EQ(remove_dots(buf, strlen(buf)), c.rc) << c.in;
        // After an error the buffer's content is not pinned, only the return code.
        if (c.out) {
            EXPECT_STREQ(buf, c.out) << c.in;
        }
    }
}

TEST(Uri, ParseUriParts)
{
    // Plain parsing keeps %41 escaped in the path token; only the unescaping variant below turns
    // it into "A".
    const char *text = "http://192.168.1.5:49200/DLNA/a%41.mp3?x=1#frag tail";
    uri_type u;
    ASSERT_EQ(parse_uri(text, strlen(text), &u), HTTP_SUCCESS);
    EXPECT_EQ(u.type, ABSOLUTE);
    EXPECT_EQ(tok(u.scheme), "http");
    EXPECT_EQ(tok(u.hostport.text), "192.168.1.5:49200");
    EXPECT_EQ(u.path_type, ABS_PATH);
    EXPECT_EQ(tok(u.pathquery), "/DLNA/a%41.mp3?x=1");
    EXPECT_EQ(tok(u.fragment), "frag"); // the blank ends the URI
    // The port is stored in network byte order, hence ntohs before comparing.
    auto *sa = reinterpret_cast<sockaddr_in *>(&u.hostport.IPaddress);
    EXPECT_EQ(sa->sin_family, AF_INET);
    EXPECT_EQ(ntohs(sa->sin_port), 49200);

    // Without a scheme or a leading slash the text is a relative path. In "urn:x-y" a scheme is
    // present but no slash follows the colon, which makes the rest opaque.
    ASSERT_EQ(parse_uri("c.xml", 5, &u), HTTP_SUCCESS);
    EXPECT_EQ(u.type, RELATIVE);
    EXPECT_EQ(u.path_type, REL_PATH);
    ASSERT_EQ(parse_uri("urn:x-y", 7, &u), HTTP_SUCCESS);
    EXPECT_EQ(u.path_type, OPAQUE_PART);

    char esc[] = "/p%41th/%4";
    ASSERT_EQ(parse_uri_and_unescape(esc, strlen(esc), &u), HTTP_SUCCESS);
    EXPECT_EQ(tok(u.pathquery), "/pAth/"); // a lone %4 is not a URI character
}

// The result counts the characters used: "[fe80::1]" is 9 and ":8080" is 5, so 14, stopping before
// the slash. A missing port means 80, whereas an empty, zero or over-65535 port is refused.
TEST(Uri, HostAndPort)
{
    struct Case {
        const char *in;
        int rc; // characters read, or the error
        int family;
        int port;
    } cases[] = {
        {"[::1]/x", 5, AF_INET6, 80},
        {"[fe80::1]:8080/", 14, AF_INET6, 8080},
        {"[::1", UPNP_E_INVALID_URL, 0, 0},
        {"10.0.0.1:0/", UPNP_E_INVALID_URL, 0, 0},
        {"10.0.0.1:/", UPNP_E_INVALID_URL, 0, 0},
        {"10.0.0.1:70000", UPNP_E_INVALID_URL, 0, 0},
        {"10.0.0.1", 8, AF_INET, 80},
        {"10.0.0.300", UPNP_E_INVALID_URL, 0, 0},
        {"127.0.0.1:1900", 14, AF_INET, 1900},
        // A name is read as text and never looked up: no address yet, the port kept.
        {"example.invalid:8080/x", 20, AF_UNSPEC, 8080},
        {"media-server/x", 12, AF_UNSPEC, 80},
        {"example.invalid:0/", UPNP_E_INVALID_URL, 0, 0},
    };
    for (const Case &c : cases) {
        hostport_type hp;
        EXPECT_EQ(parse_hostport(c.in, strlen(c.in), &hp), c.rc) << c.in;
        // The family and port columns of refused rows are fillers; hp is read only after success.
        if (c.rc < 0)
            continue;
        EXPECT_EQ(hp.IPaddress.ss_family, c.family) << c.in;
        // The port of an unresolved name is read through the IPv4 layout, the same as for a real
        // IPv4 address.
        const uint16_t port = c.family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&hp.IPaddress)->sin6_port
                                                   : reinterpret_cast<sockaddr_in *>(&hp.IPaddress)->sin_port;
        EXPECT_EQ(ntohs(port), c.port) << c.in;
    }
    // A host error must fail the whole URI, not just leave the host empty.
    uri_type u;
    EXPECT_EQ(parse_uri("http://[::1/x", 13, &u), UPNP_E_INVALID_URL);
}

// One leading slash keeps the base's scheme and host, two keep only its scheme, and a complete URL
// needs no base at all. Otherwise the text is appended to the base path, whose query is dropped
// but whose last segment stays.
TEST(Uri, ResolveRelative)
{
    struct Case {
        const char *base;
        const char *rel;
        const char *out;
    } cases[] = {
        {"http://10.0.0.2:49200/dev/", "c.xml", "http://10.0.0.2:49200/dev/c.xml"},
        {"http://10.0.0.2:49200/dev/desc.xml?x", "c.xml", "http://10.0.0.2:49200/dev/desc.xml/c.xml"},
        {"http://10.0.0.2:49200", "c.xml", "http://10.0.0.2:49200/c.xml"},
        {"http://10.0.0.2/a/b/", "../c/./d.xml", "http://10.0.0.2/a/c/d.xml"},
        {"http://10.0.0.2/a/", "../../x", "(null)"},
        {"http://10.0.0.2/a/", "/DLNA/icon.png", "http://10.0.0.2/DLNA/icon.png"},
        {"http://10.0.0.2/a/", "//10.0.0.9:1/z", "http://10.0.0.9:1/z"},
        {"http://10.0.0.2/a/", "https://10.0.0.3/q", "https://10.0.0.3/q"},
        {"http://10.0.0.2/a/", "", "http://10.0.0.2/a/"},
        {"/relative/base", "c.xml", "(null)"},
        {nullptr, "http://10.0.0.1/x", "http://10.0.0.1/x"},
        {nullptr, "x", "(null)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolved(c.base, c.rel), c.out) << (c.base ? c.base : "(null)") << " + " << c.rel;
    // Null is refused, unlike an empty relative URL, which yields the base.
    EXPECT_EQ(resolve_rel_url("http://10.0.0.2/", nullptr), nullptr);
}

TEST(Uri, EscapesAndTokens)
{
    char text[] = "%41%2f%4";
    size_t size = strlen(text);
    // The size is updated through the pointer: 8 characters shrink to 4, with the incomplete "%4"
    // left alone.
    remove_escaped_chars(text, &size);
    EXPECT_EQ(std::string(text, size), "A/%4");

    token t = {"Content-Type", 12};
    EXPECT_EQ(token_string_casecmp(&t, "CONTENT-TYPE"), 0);
    EXPECT_NE(token_string_cmp(&t, "CONTENT-TYPE"), 0);
    EXPECT_NE(token_string_cmp(&t, "Content-Typ"), 0);
    // Size 12 leaves out the "!", so both tokens are equal.
    token u = {"Content-Type!", 12};
    EXPECT_EQ(token_cmp(&t, &u), 0);
    EXPECT_TRUE(is_escaped("%aF"));
    EXPECT_FALSE(is_escaped("%g0"));
    EXPECT_TRUE(is_mark('~'));
    EXPECT_FALSE(is_unreserved('/'));
}

// The path and query run over exactly the bytes that are unreserved or reserved (or escapes).
TEST(Uri, PathQueryTakesEveryUriByteAndStopsAtAnyOther)
{
    // A result of 4 means the byte was accepted and "b" after it too; 2 means the run ended before
    // it. For "%" only one character follows, so it cannot form an escape.
    for (int c = 0; c < 256; ++c) {
        const char text[] = {'/', 'a', static_cast<char>(c), 'b'};
        token t;
        const bool uric = is_unreserved(text[2]) || is_reserved(text[2]);
        EXPECT_EQ(parse_uric(text, sizeof(text), &t), uric ? 4 : 2) << c;
    }
}

TEST(Uri, CopyUrlList)
{
    URL_list in;
    const char *urls = "<http://10.0.0.1:5000/a><http://10.0.0.2/b>";
    in.URLs = strdup(urls);
    in.size = 2;
    in.parsedURLs = static_cast<uri_type *>(malloc(2 * sizeof(uri_type)));
    parse_uri(in.URLs + 1, 22, &in.parsedURLs[0]);
    // The first URL fills offsets 1 to 22, then come ">" and "<", so the second starts at 25 and
    // is 17 long.
    parse_uri(in.URLs + 25, 17, &in.parsedURLs[1]);
    URL_list out;
    ASSERT_EQ(copy_URL_list(&in, &out), HTTP_SUCCESS);
    // The source goes first, so the checks below hold only if the copied tokens point into the
    // copy's own text.
    free_URL_list(&in);
    EXPECT_EQ(out.size, 2u);
    EXPECT_EQ(tok(out.parsedURLs[0].hostport.text), "10.0.0.1:5000");
    EXPECT_EQ(tok(out.parsedURLs[1].pathquery), "/b");
    EXPECT_GE(out.parsedURLs[1].pathquery.buff, out.URLs);
    free_URL_list(&out);
    EXPECT_EQ(out.URLs, nullptr);
}

TEST(Membuffer, GrowthRuleAndEdits)
{
    membuffer m;
    membuffer_init(&m);
    EXPECT_EQ(m.buf, nullptr);
    EXPECT_EQ(m.size_inc, 5u);
    for (size_t i = 1; i <= 12; ++i) {
        ASSERT_EQ(membuffer_append(&m, "x", 1), 0);
        EXPECT_EQ(m.capacity, ((i + 4) / 5) * 5) << i; // grows by the step of 5 each time it runs out
    }
    // Twelve bytes plus 20 need 32; capacity 15 is 17 short, which is more than the step.
    ASSERT_EQ(membuffer_append(&m, "0123456789abcdefghij", 20), 0);
    EXPECT_EQ(m.capacity, 15u + 17u); // the missing bytes when they exceed the step
    EXPECT_EQ(m.length, 32u);

    ASSERT_EQ(membuffer_assign_str(&m, "hello world"), 0);
    EXPECT_STREQ(m.buf, "hello world");
    EXPECT_EQ(membuffer_insert(&m, "big ", 4, 6), 0);
    EXPECT_STREQ(m.buf, "hello big world");
    // The text is 15 long, so 16 is already past the end. The largest size_t guards against an
    // index sum that wraps round.
    EXPECT_EQ(membuffer_insert(&m, "x", 1, 16), UPNP_E_OUTOF_BOUNDS);
    EXPECT_EQ(membuffer_insert(&m, "x", 1, static_cast<size_t>(-1)), UPNP_E_OUTOF_BOUNDS);
    EXPECT_EQ(membuffer_insert(&m, nullptr, 3, 0), 0);
    membuffer_delete(&m, 5, 4);
    EXPECT_STREQ(m.buf, "hello world");
    // A count reaching past the end is clipped to it.
    membuffer_delete(&m, 5, 100);
    EXPECT_STREQ(m.buf, "hello");
    EXPECT_EQ(m.length, 5u);
    // Deleting also gives memory back, leaving at most one step of slack.
    EXPECT_LE(m.capacity, m.length + m.size_inc);

    ASSERT_EQ(membuffer_set_size(&m, 2), 0);
    EXPECT_STREQ(m.buf, "he");
    // Detaching hands the block to the caller and empties the buffer; attaching gives it back,
    // with the passed length as the capacity.
    char *detached = membuffer_detach(&m);
    EXPECT_STREQ(detached, "he");
    EXPECT_EQ(m.buf, nullptr);
    EXPECT_EQ(m.length, 0u);
    membuffer_attach(&m, detached, 2);
    EXPECT_EQ(m.capacity, 2u);
    EXPECT_EQ(membuffer_assign(&m, nullptr, 0), 0);
    EXPECT_EQ(m.buf, nullptr);
    membuffer_destroy(&m);

    memptr p = {const_cast<char *>("CONTENT"), 4};
    // Only the 4 counted bytes take part, so the longer literal compares as greater.
    EXPECT_EQ(memptr_cmp(&p, "CONT"), 0);
    EXPECT_EQ(memptr_cmp(&p, "CONTENT"), -1);
    EXPECT_EQ(memptr_cmp_nocase(&p, "cont"), 0);
    char *copy = str_alloc("abcdef", 3);
    EXPECT_STREQ(copy, "abc");
    free(copy);
}
