// The hub wireless band window against the fake hub's band port on loopback, on a fake clock: the
// packets byte for byte, the read cycle (two requests at once, one every 10 s until a reply is
// accepted), the replies it accepts, refuses and gathers, Save and its toasts, choosing another
// hub, closing; the window from the real main window's menu; and a render with a band marked.

#include "../shell/ShellFixtures.h"

#include "fakes/DemoHub.h"
#include "fakes/FakeHub.h"
#include "support/Netns.h"
#include "support/StderrLog.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQHUBWirelessBand.h"
#include "ui/settings/ZQSettingsEqListCell.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace qm::test {
namespace {

// The tests drive ZQHUBWirelessBand through its public calls and its real buttons, and judge it by
// two things: the bytes FakeHubBandPeer collected and the state of the window's rows and toasts.
// The fixture starts the peer first, because open() passes the peer's port on to the window. Tests
// set the peer's answer and add hubs to the manager before they open the window. Time moves only
// when a test advances the fake clock. What must happen is awaited with pumpUntil or
// connectionsReach; what must not happen is checked after settle().
const QByteArray kReadRequest = QByteArray::fromHex("0000000700100000");

// Base fixture for the tests that build the window themselves. The peer's answer is set per test,
// and the peer has no hub entry in the manager until a test adds one, so a window opened without
// addVantor sends nothing of its own.
class HubWirelessBandTest : public ShellSpeakersTest
{
protected:
    void SetUp() override
    {
        ShellSpeakersTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a peer
        // that does not listen.
        ASSERT_TRUE(hub.start(QStringLiteral("127.0.0.1")));
    }
    void TearDown() override
    {
        // The window goes first, while the clock, the peer and the base fixture's objects still
        // exist. The pump then runs what is still queued before the base class takes its own parts
        // down.
        window.reset();
        pumpMainQueue();
        ShellSpeakersTest::TearDown();
    }
    // The port is read at the moment of the call, so the peer must have been started. One port
    // serves every hub the window talks to; hubs differ by address only.
    ZQHUBWirelessBand::Environment environment() const
    {
        ZQHUBWirelessBand::Environment e;
        e.port = hub.port();
        return e;
    }
    // The returned reference stays valid until the next open() or TearDown, since the fixture
    // keeps the ownership.
    ZQHUBWirelessBand &open()
    {
        window = std::make_unique<ZQHUBWirelessBand>(environment());
        window->window()->show();
        return *window;
    }
    // Turns the loop until the peer has had `count` connections with their bytes in.
    bool connectionsReach(const FakeHubBandPeer &peer, int count)
    {
        return pumpUntil([&] {
            const auto received = peer.received();
            if (received.size() < count)
                return false;
            // Eight bytes is the length of a whole read request. A connection that is accepted but
            // whose bytes are still on the way does not count yet, so a caller may compare
            // contents right after this returns true. More connections than asked for also pass;
            // tests that need an exact number check connections() after settle().
            for (const QByteArray &bytes : received)
                if (bytes.size() < 8)
                    return false;
            return true;
        });
    }
    // Lets the loop turn for a while (for what must not happen).
    static void settle() { pumpUntil([] { return false; }, 300ms); }
    // Collects the text of each toast that exists under the content view at this moment, at any
    // depth. A toast from an earlier action can still be among them, so a repeated message shows
    // up as a repeated entry.
    static QStringList toasts(ZQHUBWirelessBand &band)
    {
        QStringList out;
        for (ZQToastPopup *toast : band.window()->contentView()->findChildren<ZQToastPopup *>())
            out << toast->label()->text();
        return out;
    }
    static void clickBand(ZQHUBWirelessBand &band, int row)
    {
        band.bandCell(row)->eqFakeButton()->click();
        pumpMainQueue();
    }
    // Gives the one checked row, -1 when none is checked, and 99 when more than one is. With rows
    // 0 and 2 checked, marked goes 0 and then 99, so comparing the result with a row number also
    // proves that no other row is marked.
    static int markedRow(ZQHUBWirelessBand &band)
    {
        int marked = -1;
        for (int row = 0; row < 3; ++row)
            if (band.bandCell(row)->eqButton()->isChecked())
                marked = marked < 0 ? row : 99;
        return marked;
    }

