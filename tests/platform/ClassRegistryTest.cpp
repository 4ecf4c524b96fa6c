/*
 * Checks a registry that builds objects from a class name and an int argument. Two small handler
 * classes make the outcome visible: kind tells which class was built, and value tells what
 * argument reached it. The second test has several threads add and create at once.
 */
#include "platform/ClassRegistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Handler
{
    explicit Handler(int v) : value(v) {}
    virtual ~Handler() = default;
    virtual QString kind() const { return QStringLiteral("base"); }
    int value;
};

struct VolumeLevel : Handler
{
    using Handler::Handler;
    QString kind() const override { return QStringLiteral("volume"); }
};

} // namespace

TEST(ClassRegistry, CreatesRegisteredClassesAndNothingElse)
{
    qm::ClassRegistry<Handler, int> registry;
    EXPECT_TRUE(registry.add<VolumeLevel>(QStringLiteral("ZQUICVolumeLevel")));
    // Doubling the argument proves that this factory ran and not a plain constructor: 4 comes back
    // as 8.
    EXPECT_TRUE(registry.add(QStringLiteral("ZQUICBaseHandler"), [](int v) { return std::make_unique<Handler>(v * 2); }));
    // The first registration of a name stays.
    EXPECT_FALSE(registry.add<Handler>(QStringLiteral("ZQUICVolumeLevel")));
    EXPECT_FALSE(registry.add(QString(), [](int v) { return std::make_unique<Handler>(v); }));

    const auto volume = registry.create(QStringLiteral("ZQUICVolumeLevel"), 7);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->kind(), QStringLiteral("volume"));
    EXPECT_EQ(volume->value, 7);
    const std::shared_ptr<Handler> base = registry.createShared(QStringLiteral("ZQUICBaseHandler"), 4);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->value, 8);

    EXPECT_EQ(registry.create(QStringLiteral("ZQUICNoSuchThing"), 1), nullptr);
    // Names are matched by exact case, and an unknown name gives null.
    EXPECT_EQ(registry.createShared(QStringLiteral("zquicvolumelevel"), 1), nullptr);
    EXPECT_EQ(registry.create(QString(), 1), nullptr);
    EXPECT_TRUE(registry.contains(QStringLiteral("ZQUICVolumeLevel")));
    // The two refused registrations left no name behind.
    EXPECT_EQ(registry.names().size(), 2);
}

TEST(ClassRegistry, RegistersAndCreatesFromManyThreads)
{
    qm::ClassRegistry<Handler, int> registry;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&registry, t] {
            for (int i = 0; i < 200; ++i) {
                // Each name is offered four times by each thread, and just the first offer is
                // kept.
                registry.add<VolumeLevel>(QStringLiteral("C%1").arg(i % 50));
                // Thread t asks for a name t places ahead, which may not be registered yet, so
                // null is a valid answer here.
                const auto made = registry.create(QStringLiteral("C%1").arg((i + t) % 50), i);
                if (made) {
                    EXPECT_EQ(made->value, i);
                }
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(registry.names().size(), 50);
}
