// The speaker list over fake speakers in a registry: row kinds and heights, renaming, play and
// pause, reordering, the button rules, the no-speakers check; the rows' volume throttle, button
// layout, member tables and waiting texts; and the real main window showing the list.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/speakers/ZQSpeakerNamesController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>

using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// Stands in for the list controller behind a row and keeps what the row tells it in three lists.
// The callbacks with empty bodies leave no trace, so an empty `calls` says nothing about them.
class RecordingRowDelegate : public ZQSpeakerGroupCellDelegate
{
public:
    void update() override { calls.append(QStringLiteral("update")); }
    void changeHeightState(bool, const ZQDeviceInfo &) override {}
    void selectSpeakerAtInfo(const ZQDeviceInfo &) override {}
    void changeName(const QString &name, const ZQDeviceInfo &) override { calls.append(QStringLiteral("name ") + name); }
    void cancelEditNameAtSpeakerInfo(const ZQDeviceInfo &) override { calls.append(QStringLiteral("cancel")); }
    void changeMuteState(bool, const std::shared_ptr<ZQSpeaker> &) override {}
    // Levels meant for the speaker go to `sent` and levels meant for the player to `player`, so a
    // test can compare the throttled route with the unthrottled one. Neither shows up in `calls`.
    void changeVolume(const QString &level, const std::shared_ptr<ZQSpeaker> &) override { sent.append(level); }
    void changeVolumeForPlayer(const QString &level, const std::shared_ptr<ZQSpeaker> &) override { player.append(level); }
    void changeVolumeAccess(bool allowed, const std::shared_ptr<ZQSpeaker> &) override
    {
        // Holding and allowing go into the same list as "update", so a test can check the order of
        // all three.
        calls.append(allowed ? QStringLiteral("allow") : QStringLiteral("hold"));
    }
    void changePlaybackControl(int, const ZQDeviceInfo &) override {}
    void showSourceListForSpeakerInfo(const ZQDeviceInfo &) override {}
    void showCreateGroupPopupForSpeakerInfo(const ZQDeviceInfo &) override {}
    void showEqualizer(const ZQDeviceInfo &) override {}
    void showSurroundSetup(const ZQDeviceInfo &) override {}
    void ungroupWithGroup(const std::shared_ptr<ZQSpeakerGroup> &) override { calls.append(QStringLiteral("ungroup")); }
    void editGroup(const std::shared_ptr<ZQSpeakerGroup> &) override {}
    QStringList calls, sent, player;
};

// Tests either call makeList() for a bare list or showInMainWindow() for a list inside the real
// window. Both fill `list`, which row() reads, so one of them has to run before row().
class SpeakerListTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        // Both objects were built on the base fixture's `manager`, so they go before the base
        // tears down. A test that already reset them itself is fine: resetting an empty pointer
        // does nothing.
        controller.reset();
        list.reset();
        SpeakerViewsTest::TearDown();
    }
    // The speaker list in the application's main window (of `size`), shown; `speaker`, when
    // given, came before the list, which follows it as if it had just connected.
    ZQWindow *showInMainWindow(const std::shared_ptr<ZQSpeaker> &speaker = nullptr, QSize size = QSize(1200, 760))
    {
        controller = std::make_unique<ZQMainWindowController>(manager, &players, classes.registry);
        // showWithSpeakerList is handed `list` to fill, so `list` is used only once a window came
        // back. A null window is passed on to the caller, which has to assert on it before going
        // further.
        ZQWindow *window = showWithSpeakerList(*controller, list, size);
        if (window && speaker)
            list->speakerDidConnect(speaker);
        // Rows are ready only after the queued work and the Qt events have run, so both are
        // drained here and callers can read rows straight away.
        pumpMainQueue();
        processEvents();
        return window;
    }
    ZQSpeakerListViewController &makeList()
    {
        // A second call replaces the list, which ends any reference returned earlier.
        list = std::make_unique<ZQSpeakerListViewController>(manager);
        list->tableView()->resize(300, 800);
        // The reload finishes through the main queue; without the pump below, the table could
        // still lack its rows when the test asks for row(0).
        list->reloadSpeakersList(nullptr);
        pumpMainQueue();
        return *list;
    }
    // Gives null when the view at that index is not a speaker cell, so tests assert on it before
    // use. The list is asked afresh on each call, which is why tests call row() again after a
    // reload instead of keeping the pointer.
    ZQSpeakerCell *row(int index) { return dynamic_cast<ZQSpeakerCell *>(list->tableView()->viewAtRow(index)); }
    std::unique_ptr<ZQSpeakerListViewController> list;
    RecordingShellClasses classes;
    RecordingPlayersManager players;
    // Declared after `classes` and `players`, which it is built with, so it is also destroyed
    // before them.
    std::unique_ptr<ZQMainWindowController> controller;
};

// Eight speakers make three rows: a with b and c as a group, d with e, f and g as a surround
// group, and h alone.
TEST_F(SpeakerListTest, RowKindsAndHeights)
{
    const auto a = arrive(141), b = arrive(142), c = arrive(143), d = arrive(144), e = arrive(145), f = arrive(146),
               g = arrive(147), h = arrive(148);
    const auto group = groupOf(a, {b, c});
    listGroup(group);
    const auto surround = groupOf(d, {e, f, g});
    makeSurround(surround, {QStringLiteral("c"), QStringLiteral("fl"), QStringLiteral("fr"), QStringLiteral("rl")});
    listGroup(surround);
    auto &l = makeList();
    ASSERT_EQ(l.numberOfRows(), 3);
    EXPECT_EQ(l.cellIdentifier(0), ZQSpeakerListViewController::kGroupCellIdentifier);
    EXPECT_EQ(l.cellIdentifier(1), ZQSpeakerListViewController::kSurroundCellIdentifier);
    EXPECT_EQ(l.cellIdentifier(2), ZQSpeakerListViewController::kCellIdentifier);
    // A group row is 158 plus 65 for each member, the main speaker included: 158 + 3 * 65 = 353.
    // The surround row is 227 plus 29 for each speaker after the main one: 227 + 3 * 29 = 314.
    EXPECT_EQ(l.rowHeight(0), 353);
    EXPECT_EQ(l.rowHeight(1), 314);
    EXPECT_EQ(l.rowHeight(2), 187);
    // An index past the last row falls back to the height of an open single row.
    EXPECT_EQ(l.rowHeight(9), 187);
    group->setStatus(4);
    // Status 4 makes the group row 30 taller: 188 + 3 * 65 = 383. The height is worked out from
    // the group at the time of the call, so no reload is needed first.
    EXPECT_EQ(l.rowHeight(0), 383);
    h->setIsClosedSection(true);
    // Closing the section takes 72 off the open height: 187 - 72 = 115.
    EXPECT_EQ(l.rowHeight(2), 115);
    EXPECT_NE(dynamic_cast<ZQSpeakerMultichannelCell *>(row(1)), nullptr);
    EXPECT_EQ(row(1)->height(), 314);
}

