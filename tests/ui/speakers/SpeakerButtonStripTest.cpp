// The speaker bar's buttons, their row and their hover card over fake speakers in a registry:
// titles, clicks and drags, fitting and placing, the More menu, swaps, looks and renders.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "support/MainQueuePump.h"
#include "ui/speakers/ZQCustomSpeakerButton.h"
#include "ui/speakers/ZQSpeakerCell.h"
#include "ui/speakers/ZQSpeakerTabPanel.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QCursor>

using namespace qm::test;

namespace {

using Entries = QList<std::shared_ptr<ZQMixedSpeakerListItem>>;

// Plays the speaker bar for the panel. A test fills `visible` and `selected`, calls the panel's
// update() so that they are read, and finds the reported picks in `choices`, in the order they
// came.
class RecordingBar : public ZQSpeakerTabPanelDelegate
{
public:
    Entries visibleSpeakers() const override { return visible; }
    std::shared_ptr<ZQMixedSpeakerListItem> selectedSpeaker() const override { return selected; }
    void speakerTabPanel(ZQSpeakerTabPanelRole *, int index, const QString &address, bool fromMore) override
    {
        choices.append({index, address, fromMore});
    }
    struct Choice
    {
        int index;
        QString address;
        bool fromMore;
    };
    Entries visible;
    std::shared_ptr<ZQMixedSpeakerListItem> selected;
    QList<Choice> choices;
};

// Opens the protected mouse handlers to the tests and takes the place of the drag's run, which
// would otherwise block in its own event loop until a drop.
class CountingButton : public ZQCustomSpeakerButton
{
public:
    using ZQCustomSpeakerButton::ZQCustomSpeakerButton;
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    int drags = 0;

protected:
    // Nothing else runs the drag here, so it is deleted by hand. The payload is taken first,
    // because the mime data belongs to the drag and goes with it.
    void execDrag(QDrag *drag) override
    {
        ++drags;
        payload = drag->mimeData()->data(dragMimeType());
        delete drag;
    }

public:
    QByteArray payload;

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        // As in Qt's own events, a move names no causing button and shows the held one in
        // `buttons`; a release names the left button but no longer holds it.
        QMouseEvent event(type, at, mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // Calling the handlers directly skips the event queue, so their effect is there when
        // send() returns and the button needs no window.
        switch (type) {
        case QEvent::MouseButtonPress: mousePressEvent(&event); break;
        case QEvent::MouseButtonRelease: mouseReleaseEvent(&event); break;
        default: mouseMoveEvent(&event); break;
        }
    }
};

// Keeps the event types and not the pointers, since CountingButton builds its events on the stack
// and they are gone after the call.
class ButtonEvents : public ZQCustomSpeakerButtonDelegate
{
public:
    void speakerButtonEvent(QMouseEvent *event, ZQCustomSpeakerButton *) override { events.append(event->type()); }
    void viewWithIndex(qint64 dragged, qint64 target) override { drops.append({dragged, target}); }
    QList<QEvent::Type> events;
    QList<QPair<qint64, qint64>> drops;
};

class SpeakerButtonStripTest : public SpeakerViewsTest
{
protected:
    std::shared_ptr<ZQMixedSpeakerListItem> single(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        return ZQMixedSpeakerListItem::initWithSpeaker(speaker);
    }
    // The panel in a main window of our own kind, `width` wide.
    ZQSpeakerTabPanel *makePanel(int width)
    {
        // The pointer goes away before the tiles appear, so that a tile showing up beneath it does
        // not start a hover the test did not ask for.
        parkPointer();
        panel = std::make_unique<ZQSpeakerTabPanel>(manager);
        panel->setDelegate(&bar);
        window = make<ZQWindow>();
        window->resize(width + 40, 300);
        window->customize();
        auto *content = new QWidget;
        panel->view()->setParent(content);
        panel->view()->setGeometry(0, 0, width, ZQCustomSpeakerButton::kHeight);
        window->setContentView(content);
        EXPECT_TRUE(showAndWait(window));
        // Set once more after the window is shown: the tests reckon x positions and fitting from
        // exactly this width, whatever showing the window did to it.
        panel->view()->resize(width, ZQCustomSpeakerButton::kHeight);
        return panel.get();
    }
    void TearDown() override
    {
        // The panel goes before the base fixture tears down, since it was built on the fixture's
        // manager and its view sits inside a window the fixture made.
        panel.reset();
        SpeakerViewsTest::TearDown();
    }
    // Left edges of the speaker tiles in row order. The More button is not among buttons(), so it
    // never adds an entry here.
    QList<int> xs() const
    {
        QList<int> result;
        for (auto *button : panel->buttons())
            result.append(button->x());
        return result;
    }

