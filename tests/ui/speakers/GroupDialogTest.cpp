// The group dialog over fake speakers: opened from a speaker row of the real main window (modal
// run, pop-over, ticking, select-all, Done, Cancel, an outside click), the candidate rules (none,
// nameless, other groups, the home-theatre table, a speaker that leaves before its click), edit
// mode (unticked members ungrouped before the regrouping), the player's Group button (no modal
// run, the toggle, an outside click) and renders of the pop-over in both modes.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "platform/Resources.h"
#include "support/ui/ModalRunGuard.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/Tag.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQCreateGroupController.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

using namespace qm::test;
using namespace std::chrono_literals;

namespace {

class GroupDialogTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        dialog.reset();
        list.reset();
        controller.reset();
        players.reset();
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        SpeakerViewsTest::TearDown();
    }
    // The main window, its panes recording ones, with the speaker list in its pane.
    void showMainWindow(ZQPlayersManagerRole *playersManager = nullptr)
    {
        controller = std::make_unique<ZQMainWindowController>(manager, playersManager ? playersManager : &recordingPlayers,
                                                              classes.registry);
        window = showWithSpeakerList(*controller, list);
        ASSERT_NE(window, nullptr);
        pumpMainQueue();
        processEvents();
    }
    ZQSpeakerCell *rowOf(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        return dynamic_cast<ZQSpeakerCell *>(list->tableView()->viewAtRow(list->indexForSpeaker(speaker)));
    }
    ZQCreateGroupController *listDialog() { return dynamic_cast<ZQCreateGroupController *>(list->createGroupController()); }
    // Runs `during` inside the modal run that `open` starts; ends the run (and fails) when it is
    // still on after 30 s.
    static void whileRunning(const std::function<void()> &open, const std::function<void()> &during)
    {
        const ModalRunGuard guard;
        qm::mainQueue().async(during);
        open();
    }
    // A dialog of this test (not the list's), shown as the player pane shows it.
    ZQCreateGroupController &openCreate(const std::shared_ptr<ZQSpeaker> &main)
    {
        dialog = std::make_unique<ZQCreateGroupController>();
        dialog->setSpeakerInfo(main->remoteDeviceInfo());
        dialog->update();
        dialog->showWindow();
        processEvents();
        return *dialog;
    }
    ZQCreateGroupController &openEdit(const std::shared_ptr<ZQSpeakerGroup> &group)
    {
        dialog = std::make_unique<ZQCreateGroupController>();
        dialog->editWithGroup(group);
        dialog->update();
        dialog->showWindow();
        processEvents();
        return *dialog;
    }
    static QStringList rowNames(ZQCreateGroupController &d)
    {
        QStringList names;
        for (int row = 1; row < d.tableView()->count(); ++row)
            names << d.rowView(row)->textField()->text();
        return names;
    }
    static QCheckBox *boxOf(ZQCreateGroupController &d, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        for (int row = 1; row < d.tableView()->count(); ++row) {
            QCheckBox *box = d.rowView(row)->selectionCheckbox();
            if (box->property(ZQCreateGroupController::kCandidateAddressProperty).toString() == speaker->ipAddress())
                return box;
        }
        return nullptr;
    }
    static QCheckBox *selectAllBox(ZQCreateGroupController &d) { return d.rowView(0)->selectionCheckbox(); }
    // The values of the "UICSpkInGroup" commands the fake got.
    static QStringList inGroupValues(const FakeSpeaker &fake)
    {
        QStringList values;
        for (const auto &command : commands(fake, "SpkInGroup"))
            values << command.values.value(0);
        return values;
    }
    // Groups `main` with `subs` in the groups manager (and so in the speaker list).
    std::shared_ptr<ZQSpeakerGroup> groupInModel(const std::shared_ptr<ZQSpeaker> &main,
                                                 const QList<std::shared_ptr<ZQSpeaker>> &subs)
    {
        const uint32_t count = uint32_t(subs.size() + 1);
        auto group = groups.addSpeaker(main, QString(), main->realMacAddress(), count);
        for (const auto &sub : subs) {
            groups.addSpeaker(sub, main->ipAddress(), main->realMacAddress(), count);
            sub->setGroup(group);
        }
        manager.waitForJobs();
        pumpMainQueue();
        return group;
    }
    // Waits a moment for sends that should not come.
    void settle() { settleAllSends(); }

    RecordingShellClasses classes;
    RecordingPlayersManager recordingPlayers;
    std::unique_ptr<ZQPlayersManager> players;
    std::unique_ptr<ZQMainWindowController> controller;
    std::unique_ptr<ZQSpeakerListViewController> list;
    std::unique_ptr<ZQCreateGroupController> dialog;
    ZQWindow *window = nullptr;
};

