// The two list shapes: a media server's "musiclist" keeps only containers and tracks and counts
// the rest out of its total; a service's "menulist" keeps everything and unescapes what is shown.

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQMusicList.h"
#include "model/sources/ZQDMSSource.h"
#include "platform/AnswerReader.h"

#include <gtest/gtest.h>

namespace {

// Builds response elements from text and passes them straight to the two list readers, with no
// speaker, registry or queue involved. The media server reader needs a source, whose name becomes
// each item's cpname, and yields null when there is no musiclist; the service reader takes cpname
// from the response and yields a list even for an empty element. Text is spliced in as it is, so
// it must already be valid XML. The returned element is used after the local document has gone out
// of scope.
qm::XmlElement responseOf(const QString &children)
{
    const auto document = qm::XmlDocument::parse("<UIC><method>x</method><response result=\"ok\">" + children
                                                  + "</response></UIC>");
    EXPECT_TRUE(document.has_value());
    return document->root().firstChild(kResponseTagName);
}

// Attributes are spliced in unchecked, which lets a test send no object_id at all or the same one
// twice.
QString music(const QString &attributes, const QString &type, const QString &title = QStringLiteral("t"))
{
    return "<music " + attributes + "><title>" + title + "</title><artist>a</artist><thumbnail>http://x/1.jpg</thumbnail>"
           "<playindex>3</playindex><type>" + type + "</type></music>";
}

// The name matters: it is the cpname expected on items read for this server.
std::shared_ptr<ZQDMSSource> server()
{
    return std::make_shared<ZQDMSSource>(QStringLiteral("Den Server"), QStringLiteral("uuid:den"));
}

} // namespace

TEST(MusicListReader, KeepsOnlyContainersAndTracks)
{
    const auto response = responseOf(
        "<filter>folder</filter><parentid>0</parentid><parentid2>x</parentid2><listcount>5</listcount>"
        "<listtotalcount>10</listtotalcount><musiclist>" + music("object_id=\"c1\"", "CONTAINER")
        + music("object_id=\"c2\"", "Container") + music("object_id=\"a1\" object_id=\"a2\"", "AUDIO", "Tom &amp; Jerry")
        + music("object_id=\"t1\"", "text") + music("", "AUDIO") + "</musiclist>");
    const auto list = ZQMusicList::musicListFromResponseElement(response, server());
    ASSERT_TRUE(list);
    // Of five entries, "Container" and "text" are dropped, so 10 becomes 8. The type match is
    // case-sensitive: "CONTAINER" is kept and then reported in lower case.
    EXPECT_EQ(list->totalCount(), 8u);
    EXPECT_EQ(list->filterID(), QStringLiteral("folder"));
    EXPECT_EQ(list->parentID(), QStringLiteral("0"));
    EXPECT_EQ(list->parentID2(), QStringLiteral("x"));
    ASSERT_EQ(list->count(), 3);
    const auto &items = list->items();
    EXPECT_EQ(items[0]->mediaId(), QStringLiteral("c1"));
    EXPECT_EQ(items[0]->type(), QStringLiteral("container"));
    EXPECT_TRUE(items[0]->isContainerType());
    EXPECT_EQ(items[1]->mediaId(), QStringLiteral("a2")) << "the last object_id counts";
    EXPECT_EQ(items[1]->title(), QStringLiteral("Tom &amp; Jerry")) << "music titles stay as sent";
    EXPECT_EQ(items[1]->album(), QStringLiteral(""));
    EXPECT_EQ(items[1]->albumThumbnailResource(), QStringLiteral("http://x/1.jpg"));
    EXPECT_EQ(items[1]->playIndex(), QStringLiteral("3"));
    EXPECT_EQ(items[1]->cpname(), QStringLiteral("Den Server"));
    EXPECT_EQ(items[1]->playbackStatus(), 3);
    // Tests for null because Qt treats a null and an empty string as equal. An entry without
    // object_id is kept, with a null id.
    EXPECT_TRUE(items[2]->mediaId().isNull());
    EXPECT_FALSE(items[2]->isEqual(ZQMusicItem::musicItemWithArtist("", "", "", "", 0, 0).get()));
}

