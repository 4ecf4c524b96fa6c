// The default player and the input players on a fake speaker with a fake clock: the play-time
// clock, seeking, play/pause, previous, the button table, the queue pop-over and its sizes, drops,
// the Group/Surround rule, the input players' texts, the images they name and renders.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Archive.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Images.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQGroupSurroundRule.h"
#include "ui/player/ZQInputPlayers.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Gives each test a selected speaker on Wi-Fi, a 1200 by 420 window and a players manager. The
// speaker's input and the source passed to show() decide which player the manager hands out. Tests
// change the speaker or its item, call show() and then drive the player directly, pumping the main
// queue to let queued work land.
class DefaultPlayerTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // The registry is filled before the manager is built on its address. It is also declared
        // ahead of players, so it is destroyed after the manager.
        registerShellClasses(classes);
        speaker = arrive(2);
        select(speaker);
        // Wi-Fi input leads to the default player; the tests of the input players replace it
        // through setInput().
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
        window = make<QWidget>();
        window->resize(1200, 420);
        players = std::make_unique<ZQPlayersManager>(&classes);
    }
    void TearDown() override
    {
        // The manager and its player go first, before the base fixture takes down its own part.
        players.reset();
        PlayerSpeakersTest::TearDown();
    }
    // Gets the player for the source, puts its view along the window's lower edge (324 + 96 = 420)
    // and runs events and the main queue so that its first updates are applied. The result is null
    // when the manager's player is not a P. The pointer is the manager's: a later show() may
    // replace the player, so do not use an old one after it.
    template<class P = ZQDefaultPlayerViewController>
    P *show(const std::shared_ptr<ZQSource> &source = nullptr)
    {
        auto *player = dynamic_cast<P *>(players->playerForSource(source));
        if (!player)
            return nullptr;
        processEvents(); // the old player goes
        player->view()->setParent(window);
        player->view()->setGeometry(0, 324, 1200, 96);
        window->show();
        qm::test::pumpMainQueue();
        return player;
    }
    void setInput(const std::shared_ptr<ZQSpeakerSource> &input) { speaker->setConnectionSource(input); }
    // Makes song m1 and stores it as the speaker's current item without telling the player, so
    // callers pass the result to setCurrentMusicItem() themselves. Player and speaker then share
    // one object, and what the clock writes can be read from speaker->musicItem(). Status 0 is
    // playing and shows the pause image; status 2 is paused. Length and playtime are in seconds.
    std::shared_ptr<ZQMusicItem> playing(int status, double length, double playtime)
    {
        auto item = song(QStringLiteral("m1"));
        item->setPlaybackStatus(status);
        item->setLength(length);
        item->setPlaytime(playtime);
        speaker->mixedMusicItem()->setMusicItem(item);
        return item;
    }

    ZQShellClassRegistry classes;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQSpeaker> speaker;
    QWidget *window = nullptr;
};

TEST_F(DefaultPlayerTest, ClockAdvancesEachSecondAndStopsAtTheEndOnThePlayImage)
{
    qm::test::FakeClock clock;
    auto *player = show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    ASSERT_TRUE(player);
    player->setCurrentMusicItem(playing(0, 100, 10));
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->playPauseBtn()), QStringLiteral("status_ic_pause"));
    // One second at a time, with the main queue pumped after each, so that every tick's work is
    // done before the next: 10 + 3 = 13.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1000ms);
        qm::test::pumpMainQueue();
    }
    EXPECT_EQ(player->timeBar()->floatValue(), 13.f);
    EXPECT_EQ(player->playtime()->text(), QStringLiteral("00:00:13"));
    // The clock moves the item's own position along with the bar and the label.
    EXPECT_EQ(speaker->musicItem()->playtime(), 13);
    EXPECT_EQ(player->songLength()->text(), QStringLiteral("00:01:40"));

    // A report restarts the rhythm from its position; at the maximum the clock stops.
    player->updatePlaytime(99);
    clock.advance(1000ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(player->timeBar()->floatValue(), 100.f);
    // The bar reached 100 with the last tick, 99 + 1. One more second is allowed before the stop
    // is checked.
    clock.advance(1000ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->playPauseBtn()), QStringLiteral("status_ic_play"));
    EXPECT_FALSE(player->timerRunning());
    // Reaching the end changes the display alone, so the image can say play while the item still
    // says playing. Code that needs the speaker's real state has to read the status, not the
    // image.
    EXPECT_EQ(speaker->musicItem()->playbackStatus(), 0) << "the item's status is left alone";

    // Length 0 keeps the maximum; status 5 stops the clock and keeps the image.
    auto zero = song(QStringLiteral("m2"));
    zero->setPlaybackStatus(5);
    player->setCurrentMusicItem(zero);
    EXPECT_EQ(player->timeBar()->maxValue(), 100);
    EXPECT_FALSE(player->timerRunning());
}

