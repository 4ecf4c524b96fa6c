#pragma once
// What the request layer and the answer handlers need of a speaker and of the speakers registry.
// ZQSpeaker implements ZQSpeakerLink and ZQSpeakersManager implements ZQSpeakerDirectory; the
// connection callbacks and the command actions reach them only through these interfaces.

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

namespace qm::remote {
class ClientSocketHTTP;
}

class ZQAnswerStrand;
class ZQClientSocket;
class ZQCPMSource;

class ZQSpeakerLink
{
public:
    ZQSpeakerLink();
    virtual ~ZQSpeakerLink() = default;
    ZQSpeakerLink(const ZQSpeakerLink &) = delete;
    ZQSpeakerLink &operator=(const ZQSpeakerLink &) = delete;

    // The order this speaker's answers take effect in, and its strand for long parses (used by
    // the handler base only).
    const std::shared_ptr<ZQAnswerStrand> &answerStrand() const { return m_answerStrand; }

    // The client name this connection sends with every request (the computer's host name); it
    // tells this client's request identifiers from other clients'.
    virtual QString clientSocketMobileName() const = 0;
    virtual QString name() const = 0;
    // The address of the speaker's device record.
    virtual QString ipAddress() const = 0;
    // The speaker's command connection; null while it has none.
    virtual ZQClientSocket *clientSocket() const = 0;
    // Sends ready command text with a request identifier from a background queue; returns at once.
    virtual void performActionWithId(const QString &identifier, const QString &text) = 0;
    // The command connection is up (confirmed and not closed since).
    virtual bool isConnected() const;
    // The connection's receive side ended without anybody closing it (told once, on the receive
    // thread).
    virtual void connectionDidClose() {}

    // Read by the content sources. ZQSpeaker overrides each; the defaults stay for the test,
    // bench and fuzz speakers that need only some of them.
    // Sends ready command text unchanged, without a request identifier.
    virtual void performActionWithData(const QString &text) {}
    // The position from which a service queue answer fills the speaker's queue.
    virtual void setQ_startindex(uint64_t index) {}
    virtual uint64_t q_startindex() const { return 0; }
    // Marks the now-playing item as just asked to play and announces it; sends nothing.
    virtual void sendPlayPauseAction() {}
    // The buyer (region) code the speaker reported; empty until it has.
    virtual QString speakerBuyer() const { return {}; }
    // The media id of the item the speaker is playing; empty when none.
    virtual QString nowPlayingMediaId() const { return {}; }
    // The flag the 8tracks browser reads after an error answer.
    virtual void setCurrentRadioListStatus(bool status) {}
    // The speaker's streaming-service sources (its set, in any order).
    virtual QList<std::shared_ptr<ZQCPMSource>> cpmSourceList() const { return {}; }

private:
    const std::shared_ptr<ZQAnswerStrand> m_answerStrand;
};

// The notification object for a speaker: the speaker object itself (its most derived type), so
// that observers comparing by identity and readers casting back to the speaker's class agree.
inline std::shared_ptr<void> speakerObject(const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    return std::dynamic_pointer_cast<void>(speaker);
}

class ZQSpeakerDirectory
{
public:
    virtual ~ZQSpeakerDirectory() = default;

    // The speaker whose connection embeds `channel`, or null.
    virtual std::shared_ptr<ZQSpeakerLink> speakerWithSocket(const qm::remote::ClientSocketHTTP *channel) const = 0;
    // The speaker the user selected, or null.
    virtual std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const = 0;
    // The registry's own lock; the key exchange and request encryption hold it while they use a
    // speaker's session key.
    virtual std::recursive_mutex &lock() const = 0;
    // The connection of a listed speaker ended without anybody closing it (its receive thread).
    virtual void connectionDidClose(const std::shared_ptr<ZQSpeakerLink> &speaker) { speaker->connectionDidClose(); }

    // The registry of the process (the speakers manager installs itself); null before that.
    static ZQSpeakerDirectory *shared();
    // Installs `directory` (not owned; null removes it).
    static void setShared(ZQSpeakerDirectory *directory);
};