    FakeClock clock;
    // Keeps what the window sent. setBand() chooses the band its replies report, while band()
    // gives the band last received from a save and stays 0 until one arrives.
    FakeHubBandPeer hub;
    // Declared last, so even without TearDown it would be destroyed before the peer and the clock
    // it uses.
    std::unique_ptr<ZQHUBWirelessBand> window;
};

TEST_F(HubWirelessBandTest, ThePacketsAreTheHubsBytes)
{
    // Building the read packet also writes size lines to stderr, so the capture has to start
    // before the call.
    testing::internal::CaptureStderr();
    const QByteArray read = ZQHUBWirelessBand::readRequestPacket();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, kReadRequest);
    for (const char *line : {"sizeof(unsigned int) 4", "sizeof(Byte) 1", "sizeof(char) 1", "sizeof(int16_t) 2"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // A set request is one byte longer than a read request: the first four bytes hold 8 instead of
    // 7, and the band is the ninth byte, here 02.
    EXPECT_EQ(ZQHUBWirelessBand::setRequestPacket(2), QByteArray::fromHex("000000080010000302"));
    // The type is the big-endian number in the first four bytes, 00000007, which gives 7. The
    // status comes from the sixth byte, 5A. The ninth byte, 03, is the band and is not part of the
    // header.
    const auto header = ZQHUBWirelessBand::headerOfPackage(QByteArray::fromHex("00000007005A000003"));
    EXPECT_EQ(header.packetType, 7u);
    EXPECT_EQ(ZQHUBWirelessBand::packetStatus(header), 0x5A);
    // The band rows, their titles and the band each row sets.
    for (auto [band, row] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 0}})
        EXPECT_EQ(ZQHUBWirelessBand::rowForBand(quint64(band)), row) << band;
    EXPECT_EQ(ZQHUBWirelessBand::bandForRow(0), 1);
    EXPECT_EQ(ZQHUBWirelessBand::bandForRow(2), 3);
    // A hub entry with missing parts reads them empty.
    EXPECT_EQ(ZQHUBWirelessBand::hubField(QStringLiteral("10.0.0.9"), 1), QString());
    // An entry is split at the comma and index 0 is the address. Index 1 of an entry without a
    // comma gives an empty string, not a failure.
    EXPECT_EQ(ZQHUBWirelessBand::hubField(QStringLiteral("10.0.0.9,AA"), 0), QStringLiteral("10.0.0.9"));
}

