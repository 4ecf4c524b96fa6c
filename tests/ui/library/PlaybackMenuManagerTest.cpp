// The playback menu manager on a fake speaker, its commands decoded on the fake's side: the play
// road with its song fragments and escaping, the queue road, containers, the speaker submenu.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "support/ChildProcess.h"
#include "support/NotificationRecorder.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <chrono>

namespace {

// Drives the shared playback menu manager against a speaker whose network side is a fake, then
// checks the decoded commands that fake received. Setup brings in one speaker, selects it and
// gives the local source a name and identifier, which the tests then find in the command headers
// and song entries. Sending is asynchronous, so a test waits for a command by name before reading
// it, and drains or pumps the queues before claiming that nothing was sent. The manager outlives
// each test, so what a test installs in it has to be removed again.
class PlaybackMenuManagerTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // The name holds "&" and "=" so that every command header shows whether it was escaped: it
        // must arrive as A%26B%3DC. The identifier is what local songs carry as device_udn.
        local.source = std::make_shared<ZQSource>(QStringLiteral("A&B=C"), QStringLiteral("uuid:host-udn"));
        speaker = arrive(2);
        select(speaker);
        start = fakeOf(speaker).requests().size();
    }
    void TearDown() override
    {
        // A test's expander captures its own locals by reference, and the manager is shared
        // between tests. Clearing it here keeps a later test from calling into a finished one.
        ZQUICPlaybackMenuManager::sharedInstance().setContainerExpander(nullptr);
        PlayerSpeakersTest::TearDown();
    }
    ZQUICPlaybackMenuManager::Items songs(int n)
    {
        ZQUICPlaybackMenuManager::Items items;
        // Numbering starts at 1, so songs(2) yields the ids 0$1$1 and 0$1$2. Only "%1" is a
        // placeholder for arg(); the dollar signs stay as they are.
        for (int i = 1; i <= n; ++i)
            items.append(song(QStringLiteral("0$1$%1").arg(i), QStringLiteral("Title %1").arg(i)));
        return items;
    }
    // The text after "?cmd=" of the last command called `name`.
    QString lastXml(const std::string &name)
    {
        const auto commands = sent(fakeOf(speaker), name);
        if (commands.isEmpty())
            return {};
        const QString text = commands.last().text;
        // The 5 skips "?cmd=" itself, leaving the XML as it was put on the wire, before any
        // parsing by the fake.
        return text.mid(text.indexOf(QStringLiteral("?cmd=")) + 5);
    }

    ZQUICPlaybackMenuManager &playback = ZQUICPlaybackMenuManager::sharedInstance();
    std::shared_ptr<ZQSpeaker> speaker;
    size_t start = 0;
};

TEST_F(PlaybackMenuManagerTest, TwelveLibrarySongsGoOutAsOnePlaylistCommandThenThePlayIsMarked)
{
    qm::test::NotificationRecorder played({kZQPlayActionDidSend});
    speaker->mixedMusicItem()->setMusicItem(song(QStringLiteral("now")));
    // The last argument is 4, yet the command is expected to carry all twelve songs in order,
    // beginning with the first.
    playback.playMusicItems(songs(12), ZQLibraryItemKind::Song, 4);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    const auto command = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    // Four header values, then five per song: 4 + 12 * 5 = 64. This is an assertion because the
    // slices below index by that layout; the last song takes positions 59 to 63.
    ASSERT_EQ(command.values.size(), 4 + 12 * 5);
    EXPECT_EQ(command.values.mid(0, 4), (QStringList{QStringLiteral("A%26B%3DC"), "0", "0", "12"}));
    for (int i = 0; i < 12; ++i) {
        const auto p = command.parameters.mid(4 + i * 5, 5);
        EXPECT_EQ(p[0], qMakePair(QStringLiteral("device_udn"), QStringLiteral("uuid:host-udn")));
        EXPECT_EQ(p[1], qMakePair(QStringLiteral("objectid"), QStringLiteral("0$1$%1").arg(i + 1)));
        // For title and artist the val attribute is the literal word "empty"; the real text
        // travels in the element's CDATA section, which is why the title is looked for in the raw
        // XML further down.
        EXPECT_EQ(p[2], qMakePair(QStringLiteral("songtitle"), QStringLiteral("empty")));
        EXPECT_EQ(p[3].first, QStringLiteral("thumbnail"));
        EXPECT_EQ(p[4], qMakePair(QStringLiteral("artist"), QStringLiteral("empty")));
    }
    EXPECT_TRUE(lastXml("SetPlaylistPlaybackControl").contains(QStringLiteral("<![CDATA[Title 12]]>")));
    EXPECT_EQ(speaker->musicItem()->playbackStatus(), 5);
    EXPECT_EQ(played.count(), 1);

    // Nothing to play: nothing sent, nothing marked.
    played.clear();
    playback.playMusicItems({}, ZQLibraryItemKind::Song, 0);
    // A notification could still be waiting in the main queue, so it gets its chance to arrive
    // before the count of zero is trusted.
    qm::test::pumpMainQueue();
    EXPECT_EQ(played.count(), 0);
}