// A live station has no length: no time bar and no 00:00:00 times, no clock counting to the last
// song's end; the next song with a length shows them again.
TEST_F(DefaultPlayerTest, AStreamWithoutALengthShowsNoTimeBarUntilASongHasOne)
{
    qm::test::FakeClock clock;
    auto *player = show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    ASSERT_TRUE(player);
    // One visible part is enough to count as shown, so the negative checks need the bar and both
    // labels hidden, while the positive checks ask for each of the three.
    const auto timeShown = [&] {
        return player->timeBar()->isVisible() || player->playtime()->isVisible() || player->songLength()->isVisible();
    };
    player->setCurrentMusicItem(playing(0, 100, 10));
    EXPECT_TRUE(player->timeBar()->isVisible() && player->playtime()->isVisible() && player->songLength()->isVisible());

    auto station = song(QStringLiteral("live"));
    station->setStreamType(1);
    station->setPlaybackStatus(0);
    // 150 lies beyond the maximum of 100 left by the last song. A clock still running against that
    // maximum would end at once and switch to the play image, which the checks after three seconds
    // would catch.
    station->setPlaytime(150);
    speaker->mixedMusicItem()->setMusicItem(station);
    player->setCurrentMusicItem(station);
    EXPECT_FALSE(timeShown()) << "a live station shows a time bar";
    clock.advance(3000ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(station->playtime(), 150) << "the clock counted a stream without a length";
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->playPauseBtn()), QStringLiteral("status_ic_pause"))
        << "the clock ended a live station at the last song's length";
    // Its next reports, still without a length, keep it so.
    player->setCurrentMusicItem(station);
    EXPECT_FALSE(timeShown());

    player->setCurrentMusicItem(playing(0, 120, 5));
    EXPECT_TRUE(player->timeBar()->isVisible() && player->playtime()->isVisible() && player->songLength()->isVisible());
    EXPECT_EQ(player->timeBar()->maxValue(), 120);
    EXPECT_EQ(player->songLength()->text(), QStringLiteral("00:02:00"));
    // A report of the same song without its length keeps the bar.
    auto again = song(QStringLiteral("m1"));
    again->setPlaybackStatus(0);
    player->setCurrentMusicItem(again);
    // This item has the same id, m1, as the song on show. The station had another id, so its
    // missing length hid the bar; here the known maximum of 120 stays.
    EXPECT_TRUE(player->timeBar()->isVisible());
    EXPECT_EQ(player->timeBar()->maxValue(), 120);
}

TEST_F(DefaultPlayerTest, APlayerDestroyedWithSendsPendingAndItsClockRunningLeavesNothingBehind)
{
    qm::test::FakeClock clock;
    qm::test::RecordingPlayerDelegate delegate;
    // Built directly and not through the manager, so that reset() below destroys it at a known
    // moment while its work is still pending.
    auto player = std::make_unique<ZQDefaultPlayerViewController>();
    player->setup();
    player->setPlayerDelegate(&delegate);
    player->setVolumeMaximum(30);
    player->setCurrentMusicItem(playing(0, 100, 10));
    ASSERT_TRUE(player->timerRunning());
    player->volumeControl()->setFloatValue(7);
    player->changeVolumeAction();
    player->muteBtn()->click();
    // Without these two checks the test could pass with nothing pending, and so prove nothing
    // about what the destructor cancels.
    ASSERT_TRUE(player->volumeSendPending());
    ASSERT_TRUE(player->muteSendPending());
    // The counts are compared before and after, so commands sent earlier do not matter.
    const auto mutes = sent(fakeOf(speaker), "SetMute").size();
    const auto volumes = sent(fakeOf(speaker), "SetVolume").size();
    player.reset();
    // One and a half seconds cover a tick of the one-second clock. Both queues are then emptied,
    // so that anything that outlived the player would have arrived before the checks.
    clock.advance(1500ms);
    qm::test::pumpMainQueue();
    qm::test::drainQueues();
    EXPECT_TRUE(delegate.levels.empty()) << "the pending volume send went with its player";
    EXPECT_EQ(sent(fakeOf(speaker), "SetMute").size(), mutes) << "nor did the mute send go out";
    EXPECT_EQ(sent(fakeOf(speaker), "SetVolume").size(), volumes);
    EXPECT_EQ(speaker->musicItem()->playtime(), 10) << "the clock stopped with its player";
}

TEST_F(DefaultPlayerTest, SeekPlayPauseAndPreviousReachTheFake)
{
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    auto *player = show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    player->setCurrentMusicItem(playing(0, 300, 10));
    // The two values lie either side of the rounding point: 61.5 goes up to 62 and 61.49 down to
    // 61. The label must show the same whole second that is sent, or the display would jump when
    // the speaker reports back.
    for (const auto &[value, sentText, label] :
         std::vector<std::tuple<float, const char *, const char *>>{{61.5f, "62", "00:01:02"}, {61.49f, "61", "00:01:01"}}) {
        player->timeBar()->setFloatValue(value);
        player->changeTimeBarAction();
        EXPECT_EQ(player->playtime()->text(), QLatin1String(label));
        EXPECT_TRUE(player->blockViewOnPlayer()->isVisible());
        // While a seek is under way the blocking view covers the player except for its rightmost
        // 220 points, here 980 of 1200.
        EXPECT_EQ(player->blockViewOnPlayer()->geometry(), QRect(0, 0, 1200 - 220, 96));
        // The command leaves asynchronously. Looking at the last seek's value, and not at the
        // number of seeks, keeps the first pass from satisfying the second.
        ASSERT_TRUE(qm::test::pumpUntil([&] {
            const auto seeks = sent(fake, "SetMusicPlayTime");
            return !seeks.isEmpty() && seeks.last().values == QStringList{QLatin1String(sentText)};
        }));
    }

    qm::test::NotificationRecorder played({kZQPlayActionDidSend});
    player->setCurrentMusicItem(playing(0, 300, 10));
    // The button acts on the item's status: 0 is playing, so the press sends pause; with status 2
    // below it sends play.
    player->playPauseBtnAction();
    ASSERT_TRUE(waitSent(fake, "SetPlaybackControl"));
    EXPECT_EQ(sent(fake, "SetPlaybackControl").last().values, QStringList{"pause"});
    EXPECT_EQ(played.count(), 1);
    player->setCurrentMusicItem(playing(2, 300, 10));
    player->playPauseBtnAction();
    // The pause command is still in the fake's list, so the wait is for a second one; otherwise
    // the check could read the old command.
    ASSERT_TRUE(waitSent(fake, "SetPlaybackControl", 2));
    EXPECT_EQ(sent(fake, "SetPlaybackControl").last().values, QStringList{"play"});

    // The computer's library: the trick mode; a service: its own command.
    player->previousSongBtnAction();
    ASSERT_TRUE(waitSent(fake, "SetTrickMode"));
    EXPECT_EQ(sent(fake, "SetTrickMode").last().values, QStringList{"previous"});
    speaker->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("Deezer"), QStringLiteral("Deezer")));
    player->previousSongBtnAction();
    EXPECT_TRUE(waitSent(fake, "SetPreviousTrack"));
}

