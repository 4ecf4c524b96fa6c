// A stand-in speaker for trying the application by hand inside the private namespace
// (scripts/demo): it answers searches, serves its description, keeps the command channel and
// answers the queries a connected speaker gets, keeps a little state (volume, mute, input) and
// prints every command it receives, so what the window sends can be watched.
//   demo_speaker [--address 10.77.0.3] [--name Kitchen] [--model QMSPKR_1000] [--uuid demo-1]
#include "fakes/FakeSpeaker.h"
#include "fakes/FakeUpnpSpeaker.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using qm::test::FakeSpeaker;
using qm::test::FakeUpnpSpeaker;

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string answer(const char *root, const std::string &method, const std::string &response)
{
    return std::string("<") + root + "><method>" + method + "</method><version>1.0</version>"
           "<user_identifier></user_identifier><response result=\"ok\">" + response + "</response></" + root + ">";
}

std::string uic(const std::string &method, const std::string &response) { return answer("UIC", method, response); }
std::string cpm(const std::string &method, const std::string &response) { return answer("CPM", method, response); }

// The value of the first <p ... name="<name>" val="..."/> of a command text.
std::string param(const std::string &text, const std::string &name)
{
    const std::string key = "name=\"" + name + "\" val=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    const size_t end = text.find('"', start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

struct State {
    std::mutex mutex;
    std::string name;
    int volume = 12;
    bool mute = false;
    std::string function = "wifi";
};

} // namespace

int main(int argc, char **argv)
{
    std::string address = "10.77.0.3";
    std::string model = "QMSPKR_1000";
    std::string uuid = "demo-1";
    State state;
    state.name = "Kitchen";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--address")
            address = argv[i + 1];
        else if (option == "--name")
            state.name = argv[i + 1];
        else if (option == "--model")
            model = argv[i + 1];
        else if (option == "--uuid")
            uuid = argv[i + 1];
        else {
            std::fprintf(stderr, "demo_speaker: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    FakeUpnpSpeaker upnp({address, uuid, "urn:schemas-example-com:device:RemoteControlReceiver:1",
                          "[LFD]" + escaped(state.name), model, 55000});
    FakeSpeaker channel;
    channel.setAnswerHandler([&](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        std::printf("command: %s\n", request.text.c_str());
        std::fflush(stdout);
        std::lock_guard lock(state.mutex);
        const std::string &n = request.name;
        if (n == "GetMainInfo")
            return {uic("MainInfo", "<party>off</party><groupmode>aasync</groupmode>"
                                    "<spkmacaddr>AA:00:00:00:00:03</spkmacaddr><grouptype>N</grouptype>")};
        if (n == "GetSpkName")
            return {uic("SpkName", "<spkname><![CDATA[" + state.name + "]]></spkname>")};
        if (n == "SetSpkName") {
            state.name = param(request.text, "spkname");
            return {uic("SpkName", "<spkname><![CDATA[" + state.name + "]]></spkname>")};
        }
        if (n == "GetVolume" || n == "SetVolume") {
            if (n == "SetVolume")
                state.volume = std::atoi(param(request.text, "volume").c_str());
            return {uic("VolumeLevel", "<volume>" + std::to_string(state.volume) + "</volume>")};
        }
        if (n == "GetMute" || n == "SetMute") {
            if (n == "SetMute")
                state.mute = param(request.text, "mute") == "on";
            return {uic("MuteStatus", std::string("<mute>") + (state.mute ? "on" : "off") + "</mute>")};
        }
        if (n == "GetFunc" || n == "SetFunc") {
            if (n == "SetFunc" && !param(request.text, "function").empty())
                state.function = param(request.text, "function");
            return {uic("CurrentFunc", "<function>" + state.function + "</function><submode>dlna</submode>"
                                       "<connection>nofile</connection><devicename></devicename>")};
        }
        if (n == "GetSoftwareVersion")
            return {uic("SoftwareVersion", "<version>demo-1.0</version><displayversion>1.0</displayversion>")};
        if (n == "GetCpList")
            return {cpm("CpList", "<listtotalcount>1</listtotalcount><cplist><cp><cpid>TuneIn</cpid>"
                                  "<signinstatus>1</signinstatus><cpname>TuneIn</cpname><username></username>"
                                  "</cp></cplist>")};
        if (n == "GetMusicInfo")
            return {uic("MusicInfo", "<playbacktype>idle</playbacktype><title></title><artist></artist>"
                                     "<timelength>00:00:00</timelength><playindex>0</playindex><pause>pause</pause>")};
        if (n == "GetAvSourceAll")
            return {uic("AvSourceAll", "<listcount>0</listcount><avsourcelist></avsourcelist>")};
        if (n == "GetDmsList")
            return {uic("DmsList", "<listtotalcount>0</listtotalcount><dmslist></dmslist>")};
        return {};
    });

    if (!upnp.start()) {
        std::fprintf(stderr, "demo_speaker: cannot start the UPnP side on %s (inside scripts/netns-run --veth?)\n",
                     address.c_str());
        return 1;
    }
    if (!channel.start(address, 55001)) {
        std::fprintf(stderr, "demo_speaker: cannot listen on %s:55001\n", address.c_str());
        return 1;
    }
    std::printf("demo speaker \"%s\" on %s\n", state.name.c_str(), address.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    upnp.byebye();
    return 0;
}
