// The surround chooser over fake speakers: the positions a channel count shows, when a layout is
// ready and which slots are sent in which order, the candidate rules, drops of strip images and
// of slots built as the drags build them (decoded on the fakes), the long press, returning a
// speaker to the list, and losing a watched speaker.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSpeakerItemView.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQSurroundSpeakersController.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace qm::test {
namespace {

// Drives the surround chooser with fake speakers and bare widgets in place of its dialog. Tests
// lay the slots out for a channel count, then fill, swap or empty them through the chooser's calls
// or by handing drag data straight to the drop handlers, so no real drag runs. The outcome is read
// from the slots, from the chooser's list of candidates and from the position commands the fakes
// decoded. Notifications and timers are handled on the main queue, which has to be pumped before
// their effect is checked. The recorder keeps the slot names that a strip reports.
struct ZQSurroundDragNDropRecorder : ZQCustomDragNDropScrollViewDelegate
{
    void addedToScrollViewPanel(const QString &positionName) override { names << positionName; }
    QStringList names;
};

class SurroundChooserTest : public SpeakerViewsTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the chooser below is built on its manager.
        SpeakerViewsTest::SetUp();
        host = make<QWidget>();
        for (int p = 0; p < ZQSurroundSpeakersController::PositionCount; ++p) {
            auto *container = new QWidget(host);
            // The containers stand side by side, 80 wide: the fifth spans 320 to 400, which just
            // fits the 400 wide host of the long-press test.
            container->setGeometry(p * 80, 100, 80, 100);
            auto *view = new ZQSurroundSpeakerNestView(container);
            view->setGeometry(10, 0, 59, 70);
            auto *label = new ZQScrollingTextView(container);
            nests[p] = new ZQSurroundSpeakerNest(host);
            nests[p]->setContainer(container);
            nests[p]->setNestView(view);
            nests[p]->setSpeakerName(label);
        }
        chooser = std::make_unique<ZQSurroundSpeakersController>(manager);
        // The order of the arguments decides which nest gets which position. At five channels
        // shown() reads them back as fl, c, fr, rr, rl, so swapping two here would change the
        // expected lists.
        chooser->setNests(nests[0], nests[1], nests[2], nests[3], nests[4]);
    }
    void TearDown() override
    {
        // The starters are static and outlive a test. One left in place would be called by a later
        // test with references to locals that are gone.
        ZQSurroundSpeakerNestView::setDragStarter({});
        ZQSpeakerItemView::setDragStarter({});
        // The chooser goes before the base is torn down, as it was built on the base's manager and
        // points at the nests.
        chooser.reset();
        SpeakerViewsTest::TearDown();
    }
    // The dialog's steps for a channel count around `main`.
    void layout(const std::shared_ptr<ZQSpeaker> &main, int channels)
    {
        chooser->setMainSpeaker(main);
        // Laying out empties the slots it shows, so the main speaker is placed after it. In the
        // other order the main speaker would be cleared out again.
        chooser->updateNestsByChannel(channels);
        chooser->updateMainSpeaker(main);
    }
    ZQSurroundSpeakerNest *at(const char *name) { return chooser->searchNestAtPositionName(QString::fromLatin1(name)); }
    // Has to be set before layout(), which reads it: three channels give c, rr, rl for type 2 but
    // fl, c, fr for type 1.
    static void setType(const std::shared_ptr<ZQSpeaker> &speaker, int type) { speaker->remoteDeviceInfo()->setSpeakerType(type); }
    // The shown positions, in the chooser's order.
    QStringList shown() const
    {
        QStringList out;
        for (auto *nest : nests)
            if (!nest->isHidden())
                out << nest->positionName();
        return out;
    }
    static QStringList names(const QList<ZQSurroundSpeakerNest *> &list)
    {
        QStringList out;
        for (auto *nest : list)
            out << nest->positionName();
        return out;
    }
    static QStringList names(const QList<std::shared_ptr<ZQSpeaker>> &list)
    {
        QStringList out;
        for (const auto &s : list)
            out << s->name();
        return out;
    }
    // Drag data as a strip image writes it.
    static std::unique_ptr<QMimeData> itemDrag(const QString &index, bool image = true)
    {
        // With `image` false the data lacks the drag-image mark that the drop targets ask for,
        // which gives the tests a drag to be refused.
        auto data = std::make_unique<QMimeData>();
        if (image)
            ZQSurroundDragTypes::setDragImage(data.get());
        // The index travels as text, so a test can also pass "-1" or something that is no number,
        // such as "x".
        data->setData(ZQSurroundDragTypes::speakerItemViewType(), index.toUtf8());
        return data;
    }
    // One entry per decoded command, in the order received. An empty result means that no position
    // reached this fake, provided the event loop had its turn first.
    QList<QStringList> positionedOn(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        QList<QStringList> out;
        for (const auto &c : commands(fakeOf(speaker), "PositionedSpkInGroupMultiCh"))
            out << c.values;
        return out;
    }

    QWidget *host = nullptr;
    ZQSurroundSpeakerNest *nests[ZQSurroundSpeakersController::PositionCount] = {};
    std::unique_ptr<ZQSurroundSpeakersController> chooser;
};

