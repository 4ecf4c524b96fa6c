// The settings and information rows: the shared toggle resting only at its ends (drag, wheel,
// arrow keys) and its labels' colours; the network-status fill (wired, levels, missing values,
// the warning and its toast on the main window, plain text); the update row's four states; and a
// render of each row kind.

#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"

#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/speakers/ZQSettingsNetworkStatusCell.h"
#include "ui/speakers/ZQSpeakerUpdateListCellView.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <cmath>

namespace qm::test {
namespace {

// Builds the settings, network and update rows, fills them and reads back their labels, icons and
// slider positions. The tests for the network and update rows fill one row more than once where it
// matters, because what an earlier fill left behind is part of the behaviour. Expected texts go
// through the same lookup as the views, with separate checks that the lookup gives real text. The
// last two tests cover the pictures: one renders each kind of row on a page and probes pixels, the
// other loads the images by name.
class SettingsRowsTest : public WidgetTest
{
protected:
    // Reads the palette role a QLabel draws its text with by default, so colours can be checked
    // without rendering.
    static QColor labelColour(QLabel *label) { return label->palette().color(QPalette::WindowText); }
    // Drags the knob from where it is now to x and lets go there. The press lands on the knob's
    // centre, so the result does not depend on how a click on the bare track is treated.
    static void release(ZQCustomSlider *slider, int x)
    {
        const QPoint from = slider->knobRect().center().toPoint();
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        // Built by hand so that the event states the left button as held, which is what makes it a
        // drag, while the button that caused it is none, as for any move.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, slider->height() / 2.0),
                         slider->mapToGlobal(QPointF(x, slider->height() / 2.0)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // Sent directly, so the slider has handled the move before the release arrives.
        QApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    }
};

// The four row kinds go through the same steps, then the fills are checked one by one. The slider
// may pass any position during a drag but must end at 0 or 1.
TEST_F(SettingsRowsTest, TheToggleRestsOnlyAtItsEndsAndColoursItsLabels)
{
    auto *tethra = make<ZQSettingsTethraCellView>();
    auto *cell = make<ZQSettingsCellView>();
    auto *version = make<ZQSettingsSoftwareVersionCellView>();
    auto *led = make<ZQSettingsFrontLEDView>();
    EXPECT_EQ(tethra->objectName(), QStringLiteral("kCellTethra"));
    const QList<std::pair<QWidget *, ZQCustomSlider *>> rows = {
        {tethra, tethra->slider()}, {cell, cell->slider()}, {version, version->slider()}, {led, led->slider()}};
    for (const auto &[row, slider] : rows) {
        SCOPED_TRACE(row->metaObject()->className());
        // The drags are computed from the slider's width and knob, so the row has to be laid out
        // first.
        ASSERT_TRUE(showAndWait(row));
        EXPECT_EQ(slider->minValue(), 0);
        EXPECT_EQ(slider->maxValue(), 1);
        EXPECT_TRUE(slider->restrictsToTickMarks());
        int actions = 0;
        QObject::connect(slider, &ZQCustomSlider::action, row, [&actions] { ++actions; });
        // Released midway: the nearer end.
        const struct
        {
            // Share of the knob's travel, not of the slider's width. The pairs 0.45 and 0.55 lie
            // close on either side of the middle, where the resting end changes.
            double fraction;
            float rests;
        } drags[] = {{0.3, 0}, {0.7, 1}, {0.55, 1}, {0.45, 0}, {1.0, 1}, {0.0, 0}};
        for (const auto &drag : drags) {
            const double knob = slider->knobRect().width();
            // The knob's centre runs from half a knob to the width less half a knob. With a slider
            // 50 wide and a knob of 20, the travel is 30 and fraction 0.7 gives x = 10 + 21 = 31.
            release(slider, int(std::lround(knob / 2 + drag.fraction * (slider->width() - knob))));
            EXPECT_EQ(slider->floatValue(), drag.rests) << drag.fraction;
        }
        // At least one action for each of the six drags. It is a lower bound because moves within
        // a drag may send their own.
        EXPECT_GE(actions, 6);
        // A value set by code takes the nearest end too.
        slider->setFloatValue(0.8f);
        EXPECT_EQ(slider->floatValue(), 1);
        // Wheel and arrows move between the ends, each move sending the action once.
        actions = 0;
        // An angle delta of -120 is one wheel notch downwards. The slider stands at 1 here, so the
        // first notch has somewhere to go.
        QWheelEvent down(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &down);
        EXPECT_EQ(slider->floatValue(), 0);
        // The same notch again, now at the lower end: the value stays and no action may be sent.
        QApplication::sendEvent(slider, &down);
        EXPECT_EQ(slider->floatValue(), 0);
        EXPECT_EQ(actions, 1) << "no action at the end already";
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_EQ(slider->floatValue(), 1);
        QTest::keyClick(slider, Qt::Key_Left);
        EXPECT_EQ(slider->floatValue(), 0);
        // One action from the first notch, one from Right and one from Left; the second notch
        // added none.
        EXPECT_EQ(actions, 3);
    }
    // The markup in the name must appear as typed, since names are data and not rich text.
    tethra->fill(QStringLiteral("<b>Den</b>"), QStringLiteral("speakers_icon_home_02_nor"), true);
    EXPECT_TRUE(tethra->isToggleOn());
    EXPECT_EQ(tethra->speakerName()->text(), QStringLiteral("<b>Den</b>"));
    EXPECT_EQ(tethra->speakerName()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(tethra->speakerImage()->pixmap().isNull());
    EXPECT_EQ(labelColour(tethra->onLabel()), ZQSettingsToggle::kOnLabelColor);
    EXPECT_EQ(labelColour(tethra->offLabel()), ZQSettingsToggle::kOffLabelColor);
    // Filling the same row again must undo the first state completely: the knob goes back and the
    // two label colours swap.
    tethra->fill(QStringLiteral("Den"), QString(), false);
    EXPECT_FALSE(tethra->isToggleOn());
    EXPECT_EQ(tethra->slider()->floatValue(), 0);
    // The colour names refer to the side in force, not to the label: with the toggle off, the off
    // label wears kOnLabelColor and the on label kOffLabelColor.
    EXPECT_EQ(labelColour(tethra->onLabel()), ZQSettingsToggle::kOffLabelColor);
    EXPECT_EQ(labelColour(tethra->offLabel()), ZQSettingsToggle::kOnLabelColor);
    version->fill(QStringLiteral("Den"), QString(), QStringLiteral("1.2 <i>beta</i>"), true);
    EXPECT_EQ(version->softwareVersion()->text(), QStringLiteral("1.2 <i>beta</i>"));
    EXPECT_EQ(version->softwareVersion()->textFormat(), Qt::PlainText);
    // This row is set through its toggle alone, having no name or picture filled here.
    led->setToggleOn(true);
    EXPECT_TRUE(led->isToggleOn());
}

// A new row is made for each case and filled twice, first with a known wireless level of 3 and
// then with the case's values. An icon that must stay can thus be told from one that was set.
TEST_F(SettingsRowsTest, TheNetworkRowFollowsTheConnectionAndTheSignalLevel)
{
    struct Case
    {
        const char *connection;
        qint64 level;
        const char *icon; // expected; nullptr: the one shown before stays
        bool warning;
        const char *apText;
    };
    // Wireless levels 1 to 4 have an icon each, and 6 is held at the icon for 4. Levels 0 and -3
    // have none of their own but still warn. The warning thus covers wireless levels of 1 and
    // below, while a wired connection shows none even at level 1.
    const Case cases[] = {
        {"ethernet", 1, "initial_setup_ic_Ethernet connection", false, nullptr},
        {"ethernet", 4, "initial_setup_ic_Ethernet connection", false, nullptr},
        {"wireless", 1, "initial_setup_ic_wifi_1", true, "<b>Home</b>"},
        {"wireless", 2, "initial_setup_ic_wifi_2", false, "<b>Home</b>"},
        {"wireless", 3, "initial_setup_ic_wifi_3", false, "<b>Home</b>"},
        {"wireless", 4, "initial_setup_ic_wifi_4", false, "<b>Home</b>"},
        {"wireless", 6, "initial_setup_ic_wifi_4", false, "<b>Home</b>"},
        {"wireless", 0, nullptr, true, "<b>Home</b>"},
        {"wireless", -3, nullptr, true, "<b>Home</b>"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(testing::Message() << test.connection << " " << test.level);
        auto *row = make<ZQSettingsNetworkStatusCell>();
        EXPECT_EQ(row->objectName(), QStringLiteral("networkStatusCellIdentifier"));
        // What the row showed before, from an earlier fill.
        row->fillWithNetworkStatus({.connectionType = QStringLiteral("wireless"), .signalLevel = 3});
        // The second fill gives an SSID in the wired cases too, so those also show that it is not
        // displayed there.
        ZQSettingsNetworkStatus status;
        status.name = QStringLiteral("Den");
        status.ssid = QStringLiteral("<b>Home</b>");
        status.channel = QStringLiteral("CH6");
        status.connectionType = QString::fromLatin1(test.connection);
        status.signalLevel = test.level;
        row->fillWithNetworkStatus(status);
        // A null icon falls back to the one for level 3, which the first fill left. For level 0
        // the row must therefore show the old icon together with the warning.
        EXPECT_EQ(row->networkIconName(), QString::fromLatin1(test.icon ? test.icon : "initial_setup_ic_wifi_3"));
        EXPECT_FALSE(row->networkIcon()->pixmap().isNull());
        // The row is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks whether the button would show if the row did.
        EXPECT_EQ(row->warningButton()->isVisibleTo(row), test.warning);
        // This label holds the network name when wireless and the localized word for wired
        // otherwise.
        EXPECT_EQ(row->spkVersion()->text(),
                  test.apText ? QString::fromLatin1(test.apText) : qm::localized("COM_SID_WIRED"));
        EXPECT_EQ(row->spkVersion()->textFormat(), Qt::PlainText);
        EXPECT_EQ(row->apName()->text(), QStringLiteral("Den"));
        EXPECT_EQ(row->channelInfo()->text(), QStringLiteral("CH6"));
        EXPECT_EQ(row->apName()->font().pointSizeF(), 12);
        EXPECT_EQ(row->micomVersion()->font().pointSizeF(), 12);
    }
    // Pins the actual word. Otherwise the wired cases would pass as long as both sides of the
    // comparison gave the same wrong text.
    EXPECT_EQ(qm::localized("COM_SID_WIRED"), QStringLiteral("Wired"));
}

// Covers three things in turn: a partial fill over a full one, a status taken from a speaker, and
// the warning button's message on the main window.
TEST_F(SettingsRowsTest, MissingValuesKeepTheirFieldsTheTvFieldsComeFromTheSpeakerAndTheWarningToasts)
{
    auto *row = make<ZQSettingsNetworkStatusCell>();
    // Fills both halves of the row, the speaker's own network and the TV's, so that the next fill
    // has something to leave alone.
    row->fillWithNetworkStatus({.name = QStringLiteral("Den"), .ssid = QStringLiteral("Home"),
                                .channel = QStringLiteral("CH1"), .connectionType = QStringLiteral("wireless"),
                                .signalLevel = 2, .tvSsid = QStringLiteral("Telly"), .tvChannel = QStringLiteral("CH36"),
                                .tvSignalLevel = 4});
    // Gives a channel and nothing else. The channel changes to CH11, while the names, the TV's
    // channel and both icons stay as they were.
    row->fillWithNetworkStatus({.channel = QStringLiteral("CH11")});
    EXPECT_EQ(row->apName()->text(), QStringLiteral("Den"));
    EXPECT_EQ(row->spkVersion()->text(), QStringLiteral("Home"));
    EXPECT_EQ(row->channelInfo()->text(), QStringLiteral("CH11"));
    EXPECT_EQ(row->tvssid()->text(), QStringLiteral("Telly"));
    EXPECT_EQ(row->tvChannelInfo()->text(), QStringLiteral("CH36"));
    EXPECT_EQ(row->tvNetworkIconName(), QStringLiteral("initial_setup_ic_wifi_4"));
    EXPECT_EQ(row->networkIconName(), QStringLiteral("initial_setup_ic_wifi_2"));
    // With no connection type given, the row raises no warning, unlike a wireless fill with a
    // level of 0.
    EXPECT_FALSE(row->warningButton()->isVisibleTo(row));

    // From one speaker, every field its own.
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QStringLiteral("127.0.0.9"));
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    speaker->setName(QStringLiteral("Attic"));
    speaker->setSsid(QStringLiteral("Loft"));
    speaker->setChannel(QStringLiteral("CH3"));
    speaker->setConnectionType(QStringLiteral("wireless"));
    speaker->setRssiValue(1);
    speaker->setWifissid(QStringLiteral("TV-Direct"));
    speaker->setWifichannel(QStringLiteral("CH149"));
    speaker->setWifirssiValue(3);
    auto *other = make<ZQSettingsNetworkStatusCell>();
    // The speaker's Wi-Fi setters feed the TV half of the row and the plain ones the upper half.
    // The values all differ, so two fields swapped on the way would show: level 1 must give the
    // first icon and the warning, level 3 the TV's icon.
    other->fillWithNetworkStatus(ZQSettingsNetworkStatusCell::statusOfSpeaker(*speaker));
    EXPECT_EQ(other->apName()->text(), QStringLiteral("Attic"));
    EXPECT_EQ(other->spkVersion()->text(), QStringLiteral("Loft"));
    EXPECT_EQ(other->channelInfo()->text(), QStringLiteral("CH3"));
    EXPECT_EQ(other->tvssid()->text(), QStringLiteral("TV-Direct"));
    EXPECT_EQ(other->tvChannelInfo()->text(), QStringLiteral("CH149"));
    EXPECT_EQ(other->networkIconName(), QStringLiteral("initial_setup_ic_wifi_1"));
    EXPECT_EQ(other->tvNetworkIconName(), QStringLiteral("initial_setup_ic_wifi_3"));
    // Asserted because the rest of the test clicks this button.
    ASSERT_TRUE(other->warningButton()->isVisibleTo(other));

    auto *mainWindow = make<QWidget>();
    mainWindow->resize(600, 400);
    // The row has no link to this window. The toast finds it through this registration, so it must
    // be made before the click.
    ZQMiniPopupController::setApplicationMainWindow(mainWindow);
    ASSERT_TRUE(showAndWait(mainWindow));
    other->warningButton()->click();
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(mainWindow));
    auto *toast = mainWindow->findChild<ZQToastPopup *>();
    ASSERT_TRUE(toast);
    bool found = false;
    // The toast's message is one of its child labels, and searching all of them keeps the test
    // independent of how the popup is laid out.
    for (QLabel *label : toast->findChildren<QLabel *>())
        found = found || label->text() == qm::localized("HTS_SID_CURRENT_NETWORK_SIGNAL_WEEK");
    EXPECT_TRUE(found);
    // The registration is static and would outlast this test, so it is cleared while the window
    // still exists.
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

// A single row goes through all the states in sequence, so each fill must also undo what the state
// before it showed.
TEST_F(SettingsRowsTest, TheUpdateRowShowsEachState)
{
    auto *row = make<ZQSpeakerUpdateListCellView>();
    ASSERT_TRUE(showAndWait(row));
    EXPECT_EQ(row->objectName(), QStringLiteral("kCellIdentifier"));
    using State = ZQSpeakerUpdateListCellView::State;
    // QRect::bottom() is the last row of pixels inside the rectangle, so one more gives the first
    // free position below the version label.
    const int versionBottom = row->speakerVersion()->geometry().bottom() + 1;

    row->fill(QStringLiteral("<b>Den</b>"), QStringLiteral("1.0"), State::NoUpdate);
    EXPECT_EQ(row->speakerName()->text(), QStringLiteral("<b>Den</b>"));
    EXPECT_EQ(row->speakerName()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(row->progressbar()->isVisible());
    EXPECT_FALSE(row->upgradeStatusText()->isVisible());
    EXPECT_EQ(row->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    // The gap between the version and the status text. Without a progress bar the text moves up to
    // 2 pixels below the version, which the next check confirms from the real geometry.
    EXPECT_EQ(row->downloadedOrNotConstraint(), 2);
    EXPECT_EQ(row->downloadedOrNotText()->y(), versionBottom + 2);

    const struct
    {
        int progress;
        const char *shown;
        double fraction;
    } updating[] = {{55, "55%", 0.55}, {0, "0%", 0}, {100, "100%", 1}, {140, "100%", 1}, {-5, "0%", 0}};
    // The percentage is held within 0 to 100 before use, for the text and the bar alike: 140 gives
    // "100%" and 1, -5 gives "0%" and 0. The bar takes a fraction, so 55 becomes 0.55.
    for (const auto &step : updating) {
        row->fill(QStringLiteral("Den"), QStringLiteral("1.0"), State::Updating, step.progress);
        EXPECT_TRUE(row->progressbar()->isVisible());
        EXPECT_EQ(row->upgradeStatusText()->text(), QString::fromLatin1(step.shown)) << step.progress;
        EXPECT_DOUBLE_EQ(row->progressbar()->progress(), step.fraction) << step.progress;
        EXPECT_EQ(row->downloadedOrNotText()->text(), qm::localized("HTS_SID_INITIALIZING_DOT"));
    }
    EXPECT_EQ(row->progressbar()->customProgressIndicatorHeight(), 10);
    EXPECT_EQ(row->progressbar()->customProgressIndicatorTickHeight(), 30);
    // While the bar is shown, the status text needs another gap than the 2 used without it.
    EXPECT_NE(row->downloadedOrNotConstraint(), 2);

    // No progress is passed, and the last step above left the bar at 0. The full bar must
    // therefore come from the state itself.
    row->fill(QStringLiteral("Den"), QStringLiteral("1.1"), State::Complete);
    EXPECT_DOUBLE_EQ(row->progressbar()->progress(), 1);
    EXPECT_EQ(row->upgradeStatusText()->text(), QStringLiteral("100%"));
    EXPECT_EQ(row->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(row->speakerVersion()->text(), QStringLiteral("1.1"));

    // Follows a full bar, so the bar and its percentage have to be taken away again.
    row->fill(QStringLiteral("Den"), QStringLiteral("1.1"), State::Failed);
    EXPECT_FALSE(row->progressbar()->isVisible());
    EXPECT_FALSE(row->upgradeStatusText()->isVisible());
    EXPECT_EQ(row->downloadedOrNotText()->text(), qm::localized("COM_UPDATE_FAILED"));
    // Failure and being up to date both hide the bar, so this text is what tells them apart for
    // the user.
    EXPECT_NE(row->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    // The comparisons above use the lookup on both sides and would hold even if it just returned
    // the key. This makes sure that each key has a text.
    for (const char *key : {"COM_SID_CURRENT_LASTEST_VERSION", "HTS_SID_INITIALIZING_DOT", "COM_SID_UPDATE_COMPLETE",
                            "COM_UPDATE_FAILED", "HTS_SID_CURRENT_NETWORK_SIGNAL_WEEK"})
        EXPECT_NE(qm::localized(key), QString::fromLatin1(key)) << key;
}

// Puts the rows on one page, saves the picture and probes a few pixels. The probes ask for clear
// differences between colour channels and not for exact colours.
TEST_F(SettingsRowsTest, RendersOfEachRowKind)
{
    auto *page = make<QWidget>();
    // A plain widget does not paint its palette's window colour as a child unless this is set;
    // here it gives the rows a white ground to stand on.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    // The rows are created without a parent. Adding them to the column below hands them to the
    // page, which then deletes them.
    auto *tethra = new ZQSettingsTethraCellView;
    tethra->fill(QStringLiteral("Living Room"), QStringLiteral("speakers_icon_livingroom_02_nor"), true);
    tethra->onLabel()->setText(QStringLiteral("Variable"));
    tethra->offLabel()->setText(QStringLiteral("Fixed"));
    auto *cell = new ZQSettingsCellView;
    cell->fill(QStringLiteral("Kitchen"), QStringLiteral("speakers_icon_kitchen_02_nor"), false);
    cell->onLabel()->setText(QStringLiteral("On"));
    cell->offLabel()->setText(QStringLiteral("Off"));
    auto *version = new ZQSettingsSoftwareVersionCellView;
    version->fill(QStringLiteral("Bedroom"), QStringLiteral("speakers_icon_bedroom_02_nor"), QStringLiteral("1.3.07"), true);
    version->onLabel()->setText(QStringLiteral("On"));
    version->offLabel()->setText(QStringLiteral("Off"));
    auto *led = new ZQSettingsFrontLEDView;
    led->setToggleOn(false);
    led->onLabel()->setText(QStringLiteral("On"));
    led->offLabel()->setText(QStringLiteral("Off"));
    // The weak wireless row and the wired row below have the same level, 1, so only the connection
    // type can account for the warning on one and not the other.
    auto *wifi = new ZQSettingsNetworkStatusCell;
    wifi->fillWithNetworkStatus({.name = QStringLiteral("Den"), .ssid = QStringLiteral("<b>Home</b>"),
                                 .channel = QStringLiteral("CH6"), .connectionType = QStringLiteral("wireless"),
                                 .signalLevel = 1, .tvSsid = QStringLiteral("Telly"), .tvChannel = QStringLiteral("CH36"),
                                 .tvSignalLevel = 3});
    auto *wired = new ZQSettingsNetworkStatusCell;
    wired->fillWithNetworkStatus({.name = QStringLiteral("Office"), .channel = QStringLiteral("CH1"),
                                  .connectionType = QStringLiteral("ethernet"), .signalLevel = 1});
    auto *updating = new ZQSpeakerUpdateListCellView;
    updating->fill(QStringLiteral("Den"), QStringLiteral("1.0.2"), ZQSpeakerUpdateListCellView::State::Updating, 55);
    auto *latest = new ZQSpeakerUpdateListCellView;
    latest->fill(QStringLiteral("Office"), QStringLiteral("1.1.0"), ZQSpeakerUpdateListCellView::State::NoUpdate);
    auto *failed = new ZQSpeakerUpdateListCellView;
    failed->fill(QStringLiteral("Attic"), QStringLiteral("1.0.0"), ZQSpeakerUpdateListCellView::State::Failed);
    auto *info = new ZQQuillmeshCell;
    info->fill({QStringLiteral("Den"), QStringLiteral("Software 1.0.2"), QStringLiteral("VM-100 / EU"),
                QStringLiteral("Wi-Fi region EU")});
    // The element type is spelled out because the rows are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget *row : std::initializer_list<QWidget *>{tethra, cell, version, led, wifi, wired, updating, latest, failed, info}) {
        // Holds each row at its own size, so the layout cannot stretch it and shift the probed
        // positions.
        row->setFixedSize(row->size());
        column->addWidget(row);
    }
    ASSERT_TRUE(showAndWait(page));
    const QImage shot = renderImage(page);
    renderToPng(page, QStringLiteral("settings-rows"));
    // The toggle's track is blue left of the knob when on and grey right of it when off.
    auto trackAt = [&](ZQCustomSlider *slider, int x) {
        return shot.pixelColor(slider->mapTo(page, QPoint(x, slider->height() / 2 - 2)));
    };
    // Each probe sits on the part of the track away from the knob. When on, the knob rests at the
    // right and x = 4 is at the far left; when off, it rests at the left and the probe is 12
    // pixels from the right edge.
    const QColor on = trackAt(tethra->slider(), 4);
    const QColor off = trackAt(cell->slider(), cell->slider()->width() - 12);
    EXPECT_GT(on.blue(), on.red() + 80);
    EXPECT_LT(off.blue(), off.red() + 40);
    // The warning shows beside the weak signal; the wired row has none.
    EXPECT_TRUE(wifi->warningButton()->isVisible());
    EXPECT_FALSE(wired->warningButton()->isVisible());
    // Probes slightly left of and below the button's centre. The check after it wants red well
    // above blue, which neither white nor grey could give.
    const QColor warning = shot.pixelColor(wifi->warningButton()->mapTo(page, wifi->warningButton()->rect().center() + QPoint(-4, 4)));
    EXPECT_GT(warning.red(), warning.blue() + 60);
}

// Looks the images up by the names used in the views, because a wrong name gives an empty image
// rather than a build error.
TEST(SettingsRowsImages, EveryImageTheseViewsNameResolves)
{
    // The list is kept by hand, so an image newly named by one of these views is covered only once
    // it is added here. Names are given exactly as the views use them, including the space in the
    // Ethernet one.
    const char *const names[] = {
        "switch_on", "switch_off", "switch_controller_nor", "toggle_nor_01_m", "toggle_sel_01_m", "toggle_sel_01_l",
        "toggle_nor_01_r", "bar_control_02_nor", "progressbar_sel_02_m_copy", "progressbar_bg_02_m_copy",
        "icon_progress_cursor", "progressbar_sel_02_m", "progressbar_sel_02_l", "progressbar_bg_02_m",
        "progressbar_bg_02_r", "initial_setup_ic_Ethernet connection", "initial_setup_ic_wifi_1",
        "initial_setup_ic_wifi_2", "initial_setup_ic_wifi_3", "initial_setup_ic_wifi_4", "icon_network_warning",
        "btn_source_l_nor", "btn_source_l_selected", "btn_source_l_over", "btn_source_m_nor", "btn_source_m_selected",
        "btn_source_m_over", "btn_source_r_nor", "btn_source_r_selected", "btn_source_r_over", "btn_source_divider",
        "btn_right_more_01_over", "btn_right_more_01_nor", "btn_left_more_01_over", "btn_left_more_01_nor"};
    // A failed expectation does not stop the loop, so one run reports all the names that do not
    // resolve.
    for (const char *name : names)
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(name)).isNull()) << name;
}

} // namespace
} // namespace qm::test