TEST_F(SpeakerListTest, RenamingSendsNameThenIconOnlyForAChangedShortName)
{
    const auto a = arrive(151);
    auto &l = makeList();
    ZQSpeakerCell *cell = row(0);
    ASSERT_NE(cell, nullptr);
    auto &fake = fakeOf(a);
    // The padding brings the name to exactly 22 characters, the longest that is sent. The call
    // below adds one more to make 23, which must be refused.
    const QString name22 = QString(qm::localized("HTS_SID_OFFICE")).leftJustified(22, QLatin1Char('x'));
    l.changeName(name22 + QStringLiteral("y"), a->remoteDeviceInfo());
    // Renaming to the name the speaker already has sends nothing either. Both refusals are proved
    // later, when exactly one SetSpkName is found.
    l.changeName(a->name(), a->remoteDeviceInfo());
    cell->startEditName();
    EXPECT_TRUE(cell->isEditingName());
    cell->textField()->setText(name22);
    cell->commitEditName();
    EXPECT_FALSE(cell->isEditingName());
    // The icon is sent after the name, so once SetIcon has arrived the name request can be counted
    // too.
    ASSERT_TRUE(fake.waitForCommand("SetIcon"));
    const auto names = requestsNamed(fake, "SetSpkName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.first().contains(name22));
    EXPECT_TRUE(requestsNamed(fake, "SetIcon").first().contains(QStringLiteral("\"9\"")))
        << requestsNamed(fake, "SetIcon").first().toStdString();
    // The sends keep their order on the connection.
    int nameAt = -1, iconAt = -1, i = 0;
    // Notes the position of each request in the order the fake speaker received them. The -1 start
    // could not pass for a real position here, as both requests were already found above.
    for (const auto &request : fake.requests()) {
        if (request.name == "SetSpkName")
            nameAt = i;
        if (request.name == "SetIcon")
            iconAt = i;
        ++i;
    }
    EXPECT_LT(nameAt, iconAt);
    // A preset name sends its number; Escape reads the name again.
    l.changeName(qm::localized("HTS_SID_BEDROOM"), a->remoteDeviceInfo());
    // The earlier rename left one SetIcon behind, so two of them means that this rename has sent
    // its own.
    ASSERT_TRUE(pumpUntil([&] { return requestsNamed(fake, "SetIcon").size() == 2; }));
    EXPECT_TRUE(requestsNamed(fake, "SetIcon").last().contains(QStringLiteral("\"1\"")));
    // Counted before the edit starts, so the wait below sees only the read that cancelling causes,
    // whatever was read before.
    const int reads = int(requestsNamed(fake, "GetSpkName").size());
    cell = row(0);
    cell->startEditName();
    cell->cancelOperation();
    ASSERT_TRUE(pumpUntil([&] { return requestsNamed(fake, "GetSpkName").size() == reads + 1; }));
    // An empty name sends nothing.
    RecordingRowDelegate recorder;
    // The recorder takes the list's place so that any name or cancel call from the cell would be
    // seen directly, without waiting for network requests.
    cell->setDelegate(&recorder);
    cell->startEditName();
    cell->textField()->clear();
    cell->commitEditName();
    EXPECT_TRUE(recorder.calls.isEmpty());
    // The cell outlives the local recorder, so the list has to be its delegate again before the
    // recorder goes out of scope.
    cell->setDelegate(&l);
}

// Puts the list into a larger host widget, so the drop-down can be checked for its place and for
// being painted above the rows around it.
TEST_F(SpeakerListTest, RenamingOpensTheRoomPresetsUnderTheNameField)
{
    arrive(161);
    arrive(162);
    auto *host = adopt(new QWidget);
    host->resize(300, 500);
    auto &l = makeList();
    qm::ui::fillWithView(host, l.view());
    ASSERT_TRUE(showAndWait(host));
    pumpMainQueue();
    processEvents();
    ZQSpeakerCell *cell = row(0);
    ASSERT_NE(cell, nullptr);
    // Taken before editing starts; the comparison further down needs a picture of the rows without
    // the drop-down.
    const QImage before = renderImage(host);

    cell->startEditName();
    processEvents();
    ZQSpeakerNamesView *presets = cell->speakerNamesController()->view();
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(presets->isVisible());
    // As wide as the name field, 100 points high, right under it, above the rows.
    const QRect field(cell->textField()->mapTo(host, QPoint(0, 0)), cell->textField()->size());
    const QRect shown(presets->mapTo(host, QPoint(0, 0)), presets->size());
    // QRect::bottom() is the last row of pixels inside the field, so the drop-down starts one
    // below it. A field at y 10 that is 20 high has its bottom at 29, and the drop-down begins at
    // 30.
    EXPECT_EQ(shown, QRect(field.left(), field.bottom() + 1, field.width(), ZQSpeakerNamesController::kDropDownHeight));
    QListWidget *names = cell->speakerNamesController()->tableView();
    ASSERT_EQ(names->count(), 10);
    EXPECT_EQ(names->item(0)->text(), qm::localized("HTS_SID_LIVING_ROOM"));
    for (int i = 0; i < names->count(); ++i)
        EXPECT_FALSE(names->item(i)->text().contains(QLatin1Char('_'))) << "a key, not a room: " << names->item(i)->text().toStdString();

    const QImage after = renderImage(host);
    EXPECT_FALSE(renderToPng(host, QStringLiteral("speaker-list-renaming-presets")).isEmpty());
    // The drop-down is drawn over the row where it stands: most of its pixels changed.
    int changed = 0;
    // Both loops include the last row and column, as bottom() and right() lie inside the
    // rectangle. Each differing pixel adds one, and more than half of the area has to differ.
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(changed, shown.width() * shown.height() / 2);
    // Cancelling the edit has to take the presets away as well, or they would stay over the rows
    // below.
    cell->cancelOperation();
    EXPECT_FALSE(presets->isVisible());
}

// Each table row gives a source and a status and the request they must lead to. Statuses 2 and 3
// ask for playing and 0 and 1 for halting; the wording depends on the source, so TuneIn is told
// "stop" where Deezer is told "pause".
TEST_F(SpeakerListTest, PlayAndPauseFollowTheTable)
{
    const auto a = arrive(161);
    auto &l = makeList();
    auto &fake = fakeOf(a);
    const struct
    {
        QString service;
        int status;
        const char *family;
        const char *action;
    } rows[] = {{QString(ZQSourceNameTuneIn), 3, "CPM", "play"}, {QString(ZQSourceNameTuneIn), 0, "CPM", "stop"},
                {QString(ZQSourceIDMyMac), 2, "UIC", "resume"},   {QString(ZQSourceIDMyMac), 0, "UIC", "pause"},
                {QStringLiteral("Deezer"), 2, "CPM", "play"},      {QStringLiteral("Deezer"), 1, "CPM", "pause"}};
    int sent = 0;
    for (const auto &r : rows) {
        // The speaker is put into the state first, because the call below passes only the status
        // and the device record, and the source has to come from the speaker itself.
        play(a, r.status, r.service);
        l.changePlaybackControl(r.status, a->remoteDeviceInfo());
        ++sent;
        // The fake keeps all requests, so `sent` is a running total: the third table row waits for
        // the third SetPlaybackControl before looking at the last one.
        ASSERT_TRUE(pumpUntil([&] { return requestsNamed(fake, "SetPlaybackControl").size() == sent; }));
        const QString text = requestsNamed(fake, "SetPlaybackControl").last();
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(r.family) + QStringLiteral("?cmd="))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(r.action)))) << text.toStdString();
    }
    // No item: marked as sent, nothing goes out.
    a->mixedMusicItem()->setMusicItem(nullptr);
    l.changePlaybackControl(2, a->remoteDeviceInfo());
    // The item was cleared above, yet one has to be there after the call, carrying status 5 as the
    // mark that a command is under way.
    ASSERT_NE(a->musicItem(), nullptr);
    EXPECT_EQ(a->musicItem()->playbackStatus(), 5);
    pumpMainQueue();
    // The queue was pumped first, to let a stray request come out before the total is compared
    // with that of the table.
    EXPECT_EQ(requestsNamed(fake, "SetPlaybackControl").size(), sent);
}

