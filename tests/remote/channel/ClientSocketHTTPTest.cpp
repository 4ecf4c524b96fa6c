// The command channel against the fake speaker on loopback.

#include "support/Eventually.h"
#include "ChannelHarness.h"
#include "fakes/FakeSpeaker.h"
#include "remote/channel/ChannelStream.h"
#include "remote/channel/ClientSocketHTTP.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

using namespace qm::remote;
using qm::test::FakeSpeaker;
using qm::test::RecordingChannel;
using namespace std::chrono_literals;

namespace {

// Standard Base64 and AES-128-ECB/PKCS#7 straight from OpenSSL, independent of the channel's code.
std::string opensslBase64Decode(const std::string &in)
{
    std::string out(in.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
    // A negative count means the input is not valid Base64; the empty result then fails the
    // caller's comparison.
    if (n < 0)
        return {};
    // EVP_DecodeBlock counts padding as decoded zero bytes, so each trailing '=' takes one off:
    // "QQ==" gives n = 3, less 2, which leaves the single byte "A".
    size_t padding = 0;
    while (padding < 2 && in.size() > padding && in[in.size() - 1 - padding] == '=')
        ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// The key must hold at least 16 bytes, because OpenSSL reads that many without being told a
// length. The handshake test asserts the size before it calls this.
std::string opensslAesDecrypt(const std::string &cipher, const std::vector<unsigned char> &key)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // One spare block, since EVP_DecryptUpdate may need room for more than its input.
    std::string out(cipher.size() + 16, '\0');
    int n = 0, tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // Padding is on by default, so the last block is held back until the final step has checked
    // it. For the 31-character path of the handshake test the cipher text is 32 bytes: n becomes
    // 16 and tail 15.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr) == 1 &&
                    EVP_DecryptUpdate(ctx, o, &n, reinterpret_cast<const unsigned char *>(cipher.data()),
                                      static_cast<int>(cipher.size())) == 1 &&
                    EVP_DecryptFinal_ex(ctx, o + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return "<decryption failed>";
    out.resize(n + tail);
    return out;
}

// Sets the mode before starting, so that the first connection already meets it. A constructor
// cannot use ASSERT_TRUE, which returns from the function, hence EXPECT_TRUE.
struct Speaker {
    explicit Speaker(FakeSpeaker::Mode mode, const char *address = "127.0.0.1")
    {
        fake.setMode(mode);
        EXPECT_TRUE(fake.start(address));
    }
    FakeSpeaker fake;
};

int connect(ClientSocketHTTP &channel, const FakeSpeaker &fake)
{
    return channel.Connect(fake.address().c_str(), fake.port(), 15);
}

} // namespace

// Follows one session through the connect request, a single key exchange and a command whose path
// only the exchanged key can open.
TEST(ChannelHandshake, AesKeyExchangeThenEncryptedCommand)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    RecordingChannel channel;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(connect(channel, s.fake), 0);
    // The harness allows 10 seconds for the confirmation, so finishing within 5 shows that the
    // wait was ended by the answer and not by its limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(channel.IsClosed());
    EXPECT_EQ(channel.GetEncodingMode(), 2);

    EXPECT_EQ(s.fake.connectRequest(), std::string(ClientSocketHTTP::kConnectRequest));
    // The comparison above would follow a changed constant; this fixed length would not.
    EXPECT_EQ(s.fake.connectRequest().size(), 74u);
    const auto exchanges = s.fake.keyExchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].head, "AES128KEY / HTTP/1.1\r\nConnection: interactive\r\nKey-Size: 256\r\n\r\n");
    // The same 256 appears in the Key-Size header and as the result of makeAES128Key() below; the
    // fake unwraps it to the 16 bytes of an AES-128 key.
    EXPECT_EQ(exchanges[0].wrapped.size(), 256u);
    ASSERT_EQ(exchanges[0].key.size(), 16u);
    EXPECT_EQ(channel.keyResults(), std::vector<int>{256});

    channel.Action("client-id", "host", "1.0", "UIC?cmd=<name>GetMute</name>");
    ASSERT_TRUE(s.fake.waitForRequests(1));
    const auto request = s.fake.requests().at(0);
    // The target depends on a key made for this session, so it cannot be a fixed text. The head is
    // built around the target as received, and its content is checked by decrypting it.
    const std::string expectedHead = "GET " + request.target +
                                     " HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:aes128\r\n"
                                     "mobileUUID:client-id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n";
    EXPECT_EQ(request.head, expectedHead);
    // Base64 comes off first, then AES. The slash of the closing tag was escaped before
    // encryption, while the leading slash added by the channel stays bare.
    EXPECT_EQ(opensslAesDecrypt(opensslBase64Decode(request.target), exchanges[0].key),
              "/UIC?cmd=<name>GetMute<%2Fname>");
    EXPECT_EQ(request.name, "GetMute");
}

