/*
 * Keeps a registry of observers and hands a posted notification to those whose name and object
 * filters match. A post copies the matching observers under the registry lock and releases it
 * before running or queueing a callback, so callbacks may post, add or remove without deadlock. A
 * token holds the registry weakly and its observer strongly. Removal clears the observer's active
 * flag as well as its list entry, which also stops deliveries that already hold the observer.
 */
#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qm {

namespace detail {

struct Observer
{
    QString name;
    // Compared by address only, never dereferenced.
    const void *object = nullptr;
    std::shared_ptr<DispatchQueue> queue;
    NotificationCenter::Callback callback;
    // Cleared on removal; checked right before every call.
    std::atomic<bool> active{true};

    bool matches(const Notification &n) const
    {
        return (name.isEmpty() || name == n.name) && (!object || object == n.object.get());
    }

    void deliver(const Notification &n) const
    {
        if (active.load())
            callback(n);
    }
};

struct ObserverRegistry
{
    std::mutex lock; // guards observers
    std::vector<std::shared_ptr<Observer>> observers;

    void remove(const std::shared_ptr<Observer> &observer)
    {
        // Cleared before waiting for the lock, so a post that has already copied this observer
        // skips it at once.
        observer->active.store(false);
        std::lock_guard l(lock);
        std::erase(observers, observer);
    }
};

} // namespace detail

ObserverToken &ObserverToken::operator=(ObserverToken &&other) noexcept
{
    if (this != &other) {
        // The old observer goes first: the registry also owns it, so overwriting the token alone
        // would leave it registered with nothing to remove it.
        reset();
        m_registry = std::move(other.m_registry);
        m_observer = std::move(other.m_observer);
    }
    return *this;
}

void ObserverToken::reset()
{
    if (!m_observer)
        return;
    if (auto registry = m_registry.lock())
        registry->remove(m_observer);
    else
        m_observer->active.store(false);
    // The registry lock is free again here, so if this is the last reference, the callback's
    // captures are destroyed outside it.
    m_observer.reset();
    m_registry.reset();
}

NotificationCenter::NotificationCenter() : d(std::make_shared<detail::ObserverRegistry>()) {}

NotificationCenter::~NotificationCenter()
{
    // Queued deliveries may still hold observers; they must not call them any more.
    std::lock_guard l(d->lock);
    for (const auto &observer : d->observers)
        observer->active.store(false);
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: posts may still come from other threads while the process exits.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo)
{
    // One shared, constant notification serves all queued blocks and lives until the last has run.
    auto n = std::make_shared<const Notification>(Notification{name, std::move(object), std::move(userInfo)});
    std::vector<std::shared_ptr<detail::Observer>> matched;
    {
        std::lock_guard l(d->lock);
        for (const auto &observer : d->observers)
            if (observer->matches(*n))
                matched.push_back(observer);
    }
    for (const auto &observer : matched) {
        if (observer->queue)
            observer->queue->async([observer, n] { observer->deliver(*n); });
        else
            observer->deliver(*n);
    }
}

void NotificationCenter::postOnMainQueue(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo)
{
    // The registry, not the center, is captured: the block may outlive a center made by a test.
    std::weak_ptr<detail::ObserverRegistry> registry = d;
    // Matching waits for the block too, so an observer added before it runs still gets this
    // notification.
    mainQueue().async([this, registry, name, object = std::move(object), userInfo = std::move(userInfo)]() mutable {
        if (registry.lock())
            post(name, std::move(object), std::move(userInfo));
    });
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object, DispatchQueue *queue,
                                              Callback callback)
{
    ObserverToken token;
    // An empty callback registers nothing and gives an inactive token; calling one would throw.
    if (!callback)
        return token;
    auto observer = std::make_shared<detail::Observer>();
    observer->name = name;
    observer->object = object;
    // The queue must already be owned by a shared_ptr, or shared_from_this() throws.
    if (queue)
        observer->queue = queue->shared_from_this();
    observer->callback = std::move(callback);
    {
        std::lock_guard l(d->lock);
        d->observers.push_back(observer);
    }
    token.m_registry = d;
    token.m_observer = std::move(observer);
    return token;
}

} // namespace qm
