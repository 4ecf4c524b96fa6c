/*
 * Covers the settings store's typed setters and getters, both in memory and after a trip through
 * the file. Each test first opens a TestScope, which points Defaults::standard() at a file of its
 * own, so tests neither see each other's values nor the user's. Where the disk matters, reopened
 * syncs the store and loads a copy of its file under another path. The remaining tests cover
 * lenient conversions, nested scopes and use from several threads.
 */
#include "platform/Defaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

using qm::Defaults;

namespace {

// Keys that QSettings would split into groups or escape on its own.
const QString kOddKeys[] = {
    QStringLiteral("ZQPlaylistsManagerPlaylistsKey"),
    QStringLiteral("key with spaces"),
    QStringLiteral(" padded "),
    QStringLiteral("a/b"),
    QStringLiteral("/leading"),
    QStringLiteral("trailing/"),
    QStringLiteral("a//b"),
    QStringLiteral("back\\slash"),
    QStringLiteral("50%2F%"),
    QStringLiteral("General"),
    QStringLiteral("[section]"),
    QStringLiteral("k=v;#comment"),
    QStringLiteral("é ü 日本"),
    QStringLiteral("Case"),
    QStringLiteral("case"),
};

// A second store over a copy of the file, so that values really come back from the disk (QSettings
// shares parsed files between its objects in one process).
std::unique_ptr<Defaults> reopened(Defaults &defaults, const QTemporaryDir &dir)
{
    // Must come before the copy, or values still held in memory would be missing from the file.
    EXPECT_TRUE(defaults.sync());
    // The store's address keeps the copies of different live stores apart.
    const QString copy = dir.filePath(QStringLiteral("copy%1.ini").arg(qintptr(&defaults)));
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(defaults.filePath(), copy));
    return std::make_unique<Defaults>(copy);
}

} // namespace

TEST(Defaults, ValuesRoundTripThroughTheFileUnderExactKeys)
{
    Defaults::TestScope scope;
    QTemporaryDir dir;
    Defaults &defaults = Defaults::standard();
    EXPECT_EQ(defaults.filePath(), scope.filePath());

    // Gives every key a value of its own, so two keys that ended up as one, such as "Case" and
    // "case", would show as a wrong text.
    int n = 0;
    for (const QString &key : kOddKeys)
        defaults.setText(key, QStringLiteral("value %1").arg(n++));
    // Combines characters that mean something in an ini file: the typed-value prefix, quotes,
    // separators, a line break and a tab.
    const QString oddText = QStringLiteral("@Variant(x), \"quoted\"; a=b\n\ttab é");
    defaults.setText(QStringLiteral("odd text"), oddText);
    defaults.setText(QStringLiteral("empty text"), QStringLiteral(""));
    defaults.setBool(QStringLiteral("flag"), true);
    defaults.setBool(QStringLiteral("off"), false);
    defaults.setInt(QStringLiteral("int"), -42);
    defaults.setInt64(QStringLiteral("int64"), 9'000'000'000LL);
    defaults.setDouble(QStringLiteral("double"), 2.5);
    // The length is needed because of the zero byte in front. The visible text makes 4 + 8 = 12
    // bytes, and the thirteenth is the literal's closing zero, so the data also ends with a zero
    // byte.
    defaults.setData(QStringLiteral("data/key"), QByteArray("\x00\x01\xfe\xff archive", 13));
    const QVariantList list{1, QStringLiteral("two"), 3.5, true, QVariantList{QStringLiteral("x")}};
    defaults.setList(QStringLiteral("list"), list);
    // Lists of one element and of none are the sizes at which a list is most easily mistaken for a
    // bare value or for nothing at all.
    defaults.setList(QStringLiteral("one"), QVariantList{7});
    defaults.setList(QStringLiteral("none"), QVariantList{});
    const QVariantMap map{{QStringLiteral("name"), QStringLiteral("Kitchen")}, {QStringLiteral("n/1"), 5}};
    defaults.setMap(QStringLiteral("map"), map);

    const auto again = reopened(defaults, dir);
    // Runs the same checks on the live store and on the one read from disk, so a difference
    // between memory and file appears in the second pass.
    for (Defaults *store : {&defaults, again.get()}) {
        // Restarted for each store, because the expected texts are numbered in the order of the
        // keys.
        n = 0;
        for (const QString &key : kOddKeys)
            EXPECT_EQ(store->textValue(key), QStringLiteral("value %1").arg(n++)) << key.toStdString();
        EXPECT_EQ(store->textValue(QStringLiteral("odd text")), oddText);
        EXPECT_FALSE(store->textValue(QStringLiteral("empty text")).isNull());
        EXPECT_TRUE(store->boolValue(QStringLiteral("flag")));
        EXPECT_FALSE(store->boolValue(QStringLiteral("off")));
        // A missing key also reads as false, so only this shows that the value was stored.
        EXPECT_TRUE(store->contains(QStringLiteral("off")));
        EXPECT_EQ(store->intValue(QStringLiteral("int")), -42);
        EXPECT_EQ(store->int64Value(QStringLiteral("int64")), 9'000'000'000LL);
        EXPECT_EQ(store->doubleValue(QStringLiteral("double")), 2.5);
        EXPECT_EQ(store->dataValue(QStringLiteral("data/key")), QByteArray("\x00\x01\xfe\xff archive", 13));
        EXPECT_EQ(store->listValue(QStringLiteral("list")), list);
        EXPECT_EQ(store->listValue(QStringLiteral("one")), QVariantList{7});
        // Asks for the type, because listValue gives an empty list for a missing key as well.
        EXPECT_EQ(store->value(QStringLiteral("none")).metaType().id(), QMetaType::QVariantList);
        EXPECT_EQ(store->mapValue(QStringLiteral("map")), map);
        // Types survive the file, not only the texts.
        EXPECT_EQ(store->value(QStringLiteral("flag")).metaType().id(), QMetaType::Bool);
        EXPECT_EQ(store->value(QStringLiteral("int")).metaType().id(), QMetaType::Int);
        EXPECT_EQ(store->value(QStringLiteral("list")).toList().first().metaType().id(), QMetaType::Int);
        // No key was split into a group or merged with another.
        EXPECT_FALSE(store->contains(QStringLiteral("a")));
        EXPECT_FALSE(store->contains(QStringLiteral("leading")));
    }
}

TEST(Defaults, MissingKeysAndOtherTypesReadLeniently)
{
    Defaults::TestScope scope;
    Defaults &defaults = Defaults::standard();
    const QString missing = QStringLiteral("missing");
    EXPECT_FALSE(defaults.contains(missing));
    // Null and not merely empty, so a caller can tell a missing text from one stored empty.
    EXPECT_TRUE(defaults.textValue(missing).isNull());
    EXPECT_FALSE(defaults.boolValue(missing));
    EXPECT_EQ(defaults.intValue(missing), 0);
    EXPECT_EQ(defaults.int64Value(missing), 0);
    EXPECT_EQ(defaults.doubleValue(missing), 0.0);
    EXPECT_TRUE(defaults.dataValue(missing).isNull());
    EXPECT_TRUE(defaults.listValue(missing).isEmpty());
    EXPECT_TRUE(defaults.mapValue(missing).isEmpty());
    EXPECT_FALSE(defaults.value(missing).isValid());

    // The number is read from the front: the space is skipped, 12 is taken and "abc" is ignored.
    // The same text counts as true, but it is not binary data and gives a null array.
    defaults.setText(QStringLiteral("t"), QStringLiteral(" 12abc"));
    EXPECT_EQ(defaults.intValue(QStringLiteral("t")), 12);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("t")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("t")), 12.0);
    EXPECT_TRUE(defaults.dataValue(QStringLiteral("t")).isNull());
    defaults.setText(QStringLiteral("yes"), QStringLiteral("YES"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("yes")));
    defaults.setBool(QStringLiteral("b"), true);
    EXPECT_EQ(defaults.textValue(QStringLiteral("b")), QStringLiteral("1"));
    EXPECT_EQ(defaults.intValue(QStringLiteral("b")), 1);
    defaults.setDouble(QStringLiteral("d"), 3.75);
    // The fraction is dropped and not rounded, so 3.75 becomes 3.
    EXPECT_EQ(defaults.intValue(QStringLiteral("d")), 3);
    EXPECT_EQ(defaults.textValue(QStringLiteral("d")), QStringLiteral("3.75"));
    defaults.setInt64(QStringLiteral("big"), 1LL << 40);
    // 2^40 doesn't fit in an int and is held at the largest int, where plain truncation would give
    // 0.
    EXPECT_EQ(defaults.intValue(QStringLiteral("big")), INT_MAX);
    // The round-trip test stored a map under this key, but in its own scope, so nothing of it may
    // be seen here.
    EXPECT_TRUE(defaults.textValue(QStringLiteral("map")).isNull());

    defaults.remove(QStringLiteral("t"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("t")));
    // Storing an invalid variant takes the key away, just as remove does.
    defaults.setValue(QStringLiteral("yes"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("yes")));
    // An empty key is refused, not turned into some other key.
    defaults.setText(QString(), QStringLiteral("x"));
    EXPECT_FALSE(defaults.contains(QString()));
}

