// A stand-in speaker for trying the application by hand inside the private namespace
// (scripts/demo); it prints every command it receives, so what the window sends can be watched.
//   demo_speaker [--address 10.77.0.3] [--name Kitchen] [--model QMSPKR_1000] [--uuid demo-1]
#include "fakes/DemoSpeaker.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

} // namespace

int main(int argc, char **argv)
{
    qm::test::DemoSpeaker::Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--address")
            options.address = argv[i + 1];
        else if (option == "--name")
            options.name = argv[i + 1];
        else if (option == "--model")
            options.model = argv[i + 1];
        else if (option == "--uuid")
            options.uuid = argv[i + 1];
        else {
            std::fprintf(stderr, "demo_speaker: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    qm::test::DemoSpeaker speaker(options);
    speaker.onCommand([](const std::string &text) {
        std::printf("command: %s\n", text.c_str());
        std::fflush(stdout);
    });
    std::string error;
    if (!speaker.start(error)) {
        std::fprintf(stderr, "demo_speaker: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo speaker \"%s\" on %s\n", options.name.c_str(), options.address.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    speaker.byebye();
    return 0;
}
