// The equaliser dialog over fake speakers: opened from a speaker row of the real main window (the
// panel and caption by speaker type, the title following the name, Save sending the four values
// in order, decoded on the fake, and ending the modal run), snapping and truncation, Reset, the
// speaker's reports moving the sliders, a disconnect, values beyond our ranges, no speaker, the
// names that read "Equalizer", and renders of both panels with the switch probed.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQDefaultSpeakerName.h"
#include "model/speaker/ZQEqualizer.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/speakers/ZQEqualizerController.h"
#include "ui/speakers/ZQEqualizerView.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/speakers/ZQSpeakerNamesController.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Takes the equaliser dialog through opening, changing, saving and closing, with fake speakers at
// the other end of the connection. A test first puts type and values into the speaker's model,
// then open() loads them into the dialog, and eqCommands() reads back what reached the fake, in
// order. Most tests keep one dialog for several openings, so anything left over from the previous
// speaker or panel would show in the next. Sends and reports are asynchronous: expected ones are
// waited for, and checks for absent ones mostly settle the sends first. The first test instead
// goes through the main window and a real modal run, and the switch and band sliders are also
// tested on a panel built by hand.
class EqualizerDialogTest : public SpeakerViewsTest
{
protected:
    void TearDown() override
    {
        // Members would otherwise be destroyed only after the base tear-down. The order is the
        // reverse of their making: the list was put into the main window's pane, so it goes before
        // the window.
        dialog.reset();
        list.reset();
        controller.reset();
        SpeakerViewsTest::TearDown();
    }
    // Makes the dialog on the first call and reloads the same one afterwards, so a reference kept
    // from an earlier call stays good until tear-down. It does not show the window; a test that
    // checks closing has to call showWindow() itself.
    ZQEqualizerController &open(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        if (!dialog)
            dialog = std::make_unique<ZQEqualizerController>();
        dialog->setSpeakerInfo(speaker->remoteDeviceInfo());
        dialog->update();
        pumpMainQueue();
        return *dialog;
    }
    // An empty type stands for a record that has none, which is a case of its own in the panel
    // test.
    static void setType(const std::shared_ptr<ZQSpeaker> &speaker, std::optional<int> type, int mx)
    {
        speaker->remoteDeviceInfo()->setSpeakerType(type);
        speaker->remoteDeviceInfo()->setMxSpeakerType(mx);
    }
    // Changes an existing equaliser in place and makes one only if the speaker has none. Call it
    // before open(), which is when the dialog takes the values over.
    static void setEq(const std::shared_ptr<ZQSpeaker> &speaker, int bass, int treble, int balance, bool drc)
    {
        if (!speaker->equalizer())
            speaker->setEqualizer(std::make_shared<ZQEqualizer>());
        speaker->equalizer()->setBass(bass);
        speaker->equalizer()->setTreble(treble);
        speaker->equalizer()->setBalance(balance);
        speaker->equalizer()->setDrc(drc);
    }
    // The tone and switch commands the fake decoded, in order, each as "name value".
    static QStringList eqCommands(const FakeSpeaker &fake)
    {
        QStringList out;
        for (const auto &request : fake.requests()) {
            // Other traffic, such as the GetVolume marker, is left out, so the lists can be
            // compared exactly.
            if (request.name != "SetEQBass" && request.name != "SetEQTreble" && request.name != "SetEQBalance"
                && request.name != "SetEQDrc")
                continue;
            // A text that cannot be parsed gives a name without a value, so the comparison fails
            // and shows it instead of the test crashing on an empty optional.
            const auto command = parseSentCommand(QString::fromStdString(request.text));
            out << QString::fromStdString(request.name) + QLatin1Char(' ') + (command ? command->values.join(QLatin1Char(',')) : QString());
        }
        return out;
    }
    // Drags a slider's knob to the value and releases it there, as the pointer would.
    static void dragTo(ZQCustomSlider *slider, double value)
    {
        // The knob's centre can travel from half a knob inside the left end to half a knob inside
        // the right end. For a range of -6 to 6, a width of 220 and a knob of 20, the value 4.4 is
        // 10.4/12 of the way, so x is 10 + 0.867 * 200, rounded to 183.
        const double knob = slider->knobRect().width();
        const double fraction = (value - slider->minValue()) / (slider->maxValue() - slider->minValue());
        const QPoint at(int(std::lround(knob / 2 + fraction * (slider->width() - knob))), slider->height() / 2);
        const QPoint from = slider->knobRect().center().toPoint();
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        // A move names no button as its cause but lists the left one as held, which is what makes
        // it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), slider->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    }

    // The main window is built with a pointer to the players manager, so these two are declared
    // before it and outlive it.
    RecordingShellClasses classes;
    RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    std::unique_ptr<ZQSpeakerListViewController> list;
    std::unique_ptr<ZQEqualizerController> dialog;
};

TEST_F(EqualizerDialogTest, ARowsEqualizerButtonRunsTheDialogAndSaveSendsTheFourValuesThenEndsTheRun)
{
    const auto a = arrive(111), b = arrive(112);
    // Every value differs from the others and from zero, so a mixed-up slider or command would
    // show.
    setEq(a, 2, -1, 3, false);
    controller = std::make_unique<ZQMainWindowController>(manager, &players, classes.registry);
    ASSERT_NE(showWithSpeakerList(*controller, list), nullptr);
    pumpMainQueue();
    auto *row = dynamic_cast<ZQSpeakerCell *>(list->tableView()->viewAtRow(list->indexForSpeaker(a)));
    ASSERT_TRUE(row);
    auto *eqButton = row->findChild<QPushButton *>(QStringLiteral("eqButton"));
    ASSERT_TRUE(eqButton);

    // The click below does not return while the modal run lasts. If the dialog never closes, this
    // timer fires inside the run, records the failure and stops it, so the whole test program does
    // not hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the modal run did not end";
        qm::ui::ModalRunner::instance().stopModal();
    });
    guard.start(30s);
    // Queued before the click because it has to run inside the modal run. Capturing by reference
    // works since the click returns only after the run. A failed ASSERT here leaves just this
    // block; the guard then ends the run.
    qm::mainQueue().async([&] {
        auto *c = dynamic_cast<ZQEqualizerController *>(list->equalizerController());
        ASSERT_TRUE(c);
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), c->window());
        pumpMainQueue();
        EXPECT_EQ(c->window()->windowTitle(), QStringLiteral("Equalizer (%1)").arg(a->name()));
        EXPECT_EQ(c->currentEqualizerView(), c->mxView());
        EXPECT_EQ(c->drcLabel()->text(), QStringLiteral("DRC"));
        EXPECT_EQ(c->bassSlider()->floatValue(), 2);
        EXPECT_EQ(c->trebleSlider()->floatValue(), -1);
        EXPECT_EQ(c->balanceSlider()->floatValue(), 3);
        // The user moves bass and switches DRC on; nothing is sent until Save.
        dragTo(c->bassSlider(), 4.4);
        EXPECT_EQ(c->bassSlider()->floatValue(), 4);
        // A click on the switch flips it, also a click on its knob.
        const QPoint knob = c->drcSlider()->knobRect().center().toPoint();
        // The point was taken while the switch was off. Once it is on the knob has moved, so the
        // next click asks for its place again; after that the switch is off and the first point
        // fits once more.
        QTest::mouseClick(c->drcSlider(), Qt::LeftButton, {}, knob);
        EXPECT_TRUE(c->isDRCOn());
        EXPECT_EQ(c->currentEqualizerView()->drcBackgroundImageName(), QStringLiteral("switch_on"));
        QTest::mouseClick(c->drcSlider(), Qt::LeftButton, {}, c->drcSlider()->knobRect().center().toPoint());
        EXPECT_FALSE(c->isDRCOn());
        EXPECT_EQ(c->currentEqualizerView()->drcBackgroundImageName(), QStringLiteral("switch_off"));
        QTest::mouseClick(c->drcSlider(), Qt::LeftButton, {}, knob);
        EXPECT_TRUE(c->isDRCOn());
        EXPECT_TRUE(eqCommands(fakeOf(a)).isEmpty());
        // Save closes the dialog and ends the run, which lets the click that opened it return.
        c->saveButton()->click();
    });
    eqButton->click();

    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // Waiting for "at least" four lets a surplus command reach the comparison, which then shows
    // it, instead of running into the time limit.
    ASSERT_TRUE(pumpUntil([&] { return eqCommands(fakeOf(a)).size() >= 4; }));
    // Treble and balance were not touched and are sent all the same: Save sends the whole panel,
    // not the changes.
    EXPECT_EQ(eqCommands(fakeOf(a)),
              (QStringList{"SetEQBass 4", "SetEQTreble -1", "SetEQBalance 3", "SetEQDrc on"}));
    EXPECT_TRUE(eqCommands(fakeOf(b)).isEmpty());
    EXPECT_FALSE(list->equalizerController()->view()->isVisible());
}