// Calls the reading function directly, with no hub in the manager, so the window's own cycle does
// not add requests. Each case checks the callback count, the band and the error together.
TEST_F(HubWirelessBandTest, RepliesAreGatheredToNineBytesAndDecodedOnce)
{
    struct Case
    {
        const char *what;
        QByteArray reply;
        // Sizes at which the peer cuts the reply into pieces; empty sends it uncut. With {4} the
        // nine bytes cannot be decoded from the first piece.
        QList<int> chunks;
        // True keeps the connection open after the reply, so the reader cannot learn from a close
        // that no more bytes will come.
        bool stayOpen;
        quint64 band;
        std::optional<int64_t> error;
    };
    // These bytes are 00 00 00 07 00. They begin with the type of an accepted reply, so it is the
    // missing length alone that makes the two cases using them fail.
    const QByteArray five = ZQHUBWirelessBand::readRequestPacket().left(5);
    const Case cases[] = {
        {"5 GHz, whatever the status byte", FakeHubBandPeer::bandReply(3), {}, false, 3, std::nullopt},
        {"in two chunks", FakeHubBandPeer::bandReply(2), {4}, false, 2, std::nullopt},
        {"with bytes after the band", FakeHubBandPeer::bandReply(1) + "xyz", {9}, false, 1, std::nullopt},
        {"another header", QByteArray::fromHex("000000080010000003"), {}, false, 0, 310},
        {"five bytes, then closed", five, {}, false, 0, 310},
        {"five bytes, then silent", five, {}, true, 0, 310},
    };
    ZQHUBWirelessBand &band = open();
    for (const Case &c : cases) {
        hub.setReadReply(c.reply, c.chunks, c.stayOpen);
        // The callback writes to these locals by reference, which is why the loop waits for it
        // before the next case begins. No case expects 99, so a callback that never ran cannot
        // pass as a band.
        int calls = 0;
        quint64 got = 99;
        std::optional<ZQSocketError> error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(band.getVantorWirelessBandModeCore(
            [&](quint64 value, const std::optional<ZQSocketError> &e) {
                ++calls;
                got = value;
                error = e;
            },
            QStringLiteral("127.0.0.1")));
        if (c.stayOpen) {
            // The socket's reply time-out starts with the first piece: that has come by then.
            pumpUntil([&] { return calls > 0; }, 3s);
            // The peer neither completes the reply nor closes, so only the time-out can end this
            // case, and that runs on the fake clock.
            clock.advance(5s);
        }
        pumpUntil([&] { return calls > 0; });
        // The count is checked only after more turns of the loop, so a second callback, for
        // instance for the bytes after the band or for the close, would be seen.
        settle();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_EQ(got, c.band) << c.what;
        // Fatal, because the lines below dereference the error when the case expects one.
        ASSERT_EQ(error.has_value(), c.error.has_value()) << c.what;
        if (c.error) {
            EXPECT_EQ(error->code, *c.error) << c.what;
            EXPECT_EQ(error->localizedDescription, qm::localized("Error, hub returns error.")) << c.what;
            EXPECT_EQ(error->domain, QString::fromLatin1(ZQHUBWirelessBand::kErrorDomain)) << c.what;
            EXPECT_NE(log.find("Error, hub returns error."), std::string::npos) << c.what;
        }
    }
}