TEST_F(GroupDialogTest, ARowsGroupButtonRunsThePopoverAndDoneGroupsTheTickedSpeakers)
{
    const auto a = arrive(61), b = arrive(62), c = arrive(63);
    for (const auto &speaker : {a, b, c})
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    showMainWindow();
    ZQSpeakerCell *row = rowOf(a);
    ASSERT_TRUE(row);
    ASSERT_FALSE(row->groupButton()->isHidden());

    whileRunning([&] { row->groupButton()->click(); }, [&] {
        ZQCreateGroupController *d = listDialog();
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->groupBtnPopover());
        EXPECT_TRUE(d->groupBtnPopover()->isVisible());
        EXPECT_EQ(d->groupBtnPopover()->content(), d->viewStep1());
        EXPECT_EQ(d->titleLabel()->text(), qm::localized("COM_SID_GROUP"));
        EXPECT_EQ(d->mainSpeakerName()->text(), a->name());
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), d->window());
        // The pop-over belongs to the running window, so the run does not block it.
        EXPECT_EQ(d->groupBtnPopover()->parentWidget(), d->window());
        // Beside its row's button, and whole inside the main window.
        const QRect popover = d->groupBtnPopover()->geometry();
        const QRect button(row->groupButton()->mapToGlobal(QPoint(0, 0)), row->groupButton()->size());
        EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(popover));
        EXPECT_TRUE(popover.left() <= button.right() && popover.right() >= button.left()) << "over the row's column";
        EXPECT_TRUE(waitCommands(fakeOf(a), "SpkInGroup"));
        EXPECT_EQ(inGroupValues(fakeOf(a)), QStringList{"select"});
        EXPECT_EQ(rowNames(*d), (QStringList{b->name(), c->name()}));
        EXPECT_EQ(d->tableView()->item(1)->sizeHint().height(), 40);
        EXPECT_EQ(d->rowView(0)->textField()->text(), qm::localized("COM_SID_SELECT_ALL"));
        EXPECT_EQ(qm::ui::tag(selectAllBox(*d)), -1);
        EXPECT_FALSE(d->groupDone()->isEnabled()) << "nothing ticked yet";

        // Ticking and unticking B tell B; Done follows the ticked set.
        boxOf(*d, b)->click();
        EXPECT_TRUE(d->groupDone()->isEnabled());
        boxOf(*d, b)->click();
        EXPECT_FALSE(d->groupDone()->isEnabled());
        EXPECT_TRUE(waitCommands(fakeOf(b), "SpkInGroup", 2));
        EXPECT_EQ(inGroupValues(fakeOf(b)), (QStringList{"select", "unselect"}));

        // Select-all ticks every candidate and tells nobody.
        selectAllBox(*d)->click();
        EXPECT_TRUE(d->isAllSelected());
        EXPECT_EQ(d->selectedSpeakers().size(), 2);
        EXPECT_TRUE(boxOf(*d, b)->isChecked());
        EXPECT_TRUE(boxOf(*d, c)->isChecked());
        EXPECT_TRUE(d->groupDone()->isEnabled());
        selectAllBox(*d)->click();
        EXPECT_TRUE(d->selectedSpeakers().isEmpty());
        EXPECT_FALSE(d->groupDone()->isEnabled());
        settle();
        EXPECT_EQ(inGroupValues(fakeOf(b)).size(), 2);
        EXPECT_TRUE(inGroupValues(fakeOf(c)).isEmpty());
        EXPECT_EQ(inGroupValues(fakeOf(a)), QStringList{"select"});

        // Ticking the last candidate by hand ticks select-all; unticking one clears it.
        boxOf(*d, b)->click();
        boxOf(*d, c)->click();
        EXPECT_TRUE(d->isAllSelected());
        EXPECT_TRUE(selectAllBox(*d)->isChecked());
        boxOf(*d, c)->click();
        EXPECT_FALSE(d->isAllSelected());
        EXPECT_FALSE(selectAllBox(*d)->isChecked());
        d->groupDone()->click();
    });

    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultispkGroupSub"));
    const auto mains = commands(fakeOf(a), "SetMultispkGroupMain");
    ASSERT_EQ(mains.size(), 1);
    EXPECT_EQ(mains.first().values.mid(0, 3), (QStringList{a->name() + QStringLiteral(" + ") + b->name(), "1", "2"}));
    EXPECT_EQ(mains.first().value(QStringLiteral("subspkip")), b->ipAddress());
    const QStringList order = commandNames(fakeOf(a));
    EXPECT_LT(order.lastIndexOf(QStringLiteral("SetMultispkGroupMain")), order.lastIndexOf(QStringLiteral("SelectSpk")));
    EXPECT_EQ(commands(fakeOf(b), "SetMultispkGroupSub").first().values.value(3), a->ipAddress());
    EXPECT_TRUE(commands(fakeOf(c), "SetMultispkGroupSub").isEmpty());
    EXPECT_FALSE(listDialog()->groupBtnPopover());
}

