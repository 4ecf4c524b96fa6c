// The sound feedback and network standby pages over fake speakers: the switch sends at once and
// Save again, answers act only for the selected speaker on their own page, a new selection shows
// its stored value, and standby off toasts before it is sent.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QPushButton>
#include <QtTest/QTest>

namespace qm::test {
namespace {

class SettingsWindowSwitchesTest : public SettingsWindowTest
{
protected:
    static void post(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(speaker), {});
        pumpMainQueue();
    }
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
    second->setSoundFeedback(true);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showSoundfeedbackSettings();
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("TV_SID_SOUND_FEEDBACK_KR_FEEDBACK"));
    QPushButton *toggle = frame.soundFeedbackButton();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(first), "SetAudioUI"));
    EXPECT_EQ(valuesSent(fakeOf(first), "SetAudioUI"), QStringList{"on"});
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_right"));
    QTest::mouseClick(frame.feedbackSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(first), "SetAudioUI", 2));
    EXPECT_EQ(valuesSent(fakeOf(first), "SetAudioUI"), (QStringList{"on", "on"}));
    EXPECT_TRUE(frame.settingsWindow()->isVisible()) << "Save keeps the window";

    // Another speaker's answer changes nothing; the selected one's redraws from its value.
    post(QString(kUICSoundFeedbackNotification), second);
    EXPECT_TRUE(toggle->isChecked());
    first->setSoundFeedback(false);
    post(QString(kUICSoundFeedbackNotification), first);
    EXPECT_FALSE(toggle->isChecked());

    // Choosing the other speaker shows its stored value.
    QTest::mouseClick(frame.rowView(int(frame.speakersList().indexOf(second)))->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_TRUE(frame.soundFeedbackButton()->isChecked());
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*second));
}

TEST_F(SettingsWindowSwitchesTest, StandbyListsSoundbarsAndToastsBeforeOff)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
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

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toastsOn(frame.settingsWindow()->contentView())
                    .contains(qm::localized("HTS_SID_NETWROK-STANDBY_ALLOWS_APP_WIRELESS_SOUNDBAR")));
    ASSERT_TRUE(waitCommands(fakeOf(soundbar), "SetNetworkStandByMode"));
    EXPECT_EQ(valuesSent(fakeOf(soundbar), "SetNetworkStandByMode"), QStringList{"off"});
    EXPECT_EQ(ZQSettingsWindowDevice::switchImageName(toggle), QStringLiteral("toggle_switch_left"));

    const int toasts = int(toastsOn(frame.settingsWindow()->contentView()).size());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(soundbar), "SetNetworkStandByMode", 2));
    EXPECT_EQ(valuesSent(fakeOf(soundbar), "SetNetworkStandByMode"), (QStringList{"off", "on"}));
    EXPECT_EQ(int(toastsOn(frame.settingsWindow()->contentView()).size()), toasts) << "no toast for on";
    EXPECT_TRUE(commands(fakeOf(plain), "SetNetworkStandByMode").isEmpty());

    // An answer while another page is shown changes nothing there.
    frame.showSoundfeedbackSettings();
    soundbar->setNetworkStandByMode(false);
    post(QString(kUICNetworkStandByModeNotification), soundbar);
    EXPECT_TRUE(toggle->isChecked());
}

} // namespace
} // namespace qm::test