    // Declared before `panel`, so it is destroyed after it: the panel holds a plain pointer to
    // this delegate.
    RecordingBar bar;
    std::unique_ptr<ZQSpeakerTabPanel> panel;
    ZQWindow *window = nullptr;
};

TEST_F(SpeakerButtonStripTest, TitlesFollowTheEntryKindChannelsAndGroupStatus)
{
    const auto a = arrive(11), b = arrive(12), c = arrive(13);
    auto surround = groupOf(a, {b, c});
    makeSurround(surround, {QStringLiteral("c"), QStringLiteral("rl"), QStringLiteral("rr")});
    const auto entry = ZQMixedSpeakerListItem::initWithGroup(surround);
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(entry), a->name() + QStringLiteral("(3Ch)"));
    // The title is worked out anew at each call from the first speaker's device info. Three
    // surround roles give 3Ch, speaker type 2 makes it 4Ch, and a model from the
    // three-front-channel list makes it 5Ch.
    a->remoteDeviceInfo()->setSpeakerType(2);
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(entry), a->name() + QStringLiteral("(4Ch)"));
    a->remoteDeviceInfo()->setModelName(ZQCustomSpeakerButton::threeFrontChannelModels().first());
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(entry), a->name() + QStringLiteral("(5Ch)"));

    const struct
    {
        uint32_t status;
        const char *key;
    } waiting[] = {{1, "HTS_SID_GOUPING_WAIT"}, {3, "HTS_SID_GOUPING_WAIT"}, {2, "HTS_SID_UNGROUPING_WAIT"},
                   {4, "HTS_SID_NOT_ABLE_GROUP_SPEAKER_TAP_UNGROUP"}};
    // A group in one of these states is titled by a localized text in place of its speakers'
    // names. States 1 and 3 share the waiting text.
    for (const auto &row : waiting) {
        auto group = groupOf(a, {b}, row.status);
        EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(ZQMixedSpeakerListItem::initWithGroup(group)), qm::localized(row.key))
            << row.status;
    }
    // Drops the surround info left on b from the first part, so that the group led by b is titled
    // by its joined names and not as a surround set.
    b->setSurroundInfo(nullptr);
    const auto plain = groupOf(b, {c});
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(ZQMixedSpeakerListItem::initWithGroup(plain)),
              b->name() + QStringLiteral(" + ") + c->name());
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(single(c)), c->name());
    // A "%" in a name is kept as it is.
    a->setName(QStringLiteral("50%1 Den"));
    // With the model emptied, the speaker type of 2 still counts, so the title falls back from 5Ch
    // to 4Ch. The name holds "%1" because a title put together with QString::arg would take it for
    // a placeholder.
    a->remoteDeviceInfo()->setModelName(QString());
    EXPECT_EQ(ZQCustomSpeakerButton::getSpeakerName(entry), QStringLiteral("50%1 Den(4Ch)"));
}

TEST_F(SpeakerButtonStripTest, MarkupInANameShowsLiterallyAndANameAnswerRetitlesOnlyItsButton)
{
    const auto a = arrive(21), b = arrive(22), c = arrive(23);
    // Two tiles of 170 fill 340, so a third speaker has to go to the More menu.
    makePanel(340);
    const QString den = QStringLiteral("<b>Den</b> & Co");
    a->setName(den);
    bar.visible = {single(b), single(c)};
    manager.addItemWithSpeaker(a);
    // The list is changed by a job whose result comes through the main queue. Both have to be
    // drained before speakerItemsList() is read, or the added speaker could still be absent.
    manager.waitForJobs();
    pumpMainQueue();
    panel->makeMoreButtonForSpeaker(*manager.speakerItemsList());
    panel->update();
    const auto list = *manager.speakerItemsList();
    // The menu is handed to the caller, who has to delete it. The speaker a is not in bar.visible,
    // so it is listed here.
    std::unique_ptr<QMenu> menu(panel->getHiddenItems());
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction *denAction = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().contains(QStringLiteral("Den")))
            denAction = action;
    ASSERT_NE(denAction, nullptr);
    // A menu reads a single "&" as the mark of a shortcut letter, so it is doubled in the action's
    // text. The tile's label, checked below, takes the name unchanged.
    EXPECT_EQ(denAction->text(), QStringLiteral("<b>Den</b> && Co"));

    bar.visible = {single(a), single(b)};
    panel->update();
    auto buttons = panel->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->titleLabel()->text(), den);

    a->setName(QStringLiteral("Kitchen"));
    b->setName(QStringLiteral("Hall"));
    // Both names have changed but the notification carries a alone, so b's tile keeps the old
    // "Room 22". The tiles were fetched before the post, which shows that the title is changed in
    // place, without rebuilding the row.
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, std::static_pointer_cast<void>(a));
    pumpMainQueue();
    EXPECT_EQ(buttons[0]->titleLabel()->text(), QStringLiteral("Kitchen"));
    EXPECT_EQ(buttons[1]->titleLabel()->text(), QStringLiteral("Room 22"));
}

