// The speaker command path end to end, as the application drives it, against stand-in speakers in
// a process of their own (QM_IN_NETNS: run inside scripts/netns-run, which scripts/bench does):
// - commandRoundTrip: one "UICGetMute" at a time from the main thread through the speaker's
//   channel (AES-128 then Base64, or Base64 alone), the stand-in's answer, the receive thread's
//   handler and the main queue, to the mute notification the main thread waits for; p50, min and
//   p99 of the round trips, in microseconds;
// - speakersArriving/N: N speakers reported found at once (N = 1, 20, 50), each connected, sent
//   its initial queries and answered; the time from the first report to the last speaker shown
//   in the speaker bar with its name, in milliseconds.
// The stand-ins (this program started again with --stand-in) listen on 127.0.0.10 onwards, port
// 55001 (AES) and 55002 (Base64), and answer every initial query the way a speaker does. With
// QM_STAND_IN=external no stand-in is started: those of a stand-in started by hand serve, so that
// the drivers of two builds can take turns against the very same one:
//   scripts/netns-run sh -c 'bench_speaker_commands --stand-in 50 & sleep 1; QM_STAND_IN=external ...'

#include "StandInAnswers.h"
#include "fakes/FakeSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "support/FakeWifiInterface.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qm::bench::standInAnswer;
using qm::test::FakeSpeaker;

constexpr int kMaxSpeakers = 50;
constexpr int kAesPort = 55001;
constexpr int kBase64Port = 55002;
constexpr int kRoundTrips = 400;
constexpr int kWarmUpRoundTrips = 50;

std::string standInAddress(int i) { return "127.0.0." + std::to_string(10 + i); }

// The stand-ins: count addresses, each with an AES and a Base64 speaker. Until the standard
// input closes (or a signal).
int runStandIns(int count)
{
    std::deque<FakeSpeaker> speakers;
    for (int i = 0; i < count; ++i) {
        for (const auto &[port, mode] : {std::pair{kAesPort, FakeSpeaker::Mode::Aes},
                                         std::pair{kBase64Port, FakeSpeaker::Mode::Base64}}) {
            FakeSpeaker &s = speakers.emplace_back();
            s.setMode(mode);
            s.setAnswerHandler([i](const FakeSpeaker::Request &r) { return standInAnswer(i, r); });
            if (!s.start(standInAddress(i), static_cast<uint16_t>(port))) {
                fprintf(stderr, "stand-in: cannot listen on %s:%d\n", standInAddress(i).c_str(), port);
                return 1;
            }
        }
    }
    printf("ready\n");
    fflush(stdout);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}

