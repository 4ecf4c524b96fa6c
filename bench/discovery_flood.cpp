// Speakers arriving through discovery in the application itself (its windows drawn off screen),
// with and without an SSDP flood, inside a private namespace with its veth pair (QM_IN_NETNS:
// scripts/bench runs it in scripts/netns-run --veth):
// - arrivals/0: 39 stand-in speakers come up: each announces itself once, answers every search
//   for the speakers' type and, on one command channel for all of them, the queries of a newly
//   connected speaker (the answers of bench_speaker_commands);
// - arrivals/1: the flood: 5,000 such devices answer every search at once and announce themselves
//   15,000 times, in three bursts of 5,000 ten seconds apart; discovery's list holds 40 of them.
// Each run is an application process of its own (a home of its own, its log in a file there); the
// devices are another process, started once the main window is on screen and idle. Figures:
// stall_ms, the main thread's longest stall from the first announcement until 40 s later (the
// largest lateness of a 5 ms timer); over_100ms, how many stalls exceeded 100 ms; shown, the
// entries of the speaker bar with their speaker's name at the end; start_mb, the application's
// proportional set size just before the first announcement, peak_mb its peak and end_mb its size
// at the end (sampled every 250 ms). QM_BENCH_KEEP_HOME=1 keeps each run's home, with the
// application's log, in /tmp.

#include "ProcessTools.h"
#include "StandInAnswers.h"
#include "fakes/FakeSpeaker.h"
#include "fakes/FakeSsdpFlood.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/shell/ZQApplicationStart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSpeakers = 39;
constexpr int kFloodDevices = 5000;
constexpr int kFloodBursts = 3;
constexpr auto kBurstGap = 10s;
constexpr auto kMeasured = 40s;
constexpr auto kProbe = 5ms;
const char *const kVersion = "bench-flood";
// The descriptors a child reads our commands from and writes its reports to (the application
// sends its standard output and error to its log file).
constexpr int kCommandFd = 3;
constexpr int kReportFd = 4;

std::string deviceType()
{
    return "urn:" + qm::settings::defaultDiscoveryValues().urnDomain.toStdString()
           + ":device:RemoteControlReceiver:1";
}

// The device a connection reached: FakeSsdpFlood::address(i) is 127.1.<i / 250>.<i % 250 + 1>.
int deviceIndexOf(const std::string &address)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || d == 0)
        return 0;
    return int(c * 250 + d - 1);
}

// One line from `fd`, waiting up to `limit`; empty when none came.
std::string readLine(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = Clock::now() + limit;
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            return {};
        char c;
        if (::read(fd, &c, 1) != 1)
            return {};
        line.push_back(c);
    }
    line.pop_back();
    return line;
}

