// The network status page over fake speakers: a wired row, signal levels 1, 2 and 0, rows of 60
// and 109 points, every field from its own speaker, Refresh asking every speaker and the first
// answer taking the busy overlay away, a Refresh nobody answers ending with words, and a speaker
// that has reported no network showing neither a level nor a warning.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/speakers/ZQSettingsNetworkStatusCell.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

namespace qm::test {
namespace {

// The network values are put straight on the speakers. The page picks them up when it opens or
// when a network status notification is posted, so a value set later shows only after such a post.
class SettingsWindowNetworkTest : public SettingsWindowTest
{
protected:
    // Goes from the speaker to its index in the list and from there to the table's item, so list
    // and table must keep the same order. A speaker that is not listed has index -1, for which the
    // table has no item, and the result is null. Ask again after a redraw instead of keeping the
    // pointer.
    ZQSettingsNetworkStatusCell *row(ZQSettingsWindowDevice &frame, const std::shared_ptr<ZQSpeaker> &speaker)
    {
        const int index = int(frame.speakersList().indexOf(speaker));
        QListWidgetItem *item = frame.networkStatusTable()->item(index);
        return item ? qobject_cast<ZQSettingsNetworkStatusCell *>(frame.networkStatusTable()->itemWidget(item)) : nullptr;
    }
    // Fills the network shown on a row's main line. The values set through setWifissid and its two
    // companions are left untouched, so a row gets its second network only where a test sets them.
    static void setWifi(const std::shared_ptr<ZQSpeaker> &speaker, const QString &ssid, qint64 level)
    {
        speaker->setConnectionType(QStringLiteral("wireless"));
        speaker->setSsid(ssid);
        speaker->setChannel(QStringLiteral("CH6"));
        speaker->setRssiValue(level);
    }
};

TEST_F(SettingsWindowNetworkTest, EachRowShowsItsOwnSpeaker)
{
    const auto wired = arrive(2);
    const auto weak = arrive(3);
    const auto fair = arrive(4);
    const auto none = arrive(5);
    wired->setConnectionType(QStringLiteral("ethernet"));
    // A level on a wired speaker is there to be ignored: its row must show the Ethernet icon and
    // no warning.
    wired->setRssiValue(3);
    setWifi(weak, QStringLiteral("Attic"), 1);
    setWifi(fair, QStringLiteral("Cellar"), 2);
    // Only this speaker gets a second network. Its level of 4 differs from the 2 of the first, so
    // an icon taken from the wrong set of values would show.
    fair->setWifissid(QStringLiteral("TV-Direct"));
    fair->setWifichannel(QStringLiteral("CH36"));
    fair->setWifirssiValue(4);
    // The connection is reported as wireless although name and level are empty. That report makes
    // level 0 a warning; a speaker with no report at all gets none.
    setWifi(none, QString(), 0);

    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showNetworkStatuSettings();
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("COM_TV_SID_NETWORK_STATUS"));
    EXPECT_FALSE(frame.speakerListTable()->isVisible());
    EXPECT_TRUE(frame.deviceDetailsNetworkStatus()->isVisible());
    // Stops the test here if a row is missing, because the rows are dereferenced below.
    ASSERT_EQ(frame.networkStatusTable()->count(), 4);

    ZQSettingsNetworkStatusCell *wiredRow = row(frame, wired);
    ASSERT_TRUE(wiredRow);
    EXPECT_EQ(wiredRow->spkVersion()->text(), qm::localized("COM_SID_WIRED"));
    EXPECT_EQ(wiredRow->networkIconName(), QStringLiteral("initial_setup_ic_Ethernet connection"));
    // isVisibleTo asks whether the button is hidden within its row, so the answer does not change
    // with the row being scrolled out of view or not yet on screen.
    EXPECT_FALSE(wiredRow->warningButton()->isVisibleTo(wiredRow));

    ZQSettingsNetworkStatusCell *weakRow = row(frame, weak);
    EXPECT_EQ(weakRow->spkVersion()->text(), QStringLiteral("Attic"));
    EXPECT_EQ(weakRow->networkIconName(), QStringLiteral("initial_setup_ic_wifi_1"));
    EXPECT_TRUE(weakRow->warningButton()->isVisibleTo(weakRow));