TEST_F(SurroundChooserTest, ChannelCountsShowTheirPositionsAndPlaceTheMainSpeaker)
{
    const auto a = arrive(121);
    struct Case
    {
        int channels;
        int type;
        QStringList shown;
        const char *mainAt;
    };
    const Case cases[] = {
        {2, 1, {"fl", "fr"}, "fl"},
        {3, 2, {"c", "rr", "rl"}, "c"},
        {3, 1, {"fl", "c", "fr"}, "fl"},
        {4, 1, {"fl", "fr", "rr", "rl"}, "fl"},
        {5, 1, {"fl", "c", "fr", "rr", "rl"}, "fl"},
    };
    // One speaker goes through the rows with no clean-up between them, so each layout starts from
    // the slots of the last. The second row, for instance, has to hide fl and fr again and move
    // the speaker to c.
    for (const Case &c : cases) {
        // The trace joins both inputs in one number: 32 is three channels with type 2.
        SCOPED_TRACE(c.channels * 10 + c.type);
        setType(a, c.type);
        layout(a, c.channels);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(chooser->searchNestAtSpeaker(a), at(c.mainAt));
        // The main speaker alone does not make a layout ready, whatever the channel count.
        EXPECT_FALSE(chooser->isReadyForRequestAtChannelNumber(c.channels));
    }
    // Outside 2..5 nothing is shown anew and nothing is ever ready.
    layout(a, 6);
    EXPECT_FALSE(chooser->isReadyForRequestAtChannelNumber(6));
    EXPECT_TRUE(chooser->speakersNestsAtChannelNumber(1).isEmpty());
    // A main speaker with a surround channel goes to that slot; an unknown one to front left.
    setType(a, 1);
    auto info = std::make_shared<ZQSurroundInfo>();
    info->setChannelType(QStringLiteral("rr"));
    // The speaker shares this info object, so changing the channel on `info` further down is
    // enough and needs no second call here.
    a->setSurroundInfo(info);
    layout(a, 5);
    EXPECT_EQ(chooser->searchNestAtSpeaker(a), at("rr"));
    info->setChannelType(QStringLiteral("zz"));
    layout(a, 5);
    EXPECT_EQ(chooser->searchNestAtSpeaker(a), at("fl"));
}