TEST_F(GroupDialogTest, CancelAndAClickOutsideEndTheRunAndSendNothing)
{
    const auto a = arrive(64), b = arrive(65);
    for (const auto &speaker : {a, b})
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    showMainWindow();
    ZQSpeakerCell *row = rowOf(a);
    ASSERT_TRUE(row);

    whileRunning([&] { row->groupButton()->click(); }, [&] {
        ZQCreateGroupController *d = listDialog();
        ASSERT_TRUE(d && d->groupBtnPopover());
        boxOf(*d, b)->click();
        d->cancelBtn()->click();
    });
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    EXPECT_FALSE(listDialog()->groupBtnPopover());
    EXPECT_FALSE(listDialog()->window()->isVisible());

    // A press on the main window, outside the pop-over, closes it and ends the run too.
    row = rowOf(a);
    whileRunning([&] { row->groupButton()->click(); }, [&] {
        ZQCreateGroupController *d = listDialog();
        ASSERT_TRUE(d && d->groupBtnPopover());
        boxOf(*d, b)->click();
        // The pop-over holds the pointer, so the window system hands it the press, here over
        // the source list, well away from it.
        QWidget *popover = d->groupBtnPopover();
        const QPoint outside = popover->mapFromGlobal(window->mapToGlobal(QPoint(200, 300)));
        ASSERT_FALSE(popover->rect().contains(outside));
        QTest::mouseClick(popover->windowHandle(), Qt::LeftButton, {}, outside);
    });
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    EXPECT_FALSE(listDialog()->groupBtnPopover());
    EXPECT_FALSE(listDialog()->isAllSelected());
    EXPECT_FALSE(listDialog()->groupDone()->isEnabled());

    settle();
    for (const auto &speaker : {a, b}) {
        EXPECT_TRUE(commands(fakeOf(speaker), "SetMultispkGroupMain").isEmpty());
        EXPECT_TRUE(commands(fakeOf(speaker), "SetMultispkGroupSub").isEmpty());
        EXPECT_TRUE(commands(fakeOf(speaker), "SelectSpk").isEmpty());
        EXPECT_TRUE(commands(fakeOf(speaker), "SetUngroup").isEmpty());
    }
}

TEST_F(GroupDialogTest, WithoutCandidatesOnlyTheSelectAllRowShowsAndDoneStaysOff)
{
    const auto a = arrive(66);
    auto &d = openCreate(a);
    ASSERT_TRUE(d.groupBtnPopover());
    EXPECT_EQ(d.tableView()->count(), 1);
    selectAllBox(d)->click();
    EXPECT_TRUE(d.selectedSpeakers().isEmpty());
    EXPECT_FALSE(d.groupDone()->isEnabled());
    d.groupDone()->click();
    settle();
    EXPECT_TRUE(commands(fakeOf(a), "SetMultispkGroupMain").isEmpty());
    EXPECT_TRUE(commands(fakeOf(a), "SetUngroup").isEmpty());
}

