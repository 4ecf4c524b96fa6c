// The group volume pane over fake speakers: the real main window shows it for a complete group,
// one 60-point row per member with the main speaker first, and empties it for a single speaker;
// the link and mute images by state, the link button (one click unlinks, the next links, nothing
// sent), what a row's slider and mute button send, the rebuild on a mute report, and a render
// with the link images probed.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQGroupVolumeViewController.h"
#include "ui/speakers/ZQSpeakerVolumeCell.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// Drives the group volume pane from both sides: speaker state goes in through the model or as
// reports pushed by a fake, and clicks come out as commands that the fakes record. Each test calls
// makeGroup first, because the pane fills itself from the group selected there, and then builds
// either a bare pane with makePane or the whole window with showMainWindow. State set directly on
// a speaker reaches a bare pane's rows through reload. Recorded commands pile up over a test, so
// checks wait for or settle the sends and then compare against an earlier count or look at the
// last value.
class GroupVolumeTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        // The pane and the controller were built over the base fixture's manager, so both go
        // before the base tears down.
        pane.reset();
        controller.reset();
        SpeakerViewsTest::TearDown();
    }
    // A complete group of three in the groups manager, selected; its members' volumes set.
    void makeGroup()
    {
        a = arrive(111);
        b = arrive(112);
        c = arrive(113);
        // The group returned here is kept and set on the other two by hand. They are added with
        // the first speaker's IP address where it passes an empty string, and all three calls
        // share its MAC address.
        group = groups.addSpeaker(a, QString(), a->realMacAddress(), 3);
        for (const auto &sub : {b, c}) {
            groups.addSpeaker(sub, a->ipAddress(), a->realMacAddress(), 3);
            sub->setGroup(group);
        }
        a->setGroupMode(1);
        // Jobs finish first, then the main queue runs whatever they left there, so the group is in
        // place before selectGroup searches the items list.
        manager.waitForJobs();
        pumpMainQueue();
        // Levels become 10, 15 and 20 in row order, all different, so a row showing the wrong
        // member's volume is noticed.
        int level = 10;
        for (const auto &member : {a, b, c}) {
            member->volume()->setCurrentLevel(level);
            level += 5;
        }
        selectGroup();
    }
    void selectGroup()
    {
        // Works on a copy of the list, so the loop stays valid even if selecting an entry changes
        // the manager's own list. When no entry carries the group, nothing is selected.
        const auto items = *manager.speakerItemsList();
        for (const auto &entry : items)
            if (entry->group() == group)
                select(entry);
        pumpMainQueue();
    }
    ZQGroupVolumeViewController &makePane()
    {
        // Replaces an earlier pane, so a reference returned before is dead after a second call.
        // The 240-point height holds three 60-point rows with room to spare, and the table is
        // shown before update so that its rows are built in a visible widget.
        pane = std::make_unique<ZQGroupVolumeViewController>(manager);
        pane->tableView()->resize(300, 240);
        pane->tableView()->show();
        processEvents();
        pane->update();
        pumpMainQueue();
        return *pane;
    }
    void reload()
    {
        pane->update();
        pumpMainQueue();
    }
    // Counts every such command since the fake was made, not since the last call, which is why
    // callers note a number first and compare later.
    static int count(const FakeSpeaker &fake, const std::string &name) { return int(commands(fake, name).size()); }
    // The main window, its panes recording ones except the group volume pane, the real one; shown,
    // the pane placed. Null when it did not show.
    ZQWindow *showMainWindow()
    {
        // The registry is filled before the controller is constructed with it.
        registry.add<ZQGroupVolumeViewController>(QString::fromLatin1(ZQShellClassNames::kGroupVolume));
        // The lambda captures the name pointer by value, since the loop variable is gone by the
        // time a pane is made.
        for (const char *name : {ZQShellClassNames::kSourceList, ZQShellClassNames::kSourceMenu,
                                 ZQShellClassNames::kThisMacQueue, ZQShellClassNames::kServiceQueue})
            registry.add(QString::fromLatin1(name), [name] { return std::make_unique<RecordingPane>(QString::fromLatin1(name)); });
        controller = std::make_unique<ZQMainWindowController>(manager, &players, registry);
        auto *window = make<ZQWindow>();
        window->resize(1400, 900);
        window->customize();
        controller->setWindow(window);
        if (!showAndWait(window))
            return nullptr;
        // A change of the speaker list after the window is up places the pane.
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate);
        pumpMainQueue();
        processEvents();
        return window;
    }
    static void moveMouse(QWidget *widget, const QPoint &at)
    {
        // A move event names no button as its cause, but lists the left one as held; without that
        // the slider would see a hover instead of a drag. sendEvent delivers it before returning.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    std::shared_ptr<ZQSpeaker> a, b, c;
    // Null until makeGroup runs, and selectGroup compares against it, so the group has to be made
    // before it can be selected.
    std::shared_ptr<ZQSpeakerGroup> group;
    // Declared ahead of the controller, which is given both this and the players manager. Members
    // are destroyed in reverse order, so these two outlive it.
    ZQShellClassRegistry registry;
    RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    std::unique_ptr<ZQGroupVolumeViewController> pane;
};