TEST_F(SpeakerListTest, ReorderingMovesBetweenRowsAndRefusesADropOnARow)
{
    const auto a = arrive(171), b = arrive(172), c = arrive(173), d = arrive(174);
    auto &l = makeList();
    ASSERT_EQ(l.numberOfRows(), 4);
    ASSERT_TRUE(showAndWait(l.tableView()));
    // writeRows hands over the data object, so the test owns it and frees it.
    std::unique_ptr<QMimeData> data(l.writeRows({0}));
    EXPECT_TRUE(data->hasFormat(ZQSpeakerListViewController::dragMimeType()));
    // The target is a gap counted before the move: dropping row 0 in the gap before row 3 turns a,
    // b, c, d into b, c, a, d, so a ends at index 2 and not 3.
    EXPECT_TRUE(l.acceptDrop(data.get(), 3));
    // The manager does the move in its own jobs, so these have to finish before the order is read.
    manager.waitForJobs();
    pumpMainQueue();
    const auto items = *manager.speakerItemsList();
    EXPECT_EQ(items.at(2)->speaker(), a);
    EXPECT_EQ(items.at(0)->speaker(), b);
    // Refused: a row out of range, data of another kind; a point on a row; between rows is a move.
    std::unique_ptr<QMimeData> far(l.writeRows({9}));
    EXPECT_FALSE(l.acceptDrop(far.get(), 1));
    QMimeData other;
    // The format name is the right one and only the content is junk, so this checks the reading of
    // the data and not just the check of its type.
    other.setData(ZQSpeakerListViewController::dragMimeType(), QByteArray("junk"));
    EXPECT_FALSE(l.acceptDrop(&other, 1));
    ZQSpeakerListTableView *table = l.tableView();
    const QRect second = table->viewAtRow(1)->geometry();
    // The middle of a row belongs to no gap, so there is no drop position at all; this differs
    // from position 0, which is the gap above the first row.
    EXPECT_FALSE(table->dropRowAt(second.center()).has_value());
    // Two pixels below its top edge still counts as the gap above row 1. A point below all the
    // rows gives 4, the gap after the last of four.
    EXPECT_EQ(table->dropRowAt(QPoint(10, second.top() + 2)), 1);
    EXPECT_EQ(table->dropRowAt(QPoint(10, table->contents()->height() + 20)), 4);
    EXPECT_FALSE(ZQSpeakerListViewController::validateDrop(true));
}

