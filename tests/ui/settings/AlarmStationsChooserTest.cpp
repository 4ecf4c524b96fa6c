// The alarm's station chooser over a fake speaker that answers the TuneIn lists, read back as the
// fake decoded them: the opening commands, OK disabled until a station's details come; a double
// click opens a container, whose page is pushed when its list arrives; the back row sends one step
// however often it is clicked before the answer; a click on a station asks for its details, and
// only the chooser's own speaker's details count; OK hands the four texts to the delegate and ends
// the chooser's own modal run.

#include "SettingsWindowFixtures.h"
#include "../services/ServiceFixtures.h"

#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/ModalRunGuard.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQAlarmStationsController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>

namespace qm::test {
namespace {

std::string stationsRootList()
{
    return serviceListAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"), QStringLiteral("Browse"), true,
                             menuEntry("0", "Music", "c-music") + menuEntry("0", "Talk", "c-talk")
                                 + menuEntry("2", "Rock &amp; Roll", "s-rock", "<description>Live</description>"),
                             3);
}

std::string stationsMusicList()
{
    return serviceListAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"), QStringLiteral("Music"), false,
                             menuEntry("2", "Jazz FM", "s-jazz") + menuEntry("2", "Blues", "s-blues")
                                 + menuEntry("2", "Folk", "s-folk"),
                             3);
}

std::string stationData(const QString &title)
{
    return cpmAnswerText(QStringLiteral("StationData"),
                         QStringLiteral("<title>%1</title><description>Live</description><thumbnail>http://x/t.png</thumbnail>"
                                        "<stationurl>http://x/s?id=1</stationurl>")
                             .arg(title));
}

class RecordingStationsDelegate : public QObject, public ZQAlarmStationsControllerDelegate
{
public:
    void stationSelectedWithTitle(const QString &title, const QString &description, const QString &thumbnail,
                                  const QString &station) override
    {
        chosen << QStringList{title, description, thumbnail, station};
    }
    QList<QStringList> chosen;
};

class AlarmStationsChooserTest : public SettingsWindowTest
{
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        speaker = arrive(2);
        other = arrive(3);
        select(speaker);
        fakeOf(speaker).setAnswer("BrowseMainTuneIn", stationsRootList());
        fakeOf(speaker).setAnswer("GetStationData", stationData(QStringLiteral("Rock &amp; Roll")));
    }
    void TearDown() override
    {
        chooser.reset();
        SettingsWindowTest::TearDown();
    }
    ZQAlarmStationsController &open()
    {
        chooser = std::make_unique<ZQAlarmStationsController>();
        chooser->window()->show();
        chooser->setDelegate(&delegate);
        return *chooser;
    }
    ZQAlarmStationsViewController *top() const { return chooser->stationStack()->topPage(); }
    int pages() const { return int(chooser->stationStack()->viewControllers().size()); }
    QPoint rowCentre(int row) const { return top()->contentTableView()->rectOfRow(row).center(); }
    void click(int row)
    {
        QTest::mouseClick(top()->contentTableView()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        pumpMainQueue();
    }
    // As a person double-clicks: a click, then the second press (a double click) and its release.
    void doubleClick(int row)
    {
        QWidget *viewport = top()->contentTableView()->viewport();
        const QPoint at = rowCentre(row);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        pumpMainQueue();
    }
    QString title(int row) const
    {
        QWidget *cell = top()->cellForRow(row);
        if (auto *station = qobject_cast<ZQAlarmStationTableCellView *>(cell))
            return station->stationNameLabel()->text();
        if (auto *container = qobject_cast<ZQAlarmStationMainContentTableViewCell *>(cell))
            return container->stationNameLabel()->text();
        if (auto *back = qobject_cast<ZQAlarmBackTableViewCell *>(cell))
            return QStringLiteral("< ") + back->backLabel()->text();
        return QStringLiteral("<none>");
    }
    void settle() { settleSends(speaker); }
    QStringList sentValues(const std::string &name) { return decodedValues(fakeOf(speaker), name); }

    std::shared_ptr<ZQSpeaker> speaker;
    std::shared_ptr<ZQSpeaker> other;
    RecordingStationsDelegate delegate;
    std::unique_ptr<ZQAlarmStationsController> chooser;
};