TEST_F(GroupVolumeTest, TheMainWindowShowsARowPerMemberAndEmptiesItForASingleSpeaker)
{
    makeGroup();
    ZQWindow *window = showMainWindow();
    ASSERT_TRUE(window);
    // The cast succeeds only if the controller built the real pane from the registry and not a
    // recording one.
    auto *volumes = dynamic_cast<ZQGroupVolumeViewController *>(controller->groupvolumelistController());
    ASSERT_TRUE(volumes);
    ZQSpeakerListTableView *table = volumes->tableView();
    EXPECT_EQ(table->parentWidget(), controller->groupvolumeView());
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(controller->groupvolumeView()->height(), ZQMainWindowController::kGroupVolumeHeight);
    ASSERT_EQ(table->numberOfRows(), 3);
    QStringList names;
    for (int row = 0; row < 3; ++row) {
        auto *cell = volumes->rowView(row);
        ASSERT_TRUE(cell);
        names << cell->textField()->text();
        EXPECT_EQ(cell->height(), 60);
        EXPECT_EQ(cell->property("identifier").toString(), ZQSpeakerVolumeCell::kIdentifier);
    }
    EXPECT_EQ(names, (QStringList{a->name(), b->name(), c->name()}));
    // The second member was set to 10 + 5 = 15, and the slider's range ends at 30.
    EXPECT_EQ(volumes->rowView(1)->volumeControl()->floatValue(), 15.f);
    EXPECT_EQ(volumes->rowView(1)->volumeControl()->maxValue(), 30.);
    const QImage shot = renderImage(window);
    renderToPng(window, QStringLiteral("main-window-group-volume"));
    // Three rows of 60 end at y = 180, so y = 200 lies 20 points below the last one, where the
    // bare list background must show.
    const QPoint inPane = table->viewport()->mapTo(window, QPoint(150, 3 * 60 + 20));
    EXPECT_EQ(shot.pixelColor(inPane), qm::ui::darkListColor());

    // The members keep the group's order: a row dragged from the speaker list finds no place here.
    std::unique_ptr<QMimeData> payload(volumes->writeRows({0}));
    // The drop point y = 70 falls inside the second row, a spot where a reorder would make sense.
    // The event only borrows the payload, which the unique_ptr keeps alive.
    QDragEnterEvent enter(QPoint(150, 70), Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->contents(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // A single speaker selected: no rows.
    const auto d = arrive(114);
    select(d);
    processEvents();
    EXPECT_EQ(table->numberOfRows(), 0);
    // Selecting the group again brings the rows back, so the emptying is not final.
    selectGroup();
    processEvents();
    EXPECT_EQ(table->numberOfRows(), 3);
}

TEST_F(GroupVolumeTest, LinkAndMuteImagesFollowTheirStates)
{
    makeGroup();
    auto &p = makePane();
    // The two flags are the input, the three names the images expected for them.
    struct Case
    {
        bool linked;
        bool muted;
        const char *mute;
        const char *link;
        const char *knob;
    };
    // Covers all four combinations. Link state alone picks the link and knob images, while the
    // mute image depends on both flags: unlinked and muted gives volume_ic_off_mute, linked and
    // muted volume_ic_on_mute.
    const Case cases[] = {
        {true, true, "volume_ic_on_mute", "volume_ic_link", "volume_progress_wheel_on"},
        {false, true, "volume_ic_off_mute", "volume_ic_unlink", "volume_progress_wheel"},
        {true, false, "volume_ic_on_volume", "volume_ic_link", "volume_progress_wheel_on"},
        {false, false, "volume_ic_off_volume", "volume_ic_unlink", "volume_progress_wheel"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << "linked " << test.linked << " muted " << test.muted);
        b->setIsSpeakerVolumeLinkedToGroupVolume(test.linked);
        b->setIsMute(test.muted);
        reload();
        // Fetched anew after each reload instead of being held across it.
        ZQSpeakerVolumeCell *cell = p.rowView(1);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->muteImages().first, QLatin1String(test.mute));
        EXPECT_EQ(cell->linkImageName(), QLatin1String(test.link));
        EXPECT_EQ(cell->knobImageName(), QLatin1String(test.knob));
        EXPECT_EQ(cell->linkBtn()->isChecked(), !test.linked) << "state 0 means linked";
        EXPECT_EQ(cell->volumeControl()->islinked(), test.linked);
    }
    // Every image named resolves.
    for (const char *name : {"volume_ic_link", "volume_ic_unlink", "volume_ic_on_mute", "volume_ic_off_mute",
                             "volume_ic_on_volume", "volume_ic_off_volume", "volume_progress_wheel",
                             "volume_progress_wheel_on", "light_on_01", "light_off_01"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(name)).isNull()) << name;
}

TEST_F(GroupVolumeTest, OneClickUnlinksTheNextLinksAndNothingIsSent)
{
    makeGroup();
    a->setIsSpeakerVolumeLinkedToGroupVolume(true);
    auto &p = makePane();
    ZQSpeakerVolumeCell *cell = p.rowView(0);
    ASSERT_TRUE(cell);
    // Sends still pending from the setup are let out before the request count is taken, or they
    // would look like the click's doing.
    settleSends(a);
    const size_t before = fakeOf(a).requests().size();
    QTest::mouseClick(cell->linkBtn(), Qt::LeftButton);
    EXPECT_FALSE(a->isSpeakerVolumeLinkedToGroupVolume());
    EXPECT_EQ(cell->linkImageName(), QStringLiteral("volume_ic_unlink"));
    // The mute image changes with the link although the speaker was never muted, and the row shows
    // it without a reload.
    EXPECT_EQ(cell->muteImages().first, QStringLiteral("volume_ic_off_volume"));
    QTest::mouseClick(cell->linkBtn(), Qt::LeftButton);
    EXPECT_TRUE(a->isSpeakerVolumeLinkedToGroupVolume());
    EXPECT_EQ(cell->linkImageName(), QStringLiteral("volume_ic_link"));
    EXPECT_EQ(cell->knobImageName(), QStringLiteral("volume_progress_wheel_on"));
    settleSends(a);
    // settleSends puts one GetVolume of its own on the wire. Finding only that after the noted
    // index proves that neither click sent anything.
    EXPECT_EQ(names(fakeOf(a), before), QStringList{QStringLiteral("GetVolume")}) << "the marker alone";
}

TEST_F(GroupVolumeTest, ALinkedRowMovesEveryLinkedMemberAndAnUnlinkedRowOnlyItself)
{
    makeGroup();
    a->setIsSpeakerVolumeLinkedToGroupVolume(true);
    b->setIsSpeakerVolumeLinkedToGroupVolume(true);
    auto &p = makePane();
    // A click near the right end of the main speaker's slider.
    ZQCustomSlider *slider = p.rowView(0)->volumeControl();
    // Eight points from the right edge is close enough to the end to give the full 30.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 8, slider->height() / 2));
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetVolume"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetVolume"));
    EXPECT_EQ(commands(fakeOf(a), "SetVolume").last().values, QStringList{"30"});
    EXPECT_EQ(commands(fakeOf(b), "SetVolume").last().values, QStringList{"30"});
    // A count of zero means little while sends may still be on their way, so everything is settled
    // before the unlinked member is checked.
    settleAllSends();
    EXPECT_EQ(count(fakeOf(c), "SetVolume"), 0);

    // C is not linked: its slider reaches C alone.
    const int aBefore = count(fakeOf(a), "SetVolume"), bBefore = count(fakeOf(b), "SetVolume");
    slider = p.rowView(2)->volumeControl();
    // Eight points from the left edge gives 0, the other end of the range.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(8, slider->height() / 2));
    ASSERT_TRUE(waitCommands(fakeOf(c), "SetVolume"));
    EXPECT_EQ(commands(fakeOf(c), "SetVolume").last().values, QStringList{"0"});
    settleAllSends();
    EXPECT_EQ(count(fakeOf(a), "SetVolume"), aBefore);
    EXPECT_EQ(count(fakeOf(b), "SetVolume"), bBefore);
}

