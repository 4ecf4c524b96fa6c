// The queue panel of a service's player queue over fake speakers: rows only after the first queue
// notification, Remove all (its command order, the list emptied at once, later playlist answers
// kept out), playing a row through the players manager's service, and the rows as drawn.

#include "ui/player/QueueFixtures.h"

#include "model/sources/ZQCPMSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQQueueListViewController.h"

#include <QPushButton>

namespace {

using qm::test::FakeSpeaker;

// Drives the queue panel over the fake speakers of its base class. A test fills a speaker's queue,
// shows the panel, posts the queue notification to get rows, and then reads the result from the
// table, the queue or the commands the fake recorded. The panel and the optional players manager
// belong to the fixture and have to go before the speakers do.
class ServiceQueuePanelTest : public qm::test::QueueSpeakersTest
{
protected:
    // The panel goes first and the manager second, both before the base class takes down its own
    // part. Left to the destructors they would outlive that step.
    void TearDown() override
    {
        panel.reset();
        players.reset();
        QueueSpeakersTest::TearDown();
    }
    // Makes a fresh panel in place of any earlier one and returns once it is shown and the main
    // queue has run. The fixture keeps ownership, so the pointer holds only until the next call or
    // TearDown().
    ZQQueueListViewController *showPanel()
    {
        panel = std::make_unique<ZQQueueListViewController>();
        panel->view()->resize(232, 400);
        EXPECT_TRUE(showAndWait(panel->view()));
        qm::test::pumpMainQueue();
        return panel.get();
    }
    // Service songs "T0" … with content ids "c0" ….
    static QList<std::shared_ptr<ZQMusicItem>> serviceSongs(int n)
    {
        QList<std::shared_ptr<ZQMusicItem>> out;
        for (int i = 0; i < n; ++i) {
            auto item = song(QStringLiteral("q%1").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("Band %1").arg(i));
            // The content id is what a play command carries, so the row can be read off the value
            // sent: row 2 gives "c2".
            item->setContentId(QStringLiteral("c%1").arg(i));
            item->setCpname(QStringLiteral("Deezer"));
            out << item;
        }
        return out;
    }
    // Posts a notification about one speaker and lets the main queue run, so callers can check the
    // panel straight afterwards.
    void post(const QString &name, const std::shared_ptr<ZQSpeaker> &about)
    {
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(about));
        qm::test::pumpMainQueue();
    }
    // Builds a complete RadioPlayList answer whose listcount agrees with its entries: for 3 there
    // are the titles N0 to N2 with media ids n0 to n2. They differ from the "T" songs, so stored
    // entries could not be mistaken for the original queue.
    static std::string playlistAnswer(int entries)
    {
        std::string items;
        for (int i = 0; i < entries; ++i)
            items += "<menuitem type=\"2\"><title>N" + std::to_string(i) + "</title><mediaid>n" + std::to_string(i)
                     + "</mediaid></menuitem>";
        return "<CPM><method>RadioPlayList</method><version>1.0</version><user_identifier></user_identifier>"
               "<response result=\"ok\"><cpname>Deezer</cpname><listcount>"
               + std::to_string(entries) + "</listcount><menulist>" + items + "</menulist></response></CPM>";
    }

    // Stays null unless a test makes one; only the double click test needs it.
    std::unique_ptr<ZQPlayersManager> players;
    std::unique_ptr<ZQQueueListViewController> panel;
};