TEST(Defaults, TestScopeIsolatesAndRestores)
{
    Defaults::TestScope outer;
    Defaults::standard().setText(QStringLiteral("k"), QStringLiteral("outer"));
    {
        // While it lives, the inner scope hides the outer store completely: the key set above is
        // not found, and writes go to a different file.
        Defaults::TestScope inner;
        EXPECT_NE(inner.filePath(), outer.filePath());
        EXPECT_FALSE(Defaults::standard().contains(QStringLiteral("k")));
        Defaults::standard().setText(QStringLiteral("k"), QStringLiteral("inner"));
        Defaults::standard().setText(QStringLiteral("only inner"), QStringLiteral("x"));
    }
    // Once the inner scope ends, standard() is the outer store again, with its old value and
    // without the key that was added inside.
    EXPECT_EQ(Defaults::standard().filePath(), outer.filePath());
    EXPECT_EQ(Defaults::standard().textValue(QStringLiteral("k")), QStringLiteral("outer"));
    EXPECT_FALSE(Defaults::standard().contains(QStringLiteral("only inner")));
}

TEST(Defaults, SharedBetweenThreads)
{
    // Opened before the threads start and closed after they are joined, so all of them work on the
    // same store throughout.
    Defaults::TestScope scope;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                // Each thread writes its own keys and reads those of the next, with thread 3
                // wrapping round to thread 0. The value read may not be written yet, so it is
                // ignored; what counts is reading during writes.
                Defaults::standard().setInt(QStringLiteral("t%1/%2").arg(t).arg(i), i);
                (void)Defaults::standard().intValue(QStringLiteral("t%1/%2").arg((t + 1) % 4).arg(i));
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Key 99 is the last one each thread writes, so finding it shows that no thread's final write
    // was lost.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(Defaults::standard().intValue(QStringLiteral("t%1/99").arg(t)), 99);
}