TEST(ChannelHandshake, RequestPathsByMode)
{
    struct Case {
        const char *what;
        FakeSpeaker::Mode mode;
        bool handshake; // false: a bare TCP connect, the channel stays in plain mode
        const char *text;
        std::string expectedHead; // "{}" stands for the target as sent
        const char *expectedPath;
    };
    // Escaping comes before encoding, so the decoded Base64 targets still hold %20 and %2F. In the
    // row with a leading slash the channel adds none of its own but escapes the given one, and the
    // target starts with %2F.
    const Case cases[] = {
        {"212 without key exchange: Base64", FakeSpeaker::Mode::Base64, true, "UIC?cmd=<name>GetMute</name>",
         "GET {} HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:interactive\r\n"
         "mobileUUID:id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n",
         "/UIC?cmd=<name>GetMute<%2Fname>"},
        {"212 after key exchange: Base64", FakeSpeaker::Mode::AesThenBase64, true, "CPM?cmd=<name>A B</name>",
         "GET {} HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:interactive\r\n"
         "mobileUUID:id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n",
         "/CPM?cmd=<name>A%20B<%2Fname>"},
        {"plain, space escaped", FakeSpeaker::Mode::Silent, false, "UIC?cmd=<name>Set Name</name>",
         "GET /UIC?cmd=<name>Set%20Name<%2Fname> HTTP/1.1\r\nConnection:interactive\r\n"
         "mobileUUID:id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n",
         "/UIC?cmd=<name>Set%20Name<%2Fname>"},
        {"plain, leading slash gets no second slash", FakeSpeaker::Mode::Silent, false, "/UIC?cmd=x",
         "GET %2FUIC?cmd=x HTTP/1.1\r\nConnection:interactive\r\n"
         "mobileUUID:id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n",
         "%2FUIC?cmd=x"},
        {"\"Remote:\" alone is an ordinary command", FakeSpeaker::Mode::Silent, false, "Remote:",
         "GET /Remote: HTTP/1.1\r\nConnection:interactive\r\n"
         "mobileUUID:id\r\nmobileName:host\r\nmobileVersion:1.0\r\n\r\n",
         "/Remote:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Speaker s(c.mode);
        RecordingChannel channel;
        if (c.handshake) {
            ASSERT_EQ(connect(channel, s.fake), 0);
        } else {
            // Names the base class to run its connect instead of the one that waits for a
            // confirmation.
            ASSERT_EQ(channel.ClientSocket::Connect(s.fake.address().c_str(), s.fake.port(), 15), 0);
        }
        channel.Action("id", "host", "1.0", c.text);
        ASSERT_TRUE(s.fake.waitForRequests(1));
        const auto request = s.fake.requests().at(0);
        std::string head = c.expectedHead;
        // Plain rows hold no "{}" and are compared as they stand. For Base64 rows the received
        // target is filled in here and its content checked below.
        if (const size_t at = head.find("{}"); at != std::string::npos)
            head.replace(at, 2, request.target);
        EXPECT_EQ(request.head, head);
        EXPECT_TRUE(request.decoded);
        EXPECT_EQ(request.path, c.expectedPath);
        if (c.handshake) {
            // Decodes with OpenSSL as well, so the check does not rest on the fake's decoder
            // alone.
            EXPECT_EQ(opensslBase64Decode(request.target), c.expectedPath);
        }
        // Of these rows only the one with AesThenBase64 may show a key exchange.
        EXPECT_EQ(s.fake.keyExchanges().empty(), c.mode == FakeSpeaker::Mode::Base64 || !c.handshake);
    }
}

namespace {
// Global because the callback gets no context argument; -1 means that it has not been called.
std::atomic<int> g_remoteKey{-1};
void recordRemocon(int keyCode, int pressKind) { g_remoteKey = keyCode; }
} // namespace

TEST(ChannelHandshake, RemoteWordSendsNothingOnTheChannel)
{
    ClientSocket::LegacySession session;
    session.sendRemocon = &recordRemocon;
    ClientSocket::SetLegacySession(session);
    Speaker s(FakeSpeaker::Mode::Base64);
    RecordingChannel channel;
    ASSERT_EQ(connect(channel, s.fake), 0);
    channel.Action("id", "host", "1.0", "Remote:up");
    // Serves as a marker: requests arrive in order, so anything sent for "Remote:up" would stand
    // before this one in commands().
    channel.Action("id", "host", "1.0", "UIC?cmd=after");
    ASSERT_TRUE(s.fake.waitForRequests(1));
    EXPECT_EQ(s.fake.commands(), std::vector<std::string>{"UIC?cmd=after"});
    EXPECT_EQ(g_remoteKey.load(), 22);
    // The session is shared by all channels, so it is reset to keep later tests from reaching
    // recordRemocon().
    ClientSocket::SetLegacySession({});
}

TEST(ChannelHandshake, KeyOfAnotherEncodingSendsNoKeyRequest)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    // makeAES128Key() refuses the key in this form and returns -1, so the harness sends no key
    // request and the connect wait runs out.
    s.fake.setPublicKeyBody(FakeSpeaker::publicKeySpki());
    RecordingChannel channel;
    channel.SetConnectWait(300ms);
    EXPECT_EQ(connect(channel, s.fake), -1);
    EXPECT_EQ(channel.keyResults(), std::vector<int>{-1});
    EXPECT_TRUE(s.fake.keyExchanges().empty());
    // The connect request is all that the fake got; not even part of a key request followed it.
    EXPECT_EQ(s.fake.received(), std::string(ClientSocketHTTP::kConnectRequest));
}

