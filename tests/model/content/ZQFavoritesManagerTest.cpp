// The favourites store over a defaults file of its own: what survives a new store, equality on
// add and remove, indexes outside the list, and a stored value that is no list of music items.

#include "model/content/ZQFavoritesManager.h"
#include "model/content/ZQMusicItem.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ZQMusicItem> favoritesTestSong(const QString &id)
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setMediaId(id);
    item->setContentId(id);
    item->setTitle(QStringLiteral("Title ") + id);
    return item;
}

QStringList favoritesTestIds(const ZQFavoritesManager::Items &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item->mediaId();
    return out;
}

class ZQFavoritesManagerTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("defaults.ini")); }
    QTemporaryDir dir;
};

TEST_F(ZQFavoritesManagerTest, ItemsSurviveANewStoreOverTheSameFile)
{
    {
        qm::Defaults defaults(file());
        ZQFavoritesManager store(defaults);
        EXPECT_TRUE(store.favorites().isEmpty());
        store.addItem(favoritesTestSong(QStringLiteral("a")));
        store.insertObject(favoritesTestSong(QStringLiteral("b")), 0);
    }
    qm::Defaults defaults(file());
    ZQFavoritesManager again(defaults);
    EXPECT_EQ(favoritesTestIds(again.favorites()), (QStringList{"b", "a"}));
}

TEST_F(ZQFavoritesManagerTest, EqualItemsAreAddedOnceAndRemovedAll)
{
    qm::Defaults defaults(file());
    ZQFavoritesManager store(defaults);
    store.addItems({favoritesTestSong(QStringLiteral("a")), favoritesTestSong(QStringLiteral("b"))});
    const QByteArray saved = defaults.dataValue(QString::fromLatin1(kZQFavoritesManagerFavoritesKey));
    // An equal item changes nothing and is not saved: the stored data stays as it was, even
    // after the key is made to differ.
    defaults.setData(QString::fromLatin1(kZQFavoritesManagerFavoritesKey), QByteArray("marker"));
    store.addItem(favoritesTestSong(QStringLiteral("a")));
    EXPECT_EQ(defaults.dataValue(QString::fromLatin1(kZQFavoritesManagerFavoritesKey)), QByteArray("marker"));
    EXPECT_EQ(store.favorites().size(), 2);
    defaults.setData(QString::fromLatin1(kZQFavoritesManagerFavoritesKey), saved);

    // Inserts keep duplicates; removeItem takes every equal entry.
    store.addMusicItems({favoritesTestSong(QStringLiteral("a")), favoritesTestSong(QStringLiteral("c"))}, 99);
    EXPECT_EQ(favoritesTestIds(store.favorites()), (QStringList{"a", "b", "a", "c"}));
    store.removeItem(favoritesTestSong(QStringLiteral("a")));
    EXPECT_EQ(favoritesTestIds(store.favorites()), (QStringList{"b", "c"}));

    // Indexes outside the list are ignored; the others go.
    store.removeItemsAtIndexes({-1, 1, 7});
    EXPECT_EQ(favoritesTestIds(store.favorites()), QStringList{"b"});
    store.deleteAllFavorites();
    EXPECT_TRUE(store.favorites().isEmpty());
    ZQFavoritesManager reread(defaults);
    EXPECT_TRUE(reread.favorites().isEmpty());
}

TEST_F(ZQFavoritesManagerTest, AnUnreadableValueIsKeptAsideNotOverwritten)
{
    qm::Defaults defaults(file());
    defaults.setData(QString::fromLatin1(kZQFavoritesManagerFavoritesKey), QByteArray("not an archive"));
    ZQFavoritesManager store(defaults);
    EXPECT_TRUE(store.favorites().isEmpty());
    EXPECT_EQ(defaults.dataValue(QString::fromLatin1(kZQFavoritesManagerUnreadableKey)), QByteArray("not an archive"));
    store.addItem(favoritesTestSong(QStringLiteral("a")));
    EXPECT_EQ(defaults.dataValue(QString::fromLatin1(kZQFavoritesManagerUnreadableKey)), QByteArray("not an archive"));
    ZQFavoritesManager reread(defaults);
    EXPECT_EQ(favoritesTestIds(reread.favorites()), QStringList{"a"});
}

} // namespace
