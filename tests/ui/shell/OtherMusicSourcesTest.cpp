// The inputs grid over a fake speaker: the status line of each tile for the speaker's current
// input, and what a double click sends or posts.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQOtherMusicSourcesController.h"
#include "ui/widgets/ZQLoaderView.h"

namespace qm::test {

namespace {

std::shared_ptr<ZQSpeakerSource> input(const char *mode)
{
    return ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode));
}

// The MAC is the same for every device, so two calls with one name and IP give separate objects
// that agree in all three fields. The double-click test builds its playing device that way.
std::shared_ptr<ZQAVSpeakerSource> avDevice(const QString &name, const QString &ip)
{
    auto device = std::make_shared<ZQAVSpeakerSource>();
    device->setDeviceName(name);
    device->setDeviceIP(ip);
    device->setDeviceMACAddr(QStringLiteral("11:22:33:44:55:66"));
    return device;
}

} // namespace

TEST(OtherSourcesTiles, StatusFollowsTheCurrentInput)
{
    const QString ready = qm::localized("COM_SNDFILEDLG_READY");
    const QString connected = qm::localized("COM_SID_CONNECTED");
    // Two Bluetooth sources that differ in what they know: the first has a device name and no
    // status set here, the second has status 1 and no name. The table expects "connected" for the
    // first alone, so the name decides and not the status.
    auto bluetoothWithPhone = input(kZQBluetoothFunctionMode);
    bluetoothWithPhone->setDeviceName(QStringLiteral("Phone"));
    auto bluetoothConnected = input(kZQBluetoothFunctionMode);
    bluetoothConnected->setConnectionStatus(1);
    const auto wifi = input(kZQWifiFunctionMode);
    const auto tv = input(kZQTvFunctionMode);
    const auto av = avDevice(QStringLiteral("TV"), QStringLiteral("10.0.0.9"));

    // Each row pairs a tile's source with the speaker's current input. The AV tile reads connected
    // whichever of the two inputs is current, while HDMI, AUX, USB, optical and coaxial expect an
    // empty text, HDMI even when it is the current input itself.
    const struct { const char *what; std::shared_ptr<ZQSpeakerSource> tile, current; QString status; } cases[] = {
        {"Wi-Fi tile while on Bluetooth", input(kZQWifiFunctionMode), bluetoothWithPhone, ready},
        {"Bluetooth tile with a phone", input(kZQBluetoothFunctionMode), bluetoothWithPhone, connected},
        {"TV tile while on Bluetooth", tv, bluetoothWithPhone, ready},
        {"Bluetooth connected, no device", input(kZQBluetoothFunctionMode), bluetoothConnected, ready},
        {"TV tile while on TV, nothing known", input(kZQTvFunctionMode), input(kZQTvFunctionMode), ready},
        {"AV tile on Wi-Fi", av, wifi, connected},
        {"AV tile on Bluetooth", av, bluetoothWithPhone, connected},
        {"Bluetooth tile on Wi-Fi", input(kZQBluetoothFunctionMode), wifi, ready},
        {"HDMI while on HDMI", input(kZQHdmiFunctionMode), input(kZQHdmiFunctionMode), QString()},
        {"AUX on Wi-Fi", input(kZQAuxFunctionMode), wifi, QString()},
        {"USB on Wi-Fi", input(kZQUsbFunctionMode), wifi, QString()},
        {"optical on Wi-Fi", input(kZQDinFunctionMode), wifi, QString()},
        {"coaxial on Wi-Fi", input(kZQCoaxialFunctionMode), wifi, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZQOtherSourcesCollectionItem::statusFor(c.tile, c.current), c.status) << c.what;

    // One tile is filled twice, so the null source must replace what the bare source left in it
    // with the placeholder texts.
    ZQOtherSourcesCollectionItem tile(nullptr);
    auto bare = std::make_shared<ZQSpeakerSource>();
    tile.setRepresentedObject(bare, wifi);
    EXPECT_EQ(tile.imageName(), "icon_s_devices_tv");
    tile.setRepresentedObject(nullptr, wifi);
    EXPECT_EQ(tile.nameText(), "no Device Name");
    EXPECT_EQ(tile.statusText(), "no Device Status");
}

class OtherMusicSourcesTest : public ShellSpeakersTest
{
protected:
    // Parses the whole request log afresh at each call, so it can be polled while sends are still
    // under way. Arrival order is kept, which makes back() the latest command of that name.
    std::vector<SentCommand> sent(FakeSpeaker &fake, const QString &name)
    {
        std::vector<SentCommand> out;
        for (const auto &request : fake.requests())
            if (auto command = parseSentCommand(QString::fromStdString(request.text)); command && command->name == name)
                out.push_back(*command);
        return out;
    }
    // Matches by pointer, not by content: pass the very object the grid was given, since an equal
    // device built anew finds nothing. The callers dereference the result unchecked.
    ZQOtherSourcesCollectionItem *tileFor(ZQOtherMusicSourcesController &grid, const std::shared_ptr<ZQSpeakerSource> &source)
    {
        for (auto *tile : grid.tiles())
            if (tile->speakerSource() == source)
                return tile;
        return nullptr;
    }
};

TEST_F(OtherMusicSourcesTest, DoubleClicksSwitchOrShowTheInputScreen)
{
    auto speaker = arrive(21);
    select(speaker);
    FakeSpeaker &fake = fakeOf(speaker);
    const auto bluetooth = input(kZQBluetoothFunctionMode);
    const auto aux = input(kZQAuxFunctionMode);
    const auto tvDevice = avDevice(QStringLiteral("Living TV"), QStringLiteral("10.0.0.9"));
    const QList<std::shared_ptr<ZQSpeakerSource>> inputs{input(kZQWifiFunctionMode), bluetooth, aux, tvDevice};
    // The grid is handed inputs but no speaker, so the speaker has to be selected beforehand. The
    // lambda refers to the list declared above it, which therefore outlives the grid, and hands
    // out the same pointers at every load.
    ZQOtherMusicSourcesController grid([&] { return inputs; });
    grid.view()->resize(900, 500);
    NotificationRecorder inner({QString(kShowOtherMusicInnerScreenForSelectedSource)});

    // Playing Bluetooth: its tile posts only.
    auto playing = input(kZQBluetoothFunctionMode);
    playing->setDeviceName(QStringLiteral("Phone"));
    // Set before the load, so the status checked below belongs to this input.
    speaker->setConnectionSource(playing);
    grid.loadContent();
    ASSERT_EQ(grid.tiles().size(), 4);
    EXPECT_EQ(tileFor(grid, bluetooth)->statusText(), qm::localized("COM_SID_CONNECTED"));
    tileFor(grid, bluetooth)->doubleClick();
    EXPECT_EQ(inner.count(), 1);
    EXPECT_EQ(inner.records().front().object, speakerObject(speaker).get());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(grid.view()));

    // AUX: the overlay, then "UICSetFunc" with "aux".
    tileFor(grid, aux)->doubleClick();
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(grid.view()));
    // The command reaches the fake some time after the click; the assertion also keeps back() off
    // an empty list.
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetFunc")).empty(); }));
    EXPECT_EQ(sent(fake, QStringLiteral("SetFunc")).back().values, QStringList{QStringLiteral("aux")});
    // Sends on one connection keep their order, so a SetFunc from the earlier Bluetooth click
    // would have arrived by now and made this 2.
    EXPECT_EQ(sent(fake, QStringLiteral("SetFunc")).size(), 1u) << "the Bluetooth tile sent nothing";
    EXPECT_EQ(inner.count(), 1);
    ASSERT_FALSE(renderToPng(grid.view(), QStringLiteral("inputs_grid")).isEmpty());

    // Playing the AV device already: posts and sends it again.
    speaker->setConnectionSource(avDevice(QStringLiteral("Living TV"), QStringLiteral("10.0.0.9")));
    grid.loadContent();
    // The AUX click's overlay has to be gone first, or the overlay check after the next click
    // would pass on the old one.
    EXPECT_TRUE(pumpUntil([&] { return !ZQLoaderView::isLoaderViewPresentedOnView(grid.view()); }, std::chrono::milliseconds(2000)))
        << "a new load removes the overlay";
    tileFor(grid, tvDevice)->doubleClick();
    EXPECT_EQ(inner.count(), 2);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(grid.view()));
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetAcmMode")).empty(); }));
}

} // namespace qm::test