TEST(ChannelHandshake, AesModeWithoutEncryptionDropsTheCommand)
{
    // In AES mode with no encrypt callback that succeeds, nothing may go out without its path.
    ClientSocketHTTP bare;
    const std::string confirm = "HTTP/1.1 211 OK\r\nContent-Length: 0\r\nX: y\r\n\r\n";
    ChannelStream stream(confirm.data(), confirm.size());
    // A parsed 211 answer is enough to switch to AES mode, so no connection is needed here.
    ASSERT_EQ(bare.Parsing(stream), 1);
    ASSERT_EQ(bare.GetEncodingMode(), 2);
    std::string request;
    EXPECT_EQ(bare.MakeActionRequest("id", "host", "1.0", "UIC?cmd=x", request), -1);
    EXPECT_TRUE(request.empty());
}

TEST(ChannelHandshake, TwoHandshakesGiveTwoKeys)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    RecordingChannel first;
    RecordingChannel second;
    ASSERT_EQ(connect(first, s.fake), 0);
    ASSERT_EQ(connect(second, s.fake), 0);
    const auto exchanges = s.fake.keyExchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].key.size(), 16u);
    // Each channel has its own security manager, and a session key must be made afresh for each
    // handshake.
    EXPECT_NE(exchanges[0].key, exchanges[1].key);
}

