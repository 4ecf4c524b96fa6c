// Arbitrary bytes as the speaker's answers to the command channel's receive path: status lines,
// headers and bodies, with the key and body callbacks wired as the application wires them.

#include "remote/channel/ChannelStream.h"
#include "remote/channel/ClientSocketHTTP.h"
#include "remote/channel/ZQSecurityManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qm::remote;

namespace {

ZQSecurityManager g_security;
size_t g_sink = 0;

void onBody(ClientSocketHTTP *, const char *body, int length)
{
    // Touch every byte, so that a body shorter than announced shows up.
    for (int i = 0; i < length; ++i)
        g_sink += static_cast<unsigned char>(body[i]);
    g_sink += body[length] == '\0';
}

void onKey(ClientSocketHTTP *channel, const unsigned char *key, int length)
{
    unsigned char *wrapped = nullptr;
    const int n = g_security.makeAES128Key(key, length, &wrapped);
    if (n > 0)
        channel->SendAES128Key(wrapped, n);
    delete[] wrapped;
}

bool onEncrypt(ClientSocketHTTP *, const unsigned char *plain, int length, unsigned char **out, int *outLength)
{
    return g_security.encryptAES128Key(plain, length, out, outLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ClientSocketHTTP channel;
    channel.Init(&onBody, nullptr, &onKey, &onEncrypt);
    ChannelStream stream(data, size);
    for (int i = 0; i < 64 && channel.Parsing(stream) > 0; ++i) {
    }
    // Whatever mode the answers left the channel in, building a command must stay sound.
    std::string request;
    channel.MakeActionRequest("id", "host", "1.0", "UIC?cmd=<name>GetMute</name>", request);
    return 0;
}
