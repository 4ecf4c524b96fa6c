// The hardware connection screen for each kind of input of a fake speaker, its disconnect and
// Back buttons, and what a user sees of it.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQOtherSourcesLink.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQHardwareConnectionScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Replaces the shared other-sources link so that a test decides how many other inputs the speaker
// reports. The constructor registers the object and the destructor sets the link to null rather
// than restoring an earlier one, so two of these must not overlap.
class CountedInputs : public ZQOtherSourcesLink
{
public:
    explicit CountedInputs(long count) : count(count) { ZQOtherSourcesLink::setShared(this); }
    ~CountedInputs() override { ZQOtherSourcesLink::setShared(nullptr); }
    long getSpeakerOtherSourcesCount() override { return count; }
    // Read afresh on each query, so a test may change it while a screen is open. The change itself
    // tells nobody; the screen has to be made to ask again.
    long count;
};

class HardwareConnectionScreenTest : public qm::test::ShellSpeakersTest
{
protected:
    // The fixed size keeps the layout the same in every test. A failed wait is only recorded,
    // since gtest's ASSERT macros need a function that returns void, and the screen is returned
    // all the same.
    ZQHardwareConnectionScreen *shownScreen(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        auto *screen = adopt(ZQHardwareConnectionScreen::screenWithSpeaker(speaker));
        screen->resize(760, 560);
        EXPECT_TRUE(showAndWait(screen));
        return screen;
    }
    // The input changes as the speaker reports it.
    void report(const std::shared_ptr<ZQSpeaker> &speaker, const std::shared_ptr<ZQSpeakerSource> &input)
    {
        // The input is set before the notification goes out, so whoever handles it finds the new
        // one on the speaker. The queue is then pumped so that posted work has run before the
        // caller's checks.
        speaker->setConnectionSource(input);
        qm::NotificationCenter::defaultCenter().post(kUICCurrentFuncNotification, std::dynamic_pointer_cast<void>(speaker));
        qm::test::pumpMainQueue();
    }
};

// The factory's result is used without a null check, so mode must be a string it gives a source
// for. A null deviceName leaves the name as the factory made it, while an empty but non-null one
// would still be set.
std::shared_ptr<ZQSpeakerSource> input(const char *mode, int status, const QString &deviceName = QString())
{
    auto source = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode));
    source->setConnectionStatus(status);
    if (!deviceName.isNull())
        source->setDeviceName(deviceName);
    return source;
}

TEST_F(HardwareConnectionScreenTest, EachInputShowsItsTextsAndButtons)
{
    const auto speaker = arrive(2);
    select(speaker);
    ZQHardwareConnectionScreen *screen = shownScreen(speaker);
    auto av = std::make_shared<ZQAVSpeakerSource>();
    av->setDeviceType(1);
    av->setDeviceName(QStringLiteral("Living room TV")); // also its text
    auto quorvinAux = input("aux", kZQSourceNotConnected);
    quorvinAux->setZQQuorvin(true);
    auto quorvinAuxOn = input("aux", kZQSourceConnected);
    quorvinAuxOn->setZQQuorvin(true);
    const QString connected = qm::localized("HTS_SID_DEVICE_CONNECTED");
    const QString auxHint = qm::localized("COM_BDP_SID_FUNCTION_AUX_TEXT");
    struct Case
    {
        const char *what;
        std::shared_ptr<ZQSpeakerSource> source;
        QString label2;     // null: the input's description
        bool label1Shown;
        bool centralShown;
        QString button;     // null: no disconnect button
    };
    // The rows run in order on one screen, so each also checks that the row before left nothing
    // behind: the AV row shows the disconnect button and the AUX row after it must hide it again.
    // In "Bluetooth not connected" the null label2 means the source's own descriptionText() is
    // expected, with label1 shown, the central label hidden and the button still there.
    const Case cases[] = {
        {"Bluetooth connected with a device", input("bt", kZQSourceConnected, QStringLiteral("Phone")), connected, false, true,
         qm::localized("HTS_SID_DISCONNECT_BLUETOOTH")},
        {"Bluetooth not connected", input("bt", kZQSourceNotConnected), QString(), true, false,
         qm::localized("HTS_SID_DISCONNECT_BLUETOOTH")},
        {"AV device", av, connected, false, false, qm::localized("COM_TV_SID_DISCONNECT")},
        {"AUX without the mark", input("aux", kZQSourceNotConnected), QString(), true, true, QString()},
        {"AUX with the mark, not connected", quorvinAux, QString(), true, false, QString()},
        {"AUX with the mark, connected", quorvinAuxOn, QString(), false, true, QString()},
        {"USB", input("usb", kZQSourceNotConnected), QString(), true, false, QString()},
        {"HDMI", input("hdmi", kZQSourceNotConnected), QString(), true, false, QString()},
    };
    for (const Case &c : cases) {
        report(speaker, c.source);
        EXPECT_EQ(screen->hardwareNameLabel()->text(), c.source->title()) << c.what;
        EXPECT_EQ(screen->label2()->text(), c.label2.isNull() ? c.source->descriptionText() : c.label2) << c.what;
        EXPECT_EQ(screen->label1()->isVisible(), c.label1Shown) << c.what;
        EXPECT_EQ(screen->centralLabel()->isVisible(), c.centralShown) << c.what;
        // One button serves both Bluetooth and AV inputs; only its text differs, which is compared
        // just for the rows that show it.
        EXPECT_EQ(screen->bluetoothDisconnectButton()->isVisible(), !c.button.isNull()) << c.what;
        if (!c.button.isNull()) {
            EXPECT_EQ(screen->bluetoothDisconnectButton()->text(), c.button) << c.what;
        }
        EXPECT_FALSE(screen->mainImageView()->pixmap().isNull()) << c.what;
    }
    // The loop checks only whether the central label is visible and ends on HDMI, which hides it,
    // so AUX is reported once more before its hint text is read.
    report(speaker, input("aux", kZQSourceNotConnected));
    EXPECT_EQ(screen->centralLabel()->text(), auxHint);
}