TEST_F(GroupDialogTest, NamelessSpeakersAndOtherGroupsMembersAreNeverOffered)
{
    const auto a = arrive(67), b = arrive(68), c = arrive(69), d = arrive(70), e = arrive(71);
    b->setName(QString());
    groupInModel(d, {e});
    auto &dialogRef = openCreate(a);
    EXPECT_EQ(rowNames(dialogRef), QStringList{c->name()});
    // In edit mode the edited group's members stay candidates.
    auto &edit = openEdit(groups.groupForSpeaker(d));
    EXPECT_EQ(rowNames(edit), (QStringList{a->name(), c->name(), e->name()}));
    EXPECT_TRUE(boxOf(edit, e)->isChecked());
    EXPECT_FALSE(boxOf(edit, c)->isChecked());
    EXPECT_FALSE(edit.isAllSelected());
    // Rows are 40 points whatever the main speaker plays.
    play(d, 0);
    edit.reloadSpeakersList();
    for (int row = 0; row < edit.tableView()->count(); ++row)
        EXPECT_EQ(edit.tableView()->item(row)->sizeHint().height(), 40);
}

TEST_F(GroupDialogTest, HomeTheatreUnitsOfferedByTheirInputsAndGroups)
{
    const auto a = arrive(72), b = arrive(73), c = arrive(74);
    const QString unitMac = QStringLiteral("CC:00:00:00:00:01");
    struct Case
    {
        const char *what;
        uint64_t type;
        bool someoneHasItAsInput;
        enum { NoGroup, SelectedsGroup, OtherGroup } grouping;
        bool offered;
    };
    const Case cases[] = {
        {"free unit", 4, false, Case::NoGroup, true},
        {"a TV is no unit", 1, false, Case::NoGroup, false},
        {"a speaker plays from it", 4, true, Case::NoGroup, false},
        {"in the selected speaker's group", 4, false, Case::SelectedsGroup, true},
        {"in another group", 4, false, Case::OtherGroup, false},
    };
    const QString unitName = QStringLiteral("Cinema");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        groups.clearGroupsList();
        const auto unit = avDevice(test.type, unitName, QStringLiteral("127.0.1.74"), unitMac);
        a->setAVSources({unit});
        b->setConnectionSource(test.someoneHasItAsInput ? std::static_pointer_cast<ZQSpeakerSource>(
                                                              avDevice(4, unitName, QString(), unitMac))
                                                        : std::make_shared<ZQWifiSpeakerSource>());
        if (test.grouping != Case::NoGroup) {
            const auto owner = test.grouping == Case::SelectedsGroup ? b : c;
            groups.addSpeaker(owner, QString(), owner->realMacAddress(), 2);
            groups.addSpeaker(ZQSpeaker::speakerWithInfo(unit->remoteDeviceInfo()), owner->ipAddress(),
                              owner->realMacAddress(), 2);
        }
        select(test.grouping == Case::SelectedsGroup ? b : a);
        auto &d = openCreate(a);
        EXPECT_EQ(rowNames(d).contains(unitName), test.offered) << rowNames(d).join(QLatin1Char(',')).toStdString();
        dialog.reset();
    }
}

TEST_F(GroupDialogTest, ATickedUnitIsHandedApartAndASpeakerThatLeftGetsNothing)
{
    const auto a = arrive(75), b = arrive(76), c = arrive(77);
    const auto unit = avDevice(4, QStringLiteral("Cinema"), QStringLiteral("127.0.1.75"), QStringLiteral("CC:00:00:00:00:02"));
    a->setAVSources({unit});
    select(a);
    auto &d = openCreate(a);
    ASSERT_EQ(rowNames(d), (QStringList{b->name(), c->name(), QStringLiteral("Cinema")}));

    // C leaves between the drawing and its click: its box only reloads the table.
    manager.removeSpeaker(*c);
    QCheckBox *stale = boxOf(d, c);
    ASSERT_TRUE(stale);
    stale->click();
    EXPECT_EQ(rowNames(d), (QStringList{b->name(), QStringLiteral("Cinema")}));
    EXPECT_TRUE(d.selectedSpeakers().isEmpty());

    boxOf(d, b)->click();
    QCheckBox *unitBox = nullptr;
    for (int row = 1; row < d.tableView()->count(); ++row)
        if (d.rowView(row)->textField()->text() == QLatin1String("Cinema"))
            unitBox = d.rowView(row)->selectionCheckbox();
    ASSERT_TRUE(unitBox);
    unitBox->click();
    d.groupDone()->click();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    const auto main = commands(fakeOf(a), "SetMultispkGroupMain");
    ASSERT_EQ(main.size(), 1);
    // B as a member, the unit appended last and counted: 3 with the main speaker.
    EXPECT_EQ(main.first().values.value(2), QStringLiteral("3"));
    const auto ips = [&] {
        QStringList out;
        for (const auto &[name, value] : main.first().parameters)
            if (name == QLatin1String("subspkip"))
                out << value;
        return out;
    }();
    EXPECT_EQ(ips, (QStringList{b->ipAddress(), QStringLiteral("127.0.1.75")}));
    const auto hts = commands(fakeOf(a), "SetHtsMultispkGroup");
    ASSERT_EQ(hts.size(), 1);
    EXPECT_EQ(hts.first().values.value(0), QStringLiteral("CC:00:00:00:00:02"));
    settle();
    EXPECT_TRUE(commands(fakeOf(c), "SpkInGroup").isEmpty());
    EXPECT_TRUE(commands(fakeOf(c), "SetMultispkGroupSub").isEmpty());
}