TEST(ChannelHandshake, SeveralSpeakersAtOnce)
{
    Speaker a(FakeSpeaker::Mode::Aes, "127.0.0.2");
    Speaker b(FakeSpeaker::Mode::Base64, "127.0.0.3");
    RecordingChannel ca, cb;
    ASSERT_EQ(connect(ca, a.fake), 0);
    ASSERT_EQ(connect(cb, b.fake), 0);
    EXPECT_EQ(ca.GetIP(), "127.0.0.2");
    // Two different answers to the same command, so a body delivered to the wrong channel would
    // show.
    a.fake.setAnswer("GetMute", "<UIC><method>MuteStatus</method><response result=\"ok\"/></UIC>");
    b.fake.setAnswer("GetMute", "<UIC><method>MuteStatus</method><speaker>b</speaker></UIC>");
    ca.Action("id", "host", "1.0", "UIC?cmd=<name>GetMute</name>");
    cb.Action("id", "host", "1.0", "UIC?cmd=<name>GetMute</name>");
    ASSERT_TRUE(ca.waitForBodies(1));
    ASSERT_TRUE(cb.waitForBodies(1));
    EXPECT_EQ(ca.bodies().at(0), "<UIC><method>MuteStatus</method><response result=\"ok\"/></UIC>");
    EXPECT_EQ(cb.bodies().at(0), "<UIC><method>MuteStatus</method><speaker>b</speaker></UIC>");
}

TEST(ChannelHandshake, ConnectOnConnectedChannelFails)
{
    Speaker s(FakeSpeaker::Mode::Base64);
    RecordingChannel channel;
    ASSERT_EQ(connect(channel, s.fake), 0);
    // The refused call must leave the first connection alone: the channel stays open, and the fake
    // has still seen only one connection.
    EXPECT_EQ(connect(channel, s.fake), -1);
    EXPECT_FALSE(channel.IsClosed());
    EXPECT_EQ(s.fake.connectionCount(), 1);
}

namespace {
// The key-only callbacks of the two-callback form have no channel argument.
std::mutex g_routeMutex;
// Nothing empties these lists, so another test that uses them has to clear them first.
std::vector<std::string> g_xml, g_images;
void routeXml(const char *body, int length)
{
    std::lock_guard lock(g_routeMutex);
    g_xml.emplace_back(body, length);
}
void routeImage(const unsigned char *body, int length)
{
    std::lock_guard lock(g_routeMutex);
    g_images.emplace_back(reinterpret_cast<const char *>(body), length);
}
} // namespace

TEST(ChannelAnswers, BodiesGoToTheirCallbacks)
{
    Speaker s(FakeSpeaker::Mode::Base64);
    ClientSocketHTTP channel;
    channel.Init(&routeXml, &routeImage);
    ASSERT_EQ(connect(channel, s.fake), 0);
    // Three bodies in a row: one not starting with '<' goes to the image callback, the empty one
    // to neither, and the one starting with '<' to the XML callback.
    s.fake.pushRaw(FakeSpeaker::answer(200, "\x89PNG\r\n"));
    s.fake.pushRaw(FakeSpeaker::answer(200, ""));
    s.fake.pushEvent("<UIC><method>VolumeLevel</method></UIC>");
    // The XML was sent last on the same connection, so once it is there the two answers before it
    // have been dealt with.
    qm::test::eventually([] {
        std::lock_guard lock(g_routeMutex);
        return !g_xml.empty();
    });
    // Called before the lock is taken, because a callback waiting for g_routeMutex could hold up
    // the closing.
    channel.Close();
    std::lock_guard lock(g_routeMutex);
    EXPECT_EQ(g_xml, std::vector<std::string>{"<UIC><method>VolumeLevel</method></UIC>"});
    EXPECT_EQ(g_images, std::vector<std::string>{"\x89PNG\r\n"});
}