TEST_F(SurroundChooserTest, ReadinessAndSendingOrderFollowTheLayout)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123), d = arrive(124);
    // Four channels, A in front left.
    layout(a, 4);
    chooser->addSpeaker(b, at("fr"));
    chooser->addSpeaker(c, at("rl"));
    EXPECT_FALSE(chooser->isReadyForRequestAtChannelNumber(4));
    chooser->addSpeaker(d, at("rr"));
    EXPECT_TRUE(chooser->isReadyForRequestAtChannelNumber(4));
    // The main speaker's slot is left out, since the list holds the slots to send to. Rear left
    // comes before rear right, although shown() gives rr before rl.
    EXPECT_EQ(names(chooser->speakersNestsAtChannelNumber(4)), (QStringList{"fr", "rl", "rr"}));
    // Placing a speaker takes it off the candidate list, and the three others are all placed now.
    EXPECT_TRUE(chooser->speakerListItems().isEmpty());

    // A soundbar in the centre: ready with both rears, sent rear left then rear right.
    setType(a, 2);
    layout(a, 3);
    // The new layout emptied the slots, so c and d can be placed again. One rear alone is not
    // enough, as the next check shows.
    chooser->addSpeaker(d, at("rr"));
    EXPECT_FALSE(chooser->isReadyForRequestAtChannelNumber(3));
    chooser->addSpeaker(c, at("rl"));
    EXPECT_TRUE(chooser->isReadyForRequestAtChannelNumber(3));
    EXPECT_EQ(names(chooser->speakersNestsAtChannelNumber(3)), (QStringList{"rl", "rr"}));

    // Two channels with the main speaker moved to front right: front left is sent.
    setType(a, 1);
    layout(a, 2);
    chooser->addSpeaker(b, at("fr"));
    // The swipe exchanges the two speakers: a in fl and b in fr become b in fl and a in fr. The
    // slots to send are then worked out from where the main speaker stands now.
    chooser->speakerSwipe(QStringLiteral("fl"), QStringLiteral("fr"));
    EXPECT_EQ(chooser->searchNestAtSpeaker(a), at("fr"));
    EXPECT_TRUE(chooser->isReadyForRequestAtChannelNumber(2));
    EXPECT_EQ(names(chooser->speakersNestsAtChannelNumber(2)), (QStringList{"fl"}));
    EXPECT_EQ(at("fl")->speaker(), b);
}

TEST_F(SurroundChooserTest, OnlyPlainSingleSpeakersAreCandidates)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123), d = arrive(124), e = arrive(125);
    const auto f = arrive(126), g = arrive(127), h = arrive(128);
    setType(c, 2);
    setType(d, 3);
    auto hts = avDevice(4, QStringLiteral("Theatre"), QStringLiteral("10.0.0.9"), QStringLiteral("aa:bb"));
    hts->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    e->setConnectionSource(hts);
    listGroup(groupOf(f, {g}));
    layout(a, 5);
    // Of the eight speakers, a is the main one, c and d drop out by type, e by the home-theatre
    // unit on its input, and f and g as members of a group. That leaves b and h.
    EXPECT_EQ(names(chooser->speakerListItems()), names({b, h}));

    // A speaker on an AV input is no candidate while the main speaker plays from a TV.
    auto tv = avDevice(1, QStringLiteral("Television"), QStringLiteral("10.0.0.8"), QStringLiteral("aa:cc"));
    tv->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    a->setConnectionSource(tv);
    auto pvr = avDevice(3, QStringLiteral("Recorder"), QStringLiteral("10.0.0.7"), QStringLiteral("aa:dd"));
    pvr->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
    h->setConnectionSource(pvr);
    // The inputs were changed on the speakers themselves, so the list is rebuilt to weigh them. h
    // was a candidate a moment ago and drops out now that a plays from a TV and h has an AV input
    // of its own.
    chooser->resetSpeakerListItems();
    EXPECT_EQ(names(chooser->speakerListItems()), names({b}));

    // The list shows them by name, as plain text.
    QListWidget table;
    chooser->setSpeakersTableView(&table);
    // ASSERT, because item(0) would be null on an empty list and the next line reads through it.
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.item(0)->text(), b->name());
}

