// The per-speaker settings window's frame over fake speakers: the list rules of the pages (types 2
// and 3, a blank name, a surround set, an ordinary group), an empty list closing the window with
// its toast, a selected speaker that is not listed, the settings queries decoded on the fakes in
// list order, the rows' colours and their button identifiers, and the pages that show nothing of
// the speaker.

#include "SettingsWindowFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Defaults.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/Images.h"
#include "ui/settings/ZQSettingsPages.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "model/speaker/ZQEqualizer.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QEnterEvent>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <cmath>

namespace qm::test {
namespace {

// Adds nothing to its base and exists to give these tests their own suite name. What they lean on
// is inherited: open() makes the frame, and the base's TearDown destroys it before the speakers
// go, so a test may return with its window still open.
class SettingsWindowFrameTest : public SettingsWindowTest
{
};

// Eight speakers, one for each way a rule can accept or turn down a speaker, are checked against
// every rule in the table. The frame is opened only at the end, because the filter is static and
// needs just the manager; the frame then shows that the name page changes a row's caption and not
// merely the list.
TEST_F(SettingsWindowFrameTest, EachPageListsTheSpeakersOfItsRule)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
    const auto tethra = arrive(4);
    const auto blank = arrive(5);
    const auto surroundMain = arrive(6);
    const auto surroundSub = arrive(7);
    const auto groupMain = arrive(8);
    const auto groupSub = arrive(9);
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    tethra->remoteDeviceInfo()->setSpeakerType(3);
    // The name is not empty but has only white space in it, so a plain emptiness test would let it
    // through. It must count as blank and drop out of all the rules below.
    blank->setName(QStringLiteral(" \n\t "));
    const auto surround = groupOf(surroundMain, {surroundSub});
    makeSurround(surround, {QStringLiteral("FL"), QStringLiteral("FR")});
    surroundMain->setGroupMode(2);
    surroundMain->setGroupName(QStringLiteral("Cinema"));
    listGroup(surround);
    // An ordinary group, unlike the surround set above, gets no surround channels, group mode or
    // group name. That difference is what lets "Room 8" and "Room 9" stay on the equaliser page
    // while the surround pair is left out.
    listGroup(groupOf(groupMain, {groupSub}));

    using ZQSettingsPages::Rule;
    // The expected list for Rule::All comes from the manager itself: the filter keeps a name only
    // if it holds at least one character that is not white space. As this list is computed, its
    // size is pinned separately after the loop.
    const QStringList all = namesOf(manager.speakersList()).filter(QRegularExpression(QStringLiteral("\\S")));
    struct Case
    {
        Rule rule;
        QStringList expected;
    };
    // The equaliser drops Room 4 (type 3), Room 5 (blank) and the surround pair 6 and 7, but keeps
    // the type 2 speaker and both members of the ordinary group. The name rule keeps Room 6 to
    // stand for the surround set, drops its sub Room 7, and drops both members of the ordinary
    // group.
    const Case cases[] = {
        {Rule::All, all},
        {Rule::Equalizer, QStringList{"Room 2", "Room 3", "Room 8", "Room 9"}},
        {Rule::Soundbar, QStringList{"Room 3"}},
        {Rule::Tethra, QStringList{"Room 4"}},
        {Rule::Name, QStringList{"Room 2", "Room 3", "Room 4", "Room 6"}},
    };
    for (const Case &c : cases) {
        QStringList got = namesOf(ZQSettingsWindowDevice::filteredSpeakers(manager, c.rule));
        QStringList expected = c.expected;
        // The manager's order is its own; the rule decides who is listed.
        got.sort();
        expected.sort();
        // Both lists are sorted but not made unique, so a speaker listed twice still fails here.
        // The rule's number is printed because one assertion serves all five cases.
        EXPECT_EQ(got, expected) << int(c.rule);
    }
    EXPECT_FALSE(all.contains(blank->name()));
    // Speakers 2 to 9 are eight, less the blank one makes seven. Without this count an empty
    // manager list would agree with an empty result for Rule::All.
    EXPECT_EQ(all.size(), 7);