TEST_F(EqualizerDialogTest, ThePanelAndCaptionFollowTheSpeakerType)
{
    const auto a = arrive(113);
    setEq(a, 0, 0, 0, false);
    struct Case
    {
        std::optional<int> type;
        int mx;
        bool soundbar;
        const char *caption;
    };
    // The table spells out the rule: type 2 gets the soundbar panel whatever mx is, and type 1
    // gets it with mx 1 but not with 0 or 3. The caption goes by type 2 alone, so type 1 with mx 1
    // has the soundbar panel but still reads DRC.
    const Case cases[] = {
        {2, 0, true, "Night Mode"}, {2, 1, true, "Night Mode"}, {1, 1, true, "DRC"},  {1, 0, false, "DRC"},
        {3, 0, false, "DRC"},       {std::nullopt, 0, false, "DRC"}, {0, 3, false, "DRC"}, {1, 3, false, "DRC"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << "type " << test.type.value_or(-1) << " mx " << test.mx);
        setType(a, test.type, test.mx);
        // The same dialog is reloaded for each case, so the step from {1, 1} to {1, 0} also proves
        // that the soundbar panel is taken away again.
        auto &c = open(a);
        EXPECT_EQ(c.currentEqualizerView(), test.soundbar ? c.soundbarView() : c.mxView());
        // The window is never shown in this test, so isVisible() would be false for both panels;
        // isVisibleTo() tells which one would show.
        EXPECT_TRUE(c.currentEqualizerView()->isVisibleTo(c.container()));
        EXPECT_FALSE((test.soundbar ? c.mxView() : c.soundbarView())->isVisibleTo(c.container()));
        EXPECT_EQ(c.currentEqualizerView()->geometry(), QRect(QPoint(0, 0), c.container()->size()));
        EXPECT_EQ(c.drcLabel()->text(), QString::fromLatin1(test.caption));
        // The soundbar panel has no balance slider, so balanceSlider() is null there and its
        // callers have to allow for that.
        EXPECT_EQ(c.balanceSlider() != nullptr, !test.soundbar);
    }
}