TEST_F(SpeakerButtonStripTest, BusyGroupsIgnoreTheMouseAndAFailedGroupUngroupsOnPress)
{
    const auto a = arrive(31), b = arrive(32);
    // Shared by all the rounds, so an event let through for one status would also fail the rounds
    // after it.
    ButtonEvents events;
    for (uint32_t status : {1u, 2u, 3u}) {
        CountingButton button(QRect(0, 0, 340, 44));
        button.setDelegate(&events);
        button.setSpeakerItem(ZQMixedSpeakerListItem::initWithGroup(groupOf(a, {b}, status)));
        button.press({10, 10});
        button.release({10, 10});
        EXPECT_TRUE(events.events.isEmpty()) << status;
        EXPECT_FALSE(button.buttonIsDown());
    }
    CountingButton failed(QRect(0, 0, 340, 44));
    failed.setDelegate(&events);
    const auto group = groupOf(a, {b}, 4);
    failed.setSpeakerItem(ZQMixedSpeakerListItem::initWithGroup(group));
    failed.press({10, 10});
    EXPECT_EQ(events.events, QList<QEvent::Type>{QEvent::MouseButtonPress});
    // The status changes within the press itself, while the SetUngroup commands reach the two
    // speakers later and have to be waited for. That new status is also why the release below is
    // not reported.
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::BeingDissolved));
    EXPECT_TRUE(fakeOf(a).waitForCommand("SetUngroup"));
    EXPECT_TRUE(fakeOf(b).waitForCommand("SetUngroup"));
    failed.release({10, 10});
    EXPECT_EQ(events.events.size(), 1); // the release of an ungrouping group is ignored
}

