// The on/off pages over fake speakers: sound feedback, network standby, front LED and Tethra
// output. A switch sends at once (Save again), answers act only for the selected speaker (by
// address) on their own page, a new selection shows its stored value, standby off toasts before
// it is sent, the LED page greys and disables speakers without the light, and the Tethra switch
// sends after its notice and is drawn from the answer.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// The two helpers below carry the pattern shared by these tests: change a speaker's stored value,
// post its notification, then compare what the page draws and what the fake speaker received.
class SettingsWindowSwitchesTest : public SettingsWindowTest
{
protected:
    // The notification carries only the speaker and an empty info map, so a page has to read the
    // new value from the speaker. Tests therefore set the value before they post. The main queue
    // is pumped at the end, so that work queued by the observers is done before the next
    // expectation.
    static void post(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(speaker), {});
        pumpMainQueue();
    }
    // One string for each command of that name, with the values of a command joined by commas.
    // Comparing the whole list checks number and order as well as values: {"on", "on"} fails after
    // one command and also after three.
    static QStringList valuesSent(const FakeSpeaker &fake, const std::string &name)
    {
        QStringList out;
        for (const auto &command : commands(fake, name))
            out << command.values.join(QLatin1Char(','));
        return out;
    }
};

TEST_F(SettingsWindowSwitchesTest, SoundFeedbackSendsAtOnceSavesAgainAndFollowsItsSpeaker)
{
    const auto first = arrive(2);
    const auto second = arrive(3);
    select(first);
    // Stored before the window opens and with no notification, so the last step can tell a redraw
    // from the stored value apart from a switch that merely kept its state.
    second->setSoundFeedback(true);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showSoundfeedbackSettings();
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("TV_SID_SOUND_FEEDBACK_KR_FEEDBACK"));
    QPushButton *toggle = frame.soundFeedbackButton();
    EXPECT_FALSE(toggle->isChecked());
    // The picture is checked beside the checked state because the two are separate. Here left is
    // off and right is on.
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    // The command reaches the fake speaker some time after the click, so the test waits before it
    // reads the list. ASSERT stops here if nothing comes, since the comparisons after it would
    // mean nothing.
    ASSERT_TRUE(waitCommands(fakeOf(first), "SetAudioUI"));
    EXPECT_EQ(valuesSent(fakeOf(first), "SetAudioUI"), QStringList{"on"});
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_right"));
    // Save sends the state already shown once more, so the list grows from one "on" to two.
    QTest::mouseClick(frame.feedbackSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(first), "SetAudioUI", 2));
    EXPECT_EQ(valuesSent(fakeOf(first), "SetAudioUI"), (QStringList{"on", "on"}));
    EXPECT_TRUE(frame.settingsWindow()->isVisible()) << "Save keeps the window";

    // Another speaker's answer changes nothing; the selected one's redraws from its value.
    post(QString(kUICSoundFeedbackNotification), second);
    EXPECT_TRUE(toggle->isChecked());
    // The switch is on at this point. Storing false and then posting for the selected speaker must
    // turn it off, which shows that the value comes from the speaker and not from the
    // notification.
    first->setSoundFeedback(false);
    post(QString(kUICSoundFeedbackNotification), first);
    EXPECT_FALSE(toggle->isChecked());

    // Choosing the other speaker shows its stored value.
    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(second)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    // The switch was off for the first speaker just before the click, so on can only come from the
    // second speaker's stored true.
    EXPECT_TRUE(frame.soundFeedbackButton()->isChecked());
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*second));
}