// Speakers coming back take their remembered places in front of others, several of them before
// the window hears of the first: every row still shows its own entry, and only the selected one
// is drawn selected.
TEST_F(SpeakerListTest, SpeakersReturningToTheirPlacesGetTheirOwnRows)
{
    const auto a = arrive(175), b = arrive(176), c = arrive(177);
    auto &l = makeList();
    // c is the only one left in the list after the removals below, so its row is the one drawn
    // selected when the others return.
    select(c);
    for (const auto &gone : {a, b})
        manager.removeItemWithSpeaker(gone);
    manager.waitForJobs();
    l.reloadSpeakersList(nullptr);
    pumpMainQueue();
    ASSERT_EQ(l.tableView()->numberOfRows(), 1);

    // b comes back before a, the reverse of their places, and the queue is not pumped in between.
    // The table therefore has to take in two new rows at once, both in front of the row it already
    // shows.
    manager.addItemWithSpeaker(b);
    manager.addItemWithSpeaker(a);
    manager.waitForJobs();
    // The first item should be a again by now. Selecting it moves the selection off c, so a row
    // that kept its old look would show up in the list of selected names.
    manager.setSelectedSpeakerListItem(manager.speakerItemsList()->first());
    pumpUntil([&] { return manager.selectedZQSpeaker() == a; });
    pumpMainQueue();
    // The texts are read from the row views and not from the manager, since the check is whether
    // each view shows the entry at its own index.
    QStringList rows, selected;
    for (int i = 0; i < l.tableView()->numberOfRows(); ++i) {
        rows.append(row(i)->textField()->text());
        if (row(i)->isSelected())
            selected.append(row(i)->textField()->text());
    }
    EXPECT_EQ(rows.join(u", ").toStdString(), QStringList({a->name(), b->name(), c->name()}).join(u", ").toStdString());
    // Comparing the joined names also catches a second selected row: with a and c both drawn
    // selected the text would hold two names.
    EXPECT_EQ(selected.join(u", ").toStdString(), a->name().toStdString());
}

TEST_F(SpeakerListTest, GroupAndSurroundButtonRules)
{
    const auto a = arrive(181);
    auto &l = makeList();
    // With one speaker there is nothing to group with, so only the source button is offered.
    EXPECT_TRUE(row(0)->groupButton()->isHidden());
    EXPECT_TRUE(row(0)->surroundButton()->isHidden()); // 1 is at most 0 + 1
    EXPECT_FALSE(row(0)->sourceButton()->isHidden());
    const auto b = arrive(182);
    // The button rules depend on how many speakers there are, so the row that was already there
    // needs a reload to show its buttons once the second has arrived.
    l.reloadSpeakersList(nullptr);
    pumpMainQueue();
    ASSERT_EQ(l.numberOfRows(), 2);
    EXPECT_FALSE(row(0)->groupButton()->isHidden());
    EXPECT_FALSE(row(0)->surroundButton()->isHidden());
    // Bluetooth hides both; a soundbar on the network hides the surround button.
    a->setConnectionSource(std::make_shared<ZQBluetoothSpeakerSource>());
    b->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    b->remoteDeviceInfo()->setSpeakerType(2);
    l.reloadSpeakersList(nullptr);
    pumpMainQueue();
    // Rows are found by speaker here, so the checks hold whatever order the reload leaves them in.
    const int rowA = l.indexForSpeaker(a), rowB = l.indexForSpeaker(b);
    EXPECT_TRUE(row(rowA)->groupButton()->isHidden());
    EXPECT_TRUE(row(rowA)->surroundButton()->isHidden());
    EXPECT_FALSE(row(rowB)->groupButton()->isHidden());
    EXPECT_TRUE(row(rowB)->surroundButton()->isHidden());
}

TEST_F(SpeakerListTest, TheNoSpeakersCheckPostsOnceAfterTenSeconds)
{
    // The clock is replaced before the check is started, so the ten seconds pass only through
    // advance().
    FakeClock clock;
    NotificationRecorder recorder({QString(kZQNoSpeakersFound)});
    ZQSpeakerListViewController empty(manager);
    empty.starttUpnpInittialy();
    EXPECT_TRUE(empty.hasNoDeviceFoundTimer());
    // 9.9 s is just short of the limit, and the 0.2 s added below brings it to 10.1 s, just past
    // it. The queue is pumped before each count so that a notification already due is not missed.
    clock.advance(9900ms);
    pumpMainQueue();
    EXPECT_EQ(recorder.count(), 0);
    clock.advance(200ms);
    pumpMainQueue();
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_FALSE(empty.hasNoDeviceFoundTimer());
    // Twenty more seconds would bring two further posts from a repeating timer; the count has to
    // stay at one.
    clock.advance(20s);
    pumpMainQueue();
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_TRUE(pumpUntil([&] { return discovery.starts.load() == 1; }));
}

TEST_F(SpeakerListTest, AfterADisconnectNoNotificationOfThatSpeakerRefreshesItsRow)
{
    const auto a = arrive(191);
    auto &l = makeList();
    // The list follows a speaker's notifications only after it was told of the connection, so this
    // comes before the first post.
    l.speakerDidConnect(a);
    a->setName(QStringLiteral("Attic"));
    // The speaker travels with the notification as an untyped shared pointer, which lets the list
    // tell whose name has changed.
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, std::static_pointer_cast<void>(a));
    pumpMainQueue();
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("Attic")); // refreshed
    // Only the list is told of the disconnect. The speaker stays in the manager and its row stays
    // in the table, so the old name can still be read at the end.
    l.speakerDidDisconnect(a);
    pumpMainQueue();
    // The name really changes in the speaker, so a row refreshed by the post below would show
    // "Cellar". That it still says "Attic" proves that the post was not followed.
    a->setName(QStringLiteral("Cellar"));
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, std::static_pointer_cast<void>(a));
    pumpMainQueue();
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("Attic"));
}

