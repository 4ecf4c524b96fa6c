/*
 * Splits a speaker command into family, name and parameters, and keeps each one in a list that a
 * test reads back. performActionWithId fills the list through parseSentCommand; commandsNamed
 * filters the copy that commands() takes, and lastCommand and waitForCommand build on
 * commandsNamed. Since m_lock is not recursive, only the methods that touch m_commands directly
 * take it.
 */
#include "support/model/RecordingSpeaker.h"

#include "support/MainQueuePump.h"

#include <QXmlStreamReader>

namespace qm::test {

QString SentCommand::value(const QString &parameter) const
{
    for (const auto &[key, val] : parameters) {
        if (key == parameter)
            return val;
    }
    return QString();
}

std::optional<SentCommand> parseSentCommand(const QString &text)
{
    static const QString separator = QStringLiteral("?cmd=");
    const qsizetype at = text.indexOf(separator);
    // Rejects both a missing separator (-1) and an empty family (0); for text starting "UIC?cmd="
    // the index is 3, so the family is "UIC".
    if (at <= 0)
        return std::nullopt;
    SentCommand command;
    command.family = text.left(at);
    command.text = text;
    // The command is a sequence of elements without a root: wrap it to read it as one document.
    QXmlStreamReader xml(QStringLiteral("<command>") + text.mid(at + separator.size()) + QStringLiteral("</command>"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first non-empty name wins; a later one is skipped.
        if (xml.name() == QLatin1String("name") && command.name.isEmpty()) {
            command.name = xml.readElementText();
        } else if (xml.name() == QLatin1String("p")) {
            const auto attributes = xml.attributes();
            const QString val = attributes.value(QLatin1String("val")).toString();
            command.values.append(val);
            command.parameters.append({attributes.value(QLatin1String("name")).toString(), val});
        }
    }
    // An error can surface after some elements were read, so the partly filled command is dropped
    // whole.
    if (xml.hasError() || command.name.isEmpty())
        return std::nullopt;
    return command;
}

RecordingSpeaker::RecordingSpeaker(const QString &name, const QString &address, const QString &mobileName)
    : m_name(name), m_address(address), m_mobileName(mobileName)
{
}

void RecordingSpeaker::performActionWithId(const QString &identifier, const QString &text)
{
    SentCommand command = parseSentCommand(text).value_or(SentCommand{});
    // Set again because text that failed to parse leaves a default command without it.
    command.text = text;
    command.identifier = identifier;
    std::lock_guard lock(m_lock);
    m_commands.append(command);
}

QList<SentCommand> RecordingSpeaker::commands() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

QList<SentCommand> RecordingSpeaker::commandsNamed(const QString &name) const
{
    QList<SentCommand> named;
    for (const SentCommand &command : commands()) {
        if (name.isEmpty() || command.name == name)
            named.append(command);
    }
    return named;
}

std::optional<SentCommand> RecordingSpeaker::lastCommand(const QString &name) const
{
    const QList<SentCommand> named = commandsNamed(name);
    if (named.isEmpty())
        return std::nullopt;
    return named.last();
}

void RecordingSpeaker::clear()
{
    std::lock_guard lock(m_lock);
    m_commands.clear();
}

bool RecordingSpeaker::waitForCommand(const QString &name, int count, std::chrono::milliseconds timeout) const
{
    // Commands recorded before this call count too, so call clear() first to wait for new ones.
    return pumpUntil([&] { return commandsNamed(name).size() >= count; }, timeout);
}

} // namespace qm::test
