// The queue panel of this computer's songs over a fake speaker (commands decoded on the fake's
// side) and a library in memory: the Songs tab's roads reaching the speaker through the real main
// window's panel, removal and its play index, Remove all, Save as playlist, drops and the queue
// limit, following the selected speaker, playing a row, and the rows as drawn.

#include "ui/player/QueueFixtures.h"

#include "model/sources/ZQDMSSource.h"
#include "platform/Archive.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/platform/DragTypes.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQThisMacQueueListViewController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

using qm::test::FakeSpeaker;

using qm::test::SentCommand;

class ThisMacQueuePanelTest : public qm::test::QueueSpeakersTest
{
protected:
    void TearDown() override
    {
        panel.reset();
        QueueSpeakersTest::TearDown();
    }
    ZQThisMacQueueListViewController *showPanel()
    {
        panel = std::make_unique<ZQThisMacQueueListViewController>();
        panel->view()->resize(232, 560);
        EXPECT_TRUE(showAndWait(panel->view()));
        qm::test::pumpMainQueue();
        return panel.get();
    }
    // The speaker's queue holds the first `n` library songs (and the panel shows them).
    QList<std::shared_ptr<ZQMusicItem>> queueSongs(int n)
    {
        const auto songs = librarySongs().mid(0, n);
        speaker->queuelist()->addItems(songs);
        panel->queuelistDidChange({});
        return songs;
    }
    QStringList queued() const { return mediaIds(speaker->queuelist()->items()); }
    // The data a drag of `items` from one of our lists carries.
    static std::unique_ptr<QMimeData> dragOf(const QList<std::shared_ptr<ZQMusicItem>> &items)
    {
        ZQMusicItem::registerArchiveClasses();
        auto data = std::make_unique<QMimeData>();
        data->setData(qm::ui::generalDragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(items)));
        return data;
    }
    // Rests the pointer over a row, as the mouse does.
    void hoverRow(int row)
    {
        auto *table = panel->tableView();
        restPointerAt(table->viewport(), table->rectOfRow(row).center());
    }
    QList<SentCommand> pushes()
    {
        QList<SentCommand> out = sent(fakeOf(speaker), "SetQueuelist");
        out += sent(fakeOf(speaker), "SetPlaylistPlaybackControl");
        return out;
    }
    static QStringList toastTexts(QWidget *window)
    {
        QStringList out;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                out << toast->label()->text();
        return out;
    }

    std::unique_ptr<ZQThisMacQueueListViewController> panel;
};