TEST_F(SettingsWindowSwitchesTest, StandbyListsSoundbarsAndToastsBeforeOff)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
    // Type 2 is what puts this speaker in the standby page's list; the plain one keeps its own
    // type and is left out, which gives the list size of 1 below. It is set before the page is
    // shown, because the list is checked straight after.
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    soundbar->setNetworkStandByMode(true);
    select(plain);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showSoundNetworkStatusStandby();
    ASSERT_EQ(frame.speakersList().size(), 1);
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*soundbar)) << "the first soundbar, not the main window's speaker";
    QPushButton *toggle = frame.soundBarButton();
    EXPECT_TRUE(toggle->isChecked());

    // The stored mode is on, so the first click is the one that turns standby off. The toast is
    // looked for before waiting for the command, so it has to appear while the click itself is
    // handled.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toastsOn(frame.settingsWindow()->contentView())
                    .contains(qm::localized("HTS_SID_NETWROK-STANDBY_ALLOWS_APP_WIRELESS_SOUNDBAR")));
    ASSERT_TRUE(waitCommands(fakeOf(soundbar), "SetNetworkStandByMode"));
    EXPECT_EQ(valuesSent(fakeOf(soundbar), "SetNetworkStandByMode"), QStringList{"off"});
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));

    // The toast from switching off may still be on the view, so its absence cannot be tested. The
    // count is kept instead and must be the same after switching on.
    const int toasts = int(toastsOn(frame.settingsWindow()->contentView()).size());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(soundbar), "SetNetworkStandByMode", 2));
    EXPECT_EQ(valuesSent(fakeOf(soundbar), "SetNetworkStandByMode"), (QStringList{"off", "on"}));
    EXPECT_EQ(int(toastsOn(frame.settingsWindow()->contentView()).size()), toasts) << "no toast for on";
    // The plain speaker was the main window's choice when the page opened. Nothing may go to it,
    // even though the page was reached with it selected.
    EXPECT_TRUE(commands(fakeOf(plain), "SetNetworkStandByMode").isEmpty());

    // An answer while another page is shown changes nothing there.
    frame.showSoundfeedbackSettings();
    // The switch was left on by the second click. Had the hidden page handled this answer, the
    // stored false would have turned it off, so on afterwards shows that the answer was ignored.
    soundbar->setNetworkStandByMode(false);
    post(QString(kUICNetworkStandByModeNotification), soundbar);
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SettingsWindowSwitchesTest, FrontLEDSendsAtOnceSavesAgainAndRefusesSpeakersWithoutIt)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
    const auto kestrix = arrive(4);
    // The two speakers lack the light for different reasons, one by its type and one by its flag,
    // and each reason has its own toast in the table further down.
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    kestrix->remoteDeviceInfo()->setIsSpeakerKestrix(true);
    select(plain);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showFrontLEDDeviceSettings();
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("HTS_FRONT_LED"));
    EXPECT_EQ(frame.deviceDetailsCurrentView(), frame.deviceDetailsFrontLED());
    ZQCustomSlider *toggle = frame.frontLEDButton();
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(frame.deviceDetailsFrontLED()->isToggleOn());

    // Setting the value only moves the control; sendAction then runs its action as a user's change
    // would. Both calls are needed for a command to go out.
    toggle->setFloatValue(1);
    toggle->sendAction();
    ASSERT_TRUE(waitCommands(fakeOf(plain), "SetLed"));
    EXPECT_EQ(valuesSent(fakeOf(plain), "SetLed"), QStringList{"on"});
    QTest::mouseClick(frame.ledSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(plain), "SetLed", 2));
    EXPECT_EQ(valuesSent(fakeOf(plain), "SetLed"), (QStringList{"on", "on"}));
    EXPECT_TRUE(frame.settingsWindow()->isVisible());

    // An answer from another speaker of the same name changes nothing; the selected one's does.
    kestrix->setName(plain->name());
    // With equal names, only a comparison by address can tell the two speakers apart. The stored
    // false differs from the switch, which is on, so a match by name would show as a switch turned
    // off.
    kestrix->setFrontLed(false);
    post(QString(kUICLedStatusNotification), kestrix);
    EXPECT_TRUE(frame.deviceDetailsFrontLED()->isToggleOn());
    plain->setFrontLed(false);
    post(QString(kUICLedStatusNotification), plain);
    EXPECT_FALSE(frame.deviceDetailsFrontLED()->isToggleOn());
    kestrix->setName(QStringLiteral("Room 4"));
    pumpMainQueue();
    // The rows are reloaded after the renaming and before their positions and colours are read.
    frame.reloadDataWithPreservedSelection();

    // Grey names for the speakers without the light; choosing one disables the page with its toast.
    struct Case
    {
        std::shared_ptr<ZQSpeaker> speaker;
        const char *toast;
    };
    // The toast key doubles as the failure message, so a failing check in the loop names its case.
    const Case cases[] = {{soundbar, "HTS_SID_DEVICE_NOT_HAVE_FRONT_LED_LIGHT"}, {kestrix, "HTS_SID_DEVICE_NOT_SUPPORTED"}};
    for (const Case &c : cases) {
        const int row = int(frame.speakersList().indexOf(c.speaker));
        ASSERT_GE(row, 0);
        // Read before the click, because a chosen row takes the selected colour instead, as the
        // last check of this test shows for the plain speaker.
        EXPECT_EQ(frame.rowView(row)->speakerName()->textColor(), ZQSettingsWindowDevice::greyNameColor());
        QTest::mouseClick(frame.rowView(row)->speakerListFakeButton(), Qt::LeftButton);
        pumpMainQueue();
        EXPECT_FALSE(frame.frontLEDButton()->isEnabled()) << c.toast;
        EXPECT_FALSE(frame.ledSaveButton()->isEnabled()) << c.toast;
        EXPECT_TRUE(toastsOn(frame.deviceDetailsFrontLED()).contains(qm::localized(c.toast))) << c.toast;
    }
    // Taken while the second case is still selected. The soundbar's row is therefore not the
    // chosen one, and its name keeps the grey that is searched for below.
    const QImage image = renderImage(frame.settingsWindow());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-front-led"));
    // The grey name is drawn grey.
    ZQSettingsWindowDeviceCell *grey = frame.rowView(int(frame.speakersList().indexOf(soundbar)));
    // The picture covers the whole window, so the label's rectangle is moved from its own
    // coordinates to those of the window.
    const QRect text(grey->speakerName()->mapTo(frame.settingsWindow(), QPoint(0, 0)), grey->speakerName()->size());
    bool drawn = false;
    for (int x = text.left(); x <= text.right() && !drawn; ++x)
        for (int y = text.top(); y <= text.bottom() && !drawn; ++y) {
            const QColor c = image.pixelColor(x, y);
            // One neutral pixel of middling brightness is enough, since smoothed letter edges have
            // many shades. Red must lie from 101 to 139, with green and blue at most 3 away: (120,
            // 121, 119) counts, (160, 160, 160) is too light and (120, 100, 120) is not grey. The
            // flag also ends both loops.
            drawn = c.red() > 100 && std::abs(c.red() - c.green()) < 4 && std::abs(c.red() - c.blue()) < 4 && c.red() < 140;
        }
    EXPECT_TRUE(drawn);

    // An ordinary speaker again: enabled, its stored value.
    plain->setFrontLed(true);
    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(plain)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_TRUE(frame.frontLEDButton()->isEnabled());
    EXPECT_TRUE(frame.ledSaveButton()->isEnabled());
    EXPECT_TRUE(frame.deviceDetailsFrontLED()->isToggleOn());
    EXPECT_EQ(frame.rowView(int(frame.speakersList().indexOf(plain)))->speakerName()->textColor(),
              ZQSettingsWindowDeviceCell::selectedNameColor());
}