    ZQSettingsNetworkStatusCell *fairRow = row(frame, fair);
    EXPECT_EQ(fairRow->networkIconName(), QStringLiteral("initial_setup_ic_wifi_2"));
    // The border of the warning lies between the levels: 0 and 1 warn, 2 does not.
    EXPECT_FALSE(fairRow->warningButton()->isVisibleTo(fairRow));
    EXPECT_EQ(fairRow->tvssid()->text(), QStringLiteral("TV-Direct"));
    EXPECT_EQ(fairRow->tvNetworkIconName(), QStringLiteral("initial_setup_ic_wifi_4"));

    // Level 0 keeps the row's default icon, never another row's, and warns.
    ZQSettingsNetworkStatusCell *noneRow = row(frame, none);
    EXPECT_TRUE(noneRow->networkIconName().isEmpty());
    EXPECT_TRUE(noneRow->spkVersion()->text().isEmpty());
    EXPECT_TRUE(noneRow->tvssid()->text().isEmpty());
    EXPECT_TRUE(noneRow->warningButton()->isVisibleTo(noneRow));

    const int fairIndex = int(frame.speakersList().indexOf(fair));
    const int weakIndex = int(frame.speakersList().indexOf(weak));
    // The second network makes this row 109 high, while a row with one network keeps 60.
    EXPECT_EQ(frame.networkStatusTable()->item(fairIndex)->sizeHint().height(), 109);
    EXPECT_EQ(frame.networkStatusTable()->item(weakIndex)->sizeHint().height(), 60);
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-network-status"));
}

TEST_F(SettingsWindowNetworkTest, RefreshAsksEverySpeakerAndTheFirstAnswerEndsTheWait)
{
    const auto first = arrive(2);
    const auto second = arrive(3);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showNetworkStatuSettings();
    // Opening the page already asks each speaker once. Both queries have to be in before the
    // click, so that a count of two below can only come from Refresh.
    EXPECT_TRUE(pumpUntil([&] {
        return commands(fakeOf(first), "GetApInfo").size() == 1 && commands(fakeOf(second), "GetApInfo").size() == 1;
    }));
    QTest::mouseClick(frame.networkStatusRefreshButton(), Qt::LeftButton);
    // Checked before anything is pumped, since an answer arriving first could already have taken
    // the overlay away.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsNetworkStatus()));
    EXPECT_TRUE(waitCommands(fakeOf(first), "GetApInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(second), "GetApInfo", 2));

    // The values go on the speaker before its answer is posted, because the redraw that follows
    // reads them. Only the second speaker is posted for, and that must be enough to end the wait.
    setWifi(second, QStringLiteral("Porch"), 3);
    NotificationCenter::defaultCenter().post(QString(kUICNetworkStatusNotification), std::static_pointer_cast<void>(second),
                                             {});
    pumpMainQueue();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsNetworkStatus()));
    EXPECT_EQ(row(frame, second)->spkVersion()->text(), QStringLiteral("Porch"));
}

TEST_F(SettingsWindowNetworkTest, ARefreshNobodyAnswersEndsWithWordsAndTheListAsLastReported)
{
    // In place before the page opens, so that the waits started below run on this clock and can be
    // ended without real waiting.
    FakeClock clock;
    const auto first = arrive(2);
    const auto second = arrive(3);
    // Set before the page opens, because opening it sends the first query.
    fakeOf(first).setAnswer("GetApInfo", "");
    fakeOf(second).setAnswer("GetApInfo", "");
    setWifi(first, QStringLiteral("Attic"), 3);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showNetworkStatuSettings();
    // The clicks below go to the native window, which has to exist and be on screen before it can
    // take them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.settingsWindow()));
    EXPECT_TRUE(waitCommands(fakeOf(first), "GetApInfo", 1));
    const QString noAnswer =
        qm::localized("No speaker answered. The list shows what they last reported; Refresh asks again.");

    // Through the window, as the pointer's click arrives.
    QWidget *top = frame.settingsWindow();
    // The button's centre is turned into window coordinates, since Qt itself finds the widget
    // under the point. Anything lying over the button would get the click in its place, which a
    // click sent to the button directly would not reveal.
    const QPoint at = frame.networkStatusRefreshButton()->mapTo(top, frame.networkStatusRefreshButton()->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    pumpMainQueue();
    ASSERT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsNetworkStatus()));
    EXPECT_TRUE(waitCommands(fakeOf(first), "GetApInfo", 2));
    EXPECT_TRUE(waitCommands(fakeOf(second), "GetApInfo", 2));
    // No words yet: they belong to a wait that has ended, not to one still running.
    EXPECT_TRUE(frame.networkStatusNote()->text().isEmpty());