TEST_F(ThisMacQueuePanelTest, TheMainWindowsPanelSendsWhatTheSongsTabQueues)
{
    fill(12);
    // The application's classes, but the speaker bar: its button strip would read the process's
    // own registry rather than this test's.
    ZQShellClassRegistry classes;
    classes.add(QString::fromLatin1(ZQShellClassNames::kSpeakerBar),
                [] { return std::make_unique<qm::test::RecordingSpeakerBar>(QStringLiteral("ZQSpeakerBarController")); });
    registerShellClasses(classes);
    ZQPlayersManager players(&classes);
    auto controller = std::make_unique<ZQMainWindowController>(manager, &players, classes);
    auto *window = make<ZQWindow>();
    window->setWindowTitle(QStringLiteral("Quillmesh"));
    window->resize(1200, 760);
    window->customize();
    controller->setWindow(window);
    ASSERT_TRUE(showAndWait(window));
    qm::test::pumpMainQueue();
    auto *shown = dynamic_cast<ZQThisMacQueueListViewController *>(controller->macQueuelistViewController());
    ASSERT_TRUE(shown) << "the window's This-Mac queue is the panel";
    FakeSpeaker &fake = fakeOf(speaker);

    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    QWidget *tab = adopt(stack->view());
    tab->resize(900, 500);
    ASSERT_TRUE(showAndWait(tab));
    auto *page = dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->contentItems().size(), 12);
    qm::test::NotificationRecorder marks({QString(kZQPlayActionDidSend)});

    // Twelve songs played: one playlist command from the first song.
    page->setItemsSelected(true);
    ASSERT_EQ(stack->selectedItems().size(), 12);
    stack->didClickPlay();
    ASSERT_EQ(speaker->queuelist()->items().size(), 12);
    ASSERT_TRUE(waitSent(fake, "SetPlaylistPlaybackControl"));
    settle();
    const auto played = sent(fake, "SetPlaylistPlaybackControl");
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].value(QStringLiteral("playindex")), QStringLiteral("0"));
    EXPECT_EQ(played[0].value(QStringLiteral("totalcount")), QStringLiteral("12"));
    EXPECT_EQ(objectIds(played[0]), mediaIds(librarySongs()));
    for (const auto &id : objectIds(played[0]))
        EXPECT_TRUE(id.startsWith(QLatin1String("song:")));
    EXPECT_EQ(played[0].text.count(QStringLiteral("val=\"%1\"").arg(QLatin1String(kLibraryUdn))), 12);
    EXPECT_EQ(marks.count(), 1);

    // Queued while the fifth song plays: the new queue keeps its place.
    nowPlaying(speaker->queuelist()->items().at(4), QStringLiteral("4"));
    page->setItemsSelected(false);
    page->selectItem(2, Qt::NoModifier);
    stack->didClickAddToQueue();
    ASSERT_TRUE(waitSent(fake, "SetQueuelist"));
    settle();
    const auto queued = sent(fake, "SetQueuelist");
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value(QStringLiteral("playindex")), QStringLiteral("4"));
    EXPECT_EQ(objectIds(queued[0]).size(), 12);
    EXPECT_EQ(marks.count(), 2);
    EXPECT_EQ(sent(fake, "SetPlaylistPlaybackControl").size(), 1);

    // The window shows the panel in its queue column; each showing asks for the first 360
    // entries and shows the queue the speaker holds at once.
    ASSERT_TRUE(controller->thisMacQueue());
    ASSERT_TRUE(shown->view()->isVisible());
    EXPECT_EQ(shown->view()->parentWidget(), controller->queueListView());
    ASSERT_TRUE(waitSent(fake, "GetCurrentQueuelist"));
    const int asked = int(sent(fake, "GetCurrentQueuelist").size());
    EXPECT_EQ(sent(fake, "GetCurrentQueuelist")[0].values, (QStringList{"0", "360"}));
    shown->view()->hide();
    shown->view()->show();
    processEvents();
    EXPECT_EQ(shown->tableView()->numberOfRows(), 12);
    ASSERT_TRUE(waitSent(fake, "GetCurrentQueuelist", asked + 1));
    EXPECT_EQ(sent(fake, "GetCurrentQueuelist").last().values, (QStringList{"0", "360"}));

    qm::test::installTestTranslations();
    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main_window_this_mac_queue"));
    // The panel's dark column at the window's right with its rows.
    const QPoint firstRow = shown->tableView()->viewport()->mapTo(window, shown->tableView()->rectOfRow(0).center());
    EXPECT_TRUE(window->rect().contains(firstRow));
    EXPECT_LT(qGray(shot.pixel(firstRow.x() + 90, firstRow.y())), 80);
    controller.reset();
}