TEST_F(SettingsWindowSwitchesTest, TethraShowsItsNoticeThenSendsAndDrawsFromTheAnswer)
{
    // The fixed-output notice is a localized sentence, three line breaks and a line about the
    // volume that is written in English here. The other notice is the localized text alone.
    EXPECT_EQ(ZQSettingsWindowDevice::tethraNotice(true), qm::localized("HTS_SID_SELECT_FIXED_WONT_COTROL_TETHRA")
                                                               + QStringLiteral("\n\n\nThe volume is fixed at 30."));
    EXPECT_EQ(ZQSettingsWindowDevice::tethraNotice(false), qm::localized("HTS_SID_VOLUME_CONTROL_ENABLED_2CHANNELS"));

    const auto plain = arrive(2);
    const auto tethra = arrive(3);
    tethra->remoteDeviceInfo()->setSpeakerType(3);
    // Output 1 is the variable state: drawn to the right, and a click asks for "fixed". Output 0
    // is the fixed state: drawn to the left, and a click asks for "variable".
    tethra->setTethraOutput(1);
    select(plain);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showTethraSettings();
    ASSERT_EQ(frame.speakersList().size(), 1);
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*tethra));
    // The overlay is up as soon as the page is shown, and stays until an answer is posted.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsTethra()));
    QPushButton *toggle = frame.tethraOutputButton();
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_right"));
    post(QString(kUICTethraOutputNotification), plain);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsTethra())) << "any answer takes the overlay";

    // Variable: the fixed-output notice first, nothing sent while it is up, then "fixed".
    bool shown = false;
    // The click below does not return until the notice is closed, so the checks on the open notice
    // are queued first and run inside its event loop. The button press at the end of the block is
    // what lets the click return.
    QTimer::singleShot(0, [&] {
        shown = true;
        // Inside the block an ASSERT leaves only the block, not the test.
        ASSERT_TRUE(frame.miniPopup());
        EXPECT_EQ(frame.noticeText()->text(), ZQSettingsWindowDevice::tethraNotice(true));
        EXPECT_EQ(frame.miniPopup()->miniPopupTitle()->text(), qm::localized("COM_DID_MAIN_NOTICE"));
        EXPECT_TRUE(commands(fakeOf(tethra), "SetTethraOutput").isEmpty());
        frame.miniPopup()->mainWindow()->resize(420, 260);
        renderToPng(frame.miniPopup()->mainWindow(), QStringLiteral("settings-window-tethra-notice"));
        QTest::mouseClick(frame.addCustomEqOkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Without this flag, a notice that never opened would leave the checks in the block unrun and
    // unnoticed.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frame.miniPopup());
    ASSERT_TRUE(waitCommands(fakeOf(tethra), "SetTethraOutput"));
    EXPECT_EQ(valuesSent(fakeOf(tethra), "SetTethraOutput"), QStringList{"fixed"});
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_right")) << "until the answer";
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsTethra()));
    // The command alone changed neither the picture nor the stored output. Storing 0 and posting
    // the answer is what moves the switch to the left and takes the overlay away again.
    tethra->setTethraOutput(0);
    post(QString(kUICTethraOutputNotification), tethra);
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsTethra()));

    // Fixed: the two-channel notice, then "variable".
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(frame.miniPopup());
        EXPECT_EQ(frame.noticeText()->text(), qm::localized("HTS_SID_VOLUME_CONTROL_ENABLED_2CHANNELS"));
        QTest::mouseClick(frame.addCustomEqOkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(tethra), "SetTethraOutput", 2));
    EXPECT_EQ(valuesSent(fakeOf(tethra), "SetTethraOutput"), (QStringList{"fixed", "variable"}));
    // No answer to "variable" has been posted, so the switch still shows the fixed state.
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));
}

} // namespace
} // namespace qm::test
