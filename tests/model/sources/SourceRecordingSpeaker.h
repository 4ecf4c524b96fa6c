/*
 * Stands in for a speaker without a network: each command text given to it is decoded into a name
 * and values and appended to a log that tests read back as a copy. Play-pause and radio list
 * status calls go into the same log under names in angle brackets, so their order relative to the
 * commands can be checked. A mutex covers the log when commands are recorded, read or cleared.
 */
#pragma once
// A speaker that keeps what the content sources send it: each command's name and parameter values
// as the speaker would read them, and the calls sources make on it besides sending.

#include "model/ZQSpeakerLink.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace qm::test {

struct SourceSentCommand
{
    QString speaker;
    QString name;
    QStringList values;
};

class SourceRecordingSpeaker : public ZQSpeakerLink
{
public:
    explicit SourceRecordingSpeaker(const QString &address, const QString &name = QStringLiteral("Speaker"))
        : m_address(address), m_name(name)
    {
    }

    QString clientSocketMobileName() const override { return QStringLiteral("test-host"); }
    QString name() const override { return m_name; }
    QString ipAddress() const override { return m_address; }
    // There is no connection behind this speaker, so code under test has to send through the two
    // perform methods and must not rely on a socket.
    ZQClientSocket *clientSocket() const override { return nullptr; }
    // The identifier is dropped, so both ways of sending leave the same kind of entry in the log.
    void performActionWithId(const QString &, const QString &text) override { record(text); }
    void performActionWithData(const QString &text) override { record(text); }
    void setQ_startindex(uint64_t index) override { m_startIndex = index; }
    uint64_t q_startindex() const override { return m_startIndex; }
    void sendPlayPauseAction() override
    {
        std::lock_guard lock(m_lock);
        ++m_playPauseCount;
        m_log.append(SourceSentCommand{m_address, QStringLiteral("<play-pause>"), {}});
    }
    QString speakerBuyer() const override { return m_buyer; }
    QString nowPlayingMediaId() const override { return m_playing; }
    void setNowPlayingMediaId(const QString &mediaId) { m_playing = mediaId; }
    void setCurrentRadioListStatus(bool status) override
    {
        std::lock_guard lock(m_lock);
        m_log.append(SourceSentCommand{m_address, QStringLiteral("<radio-list-status>"), {status ? "1" : "0"}});
    }
    void setSpeakerBuyer(const QString &buyer) { m_buyer = buyer; }

    QList<SourceSentCommand> sent() const
    {
        std::lock_guard lock(m_lock);
        return m_log;
    }
    // Empties the log and the play-pause count only. Start index, buyer and playing id survive, so
    // a test can check that a later call really changed the start index.
    void clear()
    {
        std::lock_guard lock(m_lock);
        m_log.clear();
        m_playPauseCount = 0;
    }
    int playPauseCount() const { return m_playPauseCount; }

    // Command name and unescaped parameter values of a command text ("CPM?cmd=<name>X</name>...").
    static SourceSentCommand decode(const QString &text)
    {
        SourceSentCommand command;
        static const QRegularExpression nameExpression(QStringLiteral("<name>([^<]*)</name>"));
        // Matches either a plain value or the body of an xml parameter, in the order they stand in
        // the text. The body match is lazy and stops at the first closing tag, so two xml
        // parameters do not run together.
        static const QRegularExpression valueExpression(QStringLiteral("val=\"([^\"]*)\"|<p type=\"xml\"[^>]*>(.*?)</p>"));
        command.name = nameExpression.match(text).captured(1);
        auto it = valueExpression.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            // The start position tells which alternative matched. An empty val="" still has a
            // position and is kept as an empty value, while an xml parameter gives -1 here.
            if (match.capturedStart(1) >= 0) {
                QString value = match.captured(1);
                // The ampersand is decoded last. If it came first, "&amp;lt;" would turn into
                // "&lt;" and then wrongly into "<".
                value.replace(QLatin1String("&lt;"), QLatin1String("<"))
                    .replace(QLatin1String("&gt;"), QLatin1String(">"))
                    .replace(QLatin1String("&quot;"), QLatin1String("\""))
                    .replace(QLatin1String("&apos;"), QLatin1String("'"))
                    .replace(QLatin1String("&amp;"), QLatin1String("&"));
                command.values << value;
            } else {
                // The inner markup is kept as sent, escapes included, so tests can see how item
                // texts were escaped.
                command.values << match.captured(2);
            }
        }
        return command;
    }

private:
    void record(const QString &text)
    {
        SourceSentCommand command = decode(text);
        command.speaker = m_address;
        // A text without a name element is logged whole, so that it shows up in a failed
        // comparison instead of leaving a nameless entry.
        if (command.name.isEmpty())
            command.name = text;
        std::lock_guard lock(m_lock);
        m_log.append(command);
    }

    QString m_address;
    QString m_name;
    QString m_buyer;
    QString m_playing;
    mutable std::mutex m_lock; // guards m_log
    QList<SourceSentCommand> m_log;
    uint64_t m_startIndex = 0;
    int m_playPauseCount = 0;
};

} // namespace qm::test