TEST_F(ThisMacQueuePanelTest, RemovingARowPushesTheQueueWithTheIndexOfTheSongThatGoesOnPlaying)
{
    fill(10);
    showPanel();
    struct Case
    {
        int removed;
        int playing;
        const char *pushedIndex;
    };
    const Case cases[] = {{2, 5, "4"}, {5, 5, "0"}, {7, 5, "5"}, {0, 0, "0"}, {9, 0, "0"}};
    int pushed = 0;
    for (const Case &c : cases) {
        const auto songs = queueSongs(10);
        nowPlaying(songs.at(c.playing), QString::number(c.playing));
        panel->queuelistDidChange({});
        hoverRow(c.removed);
        QPushButton *remove = panel->removeButton();
        ASSERT_TRUE(remove->isVisible()) << c.removed;
        EXPECT_EQ(remove->property("identifier").toString(), QString::number(c.removed));
        remove->click();
        ASSERT_TRUE(waitSent(fakeOf(speaker), "SetQueuelist", ++pushed)) << c.removed;
        const SentCommand last = sent(fakeOf(speaker), "SetQueuelist").last();
        EXPECT_EQ(last.value(QStringLiteral("playindex")), QString::fromLatin1(c.pushedIndex)) << c.removed;
        QStringList expected = mediaIds(songs);
        expected.removeAt(c.removed);
        EXPECT_EQ(objectIds(last), expected) << c.removed;
        EXPECT_EQ(queued(), expected) << c.removed;
        EXPECT_EQ(mediaIds(panel->musicItems()), expected) << c.removed;
        EXPECT_EQ(panel->tableView()->numberOfRows(), 9) << c.removed;
    }

    // A press whose row is no longer the song shown there, or past the queue, removes nothing.
    const auto songs = queueSongs(10);
    QPushButton probe;
    for (const char *identifier : {"12", "-1", "x"}) {
        probe.setProperty("identifier", QString::fromLatin1(identifier));
        panel->removeSongfromQueue(&probe);
    }
    speaker->queuelist()->removeItemAtIndex(0); // the table not redrawn yet
    probe.setProperty("identifier", QStringLiteral("3"));
    panel->removeSongfromQueue(&probe);
    settle();
    EXPECT_EQ(sent(fakeOf(speaker), "SetQueuelist").size(), pushed);
    EXPECT_EQ(queued(), mediaIds(songs.mid(1)));
}

TEST_F(ThisMacQueuePanelTest, EmptyingTheQueueSendsAnEmptyOneAndSavingPostsEveryEntry)
{
    fill(3);
    showPanel();
    FakeSpeaker &fake = fakeOf(speaker);
    nowPlaying(nullptr, QStringLiteral("0"));

    // The last entry removed: an empty queue goes to the speaker; no rows disable both buttons.
    queueSongs(1);
    EXPECT_TRUE(panel->removeAllButton()->isEnabled());
    EXPECT_TRUE(panel->addToPlayListButton()->isEnabled());
    hoverRow(0);
    panel->removeButton()->click();
    ASSERT_TRUE(waitSent(fake, "SetQueuelist", 1));
    EXPECT_EQ(sent(fake, "SetQueuelist").last().value(QStringLiteral("totalcount")), QStringLiteral("0"));
    EXPECT_TRUE(objectIds(sent(fake, "SetQueuelist").last()).isEmpty());
    EXPECT_EQ(panel->tableView()->numberOfRows(), 0);
    EXPECT_FALSE(panel->removeAllButton()->isEnabled());
    EXPECT_FALSE(panel->addToPlayListButton()->isEnabled());

    // Save as playlist: every entry, in order, for the main window's sheet.
    const auto songs = queueSongs(3);
    qm::test::NotificationRecorder saved({QString(kShowAddToPlaylist)});
    panel->addToPlayListButton()->click();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.records()[0].object, nullptr);
    const auto items = ZQPlaylistsLink::musicItemsFromUserInfo(saved.records()[0].userInfo);
    ASSERT_TRUE(items);
    EXPECT_EQ(mediaIds(*items), mediaIds(songs));

    // Remove all: Cancel keeps everything, OK sends the empty queue.
    answerNextAlert(qm::localized("COM_SID_CANCEL"));
    panel->removeAllButton()->click();
    settle();
    EXPECT_EQ(sent(fake, "SetQueuelist").size(), 1);
    EXPECT_EQ(queued(), mediaIds(songs));
    answerNextAlert(qm::localized("COM_TV_SID_OK"));
    panel->removeAllButton()->click();
    ASSERT_TRUE(waitSent(fake, "SetQueuelist", 2));
    EXPECT_EQ(sent(fake, "SetQueuelist").last().value(QStringLiteral("totalcount")), QStringLiteral("0"));
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_FALSE(panel->removeAllButton()->isEnabled());
}

