#pragma once
// The speaker list's start: when the list is made it starts discovery and arms the 10 s check
// that tells the main window no speaker was found. (The list's table, rows and dialogs come with
// the speaker-management views and build on this class.) Main thread only.

#include <QObject>

#include <chrono>
#include <memory>

class ZQSpeakersManager;

class ZQSpeakerListViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNoDeviceFoundWait{10000};

    // `speakers` outlives the list.
    explicit ZQSpeakerListViewController(ZQSpeakersManager &speakers, QObject *parent = nullptr);
    ~ZQSpeakerListViewController() override;

    // Arms the 10 s check (on the dispatch clock), then starts discovery on the high-priority
    // global queue.
    void starttUpnpInittialy();
    // With no speaker listed: posts kZQNoSpeakersFound and drops the check.
    void checkFoundDevices();
    // Whether the check is armed.
    bool hasNoDeviceFoundTimer() const { return m_noDeviceFoundTimer != nullptr; }

private:
    ZQSpeakersManager &m_speakers;
    // The armed check; a delayed block whose check was dropped or replaced does nothing.
    std::shared_ptr<int> m_noDeviceFoundTimer;
};
