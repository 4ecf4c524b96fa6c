#pragma once
// A speaker for view tests: no connection, it only records every command sent to it, read back
// as {family, command name, values}, with helpers to wait for and look at what a view sent.

#include "model/ZQSpeakerLink.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>

namespace qm::test {

struct SentCommand
{
    QString family;     // "UIC" or "CPM"
    QString name;       // the <name> of the command, e.g. "SetVolume"
    QStringList values; // the val of each <p>, in order
    QList<QPair<QString, QString>> parameters; // (name, val) of each <p>, in order
    QString identifier; // the request identifier it was sent with
    QString text;       // the command text as sent

    // The val of the first <p> called `parameter`; empty when there is none.
    QString value(const QString &parameter) const;
};

// Reads "<family>?cmd=<xml>"; nothing for text of any other shape or XML that does not parse.
std::optional<SentCommand> parseSentCommand(const QString &text);

class RecordingSpeaker : public ZQSpeakerLink
{
public:
    explicit RecordingSpeaker(const QString &name = QStringLiteral("Living"),
                              const QString &address = QStringLiteral("127.0.0.1"),
                              const QString &mobileName = QStringLiteral("quillmesh-test"));

    QString clientSocketMobileName() const override { return m_mobileName; }
    QString name() const override { return m_name; }
    QString ipAddress() const override { return m_address; }
    ZQClientSocket *clientSocket() const override { return nullptr; }
    // Records at once, on the caller's thread; unparsable text is kept with an empty family and name.
    void performActionWithId(const QString &identifier, const QString &text) override;

    QList<SentCommand> commands() const;
    // The commands called `name` (any family), in the order sent.
    QList<SentCommand> commandsNamed(const QString &name) const;
    // The last command sent, or the last one called `name`.
    std::optional<SentCommand> lastCommand(const QString &name = QString()) const;
    void clear();

    // Turns the event loop until `count` commands called `name` (all commands for an empty name)
    // have arrived; false when they have not within `timeout`.
    bool waitForCommand(const QString &name = QString(), int count = 1,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    QString m_name;
    QString m_address;
    QString m_mobileName;
    mutable std::mutex m_lock;
    QList<SentCommand> m_commands;
};

} // namespace qm::test