TEST(ChannelEnds, NoConfirmationWithinTheWait)
{
    for (auto mode : {FakeSpeaker::Mode::NoConfirm, FakeSpeaker::Mode::Silent}) {
        Speaker s(mode);
        RecordingChannel channel;
        channel.SetConnectWait(200ms);
        EXPECT_EQ(connect(channel, s.fake), -1);
        EXPECT_TRUE(channel.IsClosed());
        EXPECT_EQ(channel.GetSocket(), -1);
        EXPECT_TRUE(s.fake.waitForClosedByClient(1));
        // A connection that was never confirmed is reported by the result of Connect() alone, not
        // through the disconnect callback.
        EXPECT_EQ(channel.disconnects(), 0);
    }
}

TEST(ChannelEnds, ConnectToNothingFails)
{
    int port;
    {
        // Used only to get a port number: once this fake is gone, nobody listens on it.
        FakeSpeaker gone;
        ASSERT_TRUE(gone.start());
        port = gone.port();
    }
    RecordingChannel channel;
    EXPECT_EQ(channel.Connect("127.0.0.1", port, 15), -1);
    EXPECT_EQ(channel.disconnects(), 0);
}

TEST(ChannelEnds, PeerClosingCallsDisconnectOnce)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    RecordingChannel channel;
    ASSERT_EQ(connect(channel, s.fake), 0);
    s.fake.closeConnection();
    ASSERT_TRUE(channel.waitForDisconnect());
    EXPECT_TRUE(channel.IsClosed());
    EXPECT_EQ(channel.GetSocket(), -1);
    // The peer's closing has already been reported, so Close() must leave the count at 1.
    channel.Close();
    EXPECT_EQ(channel.disconnects(), 1);
}

TEST(ChannelEnds, CloseFromAnotherThreadEndsAStalledReceive)
{
    Speaker s(FakeSpeaker::Mode::Base64);
    RecordingChannel channel;
    ASSERT_EQ(connect(channel, s.fake), 0);
    s.fake.pushRaw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nX: y\r\n\r\n<UIC>"); // and then nothing
    s.fake.setStalled(true);
    // Far above the 5 seconds checked below, so a Close() that merely sat out its wait would fail
    // the test.
    channel.SetCloseWait(30s);
    const auto started = std::chrono::steady_clock::now();
    std::thread closer([&] { channel.Close(); });
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // An end that the owner asked for is not reported as a disconnect, and the 5 bytes that came
    // of the announced 100 are not delivered as a body.
    EXPECT_EQ(channel.disconnects(), 0);
    EXPECT_TRUE(channel.bodies().empty());
    s.fake.setStalled(false);
}

TEST(ChannelEnds, PeerClosingWhileCommandsAreSent)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    // Held by pointer so that it can be destroyed at a chosen moment, after the sender has ended
    // but while the fake is still stalled.
    auto channel = std::make_unique<RecordingChannel>();
    ASSERT_EQ(connect(*channel, s.fake), 0);
    s.fake.setStalled(true); // the socket buffers fill, the sender blocks
    // Built by append: g++ 12 at -O2 and above misreads literal + std::string as an
    // out-of-bounds copy.
    const std::string big = std::string("UIC?cmd=").append(300000, 'x');
    std::atomic<bool> sending{false};
    std::thread sender([&] {
        // Encryption and Base64 turn each command into about 400 kB, so the 20 together come to
        // some 8 MB.
        for (int i = 0; i < 20; ++i) {
            sending = true;
            channel->Action("id", "host", "1.0", big.c_str());
        }
    });
    // Waits for the sender to start, so that the peer closes during the sending and not before it.
    while (!sending)
        std::this_thread::yield();
    s.fake.closeConnection();
    ASSERT_TRUE(channel->waitForDisconnect());
    // The sender may still be trying its remaining commands after the disconnect. Joining first
    // lets the count below include anything they might have reported, and it keeps the channel
    // alive while it is in use.
    sender.join();
    EXPECT_EQ(channel->disconnects(), 1);
    channel.reset();
    s.fake.setStalled(false);
}

