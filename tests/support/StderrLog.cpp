/*
 * Redirects the process's standard error into a temporary file from construction to destruction,
 * and reads that file back from its start on each call of text().
 */
#include "support/StderrLog.h"

#include "support/MainQueuePump.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qm::test {

StderrLog::StderrLog()
{
    char path[] = "/tmp/qm-stderr-XXXXXX";
    m_file = mkstemp(path);
    if (m_file < 0)
        return;
    // The open descriptor keeps the file alive, so no name is left behind.
    unlink(path);
    fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    dup2(m_file, STDERR_FILENO);
}

StderrLog::~StderrLog()
{
    if (m_file < 0)
        return;
    fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    close(m_file);
}

QString StderrLog::text() const
{
    if (m_file < 0)
        return {};
    fflush(stderr);
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
        // pread leaves the offset shared with stderr alone, so writers go on at the end.
        const ssize_t n = pread(m_file, buf, sizeof buf, at);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return QString::fromStdString(out);
}

bool StderrLog::waitFor(const QString &line) const
{
    return pumpUntil([&] { return text().contains(line); });
}

} // namespace qm::test
