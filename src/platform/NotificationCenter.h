#pragma once
// Named notifications from the model to its observers.
//
//   auto token = qm::NotificationCenter::defaultCenter().addObserver(
//       kUICVolumeNotification, speaker.get(), &qm::mainQueue(),
//       [this](const qm::Notification &n) { updateVolume(n.objectAs<ZQSpeaker>()); });
//   qm::NotificationCenter::defaultCenter().postOnMainQueue(kUICVolumeNotification, speaker, info);
//
// Delivery: post() calls the observers registered without a queue at once, on the posting thread,
// in the order they were added; observers with a queue get the notification as a block on it.
// Observers are matched when post() starts: one added during a delivery sees the next post, one
// removed during a delivery (also by itself, or one whose queued block has not run yet) gets
// nothing more, even later in the same delivery. Observers may post, add and remove from inside
// their callback, on any thread. Removal does not wait: a call already running on another thread
// finishes after reset() returns, so an observer whose owner dies on another thread than the one
// posting should observe on its owner's queue (the main queue for views).

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace qm {

class DispatchQueue;

struct Notification
{
    QString name;
    // What the notification concerns (usually a speaker); compared by pointer identity.
    std::shared_ptr<void> object;
    QVariantMap userInfo;

    // The object as the type the poster gave; the caller must know that type.
    template<class T>
    std::shared_ptr<T> objectAs() const { return std::static_pointer_cast<T>(object); }
};

// A non-owning pointer for objects not held by shared_ptr (QObjects, views): the caller keeps the
// object alive while the notification may be delivered.
inline std::shared_ptr<void> unowned(const void *p)
{
    return std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<void *>(p));
}

namespace detail {
struct Observer;
struct ObserverRegistry;
}

// Keeps an observer registered; destroying it or reset() removes the observer.
class ObserverToken
{
public:
    ObserverToken() = default;
    ~ObserverToken() { reset(); }
    ObserverToken(ObserverToken &&other) noexcept = default;
    ObserverToken &operator=(ObserverToken &&other) noexcept;
    ObserverToken(const ObserverToken &) = delete;
    ObserverToken &operator=(const ObserverToken &) = delete;

    void reset();
    bool isActive() const { return m_observer != nullptr; }

private:
    friend class NotificationCenter;
    std::weak_ptr<detail::ObserverRegistry> m_registry;
    std::shared_ptr<detail::Observer> m_observer;
};

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    void post(const QString &name, std::shared_ptr<void> object = {}, QVariantMap userInfo = {});
    // The whole delivery happens later on the main queue (observers without a queue run there).
    void postOnMainQueue(const QString &name, std::shared_ptr<void> object = {}, QVariantMap userInfo = {});

    // `name` empty: every name. `object` nullptr: any object. `queue` nullptr: the posting thread;
    // the observer keeps its queue alive.
    [[nodiscard]] ObserverToken addObserver(const QString &name, const void *object, DispatchQueue *queue,
                                            Callback callback);
    template<class T>
    [[nodiscard]] ObserverToken addObserver(const QString &name, const std::shared_ptr<T> &object,
                                            DispatchQueue *queue, Callback callback)
    {
        return addObserver(name, static_cast<const void *>(object.get()), queue, std::move(callback));
    }

private:
    std::shared_ptr<detail::ObserverRegistry> d;
};

} // namespace qm