TEST(MusicListReader, ListsMissingOrEmptyAndCountsThatAreOnlyHints)
{
    // No musiclist gives null, while the empty musiclist below gives a list of no items whose
    // total stays 4, as nothing was dropped.
    EXPECT_FALSE(ZQMusicList::musicListFromResponseElement(responseOf("<listtotalcount>4</listtotalcount>"), server()));
    EXPECT_FALSE(ZQMusicList::musicListFromResponseElement(qm::XmlElement(), server()));

    const auto empty = ZQMusicList::musicListFromResponseElement(
        responseOf("<listtotalcount>4</listtotalcount><musiclist/>"), server());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->totalCount(), 4u);

    // More dropped entries than the total leaves 0; huge or negative counts take nothing beyond the entries.
    for (const QString &count : {QStringLiteral("4294967295"), QStringLiteral("-7"), QStringLiteral("99999999999999999999")}) {
        // Two of the three entries are dropped from a total of 1, which would fall below zero, so
        // it stops at 0. The count tried here, even one too large for 64 bits, does not change
        // what is read.
        const auto list = ZQMusicList::musicListFromResponseElement(
            responseOf("<listcount>" + count + "</listcount><listtotalcount>1</listtotalcount><musiclist>"
                       + music("", "text") + music("", "text") + music("object_id=\"k\"", "AUDIO") + "</musiclist>"),
            server());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->totalCount(), 0u);
    }
    // The huge count has no entries behind it, and the service reader answers with an empty list
    // instead of null.
    const auto noMenu = ZQMusicList::playListFromResponseElement(responseOf("<listcount>4294967295</listcount>"));
    ASSERT_TRUE(noMenu);
    EXPECT_EQ(noMenu->count(), 0);
    EXPECT_EQ(noMenu->key(), QStringLiteral(""));
    ASSERT_TRUE(ZQMusicList::playListFromResponseElement(qm::XmlElement()));
}

TEST(MusicListReader, PlayListKeepsEveryEntryAndUnescapesWhatIsShown)
{
    const auto response = responseOf(
        "<cpname>Deezer</cpname><listcount>4294967295</listcount><listtotalcount>9</listtotalcount><menulist>"
        "<menuitem><mediaid>m&amp;1</mediaid><contentid>5</contentid><title>Tom &amp; Jerry</title>"
        "<artist>A &lt;3</artist><album>B &eacute;</album><thumbnail>http://x/a&amp;b.jpg</thumbnail>"
        "<playindex>0</playindex><type>text</type></menuitem>"
        "<menuitem><mediaid>m2</mediaid><type>6</type></menuitem></menulist>");
    const auto list = ZQMusicList::playListFromResponseElement(response);
    ASSERT_TRUE(list);
    // The announced total of 9 is not taken over by this reader. Both entries are kept, although
    // their types "text" and "6" are not containers or tracks.
    EXPECT_EQ(list->totalCount(), 0u);
    ASSERT_EQ(list->count(), 2);
    const auto &first = list->items()[0];
    EXPECT_EQ(first->title(), QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(first->artist(), QStringLiteral("A <3"));
    // The entity eacute belongs to HTML and is not one of XML's predefined ones, so the unescaping
    // has to know more than XML's own set.
    EXPECT_EQ(first->album(), QStringLiteral("B é"));
    // Ids and addresses keep their escapes; only the title, artist and album are unescaped.
    EXPECT_EQ(first->mediaId(), QStringLiteral("m&amp;1"));
    EXPECT_EQ(first->albumThumbnailResource(), QStringLiteral("http://x/a&amp;b.jpg"));
    EXPECT_EQ(first->contentId(), QStringLiteral("5"));
    EXPECT_EQ(first->playIndex(), QStringLiteral("0"));
    EXPECT_EQ(first->type(), QStringLiteral("text"));
    EXPECT_EQ(first->cpname(), QStringLiteral("Deezer"));
    // The second entry names no service itself; the value comes from the response and is given to
    // both items.
    EXPECT_EQ(list->items()[1]->cpname(), QStringLiteral("Deezer"));
}