    // On the name page the surround set's row reads its group name.
    auto &frame = open();
    frame.showRule(ZQSettingsPages::kEditName);
    const int row = int(frame.speakersList().indexOf(surroundMain));
    // indexOf gives -1 for a speaker that is not listed, and the test has to stop there before
    // asking for the row's view.
    ASSERT_GE(row, 0);
    EXPECT_EQ(frame.rowView(row)->speakerName()->text(), QStringLiteral("Cinema"));
    frame.showRule(ZQSettingsPages::kFrontLED);
    // The row is looked up again because the new page applies another rule, which may place the
    // same speaker elsewhere. Here the speaker's own name shows, so the group name belongs to the
    // name page and does not stick to the row.
    EXPECT_EQ(frame.rowView(int(frame.speakersList().indexOf(surroundMain)))->speakerName()->text(), QStringLiteral("Room 6"));
}

// The only speaker is of neither special type, so the Tethra rule lists nobody. The window is
// shown first, since its closing could not be observed otherwise, and the two visibility checks on
// either side of the queue run prove that the close is deferred.
TEST_F(SettingsWindowFrameTest, NoSpeakerOfTheRuleToastsAndClosesOnTheNextTurn)
{
    arrive(2);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showRule(ZQSettingsPages::kTethraOutput);
    EXPECT_TRUE(frame.speakersList().isEmpty());
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(frame.settingsWindow()->contentView()));
    // Not from inside the show operation.
    EXPECT_TRUE(frame.settingsWindow()->isVisible());
    // The close is waiting in the main queue. It takes effect when the queue runs, after the
    // page's show call has returned.
    pumpMainQueue();
    EXPECT_FALSE(frame.settingsWindow()->isVisible());
}

// Follows the frame's choice of speaker through three situations: the main window's speaker is
// listed and kept, the page's rule excludes it, and a speaker picked in the list later stops
// matching the rule.
TEST_F(SettingsWindowFrameTest, AnUnlistedSelectedSpeakerGivesWayToTheFirstListed)
{
    const auto plain = arrive(2);
    const auto tethra = arrive(3);
    tethra->remoteDeviceInfo()->setSpeakerType(3);
    // Selected before the frame is made, so that the frame starts from the main window's choice.
    // Room 3 is then listed by the Tethra page and stays selected, although Room 2 arrived first.
    select(tethra);
    auto &frame = open();
    frame.showRule(ZQSettingsPages::kTethraOutput);
    ASSERT_TRUE(frame.selectedSpeaker());
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*tethra)) << "the main window's speaker first";
    frame.showRule(ZQSettingsPages::kEqualizer);
    // The equaliser rule refuses type 3, which leaves Room 2 alone in the list. The size is
    // asserted because row 0 is read next.
    ASSERT_EQ(frame.speakersList().size(), 1);
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*plain));
    EXPECT_EQ(frame.selectedRow(), 0);
    EXPECT_TRUE(frame.rowView(0)->isSelected());

    // The selected speaker leaving the list: the first listed takes its place.
    const auto other = arrive(4);
    frame.showRule(ZQSettingsPages::kFrontLED);
    const int row = int(frame.speakersList().indexOf(other));
    ASSERT_GE(row, 0);
    // Selecting goes through the row's button, the same object a click would use, since the frame
    // finds the row from the identifier stored on that button.
    frame.speakerSelectionChanged(frame.rowView(row)->speakerListFakeButton());
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*other));
    // The change of type takes Room 4 out of the equaliser's rule while it is still the frame's
    // selected speaker. Showing the page next applies the rule again and must fall back to Room 2,
    // now the only one listed.
    other->remoteDeviceInfo()->setSpeakerType(3);
    frame.showRule(ZQSettingsPages::kEqualizer);
    EXPECT_TRUE(frame.selectedSpeaker()->isEqualToSpeaker(*plain));
}

// No page is shown here: making the window is enough to send the queries. Each fake keeps its own
// request log, so the test can check the order of the queries within a speaker, with the soundbar
// getting one query more than the plain speaker.
TEST_F(SettingsWindowFrameTest, TheWindowAsksEverySpeakerForItsSettingsInListOrder)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    // The requests already logged are counted before the window opens. A speaker asks some of the
    // same things when it connects, and without this offset those would be mixed with the window's
    // own queries.
    const size_t plainBefore = fakeOf(plain).requests().size();
    const size_t soundbarBefore = fakeOf(soundbar).requests().size();
    open();
    const QStringList eight = {"UICGetApInfo",          "UICGetLed",                "UICGetAudioUI", "UICGetAutoUpdate",
                               "UICGetSoftwareVersion", "UICGetSubSoftwareVersion", "UICGetKPI",     "UICGetTethraOutput"};
    // The requests travel to the fakes asynchronously, so the test waits for the counts first and
    // compares the order afterwards. The counts must match exactly: nine for the type 2 speaker,
    // whose standby query comes first, and eight for the other.
    EXPECT_TRUE(pumpUntil([&] {
        return queries(fakeOf(soundbar), soundbarBefore).size() == 9 && queries(fakeOf(plain), plainBefore).size() == 8;
    }));
    EXPECT_EQ(queries(fakeOf(soundbar), soundbarBefore), QStringList{"UICGetNetworkStandByMode"} + eight);
    EXPECT_EQ(queries(fakeOf(plain), plainBefore), eight);
}

