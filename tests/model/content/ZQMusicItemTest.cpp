/*
 * Pins down the music item record: its starting values, the identity it draws from the media id,
 * its type tests, the length text, the cover and what an archive keeps. Archive tests go through
 * archivedData(), unarchive() and toObject() in that order and look at the error before they use
 * the result. Two of them write with small local Archivable classes, to see how reading copes with
 * a class name or a value that does not fit. The last test covers the mixed item and the station,
 * and the tests share no items.
 */
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Sets nothing but the media id; QString() leaves it null, which the cases below tell apart from
// an empty one.
std::shared_ptr<ZQMusicItem> itemWithMediaId(const QString &mediaId)
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setMediaId(mediaId);
    return item;
}

TEST(ZQMusicItem, InitHasEmptyTextsAndStoppedStatus)
{
    ZQMusicItem item;
    EXPECT_EQ(item.artist(), "");
    // A null QString also compares equal to "", so only this check shows that the text is empty
    // and not null.
    EXPECT_FALSE(item.artist().isNull());
    EXPECT_EQ(item.title(), "");
    EXPECT_EQ(item.albumThumbnailResource(), "");
    EXPECT_EQ(item.length(), 0);
    EXPECT_EQ(item.playbackStatus(), 3);
    EXPECT_TRUE(item.mediaId().isNull());
}

// The id is cut at the first colon only: "one:two:three" gives "two:three" and the parent "one".
// Without a colon, both results are the whole id.
TEST(ZQMusicItem, StrippedAndParentIds)
{
    struct Case { QString mediaId, stripped, parent; };
    const Case cases[] = {{"al_3:125", "125", "al_3"}, {"one:two:three", "two:three", "one"}, {"x7", "x7", "x7"},
                          {QString(), QString(), QString()}};
    for (const Case &c : cases) {
        const auto item = itemWithMediaId(c.mediaId);
        EXPECT_EQ(item->mediaIdStripped(), c.stripped) << c.mediaId.toStdString();
        EXPECT_EQ(item->parentID(), c.parent) << c.mediaId.toStdString();
        // Null must stay null; the comparison above cannot see the difference from an empty text.
        EXPECT_EQ(item->mediaIdStripped().isNull(), c.stripped.isNull());
    }
}

// Two items are equal when their ids match after the cut at the colon. A null id equals no other
// item, not even one that also has none, while two empty ids are equal.
TEST(ZQMusicItem, EqualityAndHashByStrippedMediaId)
{
    struct Case { QString a, b; bool equal; };
    const Case cases[] = {{"c1:7", "c2:7", true}, {"7", "c9:7", true}, {"c1:7", "c1:8", false},
                          {QString(), QString(), false}, {"", "", true}, {"a", QString(), false}};
    for (const Case &c : cases) {
        const auto a = itemWithMediaId(c.a);
        const auto b = itemWithMediaId(c.b);
        // The titles differ in each round, to show that they have no say in equality.
        a->setTitle("one");
        b->setTitle("other");
        EXPECT_EQ(a->isEqual(b.get()), c.equal) << c.a.toStdString() << " / " << c.b.toStdString();
        // Hashes are compared for equal items only, since unequal ones may collide.
        if (c.equal) {
            EXPECT_EQ(a->hash(), b->hash());
        }
        // The same object is equal to itself even with a null id.
        EXPECT_TRUE(a->isEqual(a.get()));
    }
    std::unordered_set<std::shared_ptr<ZQMusicItem>, ZQMusicItemHash, ZQMusicItemEqual> set;
    set.insert(itemWithMediaId("c1:7"));
    set.insert(itemWithMediaId("c2:7"));
    set.insert(itemWithMediaId(QString()));
    set.insert(itemWithMediaId(QString()));
    // c1:7 and c2:7 fall together into one entry and the two items without an id stay apart, which
    // makes 1 + 2 = 3.
    EXPECT_EQ(set.size(), 3u);
}

