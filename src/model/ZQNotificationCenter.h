#pragma once
// Registry of command completions: blocks registered under an action key path (a request name such
// as "SetVolume"), each with the object that registered it, the queue to run it on and whether it
// runs once or every time. Notifying a key path runs its blocks on their queues with the speaker and
// an error, and removes the one-shot entries once their blocks have run.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qm {
class DispatchQueue;
}

class ZQSpeakerLink;
class ZQSpeakerActionError;

class ZQNotificationCenter
{
public:
    using Completion =
        std::function<void(const std::shared_ptr<ZQSpeakerLink> &speaker, const std::shared_ptr<ZQSpeakerActionError> &error)>;
    enum BlockType { Repeating = 0, Once = 1 };

    static ZQNotificationCenter &defaultCenter();

    // Appends an entry under `keyPath`; ignored without a completion. The queue must outlive the
    // entry (the main and global queues do); the forms without one take the calling queue: the main
    // queue on the main thread, else the default global queue.
    void addObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue, const QString &keyPath,
                     Completion completion, int type);
    void addObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue, const QString &keyPath,
                     Completion completion);
    void addObserver(std::shared_ptr<void> observer, const QString &keyPath, Completion completion);
    void addOnceObserver(std::shared_ptr<void> observer, const QString &keyPath, Completion completion);
    void addOnceObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue, const QString &keyPath,
                         Completion completion);

    // Removes the first entry under `keyPath` registered by `observer` (by identity).
    void removeObserver(const void *observer, const QString &keyPath);
    void removeAllObserversForAction(const QString &keyPath);
    void removeAllObservers();

    void notifyForKeyPath(const QString &keyPath, const std::shared_ptr<ZQSpeakerLink> &speaker,
                          const std::shared_ptr<ZQSpeakerActionError> &error);

    // Entries under `keyPath` (for tests and diagnostics).
    int observerCount(const QString &keyPath) const;

    static qm::DispatchQueue *callingQueue();

private:
    struct Entry
    {
        std::shared_ptr<Completion> completion; // identity of the entry
        qm::DispatchQueue *queue = nullptr;
        int type = Repeating;
        std::shared_ptr<void> observer; // held strongly until the entry goes
    };

    mutable std::mutex m_lock; // guards m_observers; blocks run outside it
    QHash<QString, std::vector<Entry>> m_observers;
};