TEST_F(DefaultPlayerTest, ButtonTableByItem)
{
    auto *player = show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    struct Row
    {
        int streamType;
        QString cpname;
        bool repeat, shuffle, previous, queue;
        int mute;
    };
    // Stream type 1 hides all four buttons and gives the mute constraint 13. With type 0 the
    // provider's name decides: an unlisted one keeps everything, Spotify keeps previous alone, and
    // the last two lose all four. Their mute constraint is 57 in each case, so it follows the
    // stream type here and not the number of buttons.
    const std::vector<Row> rows = {
        {1, "TuneIn", false, false, false, false, 13},
        {0, "other", true, true, true, true, 57},
        {0, "Spotify", false, false, true, false, 57},
        {0, "8tracks", false, false, false, false, 57},
        {0, "Wisp Music", false, false, false, false, 57},
    };
    for (const Row &row : rows) {
        // The provider's name is part of the id, so each row counts as a new song.
        auto item = song(QStringLiteral("x") + row.cpname);
        item->setStreamType(row.streamType);
        item->setCpname(row.cpname);
        item->setRepeatMode(2);
        item->setShuffleMode(1);
        player->setCurrentMusicItem(item);
        // isHidden() reads the button's own flag, so the answer does not depend on whether its
        // parents are shown.
        EXPECT_EQ(!player->repeatBtn()->isHidden(), row.repeat) << row.cpname.toStdString();
        EXPECT_EQ(!player->shuffleBtn()->isHidden(), row.shuffle) << row.cpname.toStdString();
        EXPECT_EQ(!player->previousSongBtn()->isHidden(), row.previous) << row.cpname.toStdString();
        EXPECT_EQ(!player->playlistBtn()->isHidden(), row.queue) << row.cpname.toStdString();
        EXPECT_FALSE(player->nextSongBtn()->isHidden());
        EXPECT_EQ(player->muteConstraint(), row.mute) << row.cpname.toStdString();
    }
    // The last row hides both buttons, yet their images still stand for repeat mode 2 and shuffle
    // mode 1, which every row sets.
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QStringLiteral("status_ic_once_on"));
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->shuffleBtn()), QStringLiteral("status_ic_shuffle_on"));
}

TEST_F(DefaultPlayerTest, QueuePopoverSizesFillsFromTheSpeakerAndCentresThePlayingRow)
{
    // The window is 60 high plus 33 for each row: 60 + 9 * 33 = 357 and 60 + 10 * 33 = 390. An
    // empty queue is as high as one row, 93. The content is 22 less than the window in each case.
    // The pop-over below holds 12 rows and still measures 390, so growth stops at ten rows.
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(0, false).windowHeight, 93);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(0, false).contentHeight, 71);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(9, false).windowHeight, 357);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(9, false).contentHeight, 335);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(10, false).windowHeight, 390);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueFrameForRows(10, false).contentHeight, 368);
    // The arguments are the row's top, its height and the visible height. Row 10 has its middle at
    // 330 + 16.5 = 346.5, and half of 200 taken off gives 246.5. Row 1 would come to -50.5, and
    // the offset stops at 0 so that the table does not scroll above its first row.
    EXPECT_DOUBLE_EQ(ZQDefaultPlayerViewController::centredOffset(10 * 33, 33, 200), 246.5);
    EXPECT_DOUBLE_EQ(ZQDefaultPlayerViewController::centredOffset(1 * 33, 33, 200), 0);
    EXPECT_EQ(ZQDefaultPlayerViewController::queueHeaderText(12), qm::localized("Queue") + QStringLiteral(" (12)"));

    // Opening the pop-over fills it from the speaker's queue.
    QList<std::shared_ptr<ZQMusicItem>> queue;
    for (int i = 0; i < 12; ++i)
        queue.append(song(QStringLiteral("q%1").arg(i), QStringLiteral("Queued %1").arg(i)));
    speaker->queuelist()->setItems(queue);
    auto *player = show(local.source);
    ASSERT_TRUE(player);
    // Row 10 is made the playing one because it lies far enough down for a positive offset, which
    // row 1 would not give.
    player->setCurrentMusicItem(queue[10]);
    // The action goes by the button's checked state, so the state is set first: checked opens the
    // pop-over, and unchecked at the end of the test closes it.
    player->playlistBtn()->setChecked(true);
    player->playlistBtnAction();
    qm::test::pumpMainQueue();
    ASSERT_TRUE(player->playlistPopover());
    EXPECT_TRUE(player->playlistPopover()->isShown());
    EXPECT_EQ(player->currentPlaylist().size(), 12);
    EXPECT_EQ(player->headerTableViewLabel()->text(), ZQDefaultPlayerViewController::queueHeaderText(12));
    EXPECT_EQ(player->playlistView()->height(), 390);
    EXPECT_EQ(player->playlistView()->width(), 330);
    EXPECT_GT(player->lastCentredOffset(), 0);
    // The table's rows come from the queue; the playing row's cell is marked, the others not.
    ZQCustomMenuTableView *table = player->playlistTableView();
    EXPECT_EQ(table->numberOfRows(), 12);
    EXPECT_EQ(table->rowHeight(5), 33);
    auto *cell = static_cast<ZQCustomImageWithDescriptionsTextCellView *>(player->tableViewViewForTableColumn(table, nullptr, 10));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->objectName(), QStringLiteral("kZQPlaylistsTableCellID"));
    EXPECT_EQ(cell->textView()->text(), QStringLiteral("Queued 10"));
    EXPECT_EQ(cell->rightTextView()->text(), QStringLiteral("Artist"));
    EXPECT_TRUE(cell->isPlaying());
    // Asking for row 3 refills the same cell object, so cell now describes row 3. A reused cell
    // must have its playing mark cleared as well as set, and a caller has to read what it needs
    // before asking for another row.
    player->tableViewViewForTableColumn(table, nullptr, 3);
    EXPECT_FALSE(cell->isPlaying());
    const QImage queueImage = qm::test::renderImage(player->playlistView());
    qm::test::renderToPng(player->playlistPopover(), QStringLiteral("player_queue_popover"));
    // The rows are drawn: the light title and artist stand out from the row's dark ground (the
    // light text once lay on light rows). The first two rows, for both row images.
    for (int row : {table->rowAt(0), table->rowAt(0) + 1}) {
        // rowAt(0) is the first row in view and need not be row 0, since the table was scrolled
        // towards the playing row. Two neighbours are taken because the row images alternate.
        SCOPED_TRACE(row);
        // The row's rectangle is in the viewport's coordinates, while the image was rendered from
        // the whole playlist view, so it is moved by the viewport's position there.
        const QRect rect = table->rectOfRow(row).translated(table->viewport()->mapTo(player->playlistView(), QPoint()));
        // A pixel just inside the row's corner, clear of the text, stands for the ground colour.
        const int ground = qGray(queueImage.pixel(rect.left() + 2, rect.top() + 2));
        EXPECT_LT(ground, 80) << "a dark row";
        int light = 0;
        // A pixel counts as light when it is more than 60 grey levels above the ground. Text close
        // to the ground's colour would give almost none, and more than 30 are asked for.
        for (int x = rect.left(); x < rect.right(); ++x)
            for (int y = rect.top(); y < rect.bottom(); ++y)
                light += qGray(queueImage.pixel(x, y)) > ground + 60 ? 1 : 0;
        EXPECT_GT(light, 30) << "the row's title and artist";
    }

    // Row 3 double-clicked plays the library's song at that index.
    table->selectRowIndexes({3}, false);
    // The double-click action is called by hand after the selection; q3 in the command shows that
    // the selected row decides the song.
    table->doubleAction()(table);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    const auto command = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    EXPECT_EQ(command.values[3], QStringLiteral("1"));
    EXPECT_EQ(command.parameters[5].second, QStringLiteral("q3"));

    player->playlistBtn()->setChecked(false);
    player->playlistBtnAction();
    EXPECT_FALSE(player->playlistPopover()->isShown());
}