// Drives the cell's volume handling directly with a fake clock, so the time between two steps is
// exact and no real slider is needed.
TEST_F(SpeakerListTest, TheVolumeThrottleSendsTheEndsOfAQuickDragAndThePlayerHearsAll)
{
    FakeClock clock;
    RecordingRowDelegate recorder;
    ZQSpeakerCell cell;
    cell.setDelegate(&recorder);
    cell.changeVolume(5, ZQSpeakerCell::SliderEvent::Down);
    // Fourteen steps of 5 ms take 70 ms, well within the 0.2 s throttle, so none of the levels 6
    // to 19 may reach `sent`. The first and last levels go out regardless of the time passed.
    for (int v = 6; v < 20; ++v) {
        clock.advance(5ms);
        cell.changeVolume(v, ZQSpeakerCell::SliderEvent::Drag);
    }
    cell.changeVolume(20, ZQSpeakerCell::SliderEvent::Up);
    cell.sliderDidStopTracking();
    EXPECT_EQ(recorder.sent, (QStringList{QStringLiteral("5"), QStringLiteral("20")}));
    // One press, fourteen drag steps and one release make 16: the player's route skips nothing.
    EXPECT_EQ(recorder.player.size(), 16);
    // Access is held during the drag and allowed again before the row is updated.
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("hold"), QStringLiteral("allow"), QStringLiteral("update")}));
    // After tracking stopped, the next wheel step goes out at once; a slow drag sends every 0.2 s.
    cell.changeVolume(21, ZQSpeakerCell::SliderEvent::Other);
    EXPECT_EQ(recorder.sent.last(), QStringLiteral("21"));
    // No time has passed since 21 was sent, so 22 is held back. It is not sent later either: after
    // 201 ms the next level, 23, goes out in its place.
    cell.changeVolume(22, ZQSpeakerCell::SliderEvent::Other);
    EXPECT_EQ(recorder.sent.last(), QStringLiteral("21"));
    clock.advance(201ms);
    cell.changeVolume(23, ZQSpeakerCell::SliderEvent::Other);
    EXPECT_EQ(recorder.sent.last(), QStringLiteral("23"));
    EXPECT_FALSE(cell.isMute());
}

TEST_F(SpeakerListTest, DialogButtonsSpanTheRowWithSixPointMargins)
{
    ZQSpeakerCell cell;
    cell.resize(300, 187);
    cell.updateButtons();
    auto frames = cell.buttonsHorizontalConstraints();
    // The buttons stand from left to right as source, surround and group. Of the 300 points, 12 go
    // to the margins and 6 to the two gaps, which leaves 282, or 94 for each button.
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].first, cell.sourceButton());
    EXPECT_EQ(frames[1].first, cell.surroundButton());
    EXPECT_EQ(frames[2].first, cell.groupButton());
    EXPECT_EQ(frames[0].second.left(), 6);
    // QRect::right() is the last column inside the frame, so one is added to get the edge that the
    // margin is measured from.
    EXPECT_EQ(frames[2].second.right() + 1, 300 - 6);
    EXPECT_EQ(frames[1].second.left() - frames[0].second.right() - 1, 3);
    // Allows two points of difference, so that a width that does not divide evenly by three may be
    // evened out in the last button.
    EXPECT_LE(std::abs(frames[0].second.width() - frames[2].second.width()), 2);
    EXPECT_EQ(frames[0].second.width(), frames[1].second.width());
    cell.sourceButton()->hide();
    cell.groupButton()->hide();
    // The frames follow the buttons that are not hidden, so they are worked out again after hiding
    // two. The one left takes the whole width between the margins: 300 - 12 = 288.
    cell.updateButtons();
    frames = cell.buttonsHorizontalConstraints();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].second, QRect(6, 0, 288, 26));
}

TEST_F(SpeakerListTest, MuteImagesFollowTheLinkAndTheState)
{
    const auto a = arrive(201);
    ZQSpeakerCell cell;
    cell.setSpeaker(a);
    // A linked speaker shows the "on" picture both at rest and pressed. An unlinked one shows
    // "off" at rest and "on" while pressed, with the mute state choosing between the mute and
    // volume pictures in either case.
    const struct
    {
        bool linked, muted;
        const char *normal, *pressed;
    } rows[] = {{true, true, "volume_ic_on_mute", "volume_ic_on_mute"},
                {true, false, "volume_ic_on_volume", "volume_ic_on_volume"},
                {false, true, "volume_ic_off_mute", "volume_ic_on_mute"},
                {false, false, "volume_ic_off_volume", "volume_ic_on_volume"}};
    for (const auto &r : rows) {
        // The link is kept in the speaker and the mute state in the cell. The link is set first,
        // so that the pictures are read after setMute has run with the new link in place.
        a->setIsSpeakerVolumeLinkedToGroupVolume(r.linked);
        cell.setMute(r.muted);
        EXPECT_EQ(cell.muteImages().first, QString::fromLatin1(r.normal));
        EXPECT_EQ(cell.muteImages().second, QString::fromLatin1(r.pressed));
    }
}