TEST_F(SurroundChooserTest, StripImageDropsPlaceTheSpeakerAndSendItsPosition)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123), d = arrive(124);
    layout(a, 5);
    // The drops below carry an index into this list, so its order matters: 0 is b, 1 is c, 2 is d.
    ASSERT_EQ(names(chooser->speakerListItems()), names({b, c, d}));
    ZQSurroundSpeakerNestView *rl = at("rl")->nestView();
    QObject source;

    // A drag without an image is refused on entry and does nothing.
    EXPECT_FALSE(rl->acceptsDrag(&source, itemDrag(QStringLiteral("0"), false).get()));
    EXPECT_FALSE(rl->acceptsDrag(nullptr, itemDrag(QStringLiteral("0")).get()));
    // The drop returns true although nothing is placed. The return value therefore does not tell
    // whether a speaker landed, and the slot has to be looked at.
    EXPECT_TRUE(rl->performDrop(&source, itemDrag(QStringLiteral("0"), false).get()));
    EXPECT_FALSE(at("rl")->speaker());

    EXPECT_TRUE(rl->acceptsDrag(&source, itemDrag(QStringLiteral("0")).get()));
    EXPECT_TRUE(rl->performDrop(&source, itemDrag(QStringLiteral("0")).get()));
    // b leaves the list on being placed, which shifts the others down to c at 0 and d at 1.
    EXPECT_EQ(at("rl")->speaker(), b);
    // Onto the filled slot: index 2 of [c, d] is out of range, index 1 is d; b goes back last.
    rl->performDrop(&source, itemDrag(QStringLiteral("2")).get());
    EXPECT_EQ(at("rl")->speaker(), b);
    rl->performDrop(&source, itemDrag(QStringLiteral("1")).get());
    EXPECT_EQ(at("rl")->speaker(), d);
    EXPECT_EQ(names(chooser->speakerListItems()), names({c, b}));
    // The commands reach the fakes through the event loop, so both are waited for before their
    // values are compared.
    ASSERT_TRUE(waitCommands(fakeOf(d), "PositionedSpkInGroupMultiCh"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "PositionedSpkInGroupMultiCh"));
    EXPECT_EQ(positionedOn(d), (QList<QStringList>{{"rl"}}));

    // The main speaker's slot, a negative index and one beyond both lists change nothing.
    for (const char *index : {"0", "-1", "99", "x"}) {
        // Just one drop in this loop has an effect: "0" on the centre slot, which takes c from the
        // list [c, b]. "x" must not be read as 0, or b, by then first in the list, would replace c
        // there.
        SCOPED_TRACE(index);
        at("fl")->nestView()->performDrop(&source, itemDrag(QString::fromLatin1(index)).get());
        at("c")->nestView()->performDrop(&source, itemDrag(QString::fromLatin1(index)).get());
    }
    EXPECT_EQ(at("fl")->speaker(), a);
    EXPECT_EQ(at("c")->speaker(), c);
    // Gives a wrongly sent command the chance to arrive, as the check for none would otherwise
    // pass too early.
    processEvents();
    EXPECT_TRUE(positionedOn(a).isEmpty());
    // The single command is from b's first drop. Going back to the list sent it nothing more.
    EXPECT_EQ(positionedOn(b), (QList<QStringList>{{"rl"}}));
}

TEST_F(SurroundChooserTest, SlotDropsMoveOrSwapAndSendNothing)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123);
    layout(a, 5);
    chooser->addSpeaker(b, at("rl"));
    auto slotDrag = [&](const char *from) {
        // The drag data names the slot it comes from, so the view is given its position name
        // before the data is made.
        at(from)->nestView()->setPositionName(QString::fromLatin1(from));
        // makeDragData leaves the data to its caller, and the unique_ptr frees it once the drop
        // has returned.
        return std::unique_ptr<QMimeData>(at(from)->nestView()->makeDragData());
    };
    QObject source;
    at("rr")->nestView()->performDrop(&source, slotDrag("rl").get());
    EXPECT_FALSE(at("rl")->speaker());
    EXPECT_EQ(at("rr")->speaker(), b);
    chooser->addSpeaker(c, at("rl"));
    // Here rl holds c and rr holds b, so both slots are filled and the drop exchanges them, unlike
    // the plain move above.
    at("rr")->nestView()->performDrop(&source, slotDrag("rl").get());
    EXPECT_EQ(at("rl")->speaker(), b);
    EXPECT_EQ(at("rr")->speaker(), c);
    // An empty source and the same slot change nothing.
    at("rl")->nestView()->performDrop(&source, slotDrag("fr").get());
    at("rl")->nestView()->performDrop(&source, slotDrag("rl").get());
    EXPECT_EQ(at("rl")->speaker(), b);
    // A swap with a soundbar is refused; a move into an empty slot is not.
    setType(c, 2);
    // rr holds c, which has just been given type 2, and rl holds b, so this would be the swap that
    // is refused. Both have to stay where they are.
    at("rr")->nestView()->performDrop(&source, slotDrag("rl").get());
    EXPECT_EQ(at("rl")->speaker(), b);
    EXPECT_EQ(at("rr")->speaker(), c);
    at("fr")->nestView()->performDrop(&source, slotDrag("rr").get());
    EXPECT_EQ(at("fr")->speaker(), c);
    processEvents();
    EXPECT_TRUE(positionedOn(b).isEmpty());
    EXPECT_TRUE(positionedOn(c).isEmpty());

    // Dragged to the list: a slot's speaker returns, the main speaker's stays.
    QObject listSource;
    EXPECT_TRUE(chooser->dropOnList(&listSource, slotDrag("rl").get()));
    EXPECT_FALSE(at("rl")->speaker());
    // Only b is back on the list: c still sits in fr, where the last move put it.
    EXPECT_EQ(names(chooser->speakerListItems()), names({b}));
    chooser->dropOnList(&listSource, slotDrag("fl").get());
    EXPECT_EQ(at("fl")->speaker(), a);
    // fr holds a speaker that could be returned, so the refusal comes from the null source.
    EXPECT_FALSE(chooser->canDropOnList(nullptr, slotDrag("fr").get()));
}

