// Library songs and category entries become music items the rest of the application handles like
// any other entry.

#include "model/content/ZQLMCItemConversion.h"

#include "mediahost/LMCContainer.h"
#include "mediahost/LMCItem.h"
#include "model/ZQRequestConstants.h"

#include <gtest/gtest.h>

namespace {

// Songs made here differ only in object id and duration, given in milliseconds, so a comparison
// can turn on nothing else.
LMCItem song(const QString &objectId, qint64 durationMs = 0)
{
    LMCItem s;
    s.setObjectId(objectId);
    s.setArtist(QStringLiteral("Ann"));
    s.setTitle(QStringLiteral("Air & Water"));
    s.setAlbum(QStringLiteral("Elements"));
    s.setAlbumArtUri(QStringLiteral("http://127.0.0.1:49200/art/1.jpg"));
    s.setDuration(durationMs);
    return s;
}

// The parent id matters most here: the conversion takes the item's type from it.
LMCContainer container(const QString &objectId, const QString &parentId)
{
    LMCContainer c;
    c.setObjectId(objectId);
    c.setParentId(parentId);
    c.setTitle(QStringLiteral("Elements"));
    c.setArtist(QStringLiteral("Ann"));
    c.setAlbumArtUri(QStringLiteral("http://127.0.0.1:49200/art/2.jpg"));
    return c;
}

} // namespace

TEST(ZQLMCItemConversion, ASongBecomesAnItemOfThisComputersLibrary)
{
    const auto item = ZQLMCItemConversion::musicItem(song(QStringLiteral("c9:42"), 215000));
    // 215000 ms are 215 seconds, that is 3 times 60 plus 35.
    EXPECT_EQ(item->normalizedLength(), QStringLiteral("3:35"));
    EXPECT_EQ(item->cpname(), QString(ZQSourceIDMyMac));
    EXPECT_EQ(item->artist(), QStringLiteral("Ann"));
    EXPECT_EQ(item->title(), QStringLiteral("Air & Water"));
    EXPECT_EQ(item->album(), QStringLiteral("Elements"));
    EXPECT_EQ(item->albumThumbnailResource(), QStringLiteral("http://127.0.0.1:49200/art/1.jpg"));
    // The song's duration goes into the length; the playtime starts at zero.
    EXPECT_EQ(item->playtime(), 0.0);
    EXPECT_EQ(item->mediaId(), QStringLiteral("c9:42"));
    EXPECT_EQ(item->contentId(), QStringLiteral("c9:42"));
    // A song has no type at all, which sets it apart from a category entry.
    EXPECT_TRUE(item->type().isNull());
    EXPECT_EQ(item->playbackStatus(), 3);
    ASSERT_TRUE(item->localSourceLMCItem());
    // The item carries the library song it came from, and the container slot stays empty; for a
    // category entry it is the other way round.
    EXPECT_EQ(item->localSourceLMCItem()->objectId(), QStringLiteral("c9:42"));
    EXPECT_FALSE(item->localSourceLMCContainer());

    // The same song under another category entry is the same item.
    const auto elsewhere = ZQLMCItemConversion::musicItem(song(QStringLiteral("c3:42")));
    // Only the part after the colon counts: c9:42 and c3:42 both come down to 42, while c9:43 does
    // not. The differing durations play no part.
    EXPECT_TRUE(item->isEqual(elsewhere.get()));
    EXPECT_EQ(item->hash(), elsewhere->hash());
    EXPECT_FALSE(item->isEqual(ZQLMCItemConversion::musicItem(song(QStringLiteral("c9:43"))).get()));
}

// The parent id "ALBUM" becomes the type "album", and that type drives isAlbum(), isFolder() and
// the like.
TEST(ZQLMCItemConversion, ACategoryEntryTakesItsCategoryAsType)
{
    const auto album = ZQLMCItemConversion::musicItem(container(QStringLiteral("album:7"), QStringLiteral("ALBUM")));
    EXPECT_EQ(album->type(), QStringLiteral("album"));
    EXPECT_TRUE(album->isAlbum());
    EXPECT_TRUE(album->isContainerType());
    EXPECT_EQ(album->cpname(), QString(ZQSourceIDMyMac));
    EXPECT_EQ(album->title(), QStringLiteral("Elements"));
    EXPECT_EQ(album->artist(), QStringLiteral("Ann"));
    // The entry's name goes into the title even for an album; the album field stays null.
    EXPECT_TRUE(album->album().isNull());
    EXPECT_EQ(album->albumThumbnailResource(), QStringLiteral("http://127.0.0.1:49200/art/2.jpg"));
    EXPECT_EQ(album->length(), 0.0);
    EXPECT_EQ(album->mediaId(), QStringLiteral("album:7"));
    EXPECT_EQ(album->contentId(), QStringLiteral("album:7"));
    ASSERT_TRUE(album->localSourceLMCContainer());
    // Lower-casing touches the item's type only; the container kept inside still has its parent id
    // as given.
    EXPECT_EQ(album->localSourceLMCContainer()->parentId(), QStringLiteral("ALBUM"));
    EXPECT_FALSE(album->localSourceLMCItem());

    const auto folder = ZQLMCItemConversion::musicItem(container(QStringLiteral("f1"), QStringLiteral("folder")));
    EXPECT_TRUE(folder->isFolder());
    EXPECT_FALSE(folder->isAlbum());
}

// An empty list converts to no value rather than to an empty list, so callers must check
// has_value() before they look inside.
TEST(ZQLMCItemConversion, AnswersConvertInOrderAndAnEmptyOneToNone)
{
    EXPECT_FALSE(ZQLMCItemConversion::convertedLMCItems(QList<LMCItem>{}).has_value());
    EXPECT_FALSE(ZQLMCItemConversion::convertedLMCItems(QList<LMCContainer>{}).has_value());
    EXPECT_FALSE(ZQLMCItemConversion::convertedLMCItem(std::nullopt));

    const auto songs = ZQLMCItemConversion::convertedLMCItems(QList<LMCItem>{song("s:1"), song("s:2"), song("s:3")});
    ASSERT_TRUE(songs.has_value());
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(songs->size(), 3);
    EXPECT_EQ((*songs)[0]->mediaId(), QStringLiteral("s:1"));
    EXPECT_EQ((*songs)[2]->mediaId(), QStringLiteral("s:3"));

    // Parent ids are recognised in either case, "GENRE" as well as "artist", and each entry gets
    // its own type.
    const auto entries = ZQLMCItemConversion::convertedLMCItems(
        QList<LMCContainer>{container("g1", "GENRE"), container("a1", "artist")});
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2);
    EXPECT_TRUE((*entries)[0]->isGenre());
    EXPECT_TRUE((*entries)[1]->isArtist());

    const auto one = ZQLMCItemConversion::convertedLMCItem(song("s:9", 61000));
    ASSERT_TRUE(one);
    // 61000 ms are 61 seconds; the seconds are padded to two digits.
    EXPECT_EQ(one->normalizedLength(), QStringLiteral("1:01"));
}