TEST_F(AlarmStationsChooserTest, BrowsesLevelByLevelAndHandsBackTheStationOfItsOwnSpeaker)
{
    auto &window = open();
    EXPECT_EQ(window.speaker(), speaker);
    EXPECT_FALSE(window.okButton()->isEnabled());
    EXPECT_EQ(window.windowTitle()->text(), qm::localized("HTS_SID_STATION"));
    EXPECT_EQ(window.okButton()->text(), qm::localized("COM_TV_SID_OK"));
    EXPECT_EQ(window.cancelButton()->text(), qm::localized("COM_SID_CANCEL"));
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "BrowseMainTuneIn"));
    const QStringList order = commandNames(fakeOf(speaker)).filter(QRegularExpression("SetSelectRadio|BrowseMainTuneIn"));
    EXPECT_EQ(order, (QStringList{"BrowseMainTuneIn"})) << "browsing switches the speaker to nothing";
    EXPECT_EQ(sentValues("BrowseMainTuneIn"), QStringList{"0,0,0"});

    // The root page comes with the first list: no back row.
    ASSERT_TRUE(pumpUntil([&] { return top() != nullptr; }));
    pumpMainQueue();
    EXPECT_FALSE(top()->backEnabled());
    EXPECT_EQ(top()->contentTableView()->numberOfRows(), 3);
    EXPECT_EQ(title(0), QStringLiteral("Music"));
    EXPECT_EQ(title(2), QStringLiteral("Rock & Roll"));

    // A container opens on a double click; its page is pushed when its list arrives.
    doubleClick(0);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "GetSelectRadioListTuneIn"));
    EXPECT_EQ(sentValues("GetSelectRadioListTuneIn"), QStringList{"c-music,0,40"});
    EXPECT_EQ(pages(), 1);
    EXPECT_NE(window.stationStack()->candidateItemViewController(), nullptr);
    settle();
    EXPECT_EQ(commandsNamed(fakeOf(speaker), "GetStationData"), 0) << "a container has no details";
    fakeOf(speaker).pushEvent(stationsMusicList());
    ASSERT_TRUE(pumpUntil([&] { return pages() == 2; }));
    pumpMainQueue();
    EXPECT_TRUE(top()->backEnabled());
    EXPECT_EQ(top()->contentTableView()->numberOfRows(), 4);
    EXPECT_EQ(title(0), QStringLiteral("< Music"));
    EXPECT_EQ(title(1), QStringLiteral("Jazz FM"));

    // Back twice before the answer (a double click sends both clicks): one step.
    doubleClick(0);
    settle();
    EXPECT_EQ(sentValues("GetUpperRadioListTuneIn"), QStringList{"0,40,0"});
    EXPECT_TRUE(top()->willBePoped());
    EXPECT_EQ(pages(), 2) << "popped only when the upper list arrives";
    fakeOf(speaker).pushEvent(stationsRootList());
    ASSERT_TRUE(pumpUntil([&] { return pages() == 1; }));
    pumpMainQueue();
    EXPECT_EQ(title(2), QStringLiteral("Rock & Roll"));

    // A station: its details are asked for; the second click of a double click asks nothing more.
    fakeOf(speaker).setAnswer("GetStationData", "");
    doubleClick(2);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "GetStationData"));
    settle();
    EXPECT_EQ(sentValues("GetStationData"), QStringList{"s-rock"});
    auto *station = qobject_cast<ZQAlarmStationTableCellView *>(top()->cellForRow(2));
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->selected()) << "the selected row's radio button is on";
    EXPECT_EQ(station->currentRadioTrackLabel()->text(), QStringLiteral("Live"));
    // Another speaker's details are not this chooser's.
    NotificationRecorder details({QString(kCPMStationDataNotification)});
    fakeOf(other).pushEvent(stationData(QStringLiteral("Elsewhere")));
    ASSERT_TRUE(details.waitForCount(1));
    pumpMainQueue();
    EXPECT_FALSE(window.okButton()->isEnabled());
    EXPECT_TRUE(window.titleString().isEmpty());
    fakeOf(speaker).pushEvent(stationData(QStringLiteral("Rock &amp; Roll")));
    ASSERT_TRUE(pumpUntil([&] { return window.okButton()->isEnabled(); }));
    renderToPng(window.window(), QStringLiteral("alarm-station-chooser"));

    // A delegate that is no station delegate is not told, and the chooser stays.
    QObject plain;
    window.setDelegate(&plain);
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
    EXPECT_TRUE(delegate.chosen.isEmpty());
    EXPECT_TRUE(window.window()->isVisible());

    // OK tells the delegate, then the chooser ends its own modal run and closes.
    window.setDelegate(&delegate);
    const ModalRunGuard guard;
    QTimer::singleShot(0, window.okButton(), [&] {
        EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow(), window.window());
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
    });
    window.runStationsWindow();
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    EXPECT_FALSE(window.window()->isVisible());
    ASSERT_EQ(delegate.chosen.size(), 1);
    EXPECT_EQ(delegate.chosen.first().mid(1), (QStringList{"Live", "http://x/t.png", "http://x/s?id=1"}));
    EXPECT_EQ(delegate.chosen.first().first(), QStringLiteral("Rock & Roll"));
}