// Follows the cycle when no reply comes at all: 2 connections on opening, then 3, 4 and 5 after
// the three steps of ten seconds.
TEST_F(HubWirelessBandTest, ASilentHubIsAskedTwiceAtOnceThenEveryTenSecondsWithAutoMarked)
{
    hub.setSilent();
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    ZQHUBWirelessBand &band = open();
    EXPECT_EQ(band.vantorHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(band.windowTitle()->text(), qm::localized("HTS_SID_HUB_WIRELESS_BAND"));
    EXPECT_EQ(band.saveButton()->text(), qm::localized("COM_SID_SAVE"));
    EXPECT_EQ(band.wirelessBandArray(),
              (QStringList{qm::localized("COM_SID_AUTO"), qm::localized("2.4 GHZ"), qm::localized("5 GHZ")}));
    ASSERT_TRUE(connectionsReach(hub, 2));
    // connectionsReach is content with two or more. The extra turns give a third request time to
    // show before the exact list is compared.
    settle();
    EXPECT_EQ(hub.received(), (QList<QByteArray>{kReadRequest, kReadRequest}));
    EXPECT_EQ(markedRow(band), 0);
    for (int round = 1; round <= 3; ++round) {
        clock.advance(10s);
        ASSERT_TRUE(connectionsReach(hub, 2 + round)) << round;
        settle();
        // The exact count, taken after settling, proves that a period adds one request and not
        // another pair.
        EXPECT_EQ(hub.connections(), 2 + round) << round;
    }
    for (const QByteArray &bytes : hub.received())
        EXPECT_EQ(bytes, kReadRequest);
    EXPECT_EQ(markedRow(band), 0);
    EXPECT_TRUE(band.isReading());
    EXPECT_TRUE(toasts(band).isEmpty()) << "failed reads are silent";
    // The hub row: "Hub: " and its hardware address, chosen (black, blue name).
    ZQSettingsWindowDeviceCell *row = band.hubCell(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->speakerName()->text(), QStringLiteral("Hub: AA:BB:CC:DD:EE:FF"));
    EXPECT_TRUE(row->isSelected());

    // Closing stops the cycle: nothing more reaches the hub.
    band.window()->close();
    pumpMainQueue();
    // Taken after the pump, so a connection already under way at the close is not mistaken for a
    // new one. The 30 seconds that follow would cover three more periods.
    const int before = hub.connections();
    clock.advance(30s);
    settle();
    EXPECT_EQ(hub.connections(), before);
    EXPECT_FALSE(band.isReading());
}

TEST_F(HubWirelessBandTest, AnAcceptedReplyMarksItsBandAndEndsTheCycleARefusedOneIsRetried)
{
    // The band byte is 3, but the type is 8 and not 7, so the reply is refused and row 0 stays
    // marked.
    hub.setReadReply(QByteArray::fromHex("000000080010000003"));
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    // Must exist before the window opens, since the refusal may be logged as soon as the first
    // reply comes.
    StderrLog log;
    ZQHUBWirelessBand &band = open();
    ASSERT_TRUE(connectionsReach(hub, 2));
    EXPECT_TRUE(log.waitFor(QStringLiteral("Error, hub returns error."))) << log.text().toStdString();
    settle();
    EXPECT_EQ(markedRow(band), 0);
    EXPECT_TRUE(band.isReading());

    // The next try gets 5 GHz: marked, and no further request.
    hub.setReadReply(QByteArray::fromHex("00000007005A000003"));
    clock.advance(10s);
    ASSERT_TRUE(pumpUntil([&] { return band.modeValue() == 3; }));
    pumpMainQueue();
    // Band 3 belongs to row 2. The mark is checked separately below, because the stored row and
    // the checked buttons are two things that have to agree.
    EXPECT_EQ(band.selectedRow(), 2);
    EXPECT_EQ(markedRow(band), 2);
    EXPECT_FALSE(band.isReading());
    const int asked = hub.connections();
    // Two full periods, so a cycle that was still running would have asked again.
    clock.advance(20s);
    settle();
    EXPECT_EQ(hub.connections(), asked);
}

TEST_F(HubWirelessBandTest, SaveSendsTheMarkedBandToastsAndReadsAgainTenSecondsLater)
{
    hub.setBand(3);
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    ZQHUBWirelessBand &band = open();
    ASSERT_TRUE(pumpUntil([&] { return band.modeValue() == 3; }));
    pumpMainQueue();
    // Two requests go out on opening and the first accepted reply may come before the second has
    // arrived. Settling lets both in, so the count taken below is stable.
    settle();
    clickBand(band, 1);
    EXPECT_EQ(markedRow(band), 1);
    // This count is also the zero-based index of the next connection in received(): with 2 so far,
    // the save is entry 2 and the read after it entry 3. value() gives an empty array when the
    // entry does not exist, so a missing request fails the comparison and does not crash.
    const int before = hub.connections();
    band.saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return hub.band() == 2; }));
    EXPECT_EQ(hub.received().value(before), QByteArray::fromHex("000000080010000302"));
    ASSERT_TRUE(pumpUntil([&] { return !toasts(band).isEmpty(); }));
    EXPECT_EQ(toasts(band), QStringList{qm::localized("HTS_SID_RECONNECTING_TO_HUB")});
    settle();
    EXPECT_EQ(hub.connections(), before + 1) << "no read before 10 s";

    // 10 s later the hub is read again: it now reports 2.4 GHz.
    hub.setBand(2);
    clock.advance(10s);
    ASSERT_TRUE(connectionsReach(hub, before + 2));
    EXPECT_EQ(hub.received().value(before + 1), kReadRequest);
    ASSERT_TRUE(pumpUntil([&] { return band.modeValue() == 2; }));
    EXPECT_EQ(markedRow(band), 1);

    // Save to a hub that refuses the connection toasts the error's text, not "reconnecting".
    hub.stop();
    band.saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return toasts(band).contains(QStringLiteral("didConnectWithResult kCFSocketError")); }));
    // The toast of the first save may still exist, so one is allowed; a second would mean that the
    // failed save had announced a reconnect too.
    EXPECT_LE(toasts(band).count(qm::localized("HTS_SID_RECONNECTING_TO_HUB")), 1);
}

