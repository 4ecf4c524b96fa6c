#pragma once
// One running copy of the application per user: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR) held for the life of the process, and a local socket beside it on which the
// running copy hears a later start's reopen request (the later start then exits).
//
//   qm::SingleInstance instance;
//   if (instance.acquire() == qm::SingleInstance::Result::AlreadyRunning) {
//       instance.sendReopenRequest();
//       return 0;
//   }
//   connect(&instance, &qm::SingleInstance::reopenRequested, ...);
//
// The lock is an flock on "<name>.lock": the system drops it when the holder ends, however it
// ends, so a crashed copy never blocks the next start. Main thread only (the socket's server lives
// on the thread that acquired), except isHeld().

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QLocalServer;

namespace qm {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Primary,        // this process holds the lock and listens for reopen requests
        AlreadyRunning, // another process holds it
        Failed,         // no lock could be made (no runtime folder, no file); the caller goes on alone
    };

    static constexpr const char *kDefaultName = "quillmesh";

    // Lock "<directory>/<name>.lock", socket "<directory>/<name>.socket"; an empty directory is
    // the runtime folder.
    explicit SingleInstance(const QString &name = QString::fromLatin1(kDefaultName), const QString &directory = QString(),
                            QObject *parent = nullptr);
    // Releases the lock and removes the socket.
    ~SingleInstance() override;

    // Takes the lock once; later calls give the first answer.
    Result acquire();
    bool isPrimary() const { return m_result == Result::Primary; }

    // For a start that found another copy running: asks it to reopen its window. True when the
    // running copy confirmed within `timeout`.
    bool sendReopenRequest(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const;

    // Whether some process (this one included) holds the lock of `name` now.
    static bool isHeld(const QString &name = QString::fromLatin1(kDefaultName), const QString &directory = QString());
    // The user's runtime folder: $XDG_RUNTIME_DIR, else Qt's fallback (a 0700 folder of the user).
    static QString runtimeDirectory();

    QString lockFilePath() const { return m_directory + QLatin1Char('/') + m_name + QStringLiteral(".lock"); }
    QString socketPath() const { return m_directory + QLatin1Char('/') + m_name + QStringLiteral(".socket"); }

    // The one line a reopen request sends, and its answer.
    static constexpr const char *kReopenRequest = "reopen\n";
    static constexpr const char *kReopenAnswer = "ok\n";
    // Answered on the acquiring thread, so that a watcher can tell that it still turns.
    static constexpr const char *kPingRequest = "ping\n";
    static constexpr const char *kPingAnswer = "pong\n";

    // Other requests (one line without its newline, at most kMaxQueryBytes) go to `handler`, whose
    // answer is sent followed by a newline; without one they are refused.
    static constexpr qint64 kMaxQueryBytes = 4096;
    using QueryHandler = std::function<QByteArray(const QByteArray &line)>;
    void setQueryHandler(QueryHandler handler) { m_queryHandler = std::move(handler); }

signals:
    // A later start asked this copy to show itself (delivered on the acquiring thread).
    void reopenRequested();

private:
    void listen();
    void serveConnection();

    QString m_name;
    QString m_directory;
    int m_lockFd = -1;
    bool m_acquired = false;
    Result m_result = Result::Failed;
    QLocalServer *m_server = nullptr;
    QueryHandler m_queryHandler;
};

} // namespace qm
