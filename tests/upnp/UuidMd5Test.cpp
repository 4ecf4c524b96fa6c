/*
 * Checks MD5 against known digests and the system's md5sum, then the UUIDs built from time or from
 * a name. Digests and UUIDs are turned into lower-case text by the helpers, so failures print
 * readably. The clock test depends on call order, because each generated UUID changes what the
 * next one gets.
 */
#include "FakeClock.h"
#include "upnp/uuid/Md5.h"
#include "upnp/uuid/Uuid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each step writes two digits and a terminator that the next step overwrites; the last one lands
// at index 32, hence 33 bytes.
std::string hexDigest(const unsigned char d[16])
{
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

// A piece of 0 means all data in one update. For empty data the piece becomes 1 and the loop does
// not run, so the digest comes from init and final alone.
std::string md5Of(const void *data, size_t len, size_t piece = 0)
{
    MD5Context c;
    MD5Init(&c);
    const auto *p = static_cast<const unsigned char *>(data);
    if (piece == 0)
        piece = len ? len : 1;
    for (size_t off = 0; off < len; off += piece)
        MD5Update(&c, p + off, len - off < piece ? len - off : piece);
    unsigned char d[16];
    MD5Final(d, &c);
    return hexDigest(d);
}

std::string text(const uuid_upnp &u)
{
    char buf[UUID_TEXT_SIZE];
    uuid_unpack(&u, buf);
    return buf;
}

} // namespace

TEST(Md5, Rfc1321Vectors)
{
    struct Case {
        const char *in;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(md5Of(c.in, strlen(c.in)), c.digest) << c.in;
        // Seven does not divide MD5's 64-byte block, so the 80-character input has a piece
        // straddling the block boundary.
        EXPECT_EQ(md5Of(c.in, strlen(c.in), 7), c.digest) << c.in; // fed in uneven pieces
    }
}

TEST(Md5, EqualsMd5sumOnAMebibyteFile)
{
    std::vector<unsigned char> data(1 << 20);
    // A fixed seed gives the same bytes on each run.
    unsigned int seed = 12345;
    for (auto &b : data)
        b = static_cast<unsigned char>(rand_r(&seed));
    char path[] = "/tmp/qm_md5_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);

    const std::string cmd = std::string("md5sum ") + path;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[64] = {};
    ASSERT_NE(fgets(out, sizeof(out), p), nullptr);
    pclose(p);
    unlink(path);
    // The digest is the first 32 characters of the output line, before the file name. Pieces of
    // 4099 bytes keep shifting against the block boundaries.
    EXPECT_EQ(md5Of(data.data(), data.size(), 4096 + 3), std::string(out, 32));
}

TEST(Uuid, TenThousandVersionOneUuidsAreDistinctAndWellFormed)
{
    std::set<std::string> seen;
    uuid_node_t firstNode;
    get_ieee_node_identifier(&firstNode);
    EXPECT_TRUE(firstNode.nodeID[0] & 0x80);
    for (int i = 0; i < 10000; ++i) {
        uuid_upnp u;
        ASSERT_EQ(uuid_create(&u), 1);
        const std::string s = text(u);
        ASSERT_EQ(s.size(), 36u);
        for (size_t k = 0; k < s.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                ASSERT_EQ(s[k], '-') << s;
            else
                ASSERT_TRUE(isxdigit(static_cast<unsigned char>(s[k])) && !isupper(static_cast<unsigned char>(s[k]))) << s;
        }
        // Index 14 is the version digit. Index 19 starts the fourth group, whose top two bits are
        // 10, so it can only be 8, 9, a or b.
        ASSERT_EQ(s[14], '1') << s;
        ASSERT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;
        ASSERT_EQ(memcmp(u.node, firstNode.nodeID, 6), 0);
        // Insert reports false when the text is already in the set.
        ASSERT_TRUE(seen.insert(s).second) << "duplicate " << s;
    }
}

// With the clock stuck at T, the first UUID gets T, the second T+1, and the third returns to T
// with the clock sequence raised by one, which keeps it distinct from the first.
TEST(Uuid, RepeatedClockReadingsStayDistinct)
{
    FakeClock clock; // frozen: every reading is the same
    uuid_upnp a, b, c;
    uuid_create(&a);
    uuid_create(&b);
    uuid_create(&c);
    auto stamp = [](const uuid_upnp &u) {
        // Joins the 60-bit timestamp again; the mask strips the version from the top four bits.
        return (static_cast<uint64_t>(u.time_hi_and_version & 0x0FFF) << 48) | (static_cast<uint64_t>(u.time_mid) << 32)
             | u.time_low;
    };
    // Drops the two variant bits, leaving a 14-bit sequence that wraps from 0x3FFF to 0.
    auto seq = [](const uuid_upnp &u) { return ((u.clock_seq_hi_and_reserved & 0x3F) << 8) | u.clock_seq_low; };
    EXPECT_EQ(stamp(b), stamp(a) + 1);
    EXPECT_EQ(stamp(c), stamp(a));
    EXPECT_EQ(seq(c), (seq(a) + 1) & 0x3FFF);
    EXPECT_NE(text(a), text(c));
    // Timestamps count 100 ns units, so one microsecond adds 10. Time has moved on, so the
    // sequence stays.
    clock.advanceWallMicros(1);
    uuid_upnp d;
    uuid_create(&d);
    EXPECT_EQ(stamp(d), stamp(a) + 10);
    EXPECT_EQ(seq(d), seq(c));
}

TEST(Uuid, NameBasedAndCompare)
{
    // RFC 4122's DNS namespace.
    uuid_upnp ns = {0x6ba7b810, 0x9dad, 0x11d1, 0x80, 0xb4, {0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    uuid_upnp u;
    // The third group starts with 3, the version for names hashed with MD5.
    uuid_create_from_name(&u, ns, "www.example.com", 15);
    EXPECT_EQ(text(u), "5df41881-3aed-3515-88a7-2f4a814cf09e");
    uuid_upnp v = u;
    EXPECT_EQ(uuid_compare(&u, &v), 0);
    v.node[5]++;
    EXPECT_EQ(uuid_compare(&u, &v), -1);
    EXPECT_EQ(uuid_compare(&v, &u), 1);
    v = u;
    // The last node byte no longer differs; now time_low alone makes v the smaller.
    v.time_low--;
    EXPECT_EQ(uuid_compare(&u, &v), 1);
}
