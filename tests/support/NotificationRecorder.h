#pragma once
// Records the notifications of a set of names as they are delivered, for tests.

#include "platform/NotificationCenter.h"

#include <QStringList>
#include <QThread>

#include <chrono>
#include <mutex>
#include <vector>

namespace qm::test {

class NotificationRecorder
{
public:
    struct Record
    {
        QString name;
        const void *object = nullptr;
        QVariantMap userInfo;
        QThread *thread = nullptr; // the delivering thread
        int order = 0;             // 0, 1, 2 ... across all names of this recorder
    };

    // Observes every name of `names` (an empty list: every name), for any object, delivered on the
    // posting thread or, with `queue`, on that queue.
    explicit NotificationRecorder(const QStringList &names,
                                  NotificationCenter &center = NotificationCenter::defaultCenter(),
                                  DispatchQueue *queue = nullptr);

    std::vector<Record> records() const;
    std::vector<Record> records(const QString &name) const;
    int count() const;
    int count(const QString &name) const;
    void clear();

    // Pumps the main queue until `n` notifications (of `name`, when given) have arrived.
    bool waitForCount(int n, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool waitForCount(const QString &name, int n, std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    mutable std::mutex m_lock; // guards m_records
    std::vector<Record> m_records;
    std::vector<ObserverToken> m_tokens; // last: removed before the records go
};

} // namespace qm::test