// A road that cannot act says why, over the main window, and sends nothing.
TEST_F(PlaybackMenuManagerTest, WhenThisComputersSongsCannotBePlayedAToastSaysWhy)
{
    auto *main = make<QWidget>();
    main->resize(600, 400);
    // The main window is application-wide state and decides where toasts appear. It is set back to
    // null at the end so that it does not outlast this test.
    ZQMiniPopupController::setApplicationMainWindow(main);
    // Gives the text of the last toast found under the window, or an empty string when there is
    // none.
    auto toastText = [main] {
        QString text;
        for (auto *toast : main->findChildren<ZQToastPopup *>())
            text = toast->label()->text();
        return text;
    };
    const struct {
        const char *what;
        bool selected;
        const char *udn;
        const char *says;
    } cases[] = {
        {"no speaker selected", false, "uuid:host-udn", "No speaker is selected"},
        {"media server not started", true, "", "media server has not started"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Toasts left by the previous case go first, otherwise their text could answer for this
        // one. findChildren returns its own list, so deleting while looping over it is fine.
        for (auto *toast : main->findChildren<ZQToastPopup *>())
            delete toast;
        // Each case breaks one precondition alone: the first keeps a valid identifier without a
        // speaker, the second keeps the speaker but empties the identifier.
        local.source->setIdentifier(QString::fromLatin1(c.udn));
        if (c.selected)
            select(speaker);
        else
            select(std::shared_ptr<ZQMixedSpeakerListItem>());
        // Selecting sends requests of its own: let them arrive before counting.
        settleSends(speaker);
        const size_t before = fakeOf(speaker).requests().size();
        playback.playMusicItems(songs(2), ZQLibraryItemKind::Song, 0);
        playback.addMusicItemsToQueue(songs(2), local.source, QStringLiteral("0"), true);
        qm::test::pumpMainQueue();
        EXPECT_TRUE(toastText().contains(QLatin1String(c.says))) << toastText().toStdString();
        settleSends(speaker);
        // settleSends puts one marker request of its own on the wire, so two refused calls leave
        // the total at exactly one more than before.
        EXPECT_EQ(fakeOf(speaker).requests().size(), before + 1) << "nothing sent but the marker";
        EXPECT_FALSE(ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(c.selected ? speaker : nullptr).isEmpty());
    }
    // With both preconditions restored the reason must be empty, which is how the function reports
    // that playing is possible.
    local.source->setIdentifier(QStringLiteral("uuid:host-udn"));
    select(speaker);
    EXPECT_TRUE(ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker).isEmpty());
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

TEST_F(PlaybackMenuManagerTest, EscapingOfTitlesAndOfHostileTextsKeepsTheCommandWellFormed)
{
    EXPECT_EQ(ZQUICPlaybackMenuManager::encodeString(QStringLiteral("%=?&<")), QStringLiteral("%25%3D%3F%26%3C"));
    // Text that already looks encoded is encoded again: the "%" becomes "%25" and "26" follows,
    // giving "%2526". Replacing "%" after the other characters would instead damage their fresh
    // escapes, turning "%3D" into "%253D".
    EXPECT_EQ(ZQUICPlaybackMenuManager::encodeString(QStringLiteral("%26")), QStringLiteral("%2526"));
    EXPECT_EQ(ZQUICPlaybackMenuManager::encodeString(QString()), QString(""));
    // QString compares null and empty as equal, so the line above cannot tell them apart; this one
    // requires a non-null result for null input.
    EXPECT_FALSE(ZQUICPlaybackMenuManager::encodeString(QString()).isNull());

    // Each text aims at a different piece of XML syntax: the quote in the id could close an
    // attribute, and "]]>" in the title could end its CDATA section early. The artist is left
    // empty.
    auto hostile = song(QStringLiteral("id\"1"), QStringLiteral("a]]>b<c"), QString());
    hostile->setAlbumThumbnailResource(QStringLiteral("http://x/y?\"z\"=1"));
    auto plain = song(QStringLiteral("2"), QStringLiteral("%=?&<"), QStringLiteral("\"quoted\""));
    playback.playMusicItems({hostile, plain}, ZQLibraryItemKind::Song, 0);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    const QString xml = lastXml("SetPlaylistPlaybackControl");
    EXPECT_TRUE(xml.contains(QStringLiteral("<![CDATA[%25%3D%3F%26%3C]]>")));
    // No artist: an empty section.
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"artist\" val=\"empty\"><![CDATA[]]></p>")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("command.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An XML document allows a single root element, so the command is wrapped in one before it is
    // parsed. Closing the file afterwards flushes it for the child process.
    file.write((QStringLiteral("<root>") + xml + QStringLiteral("</root>")).toUtf8());
    file.close();
    qm::test::ChildProcess lint(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(std::chrono::seconds(10)));
    // With --noout, xmllint only parses and reports through its exit code; zero means the text is
    // well formed.
    EXPECT_EQ(lint.exitCode(), 0) << lint.standardError().toStdString();

    // Read back, the hostile values are what they were (after the five replacements).
    const auto command = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    // Positions 0 to 3 are the header and 4 is the first song's device_udn, so 5 is its objectid.
    EXPECT_EQ(command.parameters[5].second, QStringLiteral("id\"1"));
}

TEST_F(PlaybackMenuManagerTest, QueueRoadFollowsTheFlagAndThePlayIndex)
{
    auto now = song(QStringLiteral("now"));
    now->setPlayIndex(QStringLiteral("3"));
    speaker->mixedMusicItem()->setMusicItem(now);

    // With a play index set and the flag false, the songs go out as SetQueuelist. Its header has
    // five values, the last being the "5" passed here, so twelve songs make 5 + 12 * 5 = 65
    // values.
    playback.addMusicItemsToQueue(songs(12), local.source, QStringLiteral("5"), false);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetQueuelist"));
    const auto queue = sent(fakeOf(speaker), "SetQueuelist").last();
    EXPECT_EQ(queue.values.mid(0, 5), (QStringList{QStringLiteral("A%26B%3DC"), "12", "0", "12", "5"}));
    EXPECT_EQ(queue.values.size(), 5 + 12 * 5);

    // The same play index with the flag true takes the playlist command instead, with its
    // four-value header.
    playback.addMusicItemsToQueue(songs(2), local.source, QStringLiteral("5"), true);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    EXPECT_EQ(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last().values.mid(0, 4),
              (QStringList{QStringLiteral("A%26B%3DC"), "0", "0", "2"}));

    // Without a play index, even a false flag leads to the playlist command. An empty list is
    // still sent on this road, with a count of 0, whereas playMusicItems sends nothing for one.
    now->setPlayIndex(QString());
    qm::test::NotificationRecorder marks({kZQPlayActionDidSend});
    playback.addMusicItemsToQueue({}, local.source, QStringLiteral("5"), false);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", 2));
    const auto empty = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    EXPECT_EQ(empty.values, (QStringList{QStringLiteral("A%26B%3DC"), "0", "0", "0"}));
    qm::test::pumpMainQueue();
    EXPECT_EQ(marks.count(), 0) << "the queue road marks no play";

    // Another media server: nothing through the queue; played by the playlist road.
    auto server = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));
    const auto queues = sent(fakeOf(speaker), "SetQueuelist").size();
    playback.enQueueMusicItems(songs(2), speaker, server, QStringLiteral("0"));
    playback.enQueueMusicItemsToPlay(songs(2), speaker, server, QStringLiteral("0"));
    playback.playMusicItems(songs(2), ZQLibraryItemKind::Song, speaker, server, 0);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", 3));
    // The wait above ends at the third playlist command. Draining lets any surplus command arrive
    // too, so the exact counts below mean that the three calls produced one command between them.
    qm::test::drainQueues();
    EXPECT_EQ(sent(fakeOf(speaker), "SetQueuelist").size(), queues);
    EXPECT_EQ(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").size(), 3);
    const auto road = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    // Songs from another server carry just the server's identifier and the object id, two values
    // each instead of five: 4 + 2 * 2 = 8.
    EXPECT_EQ(road.values, (QStringList{"NAS", "0", "0", "2", "uuid:nas", "0$1$1", "uuid:nas", "0$1$2"}));
}