// Configures the same cell again and again with different groups, as a reused row would be, so
// each step also checks that nothing of the former state is left showing.
TEST_F(SpeakerListTest, GroupRowsMemberTablesWaitingTextsAndChannelTitles)
{
    const auto a = arrive(211), b = arrive(212), c = arrive(213), d = arrive(214), e = arrive(215);
    RecordingRowDelegate recorder;
    ZQSpeakerGroupCell groupRow;
    groupRow.setDelegate(&recorder);
    groupRow.resize(300, 353);
    const auto group = groupOf(a, {b, c});
    groupRow.configureWithGroup(group);
    // Three lines of 65 points less one: 3 * 65 - 1 = 194.
    EXPECT_EQ(groupRow.tableViewHeightConstraint(), 194);
    ASSERT_EQ(groupRow.memberLines().size(), 3);
    EXPECT_EQ(groupRow.memberLines()[0]->speaker(), a);
    EXPECT_EQ(groupRow.memberLines()[0]->textField()->text(), a->name());
    EXPECT_TRUE(groupRow.memberLines()[0]->isSelected());
    EXPECT_FALSE(groupRow.memberLines()[1]->isSelected());
    // The three members use indexes 0 to 2, so 3 is past the end and gives an empty title instead
    // of failing.
    EXPECT_EQ(groupRow.titleForSpeakerCellAtIndex(3), QStringLiteral(""));
    EXPECT_TRUE(groupRow.groupWaitingControls()->isHidden());

    group->setStatus(4);
    groupRow.configureWithGroup(group);
    EXPECT_EQ(groupRow.groupingLabel()->text(),
              qm::localized("We were not able to\ngroup your speakers.\nTap Ungroup and try\nagain."));
    // After a failed grouping the ungroup button is the way out, so it shows while the usual
    // controls are hidden. There is no activity indicator, as nothing is being waited for.
    EXPECT_FALSE(groupRow.emergencyUngroupButton()->isHidden());
    EXPECT_TRUE(groupRow.groupReadyControls()->isHidden());
    EXPECT_EQ(groupRow.activityIndicatorView(), nullptr);
    groupRow.emergencyUngroupButton()->click();
    // Comparing the whole list also shows that configuring the row twice made no recorded call of
    // its own.
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("ungroup")});
    // Status 1 is a group still forming: the same label now asks for patience, and the activity
    // indicator is there.
    const auto forming = groupOf(a, {b}, 1);
    groupRow.configureWithGroup(forming);
    EXPECT_EQ(groupRow.groupingLabel()->text(), qm::localized("Grouping.\nPlease wait..."));
    EXPECT_NE(groupRow.activityIndicatorView(), nullptr);
    EXPECT_GT(groupRow.busyLabelHeightConstraint(), 4);

    ZQSpeakerMultichannelCell surroundRow;
    surroundRow.resize(300, 314);
    const auto surround = groupOf(a, {b, c, d, e});
    // The channel codes are given in mixed case on purpose: "FL" has to find the same title as
    // "fl" would. The code "xx" is unknown and leads to an empty title.
    makeSurround(surround, {QStringLiteral("C"), QStringLiteral("FL"), QStringLiteral("fr"), QStringLiteral("rl"),
                            QStringLiteral("xx")});
    surroundRow.configureWithGroup(surround);
    // Five lines of 29 points less one: 5 * 29 - 1 = 144.
    EXPECT_EQ(surroundRow.tableViewHeightConstraint(), 144);
    ASSERT_EQ(surroundRow.memberLines().size(), 5);
    EXPECT_EQ(surroundRow.titleForSpeakerCellAtIndex(1), qm::localized("Front Left"));
    // Pins the text itself, because the check above only compares two results and would also pass
    // if both were some other wording.
    EXPECT_EQ(qm::localized("Front Left"), QStringLiteral("Front Left"));
    EXPECT_EQ(surroundRow.titleForSpeakerCellAtIndex(4), QStringLiteral(""));
    EXPECT_EQ(surroundRow.memberLines()[1]->height(), 29);

    // Without a main speaker, the sub speakers fill from line 0.
    auto orphan = groupOf(a, {b, c});
    orphan->setMainSpeaker(nullptr);
    groupRow.configureWithGroup(orphan);
    EXPECT_EQ(groupRow.speakerForLine(0), b);
    EXPECT_EQ(groupRow.speakerForLine(2), nullptr);
}

TEST_F(SpeakerListTest, TheMainWindowShowsARowPerSpeakerGroupAndSurroundGroup)
{
    const auto a = arrive(221), b = arrive(222), c = arrive(223), d = arrive(224), e = arrive(225), f = arrive(226),
               g = arrive(227);
    for (const auto &speaker : {a, b, c, d, e, f, g})
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    // b is switched to another kind of source, so the window holds two single rows with different
    // connections.
    b->setConnectionSource(std::make_shared<ZQAuxSpeakerSource>());
    // The name looks like markup; the row has to show the characters as they are and not turn them
    // into bold text.
    a->setName(QStringLiteral("<b>Den</b> & Co"));
    play(a, 0, QString(), QStringLiteral("Blue in Green"), QStringLiteral("Quartet"));
    listGroup(groupOf(c, {d}));
    auto surround = groupOf(e, {f, g});
    makeSurround(surround, {QStringLiteral("c"), QStringLiteral("rl"), QStringLiteral("rr")});
    listGroup(surround);
    const auto items = *manager.speakerItemsList();
    // Seven speakers give four entries: a, b, the group of c and d, and the surround group of e, f
    // and g.
    ASSERT_EQ(items.size(), 4);
    // Selected before the window exists, so the row has to come up selected the first time it is
    // drawn.
    select(items.at(0));

    ZQWindow *window = showInMainWindow(nullptr, QSize(1400, 1000));
    ASSERT_NE(window, nullptr);

    ZQSpeakerListTableView *table = list->tableView();
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->parentWidget(), controller->speakerListView());
    ASSERT_EQ(table->numberOfRows(), 4);
    QStringList kinds;
    for (int i = 0; i < 4; ++i)
        kinds.append(table->viewAtRow(i)->property("identifier").toString());
    EXPECT_EQ(kinds, (QStringList{ZQSpeakerListViewController::kCellIdentifier, ZQSpeakerListViewController::kCellIdentifier,
                                  ZQSpeakerListViewController::kGroupCellIdentifier,
                                  ZQSpeakerListViewController::kSurroundCellIdentifier}));
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("<b>Den</b> & Co"));
    EXPECT_TRUE(row(0)->isSelected());
    EXPECT_EQ(row(0)->nameColor(), qm::ui::rgb255(50, 123, 232));

    const QImage image = renderImage(window);
    renderToPng(window, QStringLiteral("main-window-speaker-list"));
    // Row positions count from the table's viewport while the picture is of the whole window, so
    // this offset is added before any pixel is read.
    const QPoint origin = table->viewport()->mapTo(window, QPoint(0, 0));
    // The selected row's blue edge and the plates of the rows.
    EXPECT_EQ(image.pixelColor(origin + QPoint(150, 2)), qm::ui::rgb255(50, 123, 232));
    const QPoint second = origin + table->viewAtRow(1)->geometry().topLeft();
    EXPECT_EQ(image.pixelColor(second + QPoint(150, 12)), qm::ui::darkListColor());
    // The selected name is drawn in its blue.
    const QRect field = row(0)->textField()->geometry().translated(origin);
    // Letters are smoothed at their edges, so few pixels have the exact colour. One pixel that is
    // clearly blue is enough, and the loops end at the first.
    bool blue = false;
    for (int x = field.left(); x < field.right() && !blue; ++x)
        for (int y = field.top(); y < field.bottom() && !blue; ++y) {
            const QColor p = image.pixelColor(x, y);
            blue = p.blue() > 160 && p.red() < 110 && p.green() > 80;
        }
    EXPECT_TRUE(blue);
    list.reset();
    controller.reset();
}