TEST_F(DefaultPlayerTest, DropsPlayTheFirstArchivedItemAndRefuseForeignData)
{
    auto *player = show(local.source);
    ZQMusicItem::registerArchiveClasses();
    auto a = song(QStringLiteral("d1"));
    a->setCpname(ZQSourceIDMyMac);
    const QByteArray one = qm::Archive::archivedData(qm::ArchiveValue(a));
    EXPECT_TRUE(player->concludeDrop(one));
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    EXPECT_EQ(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last().parameters[5].second, QStringLiteral("d1"));

    auto b = song(QStringLiteral("d2")), c = song(QStringLiteral("d3"));
    b->setCpname(ZQSourceIDMyMac);
    // The order is b, a, c, so the first item is d2. The earlier drop sent d1, so finding d2 shows
    // both that the first of the list is played and that the command is the new one.
    const QByteArray three = qm::Archive::archivedData(qm::ArchiveValue(QList<std::shared_ptr<ZQMusicItem>>{b, a, c}));
    EXPECT_TRUE(player->concludeDrop(three));
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", 2));
    const auto last = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    EXPECT_EQ(last.values[3], QStringLiteral("1"));
    EXPECT_EQ(last.parameters[5].second, QStringLiteral("d2"));

    // Bytes that are no archive must make the drop fail instead of starting something.
    EXPECT_FALSE(player->concludeDrop(QByteArray("\x01\x02random bytes")));
    // Only the private type, only from inside the process.
    QMimeData foreign;
    foreign.setText(QStringLiteral("d1"));
    // Plain text does not carry the private type, so it is refused although its source is a widget
    // of this process.
    EXPECT_FALSE(qm::ui::acceptsDropFromInside(player->view(), &foreign, qm::ui::generalDragMimeType()));
    QMimeData ours;
    ours.setData(qm::ui::generalDragMimeType(), one);
    // Here the type is right but the source is null, which is what Qt reports for a drag that
    // started in another application. Both conditions have to hold.
    EXPECT_FALSE(qm::ui::acceptsDropFromInside(nullptr, &ours, qm::ui::generalDragMimeType()));
    EXPECT_TRUE(player->view()->acceptDrops());
}