// The stored type is lower-cased, so "CONTAINER" and "Album" match. Albums and playlists count as
// containers too, as do the codes 0, 3, 4, 7 and 8; a null type is none of these.
TEST(ZQMusicItem, TypeIsLowerCasedAndTested)
{
    struct Case { QString stored; bool container, album, playlist; };
    const Case cases[] = {{"CONTAINER", true, false, false}, {"AUDIO", false, false, false}, {"Album", true, true, false},
                          {"playlist", true, false, true}, {"0", true, false, false}, {"3", true, false, false},
                          {"4", true, false, false}, {"7", true, false, false}, {"8", true, false, false},
                          {"1", false, false, false}, {"2", false, false, false}, {"5", false, false, false},
                          {"6", false, false, false}, {"12", false, false, false}, {QString(), false, false, false}};
    for (const Case &c : cases) {
        ZQMusicItem item;
        item.setType(c.stored);
        EXPECT_EQ(item.type(), c.stored.toLower());
        EXPECT_EQ(item.isContainerType(), c.container) << c.stored.toStdString();
        EXPECT_EQ(item.isAlbum(), c.album);
        EXPECT_EQ(item.isPlayList(), c.playlist);
    }
}

TEST(ZQMusicItem, NormalizedLength)
{
    // Milliseconds are cut, not rounded: 83999 is 83 whole seconds, so 1:23, and 59999 stays at
    // 0:59. There is no hour field, so an hour reads 60:00.
    const std::pair<double, const char *> cases[] = {
        {83999, "1:23"}, {59999, "0:59"}, {3600000, "60:00"}, {0, "0:00"}, {215000, "3:35"}};
    for (const auto &[length, text] : cases) {
        ZQMusicItem item;
        item.setLength(length);
        EXPECT_EQ(item.normalizedLength(), text) << length;
    }
}

// An item without a cover address still gives a picture, so callers need not handle a null image
// here.
TEST(ZQMusicItem, DefaultCoverIsKept)
{
    ZQMusicItem item;
    const QImage first = item.albumThumbnail();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(item.albumThumbnail(), first);
}

// A newly archived field needs a setter above and a check below. Playtime and category do not come
// back: they read as 0 and null.
TEST(ZQMusicItem, ArchiveRoundTripsEveryKeyAndRestoresStatusZero)
{
    auto item = ZQMusicItem::musicItemWithArtist("Artist & Co", "Title", "Album", "http://h/c.png", 12, 83999);
    item->setListCount("4");
    item->setTrackNumber("2");
    item->setContentId("cid");
    item->setMediaId("c1:7");
    item->setCpname("Deezer");
    item->setType("ALBUM");
    item->setBuyLink("buy");
    item->setLikesCount("5");
    item->setPlaysCount("6");
    item->setMixName("mix");
    item->setTags("t");
    item->setItemId("iid");
    item->setUserIdentifier("uid");
    item->setDeviceUdn("udn");
    item->setTimeStamp("ts");
    item->setCategory("not archived");
    // Read before archiving, so that the restored picture has something to be compared with.
    const QImage cover = item->albumThumbnail();

    std::optional<QString> error;
    const auto root = qm::Archive::unarchive(qm::Archive::archivedData(qm::ArchiveValue(item)), error);
    ASSERT_FALSE(error) << error->toStdString();
    const auto restored = root.toObject<ZQMusicItem>();
    ASSERT_TRUE(restored);
    // A new item starts with status 3, but one read from an archive has 0, so code must not expect
    // the starting value after a restore.
    EXPECT_EQ(restored->playbackStatus(), 0);
    EXPECT_EQ(restored->artist(), "Artist & Co");
    EXPECT_EQ(restored->title(), "Title");
    EXPECT_EQ(restored->album(), "Album");
    EXPECT_EQ(restored->albumThumbnailResource(), "http://h/c.png");
    EXPECT_EQ(restored->length(), 83999);
    EXPECT_EQ(restored->playtime(), 0);
    EXPECT_EQ(restored->listCount(), "4");
    EXPECT_EQ(restored->trackNumber(), "2");
    EXPECT_EQ(restored->contentId(), "cid");
    EXPECT_EQ(restored->mediaId(), "c1:7");
    EXPECT_EQ(restored->cpname(), "Deezer");
    // The setter had already lower-cased "ALBUM" before it was archived.
    EXPECT_EQ(restored->type(), "album");
    EXPECT_EQ(restored->buyLink(), "buy");
    EXPECT_EQ(restored->likesCount(), "5");
    EXPECT_EQ(restored->playsCount(), "6");
    EXPECT_EQ(restored->mixName(), "mix");
    EXPECT_EQ(restored->tags(), "t");
    EXPECT_EQ(restored->itemId(), "iid");
    EXPECT_EQ(restored->userIdentifier(), "uid");
    EXPECT_EQ(restored->deviceUdn(), "udn");
    EXPECT_EQ(restored->timeStamp(), "ts");
    EXPECT_TRUE(restored->category().isNull());
    // QImage equality also looks at the pixel format, which may change on the way through the
    // archive, so both sides are brought to one format first.
    EXPECT_EQ(restored->albumThumbnail().convertToFormat(QImage::Format_ARGB32),
              cover.convertToFormat(QImage::Format_ARGB32));
}