TEST_F(AlarmStationsChooserTest, ASpeakerRefusingTheFirstListIsSwitchedToTuneInOnceAndAskedAgain)
{
    // This speaker browses TuneIn only while it plays from it.
    std::atomic<bool> onTuneIn{false};
    fakeOf(speaker).setAnswerHandler([&](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "SetSelectRadio") {
            onTuneIn = true;
            return {};
        }
        if (request.name == "BrowseMainTuneIn")
            return {onTuneIn ? stationsRootList()
                             : serviceListErrorAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"), QStringLiteral("busy"))};
        return {};
    });
    open();
    ASSERT_TRUE(pumpUntil([&] { return top() != nullptr; }));
    pumpMainQueue();
    EXPECT_EQ(commandNames(fakeOf(speaker)).filter(QRegularExpression("SetSelectRadio|BrowseMainTuneIn")),
              (QStringList{"BrowseMainTuneIn", "SetSelectRadio", "BrowseMainTuneIn"}));
    EXPECT_EQ(title(0), QStringLiteral("Music"));

    // Refused again after the switch: asked no more, and nothing is left waiting.
    chooser.reset();
    fakeOf(speaker).setAnswerHandler([&](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "BrowseMainTuneIn")
            return {serviceListErrorAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"), QStringLiteral("busy"))};
        return {};
    });
    const int before = commandsNamed(fakeOf(speaker), "BrowseMainTuneIn");
    open();
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(speaker), "BrowseMainTuneIn") == before + 2; }));
    // The second refusal still has to come back and be read: what it leaves is checked after.
    ASSERT_TRUE(pumpUntil([&] { return chooser->stationStack()->candidateItemViewController() == nullptr; }));
    settle();
    EXPECT_EQ(commandsNamed(fakeOf(speaker), "BrowseMainTuneIn"), before + 2);
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(chooser->stationStack()->candidateItemViewController(), nullptr);
}

TEST_F(AlarmStationsChooserTest, AFailedBackStepLeavesThePageMarkedForTheNextList)
{
    auto &window = open();
    ASSERT_TRUE(pumpUntil([&] { return top() != nullptr; }));
    ZQAlarmStationStackedViewController *stack = window.stationStack();
    // Nobody asked: nothing changes. Its list is parsed off the main thread, so it is waited for
    // (recorded after the stack has taken it), lest it land as the answer to the next request.
    NotificationRecorder lists({QString(kCPMTuneInRadioListNotification)}, NotificationCenter::defaultCenter(),
                               &qm::mainQueue());
    fakeOf(speaker).pushEvent(stationsMusicList());
    ASSERT_TRUE(lists.waitForCount(1));
    pumpMainQueue();
    EXPECT_EQ(pages(), 1);
    EXPECT_EQ(top()->contentTableView()->numberOfRows(), 3);

    doubleClick(1);
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "GetSelectRadioListTuneIn"));
    fakeOf(speaker).pushEvent(stationsMusicList());
    ASSERT_TRUE(pumpUntil([&] { return pages() == 2; }));
    click(0);
    ASSERT_TRUE(stack->isBackStepOut());
    fakeOf(speaker).pushEvent(serviceListErrorAnswer(QStringLiteral("TuneIn"), QStringLiteral("Browse"), QStringLiteral("busy")));
    ASSERT_TRUE(pumpUntil([&] { return !stack->isBackStepOut(); }));
    pumpMainQueue();
    EXPECT_EQ(pages(), 2);
    EXPECT_TRUE(top()->willBePoped());
    fakeOf(speaker).pushEvent(stationsRootList());
    ASSERT_TRUE(pumpUntil([&] { return pages() == 1; }));
    settle();
    EXPECT_EQ(sentValues("GetUpperRadioListTuneIn").size(), 1);

    // Cancel closes the chooser without a choice.
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_TRUE(delegate.chosen.isEmpty());
}