// The stand-in process this run started (none with QM_STAND_IN=external).
struct StandIn {
    pid_t pid = -1;
    int keepAlive = -1;
    bool start(const char *self)
    {
        const char *mode = getenv("QM_STAND_IN");
        if (mode && strcmp(mode, "external") == 0)
            return true;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            close(toChild[1]);
            close(fromChild[0]);
            execl(self, self, "--stand-in", std::to_string(kMaxSpeakers).c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        keepAlive = toChild[1];
        char line[16] = {0};
        const ssize_t n = read(fromChild[0], line, sizeof line - 1);
        close(fromChild[0]);
        return n > 0 && strncmp(line, "ready", 5) == 0;
    }
    ~StandIn()
    {
        if (keepAlive >= 0)
            close(keepAlive);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

// Runs the main thread's events, sleeping until the next one, until `done` holds or the time is up.
bool runEventsUntil(const std::function<bool()> &done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    QTimer tick; // a look at least every millisecond, for conditions no event announces
    tick.start(1);
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A registry as the application has one, with the fakes it needs to run alone.
struct Registry {
    Registry()
    {
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        qm::WifiInterface::setCurrent(wifi);
    }
    ~Registry()
    {
        for (const auto &speaker : manager.speakersList())
            speaker->closeSocket();
        runEventsUntil([] { return qm::pendingMainQueueBlocks() == 0 && qm::pendingBackgroundBlocks() == 0; },
                       std::chrono::seconds(10));
        qm::WifiInterface::setCurrent(nullptr);
    }
    std::shared_ptr<ZQSpeaker> discover(int i, int port)
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QString::fromStdString(standInAddress(i)));
        info->setSpeakerType(1);
        auto speaker = ZQSpeaker::speakerWithInfo(info);
        speaker->clientSocket()->setPort(port);
        speaker->clientSocket()->clientSocket().SetConnectWait(std::chrono::seconds(20));
        manager.speakerDiscovered(speaker);
        return speaker;
    }
    int named()
    {
        manager.waitForJobs();
        int n = 0;
        for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList{}))
            n += item->itemName().isEmpty() ? 0 : 1;
        return n;
    }

    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager{true};
    ZQGroupsManager groups{manager};
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void commandRoundTrip(benchmark::State &state)
{
    const bool aes = state.range(0) != 0;
    Registry registry;
    const auto speaker = registry.discover(0, aes ? kAesPort : kBase64Port);
    if (!runEventsUntil([&] { return registry.named() == 1; })) {
        state.SkipWithError("the speaker was not shown");
        return;
    }
    // The rest of its initial answers settle first.
    runEventsUntil([] { return qm::pendingMainQueueBlocks() == 0; }, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QEventLoop loop;
    Clock::time_point sent;
    std::vector<double> trips;
    bool counting = false;
    const auto token = qm::NotificationCenter::defaultCenter().addObserver(
        kUICMuteStatusNotification, static_cast<const void *>(nullptr), nullptr, [&](const qm::Notification &) {
            if (counting)
                trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            counting = false;
            loop.quit();
        });
    const auto roundTrip = [&] {
        counting = true;
        sent = Clock::now();
        ZQSpeakerAction::startActionWithTemplate(kUICGetMute, speaker);
        QTimer::singleShot(5000, &loop, [&] { loop.quit(); });
        loop.exec();
        return !counting;
    };
    for (int i = 0; i < kWarmUpRoundTrips; ++i)
        roundTrip();
    trips.clear();
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("no answer within 5 s");
            return;
        }
        state.SetIterationTime(trips.back() / 1e6);
    }
    state.counters["p50_us"] = percentile(trips, 0.5);
    state.counters["min_us"] = percentile(trips, 0);
    state.counters["p99_us"] = percentile(trips, 0.99);
    state.SetLabel(aes ? "AES" : "Base64");
}
BENCHMARK(commandRoundTrip)->Arg(1)->Arg(0)->Iterations(kRoundTrips)->UseManualTime()->Unit(benchmark::kMicrosecond);

void speakersArriving(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        Registry registry;
        const auto first = Clock::now();
        for (int i = 0; i < count; ++i)
            registry.discover(i, kAesPort);
        if (!runEventsUntil([&] { return registry.named() == count; })) {
            state.SkipWithError("not every speaker was shown");
            return;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - first).count());
        state.SetIterationTime(times.back() / 1e3);
    }
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["min_ms"] = percentile(times, 0);
    state.counters["max_ms"] = percentile(times, 1);
}
BENCHMARK(speakersArriving)->Arg(1)->Arg(20)->Arg(50)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--stand-in") == 0)
        return runStandIns(std::clamp(atoi(argv[2]), 1, kMaxSpeakers));
    if (!getenv("QM_IN_NETNS")) {
        fprintf(stderr, "speaker_commands: run inside scripts/netns-run\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    StandIn standIn;
    if (!standIn.start("/proc/self/exe")) {
        fprintf(stderr, "speaker_commands: the stand-in speakers did not start\n");
        return 1;
    }
    // The model logs every command, as the application does into its log file: here too, so
    // that the figures include that cost and the terminal is not flooded.
    const std::string logPath = "/tmp/bench_speaker_commands-" + std::to_string(getpid()) + ".log";
    const int console = dup(STDERR_FILENO);
    if (FILE *log = fopen(logPath.c_str(), "w")) {
        dup2(fileno(log), STDERR_FILENO);
        fclose(log);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dup2(console, STDERR_FILENO);
    unlink(logPath.c_str());
    return 0;
}