// The subclass must come back as itself, with its own preset type as well as the inherited media
// id.
TEST(ZQMusicItem, PresetItemArchivesItsType)
{
    auto preset = std::make_shared<ZQTuneInPresetItem>();
    preset->setPresetType(4);
    preset->setMediaId("p1");
    std::optional<QString> error;
    const auto root = qm::Archive::unarchive(qm::Archive::archivedData(qm::ArchiveValue(preset)), error);
    ASSERT_FALSE(error);
    const auto restored = root.toObject<ZQTuneInPresetItem>();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->presetType(), 4);
    EXPECT_EQ(restored->mediaId(), "p1");
}

TEST(ZQMusicItem, ArchiveOfUnknownClassIsRefused)
{
    // A foreign class name inside an item archive must not be built.
    class Foreign : public qm::Archivable
    {
    public:
        QString archiveClassName() const override { return QStringLiteral("NSForeignThing"); }
        void encode(qm::ArchiveEncoder &coder) const override { coder.encode("x", 1); }
    };
    std::optional<QString> error;
    // The array holds a valid item next to the foreign one. The whole archive is refused, not just
    // the one element, so the root is null.
    const auto root = qm::Archive::unarchive(
        qm::Archive::archivedData(qm::ArchiveArray{qm::ArchiveValue(std::make_shared<ZQMusicItem>()),
                                                   qm::ArchiveValue(std::make_shared<Foreign>())}),
        error);
    EXPECT_TRUE(error);
    EXPECT_TRUE(root.isNull());
}

TEST(ZQMusicItem, NonNumericLengthRestoresZero)
{
    // Writes under the class name of the real item, so that reading builds a ZQMusicItem from keys
    // chosen here.
    class Forged : public qm::Archivable
    {
    public:
        QString archiveClassName() const override { return QStringLiteral("ZQMusicItem"); }
        void encode(qm::ArchiveEncoder &coder) const override
        {
            coder.encode(kMusicItemPlaytimeKey, "long");
            coder.encode(kMusicItemTitleKey, "t");
        }
    };
    std::optional<QString> error;
    const auto root = qm::Archive::unarchive(qm::Archive::archivedData(qm::ArchiveValue(std::make_shared<Forged>())),
                                             error);
    ASSERT_FALSE(error);
    const auto restored = root.toObject<ZQMusicItem>();
    ASSERT_TRUE(restored);
    // Text in place of the number reads as 0 and does not fail the archive; the title beside it
    // survives.
    EXPECT_EQ(restored->length(), 0);
    EXPECT_EQ(restored->title(), "t");
    // A key missing from the archive gives a null text, unlike the empty one of a new item.
    EXPECT_TRUE(restored->artist().isNull());
}

// With a file address the callback is not run, so callers cannot count on an answer. An item
// without any address gets its default cover before the call returns.
TEST(ZQMusicItem, CoverOfNonWebAddressIsNotFetched)
{
    auto item = ZQMusicItem::musicItemWithArtist("", "", "", "file:///etc/passwd", 0, 0);
    bool called = false;
    ZQMusicItem::requestAlbumThumbnailForItem(item, [&](const QImage &) { called = true; });
    EXPECT_FALSE(called);

    auto plain = std::make_shared<ZQMusicItem>();
    QImage got;
    ZQMusicItem::requestAlbumThumbnailForItem(plain, [&](const QImage &image) { got = image; });
    EXPECT_EQ(got, plain->albumThumbnail());
}

TEST(ZQMixedMusicItem, FreshRecordIsEmptyAndStationKeepsItsTexts)
{
    ZQMixedMusicItem mixed;
    EXPECT_FALSE(mixed.musicItem());
    EXPECT_FALSE(mixed.musicInfo());
    EXPECT_FALSE(mixed.radioInfo());

    ZQStation station;
    QString title = "Jazz";
    station.setTitle(title);
    // Changing the caller's string afterwards must not reach the station, which still says "Jazz"
    // and not "Jazz FM".
    title.append(" FM");
    EXPECT_EQ(station.title(), "Jazz");
}

} // namespace