TEST_F(EqualizerDialogTest, SlidersSnapHalvesAwayFromZeroAndSaveSendsWholeValuesWithoutBalanceOnASoundbar)
{
    const auto a = arrive(114);
    setType(a, 2, 0);
    setEq(a, 1, 1, 0, true);
    auto &c = open(a);
    c.showWindow();
    // Halves go away from zero: 3.5 rests at 4 and -2.5 at -3, where rounding halves upwards would
    // give -2. The last row leaves bass at 6, which is the value Save sends below.
    const struct
    {
        double dragged;
        float rests;
    } snaps[] = {{3.5, 4}, {-2.5, -3}, {2.4, 2}, {-0.4, 0}, {5.6, 6}};
    for (const auto &snap : snaps) {
        c.bassSlider()->setFloatValue(float(snap.dragged));
        // The handler is called directly, in place of a pointer moving the knob.
        c.bassValueUpdated();
        EXPECT_EQ(c.bassSlider()->floatValue(), snap.rests) << snap.dragged;
    }
    // The treble handler is not called, so the slider still holds -2.7 when Save reads it.
    // Snapping would have made it -3; the -2 sent shows that Save cuts the fraction off by itself.
    c.trebleSlider()->setFloatValue(-2.7f);
    c.saveEQSettings();
    ASSERT_TRUE(pumpUntil([&] { return eqCommands(fakeOf(a)).size() >= 3; }));
    // Three commands have arrived by now; settling lets a stray balance command arrive too, before
    // the exact comparison.
    settleSends(a);
    // Truncated towards zero; no balance on the soundbar panel.
    EXPECT_EQ(eqCommands(fakeOf(a)), (QStringList{"SetEQBass 6", "SetEQTreble -2", "SetEQDrc on"}));
    EXPECT_FALSE(c.window()->isVisible());
}