// Checks that closing also cancels the read that a successful save schedules, not just the
// ordinary cycle.
TEST_F(HubWirelessBandTest, ASaveWhoseReadIsPendingReadsNothingOnceTheWindowClosed)
{
    hub.setBand(1);
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    ZQHUBWirelessBand &band = open();
    ASSERT_TRUE(pumpUntil([&] { return !band.isReading(); }));
    settle();
    band.saveButton()->click(); // Auto again, as read
    // band() is 0 before a save arrives, even though setBand(1) was called, so this really waits
    // for the save.
    ASSERT_TRUE(pumpUntil([&] { return hub.band() == 1; }));
    const int before = hub.connections();
    band.window()->close();
    pumpMainQueue();
    // This is the moment at which the read after the save would have been due.
    clock.advance(10s);
    settle();
    EXPECT_EQ(hub.connections(), before);
}

TEST_F(HubWirelessBandTest, ChoosingAnotherHubReadsItAndSaveWaitsForItsBand)
{
    FakeHubBandPeer second;
    // The second peer takes the first one's port on another loopback address, because the window's
    // environment holds a single port for all hubs.
    ASSERT_TRUE(second.start(QStringLiteral("127.0.0.2"), hub.port()));
    hub.setBand(3);
    // A hub that never answers keeps its band unknown, which is the state in which Save has to
    // stay off.
    second.setSilent();
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("1.0"));
    manager.addVantor(QStringLiteral("127.0.0.2"), QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("1.1"));
    ZQHUBWirelessBand &band = open();
    ASSERT_TRUE(pumpUntil([&] { return band.modeValue() == 3; }));
    settle();
    EXPECT_TRUE(band.saveButton()->isEnabled());

    band.hubCell(1)->speakerListFakeButton()->click();
    pumpMainQueue();
    EXPECT_EQ(band.vantorHost(), QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(band.hubCell(1)->isSelected());
    EXPECT_FALSE(band.hubCell(0)->isSelected());
    ASSERT_TRUE(connectionsReach(second, 2));
    EXPECT_EQ(second.received().value(0), kReadRequest);
    EXPECT_FALSE(band.saveButton()->isEnabled()) << "the band shown is the first hub's";
    // Called directly, past the disabled button, to show that save() itself refuses while the
    // chosen hub's band is unknown.
    band.save();
    settle();
    EXPECT_EQ(second.band(), 0) << "nothing saved to the second hub";
    // The first hub's cycle is over: a late answer of it changes nothing, and it is asked no more.
    const int firstAsked = hub.connections();
    // One period later only the chosen hub is asked: its third request arrives and the first hub's
    // count stays as it was.
    clock.advance(10s);
    ASSERT_TRUE(connectionsReach(second, 3));
    settle();
    EXPECT_EQ(hub.connections(), firstAsked);

    // The user marks 2.4 GHz: Save goes to the second hub.
    clickBand(band, 1);
    // The user's own choice is enough to allow saving; the silent hub still has not reported a
    // band.
    EXPECT_TRUE(band.saveButton()->isEnabled());
    band.saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return second.band() == 2; }));
    // Still 0 although this peer reports band 3, so no save has reached the first hub.
    EXPECT_EQ(hub.band(), 0);
    // A row identifier out of range changes nothing.
    QPushButton stray;
    // The handler takes the row from this property of the button it is given. The band rows are 0
    // to 2, so 7 must be ignored and row 1 stays selected.
    stray.setProperty(ZQSettingsEqListCell::kIdentifierProperty, QStringLiteral("7"));
    band.setStringValueForEqListTextField(&stray);
    EXPECT_EQ(band.selectedRow(), 1);
}

