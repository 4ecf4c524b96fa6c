// Cost of encoding one typical command in each mode and of reading one typical answer, and the
// initial burst of a new speaker answered end to end by a peer on loopback.

#include "fakes/FakeSpeaker.h"
#include "remote/channel/ChannelStream.h"
#include "remote/channel/ClientSocketHTTP.h"
#include "remote/channel/ZQSecurityManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace qm::remote;

namespace {

ZQSecurityManager g_security;

bool encrypt(ClientSocketHTTP *, const unsigned char *plain, int length, unsigned char **out, int *outLength)
{
    return g_security.encryptAES128Key(plain, length, out, outLength);
}

void body(ClientSocketHTTP *, const char *text, int length) { benchmark::DoNotOptimize(text[length - 1]); }

// Puts the channel into the mode a status answer selects (211: AES, 212: Base64).
void confirm(ClientSocketHTTP &channel, int status)
{
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Length: 0\r\nX: y\r\n\r\n";
    ChannelStream stream(answer.data(), answer.size());
    channel.Parsing(stream);
}

constexpr const char *kCommand =
    "UIC?cmd=<name>SetVolume</name><p type=\"dec\" name=\"volume\" val=\"12\"></p>"
    "<user_identifier>{\"id\":\"3F2504E0-4F89-11D3-9A0C-0305E82C3301\",\"name\":\"quillmesh\"}</user_identifier>";

void encodeCommand(benchmark::State &state)
{
    ClientSocketHTTP channel;
    channel.Init(&body, nullptr, nullptr, &encrypt);
    if (state.range(0) > 0)
        confirm(channel, state.range(0) == 2 ? 211 : 212);
    std::string request;
    for (auto _ : state) {
        channel.MakeActionRequest("3F2504E0-4F89-11D3-9A0C-0305E82C3301", "desktop-host", "1.0", kCommand, request);
        benchmark::DoNotOptimize(request.data());
    }
    state.SetLabel(state.range(0) == 0 ? "plain" : state.range(0) == 1 ? "base64" : "aes128");
}
BENCHMARK(encodeCommand)->Arg(0)->Arg(1)->Arg(2);

void readAnswer(benchmark::State &state)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UIC><method>VolumeLevel</method><version>1.0</version>"
        "<speakerip>127.0.0.2</speakerip><user_identifier>public</user_identifier>"
        "<response result=\"ok\"><volume>12</volume></response></UIC>";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                               std::to_string(xml.size()) + "\r\nConnection: interactive\r\n\r\n" + xml;
    ClientSocketHTTP channel;
    channel.Init(&body, nullptr, nullptr, &encrypt);
    for (auto _ : state) {
        ChannelStream stream(answer.data(), answer.size());
        benchmark::DoNotOptimize(channel.Parsing(stream));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answer.size()));
}
BENCHMARK(readAnswer);

// The queries a speaker is sent right after it connected, in their order.
const std::vector<std::string> kBurst = {
    "GetMainInfo", "GetSpkName", "GetSpeakerBuyer", "GetVolume", "GetMute", "GetSpeakerWifiRegion", "GetCpList",
    "GetCpInfo", "GetCurrentRadioList", "GetMusicInfo", "GetRadioInfo", "GetAvSourceAll", "GetFunc", "GetEQMode",
    "GetCurrentEQMode", "Get7BandEQList", "GetCpInfo", "GetMute", "GetSoftwareVersion", "GetChVolMultich",
    "GetDmsList"};

struct Answers
{
    std::mutex lock;
    std::condition_variable arrived;
    size_t count = 0;
};
Answers g_answers;

void counted(ClientSocketHTTP *, const char *, int)
{
    std::lock_guard guard(g_answers.lock);
    ++g_answers.count;
    g_answers.arrived.notify_all();
}

// The whole burst, from the first send to the last answer read, against a fake speaker that
// answers each query at once; Arg: the peer's Nagle on (1) or off (0). The peer holds a small
// answer until the previous one is acknowledged when Nagle is on, so the figure shows how long
// the client leaves its acknowledgements waiting.
void initialBurst(benchmark::State &state)
{
    qm::test::FakeSpeaker peer;
    peer.setMode(qm::test::FakeSpeaker::Mode::Base64);
    peer.setNagle(state.range(0) != 0);
    for (const std::string &name : kBurst)
        peer.setAnswer(name, "<UIC><method>" + name.substr(3) + "</method><response result=\"ok\"/></UIC>");
    if (!peer.start("127.0.0.1")) {
        state.SkipWithError("no loopback peer");
        return;
    }
    ClientSocketHTTP channel;
    channel.Init(&counted, nullptr, nullptr, nullptr);
    if (channel.Connect("127.0.0.1", peer.port(), 15) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<std::string> commands;
    for (const std::string &name : kBurst)
        commands.push_back("UIC?cmd=<name>" + name + "</name>");
    for (auto _ : state) {
        {
            std::lock_guard guard(g_answers.lock);
            g_answers.count = 0;
        }
        for (const std::string &command : commands)
            channel.Action("bench", "bench-host", "1.0", command.c_str());
        std::unique_lock wait(g_answers.lock);
        if (!g_answers.arrived.wait_for(wait, std::chrono::seconds(5), [] { return g_answers.count >= kBurst.size(); })) {
            state.SkipWithError("answers missing");
            break;
        }
    }
    state.SetLabel(state.range(0) ? "peer with Nagle" : "peer without Nagle");
    channel.Close();
}
BENCHMARK(initialBurst)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