TEST_F(ThisMacQueuePanelTest, DropsInsertLibrarySongsBetweenRowsWithinTheLimit)
{
    fill(6, QStringLiteral("Queue"));
    fill(3, QStringLiteral("North"), 20);
    showPanel();
    FakeSpeaker &fake = fakeOf(speaker);
    auto *table = panel->tableView();
    nowPlaying(nullptr, QStringLiteral("1"));
    const auto northSongs = ZQLocalSource::sharedLocalSource()->contentFromAlbum(QStringLiteral("album:North")).value();
    ASSERT_EQ(northSongs.size(), 3);

    // Where a drop lands: the edges of a row are between rows, its middle onto it.
    queueSongs(6);
    const QRect row3 = table->rectOfRow(3);
    struct Where
    {
        QPoint at;
        int row;
        bool onRow;
    };
    const Where places[] = {{row3.center(), 3, true},
                            {QPoint(20, row3.top() + 2), 3, false},
                            {QPoint(20, row3.bottom() - 2), 4, false},
                            {QPoint(20, table->rectOfRow(5).bottom() + 30), 6, false}};
    for (const Where &w : places) {
        const auto target = table->dropTargetAt(w.at);
        EXPECT_EQ(target.row, w.row) << w.at.y();
        EXPECT_EQ(target.onRow, w.onRow) << w.at.y();
    }

    // Refused: onto a row, foreign bytes, another type, and anything from outside the process.
    const auto album = dragOf({albumItem(QStringLiteral("North"))});
    QMimeData junk;
    junk.setData(qm::ui::generalDragMimeType(), QByteArray("\x01\x02 not an archive \xff", 20));
    QMimeData text;
    text.setText(QStringLiteral("Song 00"));
    EXPECT_FALSE(panel->tableViewValidateDrop(table, album.get(), 3, true));
    EXPECT_FALSE(panel->tableViewValidateDrop(table, &junk, 4, false));
    EXPECT_FALSE(panel->tableViewValidateDrop(table, &text, 4, false));
    EXPECT_FALSE(panel->tableViewValidateDrop(nullptr, album.get(), 4, false));
    QDropEvent outside(QPointF(20, row3.top() + 2), Qt::CopyAction, album.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &outside);
    EXPECT_FALSE(outside.isAccepted());
    EXPECT_FALSE(panel->tableViewAcceptDrop(table, &junk, 4));
    settle();
    EXPECT_EQ(pushes().size(), 0);
    EXPECT_EQ(queued().size(), 6);

    // A library album between rows 3 and 4: its songs at 4, in the library's order, then sent
    // with the play index of the song that plays.
    const QStringList before = queued();
    ASSERT_TRUE(panel->tableViewValidateDrop(table, album.get(), 4, false));
    ASSERT_TRUE(panel->tableViewAcceptDrop(table, album.get(), 4));
    QStringList expected = before.mid(0, 4) + mediaIds(northSongs) + before.mid(4);
    EXPECT_EQ(queued(), expected);
    ASSERT_TRUE(waitSent(fake, "SetQueuelist", 1));
    EXPECT_EQ(objectIds(sent(fake, "SetQueuelist").last()), expected);
    EXPECT_EQ(sent(fake, "SetQueuelist").last().value(QStringLiteral("playindex")), QStringLiteral("1"));

    // Another server's songs add nothing, but the queue is sent again.
    auto foreign = song(QStringLiteral("0$4$9"), QStringLiteral("Elsewhere"));
    foreign->setCpname(QStringLiteral("Shelf"));
    EXPECT_TRUE(panel->tableViewAcceptDrop(table, dragOf({foreign}).get(), 0));
    ASSERT_TRUE(waitSent(fake, "SetQueuelist", 2));
    EXPECT_EQ(queued(), expected);

    // 350 queued and an album of 11: the Songs tab's limit toast, nothing changed or sent.
    fill(350, QStringLiteral("Big"), 100);
    fill(11, QStringLiteral("Eleven"), 500);
    speaker->queuelist()->addItems(ZQLocalSource::sharedLocalSource()->contentFromAlbum(QStringLiteral("album:Big")).value());
    panel->queuelistDidChange({});
    ASSERT_EQ(queued().size(), 350);
    const QStringList full = queued();
    EXPECT_FALSE(panel->tableViewAcceptDrop(table, dragOf({albumItem(QStringLiteral("Eleven"))}).get(), 2));
    EXPECT_EQ(queued(), full);
    EXPECT_EQ(toastTexts(panel->view()->window()), QStringList{ZQQueueLimit::message()});
    EXPECT_TRUE(ZQQueueLimit::message().contains(QLatin1String("360")));
    settle();
    EXPECT_EQ(sent(fake, "SetQueuelist").size(), 2);
    // Ten more still fit.
    fill(10, QStringLiteral("Ten"), 700);
    EXPECT_TRUE(panel->tableViewAcceptDrop(table, dragOf({albumItem(QStringLiteral("Ten"))}).get(), 350));
    ASSERT_TRUE(waitSent(fake, "SetQueuelist", 3));
    EXPECT_EQ(objectIds(sent(fake, "SetQueuelist").last()).size(), 360);
}

