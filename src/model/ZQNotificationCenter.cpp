/*
 * Keeps callbacks in lists by key path and hands them to their dispatch queues when that key path
 * is notified. Registration settles the queue and appends an entry; a notification copies the list
 * under m_lock, then queues one task per entry with the lock free. A one-shot entry leaves the
 * list from inside its own task, through removeObserver(). The mutex isn't recursive, so nothing
 * that may call back into the center, such as a callback or an observer's destructor, may run
 * while it is held.
 */
#include "model/ZQNotificationCenter.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

ZQNotificationCenter &ZQNotificationCenter::defaultCenter()
{
    static ZQNotificationCenter center;
    return center;
}

qm::DispatchQueue *ZQNotificationCenter::callingQueue()
{
    return qm::mainQueue().isCurrent() ? &qm::mainQueue() : &qm::globalQueue(qm::QueuePriority::Default);
}

void ZQNotificationCenter::addObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue,
                                       const QString &keyPath, Completion completion, int type)
{
    if (!completion)
        return;
    Entry entry;
    entry.completion = std::make_shared<Completion>(std::move(completion));
    // A null queue is resolved here, so the thread that registers the entry, not the one that
    // notifies, decides where the callback runs.
    entry.queue = queue ? queue : callingQueue();
    entry.type = type;
    // Kept for every type, so that a repeating entry can be removed by its observer too.
    entry.observer = std::move(observer);
    std::lock_guard lock(m_lock);
    m_observers[keyPath].push_back(std::move(entry));
}

void ZQNotificationCenter::addObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue,
                                       const QString &keyPath, Completion completion)
{
    addObserver(std::move(observer), queue, keyPath, std::move(completion), Repeating);
}

void ZQNotificationCenter::addObserver(std::shared_ptr<void> observer, const QString &keyPath, Completion completion)
{
    addObserver(std::move(observer), callingQueue(), keyPath, std::move(completion), Repeating);
}

void ZQNotificationCenter::addOnceObserver(std::shared_ptr<void> observer, const QString &keyPath,
                                           Completion completion)
{
    addObserver(std::move(observer), callingQueue(), keyPath, std::move(completion), Once);
}

void ZQNotificationCenter::addOnceObserver(std::shared_ptr<void> observer, qm::DispatchQueue *queue,
                                           const QString &keyPath, Completion completion)
{
    addObserver(std::move(observer), queue, keyPath, std::move(completion), Once);
}

void ZQNotificationCenter::removeObserver(const void *observer, const QString &keyPath)
{
    if (!observer)
        return;
    Entry removed; // released outside the lock
    {
        std::lock_guard lock(m_lock);
        auto it = m_observers.find(keyPath);
        // The list can be empty although its key exists: erasing the last entry below leaves the
        // key in the hash.
        if (it == m_observers.end() || it->empty()) {
            qm::log(QStringLiteral("Observer : 0x%1 is not found in list of registered observers")
                        .arg(reinterpret_cast<quintptr>(observer), 0, 16));
            return;
        }
        auto &list = *it;
        for (auto e = list.begin(); e != list.end(); ++e) {
            if (e->observer.get() == observer) {
                // Moved out before the erase, so that the entry's reference to the observer is
                // dropped after the lock is gone; a destructor calling back into the center would
                // otherwise block on m_lock.
                removed = std::move(*e);
                list.erase(e);
                return;
            }
        }
    }
    qm::log("Observer is not found.");
}

void ZQNotificationCenter::removeAllObserversForAction(const QString &keyPath)
{
    // Declared before the lock guard and so destroyed after it: the entries are released with
    // m_lock already free. Swapping the two lines would release them under the lock.
    std::vector<Entry> removed;
    std::lock_guard lock(m_lock);
    auto it = m_observers.find(keyPath);
    if (it != m_observers.end()) {
        removed.swap(*it);
        m_observers.erase(it);
    }
}

void ZQNotificationCenter::removeAllObservers()
{
    QHash<QString, std::vector<Entry>> removed;
    std::lock_guard lock(m_lock);
    removed.swap(m_observers);
}

void ZQNotificationCenter::notifyForKeyPath(const QString &keyPath, const std::shared_ptr<ZQSpeakerLink> &speaker,
                                            const std::shared_ptr<ZQSpeakerActionError> &error)
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_lock);
        auto it = m_observers.constFind(keyPath);
        if (it == m_observers.constEnd())
            return;
        // Works on a copy, so callbacks can add or remove observers; an entry removed after this
        // point still gets this notification.
        entries = *it;
    }
    for (const Entry &entry : entries) {
        auto completion = entry.completion;
        const int type = entry.type;
        // Captured by the task to keep the object alive until it ends, so the address still
        // identifies the entry when removeObserver() compares it.
        const std::shared_ptr<void> observer = entry.observer;
        entry.queue->async([this, completion, type, observer, keyPath, speaker, error] {
            if (*completion)
                (*completion)(speaker, error);
            if (type == Once)
                removeObserver(observer.get(), keyPath);
        });
    }
}

int ZQNotificationCenter::observerCount(const QString &keyPath) const
{
    std::lock_guard lock(m_lock);
    auto it = m_observers.constFind(keyPath);
    return it == m_observers.constEnd() ? 0 : static_cast<int>(it->size());
}
