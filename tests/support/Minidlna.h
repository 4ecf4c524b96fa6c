#pragma once
// minidlna as a test peer: started by the test inside its private namespace with a configuration
// of its own (never the system service), on one of the veth addresses, with a small library.

#include "support/Shell.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm::test {

class Minidlna {
public:
    static constexpr const char *kBinary = "/usr/sbin/minidlnad";
    static constexpr int kPort = 8200;

    static bool installed() { return access(kBinary, X_OK) == 0; }

    // Serves on the interface (and its address) once its scan of one small song is done;
    // false with the reason when it does not come up within 20 s.
    bool start(const std::string &interface, const std::string &address, std::string *why)
    {
        address_ = address;
        char pattern[] = "/tmp/qm-minidlna-XXXXXX";
        if (!mkdtemp(pattern)) {
            *why = "no temporary folder";
            return false;
        }
        dir_ = pattern;
        std::filesystem::create_directories(dir_ + "/media");
        std::filesystem::create_directories(dir_ + "/db");
        std::filesystem::create_directories(dir_ + "/log");
        std::ofstream(dir_ + "/media/song.mp3", std::ios::binary) << smallSong();
        const std::string conf = dir_ + "/minidlna.conf";
        std::ofstream(conf) << "media_dir=A," << dir_ << "/media\ndb_dir=" << dir_ << "/db\nlog_dir=" << dir_
                            << "/log\nport=" << kPort << "\nnetwork_interface=" << interface
                            << "\ninotify=no\nfriendly_name=Peer Library\nnotify_interval=900\n";
        pid_ = fork();
        if (pid_ == 0) {
            execl(kBinary, "minidlnad", "-f", conf.c_str(), "-R", "-S", "-P", (dir_ + "/minidlna.pid").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        // A minute: its scan shares a loaded machine.
        for (int i = 0; i < 600; ++i) {
            if (readWholeFile(dir_ + "/log/minidlna.log").find("finished (") != std::string::npos && listening())
                return readUdn(why);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *why = "minidlna did not come up: " + readWholeFile(dir_ + "/log/minidlna.log");
        return false;
    }

    ~Minidlna()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    std::string base() const { return "http://" + address_ + ":" + std::to_string(kPort); }
    std::string location() const { return base() + "/rootDesc.xml"; }
    const std::string &udn() const { return udn_; }
    const std::string &description() const { return description_; }

    // A small valid MP3 (ten silent MPEG-1 layer III frames), which minidlna's scanner accepts.
    static std::string smallSong()
    {
        std::string frame(417, '\0');
        const unsigned char head[] = {0xFF, 0xFB, 0x90, 0x64};
        frame.replace(0, sizeof(head), reinterpret_cast<const char *>(head), sizeof(head));
        std::string song;
        for (int i = 0; i < 10; ++i)
            song += frame;
        return song;
    }

private:
    bool listening() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kPort);
        inet_pton(AF_INET, address_.c_str(), &addr.sin_addr);
        const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        close(fd);
        return ok;
    }

    bool readUdn(std::string *why)
    {
        description_ = runCommand("curl -s --max-time 5 " + location());
        const size_t open = description_.find("<UDN>");
        const size_t close = description_.find("</UDN>");
        if (open == std::string::npos || close == std::string::npos) {
            *why = "no UDN in minidlna's description: " + description_;
            return false;
        }
        udn_ = description_.substr(open + 5, close - open - 5);
        return true;
    }

    std::string dir_;
    std::string address_;
    std::string udn_;
    std::string description_;
    pid_t pid_ = -1;
};

} // namespace qm::test