TEST_F(HubWirelessBandTest, WithoutAHubNothingIsSent)
{
    ZQHUBWirelessBand &band = open();
    EXPECT_TRUE(band.vantorHost().isEmpty());
    EXPECT_EQ(band.tableView()->count(), 0);
    EXPECT_FALSE(band.saveButton()->isEnabled());
    // The button is disabled, so the call is made directly; with no address to send to, the peer
    // must see no connection.
    band.save();
    settle();
    EXPECT_EQ(hub.connections(), 0);
    EXPECT_FALSE(band.isReading());
}

TEST_F(HubWirelessBandTest, TheHubWindowLooksAsSpecified)
{
    hub.setBand(3);
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("1.0"));
    // No peer listens at this address. The entry only supplies a second row that is not chosen,
    // for the colour comparison.
    manager.addVantor(QStringLiteral("127.0.0.3"), QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("1.0"));
    ZQHUBWirelessBand &band = open();
    ASSERT_TRUE(showAndWait(band.window()));
    ASSERT_TRUE(pumpUntil([&] { return band.modeValue() == 3; }));
    pumpMainQueue();
    parkPointer();
    EXPECT_EQ(band.bandCell(0)->height(), ZQHUBWirelessBand::kRowHeight);
    EXPECT_EQ(band.hubCell(0)->height(), ZQHUBWirelessBand::kRowHeight);
    const QImage shot = renderImage(band.window());
    renderToPng(band.window(), QStringLiteral("hub_wireless_band"));
    // Turns a point in a widget's own coordinates into window coordinates and reads that pixel
    // from the image taken above. Changes made to the window after the render are not seen.
    auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapTo(band.window(), p)); };
    // The chosen hub's row is black, the other (82, 82, 82) at 0.7 over the dark list.
    const QColor chosen = at(band.hubCell(0), QPoint(band.hubCell(0)->width() - 6, 4));
    const QColor other = at(band.hubCell(1), QPoint(band.hubCell(1)->width() - 6, 4));
    EXPECT_LT(chosen.red() + chosen.green() + chosen.blue(), 30) << chosen.name().toStdString();
    // 82 at 0.7 gives 57.4, and the list behind adds 0.3 of its own value: about 32 there makes
    // 67. The tolerance accepts 55 to 79.
    EXPECT_NEAR(other.red(), 67, 12) << other.name().toStdString();
    EXPECT_EQ(band.hubCell(0)->speakerName()->textColor(), QColor(36, 132, 212));
    // The 5 GHz row's mark is blue, the others' are not.
    const QPoint mark = band.bandCell(2)->eqButton()->geometry().center();
    const QColor on = at(band.bandCell(2), mark);
    const QColor off = at(band.bandCell(0), band.bandCell(0)->eqButton()->geometry().center());
    // Comparing blue with red leaves room for shading at the sampled pixel, where an exact colour
    // would not.
    EXPECT_GT(on.blue(), on.red() + 100) << on.name().toStdString();
    EXPECT_LT(off.blue(), off.red() + 40) << off.name().toStdString();
}

// ---- the real main window

class HubWirelessBandShellTest : public MainWindowTestBase
{
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        ASSERT_TRUE(hub.start(QStringLiteral("127.0.0.1")));
        hub.setBand(2);
        const quint16 port = hub.port();
        // Registers a factory under the window's class name, so the main window's menu builds one
        // that talks to the fake peer's port. The peer is started before this, since the port is
        // captured by value.
        classes.registry.add(QString::fromLatin1(ZQShellClassNames::kHubWirelessBand), [this, port] {
            ZQHUBWirelessBand::Environment e;
            e.port = port;
            auto band = std::make_unique<ZQHUBWirelessBand>(e);
            made = band.get();
            return band;
        });
    }
    FakeClock clock;
    FakeHubBandPeer hub;
    // The window made last, not owned here. It is not cleared when that window is destroyed, so a
    // test must not follow it after closing.
    ZQHUBWirelessBand *made = nullptr;
};