TEST_F(DefaultPlayerTest, GroupSurroundRuleOverFixtures)
{
    using F = ZQGroupSurroundFacts;
    using Input = F::Input;
    // The facts are taken by value, so each case below can copy an earlier one and change a single
    // field without disturbing it.
    const auto rule = [](F f) { return ZQGroupSurroundRule::buttons(f); };
    F alone;
    alone.hasSelectedSpeaker = true;
    alone.ownType = 1;
    // Alone in the list, the speaker has nothing to be grouped with, so neither button is shown.
    alone.aloneInList = true;
    auto b = rule(alone);
    EXPECT_FALSE(b.groupShown);
    EXPECT_FALSE(b.surroundShown);

    F freeHts = alone;
    // A home theatre that can still be added is enough to offer Group, even to a speaker alone in
    // the list.
    freeHts.hasAddableHomeTheatre = true;
    b = rule(freeHts);
    EXPECT_TRUE(b.groupShown);
    EXPECT_FALSE(b.surroundShown);

    F tvInGroup;
    tvInGroup.hasSelectedSpeaker = true;
    tvInGroup.ownType = 1;
    tvInGroup.others = 2;
    // Two other speakers are there, but with this input and no group yet both buttons stay hidden.
    // Being in a group whose status is 0 brings them back, titled for editing and for ungrouping.
    tvInGroup.input = Input::TvOrBluetooth;
    b = rule(tvInGroup);
    EXPECT_FALSE(b.groupShown);
    EXPECT_FALSE(b.surroundShown);
    tvInGroup.inGroup = true;
    tvInGroup.groupStatus = 0;
    b = rule(tvInGroup);
    EXPECT_TRUE(b.groupShown);
    EXPECT_TRUE(b.surroundShown);
    EXPECT_EQ(b.groupTitleKey, QStringLiteral("COM_SID_EDIT"));
    EXPECT_EQ(b.surroundTitleKey, QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK"));

    F surround = tvInGroup;
    // Main mode 2 changes the first button's title from edit to set up and leaves it visible.
    surround.groupMainMode = 2;
    b = rule(surround);
    EXPECT_TRUE(b.groupShown);
    EXPECT_EQ(b.groupTitleKey, QStringLiteral("COM_STR_SETUP"));
    F forming = tvInGroup;
    // Status 1, a group still being formed, hides both buttons although the speaker is in the
    // group, so neither can be pressed halfway through.
    forming.groupStatus = 1;
    b = rule(forming);
    EXPECT_FALSE(b.groupShown);
    EXPECT_FALSE(b.surroundShown);

    F coaxial;
    coaxial.hasSelectedSpeaker = true;
    coaxial.ownType = 3;
    coaxial.others = 2;
    // This input, unlike TV or Bluetooth, does not keep an ungrouped speaker from being offered
    // Group.
    coaxial.input = Input::Coaxial;
    b = rule(coaxial);
    EXPECT_TRUE(b.groupShown);
    EXPECT_FALSE(b.surroundShown);
    EXPECT_EQ(b.groupTitleKey, QStringLiteral("COM_SID_GROUP"));

    F soundbar;
    soundbar.hasSelectedSpeaker = true;
    soundbar.ownType = 2;
    // Type 2 with three others is offered Surround. An excluded model loses Surround and keeps
    // Group.
    soundbar.others = 3;
    b = rule(soundbar);
    EXPECT_TRUE(b.surroundShown);
    soundbar.excludedModel = true;
    b = rule(soundbar);
    EXPECT_FALSE(b.surroundShown);
    EXPECT_TRUE(b.groupShown);
    soundbar.excludedModel = false;
    soundbar.others = 2;
    // Of the two others one is itself of type 2, which leaves 2 - 1 = 1 speaker that could serve,
    // and one is too few.
    soundbar.othersOfType2 = 1;
    EXPECT_FALSE(rule(soundbar).surroundShown) << "a soundbar with one other speaker has no surround";

    // The second argument is the present state of the buttons. Default facts have no selected
    // speaker, so that state must come back unchanged and the buttons do not flicker between
    // selections.
    ZQGroupSurroundButtons current{false, true, "k1", "k2"};
    EXPECT_EQ(ZQGroupSurroundRule::buttons(F{}, current), current) << "no selected speaker changes nothing";
    EXPECT_FALSE(ZQGroupSurroundRule::excludedSoundbarModel().isEmpty());
}

TEST_F(DefaultPlayerTest, UngroupOfASurroundGroupOnlyWarns)
{
    const auto sub = arrive(3);
    auto *player = show(nullptr);
    qm::test::NotificationRecorder warnings({QStringLiteral("Surroundexitwarning")});
    auto group = ZQSpeakerGroup::initWithMainSpeaker(speaker, 2);
    group->addSubSpeaker(sub);
    // Group mode 2 is the surround group, for which the press may do no more than post the
    // warning.
    speaker->setGroupMode(2);
    const auto entry = ZQMixedSpeakerListItem::initWithGroup(group);
    manager.setSelectedSpeakerListItem(entry);
    // The selection is applied later and not inside the setter, so the test waits until the
    // manager reports the new entry; a press before that would act on the old one.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return manager.selectedSpeakerListItem() == entry; }));
    // The title key is set by hand, so the press is made on an ungroup button whatever the rule
    // would choose for this group.
    ZQDefaultPlayerViewController::setButtonTitle(player->surroundBtn(), QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK"));
    const size_t before = fakeOf(speaker).requests().size();
    player->surroundBtnAction();
    qm::test::pumpMainQueue();
    EXPECT_EQ(warnings.count(), 1);
    // The queues are emptied before the absence of a command is checked; otherwise one still on
    // its way would go unnoticed.
    qm::test::drainQueues();
    EXPECT_TRUE(sent(fakeOf(speaker), "SetUngroup").isEmpty());
    EXPECT_GE(fakeOf(speaker).requests().size(), before);
}

TEST_F(DefaultPlayerTest, UngroupOfAPlainGroupReachesTheSpeakersAndRetitles)
{
    const auto sub = arrive(3);
    auto *player = show(nullptr);
    // The main speaker is added with an empty address and the other with the main speaker's IP
    // address. Both calls carry the main speaker's MAC address, which ties the two to one group.
    auto group = groups.addSpeaker(speaker, QString(), speaker->realMacAddress(), 2);
    groups.addSpeaker(sub, speaker->ipAddress(), speaker->realMacAddress(), 2);
    group->setStatus(ZQSpeakerGroup::Complete);
    // Mode 1 is a plain group, where the test before this one uses 2, so the press ungroups at
    // once and posts no warning.
    speaker->setGroupMode(1);
    // Linked beforehand, so that the check below can see the ungrouping undo it.
    sub->setIsSpeakerVolumeLinkedToGroupVolume(true);
    const auto entry = ZQMixedSpeakerListItem::initWithGroup(group);
    manager.setSelectedSpeakerListItem(entry);
    ASSERT_TRUE(qm::test::pumpUntil([&] { return manager.selectedSpeakerListItem() == entry; }));
    qm::test::NotificationRecorder warnings({QStringLiteral("Surroundexitwarning")});
    ZQDefaultPlayerViewController::setButtonTitle(player->groupBtn(), QStringLiteral("COM_SID_EDIT"));
    ZQDefaultPlayerViewController::setButtonTitle(player->surroundBtn(), QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK"));
    player->surroundBtnAction();
    // Each speaker has its own fake and must get the command itself; sending it to the main
    // speaker alone would not pass.
    EXPECT_TRUE(fakeOf(speaker).waitForCommand("SetUngroup"));
    EXPECT_TRUE(fakeOf(sub).waitForCommand("SetUngroup"));
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_FALSE(sub->isSpeakerVolumeLinkedToGroupVolume()) << "members stop following the group volume";
    // The title keys go back to those of an ungrouped speaker as part of the press, without a new
    // selection or report.
    EXPECT_EQ(player->groupBtn()->property("titleKey").toString(), QStringLiteral("COM_SID_GROUP"));
    EXPECT_EQ(player->surroundBtn()->property("titleKey").toString(), QStringLiteral("HTS_OSD_SURROUND"));
}

TEST_F(DefaultPlayerTest, InputPlayersShowTheirInput)
{
    struct Row
    {
        std::shared_ptr<ZQSpeakerSource> input;
        QString sourceLine;
        QString icon;
        bool surround;
    };
    auto avTv = std::make_shared<ZQAVSpeakerSource>();
    avTv->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    // A plain source with a blank text has no name to show, so the player falls back to "No
    // Source". Its icon is left empty in the table and is not checked.
    auto blankTv = std::make_shared<ZQSpeakerSource>();
    blankTv->setFunctionMode(QStringLiteral("bt"));
    blankTv->setText(QStringLiteral(" "));
    auto bt = std::make_shared<ZQBluetoothSpeakerSource>();
    bt->setText(QStringLiteral(" "));
    auto optical = std::make_shared<ZQDinSpeakerSource>();
    optical->setFunctionMode(QStringLiteral("optical"));
    auto soundbarOptical = std::make_shared<ZQDinSpeakerSource>();
    soundbarOptical->setFunctionMode(QStringLiteral("optical"));
    // The same function mode gives another line and icon on a soundbar: D.IN in place of optical.
    soundbarOptical->setZQSoundBar(true);
    auto soundShare = std::make_shared<ZQTvSpeakerSource>();
    // A single space counts as no text, so the line shows the input's own localised name.
    soundShare->setText(QStringLiteral(" "));
    const std::vector<Row> rows = {
        {blankTv, qm::localized("No Source"), QString(), true},
        {soundShare, qm::localized("COM_TV_SID_TV_SOUND_CONNECT"), "icon_s_others_tv", false},
        {bt, qm::localized("COM_SID_BLUETOOTH_KR_ENG"), "icon_s_others_bluetooth", false},
        {optical, qm::localized("HTS_SID_NON_OPTICAL"), "icon_s_others_optical", false},
        {soundbarOptical, qm::localized("HTS_SID_NON_D_IN"), "icon_s_others_din", true},
    };
    for (const Row &row : rows) {
        setInput(row.input);
        auto *player = show(nullptr);
        ASSERT_TRUE(player) << row.input->functionMode().toStdString();
        EXPECT_EQ(player->sourcename()->text(), row.sourceLine) << row.input->functionMode().toStdString();
        // An empty icon means that none is checked for the row. In the same way surround = false
        // asks for a hidden button, while true checks nothing.
        if (!row.icon.isEmpty()) {
            EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->otherSourceThumbnail()), row.icon);
        }
        if (!row.surround) {
            EXPECT_TRUE(player->surroundBtn()->isHidden()) << row.input->functionMode().toStdString();
        }
        EXPECT_TRUE(player->playPauseBtn()->isHidden());
        // Hiding the busy indicator would normally bring the play/pause button back; a player that
        // has none must stay without it.
        player->showLoaderOnPlayPauseBtn();
        player->hideLoaderOnPlayPauseBtn();
        EXPECT_TRUE(player->playPauseBtn()->isHidden()) << "stays hidden after the busy indicator";
    }

    // AV home theatre: group mode 1 shows Surround; AUX by connection state.
    auto hts = std::make_shared<ZQAVSpeakerSource>();
    hts->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    hts->setDeviceType(4);
    setInput(hts);
    speaker->setGroupMode(1);
    auto *tv = show(nullptr);
    EXPECT_FALSE(tv->groupBtn()->isHidden());
    EXPECT_FALSE(tv->surroundBtn()->isHidden());
    speaker->setGroupMode(0);
    // The player is fetched again after the group mode changes, so the buttons are read from a
    // player set up under the new mode.
    tv = show(nullptr);
    EXPECT_TRUE(tv->surroundBtn()->isHidden());
    // Status 1 alone reads as connected; 2 gets the same text as 0.
    for (const auto &[status, key] : std::vector<std::pair<int, const char *>>{
             {1, "COM_SID_CONNECTED"}, {0, "COM_SID_NOT_CONNECTED_KR_NOT"}, {2, "COM_SID_NOT_CONNECTED_KR_NOT"}}) {
        auto aux = std::make_shared<ZQAuxSpeakerSource>();
        aux->setFunctionMode(QStringLiteral("aux"));
        aux->setConnectionStatus(status);
        setInput(aux);
        auto *player = show(nullptr);
        EXPECT_EQ(player->className(), QStringLiteral("ZQAuxPlayerViewController"));
        EXPECT_EQ(player->songsTitle()->text(), qm::localized(key));
        // Queue pages and seeks change nothing here.
        player->updatePlaylist({song("z")}, 0, 1);
        player->changeTimeBarAction();
        EXPECT_TRUE(player->currentPlaylist().isEmpty());
    }
}

// The player of TV SoundConnect and Bluetooth says what the speaker's row says of the input: the
// row shows the input's status line ("TV SoundConnect: No playable file"), the player its state.
TEST_F(DefaultPlayerTest, TheInputPlayersTitleAgreesWithTheRowsStatusLine)
{
    struct Row
    {
        const char *what;
        // Each row makes its own input, so a status or device name from one row cannot reach the
        // next.
        std::function<std::shared_ptr<ZQSpeakerSource>()> make;
        int status;
        QString device;
        QString title;
    };
    const auto tv = [] { return std::static_pointer_cast<ZQSpeakerSource>(std::make_shared<ZQTvSpeakerSource>()); };
    const auto bt = [] { return std::static_pointer_cast<ZQSpeakerSource>(std::make_shared<ZQBluetoothSpeakerSource>()); };
    // Status 0 reads as ready and 2 as no playable file, for both kinds of input. With status 1
    // the connected device's name is the title.
    const std::vector<Row> rows = {
        {"TV, nothing connected", tv, 0, QString(), qm::localized("COM_SNDFILEDLG_READY")},
        {"TV, connected without a playable file", tv, 2, QString(), qm::localized("HTS_SID_NO_FILE")},
        {"TV, a named television", tv, 1, QStringLiteral("Lounge TV"), QStringLiteral("Lounge TV")},
        {"Bluetooth, nothing connected", bt, 0, QString(), qm::localized("COM_SNDFILEDLG_READY")},
        {"Bluetooth, connected without a playable file", bt, 2, QString(), qm::localized("HTS_SID_NO_FILE")},
    };
    for (const Row &row : rows) {
        auto input = row.make();
        // Status and device are set before the input reaches the speaker, so the player finds them
        // when it is first shown.
        input->setConnectionStatus(row.status);
        input->setDeviceName(row.device);
        setInput(input);
        auto *player = show(nullptr);
        ASSERT_TRUE(player) << row.what;
        EXPECT_EQ(player->songsTitle()->text(), row.title) << row.what;
        // The row puts the input's title and a colon before the same state text, for example the
        // title followed by ": Lounge TV". A change to either wording has to be made to both.
        EXPECT_EQ(input->connectionStatusString(), input->title() + QStringLiteral(": ") + row.title)
            << row.what << ": the row's status line and the player disagree";
    }
}

TEST_F(DefaultPlayerTest, EveryImageThePlayersNameResolvesAndRendersShowThem)
{
    // The names in the players' sources.
    QStringList names;
    // Finds names written whole inside a QStringLiteral. A name put together at run time does not
    // match, which is why the computer's service image is added by hand after the scan.
    const QRegularExpression literal(QStringLiteral("QStringLiteral\\(\"([a-zA-Z0-9_]+)\"\\)"));
    QDirIterator files(QStringLiteral(QM_TEST_SOURCE_DIR "/../src/ui/player"), {QStringLiteral("*.cpp")});
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            // An underscore together with a known beginning or ending separates image names from
            // other literals. An image named in another pattern is not checked until its pattern
            // is added here.
            if (name.contains(QLatin1Char('_')) && (name.startsWith(QLatin1String("status_")) || name.startsWith(QLatin1String("progressbar_"))
                || name.startsWith(QLatin1String("icon_")) || name.startsWith(QLatin1String("album"))
                || name.startsWith(QLatin1String("player_bg")) || name.endsWith(QLatin1String("_wheel"))
                || name.startsWith(QLatin1String("othermusic")) || name.startsWith(QLatin1String("bar_control"))
                || name.startsWith(QLatin1String("btn_")) || name.startsWith(QLatin1String("listitem_"))
                || name.startsWith(QLatin1String("volume_"))))
                names << name;
        }
    }
    names << ZQBasePlayerViewController().imageNameForService(QStringLiteral("pc"));
    names.removeDuplicates();
    // Guards against a scan that finds little or nothing, for instance in a wrong directory: the
    // loop below would then pass without checking anything.
    EXPECT_GT(names.size(), 40);
    for (const QString &name : names)
        EXPECT_FALSE(qm::ui::imageNamed(name).isNull()) << name.toStdString();

    // Renders: playing and paused, probed at the play/pause button.
    auto *player = show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    auto item = playing(0, 200, 42);
    item->setTitle(QStringLiteral("Northern Lights"));
    item->setArtist(QStringLiteral("The Quiet Band"));
    item->setCpname(QStringLiteral("Deezer"));
    player->setCurrentMusicItem(item);
    const QImage playingImage = qm::test::renderImage(player->view());
    qm::test::renderToPng(player->view(), QStringLiteral("player_default_playing"));
    // The button's geometry is used directly as image coordinates, so it has to be laid out
    // relative to the player's view.
    const QRect button = player->playPauseBtn()->geometry();
    // The pause picture: two bars with a gap between them at the centre.
    const QPoint centre = button.center();
    EXPECT_LT(qGray(playingImage.pixel(centre)), 120);
    EXPECT_GT(qGray(playingImage.pixel(centre.x() - 5, centre.y())), 200);
    // The item changes in place, so it is handed to the player again to make it take up the new
    // status.
    item->setPlaybackStatus(2);
    player->setCurrentMusicItem(item);
    const QImage paused = qm::test::renderImage(player->view());
    qm::test::renderToPng(player->view(), QStringLiteral("player_default_paused"));
    EXPECT_GT(qGray(paused.pixel(centre)), 200) << "the play triangle covers the centre";
    // The repeat picture: bright strokes inside the button.
    const QRect repeat = player->repeatBtn()->geometry();
    // Counted on the paused image. The limit of 20 bright pixels asks for visible strokes without
    // fixing their shape.
    int bright = 0;
    for (int y = repeat.top(); y <= repeat.bottom(); ++y)
        for (int x = repeat.left(); x <= repeat.right(); ++x)
            bright += qGray(paused.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(bright, 20) << "the repeat arrows";

    // The more pop-over, at +300 and 30 + h above the button.
    auto *more = new QWidget;
    more->resize(200, 84);
    player->setMorePopoverContent(more);
    player->displayMoreBtnPopUp();
    ASSERT_TRUE(player->moreBtnPopover());
    EXPECT_TRUE(player->moreBtnPopover()->isShown());
    const QPoint origin = player->moreBtn()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(player->moreBtnPopover()->geometry().top(), origin.y() - 30 - 84);
    qm::test::renderToPng(player->moreBtnPopover(), QStringLiteral("player_more_popover"));
    player->closePopOver();

    // The input players.
    setInput(nullptr);
    // With neither an input nor a song the speaker has nothing to show, which gives the no-music
    // render.
    speaker->mixedMusicItem()->setMusicItem(nullptr);
    qm::test::renderToPng(show(nullptr)->view(), QStringLiteral("player_nomusic"));
    auto tvInput = std::make_shared<ZQTvSpeakerSource>();
    setInput(tvInput);
    qm::test::renderToPng(show(nullptr)->view(), QStringLiteral("player_tv"));
    auto hdmi = std::make_shared<ZQHdmiSpeakerSource>();
    hdmi->setFunctionMode(QStringLiteral("hdmi"));
    setInput(hdmi);
    qm::test::renderToPng(show(nullptr)->view(), QStringLiteral("player_hdmi"));
    auto aux = std::make_shared<ZQAuxSpeakerSource>();
    aux->setFunctionMode(QStringLiteral("aux"));
    aux->setConnectionStatus(1);
    setInput(aux);
    auto *auxPlayer = show(nullptr);
    const QImage auxImage = qm::test::renderImage(auxPlayer->view());
    qm::test::renderToPng(auxPlayer->view(), QStringLiteral("player_aux"));
    EXPECT_FALSE(auxPlayer->otherSourceThumbnail()->isHidden());
    // The icon's centre must differ from a pixel near the view's corner, so an icon that is
    // present but not drawn would fail.
    EXPECT_NE(auxImage.pixel(auxPlayer->otherSourceThumbnail()->geometry().center()), auxImage.pixel(2, 2));
}