TEST_F(SurroundChooserTest, ALongPressStartsTheDragAndAShortOneDoesNot)
{
    const auto a = arrive(121);
    layout(a, 2);
    ZQSurroundSpeakerNestView *fl = at("fl")->nestView();
    host->resize(400, 300);
    ASSERT_TRUE(showAndWait(host));
    QStringList dragged;
    // The starter stands in for the real drag, which would block the test in its own event loop.
    // It is handed the data and has to delete it.
    ZQSurroundSpeakerNestView::setDragStarter([&](ZQSurroundSpeakerNestView *, QMimeData *data) {
        dragged << QString::fromUtf8(data->data(ZQSurroundDragTypes::privateNestType()));
        EXPECT_TRUE(ZQSurroundDragTypes::hasDragImage(data));
        EXPECT_EQ(QString::fromUtf8(data->data(ZQSurroundDragTypes::nestViewDataType())), QStringLiteral("fl"));
        delete data;
    });
    using namespace std::chrono_literals;
    // Created before the first press, so that the press timer runs on this clock and the half
    // second passes without waiting.
    FakeClock clock;
    QTest::mousePress(fl, Qt::LeftButton);
    EXPECT_TRUE(fl->isPressTimerActive());
    clock.advance(499ms);
    pumpMainQueue();
    QTest::mouseRelease(fl, Qt::LeftButton);
    EXPECT_FALSE(fl->isPressTimerActive());
    // Going well past the limit after the release shows that the timer was cancelled and did not
    // merely fire late.
    clock.advance(1s);
    pumpMainQueue();
    EXPECT_TRUE(dragged.isEmpty()) << "released before 0.5 s";
    QTest::mousePress(fl, Qt::LeftButton);
    // The second press counts from zero again: 499 ms start nothing, and the 1 ms added below
    // completes the 500.
    clock.advance(499ms);
    pumpMainQueue();
    EXPECT_TRUE(dragged.isEmpty());
    clock.advance(1ms);
    pumpMainQueue();
    EXPECT_EQ(dragged, QStringList{"fl"});
    // The timer fires once per press and does not keep running while the button stays down.
    EXPECT_FALSE(fl->isPressTimerActive());
}