TEST_F(GroupVolumeTest, MutingALinkedMemberMutesEveryLinkedOneAndAMuteReportRebuilds)
{
    makeGroup();
    a->setIsSpeakerVolumeLinkedToGroupVolume(true);
    c->setIsSpeakerVolumeLinkedToGroupVolume(true);
    auto &p = makePane();
    // No member is muted yet, so the click asks for "on", and the two linked members each get
    // their own command.
    QTest::mouseClick(p.rowView(0)->muteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetMute"));
    ASSERT_TRUE(waitCommands(fakeOf(c), "SetMute"));
    EXPECT_EQ(commands(fakeOf(a), "SetMute").last().values, QStringList{"on"});
    EXPECT_EQ(commands(fakeOf(c), "SetMute").last().values, QStringList{"on"});
    // Settling first makes the missing command on the unlinked member count as proof.
    settleAllSends();
    EXPECT_EQ(count(fakeOf(b), "SetMute"), 0);
    // B, not linked, mutes only itself.
    const int aMutes = count(fakeOf(a), "SetMute"), cMutes = count(fakeOf(c), "SetMute");
    QTest::mouseClick(p.rowView(1)->muteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMute"));
    EXPECT_EQ(commands(fakeOf(b), "SetMute").last().values, QStringList{"on"});
    settleAllSends();
    EXPECT_EQ(count(fakeOf(a), "SetMute"), aMutes);
    EXPECT_EQ(count(fakeOf(c), "SetMute"), cMutes);

    // C reports itself muted: its row, the same one, shows it.
    QPointer<ZQSpeakerVolumeCell> before = p.rowView(2);
    EXPECT_FALSE(before->isMute());
    fakeOf(c).pushEvent(speakerAnswer("MuteStatus", "<mute>on</mute>"));
    // The report arrives asynchronously, so the row is looked up on each pass, with a null check
    // in case there is none at that moment.
    ASSERT_TRUE(pumpUntil([&] { return p.rowView(2) && p.rowView(2)->isMute(); }));
    EXPECT_EQ(p.rowView(2), before.data());
    EXPECT_EQ(p.rowView(2)->muteImages().first, QStringLiteral("volume_ic_on_mute"));
}

TEST_F(GroupVolumeTest, ADragInTheMainWindowGoesOnThroughTheMuteAnswersAndItsReleaseFreesTheMembers)
{
    makeGroup();
    a->setIsSpeakerVolumeLinkedToGroupVolume(true);
    b->setIsSpeakerVolumeLinkedToGroupVolume(true);
    ASSERT_TRUE(showMainWindow());
    auto *volumes = dynamic_cast<ZQGroupVolumeViewController *>(controller->groupvolumelistController());
    ASSERT_TRUE(volumes && volumes->rowView(0));
    // Both pointers turn null if a rebuild deletes the row during the drag, which the check after
    // the mute answers relies on.
    QPointer<ZQSpeakerVolumeCell> row = volumes->rowView(0);
    QPointer<ZQCustomSlider> slider = row->volumeControl();
    const int y = slider->height() / 2;
    // Pressing at the knob's own centre takes hold of it where it stands, before the first move.
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->knobRect().center().toPoint());
    moveMouse(slider, QPoint(slider->width() / 3, y));
    // Waiting for the other member's command shows that the drag step has reached it, so the flag
    // is read after the fact and not too early.
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetVolume"));
    EXPECT_FALSE(b->volume()->isAllowUpdateUI()) << "the drag holds the linked members' reports";

    // Each step's mute answer arrives while the pointer is still down.
    NotificationRecorder mutes({kUICMuteStatusNotification});
    for (const auto &member : {a, b})
        fakeOf(member).pushEvent(speakerAnswer("MuteStatus", "<mute>off</mute>"));
    ASSERT_TRUE(pumpUntil([&] { return mutes.records(kUICMuteStatusNotification).size() >= 2; }));
    // The notifications have been seen, but work they set off may still be queued. Running it now
    // gives any rebuild its chance to happen before the row is checked.
    pumpMainQueue();
    processEvents();
    ASSERT_TRUE(row && slider) << "the dragged row was thrown away";
    EXPECT_EQ(volumes->rowView(0), row.data());
    EXPECT_TRUE(slider->isSliding());

    // The drag goes on to the right end and is let go there.
    moveMouse(slider, QPoint(slider->width() - 4, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 4, y));
    // A drag may send several levels on the way, so only the last one counts. The emptiness checks
    // come first because last() must not be called on an empty list.
    ASSERT_TRUE(pumpUntil([&] {
        return !commands(fakeOf(a), "SetVolume").isEmpty() && commands(fakeOf(a), "SetVolume").last().values == QStringList{"30"}
               && !commands(fakeOf(b), "SetVolume").isEmpty() && commands(fakeOf(b), "SetVolume").last().values == QStringList{"30"};
    }));
    for (const auto &member : {a, b})
        EXPECT_TRUE(member->volume()->isAllowUpdateUI()) << member->name().toStdString() << ": the release frees its reports";
    EXPECT_FALSE(slider->isSliding());
    EXPECT_EQ(slider->floatValue(), 30.f);
}

TEST_F(GroupVolumeTest, RenderWithTheLinkImagesProbed)
{
    makeGroup();
    // Set before the pane is made, so the first update draws it: row 0 linked, row 1 unlinked, row
    // 2 linked and muted.
    a->setIsSpeakerVolumeLinkedToGroupVolume(true);
    c->setIsSpeakerVolumeLinkedToGroupVolume(true);
    c->setIsMute(true);
    auto &p = makePane();
    QWidget *table = p.tableView();
    const QImage shot = renderImage(table);
    renderToPng(table, QStringLiteral("group-volume-pane"));
    // Maps the button into the table's coordinates and collects its pixels from the shot. QRect's
    // right and bottom are the last column and row inside the box, hence the inclusive loops.
    auto pixels = [&](QWidget *button) {
        QList<QColor> out;
        const QRect box(button->mapTo(table, QPoint(0, 0)), button->size());
        for (int x = box.left(); x <= box.right(); ++x)
            for (int y = box.top(); y <= box.bottom(); ++y)
                out << shot.pixelColor(x, y);
        return out;
    };
    // Compares blue minus red, starting from black with a difference of 0, so a button without any
    // bluish pixel yields black.
    auto bluest = [&](QWidget *button) {
        QColor best = Qt::black;
        for (const QColor &p : pixels(button))
            if (p.blue() - p.red() > best.blue() - best.red())
                best = p;
        return best;
    };
    // Picks by HSV value, which finds the drawn lines of a grey icon on a dark background, where
    // looking for blue would find nothing useful.
    auto brightest = [&](QWidget *button) {
        QColor best = Qt::black;
        for (const QColor &p : pixels(button))
            if (p.value() > best.value())
                best = p;
        return best;
    };
    // Linked rows draw the blue link, the unlinked one the grey broken link.
    const QColor linked = bluest(p.rowView(0)->linkBtn());
    EXPECT_GT(linked.blue(), linked.red() + 100);
    const QColor unlinked = brightest(p.rowView(1)->linkBtn());
    // Nearly equal red and blue mean grey, but a dark background would pass that too, so the next
    // check also asks for a value above 100.
    EXPECT_LT(qAbs(unlinked.blue() - unlinked.red()), 20);
    EXPECT_GT(unlinked.value(), 100);
    // Looks at the bluest pixel of the whole button, so even one pixel of the blue link image
    // would fail it.
    EXPECT_LT(bluest(p.rowView(1)->linkBtn()).blue() - bluest(p.rowView(1)->linkBtn()).red(), 20);
    // The muted linked member shows the blue muted speaker.
    const QColor mute = bluest(p.rowView(2)->muteButton());
    EXPECT_GT(mute.blue(), mute.red() + 100);
}

} // namespace
