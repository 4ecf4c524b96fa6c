#include "remote/channel/ChannelLog.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace qm::remote {

void channelLog(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (n > static_cast<int>(sizeof line) - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    // One write call, so that lines of several threads do not mix.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, n);
}

} // namespace qm::remote