TEST_F(SpeakerButtonStripTest, ADragStartsPastOnePointAndCarriesThePositionAsPayload)
{
    const auto a = arrive(41);
    ButtonEvents events;
    CountingButton button;
    button.setDelegate(&events);
    button.setSpeakerItem(single(a));
    button.setPosition(3);
    button.press({20, 20});
    // Exactly 1 point from the press at (20, 20) is not yet a drag; the distance has to be
    // greater, as with 21.01.
    button.moveTo({21, 20});
    EXPECT_EQ(button.drags, 0);
    button.moveTo({21.01, 20});
    EXPECT_EQ(button.drags, 1);
    EXPECT_EQ(ZQCustomSpeakerButton::indexFromPayload(button.payload), 3);
    // Foreign data gives -1, an index that the panel's viewWithIndex() ignores, so dropping
    // something else on a tile swaps nothing.
    EXPECT_EQ(ZQCustomSpeakerButton::indexFromPayload(QByteArray("not an archive")), -1);
    // Without a press nothing starts.
    button.release({20, 20});
    button.moveTo({40, 20});
    EXPECT_EQ(button.drags, 1);
    // Moves are not passed to the delegate, and starting a drag adds no event of its own.
    EXPECT_EQ(events.events, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
}

TEST_F(SpeakerButtonStripTest, FitTestPlacementAndTheMoreButton)
{
    const auto a = arrive(51), b = arrive(52), c = arrive(53);
    const Entries all = *manager.speakerItemsList();
    ASSERT_EQ(all.size(), 3);
    // The fit test counts 170 for a single tile: three need 510, so this width just holds them and
    // 509 does not. Placing starts at 1 and steps by 171, a tile and a gap of 1, which gives 1,
    // 172 and 343.
    makePanel(510);
    EXPECT_FALSE(panel->makeMoreButtonForSpeaker(all));
    EXPECT_EQ(panel->getCountofVisibleSpeakersForPanel(), 3);
    bar.visible = all;
    panel->update();
    EXPECT_EQ(xs(), (QList<int>{1, 172, 343}));
    EXPECT_EQ(panel->moreButton(), nullptr);

    panel->view()->resize(509, 44);
    EXPECT_TRUE(panel->makeMoreButtonForSpeaker(all));
    const int fit = panel->getCountofVisibleSpeakersForPanel();
    EXPECT_EQ(fit, 2);
    // Two tiles would fit in 509, but one place is given up: 2 - 1 = 1 speaker stays in the row
    // and the other two go behind More.
    bar.visible = all.mid(0, fit - 1); // the bar leaves room for More
    panel->update();
    ASSERT_EQ(panel->buttons().size(), 1);
    ASSERT_NE(panel->moreButton(), nullptr);
    // More is placed from the right edge: 509 - 86 = 423. At 76 wide it ends at 499, which leaves
    // 10 free.
    EXPECT_EQ(panel->moreButton()->x(), 509 - 86);
    EXPECT_EQ(panel->moreButton()->size(), QSize(76, 44));
    // speakerButtons() holds the speaker tiles followed by More, whereas buttons() holds the
    // speaker tiles alone.
    EXPECT_EQ(panel->speakerButtons().last().data(), panel->moreButton());

    // A group first: the speaker after it starts at 342.
    const auto group = groupOf(b, {c});
    bar.visible = {ZQMixedSpeakerListItem::initWithGroup(group), single(a)};
    panel->makeMoreButtonForSpeaker(bar.visible);
    panel->view()->resize(600, 44);
    // The fit test uses the view's width at the time of the call, so it has to be repeated after
    // the resize and before update(). The group's tile is 340 wide, so the next one starts at 1 +
    // 340 + 1 = 342.
    panel->makeMoreButtonForSpeaker(bar.visible);
    panel->update();
    EXPECT_EQ(xs(), (QList<int>{1, 342}));
    EXPECT_EQ(panel->buttons().first()->width(), 340);
}

// The row follows the bar's order; a swap in the row is a swap in the speakers manager's list, so
// that it survives the next list change (and the next start, which reads that order back).
TEST_F(SpeakerButtonStripTest, ASwapReachesTheListAndSurvivesAListChange)
{
    const auto a = arrive(61), b = arrive(62), c = arrive(63), d = arrive(64);
    const Entries all = *manager.speakerItemsList();
    makePanel(1000);
    // Speaker d stays out of the row, so the test can also see that a swap leaves list entries
    // outside the row where they are.
    bar.visible = all.mid(0, 3);
    panel->update();
    auto names = [this] {
        QStringList result;
        for (auto *button : panel->buttons())
            result.append(button->titleLabel()->text());
        return result;
    };
    // Swaps the tiles at row places 0 and 2 and leaves the one between them: a, b, c becomes c, b,
    // a at once, without an update().
    panel->viewWithIndex(0, 2);
    EXPECT_EQ(names(), (QStringList{c->name(), b->name(), a->name()}));
    panel->viewWithIndex(0, 7); // out of the row: nothing
    panel->viewWithIndex(-1, 0);
    EXPECT_EQ(names(), (QStringList{c->name(), b->name(), a->name()}));
    // The row changes at once but the manager's list is changed by a job, so reading it without
    // this wait could give the old order.
    manager.waitForJobs();
    const Entries swapped = *manager.speakerItemsList();
    ASSERT_EQ(swapped.size(), 4);
    // Compares shared pointers: the swap moves the same entry objects and does not build new ones.
    EXPECT_EQ(swapped, (Entries{all[2], all[1], all[0], all[3]}));
    bar.visible = swapped;
    panel->update();
    EXPECT_EQ(names(), (QStringList{c->name(), b->name(), a->name(), d->name()}));
    EXPECT_EQ(xs(), (QList<int>{1, 172, 343, 514}));
    // The positions are numbered again after the swap. A drag carries this number as its payload,
    // so a stale one would move the wrong tile.
    QList<qint64> positions;
    for (auto *button : panel->buttons())
        positions.append(button->position());
    EXPECT_EQ(positions, (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(SpeakerButtonStripTest, TheMoreMenuListsTheRestAndReportsTheChoice)
{
    const auto a = arrive(71), b = arrive(72), c = arrive(73);
    const Entries all = *manager.speakerItemsList();
    play(c, 0);
    makePanel(400);
    bar.visible = all.mid(0, 1);
    // Three tiles need 510 and the panel is 400 wide, so More is wanted. This has to run before
    // update(), which then builds the button.
    panel->makeMoreButtonForSpeaker(all);
    panel->update();
    std::unique_ptr<QMenu> menu(panel->getHiddenItems());
    EXPECT_EQ(menu->title(), QStringLiteral("Contextual Menu"));
    ASSERT_EQ(menu->actions().size(), 2);
    // The cast is unchecked and relies on the menu being filled with ZQSpeakerMoreMenuItem objects
    // alone.
    auto *second = static_cast<ZQSpeakerMoreMenuItem *>(menu->actions().at(0));
    auto *third = static_cast<ZQSpeakerMoreMenuItem *>(menu->actions().at(1));
    EXPECT_EQ(second->text(), b->name());
    // The tag is the place in the whole speaker list and not the row in the menu: b is the menu's
    // first line but the list's second entry. The choice below reports c as 2 in the same way.
    EXPECT_EQ(second->tag(), 1);
    EXPECT_TRUE(second->icon().isNull());
    EXPECT_FALSE(third->icon().isNull()); // playing: the equaliser
    third->trigger();
    ASSERT_EQ(bar.choices.size(), 1);
    EXPECT_EQ(bar.choices[0].index, 2);
    EXPECT_EQ(bar.choices[0].address, c->ipAddress());
    EXPECT_TRUE(bar.choices[0].fromMore);
    // The menu's place is reckoned from the window's outer frame, 328 left of its right edge and
    // 80 below its top, and not from the More button.
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(panel->moreMenuPoint(), QPoint(frame.x() + frame.width() - 328, frame.y() + 80));
}

TEST_F(SpeakerButtonStripTest, TheSelectedLookFollowsTheSelectedAddressElseTheFirstButton)
{
    const auto a = arrive(81), b = arrive(82), c = arrive(83);
    const Entries all = *manager.speakerItemsList();
    makePanel(1000);
    bar.visible = all.mid(0, 2);
    bar.selected = all.at(1);
    panel->update();
    auto buttons = panel->buttons();
    EXPECT_FALSE(buttons[0]->isSelected());
    EXPECT_TRUE(buttons[1]->isSelected());
    EXPECT_EQ(buttons[1]->titleColor(), qm::ui::rgb255(40, 157, 243));
    EXPECT_EQ(buttons[0]->titleColor(), QColor(Qt::white));
    // The third entry has no tile in the row, so no address matches and the first tile takes the
    // selected look.
    bar.selected = all.at(2); // in the More menu
    panel->update();
    EXPECT_TRUE(panel->buttons()[0]->isSelected());
    EXPECT_FALSE(panel->buttons()[1]->isSelected());

    // A left release selects and reports index 0 with the address.
    ZQCustomSpeakerButton *second = panel->buttons()[1];
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    panel->speakerButtonEvent(&release, second);
    // A press does not choose: the list of choices still holds just the one from the release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    panel->speakerButtonEvent(&press, panel->buttons()[0]);
    ASSERT_EQ(bar.choices.size(), 1);
    // The second tile was released, yet the index is 0: for a pick in the row the address tells
    // which speaker it was. A pick from the More menu reports the list index instead.
    EXPECT_EQ(bar.choices[0].index, 0);
    EXPECT_EQ(bar.choices[0].address, b->ipAddress());
    EXPECT_FALSE(bar.choices[0].fromMore);
    // The look moves on the release itself, although bar.selected still names the third entry and
    // update() has not run.
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(panel->buttons()[0]->isSelected());
}

class SpeakerPopoverTest : public SpeakerButtonStripTest
{
protected:
    // Builds a new panel, which destroys the previous one, so a button from an earlier call must
    // not be used afterwards.
    ZQCustomSpeakerButton *buttonFor(const std::shared_ptr<ZQMixedSpeakerListItem> &entry, int width = 1000)
    {
        makePanel(width);
        bar.visible = {entry};
        panel->update();
        return panel->buttons().first();
    }
    void hover(ZQCustomSpeakerButton *button)
    {
        // The pointer has to rest on the tile before the call, because openTipPopover() opens
        // nothing when the pointer is outside the button.
        restPointerAt(button, button->rect().center());
        button->openTipPopover();
        processEvents();
    }
};

TEST_F(SpeakerPopoverTest, BusyGroupsOpenNothingAndTheWidthPicksTheCard)
{
    const auto a = arrive(91), b = arrive(92);
    // State 4, the failed group, belongs here too: it takes a press, unlike the first three, but
    // shows no card either.
    for (uint32_t status : {1u, 2u, 3u, 4u}) {
        ZQCustomSpeakerButton *button = buttonFor(ZQMixedSpeakerListItem::initWithGroup(groupOf(a, {b}, status)));
        hover(button);
        EXPECT_EQ(button->tipPopover(), nullptr) << status;
        EXPECT_EQ(button->tipPopoverGroup(), nullptr) << status;
        panel.reset();
    }
    ZQCustomSpeakerButton *group = buttonFor(ZQMixedSpeakerListItem::initWithGroup(groupOf(a, {b})));
    hover(group);
    ASSERT_NE(group->tipPopoverGroup(), nullptr);
    EXPECT_TRUE(group->tipPopoverGroup()->isShown());
    EXPECT_EQ(group->tipPopover(), nullptr);
    EXPECT_EQ(group->backgroundColor(), qm::ui::rgb255(40, 157, 253, 0.2));
    // Closing hides the pop-over and keeps the object, which is why it can still be asked whether
    // it is shown.
    group->closedPopover();
    EXPECT_FALSE(group->tipPopoverGroup()->isShown());
    panel.reset();

    ZQCustomSpeakerButton *one = buttonFor(single(a));
    hover(one);
    ASSERT_NE(one->tipPopover(), nullptr);
    EXPECT_TRUE(one->tipPopover()->isShown());
    EXPECT_EQ(one->tipPopoverGroup(), nullptr);
    one->closeTipPopover();
    // The pointer outside the button's span: the card stays closed.
    restPointerAt(one, QPoint(one->width() + 30, 10));
    one->openTipPopover();
    EXPECT_FALSE(one->tipPopover()->isShown());
}

TEST_F(SpeakerPopoverTest, BothCardsGoWithTheirButtonWhetherAPopOverTookThemOrNot)
{
    const auto a = arrive(95);
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "after a hover" : "never hovered");
        ZQCustomSpeakerButton *button = buttonFor(single(a));
        play(a, 0, QString(ZQSourceNameTuneIn), QStringLiteral("Song"), QStringLiteral("Artist"));
        button->setPopOverViewItems(); // makes both cards
        if (hovered)
            hover(button); // the speaker's card moves into its pop-over; the group's stays alone
        // A QPointer turns null when its widget is deleted, so the checks after panel.reset() can
        // see the deletion without touching freed memory. A card without a pop-over has to be
        // deleted as well.
        const QPointer<QWidget> card = button->popOverView(), groupCard = button->popOverGroupView();
        ASSERT_TRUE(card && groupCard);
        EXPECT_EQ(button->tipPopover() != nullptr, hovered);
        panel.reset();
        EXPECT_TRUE(card.isNull());
        EXPECT_TRUE(groupCard.isNull());
    }
}

TEST_F(SpeakerPopoverTest, TheCardShowsWhatTheInputAndItemGive)
{
    const auto a = arrive(101);
    ZQCustomSpeakerButton *button = buttonFor(single(a));
    a->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn")));
    play(a, 0, QString(ZQSourceNameTuneIn), QStringLiteral("<i>Jazz</i>"), QStringLiteral("Radio & Co"));
    // Reads the speaker's input and item afresh and fills the card, so it is called again after
    // each change below; no hover is needed for it.
    button->setPopOverViewItems();
    EXPECT_EQ(button->playPauseImageName(), QStringLiteral("hover_popup_icon_stop"));
    EXPECT_TRUE(button->isEQImageShown());
    EXPECT_EQ(button->songsTitle()->text(), QStringLiteral("<i>Jazz</i>"));
    EXPECT_EQ(button->songsTitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(button->artist(true)->text(), QStringLiteral("Radio & Co"));

    auto usb = std::make_shared<ZQUsbSpeakerSource>();
    a->setConnectionSource(usb);
    play(a, 2);
    button->setPopOverViewItems();
    // Compared as images, since QPixmap has no comparison of its own.
    EXPECT_EQ(button->albumThumbnail()->pixmap().toImage(), QPixmap::fromImage(qm::ui::imageNamed(usb->bigImageName())).toImage());
    EXPECT_EQ(button->playPauseImageName(), QStringLiteral("hover_popup_icon_play"));
    EXPECT_FALSE(button->isEQImageShown());

    a->setConnectionSource(std::make_shared<ZQHdmiSpeakerSource>(QString::fromLatin1(kZQHdmiFunctionMode)));
    // The item left over from the USB input has to go: without one, the HDMI card takes its title
    // from the input and a single space as the artist.
    a->mixedMusicItem()->setMusicItem(nullptr);
    button->setPopOverViewItems();
    EXPECT_EQ(button->songsTitle()->text(), a->connectionSource()->title());
    EXPECT_EQ(button->artist()->text(), QStringLiteral(" "));
    // isHidden() tells an explicit hide even though the card was never shown; isVisible() would be
    // false here in either case. HDMI hides the button, while Wi-Fi without music leaves it in
    // place but disabled.
    EXPECT_TRUE(button->buttonPlayPause()->isHidden());

    a->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    button->setPopOverViewItems();
    EXPECT_EQ(button->songsTitle()->text(), qm::localized("HTS_SID_NO_MUSIC_LOWER"));
    EXPECT_EQ(button->artist()->text(), qm::localized("PC_APP_PENDING_STRING70"));
    EXPECT_FALSE(button->buttonPlayPause()->isHidden());
    EXPECT_FALSE(button->buttonPlayPause()->isEnabled());

    auto bt = std::make_shared<ZQBluetoothSpeakerSource>();
    // Without a device name Bluetooth reads as ready, and with one the name itself is the text.
    // Aux goes by its connection status, and Wi-Fi has no text at all.
    EXPECT_EQ(ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(bt), qm::localized("COM_SNDFILEDLG_READY"));
    bt->setDeviceName(QStringLiteral("Phone"));
    EXPECT_EQ(ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(bt), QStringLiteral("Phone"));
    auto aux = std::make_shared<ZQAuxSpeakerSource>();
    EXPECT_EQ(ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(aux), qm::localized("COM_SID_NOT_CONNECTED_KR_NOT"));
    aux->setConnectionStatus(1);
    EXPECT_EQ(ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(aux), qm::localized("COM_SID_CONNECTED"));
    EXPECT_EQ(ZQCustomSpeakerButton::getOtherSourcesConnectionStatusString(std::make_shared<ZQWifiSpeakerSource>()), QString());
}

TEST_F(SpeakerPopoverTest, PlayPauseSendsTheCommandOfTheInputAndSource)
{
    const auto usbSpeaker = arrive(111), radio = arrive(112), wifi = arrive(113);
    NotificationRecorder sent({QString(kZQPlayActionDidSend)});
    makePanel(1000);
    bar.visible = {single(usbSpeaker), single(radio), single(wifi)};
    panel->update();
    const auto buttons = panel->buttons();

    usbSpeaker->setConnectionSource(std::make_shared<ZQUsbSpeakerSource>());
    play(usbSpeaker, 0);
    buttons[0]->playActionButton();
    // An assertion and not an expectation, because first() in the next line must not be called on
    // an empty list.
    ASSERT_TRUE(fakeOf(usbSpeaker).waitForCommand("SetUsbPlaybackControl"));
    EXPECT_TRUE(requestsNamed(fakeOf(usbSpeaker), "SetUsbPlaybackControl").first().contains(QStringLiteral("pause")));

    radio->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn")));
    play(radio, 0, QString(ZQSourceNameTuneIn));
    buttons[1]->setPopOverViewItems();
    buttons[1]->playActionButton();
    // The picture has already turned to play before the command is awaited, so it follows the
    // click and not the speaker's answer.
    EXPECT_EQ(buttons[1]->playPauseImageName(), QStringLiteral("hover_popup_icon_play"));
    ASSERT_TRUE(fakeOf(radio).waitForCommand("SetPlaybackControl"));
    const QString cpm = requestsNamed(fakeOf(radio), "SetPlaybackControl").first();
    // The input and source choose the command family: TuneIn is stopped through CPM, while the
    // Wi-Fi speaker without a selected source is resumed through UIC.
    EXPECT_TRUE(cpm.startsWith(QStringLiteral("CPM?cmd="))) << cpm.toStdString();
    EXPECT_TRUE(cpm.contains(QStringLiteral("stop")));

    wifi->setSelectedCPMSource(nullptr);
    play(wifi, 2);
    buttons[2]->playActionButton();
    EXPECT_EQ(buttons[2]->playPauseImageName(), QStringLiteral("hover_popup_icon_pause"));
    ASSERT_TRUE(fakeOf(wifi).waitForCommand("SetPlaybackControl"));
    const QString uic = requestsNamed(fakeOf(wifi), "SetPlaybackControl").first();
    EXPECT_TRUE(uic.startsWith(QStringLiteral("UIC?cmd="))) << uic.toStdString();
    EXPECT_TRUE(uic.contains(QStringLiteral("resume")));
    // One notification for each of the three clicks, whichever command was sent.
    EXPECT_EQ(sent.count(kZQPlayActionDidSend), 3);
}

TEST_F(SpeakerPopoverTest, RendersOfTheBarWithMoreSelectedAndHoverAndBothCards)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123), d = arrive(124);
    const auto group = groupOf(c, {d});
    // Lists c and d as one entry, so four arrivals give three entries. Two tiles of 170 and a
    // group of 340 need 680, more than the 640 below, and so More appears.
    listGroup(group);
    const Entries all = *manager.speakerItemsList();
    ASSERT_EQ(all.size(), 3);
    play(a, 0, QString(), QStringLiteral("Blue in Green"), QStringLiteral("Quartet"));
    makePanel(640);
    bar.visible = all.mid(0, 2);
    bar.selected = all.at(1);
    panel->makeMoreButtonForSpeaker(all);
    panel->update();
    auto buttons = panel->buttons();
    ASSERT_EQ(buttons.size(), 2);
    ASSERT_NE(panel->moreButton(), nullptr);
    hover(buttons[0]);
    processEvents();
    const QImage image = renderImage(panel->view());
    renderToPng(panel->view(), QStringLiteral("speaker-bar"));
    // Hover fill over the tile, the selected tile black, the More button's dark plate.
    const QColor hoverFill = image.pixelColor(buttons[0]->x() + 3, 3);
    EXPECT_GT(hoverFill.blue(), hoverFill.red() + 20) << hoverFill.name().toStdString();
    EXPECT_EQ(image.pixelColor(buttons[1]->x() + 3, 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(panel->moreButton()->x() + 2, 2), qm::ui::darkListColor());
    // The blue title of the selected tile.
    bool blue = false;
    for (int x = buttons[1]->x(); x < buttons[1]->x() + 170 && !blue; ++x)
        for (int y = 10; y < 34 && !blue; ++y) {
            const QColor p = image.pixelColor(x, y);
            // Smoothed letter edges mix with the tile, so bounds are used. The full title colour
            // 40, 157, 243 passes with blue 243 and red 40; white fails on its red of 255. The
            // scan stops at the first match.
            blue = p.blue() > 180 && p.red() < 120;
        }
    EXPECT_TRUE(blue);
    ASSERT_NE(buttons[0]->popOverView(), nullptr);
    EXPECT_FALSE(renderToPng(buttons[0]->popOverView(), QStringLiteral("speaker-hover-single")).isEmpty());
    panel.reset();
    ZQCustomSpeakerButton *groupButton = buttonFor(all.at(1));
    play(c, 2, QString(), QStringLiteral("Group song"), QStringLiteral("Everyone"));
    hover(groupButton);
    ASSERT_NE(groupButton->popOverGroupView(), nullptr);
    EXPECT_FALSE(renderToPng(groupButton->popOverGroupView(), QStringLiteral("speaker-hover-group")).isEmpty());
}

TEST_F(SpeakerPopoverTest, TheCardsPlayPauseAndStopAreDrawnAsRoundButtons)
{
    const auto a = arrive(131);
    ZQCustomSpeakerButton *button = buttonFor(single(a));
    a->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn")));
    // The selected source stays TuneIn in all three cases. With the same status 0, the service
    // given to play() decides between stop and pause.
    const struct
    {
        int status;
        QString service;
        QString image;
    } cases[] = {{0, QString(ZQSourceNameTuneIn), QStringLiteral("hover_popup_icon_stop")},
                 {0, QString(), QStringLiteral("hover_popup_icon_pause")},
                 {2, QString(), QStringLiteral("hover_popup_icon_play")}};
    for (const auto &c : cases) {
        play(a, c.status, c.service, QStringLiteral("Song"), QStringLiteral("Artist"));
        button->setPopOverViewItems();
        ASSERT_EQ(button->playPauseImageName(), c.image);
        // From here to the end of the loop body this name hides the fixture's play(), so the
        // speaker has to be set up above it.
        QPushButton *play = button->buttonPlayPause();
        const QImage shot = renderImage(play);
        renderToPng(play, QStringLiteral("speaker-hover-%1").arg(c.image));
        const QSize icon = play->iconSize();
        // The icon is drawn centred, so half the spare room on each axis is its top left corner: a
        // 50 wide button with a 30 wide icon would give x = 10.
        const QPoint origin((play->width() - icon.width()) / 2, (play->height() - icon.height()) / 2);
        // A ring round the picture, on its left and right edge halfway down: a button, not a bare glyph.
        for (const int x : {1, icon.width() - 2}) {
            const QColor ring = shot.pixelColor(origin + QPoint(x, icon.height() / 2));
            EXPECT_GT(qGray(ring.rgb()), 110) << c.image.toStdString() << " has no ring at x " << x;
        }
    }
}

TEST_F(SpeakerPopoverTest, ALongNameEndsInAnEllipsisAndRunsOnlyWhileThePointerRestsOnTheTile)
{
    const auto a = arrive(132);
    a->setName(QString(ZQSpeakerCell::kMaximumNameLength, QLatin1Char('W')));
    ZQCustomSpeakerButton *button = buttonFor(single(a), 640);
    ASSERT_TRUE(showAndWait(panel->view()));
    ZQScrollingTextView *title = button->titleLabel();
    // Without this the rest would prove nothing, as a name that fits has no reason to run.
    ASSERT_GT(title->stringWidth(), title->width());
    // Drives the scrolling clock by hand, so the test need not wait for real time; twenty ticks
    // would move a running name visibly.
    for (int i = 0; i < 20; ++i)
        ZQScrollingTextView::sendTimerNotifications();
    title->repaint();
    EXPECT_EQ(title->drawnCopies(), std::vector<double>{0}) << "the name ran with nobody looking at it";
    // The pointer comes onto the tile, through the platform's pointer: the name runs.
    parkPointer();
    // Moves the real pointer from its parked place, so the tile gets its enter through the
    // platform and not from a direct call like hover()'s.
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(qm::test::pumpUntil([&] { return title->isAnimationRequired(); }, std::chrono::seconds(5)));
    for (int i = 0; i < 20; ++i)
        ZQScrollingTextView::sendTimerNotifications();
    title->repaint();
    ASSERT_FALSE(title->drawnCopies().empty());
    // The drawn copies are x offsets: 0 is the resting place, and a negative first one means that
    // the name has moved to the left.
    EXPECT_LT(title->drawnCopies().front(), 0) << "the name did not run under the pointer";
    // And stops at its start when the pointer goes.
    parkPointer();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return !title->isAnimationRequired(); }, std::chrono::seconds(5)));
    title->repaint();
    // A single copy at 0 again: leaving the tile resets the offset and does not freeze the name
    // halfway.
    EXPECT_EQ(title->drawnCopies(), std::vector<double>{0});
}

} // namespace
