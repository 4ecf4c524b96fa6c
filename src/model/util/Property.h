#pragma once
// One field of a model object that one thread writes and others read: each value is read and
// written as a whole, so a reader gets the old or the new value, never half of one, and the copy
// it got stays valid while it uses it. Nothing locks several fields together.

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qm {

template <typename T>
class Property
{
public:
    Property() = default;
    explicit Property(T value) : m_value(std::move(value)) {}
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;

    T get() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void set(T value)
    {
        {
            std::lock_guard lock(m_lock);
            std::swap(m_value, value);
        }
        // The old value is released here, outside the lock.
    }

private:
    mutable std::mutex m_lock; // guards m_value
    T m_value{};
};

// Small plain values need no lock.
template <typename T>
    requires(std::is_trivially_copyable_v<T> && std::atomic<T>::is_always_lock_free)
class Property<T>
{
public:
    Property() = default;
    explicit Property(T value) : m_value(value) {}
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;

    T get() const { return m_value.load(std::memory_order_acquire); }
    void set(T value) { m_value.store(value, std::memory_order_release); }

private:
    std::atomic<T> m_value{};
};

} // namespace qm