TEST_F(GroupDialogTest, EditModeUngroupsUntickedMembersBeforeRegroupingOrDissolvesTheGroup)
{
    const auto a = arrive(78), b = arrive(79), c = arrive(80);
    // A group of A, B and C: every box unticked ungroups B and C, then A.
    {
        const auto group = groupInModel(a, {b, c});
        auto &d = openEdit(group);
        EXPECT_TRUE(d.isAllSelected());
        EXPECT_FALSE(d.groupDone()->isEnabled()) << "no click yet";
        boxOf(d, b)->click();
        EXPECT_TRUE(d.groupDone()->isEnabled());
        boxOf(d, c)->click();
        EXPECT_TRUE(d.groupDone()->isEnabled()) << "edit mode: Done with nothing ticked dissolves";
        d.groupDone()->click();
        for (const auto &speaker : {a, b, c})
            EXPECT_TRUE(waitCommands(fakeOf(speaker), "SetUngroup")) << speaker->name().toStdString();
        EXPECT_TRUE(commands(fakeOf(a), "SetMultispkGroupMain").isEmpty());
        dialog.reset();
    }
    // A group of A, B and a home-theatre unit; the unit unticked: its ungroup (through A) comes
    // before A regroups B.
    groups.clearGroupsList();
    const auto device = avDevice(4, QStringLiteral("Cinema"), QStringLiteral("127.0.1.78"), QStringLiteral("CC:00:00:00:00:03"));
    a->setAVSources({device});
    const auto unit = a->htsSpeakerWithMac(QStringLiteral("CC:00:00:00:00:03"));
    ASSERT_TRUE(unit);
    const auto group = groupInModel(a, {b, unit});
    select(a);
    auto &d = openEdit(group);
    ASSERT_EQ(rowNames(d), (QStringList{b->name(), c->name(), QStringLiteral("Cinema")}));
    QCheckBox *unitBox = d.rowView(3)->selectionCheckbox();
    ASSERT_TRUE(unitBox->isChecked());
    unitBox->click();
    d.groupDone()->click();
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    const QStringList order = commandNames(fakeOf(a));
    const int ungroupAt = int(order.indexOf(QStringLiteral("SetHtsUngroup")));
    ASSERT_GE(ungroupAt, 0);
    EXPECT_LT(ungroupAt, order.indexOf(QStringLiteral("SetMultispkGroupMain")));
    EXPECT_EQ(commands(fakeOf(a), "SetHtsUngroup").first().values, QStringList{"CC:00:00:00:00:03"});
    EXPECT_TRUE(waitCommands(fakeOf(b), "SetMultispkGroupSub"));
    EXPECT_EQ(commands(fakeOf(b), "SetUngroup").size(), 1) << "only the first dissolution's";
}