TEST_F(EqualizerDialogTest, ResetSendsNothingUntilSaveThenZerosAndOff)
{
    const auto a = arrive(115), b = arrive(116);
    setEq(a, 3, -4, 5, true);
    setEq(b, 3, 2, 0, true);
    // Type 1 with mx 1 means the soundbar panel, which is why this speaker's reset later sends
    // three commands and no balance.
    setType(b, 1, 1);
    auto &c = open(a);
    c.showWindow();
    c.resetAll();
    EXPECT_EQ(c.currentEqualizerView()->drcBackgroundImageName(), QStringLiteral("switch_off"));
    // Closing without Save drops the reset. The speaker's model keeps its values, as the next
    // opening shows with bass at 3 again.
    c.window()->close();
    settleSends(a);
    EXPECT_TRUE(eqCommands(fakeOf(a)).isEmpty());

    open(a);
    EXPECT_EQ(c.bassSlider()->floatValue(), 3) << "a new opening starts from the speaker";
    EXPECT_TRUE(c.isDRCOn());
    c.resetAll();
    c.saveEQSettings();
    ASSERT_TRUE(pumpUntil([&] { return eqCommands(fakeOf(a)).size() >= 4; }));
    EXPECT_EQ(eqCommands(fakeOf(a)), (QStringList{"SetEQBass 0", "SetEQTreble 0", "SetEQBalance 0", "SetEQDrc off"}));

    // The dialog changes speaker and panel here, so a command still going to the first speaker
    // would leave this one short of its three.
    open(b);
    c.resetAll();
    c.saveEQSettings();
    ASSERT_TRUE(pumpUntil([&] { return eqCommands(fakeOf(b)).size() >= 3; }));
    settleSends(b);
    EXPECT_EQ(eqCommands(fakeOf(b)), (QStringList{"SetEQBass 0", "SetEQTreble 0", "SetEQDrc off"}));
}

TEST_F(EqualizerDialogTest, ReportsMoveTheirSliderTheNameRetitlesAndADisconnectCloses)
{
    const auto a = arrive(117), b = arrive(118);
    setEq(a, 0, 0, 0, false);
    setEq(b, 0, 0, 0, false);
    auto &c = open(a);
    c.showWindow();
    // Pushed from the fake's side, so the report takes the whole way through the connection and
    // the model before the slider moves.
    fakeOf(a).pushEvent(speakerAnswer("EQBass", "<eqbass>5</eqbass>"));
    ASSERT_TRUE(pumpUntil([&] { return c.bassSlider()->floatValue() == 5; }));
    fakeOf(a).pushEvent(speakerAnswer("EQBalance", "<eqbalance>-7</eqbalance>"));
    ASSERT_TRUE(pumpUntil([&] { return c.balanceSlider()->floatValue() == -7; }));
    fakeOf(a).pushEvent(speakerAnswer("EQDrc", "<eqdrc>on</eqdrc>"));
    ASSERT_TRUE(pumpUntil([&] { return c.isDRCOn(); }));
    EXPECT_EQ(c.currentEqualizerView()->drcBackgroundImageName(), QStringLiteral("switch_on"));
    // Bass, balance and DRC were reported and treble was not, so it has to stay where it was.
    EXPECT_EQ(c.trebleSlider()->floatValue(), 0);
    fakeOf(a).pushEvent(speakerAnswer("SpkName", "<spkname>Den</spkname>"));
    ASSERT_TRUE(pumpUntil([&] { return c.window()->windowTitle() == QStringLiteral("Equalizer (Den)"); }));
    // Another speaker's report changes nothing.
    fakeOf(b).pushEvent(speakerAnswer("EQBass", "<eqbass>-6</eqbass>"));
    // Waits until the other speaker's own model has the -6. Checking the dialog earlier would
    // prove nothing, as the report might still be on its way.
    ASSERT_TRUE(pumpUntil([&] { return b->equalizer()->bass() == -6; }));
    pumpMainQueue();
    EXPECT_EQ(c.bassSlider()->floatValue(), 5);
    // The other speaker's disconnect comes first and has to leave the window open; otherwise the
    // closing below could come from any disconnect.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, speakerObject(b));
    pumpMainQueue();
    EXPECT_TRUE(c.window()->isVisible());
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, speakerObject(a));
    pumpMainQueue();
    EXPECT_FALSE(c.window()->isVisible());
}