TEST_F(SettingsWindowFrameTest, RowsDrawTheSelectionHoverAndCheckTheirIdentifiers)
{
    arrive(2);
    arrive(3);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showRule(ZQSettingsPages::kFrontLED);
    ASSERT_EQ(frame.tableView()->count(), 2);
    ZQSettingsWindowDeviceCell *first = frame.rowView(0);
    ZQSettingsWindowDeviceCell *second = frame.rowView(1);
    // The height is read from the list item and not from the cell widget, because a QListWidget
    // lays out its rows by the items' size hints.
    EXPECT_EQ(frame.tableView()->item(0)->sizeHint().height(), 40);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(first->background(), QColor(Qt::black));
    EXPECT_EQ(first->speakerName()->textColor(), QColor(36, 132, 212));
    EXPECT_EQ(second->speakerName()->textColor(), QColor(Qt::white));
    EXPECT_EQ(second->background(), QColor::fromRgbF(82 / 255.0, 82 / 255.0, 82 / 255.0, 0.7));
    // A row's button carries the row number as text, so the second row holds "1". The frame turns
    // a click back into a row through this property, which must therefore follow the row's
    // position.
    EXPECT_EQ(second->speakerListFakeButton()->property(ZQSettingsWindowDeviceCell::kIdentifierProperty).toString(),
              QStringLiteral("1"));

    // Enter and leave events are sent straight to the cell, so the result does not depend on where
    // the real pointer is. The leave must bring back the plain colour, as this row is not
    // selected.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(second, &enter);
    EXPECT_EQ(second->background(), ZQSettingsWindowDeviceCell::hoverBackground());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(second, &leave);
    EXPECT_EQ(second->background(), ZQSettingsWindowDeviceCell::plainBackground());

    // A stale or foreign identifier selects nothing.
    const auto before = frame.selectedSpeaker();
    // With two rows the valid identifiers are "0" and "1". The three tried here lie beyond the
    // end, below the start, and outside the numbers altogether; after each one the selected
    // speaker must be the same object as before.
    for (const QString &id : {QStringLiteral("7"), QStringLiteral("-1"), QStringLiteral("x")}) {
        QPushButton stray;
        stray.setProperty(ZQSettingsWindowDeviceCell::kIdentifierProperty, id);
        frame.speakerSelectionChanged(&stray);
        EXPECT_EQ(frame.selectedSpeaker(), before) << id.toStdString();
    }
    QTest::mouseClick(second->speakerListFakeButton(), Qt::LeftButton);
    pumpMainQueue();
    // The rows are fetched again by index instead of through the pointers taken before the click,
    // so these checks hold even if selecting rebuilds the list. Both rows are examined because the
    // old one must also give up its mark and its colour.
    EXPECT_EQ(frame.selectedRow(), 1);
    EXPECT_TRUE(frame.rowView(1)->isSelected());
    EXPECT_FALSE(frame.rowView(0)->isSelected());
    EXPECT_EQ(frame.rowView(0)->background(), ZQSettingsWindowDeviceCell::plainBackground());
}

// The two pages are prepared through the calls the menus lead to, not through showRule, because
// their own titles and views are under test. The window stays hidden until the OK button needs it.
TEST_F(SettingsWindowFrameTest, ContinuousPlayAndHubBandPagesShowTheirCaptionsOnly)
{
    arrive(2);
    auto &frame = open();
    frame.showCountinuosPlayStatusSettings();
    EXPECT_EQ(frame.currentPage(), ZQSettingsPages::kContinuousPlay);
    EXPECT_EQ(frame.deviceDetailsCurrentView(), frame.deviceDetailsContinuosPlaybackStatus());
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("Countinuos Play Status"));
    // The key itself is misspelt, and only its English text has the right spelling. A lookup that
    // merely handed back the key would satisfy the comparison above but not this one.
    EXPECT_EQ(frame.windowTitle()->text(), QStringLiteral("Continuous Play Status"));
    EXPECT_FALSE(frame.settingsWindow()->isVisible()) << "prepared, not shown";
    frame.showHubWirelessBandSettings();
    EXPECT_EQ(frame.deviceDetailsCurrentView(), frame.deviceDetailsHubWirelessBand());
    // The window is still hidden, so isVisible() would be false for any page. isVisibleTo() asks
    // whether the page would show if its container did, which is what tells a replaced page from
    // the current one.
    EXPECT_FALSE(frame.deviceDetailsContinuosPlaybackStatus()->isVisibleTo(frame.deviceDetails()));
    EXPECT_EQ(frame.windowTitle()->text(), qm::localized("HTS_SID_HUB_WIRELESS_BAND"));
    auto *ok = frame.deviceDetailsHubWirelessBand()->findChild<ZQCommonButton *>(QStringLiteral("wirelessBandOkButton"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), qm::localized("COM_TV_SID_OK"));
    // The window has to be visible before the click, or the check that OK closes it would pass
    // without anything having happened.
    frame.settingsWindow()->show();
    QTest::mouseClick(ok, Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(frame.settingsWindow()->isVisible());
}