TEST_F(DefaultPlayerTest, EveryKeyThePlayersShowHasAnEnglishTextAndEveryServiceItsIcon)
{
    // The keys in the players' sources: localised texts and button-title keys.
    QStringList keys;
    // Takes the key from localized("...") and also from localized(QStringLiteral("...")).
    const QRegularExpression localized(QStringLiteral("localized\\((?:QStringLiteral\\()?\"([^\"]+)\"\\)"));
    // Button titles are passed on as bare keys and translated elsewhere, so they are recognised by
    // their prefix, or as HDMI1 and HDMI2. A key with a new prefix has to be added here to be
    // checked.
    const QRegularExpression titleKey(QStringLiteral("QStringLiteral\\(\"((?:COM|HTS|PC)_[A-Z0-9_]+|HDMI[12])\"\\)"));
    QDirIterator files(QStringLiteral(QM_TEST_SOURCE_DIR "/../src/ui/player"), {QStringLiteral("*.cpp")});
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto *pattern : {&localized, &titleKey})
            for (auto match = pattern->globalMatch(text); match.hasNext();)
                keys << match.next().captured(1);
    }
    keys.removeDuplicates();
    EXPECT_GT(keys.size(), 30);
    QTranslator english;
    ASSERT_TRUE(english.load(qm::Resources::rootDirectory() + QStringLiteral("/translations/quillmesh_en.qm")));
    // QTranslator::translate() returns an empty string for a key it does not have, so a key
    // missing from the English file is named in the failure.
    for (const QString &key : keys)
        EXPECT_FALSE(english.translate(nullptr, key.toUtf8().constData()).isEmpty()) << key.toStdString();

    // Each service's icon in both layouts, by its name lower-cased.
    ZQBasePlayerViewController mainPlayer;
    ZQBasePlayerViewController otherPlayer;
    // Mode 1 selects the other layout, which can name different images for the same service; both
    // must exist for each name.
    otherPlayer.setPlayerMode(1);
    for (const QLatin1String name :
         {ZQSourceNameTuneIn, ZQSourceNamePandora, ZQSourceNameiHeart, ZQSourceNameSiriusXM, ZQSourceName8Tracks,
          ZQSourceNameMelon, ZQSourceNameWispMusic, ZQSourceName7digital, ZQSourceNameJuke, ZQSourceNameQobuz,
          ZQSourceNameAmazon, ZQSourceNameTidalHiFi, ZQSourceNameDeezer, ZQSourceNameRhapsody, ZQSourceNameNapster,
          ZQSourceNameRdio, ZQSourceNameBugsMusic, ZQSourceNameSpotify, ZQSourceNameMurfie, ZQSourceNameBeatsMusic,
          ZQSourceNameJB_HIFI, ZQSourceNameMtv, ZQSourceNameStitcher}) {
        EXPECT_FALSE(qm::ui::imageNamed(mainPlayer.imageNameForService(name)).isNull()) << name.data();
        EXPECT_FALSE(qm::ui::imageNamed(otherPlayer.imageNameForService(name)).isNull()) << name.data();
    }

    // A service of the speaker's list shows its icon; an unknown one keeps the computer's.
    const auto deezer = std::make_shared<ZQCPMSource>(QStringLiteral("Deezer"), QStringLiteral("2"));
    auto services = ZQSourceSet::sourceSet();
    services->insertSource(deezer);
    speaker->setCpmSources(services);
    auto *player = show(deezer);
    auto item = playing(0, 100, 1);
    item->setCpname(QStringLiteral("Deezer"));
    player->setCurrentMusicItem(item);
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->serviceImage()), QStringLiteral("icon_play_deezer"));
    // The item and its id stay the same and just the provider changes, so the icon has to be
    // chosen anew at each call and not when the song changes.
    item->setCpname(QStringLiteral("Elsewhere"));
    player->setCurrentMusicItem(item);
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->serviceImage()), QStringLiteral("icon_play_pc"));
}

} // namespace