TEST_F(EqualizerDialogTest, AValueBeyondOurRangeIsShownAndSavedUntouchedAndNoSpeakerSendsNothing)
{
    const auto a = arrive(119);
    setEq(a, 9, -12, 15, false);
    auto &c = open(a);
    // The sliders have to make room for such values. If they were held at their usual ends, a Save
    // without any change by the user would alter the speaker's settings.
    EXPECT_EQ(c.bassSlider()->floatValue(), 9);
    EXPECT_EQ(c.trebleSlider()->floatValue(), -12);
    EXPECT_EQ(c.balanceSlider()->floatValue(), 15);
    c.saveEQSettings();
    ASSERT_TRUE(pumpUntil([&] { return eqCommands(fakeOf(a)).size() >= 4; }));
    EXPECT_EQ(eqCommands(fakeOf(a)), (QStringList{"SetEQBass 9", "SetEQTreble -12", "SetEQBalance 15", "SetEQDrc off"}));
    // The next opening within range gives the ranges back.
    setEq(a, 1, 1, 1, false);
    // The ranges are worked out afresh at each opening, so the room made for 9 and 15 does not
    // stay for a speaker within range.
    open(a);
    EXPECT_EQ(c.bassSlider()->maxValue(), ZQEqualizerController::kToneMaximum);
    EXPECT_EQ(c.balanceSlider()->maxValue(), ZQEqualizerController::kBalanceMaximum);

    // A record whose speaker left: empty values, Save sends nothing and closes.
    settleSends(a);
    // The sends were settled first, so nothing from the Save above can arrive late and be counted
    // among the requests after this point.
    const size_t before = fakeOf(a).requests().size();
    auto gone = std::make_shared<ZQRemoteDeviceInfo>();
    gone->setIp(QStringLiteral("127.0.0.250"));
    c.setSpeakerInfo(gone);
    c.update();
    pumpMainQueue();
    EXPECT_EQ(c.bassSlider()->floatValue(), 0);
    EXPECT_FALSE(c.isDRCOn());
    // The name is empty but the title's pattern stays, hence the bare parentheses.
    EXPECT_EQ(c.window()->windowTitle(), QStringLiteral("Equalizer ()"));
    // Shown first, since a window that was never visible would pass the check for closing without
    // Save doing a thing.
    c.showWindow();
    c.saveEQSettings();
    EXPECT_FALSE(c.window()->isVisible());
    // A speaker without its equaliser: the same.
    a->setEqualizer(nullptr);
    // This speaker is still found through its record, but its equaliser is null, so loading and
    // saving both have to cope with that.
    open(a);
    c.saveEQSettings();
    settleSends(a);
    EXPECT_EQ(names(fakeOf(a), before), QStringList{QStringLiteral("GetVolume")}) << "the marker alone";
}

TEST_F(EqualizerDialogTest, TheEqualizerKeyReadsEqualizerAndTheGenericPresetStillReadsSpeaker)
{
    EXPECT_EQ(qm::localized("COM_SID_EQUALIZER"), QStringLiteral("Equalizer"));
    const auto presets = ZQDefaultSpeakerName::defaultNames();
    // Fatal on purpose: last() must not be called on an empty list.
    ASSERT_EQ(presets.size(), 10);
    EXPECT_EQ(presets.last()->name(), QStringLiteral("Speaker"));
    EXPECT_EQ(presets.last()->normalImageName(), QStringLiteral("speakers_icon_seaker_02_nor"));
    EXPECT_EQ(ZQDefaultSpeakerName::defaultImageNameFromName(QStringLiteral("Speaker"))->normalImageName(),
              QStringLiteral("speakers_icon_seaker_02_nor"));
    // Icon numbers count from zero, so the last of the ten presets is 9.
    EXPECT_EQ(ZQSpeakerNamesController::iconNumberByName(QStringLiteral("Speaker")), 9);
}

