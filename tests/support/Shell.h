#pragma once
// Running test peers (curl, xmllint, the sqlite3 shell) and reading what they wrote.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace qm::test {

// Standard output of a shell command ("" when it cannot start).
inline std::string runCommand(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A whole file's bytes ("" when it cannot be read).
inline std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace qm::test