// The words the chooser shows anywhere in its window.
QString shownWords(QWidget *window)
{
    QStringList words;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            words << label->text();
    return words.join(QLatin1Char('|'));
}

TEST_F(AlarmStationsChooserTest, AStationsDetailsAreAwaitedVisiblyAndNoAnswerEndsTheWaitWithWords)
{
    FakeClock clock;
    fakeOf(speaker).setAnswer("GetStationData", "");
    auto &chooserWindow = open();
    ZQWindow *window = chooserWindow.window();
    ASSERT_TRUE(showAndWait(window));
    ASSERT_TRUE(pumpUntil([&] { return top() != nullptr; }));
    pumpMainQueue();
    auto clickStation = [&] {
        // Through the window, as the pointer's click arrives.
        const QPoint at = top()->contentTableView()->viewport()->mapTo(window, rowCentre(2));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        pumpMainQueue();
    };
    const QString asking = qm::localized("Asking the speaker for this station…");
    const QString noAnswer = qm::localized("The speaker did not answer. Click the station again, or choose another.");
    clickStation();
    ASSERT_TRUE(waitCommands(fakeOf(speaker), "GetStationData"));
    EXPECT_TRUE(shownWords(window).contains(asking)) << shownWords(window).toStdString();
    EXPECT_FALSE(chooserWindow.okButton()->isEnabled());
    renderToPng(window, QStringLiteral("alarm-station-waiting"));

    // Nothing comes: the wait ends with words, and OK stays off.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(ZQAlarmStationsController::kStationDataTimeout));
    pumpMainQueue();
    EXPECT_FALSE(shownWords(window).contains(asking));
    EXPECT_TRUE(shownWords(window).contains(noAnswer)) << shownWords(window).toStdString();
    EXPECT_FALSE(chooserWindow.okButton()->isEnabled());
    renderToPng(window, QStringLiteral("alarm-station-no-answer"));

    // The way on: the station again, answered this time.
    const int asked = commandsNamed(fakeOf(speaker), "GetStationData");
    clickStation();
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(fakeOf(speaker), "GetStationData") == asked + 1; }));
    EXPECT_TRUE(shownWords(window).contains(asking));
    fakeOf(speaker).pushEvent(stationData(QStringLiteral("Rock &amp; Roll")));
    ASSERT_TRUE(pumpUntil([&] { return chooserWindow.okButton()->isEnabled(); }));
    EXPECT_FALSE(shownWords(window).contains(asking));
    EXPECT_FALSE(shownWords(window).contains(noAnswer));
    // A late end of the first wait changes nothing.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(ZQAlarmStationsController::kStationDataTimeout));
    pumpMainQueue();
    EXPECT_FALSE(shownWords(window).contains(noAnswer));
    EXPECT_TRUE(chooserWindow.okButton()->isEnabled());
}

TEST_F(AlarmStationsChooserTest, TheShellsTableMakesTheChooser)
{
    auto component =
        createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQAlarmClassNames::kAlarmStations));
    ASSERT_NE(dynamic_cast<ZQAlarmStationsRole *>(component.get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQAlarmStationsController *>(component.get()), nullptr);
}

} // namespace
} // namespace qm::test
