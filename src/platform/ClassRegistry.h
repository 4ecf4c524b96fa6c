#pragma once
// A closed table of classes by name. Names that come from outside (an answer's root element and
// method, a class name in an archive) pick a class only through such a table, never anything else.
//
//   qm::ClassRegistry<ZQBaseHandler, const qm::XmlElement &> handlers;
//   handlers.add<ZQUICVolumeLevel>("ZQUICVolumeLevel");
//   auto handler = handlers.createShared(name, root);   // nullptr for a name nobody added
//
// Registration and lookup may happen on any thread. A factory runs outside the table's lock, so it
// may itself look up the same table (nested archives do).

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace qm {

template <typename Base, typename... Args>
class ClassRegistry
{
public:
    // A factory may answer nullptr (it could not build the object from its arguments).
    using Factory = std::function<std::unique_ptr<Base>(Args...)>;

    // Adds `name`; the first registration of a name wins. Answers false for an empty name, an
    // empty factory or a name already taken.
    bool add(const QString &name, Factory factory)
    {
        if (name.isEmpty() || !factory)
            return false;
        std::unique_lock lock(m_lock);
        if (m_factories.contains(name))
            return false;
        m_factories.insert(name, std::move(factory));
        return true;
    }

    // Adds `name` built by T's constructor taking the arguments.
    template <typename T>
    bool add(const QString &name)
    {
        static_assert(std::is_base_of_v<Base, T>, "registered class must derive from the base");
        return add(name, [](Args... args) -> std::unique_ptr<Base> {
            return std::make_unique<T>(std::forward<Args>(args)...);
        });
    }

    bool contains(const QString &name) const
    {
        std::shared_lock lock(m_lock);
        return m_factories.contains(name);
    }

    QStringList names() const
    {
        std::shared_lock lock(m_lock);
        return m_factories.keys();
    }

    // A new object of the class registered as `name`, or nullptr for an unknown name.
    std::unique_ptr<Base> create(const QString &name, Args... args) const
    {
        Factory factory;
        {
            std::shared_lock lock(m_lock);
            const auto it = m_factories.constFind(name);
            if (it == m_factories.constEnd())
                return nullptr;
            factory = it.value();
        }
        return factory(std::forward<Args>(args)...);
    }

    std::shared_ptr<Base> createShared(const QString &name, Args... args) const
    {
        return std::shared_ptr<Base>(create(name, std::forward<Args>(args)...));
    }

private:
    // A standard lock rather than QReadWriteLock, whose lock-free path the thread checker
    // cannot see.
    mutable std::shared_mutex m_lock;
    QHash<QString, Factory> m_factories;
};

} // namespace qm
