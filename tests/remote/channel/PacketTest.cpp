#include "remote/channel/Packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using qm::remote::Packet;

TEST(Packet, Base64EncodeTable)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\xff\xfe\x00", 3), "//4A"},
        {"UIC?cmd=<name>GetMute<%2Fname>", "VUlDP2NtZD08bmFtZT5HZXRNdXRlPCUyRm5hbWU+"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Packet::EncodeBase64(c.in), c.out) << c.in;
}

TEST(Packet, Base64DecodeKeepsItsGroupRule)
{
    // Each group of k characters yields k - 1 bytes from the low end of its k*6 bits; "=" and
    // characters outside the alphabet count as 0.
    const struct {
        std::string in, out;
    } cases[] = {
        {"YQ==", std::string("a\0\0", 3)},
        {"YWI=", std::string("ab\0", 3)},
        {"YWJj", "abc"},
        {"YWJjYQ==", std::string("abca\0\0", 6)},
        {"YWJ", "\x85\x89"}, // 18 bits 0x18589: the low two bytes
        {"YQ", "\x10"},      // 12 bits 0x610: the low byte
        {"Y", ""},
        {"!!!!", std::string(3, '\0')},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Packet::DecodeBase64(c.in), c.out) << c.in;
}

TEST(Packet, HeaderAndSizes)
{
    Packet x(0, "x");
    EXPECT_EQ(x.Size(), 6);
    EXPECT_EQ(x.DataSize(), 0);
    char name[8] = {};
    EXPECT_EQ(x.GetTargetName(name, sizeof name), 1);
    EXPECT_STREQ(name, "x");

    Packet none;
    EXPECT_EQ(none.GetTVStatus(), 0);
    EXPECT_EQ(none.GetTargetName(name, sizeof name), 0);

    // An append that would pass 4,096 bytes is dropped whole; one that just fits is taken.
    Packet big(1, "t");
    std::vector<unsigned char> bytes(Packet::kMaxSize, 7);
    big.PutData(bytes.data(), Packet::kMaxSize - 6 + 1);
    EXPECT_EQ(big.Size(), 6);
    big.PutData(bytes.data(), Packet::kMaxSize - 6);
    EXPECT_EQ(big.Size(), Packet::kMaxSize);
    EXPECT_EQ(big.DataSize(), Packet::kMaxSize - 6);

    // A string whose Base64 form does not fit is left out, length and all.
    Packet s(1, "t");
    s.PutData(bytes.data(), Packet::kMaxSize - 6 - 5);
    s.PutString("abcd", 4); // 2 + 8 bytes needed, 5 left
    EXPECT_EQ(s.Size(), Packet::kMaxSize - 5);
}

TEST(Packet, RoundTripThroughTheWireForm)
{
    Packet out(-3, "iphone.app");
    out << int16_t(100) << uint8_t(0xAB) << int32_t(-123456) << int64_t(1) << 2.5f << -0.25;
    out.PutString("host name", 9);
    const unsigned char raw[3] = {1, 2, 3};
    out.PutUIntBuffer(raw, 3);
    out.PutUnicodeChar(0x263A);

    Packet in;
    in.CopyToBuffer(out.GetBuffer(), out.Size());
    ASSERT_TRUE(in.IsValidPacket());
    EXPECT_EQ(in.Size(), out.Size());
    EXPECT_EQ(in.GetTVStatus(), -3);
    int16_t kind = 0;
    uint8_t byte = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    in >> kind >> byte >> i32 >> i64 >> f >> d;
    EXPECT_EQ(kind, 100);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(i64, 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, -0.25);
    std::string text;
    ASSERT_TRUE(in.GetString(text));
    EXPECT_EQ(text, "host name");
    unsigned char back[8] = {};
    EXPECT_EQ(in.GetUIntBuffer(back, sizeof back), 3);
    EXPECT_EQ(std::memcmp(back, raw, 3), 0);
    uint16_t c = 0;
    ASSERT_TRUE(in.GetUnicodeChar(c));
    EXPECT_EQ(c, 0x263A);

    // Nothing is left: a further read copies nothing and leaves the value alone.
    int32_t untouched = 77;
    in >> untouched;
    EXPECT_EQ(untouched, 77);
}

TEST(Packet, ReceivedBytesAreChecked)
{
    Packet p;
    const unsigned char two[2] = {0, 0};
    p.CopyToBuffer(two, 2);
    EXPECT_FALSE(p.IsValidPacket());

    // Two payload bytes left: a 32-bit read leaves the destination unchanged.
    Packet small(0, "n");
    small << int16_t(5) << int16_t(9);
    Packet q;
    q.CopyToBuffer(small.GetBuffer(), small.Size());
    ASSERT_TRUE(q.IsValidPacket());
    int16_t kind = 0;
    q >> kind;
    int32_t v = 42;
    q >> v;
    EXPECT_EQ(v, 42);

    // Length fields pointing past the bytes that came in: not a packet (yet), nothing read.
    const unsigned char lying[6] = {0, 0xFF, 0xFF, 'a', 'b', 'c'};
    p.CopyToBuffer(lying, sizeof lying);
    EXPECT_FALSE(p.IsValidPacket());
    const unsigned char longPayload[7] = {0, 1, 0, 'a', 0xF0, 0xFF, 1};
    p.CopyToBuffer(longPayload, sizeof longPayload);
    EXPECT_FALSE(p.IsValidPacket());
    std::vector<unsigned char> tooLong(Packet::kMaxSize + 1, 0);
    p.CopyToBuffer(tooLong.data(), static_cast<int>(tooLong.size()));
    EXPECT_FALSE(p.IsValidPacket());

    // A packet followed by the start of the next: only its own bytes are readable.
    Packet first(0, "a");
    first << int16_t(1);
    std::vector<unsigned char> joined(first.GetBuffer(), first.GetBuffer() + first.Size());
    joined.insert(joined.end(), {9, 9, 9, 9});
    p.CopyToBuffer(joined.data(), static_cast<int>(joined.size()));
    ASSERT_TRUE(p.IsValidPacket());
    EXPECT_EQ(p.Size(), first.Size());
    int16_t k = 0;
    p >> k;
    int16_t beyond = 5;
    p >> beyond;
    EXPECT_EQ(k, 1);
    EXPECT_EQ(beyond, 5);
}