TEST_F(EqualizerDialogTest, BandSlidersCarryTheirImagesAndTheSwitchPictureFollowsTheStateNotTheValue)
{
    // The panel is put together by hand in place of its layout file. The object names have to be
    // set before awakeFromNib(), which finds the children by them.
    auto *panel = make<ZQEqualizerView>();
    panel->resize(400, 200);
    QList<ZQCustomSlider *> bands;
    for (int band = 1; band <= 7; ++band) {
        auto *slider = new ZQCustomSlider(panel);
        slider->setObjectName(QStringLiteral("deviceEq%1Slider").arg(band));
        slider->setOrientation(Qt::Vertical);
        slider->setGeometry(20 + band * 40, 10, 24, 160);
        bands << slider;
    }
    auto *drc = new ZQCustomSlider(panel);
    drc->setObjectName(QStringLiteral("drcSlider"));
    auto *background = new QLabel(panel);
    background->setObjectName(QStringLiteral("sliderStateBackgroundView"));
    auto *ok = new QPushButton(panel);
    ok->setObjectName(QStringLiteral("okButton"));
    panel->awakeFromNib();
    EXPECT_EQ(ok->text(), qm::localized("COM_TV_SID_OK"));
    for (int band = 1; band <= 7; ++band)
        EXPECT_EQ(panel->deviceEqSlider(band), bands.at(band - 1));
    // Bands count from 1 to 7 while the list counts from 0; a number outside that range gives
    // null.
    EXPECT_EQ(panel->deviceEqSlider(0), nullptr);
    EXPECT_EQ(panel->deviceEqSlider(8), nullptr);
    for (ZQCustomSlider *band : bands) {
        EXPECT_TRUE(band->isEqualizerSlider());
        // Filled at the bottom: the bottom cap takes the filled image, the top cap the unfilled one.
        band->setRange(-6, 6);
        // Zero is the middle of -6 to 6, so the filled and the unfilled part both have a length to
        // compare.
        band->setFloatValue(0);
        const auto parts = band->bar();
        // Y grows downwards, so the smaller top is the upper part. The 0.01 below allows for
        // rounding in the bar's fractional geometry.
        EXPECT_LT(parts.unfilled.top(), parts.filled.top());
        EXPECT_LE(parts.filled.bottom(), parts.rightCap.top() + 0.01);
    }
    ASSERT_TRUE(showAndWait(panel));
    const QImage shot = renderImage(panel);
    // Under the knob at 0 (middle): above is grey, below is blue.
    ZQCustomSlider *first = bands.first();
    const QPoint mid = first->mapTo(panel, first->rect().center());
    const QColor above = shot.pixelColor(mid.x(), first->mapTo(panel, QPoint(0, 20)).y());
    // The slider is 160 high, so the samples lie at 20 and 140, well clear of the knob around 80.
    const QColor below = shot.pixelColor(mid.x(), first->mapTo(panel, QPoint(0, first->height() - 20)).y());
    // Blue has to lead red by a wide margin, while grey has the two nearly equal. The margins
    // leave room for shading and smoothed edges.
    EXPECT_GT(below.blue(), below.red() + 80);
    EXPECT_LT(qAbs(above.blue() - above.red()), 30);

    drc->setRange(0, 1);
    drc->setFloatValue(1);
    // Value and picture are set against each other on purpose: the value says on, the picture is
    // told off. isDrcOn() goes by the value, so changing the picture alone does not switch
    // anything.
    panel->updateDrcBgToState(false);
    EXPECT_EQ(panel->drcBackgroundImageName(), QStringLiteral("switch_off"));
    EXPECT_TRUE(panel->isDrcOn());
    drc->setFloatValue(0);
    panel->updateDrcBgToState(true);
    EXPECT_EQ(panel->drcBackgroundImageName(), QStringLiteral("switch_on"));
    // The name alone would not show a missing image; the label must really hold a picture.
    EXPECT_FALSE(background->pixmap().isNull());
}

TEST_F(EqualizerDialogTest, RendersOfBothPanelsWithTheSwitchProbed)
{
    const auto a = arrive(120), b = arrive(121);
    // One speaker has the switch on and the usual panel, the other has it off and the soundbar
    // panel, so two renders cover both panels and both states.
    setEq(a, 3, -2, 4, true);
    setEq(b, -4, 5, 0, false);
    setType(b, 2, 0);
    struct Shot
    {
        std::shared_ptr<ZQSpeaker> speaker;
        const char *name;
        bool on;
    };
    for (const Shot &shot : {Shot{a, "equalizer-speaker-panel", true}, Shot{b, "equalizer-soundbar-panel", false}}) {
        auto &c = open(shot.speaker);
        c.showWindow();
        // Layout and queued updates have to finish before the window is drawn, or the probe could
        // hit an older state.
        processEvents();
        pumpMainQueue();
        const QImage image = renderImage(c.window());
        renderToPng(c.window(), QString::fromLatin1(shot.name));
        QLabel *switchPicture = c.currentEqualizerView()->sliderStateBackgroundView();
        // Left of the knob's rest at "off", right of it at "on": sample the picture's far side.
        const QPoint probe = switchPicture->mapTo(c.window(), QPoint(shot.on ? 8 : switchPicture->width() - 8,
                                                                     switchPicture->height() / 2));
        const QColor colour = image.pixelColor(probe);
        if (shot.on)
            EXPECT_GT(colour.blue(), colour.red() + 80) << shot.name;
        else
            EXPECT_LT(qAbs(colour.blue() - colour.red()), 30) << shot.name;
        c.window()->close();
    }
}

} // namespace
} // namespace qm::test
