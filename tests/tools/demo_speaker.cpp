// Stand-in speakers (and a hub) for trying the application by hand inside the private namespace
// (scripts/demo); it prints every command they receive, so what the window sends can be watched.
//   demo_speaker [--address 10.77.0.3] [--name Kitchen] [--model QMSPKR_1000] [--uuid demo-1]
//   demo_speaker --speaker ADDRESS,NAME[,MODEL] [--speaker ...] [--hub ADDRESS]
//   [--unanswered FILE]  the commands the speakers hear but leave unanswered (DemoSpeaker::Options)
// The first form runs one speaker; the second any number, which group with each other (a model
// starting with "QSB" is a soundbar), and a hub that answers its wireless band.
#include "fakes/DemoHub.h"
#include "fakes/DemoSpeaker.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

// "ADDRESS,NAME[,MODEL]"
bool parseSpeaker(const std::string &text, qm::test::DemoSpeaker::Options &options)
{
    const size_t first = text.find(',');
    if (first == std::string::npos || first == 0)
        return false;
    const size_t second = text.find(',', first + 1);
    options.address = text.substr(0, first);
    options.name = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos)
        options.model = text.substr(second + 1);
    options.uuid = "demo-" + options.address;
    return !options.name.empty();
}

} // namespace

int main(int argc, char **argv)
{
    qm::test::DemoSpeaker::Options single;
    std::vector<qm::test::DemoSpeaker::Options> many;
    std::vector<std::string> hubs;
    std::string unanswered;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--address")
            single.address = value;
        else if (option == "--name")
            single.name = value;
        else if (option == "--model")
            single.model = value;
        else if (option == "--uuid")
            single.uuid = value;
        else if (option == "--speaker") {
            qm::test::DemoSpeaker::Options options;
            if (!parseSpeaker(value, options)) {
                std::fprintf(stderr, "demo_speaker: --speaker wants ADDRESS,NAME[,MODEL], not %s\n", value.c_str());
                return 2;
            }
            many.push_back(options);
        } else if (option == "--hub")
            hubs.push_back(value);
        else if (option == "--unanswered")
            unanswered = value;
        else {
            std::fprintf(stderr, "demo_speaker: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (many.empty() && hubs.empty())
        many.push_back(single);

    const auto print = [](const std::string &text) {
        std::printf("command: %s\n", text.c_str());
        std::fflush(stdout);
    };
    std::vector<std::unique_ptr<qm::test::DemoSpeaker>> speakers;
    std::vector<qm::test::DemoSpeaker *> peers;
    for (auto &options : many) {
        options.unansweredFile = unanswered;
        speakers.push_back(std::make_unique<qm::test::DemoSpeaker>(options));
        peers.push_back(speakers.back().get());
    }
    std::vector<std::unique_ptr<qm::test::DemoHub>> hubList;
    std::string error;
    for (auto &speaker : speakers) {
        speaker->setPeers(peers);
        const std::string name = speaker->options().name;
        speaker->onCommand(many.size() == 1 ? std::function<void(const std::string &)>(print)
                                            : [print, name](const std::string &text) { print(name + ": " + text); });
        if (!speaker->start(error)) {
            std::fprintf(stderr, "demo_speaker: %s\n", error.c_str());
            return 1;
        }
        std::printf("demo speaker \"%s\" (%s) on %s\n", name.c_str(), speaker->options().model.c_str(),
                    speaker->options().address.c_str());
    }
    for (const std::string &address : hubs) {
        qm::test::DemoHub::Options options;
        options.address = address;
        options.uuid = "demo-hub-" + address;
        hubList.push_back(std::make_unique<qm::test::DemoHub>(options));
        hubList.back()->onRequest([print](const std::string &text) { print("Hub: " + text); });
        if (!hubList.back()->start(error)) {
            std::fprintf(stderr, "demo_speaker: %s\n", error.c_str());
            return 1;
        }
        std::printf("demo hub on %s\n", address.c_str());
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto &speaker : speakers)
        speaker->byebye();
    for (auto &hub : hubList)
        hub->byebye();
    return 0;
}