TEST_F(ServiceQueuePanelTest, RowsComeWithTheFirstQueueNotificationOrAChangeOfSpeaker)
{
    const auto other = arrive(3);
    select(speaker);
    // Both queues are filled before the panel exists, with 3 and 5 songs, so the number of rows
    // tells which speaker is being shown.
    speaker->queuelist()->addItems(serviceSongs(3));
    other->queuelist()->addItems(serviceSongs(5));
    showPanel();
    // No value is different from an empty list: the panel has not taken over any queue yet,
    // although the speaker has three songs.
    EXPECT_FALSE(panel->musicItems().has_value());
    EXPECT_EQ(panel->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(panel->clearAllButton()->isEnabled());

    post(kCPMQueuelistchangedNotification, speaker);
    EXPECT_EQ(panel->tableView()->numberOfRows(), 3);
    EXPECT_TRUE(panel->clearAllButton()->isEnabled());
    EXPECT_EQ(panel->cellViewAtRow(2)->songTitle(), QStringLiteral("T2"));
    EXPECT_EQ(panel->cellViewAtRow(2)->songArtist(), QStringLiteral("Band 2"));

    // Selecting the other speaker is enough to load its rows, without a queue notification for it.
    select(other);
    EXPECT_EQ(panel->tableView()->numberOfRows(), 5);
    // Shown again: the same rows, no copy.
    other->queuelist()->removeAllItems();
    // The queue is now empty while the panel still holds five rows. If showing it again copied the
    // queue, the count would drop to 0.
    panel->view()->hide();
    panel->view()->show();
    processEvents();
    EXPECT_EQ(panel->tableView()->numberOfRows(), 5);
}

// Runs the same button twice, first cancelled and then confirmed, and finally lets the service
// answer late.
TEST_F(ServiceQueuePanelTest, RemoveAllStopsTheServiceAndKeepsLaterPlaylistAnswersOut)
{
    speaker->queuelist()->addItems(serviceSongs(4));
    // Start with the flag off, so that finding it on after the confirmation is the work of Remove
    // all.
    speaker->queuelist()->setClearQueue(false);
    showPanel();
    post(kCPMQueuelistchangedNotification, speaker);
    FakeSpeaker &fake = fakeOf(speaker);

    // Cancelled: nothing sent, nothing changed.
    answerNextAlert(qm::localized("COM_SID_CANCEL"));
    panel->clearAllButton()->click();
    settle();
    EXPECT_EQ(sent(fake, "SetPlaybackControl").size(), 0);
    EXPECT_EQ(panel->tableView()->numberOfRows(), 4);

    // Confirmed: the play mark, "stop", the list empty at once, the main window told.
    qm::test::NotificationRecorder posts({QString(kZQPlayActionDidSend), QString(kCPMclearallsongsNotification)});
    answerNextAlert(qm::localized("COM_TV_SID_OK"));
    panel->clearAllButton()->click();
    // Nothing is pumped between the click and these checks, so the rows, the queue and the flag
    // must all have changed within the click, ahead of the speaker's reply.
    EXPECT_EQ(panel->tableView()->numberOfRows(), 0);
    EXPECT_TRUE(speaker->queuelist()->items().isEmpty());
    EXPECT_TRUE(speaker->queuelist()->clearQueue());
    ASSERT_EQ(posts.count(), 2);
    EXPECT_EQ(posts.records()[0].name, QString(kZQPlayActionDidSend));
    EXPECT_EQ(posts.records()[1].name, QString(kCPMclearallsongsNotification));
    // The notice carries no speaker as its object, so a listener that filters by speaker would
    // miss it.
    EXPECT_EQ(posts.records()[1].object, nullptr);
    ASSERT_TRUE(waitSent(fake, "SetPlaybackControl"));
    const auto stop = sent(fake, "SetPlaybackControl")[0];
    EXPECT_EQ(stop.family, QStringLiteral("CPM"));
    EXPECT_EQ(stop.values, QStringList{"stop"});

    // The service's next playlist answer stores nothing.
    fake.pushEvent(playlistAnswer(3));
    // The answer has three entries, so storing it would show both in the queue and as rows.
    // Settling gives it time to arrive before either is checked.
    settle();
    EXPECT_TRUE(speaker->queuelist()->items().isEmpty());
    EXPECT_EQ(panel->tableView()->numberOfRows(), 0);
}

TEST_F(ServiceQueuePanelTest, ADoubleClickPlaysTheRowsTrackThroughTheService)
{
    players = std::make_unique<ZQPlayersManager>();
    // Asking for the player of a Deezer source makes that service the manager's current one, and
    // the panel plays its rows through it.
    players->playerForSource(std::make_shared<ZQCPMSource>(QStringLiteral("Deezer"), QStringLiteral("Deezer")));
    processEvents();
    speaker->queuelist()->addItems(serviceSongs(4));
    showPanel();
    post(kCPMQueuelistchangedNotification, speaker);
    auto *table = panel->tableView();
    FakeSpeaker &fake = fakeOf(speaker);

    table->deselectAll();
    // The table's action is called directly, with no mouse event, so the selection alone decides
    // what is played. Without one nothing may be sent.
    table->doubleAction()(table);
    settle();
    EXPECT_EQ(sent(fake, "SetPlayCpPlaylistTrack").size(), 0);

    table->selectRowIndexes({2}, false);
    table->doubleAction()(table);
    ASSERT_TRUE(waitSent(fake, "SetPlayCpPlaylistTrack"));
    EXPECT_EQ(sent(fake, "SetPlayCpPlaylistTrack")[0].values, QStringList{"c2"});
}

// Checks the colours twice, as the cells report them and as pixels of the rendered panel, since a
// cell could report a colour that it never paints.
TEST_F(ServiceQueuePanelTest, ThePlayingRowHasABlueTitleOnBlackAndNoRemoveButton)
{
    const auto songs = serviceSongs(4);
    speaker->queuelist()->addItems(songs);
    nowPlaying(songs.at(2), QStringLiteral("2"));
    showPanel();
    post(kCPMQueuelistchangedNotification, speaker);
    auto *table = panel->tableView();
    // Move the pointer off the rows first, as a hovered row is drawn differently and would spoil
    // the comparison of normal and playing colours.
    parkPointer();
    processEvents();

    const auto playing = panel->cellViewAtRow(2);
    ASSERT_TRUE(playing && playing->isPlaying());
    EXPECT_EQ(playing->titleColor(), QColor(40, 157, 253));
    // The playing row takes the hover colour for its artist even though the pointer is elsewhere.
    EXPECT_EQ(playing->artistColor(), ZQQueueCellView::hoverTextColor());
    EXPECT_EQ(panel->cellViewAtRow(0)->titleColor(), QColor(Qt::white));
    EXPECT_EQ(panel->cellViewAtRow(0)->artistColor(), ZQQueueCellView::normalTextColor());
    EXPECT_TRUE(panel->view()->findChildren<QPushButton *>(QStringLiteral("removesong")).isEmpty());

    restPointerAt(table->viewport(), table->rectOfRow(0).center());
    EXPECT_TRUE(panel->cellViewAtRow(0)->isHovered());
    qm::test::installTestTranslations();
    const QImage shot = qm::test::renderImage(panel->view());
    qm::test::renderToPng(panel->view(), QStringLiteral("service_queue_panel"));
    // Row rectangles are in the table viewport's coordinates while the picture covers the whole
    // panel, so each sample point is mapped across.
    const auto at = [&](const QPoint &p) { return table->viewport()->mapTo(panel->view(), p); };
    const QRect playingRect = table->rectOfRow(2);
    EXPECT_EQ(QColor(shot.pixel(at(QPoint(playingRect.right() - 4, playingRect.center().y())))), QColor(Qt::black));
    bool blueTitle = false;
    // Smoothed text blends with the black behind it, so no fixed pixel is sure to be pure blue.
    // The search covers x from 12 to 59 and 18 lines of the row, and stops at the first pixel
    // within 11 of 40, 157, 253 in each channel.
    for (int x = 12; x < 60 && !blueTitle; ++x)
        for (int y = playingRect.top() + 3; y < playingRect.top() + 21 && !blueTitle; ++y) {
            const QColor c = shot.pixel(at(QPoint(x, y)));
            blueTitle = std::abs(c.red() - 40) < 12 && std::abs(c.green() - 157) < 12 && std::abs(c.blue() - 253) < 12;
        }
    EXPECT_TRUE(blueTitle);
    const QRect hovered = table->rectOfRow(0);
    // Sampled near the bottom right corner, clear of the title, so that the background of the
    // hovered row is read. A tolerance of 3 for each channel absorbs rounding in the drawing.
    const QColor hover = shot.pixel(at(QPoint(hovered.right() - 4, hovered.bottom() - 2)));
    EXPECT_NEAR(hover.red(), 34, 3);
    EXPECT_NEAR(hover.green(), 59, 3);
    EXPECT_NEAR(hover.blue(), 79, 3);
}

} // namespace