    // The timeout is in seconds, so it is multiplied by 1000, and 100 ms are added to land past
    // it. A timeout of 10 s would give a step of 10100 ms.
    clock.advance(std::chrono::milliseconds(qint64(ZQLoaderViewController::kDefaultRequestTimeout * 1000) + 100));
    pumpMainQueue();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsNetworkStatus()));
    EXPECT_EQ(frame.networkStatusNote()->text(), noAnswer);
    EXPECT_TRUE(frame.networkStatusNote()->isVisible());
    // The row keeps what the speaker last reported; a wait that ends without an answer must not
    // empty the list.
    EXPECT_EQ(row(frame, first)->spkVersion()->text(), QStringLiteral("Attic"));
    EXPECT_TRUE(frame.networkStatusRefreshButton()->isEnabled());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-network-status-no-answer"));

    // Asking again takes the words away; an answer then keeps them away.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    pumpMainQueue();
    EXPECT_TRUE(frame.networkStatusNote()->text().isEmpty());
    setWifi(second, QStringLiteral("Porch"), 2);
    NotificationCenter::defaultCenter().post(QString(kUICNetworkStatusNotification), std::static_pointer_cast<void>(second),
                                             {});
    pumpMainQueue();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(frame.deviceDetailsNetworkStatus()));
    // Steps past the end of the second wait. The answer has to have ended it, or its timeout would
    // now bring the words back over a list that is up to date.
    clock.advance(std::chrono::milliseconds(qint64(ZQLoaderViewController::kDefaultRequestTimeout * 1000) + 100));
    pumpMainQueue();
    EXPECT_TRUE(frame.networkStatusNote()->text().isEmpty());
    EXPECT_EQ(row(frame, second)->spkVersion()->text(), QStringLiteral("Porch"));
}

TEST_F(SettingsWindowNetworkTest, ASpeakerThatReportedNoNetworkShowsNoLevelAndNoWarning)
{
    // Gets no connection type, name or level, unlike the level 0 speaker of the first test, which
    // did report a wireless connection.
    const auto unreported = arrive(2);
    const auto weak = arrive(3);
    setWifi(weak, QStringLiteral("Attic"), 1);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showNetworkStatuSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.settingsWindow()));

    ZQSettingsNetworkStatusCell *unreportedRow = row(frame, unreported);
    ASSERT_TRUE(unreportedRow);
    EXPECT_TRUE(unreportedRow->networkIconName().isEmpty());
    EXPECT_FALSE(unreportedRow->warningButton()->isVisibleTo(unreportedRow));
    EXPECT_TRUE(row(frame, weak)->warningButton()->isVisibleTo(row(frame, weak)));

    // The name stands level with its icon, not above it (once the rows are laid out).
    QTest::qWait(100);
    ZQSettingsNetworkStatusCell *weakRow = row(frame, weak);
    // geometry() is relative to the parent widget, so these comparisons need the parts of a row to
    // share one parent. It also means that positions from two rows can be compared, whatever the
    // rows' own places in the list.
    const QRect icon = weakRow->networkIcon()->geometry();
    const QRect name = weakRow->apName()->geometry();
    const QRect network = weakRow->spkVersion()->geometry();
    // Name and network stand as two lines beside the icon, so the icon's centre must fall between
    // the top of the first and the bottom of the second.
    EXPECT_GE(icon.center().y(), name.top()) << icon.center().y() << " " << name.top();
    EXPECT_LE(icon.center().y(), network.bottom()) << icon.center().y() << " " << network.bottom();
    EXPECT_GT(name.left(), weakRow->warningButton()->geometry().right());
    // The channel stands on the name's line.
    EXPECT_EQ(weakRow->channelInfo()->geometry().center().y(), name.center().y());
    // Names start at one place whether or not their row warns.
    EXPECT_EQ(unreportedRow->apName()->geometry().left(), name.left());
    // An unreported row's name alone is level with where its icon stands.
    const QRect aloneName = unreportedRow->apName()->geometry();
    const QRect aloneIcon = unreportedRow->networkIcon()->geometry();
    // Two points of play, as centres are whole numbers and parts of odd and even height cannot
    // always meet exactly.
    EXPECT_LE(std::abs(aloneName.center().y() - aloneIcon.center().y()), 2)
        << aloneName.center().y() << " " << aloneIcon.center().y();
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-network-status-levels"));
}

} // namespace
} // namespace qm::test