TEST_F(ThisMacQueuePanelTest, RowsAndActionsBelongToTheSelectedSpeaker)
{
    fill(6);
    const auto other = arrive(3);
    select(speaker);
    showPanel();
    const auto songs = librarySongs();
    speaker->queuelist()->addItems(songs.mid(0, 4));
    other->queuelist()->addItems(songs.mid(4, 2));
    other->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    panel->queuelistDidChange({});
    EXPECT_EQ(panel->tableView()->numberOfRows(), 4);

    // The other speaker's answer does not touch the rows shown.
    qm::NotificationCenter::defaultCenter().post(kZQThisMacQueuelistDidChangeNotification, speakerObject(other));
    qm::test::pumpMainQueue();
    EXPECT_EQ(mediaIds(panel->musicItems()), mediaIds(songs.mid(0, 4)));

    // Another speaker selected: its queue at once, and a remove goes to it.
    select(other);
    EXPECT_EQ(mediaIds(panel->musicItems()), mediaIds(songs.mid(4, 2)));
    EXPECT_EQ(panel->tableView()->numberOfRows(), 2);
    hoverRow(1);
    panel->removeButton()->click();
    ASSERT_TRUE(waitSent(fakeOf(other), "SetPlaylistPlaybackControl"));
    EXPECT_EQ(objectIds(sent(fakeOf(other), "SetPlaylistPlaybackControl").last()), mediaIds(songs.mid(4, 1)));
    EXPECT_EQ(speaker->queuelist()->items().size(), 4);
    settle(speaker);
    EXPECT_EQ(pushes().size(), 0);
}

TEST_F(ThisMacQueuePanelTest, ADoubleClickPlaysTheRowOfTheSpeakersQueue)
{
    fill(4);
    showPanel();
    queueSongs(4);
    auto *table = panel->tableView();
    FakeSpeaker &fake = fakeOf(speaker);

    // No row selected: nothing.
    table->deselectAll();
    panel->doubleClickRow();
    settle();
    EXPECT_EQ(sent(fake, "ScrollPlay").size(), 0);

    table->selectRowIndexes({2}, false);
    table->doubleAction()(table);
    ASSERT_TRUE(waitSent(fake, "ScrollPlay"));
    EXPECT_EQ(sent(fake, "ScrollPlay")[0].values, (QStringList{QString::fromLatin1(kLibraryUdn), "2"}));
    EXPECT_EQ(panel->receivedDraggedTypes(), QStringList{qm::ui::generalDragMimeType()});
}

