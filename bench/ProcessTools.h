#pragma once
// What the benchmarks that run servers as processes of their own share: a process's memory
// from /proc (resident or proportional), summed over its descendants, and a shell command's
// output.

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace qm::bench {

// The text of a /proc file; empty when it cannot be read. Plain reads: a process that ends
// while its files are read fails the read (ESRCH), which a file stream would throw from.
inline std::string procText(const std::string &path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// A "<field>: <n> kB" line of /proc/<pid>/status ("VmRSS:", "VmHWM:"); 0 when absent.
inline long statusKiB(pid_t pid, const char *field)
{
    std::istringstream in(procText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return atol(line.c_str() + strlen(field));
    return 0;
}

// The process and its descendants.
inline std::vector<pid_t> processTree(pid_t root)
{
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        DIR *proc = opendir("/proc");
        while (dirent *e = proc ? readdir(proc) : nullptr) {
            const pid_t pid = atoi(e->d_name);
            if (pid <= 0)
                continue;
            const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
            const size_t close = text.rfind(')');
            int ppid = 0;
            if (close != std::string::npos && sscanf(text.c_str() + close + 2, "%*c %d", &ppid) == 1 &&
                ppid == tree[i])
                tree.push_back(pid);
        }
        if (proc)
            closedir(proc);
    }
    return tree;
}

// The resident memory of the process and its descendants (pages they share counted once per
// process).
inline long treeRssKiB(pid_t root)
{
    long total = 0;
    for (pid_t pid : processTree(root))
        total += statusKiB(pid, "VmRSS:");
    return total;
}

// The proportional set size of the process and its descendants: each page shared by n
// processes counts 1/n to each, so the sum counts every page once however many share it.
inline long treePssKiB(pid_t root)
{
    long total = 0;
    for (pid_t pid : processTree(root)) {
        std::istringstream in(procText("/proc/" + std::to_string(pid) + "/smaps_rollup"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Pss:", 0) == 0)
                total += atol(line.c_str() + 4);
    }
    return total;
}

// The command's standard output without its trailing newlines and blanks.
inline std::string shell(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace qm::bench
