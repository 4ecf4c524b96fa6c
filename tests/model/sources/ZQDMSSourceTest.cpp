/*
 * Two tests of a media-server source. The first binds one recording speaker to the source, selects
 * another in the directory, and checks that list and search calls reach the selected one with
 * exact names and argument lists. The second needs no speaker: it follows the icon name, the
 * choice among thumbnail addresses, and the match between the source's UDN and the one a static
 * provider reports.
 */
#include "SourceRecordingSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceFactory.h"

#include <gtest/gtest.h>

namespace {

using qm::test::SourceRecordingSpeaker;

TEST(ZQDMSSource, CommandsGoToSelectedSpeaker)
{
    qm::test::TestDirectory directory;
    const auto own = std::make_shared<SourceRecordingSpeaker>("127.0.0.2");
    const auto selected = std::make_shared<SourceRecordingSpeaker>("127.0.0.3");
    // The bound speaker differs from the selected one, so a command sent to the wrong target shows
    // up in the other recording.
    directory.setSelected(selected);
    const auto source = ZQSourceFactory::sharedInstance().generateDMSSourceForID("U", "Server");
    ASSERT_TRUE(source);
    source->setSpeaker(own);

    struct Case
    {
        std::function<void()> call;
        const char *command;
        QStringList values;
    };
    // Values start with the id given to the factory, "U", and end with start and count, which
    // default to 0 and 1000. In the search row the second value is the filter joined to the query,
    // and the text stays unescaped.
    const Case cases[] = {
        {[&] { source->getMusicListInFolder("F"); }, "GetMusicListByID", {"U", "folder", "F", "0", "1000"}},
        {[&] { source->getMusicListInFolder("F", 1000, 1000); }, "GetMusicListByID", {"U", "folder", "F", "1000", "1000"}},
        {[&] { source->getMusicListBySongs(); }, "GetMusicListBySongs", {"U", "songs", "songs", "0", "1000"}},
        {[&] { source->getMusicListGenres(); }, "GetMusicListByID", {"U", "genre", "genre", "0", "1000"}},
        {[&] { source->getMusicListYears(); }, "GetMusicListByID", {"U", "folder", "year", "0", "1000"}},
        {[&] { source->getMusicListFolders(); }, "GetMusicListByCategory", {"U", "folder", "folder", "0", "1000"}},
        {[&] { source->getMusicListByIDWithFilter("album"); }, "GetMusicListByID", {"U", "album", "album", "0", "1000"}},
        {[&] { source->getMusicListByIDWithFilter("album", "p", 5, 6); }, "GetMusicListByID", {"U", "album", "p", "5", "6"}},
        {[&] { source->getMusicListByMultiIDWithParentID1("a", "b"); }, "GetMusicListByMultiID", {"U", "a", "b", "0", "1000"}},
        {[&] { source->musicItemsSearchQuery("love & <3", "title"); }, "SearchQuery",
         {"U", "titlelove & <3", "title", "love & <3", "0", "1000"}},
    };
    for (const Case &c : cases) {
        selected->clear();
        c.call();
        const auto sent = selected->sent();
        // Stops the test here on a wrong count, because the next checks index sent[0].
        ASSERT_EQ(sent.size(), 1) << c.command;
        EXPECT_EQ(sent[0].name, c.command);
        EXPECT_EQ(sent[0].values, c.values) << c.command;
        EXPECT_TRUE(own->sent().isEmpty());
    }

    directory.setSelected(nullptr);
    source->getMusicListBySongs(); // no speaker: nothing sent, no crash
}

TEST(ZQDMSSource, IconAddressAndIdentity)
{
    EXPECT_FALSE(ZQSourceFactory::sharedInstance().generateDMSSourceForID("", "x"));
    auto source = std::make_shared<ZQDMSSource>("Server", "uuid:1");
    EXPECT_EQ(source->iconName(), "icon_source_pc");
    source->setIconName("mine");
    EXPECT_EQ(source->iconName(), "mine");

    bool called = false;
    ZQDMSSource::requestThumbnailForDMSSource(source, [&](const QImage &) { called = true; });
    EXPECT_TRUE(called); // no address: answered at once

    source->setThumbnailJPGSmall(QUrl("http://127.0.0.1:1/s.jpg"));
    EXPECT_EQ(source->preferredThumbnailURL(), QUrl("http://127.0.0.1:1/s.jpg"));
    source->setThumbnailPNGSmall(QUrl("http://127.0.0.1:1/s.png"));
    // With all three addresses set, the large PNG wins over the small PNG and the JPG.
    source->setThumbnailPNGLarge(QUrl("http://127.0.0.1:1/l.png"));
    EXPECT_EQ(source->preferredThumbnailURL(), QUrl("http://127.0.0.1:1/l.png"));
    source->setThumbnailPNGLarge(QUrl("file:///etc/passwd"));
    called = false;
    ZQDMSSource::requestThumbnailForDMSSource(source, [&](const QImage &) { called = true; });
    EXPECT_FALSE(called); // never fetched, and the next address is not tried

    EXPECT_FALSE(source->isMyDMS());
    ZQDMSSource::setMyDMSUdnProvider([] { return QStringLiteral("uuid:1"); });
    EXPECT_TRUE(source->isMyDMS());
    // An empty UDN from the provider matches no source, even though this one matched a moment ago.
    ZQDMSSource::setMyDMSUdnProvider([] { return QString(); }); // server stopped
    EXPECT_FALSE(source->isMyDMS());
    // The provider is static and would otherwise carry over into later tests in the same process.
    ZQDMSSource::setMyDMSUdnProvider({});
}

} // namespace