TEST_F(PlaybackMenuManagerTest, ContainersAreExpandedToTheirSongsAndNeverSentAsSongs)
{
    auto album = song(QStringLiteral("album-7"), QStringLiteral("An album"));
    album->setType(QStringLiteral("album"));
    // No expander is installed yet, so the album cannot be turned into songs, and its own id must
    // not go out in their place.
    playback.playMusicItems({album}, ZQLibraryItemKind::Album, 0);
    qm::test::drainQueues();
    EXPECT_TRUE(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").isEmpty()) << "no library: nothing sent";

    std::vector<std::pair<ZQLibraryItemKind, QString>> asked;
    playback.setContainerExpander([&](ZQLibraryItemKind kind, const std::shared_ptr<ZQMusicItem> &item) {
        asked.emplace_back(kind, item->mediaId());
        return songs(3);
    });
    playback.playMusicItems({album}, ZQLibraryItemKind::Album, 0);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    const auto command = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    // Position 3 of the header is the song count: one album went in and the expander returned
    // three songs.
    EXPECT_EQ(command.values[3], QStringLiteral("3"));
    EXPECT_FALSE(command.values.contains(QStringLiteral("album-7")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, ZQLibraryItemKind::Album);

    // A container inside a song list is expanded by its own type.
    auto genre = song(QStringLiteral("genre-1"));
    genre->setType(QStringLiteral("genre"));
    // This call takes no item kind, so the expander's kind has to come from the item's type. The
    // plain song stays as it is and the genre becomes three, four in all.
    playback.addMusicItemsToQueue({song(QStringLiteral("s")), genre}, local.source, QStringLiteral("0"), true);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", 2));
    EXPECT_EQ(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last().values[3], QStringLiteral("4"));
    EXPECT_EQ(asked.back().first, ZQLibraryItemKind::Genre);
}

TEST_F(PlaybackMenuManagerTest, SubmenuListsEveryOtherEntryWithItsIcon)
{
    const auto second = arrive(3);
    const auto third = arrive(4);
    third->setName(QStringLiteral("Den & Hall"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A QImage made from a size has undefined pixels until it is filled.
    icon.fill(Qt::red);
    second->setNameIcon(icon);
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QStringLiteral("127.0.0.9"));
    const auto groupMain = ZQSpeaker::speakerWithInfo(info);
    groupMain->setName(QStringLiteral("Group main"));
    const auto group = ZQSpeakerGroup::initWithMainSpeaker(groupMain, 2);
    manager.addItemWithGroup(group);
    // The list fills asynchronously. Four entries are the three speakers that arrived plus the
    // group, and the submenu must not be built before all are there.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return manager.speakerItemsList()->size() == 4; }));

    QObject target;
    int chosen = 0;
    auto entries = playback.menuSpeakersListWithTarget(&target, [&](QAction *) { ++chosen; });
    QStringList titles;
    for (QAction *entry : entries)
        titles << entry->text();
    // Four entries less the selected speaker, which is not offered as a target for itself.
    EXPECT_EQ(titles.size(), 3);
    EXPECT_FALSE(titles.contains(speaker->name()));
    EXPECT_TRUE(titles.contains(second->name()));
    // Plain text in a menu: the "&" is doubled so that it shows and underlines nothing.
    EXPECT_TRUE(titles.contains(QStringLiteral("Den && Hall")));
    for (QAction *entry : entries) {
        // Each action carries its list item as data, so a handler given only the action can tell
        // which entry was chosen.
        const auto item = entry->data().value<std::shared_ptr<ZQMixedSpeakerListItem>>();
        ASSERT_TRUE(item);
        if (item->speaker() == second) {
            EXPECT_FALSE(entry->icon().isNull());
        }
        EXPECT_TRUE(entry->shortcut().isEmpty());
    }
    entries.first()->trigger();
    EXPECT_EQ(chosen, 1);

    select(std::shared_ptr<ZQMixedSpeakerListItem>());
    QMenu menu;
    menu.addAction(QStringLiteral("stale"));
    playback.reloadMenuSpeakersForMenuItem(&menu, &target, {});
    // With nothing selected no entry is left out, so all four appear. A count of five would mean
    // the stale action survived the reload.
    EXPECT_EQ(menu.actions().size(), 4);
}

} // namespace