void writeLine(int fd, const std::string &line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

// ---- the devices' process

int runDevices(bool flood)
{
    qm::test::FakeSsdpFlood::Options options;
    options.count = flood ? kFloodDevices : kSpeakers;
    options.deviceType = deviceType();
    options.uuidPrefix = "bench-";
    options.friendlyName = [](int i) { return "Room " + std::to_string(i); };
    qm::test::FakeSsdpFlood devices(options);
    qm::test::FakeSpeaker channel;
    channel.setAnswerHandler([](const qm::test::FakeSpeaker::Request &request) {
        return qm::bench::standInAnswer(deviceIndexOf(request.local), request);
    });
    if (!channel.start("0.0.0.0", 55001) || !devices.start()) {
        std::fprintf(stderr, "discovery_flood: the devices cannot listen\n");
        return 1;
    }
    writeLine(kReportFd, "listening");
    if (readLine(kCommandFd, 60s) != "go")
        return 1;
    const int bursts = flood ? kFloodBursts : 1;
    for (int b = 0; b < bursts; ++b) {
        if (b > 0 && !readLine(kCommandFd, kBurstGap).empty())
            return 0;
        devices.aliveBurst();
    }
    char c;
    while (::read(kCommandFd, &c, 1) > 0) {
    }
    return 0;
}

// ---- the application's process

// Watches the application from its own main thread: tells the benchmark once the main window is
// on screen and idle, then, from "go", measures how late a 5 ms timer fires.
class Probe : public QObject
{
public:
    Probe() : m_input(kCommandFd, QSocketNotifier::Read)
    {
        connect(&m_look, &QTimer::timeout, this, [this] { lookForMainWindow(); });
        m_look.start(100);
        connect(&m_input, &QSocketNotifier::activated, this, [this] { readCommand(); });
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    }

private:
    static bool mainWindowShown()
    {
        bool splash = false;
        bool other = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            (w->objectName() == QLatin1String("splashWindow") ? splash : other) = true;
        }
        return other && !splash;
    }
    void lookForMainWindow()
    {
        if (!mainWindowShown()) {
            m_shownSince.invalidate();
            return;
        }
        if (!m_shownSince.isValid())
            m_shownSince.start();
        // What the window does right after it came is not what is measured.
        if (m_shownSince.elapsed() < 3000)
            return;
        m_look.stop();
        writeLine(kReportFd, "ready");
    }
    void readCommand()
    {
        char buffer[64];
        const ssize_t n = ::read(kCommandFd, buffer, sizeof buffer);
        if (n <= 0)
            std::_Exit(0);
        if (m_measuring || std::string(buffer, size_t(n)).find("go") == std::string::npos)
            return;
        m_measuring = true;
        m_last = Clock::now();
        m_end = m_last + kMeasured;
        m_tick.start(kProbe);
    }
    void tick()
    {
        const auto now = Clock::now();
        const double late = std::chrono::duration<double, std::milli>(now - m_last - kProbe).count();
        m_last = now;
        m_longest = std::max(m_longest, late);
        m_over100 += late > 100 ? 1 : 0;
        if (now < m_end)
            return;
        m_tick.stop();
        char line[128];
        std::snprintf(line, sizeof line, "result %.1f %d %d", m_longest, m_over100, shownSpeakers());
        writeLine(kReportFd, line);
    }
    // Entries of the speaker bar (shown or in its More menu) whose speaker has its name.
    static int shownSpeakers()
    {
        int shown = 0;
        for (const auto &item : ZQSpeakersManager::sharedInstance().speakerItemsList().value_or(ZQSpeakerItemList{})) {
            const auto speaker = item ? item->speaker() : nullptr;
            shown += speaker && !speaker->name().isEmpty() ? 1 : 0;
        }
        return shown;
    }

    QTimer m_look;
    QTimer m_tick;
    QSocketNotifier m_input;
    QElapsedTimer m_shownSince;
    bool m_measuring = false;
    Clock::time_point m_last;
    Clock::time_point m_end;
    double m_longest = 0;
    int m_over100 = 0;
};

int runApplicationUnderTest(int argc, char **argv)
{
    qm::shell::prepareApplication();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmesh"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    qm::Resources::installTranslations();
    // A returning user of this version: the main window comes at once, without the first-launch
    // windows.
    qm::Defaults &defaults = qm::Defaults::standard();
    defaults.setText(kAppVersionKey, QString::fromLatin1(kVersion));
    defaults.setBool(kFirstLaunchKey, true);
    defaults.sync();
    Probe probe;
    return qm::shell::runApplication(app);
}

// ---- the benchmark

// A child running this program with `arguments`, its command and report descriptors piped to us.
struct Child {
    pid_t pid = -1;
    int in = -1;  // its commands
    int out = -1; // its reports

