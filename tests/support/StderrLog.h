#pragma once
// Standard error gathered into a file while the object lives, readable at any moment, so that a
// test can wait for a line the code logs from another thread (gtest's capture is read only once,
// at its end).

#include <QString>

namespace qm::test {

class StderrLog
{
public:
    StderrLog();
    ~StderrLog();
    StderrLog(const StderrLog &) = delete;
    StderrLog &operator=(const StderrLog &) = delete;

    // Everything written so far.
    QString text() const;
    // Turns the event loop until `line` has been written; false after the time limit.
    bool waitFor(const QString &line) const;

private:
    int m_saved = -1;
    int m_file = -1;
};

} // namespace qm::test