TEST_F(SurroundChooserTest, LosingAWatchedSpeakerReturnsItOrClosesTheSetUp)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123);
    layout(a, 4);
    chooser->addSpeaker(b, at("fr"));
    chooser->addSpeaker(c, at("rl"));
    // Two counters keep the outcomes apart: losing a speaker from another slot asks for an update,
    // while losing front left's closes the set-up.
    int needUpdate = 0, close = 0;
    auto &center = qm::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(kZQChannelNumberNeedUpdate, chooser.get(), nullptr, [&](const auto &) { ++needUpdate; });
    auto t2 = center.addObserver(kZQCloseSurroundSetup, nullptr, nullptr, [&](const auto &) { ++close; });
    // Rebuilds replace the watching: one pair per speaker however often the list is built.
    const int watched = chooser->watchedCount();
    chooser->resetSpeakerListItems();
    chooser->speakerListItems();
    EXPECT_EQ(chooser->watchedCount(), watched);

    center.post(kZQSpeakerDidDisconnect, c);
    // The post is handled on the main queue, so neither the counters nor the slots change before
    // this runs.
    pumpMainQueue();
    EXPECT_EQ(needUpdate, 1);
    // Only the lost speaker's slot is emptied. Front left and front right keep theirs, and the
    // set-up stays open.
    EXPECT_FALSE(at("rl")->speaker());
    EXPECT_EQ(at("fl")->speaker(), a);
    EXPECT_EQ(at("fr")->speaker(), b);
    EXPECT_EQ(close, 0);

    // Front left's speaker (b after a swap) lost: the set-up closes.
    chooser->speakerSwipe(QStringLiteral("fr"), QStringLiteral("fl"));
    // Joining a group elsewhere counts as a loss just as a disconnection does. This one raises
    // `close` and leaves `needUpdate` at 1, so one loss does not cause both.
    center.post(kZQSpeakerDidJoinGroup, b);
    pumpMainQueue();
    EXPECT_EQ(close, 1);
    EXPECT_EQ(needUpdate, 1);

    // Nothing is heard once the watching stopped.
    chooser->removeObserver();
    // b is reported lost once more. A second close here would mean that an observer was still
    // attached.
    center.post(kZQSpeakerDidDisconnect, b);
    pumpMainQueue();
    EXPECT_EQ(close, 1);
}

TEST_F(SurroundChooserTest, SlotsShowTheirSpeakerAndTitles)
{
    const auto a = arrive(121);
    layout(a, 2);
    EXPECT_EQ(at("fl")->speakerName()->text(), a->name());
    EXPECT_EQ(at("fr")->speakerName()->text(), QString());
    EXPECT_FALSE(at("fl")->nestView()->pixmap().isNull());
    // An empty slot has a picture too, so a non-null pixmap does not show that a speaker is there.
    EXPECT_FALSE(at("fr")->nestView()->pixmap().isNull());
    // Hiding keeps the speaker; showing empties.
    at("fl")->updateVisibility(true);
    EXPECT_EQ(at("fl")->speaker(), a);
    // The flag means hidden: true hides the slot and false shows it. Emptying on showing is what
    // gives a new layout its clean slots.
    at("fl")->updateVisibility(false);
    EXPECT_FALSE(at("fl")->speaker());
    EXPECT_EQ(at("c")->positionTitleName(), qm::localized("COM_SID_CENTER"));
    ZQSurroundSpeakerNest *center = at("c");
    center->nestView()->setPositionName(QStringLiteral("zz"));
    // The title is worked out from the position name held by the view, and a name it does not know
    // gives an empty title rather than a default.
    EXPECT_EQ(center->positionTitleName(), QString());
    for (const char *image : {"ic_speaker", "ic_speakerarea"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(image)).isNull()) << image;
}