    bool start(const std::vector<std::string> &arguments, const std::vector<std::pair<std::string, std::string>> &env)
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            // Above the two numbers first, so that neither lands on the other's place.
            const int commands = ::fcntl(toChild[0], F_DUPFD, 10);
            const int reports = ::fcntl(fromChild[1], F_DUPFD, 10);
            ::dup2(commands, kCommandFd);
            ::dup2(reports, kReportFd);
            for (const auto &[name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char *> argv;
            for (const std::string &a : arguments)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv("/proc/self/exe", argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return pid > 0;
    }
    ~Child()
    {
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
        if (pid > 0) {
            // Given a moment to leave on its own (its input closed), then ended.
            for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0);
        }
    }
};

double megabytes(long kib) { return double(kib) / 1024.0; }

void arrivals(benchmark::State &state)
{
    const bool flood = state.range(0) != 0;
    double stall = 0, start = 0, peak = 0, end = 0;
    int over100 = 0, shown = 0;
    for (auto _ : state) {
        char pattern[] = "/tmp/qm-bench-flood.XXXXXX";
        const char *home = ::mkdtemp(pattern);
        if (!home) {
            state.SkipWithError("no home folder");
            return;
        }
        const std::string h = home;
        const std::string runtime = h + "/.run";
        ::mkdir(runtime.c_str(), 0700);
        {
            Child app;
            if (!app.start({"bench_discovery_flood", "--application"},
                           {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/.config"}, {"XDG_DATA_HOME", h + "/.local/share"},
                            {"XDG_CACHE_HOME", h + "/.cache"}, {"XDG_STATE_HOME", h + "/.local/state"},
                            {"XDG_RUNTIME_DIR", runtime}, {"QT_QPA_PLATFORM", "offscreen"}})
                || readLine(app.out, 120s) != "ready") {
                state.SkipWithError("the application's main window did not come");
                return;
            }
            Child devices;
            if (!devices.start({"bench_discovery_flood", "--devices", flood ? "1" : "0"}, {})
                || readLine(devices.out, 30s) != "listening") {
                state.SkipWithError("the devices did not start");
                return;
            }
            start = megabytes(qm::bench::treePssKiB(app.pid));
            peak = start;
            writeLine(app.in, "go");
            writeLine(devices.in, "go");
            std::string result;
            while (result.empty()) {
                result = readLine(app.out, 250ms);
                end = megabytes(qm::bench::treePssKiB(app.pid));
                peak = std::max(peak, end);
                if (result.empty() && ::waitpid(app.pid, nullptr, WNOHANG) != 0) {
                    state.SkipWithError("the application ended");
                    return;
                }
            }
            if (std::sscanf(result.c_str(), "result %lf %d %d", &stall, &over100, &shown) != 3) {
                state.SkipWithError("the application's figures are unreadable");
                return;
            }
        }
        if (!std::getenv("QM_BENCH_KEEP_HOME"))
            qm::bench::shell("rm -rf '" + h + "'");
    }
    state.counters["stall_ms"] = stall;
    state.counters["over_100ms"] = over100;
    state.counters["shown"] = shown;
    state.counters["start_mb"] = start;
    state.counters["peak_mb"] = peak;
    state.counters["end_mb"] = end;
    state.SetLabel(flood ? "flood: 5,000 devices" : "39 speakers");
}
BENCHMARK(arrivals)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--devices") == 0)
        return runDevices(std::strcmp(argv[2], "1") == 0);
    if (argc == 2 && std::strcmp(argv[1], "--application") == 0)
        return runApplicationUnderTest(argc, argv);
    if (!std::getenv("QM_IN_NETNS")) {
        std::fprintf(stderr, "discovery_flood: run inside scripts/netns-run --veth\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // As scripts/demo sets the namespace up: a default route, so that the system counts it as
    // connected (the media server starts then), and the veth pair carrying traffic between
    // addresses of this one namespace.
    qm::bench::shell("ip route add default dev qm0 2>/dev/null");
    for (const char *dev : {"all", "qm0", "qm1"})
        qm::bench::shell(std::string("echo 1 > /proc/sys/net/ipv4/conf/") + dev + "/accept_local");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
