// How the channel reads the speaker's answers: framing, status codes, routing, and bad input.

#include "ChannelHarness.h"
#include "fakes/FakeSpeaker.h"
#include "remote/channel/ChannelStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qm::remote;
using qm::test::FakeSpeaker;
using qm::test::RecordingChannel;

// Hands whole byte streams to Parsing() without a socket and reads until the result is no longer
// 1. A good answer therefore gives {1, -1}: the first reading takes the answer, the second finds
// the end of the stream.
TEST(ChannelAnswerReader, Table)
{
    const std::string longReason(5000, 'r');
    // Two rows show how the protocol version counts when Content-Length is the last header. The
    // HTTP/1.1 row skips on to a later empty line, so "line" is lost and the body is <b/>; the
    // HTTP/1.0 row takes the four bytes <a/> straight after the headers.
    const struct {
        const char *what;
        // A std::string, since the garbage row holds NUL bytes; its length of 8 is given because a
        // C string would end at the first one.
        std::string input;
        std::vector<int> results; // of successive readings, up to the first that is not 1
        std::vector<std::string> bodies;
        // Expected GetEncodingMode(): 0 is plain, 1 is Base64, 2 is AES.
        int mode;
        // Only the 212 and 211 rows expect true; a 200 answer does not open the channel.
        bool connected;
    } cases[] = {
        {"header after Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX: y\r\n\r\n<a/>", {1, -1}, {"<a/>"}, 0,
         false},
        {"HTTP/1.1 with Content-Length last drops lines up to an empty one",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nline\r\n\r\n<b/>", {1, -1}, {"<b/>"}, 0, false},
        {"HTTP/1.0 with Content-Length last reads the body at once", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n<a/>",
         {1, -1}, {"<a/>"}, 0, false},
        {"Content-Length 0 delivers nothing and counts as read",
         "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n<c/>", {1, 1, -1},
         {"<c/>"}, 0, false},
        {"negative Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", {1, -1}, {}, 0, false},
        {"212 connects in Base64 mode", "HTTP/1.1 212 OK\r\nContent-Length: 0\r\nX: y\r\n\r\n", {1, -1}, {}, 1, true},
        {"211 connects in AES mode", "HTTP/1.1 211 OK\r\nContent-Length: 0\r\nX: y\r\n\r\n", {1, -1}, {}, 2, true},
        {"Encoding header before Content-Length",
         "HTTP/1.0 200 OK\r\nEncoding: interactive\r\nContent-Length: 0\r\n\r\n", {1, -1}, {}, 1, false},
        {"Encoding header after Content-Length does not count",
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nEncoding: interactive\r\n\r\n", {1, -1}, {}, 0, false},
        {"a body not starting with < is no XML", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nPNG", {1, -1}, {}, 0, false},
        {"a key that cannot be read", "HTTP/1.0 210 OK\r\nContent-Length: 3\r\n\r\n<k>", {1, -1}, {}, 0, false},
        {"empty stream", "", {-1}, {}, 0, false},
        {"only white space", "\r\n \r\n", {-1}, {}, 0, false},
        {"status word alone", "xyz", {-1}, {}, 0, false},
        {"header without a colon", "HTTP/1.1 200 OK\r\nContent-Length 4", {-1}, {}, 0, false},
        {"announced length above the cap", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n<a/>", {-1},
         {}, 0, false},
        {"body cut short", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n<a/>", {-1}, {}, 0, false},
        {"no empty line after Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX: y\r\n<a/>", {-1}, {}, 0,
         false},
        {"reason longer than the scan limit", "HTTP/1.1 200 " + longReason + "\r\nContent-Length: 4\r\nX: y\r\n\r\n<a/>",
         {-1}, {}, 0, false},
        {"binary garbage", std::string("\x00\x01\xff:\x00\r\n\x7f", 8), {-1}, {}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingChannel channel;
        ChannelStream stream(c.input.data(), c.input.size());
        std::vector<int> results;
        for (;;) {
            results.push_back(channel.Parsing(stream));
            // Stops after eleven readings, so a reader that kept returning 1 would fail the
            // comparison below instead of hanging the test.
            if (results.back() != 1 || results.size() > 10)
                break;
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(channel.bodies(), c.bodies);
        EXPECT_EQ(channel.GetEncodingMode(), c.mode);
        EXPECT_EQ(!channel.IsClosed(), c.connected);
    }
}

// After a good handshake, these bytes either announce more body than arrives or are no answer at
// all. No part of them may reach the body callback, and the channel has to end by itself.
TEST(ChannelAnswerReader, NastyAnswersOnALiveConnection)
{
    // The fourth case announces 50 bytes and brings 8. The fifth gives its length of 16 because of
    // the NUL bytes inside.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\nX: y\r\n\r\n<UIC>",
        "HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\nX: y\r\n\r\n<UIC>",
        "HTTP/1.1 200 OK Content-Length: 5 <UIC>",
        "HTTP/1.1 200 OK\r\nContent-Length: 50\r\nX: y\r\n\r\n<UIC>cut",
        std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\x00\x00:\r\n", 16) + std::string(10000, '\xee'),
        std::string(100000, ':'),
    };
    for (const auto &bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        FakeSpeaker fake;
        fake.setMode(FakeSpeaker::Mode::Base64);
        ASSERT_TRUE(fake.start());
        RecordingChannel channel;
        ASSERT_EQ(channel.Connect(fake.address().c_str(), fake.port(), 15), 0);
        fake.pushRaw(bytes);
        // With the peer gone, a reader still waiting for announced bytes meets the end of the
        // stream.
        fake.closeConnection();
        ASSERT_TRUE(channel.waitForDisconnect());
        EXPECT_TRUE(channel.IsClosed());
        EXPECT_TRUE(channel.bodies().empty());
        // The channel has already reported its end, so this call must not add a second report.
        channel.Close();
        EXPECT_EQ(channel.disconnects(), 1);
    }
}