TEST(ChannelEnds, TwoSendersNeverInterleave)
{
    Speaker s(FakeSpeaker::Mode::Aes);
    RecordingChannel channel;
    ASSERT_EQ(connect(channel, s.fake), 0);
    constexpr int kEach = 100;
    const auto send = [&](char tag) {
        for (int i = 0; i < kEach; ++i) {
            // A thread tag with a running number, then 20000 characters of filler, which makes the
            // requests long enough for unguarded writes of two threads to mix.
            const std::string text = "UIC?cmd=<name>" + std::string(1, tag) + std::to_string(i) + "</name>" +
                                     std::string(20000, tag);
            channel.Action("id", "host", "1.0", text.c_str());
        }
    };
    std::thread a(send, 'a'), b(send, 'b');
    a.join();
    b.join();
    // The fake decodes 4 MB of encrypted requests after the senders are done: slow in a sanitizer build.
    ASSERT_TRUE(s.fake.waitForRequests(2 * kEach, std::chrono::seconds(60)));
    // The threads may take turns in any order, but the requests of one thread must arrive in the
    // order it sent them: a0, a1, a2 and so on, and the same for b.
    int nextA = 0, nextB = 0;
    for (const auto &r : s.fake.requests()) {
        ASSERT_TRUE(r.decoded) << r.head.substr(0, 80);
        ASSERT_EQ(r.header("mobileVersion"), "1.0");
        const char tag = r.name.at(0);
        int &next = tag == 'a' ? nextA : nextB;
        EXPECT_EQ(r.name, std::string(1, tag).append(std::to_string(next))); // not +: g++ 12 -O2 warns falsely
        // "</name>" has 7 characters, and exactly 20000 of filler must follow it, so no bytes were
        // lost or slipped in.
        EXPECT_EQ(r.text.size(), r.text.find("</name>") + 7 + 20000);
        ++next;
    }
    EXPECT_EQ(nextA, kEach);
    EXPECT_EQ(nextB, kEach);
}

TEST(ChannelHelpers, PercentEscapingBothWays)
{
    char out[64] = {};
    // Three letters stay as they are, and the space and the slash take three characters each: 3 +
    // 2 * 3 = 9.
    EXPECT_EQ(ClientSocketHTTP::AsciiStringToHTMLString("a b/c", out, sizeof out), 9);
    EXPECT_EQ(std::string(out, 9), "a%20b%2Fc");
    // The capacity is filled to the last byte with no terminating NUL, which is why the text is
    // compared by length.
    EXPECT_EQ(ClientSocketHTTP::AsciiStringToHTMLString("a b/c", out, 4), 4); // cut at the capacity
    EXPECT_EQ(std::string(out, 4), "a%20");

    const struct {
        const char *in, *out;
    } back[] = {{"a%20b%2Fc", "a b/c"}, {"%41%4a%4A", "AJJ"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz", "%zz"}};
    // Hex digits count in either case, so %4a and %4A both give "J". A percent sign without two
    // hex digits after it stays as text.
    for (const auto &c : back) {
        EXPECT_EQ(ClientSocketHTTP::HTMLStringToAsciiValue(c.in, out, sizeof out), static_cast<int>(strlen(c.out)));
        EXPECT_STREQ(out, c.out);
    }
    // Decoding does end its output with a NUL inside the capacity, so 4 bytes hold three
    // characters.
    EXPECT_EQ(ClientSocketHTTP::HTMLStringToAsciiValue("abcdef", out, 4), 3);
    EXPECT_STREQ(out, "abc");
}

TEST(ChannelHelpers, RequestImageInPlainMode)
{
    Speaker s(FakeSpeaker::Mode::Silent);
    RecordingChannel channel;
    ASSERT_EQ(channel.ClientSocket::Connect(s.fake.address().c_str(), s.fake.port(), 15), 0);
    // Unlike Action(), this sends the path with its slashes unescaped and adds none of the mobile
    // headers.
    channel.RequestImage("/images/cover.jpg");
    ASSERT_TRUE(s.fake.waitForRequests(1));
    EXPECT_EQ(s.fake.requests().at(0).head, "GET /images/cover.jpg HTTP/1.1\r\nConnection:interactive\r\n\r\n");
}