TEST_F(HubWirelessBandShellTest, TheMenuItemShowsWithAHubAndOpensTheWindowOverTheDimmedMainWindow)
{
    // The application's own table holds the window.
    EXPECT_NE(dynamic_cast<ZQHUBWirelessBand *>(
                  createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kHubWirelessBand)).get()),
              nullptr);
    arrive(2);
    build();
    QAction *item = controller->menuItem(QStringLiteral("showhubWirelessBand"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible()) << "no hub yet";
    // A hub arrives without a list notification: the menu looks again when it opens.
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    QMenu *device = controller->menuItem(QStringLiteral("menuItemDeviceSettings"))->menu();
    ASSERT_NE(device, nullptr);
    // Emits the signal a menu sends before it opens, so the visibility check runs without a real
    // pop-up.
    emit device->aboutToShow();
    EXPECT_TRUE(item->isVisible());
    manager.removeVantorWithHost(QStringLiteral("127.0.0.1"));
    pumpMainQueue();
    EXPECT_FALSE(item->isVisible());
    manager.addVantor(QStringLiteral("127.0.0.1"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    post(kZQSpeakerListDidUpdate);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());

    item->trigger();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    QWidget *hubWindow = made->window();
    EXPECT_TRUE(hubWindow->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), hubWindow);
    EXPECT_FALSE(controller->mainView()->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
        << "the main view is dimmed";
    ASSERT_TRUE(pumpUntil([&] { return made->modeValue() == 2; }));
    EXPECT_EQ(made->selectedRow(), 1);

    // Tracks the object's life: a QPointer becomes null when its object is destroyed, while the
    // raw pointer would be left dangling.
    QPointer<ZQHUBWirelessBand> alive(made);
    hubWindow->close();
    pumpUntil([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull()) << "every opening makes a new window";
    EXPECT_EQ(controller->modalSession(), 0u);
}

// The stand-in hub of scripts/demo (it answers searches, so inside the namespace): the window's
// exchange reads its band, sets another and reads that back.
TEST(DemoHubNetns, TheStandInHubAnswersItsBandAndTakesANewOne)
{
    QM_REQUIRE_NETNS();
    DemoHub::Options options;
    options.address = "127.0.0.30";
    options.band = 2;
    DemoHub hub(options);
    std::string error;
    ASSERT_TRUE(hub.start(error)) << error;
    // Built without an environment, so the exchange uses the window's default port and not one
    // chosen by the test.
    ZQHUBWirelessBand band;
    const auto read = [&] {
        // Stays empty until the callback runs. A failure and a missing answer both come out as 0,
        // which matches neither band expected below.
        std::optional<quint64> got;
        band.getVantorWirelessBandModeCore([&](quint64 value, const std::optional<ZQSocketError> &failure) {
            got = failure ? 0 : value;
        }, QStringLiteral("127.0.0.30"));
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        return got.value_or(0);
    };
    EXPECT_EQ(read(), 2u);
    bool written = false;
    band.sendVANTORWirelessBandModeCore(3, QStringLiteral("127.0.0.30"),
                                        [&](const std::optional<ZQSocketError> &failure) { written = !failure; });
    // Waits for the callback without an error and for the hub's stored band, as the two may come
    // in either order. Only then does the second read prove that the new band is reported.
    ASSERT_TRUE(pumpUntil([&] { return written && hub.band() == 3; }));
    EXPECT_EQ(read(), 3u);
}

} // namespace
} // namespace qm::test