// The real main window with the real settings window, opened from the menus.
class SettingsWindowFromMenusTest : public MainWindowTestBase
{
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        // The class is registered under the name the shell looks up, which must be done before a
        // test calls build() and uses the menus. The factory makes a new window at each call, so a
        // reopened window keeps nothing from the one before.
        classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice),
                             [] { return std::make_unique<ZQSettingsWindowDevice>(); });
    }
    QStringList settingsQueries(const FakeSpeaker &fake, size_t from)
    {
        QStringList out;
        const auto requests = fake.requests();
        for (size_t i = from; i < requests.size(); ++i) {
            // The fake logs a command without its family, so "GetLed" in the log becomes
            // "UICGetLed" before it is looked up in the list. Requests outside the list are
            // skipped, which keeps unrelated traffic out of the comparison.
            const QString name = QStringLiteral("UIC") + QString::fromStdString(requests[i].name);
            if (kAsked.contains(name))
                out << name;
        }
        return out;
    }
    // The order matters as well as the content: the first entry is the query meant for the type 2
    // speaker alone, and the test takes mid(1) as the eight that both speakers receive, in the
    // order they must arrive.
    const QStringList kAsked = {"UICGetNetworkStandByMode", "UICGetApInfo",     "UICGetLed",
                                "UICGetAudioUI",            "UICGetAutoUpdate", "UICGetSoftwareVersion",
                                "UICGetSubSoftwareVersion", "UICGetKPI",        "UICGetTethraOutput"};
};

TEST_F(SettingsWindowFromMenusTest, TheMenusOpenTheWindowWhichAsksEachSpeakerInListOrder)
{
    const auto plain = arrive(2);
    const auto soundbar = arrive(3);
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    build();
    pumpMainQueue();
    // Counted after the main window is built and the queue has run, immediately before the menu is
    // used, so that earlier requests stay out of the comparison.
    const size_t plainBefore = fakeOf(plain).requests().size();
    const size_t soundbarBefore = fakeOf(soundbar).requests().size();
    QAction *network = controller->menuItem(QStringLiteral("networkStatus"));
    ASSERT_TRUE(network->isEnabled());
    network->trigger();
    pumpMainQueue();
    auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->settingsWindow()->isVisible());
    // A session number other than zero means the window was opened modally.
    EXPECT_NE(controller->modalSession(), 0u);
    EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kNetworkStatus);
    EXPECT_EQ(settings->networkStatusTable()->count(), 2);

    QStringList eight = kAsked.mid(1);
    // The wait accepts more queries than expected, so a surplus does not hold it up until it times
    // out. The exact comparisons that follow then report the surplus together with its names.
    EXPECT_TRUE(pumpUntil([&] {
        return settingsQueries(fakeOf(soundbar), soundbarBefore).size() >= 9
               && settingsQueries(fakeOf(plain), plainBefore).size() >= 8;
    }));
    EXPECT_EQ(settingsQueries(fakeOf(soundbar), soundbarBefore), QStringList{"UICGetNetworkStandByMode"} + eight);
    EXPECT_EQ(settingsQueries(fakeOf(plain), plainBefore), eight);

    // The name page from its menu item, on the speaker the main window has selected.
    settings->settingsWindow()->close();
    pumpMainQueue();
    // The controller gives its window up once the queue has run. From here `settings` no longer
    // refers to a usable window, and it is read again from the controller after the next menu
    // item.
    EXPECT_EQ(controller->settingsWindowDevice(), nullptr);
    select(soundbar);
    controller->menuItem(QStringLiteral("editName"))->trigger();
    pumpMainQueue();
    settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kEditName);
    EXPECT_TRUE(settings->selectedSpeaker()->isEqualToSpeaker(*soundbar));
    EXPECT_EQ(settings->editNameSpeakerText()->text(), soundbar->name());
    settings->settingsWindow()->close();
    pumpMainQueue();
}