TEST_F(GroupDialogTest, ThePlayersGroupButtonTogglesThePopoverWithoutAModalRun)
{
    const auto a = arrive(81), b = arrive(82);
    for (const auto &speaker : {a, b})
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    // The player's dialogs are the real ones; the last one made is at hand.
    ZQCreateGroupController *made = nullptr;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kCreateGroupController), [&made] {
        auto dialog = std::make_unique<ZQCreateGroupController>();
        made = dialog.get();
        return dialog;
    });
    registerShellClasses(classes.registry);
    players = std::make_unique<ZQPlayersManager>(&classes.registry);
    select(a);
    showMainWindow(players.get());
    auto groupButton = [&] {
        auto *player = dynamic_cast<ZQDefaultPlayerViewController *>(controller->playerViewController());
        return player ? player->groupBtn() : nullptr;
    };
    QAbstractButton *group = groupButton();
    ASSERT_TRUE(group);
    ZQDefaultPlayerViewController::setButtonTitle(group, QStringLiteral("COM_SID_GROUP"));

    group->click();
    ASSERT_TRUE(made);
    ZQCreateGroupController *d = made;
    ASSERT_TRUE(d->groupBtnPopover());
    EXPECT_TRUE(d->groupBtnPopover()->isVisible());
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    EXPECT_EQ(d->btnPoint(), group->mapTo(window, QPoint(0, 0)));
    // Its bottom edge 60 points above the button's origin, centred 300 to its right.
    const QRect frame = d->groupBtnPopover()->geometry();
    const QPoint origin = window->mapToGlobal(group->mapTo(window, QPoint(0, 0)));
    EXPECT_EQ(frame.bottom() + 1, origin.y() - 60);
    EXPECT_EQ(frame.center().x() + 1, origin.x() + 300);
    EXPECT_TRUE(waitCommands(fakeOf(a), "SpkInGroup"));

    // The next click closes it, the one after shows it again.
    group->click();
    EXPECT_FALSE(d->groupBtnPopover());
    group->click();
    ASSERT_TRUE(d->groupBtnPopover());

    // A click outside closes it; the next Group click shows it at once.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(1300, 60));
    processEvents();
    EXPECT_FALSE(d->groupBtnPopover());
    group->click();
    ASSERT_TRUE(d->groupBtnPopover());
    EXPECT_TRUE(d->groupBtnPopover()->isVisible());
    d->cancelBtn()->click();
    EXPECT_FALSE(d->groupBtnPopover());

    // Edit: the selected speaker's group, its members ticked. (A new selection may bring a new
    // player with a dialog of its own.)
    const auto g = groupInModel(a, {b});
    const auto items = *manager.speakerItemsList();
    for (const auto &entry : items)
        if (entry->group() == g)
            select(entry);
    processEvents();
    group = groupButton();
    ASSERT_TRUE(group);
    ZQDefaultPlayerViewController::setButtonTitle(group, QStringLiteral("COM_SID_EDIT"));
    group->click();
    d = made;
    ASSERT_TRUE(d->groupBtnPopover());
    EXPECT_EQ(d->groupToEdit(), g);
    EXPECT_TRUE(boxOf(*d, b)->isChecked());
    EXPECT_EQ(d->mainSpeakerName()->text(), a->name());
    group->click();
    EXPECT_FALSE(d->groupBtnPopover());

    // Creating again with the same dialog forgets the edited group.
    ZQDefaultPlayerViewController::setButtonTitle(group, QStringLiteral("COM_SID_GROUP"));
    group->click();
    EXPECT_EQ(made, d);
    EXPECT_FALSE(d->groupToEdit());
    EXPECT_TRUE(d->groupBtnPopover());
    group->click();
}

TEST_F(GroupDialogTest, RendersOfThePopoverInCreateAndEditMode)
{
    const auto a = arrive(83), b = arrive(84), c = arrive(85);
    play(a, 0, QString(), QStringLiteral("Blue in Green"));
    auto &create = openCreate(a);
    boxOf(create, b)->click();
    const QImage shot = renderImage(create.viewStep1());
    renderToPng(create.viewStep1(), QStringLiteral("group-dialog-create"));
    // The plate is the dialog's dark grey; the title sits on it in white.
    EXPECT_EQ(shot.pixelColor(4, 4), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    bool white = false;
    const QRect title = create.titleLabel()->geometry();
    for (int x = title.left(); x < title.right() && !white; ++x)
        for (int y = title.top(); y < title.bottom() && !white; ++y)
            white = qGray(shot.pixel(x, y)) > 200;
    EXPECT_TRUE(white);
    dialog.reset();

    const auto group = groupInModel(a, {b, c});
    auto &edit = openEdit(group);
    EXPECT_FALSE(renderToPng(edit.viewStep1(), QStringLiteral("group-dialog-edit")).isEmpty());
    // Both member boxes ticked, the select-all box too.
    EXPECT_TRUE(selectAllBox(edit)->isChecked());
    EXPECT_TRUE(boxOf(edit, b)->isChecked() && boxOf(edit, c)->isChecked());
}

} // namespace
