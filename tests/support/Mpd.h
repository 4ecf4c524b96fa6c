#pragma once
// mpd (Music Player Daemon) as a test peer: started by the test inside its private namespace with
// a configuration of its own (never the system service), reading the media servers of one
// interface through its UPnP database and playing to its null output; mpc talks to it over a
// socket in its own folder.

#include "support/ChildProcess.h"
#include "support/Shell.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace qm::test {

class Mpd {
public:
    static constexpr const char *kBinary = "/usr/bin/mpd";
    static constexpr const char *kClient = "/usr/bin/mpc";

    static bool installed() { return access(kBinary, X_OK) == 0 && access(kClient, X_OK) == 0; }

    // Listens on its socket; false with the reason when it does not come up within a minute (a
    // loaded machine has been seen to take over 20 s).
    bool start(const std::string &interface, std::string *why)
    {
        char pattern[] = "/tmp/qm-mpd-XXXXXX";
        if (!mkdtemp(pattern)) {
            *why = "no temporary folder";
            return false;
        }
        dir_ = pattern;
        const std::string conf = dir_ + "/mpd.conf";
        std::ofstream(conf) << "database {\n  plugin \"upnp\"\n  interface \"" << interface << "\"\n}\n"
                            << "bind_to_address \"" << socket() << "\"\n"
                            << "pid_file \"" << dir_ << "/pid\"\nlog_file \"" << log() << "\"\n"
                            << "log_level \"verbose\"\nzeroconf_enabled \"no\"\n"
                            << "audio_output {\n  type \"null\"\n  name \"null\"\n}\n";
        // Its standard error goes to a file of its own: what it says before its log is open is
        // kept, and nobody has to read a pipe of a long-lived child.
        const std::string command = "exec " + quoted(kBinary) + " --no-daemon " + quoted(conf) + " 2>" + quoted(errors());
        process_ = std::make_unique<ChildProcess>(QStringLiteral("/bin/sh"),
                                                  QStringList{QStringLiteral("-c"), QString::fromStdString(command)},
                                                  QStringList{}, ChildProcess::Errors::Discarded);
        bool ended = false;
        const bool up = waitFor(
            [&] {
                // One that ended (its database failed to open) never comes up: no use waiting.
                ended = process_->hasFinished();
                return ended || (std::filesystem::exists(socket()) && client("status").find("volume") != std::string::npos);
            },
            std::chrono::seconds(60));
        if (up && !ended)
            return true;
        *why = "mpd did not come up (" + (ended ? "it ended with status " + std::to_string(process_->exitCode()) : std::string("still starting")) +
               "): " + readWholeFile(log()) + readWholeFile(errors());
        return false;
    }

    ~Mpd()
    {
        process_.reset(); // ended and reaped
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // mpc's standard output and error for the arguments (each quoted for the shell by the caller).
    std::string client(const std::string &arguments) const
    {
        return runCommand("MPD_HOST='" + socket() + "' " + kClient + " " + arguments + " 2>&1");
    }
    std::string log() const { return dir_ + "/log"; }

    // Polls the condition every 100 ms until it holds; false when it did not within timeout.
    static bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // A text quoted for the shell.
    static std::string quoted(const std::string &text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

private:
    std::string socket() const { return dir_ + "/socket"; }
    std::string errors() const { return dir_ + "/stderr"; }

    std::string dir_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace qm::test