// Each item must open a modal window on its own page with a suitable speaker and dim the main
// window for as long as it is open. The items run one after another in the same main window,
// because the delayed undim of one close could otherwise spoil the dimming of the next opening.
TEST_F(SettingsWindowFromMenusTest, TheEqualizerFrontLedAndTethraItemsOpenTheirPages)
{
    const auto plain = arrive(2);
    const auto tethra = arrive(3);
    const auto soundbar = arrive(4);
    tethra->remoteDeviceInfo()->setSpeakerType(3);
    soundbar->remoteDeviceInfo()->setSpeakerType(2);
    // Room 2 stays the main window's speaker throughout. The Tethra and standby items must
    // nevertheless open on Room 3 and Room 4, as their rules do not list Room 2; the other items
    // keep it.
    select(plain);
    build();
    pumpMainQueue();
    struct Case
    {
        const char *item;
        int page;
        QString title;
        std::shared_ptr<ZQSpeaker> speaker;
    };
    const Case cases[] = {
        {"Equalizer", ZQSettingsPages::kEqualizer, QStringLiteral("Equalizer"), plain},
        {"frontLed", ZQSettingsPages::kFrontLED, qm::localized("HTS_FRONT_LED"), plain},
        {"tethraOutput", ZQSettingsPages::kTethraOutput, qm::localized("HTS_SID_TETHRA_OUTPUT"), tethra},
        {"soundFeedback", ZQSettingsPages::kSoundFeedback, qm::localized("TV_SID_SOUND_FEEDBACK_KR_FEEDBACK"), plain},
        {"soundbarNetworkStandBy", ZQSettingsPages::kSoundbarStandby, qm::localized("HTS_SID_SOUNDBAR_NEWTROK_STANDBY"),
         soundbar},
    };
    // The undim that follows a close is a delayed block: the test moves its time.
    FakeClock clock;
    for (const Case &c : cases) {
        QAction *item = controller->menuItem(QString::fromLatin1(c.item));
        ASSERT_TRUE(item->isEnabled()) << c.item;
        item->trigger();
        pumpMainQueue();
        auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
        ASSERT_TRUE(settings) << c.item;
        EXPECT_EQ(settings->currentPage(), c.page) << c.item;
        EXPECT_EQ(settings->windowTitle()->text(), c.title) << c.item;
        EXPECT_TRUE(settings->settingsWindow()->isVisible()) << c.item;
        EXPECT_NE(controller->modalSession(), 0u) << c.item;
        EXPECT_TRUE(settings->selectedSpeaker()->isEqualToSpeaker(*c.speaker)) << c.item;
        // The main window is dimmed while the window lives.
        QWidget *content = ZQMiniPopupController::mainContentView();
        // The dimmed view must belong to the main window. If the settings window's own content
        // were returned, the dim checks below would be looking at the wrong window.
        ASSERT_TRUE(content && content->window() != settings->settingsWindow()) << c.item;
        EXPECT_FALSE(content->findChildren<ZQDimView *>().isEmpty()) << c.item;
        // Opened right after the previous window closed: the undim that follows a close 0.1 s
        // later leaves this window's dim in place.
        clock.advance(std::chrono::milliseconds(150));
        // The clock is now 150 ms further on, past the 100 ms delay, so an undim left by the
        // previous round runs here. In the first round no window has been closed before, and the
        // dim simply has to stay.
        pumpMainQueue();
        EXPECT_FALSE(content->findChildren<ZQDimView *>().isEmpty()) << c.item;
        settings->settingsWindow()->close();
        pumpMainQueue();
        EXPECT_EQ(controller->settingsWindowDevice(), nullptr) << c.item;
        // The dim is already gone although the clock has not moved since the close. The delayed
        // undim is thus still pending when the next round opens its window, which is the situation
        // the loop is after.
        EXPECT_TRUE(content->findChildren<ZQDimView *>().isEmpty()) << c.item;
    }

    // Continuous Playback shows its page, without a modal session; its OK closes the window and
    // takes the main window's dimming with it.
    QAction *continuous = controller->menuItem(QStringLiteral("cotinuousPlayback"));
    ASSERT_TRUE(continuous->isEnabled());
    continuous->trigger();
    pumpMainQueue();
    auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->currentPage(), ZQSettingsPages::kContinuousPlay);
    EXPECT_EQ(settings->deviceDetailsCurrentView(), settings->deviceDetailsContinuosPlaybackStatus());
    EXPECT_TRUE(settings->settingsWindow()->isVisible()) << "the item opens its page";
    EXPECT_TRUE(settings->deviceDetailsContinuosPlaybackStatus()->isVisible());
    EXPECT_EQ(controller->modalSession(), 0u);
    auto *ok = settings->deviceDetailsContinuosPlaybackStatus()->findChild<ZQCommonButton *>(
        QStringLiteral("continuous_PlaybackOkButton"));
    ASSERT_TRUE(ok && ok->isVisible());
    qm::test::renderToPng(settings->settingsWindow(), QStringLiteral("settings_continuous_playback"));
    QTest::mouseClick(ok, Qt::LeftButton);
    pumpMainQueue();
    EXPECT_EQ(controller->settingsWindowDevice(), nullptr);
    // Lets the delayed undim of this last close run as well, so the final check covers the state
    // after all the delayed work.
    clock.advance(std::chrono::milliseconds(150));
    pumpMainQueue();
    EXPECT_TRUE(ZQMiniPopupController::mainContentView()->findChildren<ZQDimView *>().isEmpty());
}