TEST_F(SurroundChooserTest, AnEmptiedSlotShowsNoNameUnderTheEmptyImage)
{
    const auto a = arrive(121), b = arrive(122), c = arrive(123);
    const QImage empty = qm::ui::imageNamed(QStringLiteral("ic_speakerarea"));
    const QImage filled = qm::ui::imageNamed(QStringLiteral("ic_speaker"));
    ASSERT_FALSE(empty.isNull());
    QObject source;
    struct Case
    {
        const char *label;
        std::function<void()> empty;
    };
    const Case cases[] = {
        {"dragged back to the list", [&] {
             std::unique_ptr<QMimeData> data(at("rl")->nestView()->makeDragData());
             chooser->dropOnList(&source, data.get());
         }},
        {"moved into an empty slot", [&] {
             std::unique_ptr<QMimeData> data(at("rl")->nestView()->makeDragData());
             at("rr")->nestView()->performDrop(&source, data.get());
         }},
        {"the slots reset for another layout", [&] {
             chooser->updateNestsByChannel(4);
             chooser->updateMainSpeaker(a);
         }},
        {"its speaker lost", [&] {
             qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, b);
             pumpMainQueue();
         }},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.label);
        // Each case starts from a fresh five-channel layout, which frees b and c from wherever the
        // case before left them.
        layout(a, 5);
        chooser->addSpeaker(b, at("rl"));
        chooser->addSpeaker(c, at("fr"));
        ASSERT_EQ(at("rl")->speakerName()->text(), b->name());
        // Both sides pass through a QPixmap, because that conversion can change the pixel format
        // and an image straight from its file might then compare as different.
        EXPECT_EQ(at("rl")->nestView()->pixmap().toImage(), QPixmap::fromImage(filled).toImage());
        cs.empty();
        ASSERT_FALSE(at("rl")->speaker());
        EXPECT_EQ(at("rl")->speakerName()->text(), QString());
        EXPECT_EQ(at("rl")->nestView()->pixmap().toImage(), QPixmap::fromImage(empty).toImage());
        // Emptying rl must not touch the label of another slot, so front left still shows the main
        // speaker's name.
        EXPECT_EQ(at("fl")->speakerName()->text(), a->name());
    }
}

TEST_F(SurroundChooserTest, StripImagesDragTheirIndexAndTheStripTakesSlotNames)
{
    // The item is a local with `host` as its parent. It is destroyed at the end of the test and
    // leaves the host's list of children then, so Qt does not delete it a second time.
    ZQSpeakerItemView item(QRect(0, 0, ZQSpeakerItemView::kWidth, ZQSpeakerItemView::kHeight), host);
    host->resize(500, 300);
    ASSERT_TRUE(showAndWait(host));
    item.setSpeakerIndex(2);
    item.setSpeakerName(QStringLiteral("<b>Kitchen</b>"));
    // The name comes back with its markup characters unchanged, as a speaker may really be called
    // that.
    EXPECT_EQ(item.speakerName(), QStringLiteral("<b>Kitchen</b>"));
    QString index;
    bool closedHand = false;
    ZQSpeakerItemView::setDragStarter([&](ZQSpeakerItemView *, QMimeData *data) {
        index = QString::fromUtf8(data->data(ZQSurroundDragTypes::speakerItemViewType()));
        EXPECT_TRUE(ZQSurroundDragTypes::hasDragImage(data));
        // The cursor is read inside the starter because the override lasts just as long as the
        // drag. After the press it is gone again, which the check for nullptr below confirms.
        closedHand = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::ClosedHandCursor;
        delete data;
    });
    // A strip image starts its drag on the press itself, with no half second to wait as on a slot.
    QTest::mousePress(&item, Qt::LeftButton);
    EXPECT_EQ(index, QStringLiteral("2"));
    EXPECT_TRUE(closedHand);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ZQCustomDragNDropScrollView strip;
    ZQSurroundDragNDropRecorder recorder;
    strip.setDelegate(&recorder);
    QObject source;
    auto slot = std::make_unique<QMimeData>();
    slot->setData(ZQSurroundDragTypes::privateNestType(), QByteArrayLiteral("rl"));
    // The data already names a slot but lacks the image mark, so it is refused on entry, and a
    // drop made all the same reports nothing.
    EXPECT_FALSE(strip.acceptsDrag(&source, slot.get()));
    strip.performDrop(&source, slot.get());
    EXPECT_TRUE(recorder.names.isEmpty());
    // The mark is the only thing added, so the drop accepted below owes its acceptance to it.
    ZQSurroundDragTypes::setDragImage(slot.get());
    EXPECT_FALSE(strip.acceptsDrag(nullptr, slot.get()));
    EXPECT_TRUE(strip.acceptsDrag(&source, slot.get()));
    EXPECT_TRUE(strip.performDrop(&source, slot.get()));
    EXPECT_EQ(recorder.names, QStringList{"rl"});
    // A strip image's own drag carries an index and no slot name, so the strip refuses it even
    // with the image mark and a source.
    EXPECT_FALSE(strip.acceptsDrag(&source, itemDrag(QStringLiteral("1")).get()));
}

} // namespace
} // namespace qm::test