// The row's volume slider in the main window: its knob is the round "volume_progress_wheel" drawn
// where Qt takes the handle, so a press on the drawn knob drags it, and a press beside it puts
// the knob there, as on the player's slider.
TEST_F(SpeakerListTest, TheRowsVolumeKnobIsTheRoundWheelAndThePointerMovesIt)
{
    const auto a = arrive(232);
    // The speaker is passed along so that the list follows it as connected.
    ZQWindow *window = showInMainWindow(a);
    ASSERT_NE(window, nullptr);
    ZQSpeakerCell *cell = row(0);
    ASSERT_TRUE(cell);
    QSlider *slider = cell->volumeControl();
    cell->setVolume(20, 100);
    processEvents();
    // Asks the style where the handle is, in window coordinates. The option is filled in by hand
    // because QSlider's own initStyleOption is protected. It is a function so that the place is
    // worked out from the slider's state at the time of the call.
    const auto handle = [&] {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        const QRect local = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        return local.translated(slider->mapTo(window, QPoint(0, 0)));
    };

    // The wheel: white inside its blue ring, centred on the handle.
    const QImage knob = qm::ui::imageNamed(QStringLiteral("volume_progress_wheel"));
    ASSERT_FALSE(knob.isNull());
    const QRect at = handle();
    EXPECT_EQ(at.size(), knob.size());
    const QImage image = renderImage(window);
    renderToPng(cell, QStringLiteral("speaker-row-volume-knob"));
    const QColor middle = image.pixelColor(at.center());
    // The lowest of the three colour channels is above 230 only when all of them are, which means
    // nearly white.
    EXPECT_GT(qMin(middle.red(), qMin(middle.green(), middle.blue())), 230) << "no white wheel at the handle";
    int ring = 0;
    for (int x = at.left(); x <= at.right(); ++x)
        for (int y = at.top(); y <= at.bottom(); ++y) {
            const QColor p = image.pixelColor(x, y);
            ring += p.blue() > 200 && p.red() < 120 && p.green() > 110 && p.green() < 190 ? 1 : 0;
        }
    // The ring is thin and smoothed, so only pixels close to its blue are counted and a few of
    // them are enough.
    EXPECT_GT(ring, 8) << "no blue ring around the knob";

    // Pressed on the drawn knob and dragged through the window: the level follows the pointer.
    QWindow *handleWindow = window->windowHandle();
    // The mouse events go to the native window and not to the slider, so Qt itself has to find the
    // widget under the pointer, as with a real mouse.
    ASSERT_TRUE(handleWindow);
    const QRect track(slider->mapTo(window, QPoint(0, 0)), slider->size());
    auto &fake = fakeOf(a);
    QTest::mousePress(handleWindow, Qt::LeftButton, {}, at.center());
    EXPECT_TRUE(slider->isSliderDown()) << "the press on the drawn knob missed Qt's handle";
    // Three fifths along the track stands for level 60 of 100.
    const QPoint end(track.left() + track.width() * 3 / 5, at.center().y());
    // The drag goes in six equal steps and the sixth lands exactly on `end`, so the release below
    // happens where the pointer already is.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(handleWindow, at.center() + (end - at.center()) * step / 6);
    QTest::mouseRelease(handleWindow, Qt::LeftButton, {}, end);
    processEvents();
    // The knob has a width of its own, so a place on the track matches a level only roughly; four
    // levels either way are accepted.
    EXPECT_NEAR(slider->value(), 60, 4);
    const QString level = QStringLiteral("val=\"%1\"").arg(slider->value());
    // Only the last request is compared: levels in between may be sent or skipped by the throttle,
    // but the one let go at has to arrive.
    EXPECT_TRUE(pumpUntil([&] {
        const QStringList sent = requestsNamed(fake, "SetVolume");
        return !sent.isEmpty() && sent.last().contains(level);
    })) << "the speaker was not sent the level let go at";

    // A press beside the knob puts it there.
    const QPoint beside(track.left() + track.width() / 5, at.center().y());
    QTest::mouseClick(handleWindow, Qt::LeftButton, {}, beside);
    processEvents();
    // One fifth along the track is about level 20, so the knob has to come back from about 60 in a
    // single click.
    EXPECT_NEAR(slider->value(), 20, 4);
    list.reset();
    controller.reset();
}

TEST_F(SpeakerListTest, ARenameInTheMainWindowSurvivesTheSpeakersReportsAndReturnSendsOnlyTheNewName)
{
    const auto a = arrive(231);
    ZQWindow *window = showInMainWindow(a);
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when its widget is deleted, so the test can tell a row that was
    // replaced from one that was kept.
    QPointer<ZQSpeakerCell> cell = row(0);
    ASSERT_TRUE(cell);
    QLineEdit *field = cell->textField();
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(cell->isEditingName());
    // Typed keys need the field to have the focus, which may arrive a little after the click. With
    // everything selected, the first letter then replaces the old name.
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Studio"));

    // The speaker reports its volume while the user types: the row, the field and the typing stay.
    auto &fake = fakeOf(a);
    // Made before the event is pushed, so the report cannot slip by unseen.
    NotificationRecorder reports({kUICVolumeLevelNotification});
    fake.pushEvent(speakerAnswer("VolumeLevel", "<volume>12</volume>"));
    ASSERT_TRUE(pumpUntil([&] { return !reports.records(kUICVolumeLevelNotification).empty(); }));
    // The notification alone does not show that the list has reacted. The refresh it may queue has
    // to run before the row is checked.
    pumpMainQueue();
    processEvents();
    ASSERT_TRUE(cell) << "the row being renamed was thrown away";
    EXPECT_EQ(row(0), cell.data());
    EXPECT_TRUE(cell->isEditingName());
    EXPECT_EQ(field->text(), QStringLiteral("Studio"));
    // Shows that the refresh did reach this row, so the name being typed was not kept merely
    // because the report was ignored.
    EXPECT_EQ(cell->volumeControl()->value(), 12) << "the row shows the report";

    // Return sends the name, then its picture, and reads nothing back first.
    settleSends(a);
    const int reads = int(requestsNamed(fake, "GetSpkName").size());
    const size_t from = fake.requests().size();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(cell->isEditingName());
    ASSERT_TRUE(fake.waitForCommand("SetIcon"));
    // SetIcon is the last request expected, but the sends are settled once more so that a late
    // name read would also be in the list.
    settleSends(a);
    QStringList sent;
    const auto requests = fake.requests();
    // Looks only at requests made since Return was pressed, and only at the three kinds that
    // matter here, so others in between do not upset the comparison.
    for (size_t i = from; i < requests.size(); ++i)
        if (requests[i].name == "SetSpkName" || requests[i].name == "SetIcon" || requests[i].name == "GetSpkName")
            sent << QString::fromStdString(requests[i].name);
    EXPECT_EQ(sent, (QStringList{"SetSpkName", "SetIcon"}));
    EXPECT_EQ(int(requestsNamed(fake, "GetSpkName").size()), reads);
    EXPECT_TRUE(requestsNamed(fake, "SetSpkName").last().contains(QStringLiteral("Studio")));
    list.reset();
    controller.reset();
}