// The equaliser page opened from the menu names each band's frequency under its slider and puts a
// level scale beside them; a level beyond the scale widens every band and the scale alike.
TEST_F(SettingsWindowFromMenusTest, TheEqualizerBandsShowTheirFrequenciesAndALevelScale)
{
    const auto plain = arrive(2);
    select(plain);
    build();
    pumpMainQueue();
    controller->menuItem(QStringLiteral("Equalizer"))->trigger();
    pumpMainQueue();
    auto *settings = dynamic_cast<ZQSettingsWindowDevice *>(controller->settingsWindowDevice());
    ASSERT_TRUE(settings);
    QWidget *window = settings->settingsWindow();
    ASSERT_TRUE(window->isVisible());
    QWidget *page = settings->deviceDetailsEqualizer();
    ASSERT_TRUE(page && page->isVisible());

    // A label is readable where it stands: shown, wide and high enough for its text, inside its
    // parent and the window, and drawn light on the dark page.
    const auto expectReadable = [window](QLabel *label, const QString &text) {
        // A failed assertion leaves only this lambda, which is why it returns nothing; the calling
        // test carries on. The text in each message tells which of the labels failed.
        ASSERT_TRUE(label) << text.toStdString();
        EXPECT_EQ(label->text(), text);
        EXPECT_TRUE(label->isVisible()) << text.toStdString();
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(text)) << text.toStdString();
        EXPECT_GE(label->height(), metrics.height()) << text.toStdString();
        // geometry() is given in the parent's coordinates, so it is compared with the parent's own
        // rect. The window needs a separate mapped rect, since a label can fit its parent while
        // the parent itself runs out of the window.
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << text.toStdString();
        const QRect inWindow(label->mapTo(window, QPoint(0, 0)), label->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << text.toStdString();
        const QImage image = renderImage(window);
        // Having a text does not prove that it was painted, so the pixels are searched for the
        // lightest grey. Light text has to exceed 110 somewhere in the label, while the corner
        // pixel stands for the ground and must stay below 80. Widget coordinates are used as pixel
        // positions, which assumes an image of the window's own size.
        int lightest = 0;
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
            for (int x = inWindow.left(); x <= inWindow.right(); ++x)
                lightest = std::max(lightest, qGray(image.pixel(x, y)));
        EXPECT_GT(lightest, 110) << text.toStdString() << ": no text drawn";
        EXPECT_LT(qGray(image.pixel(inWindow.topLeft())), 80) << text.toStdString() << ": not on the dark page";
    };
    const QStringList frequencies = {"150 Hz", "300 Hz", "600 Hz", "1.2 kHz", "2.5 kHz", "5 kHz", "10 kHz"};
    // Starts left of the window, so the first label passes at any position from 0 on. Afterwards
    // each label must begin to the right of where the one before it ended.
    int previousRight = -1;
    for (int band = 1; band <= 7; ++band) {
        SCOPED_TRACE(band);
        ZQCustomSlider *slider = settings->deviceEqSlider(band);
        ASSERT_TRUE(slider && slider->isVisible());
        auto *label = page->findChild<QLabel *>(QStringLiteral("deviceEq%1Frequency").arg(band));
        expectReadable(label, frequencies.at(band - 1));
        // Under its own slider, left of the next band's.
        const QRect sliderRect(slider->mapTo(window, QPoint(0, 0)), slider->size());
        const QRect labelRect(label->mapTo(window, QPoint(0, 0)), label->size());
        // QRect::bottom() is the last row inside the rect: a slider at y 100 with height 50 ends
        // at 149, and a label directly below it starts at 150.
        EXPECT_GE(labelRect.top(), sliderRect.bottom());
        EXPECT_NEAR(labelRect.center().x(), sliderRect.center().x(), 2);
        EXPECT_GT(labelRect.left(), previousRight) << "labels overlap";
        previousRight = labelRect.right();
    }
    const auto scaleMark = [page](const char *name) { return page->findChild<QLabel *>(QString::fromLatin1(name)); };
    const auto expectScale = [&](int limit) {
        expectReadable(scaleMark("equalizerScaleTop"), QStringLiteral("+%1 dB").arg(limit));
        expectReadable(scaleMark("equalizerScaleMiddle"), QStringLiteral("0 dB"));
        // The lower mark uses the real minus sign, U+2212, and not a hyphen. A limit of 6
        // therefore reads "+6 dB", "0 dB" and "−6 dB" from top to bottom, and a label written with
        // "-6 dB" fails the comparison.
        expectReadable(scaleMark("equalizerScaleBottom"), QString(QChar(0x2212)) + QStringLiteral("%1 dB").arg(limit));
        for (int band = 1; band <= 7; ++band) {
            EXPECT_EQ(settings->deviceEqSlider(band)->minValue(), -limit) << band;
            EXPECT_EQ(settings->deviceEqSlider(band)->maxValue(), limit) << band;
        }
        // The marks stand beside the sliders' top, middle and bottom, left of the first band.
        ZQCustomSlider *first = settings->deviceEqSlider(1);
        const QRect sliderRect(first->mapTo(window, QPoint(0, 0)), first->size());
        const auto centreOf = [window](QLabel *mark) { return QRect(mark->mapTo(window, QPoint(0, 0)), mark->size()).center(); };
        EXPECT_LT(centreOf(scaleMark("equalizerScaleTop")).x(), sliderRect.left());
        EXPECT_NEAR(centreOf(scaleMark("equalizerScaleTop")).y(), sliderRect.top(), 12);
        EXPECT_NEAR(centreOf(scaleMark("equalizerScaleMiddle")).y(), sliderRect.center().y(), 3);
        EXPECT_NEAR(centreOf(scaleMark("equalizerScaleBottom")).y(), sliderRect.bottom(), 12);
    };
    // Before any level beyond it is reported, the scale spans -6 to +6.
    expectScale(6);
    renderToPng(window, QStringLiteral("settings_equalizer_labelled"));

    // The speaker reports a band at +9 and one at -3: every band and the scale span -9..+9.
    auto eq = plain->equalizer();
    // The levels go into the model before the notification is posted, so a page that reads the
    // equaliser when notified finds the new values.
    eq->setPresetName(QStringLiteral("None"));
    eq->setEq2(9);
    eq->setEq5(-3);
    post(QString(kUICCurrentEQModeNotification), plain);
    // The limit follows the level furthest from zero: 9 exceeds 6, so the range grows to 9 on both
    // sides, although the lowest level is only -3 and would have fitted the old scale.
    expectScale(9);
    // Widening the range must not shift or clamp the values: each slider still shows exactly what
    // the speaker reported.
    EXPECT_EQ(settings->deviceEqSlider(2)->floatValue(), 9.f);
    EXPECT_EQ(settings->deviceEqSlider(5)->floatValue(), -3.f);
    window->close();
    pumpMainQueue();
}

