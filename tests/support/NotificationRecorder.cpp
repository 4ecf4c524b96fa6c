/*
 * Registers one observer per name and appends each delivery to a single list, from whichever
 * thread delivers it. One mutex guards that list, and the readers return copies or counts, so a
 * test can inspect them while more arrive. The waits poll those counts while pumpUntil turns the
 * event loop.
 */
#include "support/NotificationRecorder.h"

#include "support/MainQueuePump.h"

#include <algorithm>

namespace qm::test {

NotificationRecorder::NotificationRecorder(const QStringList &names, NotificationCenter &center, DispatchQueue *queue)
{
    // An empty list becomes one registration with a null name.
    const QStringList observed = names.isEmpty() ? QStringList{QString()} : names;
    for (const QString &name : observed) {
        m_tokens.push_back(center.addObserver(name, nullptr, queue, [this](const Notification &n) {
            std::lock_guard l(m_lock);
            // The size before the append is the order: the third record gets 2, and numbering
            // restarts at 0 after clear(). The object is kept as a bare address, for comparing
            // only.
            m_records.push_back(Record{n.name, n.object.get(), n.userInfo, QThread::currentThread(),
                                       static_cast<int>(m_records.size())});
        }));
    }
}

std::vector<NotificationRecorder::Record> NotificationRecorder::records() const
{
    std::lock_guard l(m_lock);
    return m_records;
}

std::vector<NotificationRecorder::Record> NotificationRecorder::records(const QString &name) const
{
    std::lock_guard l(m_lock);
    std::vector<Record> matching;
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(matching),
                 [&](const Record &r) { return r.name == name; });
    return matching;
}

int NotificationRecorder::count() const
{
    std::lock_guard l(m_lock);
    return static_cast<int>(m_records.size());
}

int NotificationRecorder::count(const QString &name) const
{
    std::lock_guard l(m_lock);
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(),
                                          [&](const Record &r) { return r.name == name; }));
}

void NotificationRecorder::clear()
{
    std::lock_guard l(m_lock);
    m_records.clear();
}

bool NotificationRecorder::waitForCount(int n, std::chrono::milliseconds timeout)
{
    // Counts records already present, so call clear() first to wait for new ones. More than n also
    // satisfies it.
    return pumpUntil([&] { return count() >= n; }, timeout);
}

bool NotificationRecorder::waitForCount(const QString &name, int n, std::chrono::milliseconds timeout)
{
    return pumpUntil([&] { return count(name) >= n; }, timeout);
}

} // namespace qm::test