TEST_F(SpeakerListTest, RendersOfRows)
{
    const auto a = arrive(231), b = arrive(232), c = arrive(233), d = arrive(234);
    for (const auto &speaker : {a, b, c, d})
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    play(a, 0, QString(), QStringLiteral("So What"), QStringLiteral("Sextet"));
    play(b, 2, QString(ZQSourceNameTuneIn), QStringLiteral("Morning Jazz"), QStringLiteral("Radio"));
    auto &l = makeList();
    ZQSpeakerCell *single = row(0);
    ASSERT_NE(single, nullptr);
    single->resize(300, 187);
    // The pictures are meant to be looked at: each check only asks that the result of the render
    // is not empty and compares no pixels.
    EXPECT_FALSE(renderToPng(single, QStringLiteral("speaker-row")).isEmpty());
    // One picture each for a ready group (0), one still forming (1) and one that failed (4).
    for (uint32_t status : {0u, 1u, 4u}) {
        auto group = groupOf(b, {c}, status);
        auto *groupRow = adopt(new ZQSpeakerGroupCell);
        groupRow->setDelegate(&l);
        // Two members give 158 + 130 = 288, or 188 + 130 = 318 for the failed group, following the
        // heights the list gives its own rows.
        groupRow->resize(300, (status == 4 ? 188 : 158) + 65 * 2);
        // The list fills a cell that is not in its table, from an item made on the spot, so the
        // group need not be added to the manager.
        l.updateCell(groupRow, ZQMixedSpeakerListItem::initWithGroup(group));
        EXPECT_FALSE(renderToPng(groupRow, QStringLiteral("speaker-group-row-status-%1").arg(status)).isEmpty());
    }
    auto surround = groupOf(b, {c, d});
    makeSurround(surround, {QStringLiteral("c"), QStringLiteral("rl"), QStringLiteral("rr")});
    auto *surroundRow = adopt(new ZQSpeakerMultichannelCell);
    // Three speakers, two of them after the main one: 227 + 2 * 29 = 285.
    surroundRow->resize(300, 227 + 29 * 2);
    l.updateCell(surroundRow, ZQMixedSpeakerListItem::initWithGroup(surround));
    EXPECT_FALSE(renderToPng(surroundRow, QStringLiteral("speaker-surround-row")).isEmpty());
}

// Whether any pixel of `box` in `image` differs much from the row's background at `background`.
bool inkIn(const QImage &image, const QRect &box, QColor background)
{
    // Both ends are included, as right() and bottom() are the last pixels inside the box. An empty
    // box runs no loop and counts as having no ink.
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QColor p = image.pixelColor(x, y);
            // The differences of the three channels are added up: 30 in each makes 90 and still
            // counts as background, 31 in each makes 93 and counts as ink.
            if (qAbs(p.red() - background.red()) + qAbs(p.green() - background.green()) + qAbs(p.blue() - background.blue()) > 90)
                return true;
        }
    return false;
}

TEST_F(SpeakerListTest, ANameTooLongForItsRowEndsInAnEllipsisNotInALetterCutByTheEdge)
{
    arrive(241);
    makeList();
    ZQSpeakerCell *cell = row(0);
    ASSERT_NE(cell, nullptr);
    // Wide letters all through: wherever the field's edge falls, it cuts one.
    const QString name(ZQSpeakerCell::kMaximumNameLength, QLatin1Char('M'));
    // Two widths move the field's edge to different places in the name, so a good result does not
    // hang on one lucky cut.
    for (const int width : {300, 240}) {
        cell->resize(width, 187);
        cell->setNameText(name);
        const QImage image = renderImage(cell);
        renderToPng(cell, QStringLiteral("speaker-row-long-name-%1").arg(width));
        ZQSpeakerNameTextField *field = cell->textField();
        const QRect box(field->mapTo(cell, QPoint(0, 0)), field->size());
        // If the name fitted, no ellipsis would be needed and the check of the tail would pass
        // without proving anything.
        ASSERT_GT(field->fontMetrics().horizontalAdvance(name), box.width()) << "the name fits: nothing to show";
        // Sampled in the field's top right corner, above the letters, so it gives the plain
        // background that both ink checks compare with.
        const QColor background = image.pixelColor(box.right(), box.top() + 1);
        // The upper half of the last columns: a cut "M" leaves ink there, an ellipsis none.
        const QRect tail(box.right() - 5, box.top() + 2, 5, box.height() / 2 - 2);
        EXPECT_FALSE(inkIn(image, tail, background)) << "at " << width << " the name runs into the field's edge";
        // The name starts at the field's left, as any name does.
        EXPECT_TRUE(inkIn(image, QRect(box.left() + 2, box.top() + 2, 12, box.height() - 4), background)) << width;
        // Editing shows the name itself.
        cell->startEditName();
        EXPECT_EQ(field->text(), name);
        // Ends the edit without a new name, so the next width starts again from a row that is not
        // being edited.
        cell->cancelOperation();
    }
}

} // namespace