// Looks at painted pixels where the other row test reads properties, so it also catches a colour
// that is stored correctly but covered or never drawn. One image holds all three states: row 0
// selected, row 1 plain and row 2 hovered.
TEST_F(SettingsWindowFrameTest, RenderedRowsShowTheSelectedAndHoveredColours)
{
    arrive(2);
    arrive(3);
    arrive(4);
    auto &frame = open();
    frame.settingsWindow()->show();
    frame.showEditNameDeviceSettings();
    pumpMainQueue();
    ASSERT_EQ(frame.tableView()->count(), 3);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(frame.rowView(2), &enter);
    // Taken after the hover event; every colour check below reads this one image, so a later
    // change to a row would not show in it.
    const QImage image = renderImage(frame.settingsWindow());
    renderToPng(frame.settingsWindow(), QStringLiteral("settings-window-name-page"));

    // A point of each row's background, left of its text.
    auto backgroundOf = [&](int row) {
        ZQSettingsWindowDeviceCell *cell = frame.rowView(row);
        const QPoint point = cell->mapTo(frame.settingsWindow(), QPoint(4, cell->height() / 2));
        return image.pixelColor(point);
    };
    auto near = [](const QColor &a, const QColor &b) {
        // Three steps of leeway per channel absorb the rounding that blending brings.
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    // Translucent colours over the list's own dark ground.
    auto over = [](const QColor &top, const QColor &ground) {
        // Ordinary blending: the top colour counts by its alpha and the ground by the rest. A
        // channel of 82 at alpha 0.7 over a ground of 0 gives 57.4, rounded to 57.
        const double a = top.alphaF();
        return QColor(int(std::lround(top.red() * a + ground.red() * (1 - a))), int(std::lround(top.green() * a + ground.green() * (1 - a))),
                      int(std::lround(top.blue() * a + ground.blue() * (1 - a))));
    };
    const QColor ground = frame.tableView()->palette().color(QPalette::Base);
    EXPECT_TRUE(near(backgroundOf(0), QColor(Qt::black))) << backgroundOf(0).name().toStdString();
    EXPECT_TRUE(near(backgroundOf(1), over(ZQSettingsWindowDeviceCell::plainBackground(), ground)))
        << backgroundOf(1).name().toStdString();
    EXPECT_TRUE(near(backgroundOf(2), over(ZQSettingsWindowDeviceCell::hoverBackground(), ground)))
        << backgroundOf(2).name().toStdString();
    // The selected name is drawn in its blue somewhere along the row.
    ZQSettingsWindowDeviceCell *selected = frame.rowView(0);
    const QRect text(selected->speakerName()->mapTo(frame.settingsWindow(), QPoint(0, 0)), selected->speakerName()->size());
    // Smoothed glyph edges mix the text colour with the ground, so only some pixels carry the pure
    // blue. A single match is enough, and it ends both loops.
    bool blue = false;
    for (int x = text.left(); x <= text.right() && !blue; ++x)
        for (int y = text.top(); y <= text.bottom() && !blue; ++y)
            blue = near(image.pixelColor(x, y), QColor(36, 132, 212));
    EXPECT_TRUE(blue);
}

TEST_F(SettingsWindowFrameTest, EveryKeyHasAnEnglishTextAndEveryImageResolves)
{
    // Every key the settings sources look up, in the English table (some sentences are their own
    // texts, so the table is read, not the lookup).
    QFile table(QStringLiteral(QM_TEST_SOURCE_DIR "/../resources/strings/quillmesh_en.ts"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString english = QString::fromUtf8(table.readAll());
    // The first alternative takes any literal passed directly to localized(), escaped quotes
    // included. The second finds quoted keys by their prefix, for those kept in tables and looked
    // up through a variable. Only one of the two captures is filled for a match, which is why the
    // loop chooses between them.
    const QRegularExpression lookup(QStringLiteral("localized\\(\"((?:[^\"\\\\]|\\\\.)+)\"\\)|\"((?:HTS|COM|TV|OSD|PC)_[A-Za-z0-9_-]+)\""));
    QStringList keys;
    QDirIterator files(QStringLiteral(QM_TEST_SOURCE_DIR "/../src/ui/settings"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = lookup.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            keys << (found.captured(1).isEmpty() ? found.captured(2) : found.captured(1)).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        }
    }
    // Added by hand so that this key is checked whether or not the search finds it; the next line
    // removes it again if it was already there.
    keys << QStringLiteral("Countinuos Play Status");
    keys.removeDuplicates();
    // Guards the loop below, which would pass with nothing to check if the pattern stopped
    // matching or the folder had no sources.
    EXPECT_GT(keys.size(), 40);
    for (const QString &key : keys) {
        // The table is searched as raw XML, so a key must be escaped as it is there.
        // toHtmlEscaped() handles the ampersand, angle brackets and double quotes but leaves the
        // apostrophe, which is replaced separately.
        const QString id = key.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
        EXPECT_TRUE(english.contains(QStringLiteral("<message id=\"") + id + QStringLiteral("\">"))) << key.toStdString();
    }
    const char *images[] = {"toggle_switch_right", "toggle_switch_left", "content_sorting_down1", "content_sorting_up1",
                            "queue_btn_remove", "initial_setup_ic_Ethernet connection", "initial_setup_ic_wifi_1",
                            "initial_setup_ic_wifi_2", "initial_setup_ic_wifi_3", "initial_setup_ic_wifi_4",
                            "btn_clock_up_01_nor", "btn_clock_up_01_sel", "btn_clock_down_01_nor", "btn_clock_down_01_sel",
                            "listitem_bg_01", "listitem_bg_02"};
    for (const char *image : images)
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromUtf8(image)).isNull()) << image;
}

TEST_F(SettingsWindowFrameTest, TheWindowReadsTheTermsAddressesWhenItIsMade)
{
    // Gives the test its own defaults, so the stored list starts out empty and the write below
    // does not reach other tests.
    Defaults::TestScope scope;
    EXPECT_TRUE(open().deviceList().isEmpty());
    Defaults::standard().setList(QString(kDoNotShowAgainKey), {QStringLiteral("00:11:22:33:44:55"), QStringLiteral("66:77:88:99:aa:bb")});
    // The second open() makes a new window after the list was stored, and that window must hold
    // the addresses in their stored order. The first one was made before the write and is replaced
    // here.
    EXPECT_EQ(open().deviceList(), (QStringList{"00:11:22:33:44:55", "66:77:88:99:aa:bb"}));
}

TEST_F(SettingsWindowFrameTest, OnlyBuiltPagesAreMarkedBuilt)
{
    for (int number : {ZQSettingsPages::kEqualizer, ZQSettingsPages::kFrontLED, ZQSettingsPages::kContinuousPlay,
                       ZQSettingsPages::kTethraOutput, ZQSettingsPages::kSleepTimer})
        EXPECT_TRUE(ZQSettingsPages::isBuilt(number)) << number;
    // The pages run from 0 to 12, so 13 is the first number past the end and -1 the first below
    // the start. Both must be answered with false.
    EXPECT_FALSE(ZQSettingsPages::isBuilt(13));
    EXPECT_FALSE(ZQSettingsPages::isBuilt(-1));
    // Each page must sit at the position of its own number, because callers use the number as the
    // key to find it.
    for (int number = 0; number < 13; ++number)
        EXPECT_EQ(ZQSettingsPages::page(number)->number, number);
}

} // namespace
} // namespace qm::test