TEST_F(HardwareConnectionScreenTest, DisconnectSwitchesTheSpeakerBackToWifi)
{
    const auto speaker = arrive(2);
    select(speaker);
    ZQHardwareConnectionScreen *screen = shownScreen(speaker);
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    auto av = std::make_shared<ZQAVSpeakerSource>();
    av->setDeviceType(1);
    av->setDeviceName(QStringLiteral("TV"));
    int sent = 0;
    // The elements of a braced list must share one type, hence the conversion of av to the base
    // pointer.
    for (const auto &source : {input("bt", kZQSourceConnected, QStringLiteral("Phone")), std::shared_ptr<ZQSpeakerSource>(av)}) {
        report(speaker, source);
        // Raised anew in each round, so the later check proves that this click lowered it.
        speaker->setIsOtherSourceScreenDisplayed(true);
        // Made after report() and inside the loop, so it counts only what this round's click
        // posts.
        qm::test::NotificationRecorder changed({kMusicItemDidChangeNotification});
        QTest::mouseClick(screen->bluetoothDisconnectButton(), Qt::LeftButton);
        ++sent;
        // The command reaches the fake some time after the click. The count is cumulative, 1 after
        // the Bluetooth round and 2 after the AV round, and a failure ends the test before last is
        // dereferenced.
        ASSERT_TRUE(qm::test::pumpUntil([&] { return commandsNamed(fake, "SetFunc") == sent; }));
        const auto requests = fake.requests();
        // Searched from the end because the first round's SetFunc is still in the list during the
        // second.
        const auto last = std::find_if(requests.rbegin(), requests.rend(), [](const auto &r) { return r.name == "SetFunc"; });
        EXPECT_NE(last->text.find("val=\"wifi\""), std::string::npos) << last->text;
        EXPECT_FALSE(speaker->isOtherSourceScreenDisplayed());
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.records().front().object, speaker.get());
    }
}

TEST_F(HardwareConnectionScreenTest, BackOnlyWithOtherInputsAndItShowsTheGrid)
{
    const auto speaker = arrive(2);
    {
        ZQHardwareConnectionScreen *screen = shownScreen(speaker);
        EXPECT_FALSE(screen->backButton()->isVisible());
    }
    // Registered before the second screen is built, so that screen finds three other inputs where
    // the first had no such link.
    CountedInputs inputs(3);
    ZQHardwareConnectionScreen *screen = shownScreen(speaker);
    EXPECT_TRUE(screen->backButton()->isVisible());
    qm::test::NotificationRecorder grid({kDisplayOtherMusicSources});
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(grid.count(), 1);
    inputs.count = 0;
    screen->setSpeaker(speaker); // the same speaker: only the button is looked at again
    EXPECT_FALSE(screen->backButton()->isVisible());
}

TEST_F(HardwareConnectionScreenTest, FollowsOnlyTheSpeakerItShows)
{
    const auto first = arrive(2);
    const auto second = arrive(3);
    // Set directly because no screen is open yet. The two inputs differ so that the titles tell
    // which speaker is shown.
    first->setConnectionSource(input("usb", kZQSourceNotConnected));
    second->setConnectionSource(input("hdmi", kZQSourceNotConnected));
    ZQHardwareConnectionScreen *screen = shownScreen(first);
    screen->setSpeaker(second);
    EXPECT_EQ(screen->hardwareNameLabel()->text(), second->connectionSource()->title());
    report(first, input("bt", kZQSourceConnected));
    EXPECT_EQ(screen->hardwareNameLabel()->text(), second->connectionSource()->title());
    report(second, input("aux", kZQSourceNotConnected));
    // The expected title is read from the second speaker again, so it is now the AUX one.
    EXPECT_EQ(screen->hardwareNameLabel()->text(), second->connectionSource()->title());
    EXPECT_TRUE(screen->centralLabel()->isVisible());
}

TEST_F(HardwareConnectionScreenTest, LooksDarkWithTheInputsPicture)
{
    const auto speaker = arrive(2);
    speaker->setConnectionSource(input("bt", kZQSourceConnected, QStringLiteral("Phone")));
    ZQHardwareConnectionScreen *screen = shownScreen(speaker);
    const QImage image = qm::test::renderImage(screen);
    qm::test::renderToPng(screen, "hardware-screen-bluetooth");
    // The screen's own background between the picture and the bottom strip.
    const QPoint beside = screen->mainImageView()->geometry().bottomLeft() + QPoint(-40, 0);
    EXPECT_EQ(image.pixelColor(screen->mainImageView()->parentWidget()->mapTo(screen, beside)), QColor(33, 34, 35));
    // The picture's light frame.
    const QPoint inPicture = screen->mainImageView()->mapTo(screen, QPoint(5, 5));
    EXPECT_GT(image.pixelColor(inPicture).lightness(), 180);
    // White title text somewhere on the title.
    const QRect title(screen->hardwareNameLabel()->mapTo(screen, QPoint(0, 0)), screen->hardwareNameLabel()->size());
    bool white = false;
    // QRect's right() is left + width - 1, so a title at 10 with width 100 ends at 109 and <=
    // takes in the last column. Both loops stop at the first bright pixel.
    for (int x = title.left(); x <= title.right() && !white; ++x)
        for (int y = title.top(); y <= title.bottom() && !white; ++y)
            white = image.pixelColor(x, y).lightness() > 230;
    EXPECT_TRUE(white);
}

} // namespace