TEST_F(ThisMacQueuePanelTest, ThePlayingRowIsBlueOnBlackAndTheHoveredRowShowsItsRemoveButton)
{
    fill(5);
    showPanel();
    const auto songs = queueSongs(5);
    nowPlaying(songs.at(1), QStringLiteral("1"));
    panel->queuelistDidChange({});
    auto *table = panel->tableView();
    parkPointer();
    processEvents();

    const auto playing = panel->cellViewAtRow(1);
    ASSERT_TRUE(playing);
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_TRUE(playing->selectedMark());
    EXPECT_EQ(playing->titleColor(), QColor(40, 157, 253));
    EXPECT_FALSE(panel->cellViewAtRow(0)->isPlaying());
    EXPECT_EQ(panel->cellViewAtRow(0)->titleColor(), ZQQueueCellView::normalTextColor());

    hoverRow(3);
    EXPECT_TRUE(panel->cellViewAtRow(3)->isHovered());
    EXPECT_TRUE(panel->removeButton()->isVisible());
    qm::test::installTestTranslations();
    const QImage shot = qm::test::renderImage(panel->view());
    qm::test::renderToPng(panel->view(), QStringLiteral("this_mac_queue_panel"));
    const auto at = [&](const QPoint &p) { return table->viewport()->mapTo(panel->view(), p); };
    // The playing row: black behind, its title in the selection blue.
    const QRect playingRect = table->rectOfRow(1);
    EXPECT_EQ(QColor(shot.pixel(at(QPoint(playingRect.right() - 4, playingRect.center().y())))), QColor(Qt::black));
    bool blueText = false;
    for (int x = 12; x < 120 && !blueText; ++x)
        for (int y = playingRect.top() + 3; y < playingRect.top() + 21 && !blueText; ++y) {
            const QColor c = shot.pixel(at(QPoint(x, y)));
            blueText = std::abs(c.red() - 40) < 12 && std::abs(c.green() - 157) < 12 && std::abs(c.blue() - 253) < 12;
        }
    EXPECT_TRUE(blueText);
    // The hovered row: the blue at 0.2 over the dark list; a row at rest stays dark.
    const QRect hovered = table->rectOfRow(3);
    const QColor hover = shot.pixel(at(QPoint(hovered.center().x() + 20, hovered.bottom() - 2)));
    EXPECT_NEAR(hover.red(), 34, 3);
    EXPECT_NEAR(hover.green(), 59, 3);
    EXPECT_NEAR(hover.blue(), 79, 3);
    const QColor rest = shot.pixel(at(QPoint(table->rectOfRow(4).center().x() + 20, table->rectOfRow(4).bottom() - 2)));
    EXPECT_EQ(rest, QColor(33, 34, 35));
    // The remove button's light cross at the hovered row's right.
    const QRect button = panel->removeButton()->geometry();
    EXPECT_TRUE(hovered.contains(button.center()));
    EXPECT_GT(qGray(shot.pixel(at(button.center()))), 150);

    // Leaving: the playing row is black again, the others clear; the button goes.
    hoverRow(1);
    EXPECT_EQ(panel->removeButton()->property("identifier").toString(), QStringLiteral("1"));
    restPointerAt(table->viewport(), QPoint(5, table->viewport()->height() - 2));
    EXPECT_FALSE(panel->cellViewAtRow(1)->isHovered());
    EXPECT_EQ(panel->cellViewAtRow(1)->layerBackgroundColor(), QColor(Qt::black));
    EXPECT_EQ(panel->cellViewAtRow(3)->layerBackgroundColor().alpha(), 0);
    EXPECT_FALSE(panel->removeButton()->isVisible());
}

TEST(QueueLimitTest, TheQueueARoadWouldSendCountsEachSongOnce)
{
    const auto songs = [](int from, int n) {
        QList<std::shared_ptr<ZQMusicItem>> out;
        for (int i = from; i < from + n; ++i) {
            auto item = std::make_shared<ZQMusicItem>();
            item->setMediaId(QStringLiteral("song:%1").arg(i));
            out << item;
        }
        return out;
    };
    struct Case
    {
        int queued, addedFrom, added;
        bool fits;
    };
    // Songs already queued are not counted again.
    const Case cases[] = {{359, 359, 1, true}, {360, 360, 1, false}, {360, 0, 360, true},
                          {300, 250, 110, true}, {300, 250, 111, false}, {0, 0, 361, false}};
    for (const Case &c : cases) {
        const auto queue = songs(0, c.queued);
        const auto grown = ZQQueueLimit::grown(queue, songs(c.addedFrom, c.added));
        EXPECT_EQ(ZQQueueLimit::admits(grown, nullptr), c.fits) << c.queued << "+" << c.added;
        EXPECT_EQ(grown.mid(0, c.queued), queue);
    }
    // The same song twice in one choice is one song.
    EXPECT_TRUE(ZQQueueLimit::admits(songs(0, 360) + songs(0, 360), nullptr));
}

} // namespace
