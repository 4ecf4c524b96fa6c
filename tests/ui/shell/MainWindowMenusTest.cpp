// The main window's menus and their commands over recording window classes: titles and
// visibility for the speakers present, the services menu, the one modal session, the secondary
// windows, closing the dialogs before a command and the Wi-Fi radio.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Resources.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/util/ZQUtils.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/Toasts.h"
#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQSettingsPages.h"
#include "ui/platform/Tag.h"
#include "ui/platform/UrlOpener.h"
#include "platform/Settings.h"
#include "ui/widgets/ZQDimViewController.h"

#include <QRegularExpression>

#include <QAction>
#if __has_include(<QPdfView>)
#include <QPdfDocument>
#include <QPdfView>
// Set when Qt's PDF widget header is found. Without it the checks on the licence document and its
// pixels are compiled out, while those on the window, its title and its session still run.
#define QM_TEST_PDF 1
#endif
#include <QMenu>

namespace {

using qm::test::pumpMainQueue;

// A secondary window that records what it was asked to show.
class RecordingSettingsWindow : public ZQShellComponent, public ZQSettingsWindowDeviceRole, public ZQTypedWindowRole
{
public:
    // The counter belongs to the fixture and goes up once per construction, which lets a test tell
    // a reused window from one built again. The counter must outlive this call only, since the
    // pointer isn't kept.
    explicit RecordingSettingsWindow(int *made)
    {
        ++*made;
        auto *window = new ZQWindow;
        window->resize(300, 200);
        setView(window);
    }
    // Each page method logs its short name here and shows the view, so the order of calls can be
    // compared as a list and there is a visible window to close later.
    void page(const char *name)
    {
        pages << QString::fromLatin1(name);
        view()->show();
    }
    void showEditNameDeviceSettings() override { page("editName"); }
    void showEqualizerDeviceSettings() override { page("equalizer"); }
    void showFrontLEDDeviceSettings() override { page("frontLED"); }
    void showSoundfeedbackSettings() override { page("soundFeedback"); }
    void showSoftwareUpdateDeviceSettings() override { page("softwareUpdate"); }
    void showCountinuosPlayStatusSettings() override { page("continuous"); }
    void showHubWirelessBandSettings() override { page("hub"); }
    void showNetworkStatuSettings() override { page("network"); }
    void showTethraSettings() override { page("tethra"); }
    void showSoundNetworkStatusStandby() override { page("standby"); }
    void showTermsAndCondition() override { page("terms"); }
    void showSupportDeviceID() override { page("deviceID"); }
    void showSleepTimer() override { page("sleepTimer"); }
    int windowType() const override { return type; }
    void showWindowWithType(int value) override
    {
        type = value;
        view()->show();
    }
    QStringList pages;
    // Stays -1 until showWindowWithType runs, so a window that was built but never asked for a
    // type can't be mistaken for one showing type 4.
    int type = -1;
};

// Adds the recording windows to the shell fixture. The registry starts without them, so each test
// chooses whether the settings window classes exist by calling addWindows() or leaving it out.
class MainWindowMenusTest : public qm::test::MainWindowTestBase
{
protected:
    // The tests call this before build(), so the controller is built with both classes already
    // registered. Without it the items that need them come up disabled, as the first test checks.
    void addWindows()
    {
        for (const char *name : {ZQShellClassNames::kSettingsWindowDevice, ZQShellClassNames::kSettingsWindow}) {
            // The factory runs later, when a window is first wanted. It copies the name pointer,
            // which refers to a class name constant, and reaches the maps through the fixture.
            classes.registry.add(QString::fromLatin1(name), [this, name] {
                // operator[] starts the count at zero, and std::map never moves its nodes, so the
                // address stays good while the other class name is added.
                auto window = std::make_unique<RecordingSettingsWindow>(&made[name]);
                // A borrowed pointer: ownership leaves with the returned unique_ptr. Once the
                // window has been closed and the queue pumped it may dangle, so tests read it
                // before that point.
                last[name] = window.get();
                return window;
            });
        }
    }
    QAction *item(const char *name) { return controller->menuItem(QString::fromLatin1(name)); }
    std::map<std::string, int> made;
    std::map<std::string, RecordingSettingsWindow *> last;
};

TEST_F(MainWindowMenusTest, TitlesAndTheItemsOfUnregisteredWindows)
{
    build();
    EXPECT_EQ(item("menuItemTutorial")->text(), qm::localized("COM_TV_SID_TUTORIAL_KR_BLANK"));
    EXPECT_EQ(item("menuItemExitProgram")->text(), qm::localized("HTS_SID_EXIT_PROGRAM"));
    EXPECT_EQ(item("menuItemEqualizer")->text(), qm::localized("COM_SID_EQUALIZER"));
    // A literal beside the localized comparison. If the lookup merely handed back its key, both
    // sides of the line above would still match, and this one would fail.
    EXPECT_EQ(item("menuItemEqualizer")->text(), QStringLiteral("Equalizer"));
    EXPECT_EQ(item("hubWirlessBand")->text(), qm::localized("HTS_SID_HUB_WIRELESS_BAND"));
    // The version once, as the command line gives it, bound to no key.
    const QString version = item("menuItemSoftwareVersion")->text();
    // Anchored at both ends: the label, one space, a digit, then no further space or tab. A label
    // followed by "1.2" matches, while the same text with "1.2 1.2" does not. The label is escaped
    // so that any punctuation in it is taken literally.
    const QRegularExpression once(QStringLiteral("^%1 [0-9][^ \t]*$")
                                      .arg(QRegularExpression::escape(qm::localized("COM_TV_SID_SW_VERSION_KR_QUILLMESH"))));
    EXPECT_TRUE(once.match(version).hasMatch()) << version.toStdString();
    EXPECT_TRUE(item("menuItemSoftwareVersion")->shortcut().isEmpty());
    EXPECT_TRUE(item("menuItemSoftwareVersion")->isEnabled());
    // Nobody registered the clock or the settings window here.
    EXPECT_FALSE(item("clock")->isEnabled());
    // Looked up as "Equalizer", not as the "menuItemEqualizer" whose title was read above. The two
    // names are separate keys and are used for different checks throughout these tests.
    EXPECT_FALSE(item("Equalizer")->isEnabled());
    EXPECT_TRUE(item("showOpenSourceLicenses")->isEnabled());
}

TEST_F(MainWindowMenusTest, DeviceSettingsFollowTheSpeakersPresent)
{
    build();
    // The menu is refreshed by an explicit call after each change below, so every block of checks
    // describes the state just set up and not a leftover of the previous one.
    controller->configurationSpeakerSettingsMenu();
    EXPECT_FALSE(item("menuItemClock")->isEnabled());
    EXPECT_FALSE(item("menuItemSettings")->isEnabled());
    for (const char *name : {"frontLED", "tethraOutput", "soundbarNetworkStandby", "hubWirlessBand"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    // A hub is added while there are still no speakers, which isolates its effect: hubWirlessBand
    // goes from hidden to visible with nothing else changed.
    manager.addVantor(QStringLiteral("10.0.0.9"), QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("1.0"));
    controller->configurationSpeakerSettingsMenu();
    EXPECT_TRUE(item("hubWirlessBand")->isVisible()) << "a hub shows its item without speakers";

    const auto a = arrive(2);
    const auto b = arrive(3);
    // Types 3 and 2 are present together, and all three type-dependent items must show. The test
    // doesn't tell which type brings which item.
    a->remoteDeviceInfo()->setSpeakerType(3);
    b->remoteDeviceInfo()->setSpeakerType(2);
    controller->configurationSpeakerSettingsMenu();
    EXPECT_TRUE(item("menuItemClock")->isEnabled());
    EXPECT_TRUE(item("menuItemSettings")->isEnabled());
    EXPECT_TRUE(item("frontLED")->isVisible());
    EXPECT_TRUE(item("tethraOutput")->isVisible());
    EXPECT_TRUE(item("soundbarNetworkStandby")->isVisible());

    // A surround group of a type-1 main speaker: Edit Name, no Equalizer.
    b->remoteDeviceInfo()->setSpeakerType(1);
    a->remoteDeviceInfo()->setSpeakerType(1);
    // b is added first with an empty address and its own MAC, then a with b's address and MAC.
    // That makes b the main speaker and a the member attached to it.
    auto group = groups.addSpeaker(b, QString(), b->realMacAddress(), 2);
    groups.addSpeaker(a, b->ipAddress(), b->realMacAddress(), 2);
    b->setGroupMode(2);
    manager.addItemWithGroup(group);
    // The group is handed to the manager's jobs, so they must finish before the menu is worked out
    // from the groups it holds.
    manager.waitForJobs();
    controller->hideAndShowSettingsOnGroupAndSurround();
    EXPECT_TRUE(item("menuItemEditName")->isVisible());
    EXPECT_FALSE(item("menuItemEqualizer")->isVisible());
    // Same speakers, same group, only the mode goes from 2 to 1. The Equalizer coming back
    // therefore depends on the mode and not on the speaker type.
    b->setGroupMode(1);
    controller->hideAndShowSettingsOnGroupAndSurround();
    EXPECT_TRUE(item("menuItemEqualizer")->isVisible());

    // From here on pictures are written for inspection, with no expectations. Each menu is popped
    // up and the queue pumped before drawing, then hidden so that the next one opens alone.
    window->resize(1200, 760);
    controller->settingsMenu()->popup(window->mapToGlobal(QPoint(80, 60)));
    pumpMainQueue();
    qm::test::renderToPng(controller->settingsMenu(), QStringLiteral("menu_settings"));
    controller->settingsMenu()->hide();
    controller->homeMenu()->popup(window->mapToGlobal(QPoint(20, 60)));
    pumpMainQueue();
    qm::test::renderToPng(controller->homeMenu(), QStringLiteral("menu_home"));
    controller->homeMenu()->hide();
}

TEST_F(MainWindowMenusTest, TheServicesMenuCarriesEachSourcesIdentifier)
{
    struct Row
    {
        const char *name;
        int tag;
        const char *identifier;
    };
    // The identifiers are no fixed offset from the tags: -1060 gives "0" and -1061 gives "1", but
    // -1075 gives "17". A name that isn't listed gets tag 0, whose identifier "0" equals
    // Pandora's, and a numeric name such as "42" becomes its own tag.
    for (const Row &row : {Row{"Amazon", -1056, "Amazon"}, Row{"Pandora", -1060, "0"}, Row{"Spotify", -1061, "1"},
                           Row{"Wisp Music", -1075, "17"}, Row{"SiriusXM", -1078, "22"}, Row{"Unknown", 0, "0"},
                           Row{"42", 42, "42"}}) {
        EXPECT_EQ(ZQMainWindowController::serviceTagForName(QString::fromLatin1(row.name)), row.tag) << row.name;
        // Starts from the row's tag rather than the result of the line above, so a wrong name
        // lookup doesn't also show up as a wrong identifier.
        EXPECT_EQ(ZQMainWindowController::sourceIdentifierForTag(row.tag), QString::fromLatin1(row.identifier)) << row.name;
    }

    build();
    const auto speaker = arrive(2);
    auto set = ZQSourceSet::sourceSet();
    auto pandora = std::make_shared<ZQCPMSource>(QStringLiteral("Pandora"), QStringLiteral("0"));
    // Its own identifier is "u1", yet its name leads to tag 0 and so to "0". Finding the source
    // through the tag would land on Pandora, which is why both are in the set.
    auto unknown = std::make_shared<ZQCPMSource>(QStringLiteral("Unknown"), QStringLiteral("u1"));
    for (const auto &source : {pandora, unknown, std::make_shared<ZQCPMSource>(QStringLiteral("Spotify"), QStringLiteral("1")),
                               std::make_shared<ZQCPMSource>(QStringLiteral("Wisp Music"), QStringLiteral("17")),
                               std::make_shared<ZQCPMSource>(QStringLiteral("Tidal HiFi"), QStringLiteral("21"))})
        set->insertSource(source);
    // The sources must be attached before the speaker is selected, because selection already
    // builds the services menu from them.
    speaker->setCpmSources(set);
    select(speaker);
    // Selecting built the menu already; a missing sign-in state became NO.
    controller->configureServicesSettingsMenu();
    QStringList titles;
    QAction *unknownItem = nullptr;
    // Items are collected by their displayed title, which can differ from the source name: "Wisp
    // Music" appears with a longer title and "Tidal HiFi" as "TIDAL".
    for (QAction *action : controller->servicesMenuItem()->actions()) {
        titles << action->text();
        if (action->text() == QLatin1String("Unknown"))
            unknownItem = action;
    }
    // Spotify was put into the set above, so its absence shows that the menu leaves it out and not
    // that the source was missing.
    EXPECT_FALSE(titles.contains(QStringLiteral("Spotify")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Velmora Wisp Music")));
    EXPECT_TRUE(titles.contains(QStringLiteral("TIDAL")));
    // Presence is checked apart from the value, so a stored NO can be told from a key that was
    // never written.
    EXPECT_TRUE(qm::Defaults::standard().contains(kWispSignInState));
    EXPECT_FALSE(qm::Defaults::standard().boolValue(kWispSignInState));
    ASSERT_NE(unknownItem, nullptr);
    // The item carries the ambiguous tag 0, so the tag alone can't say which source was meant.
    EXPECT_EQ(qm::ui::tag(unknownItem), 0);

    // The unlisted service reaches its own source, not Pandora's "0".
    qm::test::NotificationRecorder recorder({QString(kZQServicesMenuSettingsNotification)});
    unknownItem->trigger();
    pumpMainQueue();
    ASSERT_EQ(recorder.count(), 1);
    // Compared by address: the notification's object must be the very source inserted above, which
    // the local shared pointer keeps alive until here.
    EXPECT_EQ(recorder.records()[0].object, static_cast<const void *>(unknown.get()));
}

TEST_F(MainWindowMenusTest, DisplayAllServicesTwiceRestoresAndPostsTwice)
{
    build();
    QAction *all = item("menuItemDisplayAllServices");
    EXPECT_FALSE(all->isChecked());
    // Created before the first trigger so that both posts are caught. The count is read after
    // pumping, which also covers posts delivered through the main queue.
    qm::test::NotificationRecorder recorder({QString(kZQEnableAllCPSourcesChangedNotification)});
    all->trigger();
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kZQEnableAllCPSourcesKey));
    EXPECT_TRUE(all->isChecked());
    all->trigger();
    pumpMainQueue();
    EXPECT_FALSE(qm::Defaults::standard().boolValue(kZQEnableAllCPSourcesKey));
    EXPECT_FALSE(all->isChecked());
    // One post for each change. Returning to the initial value is a change too, so the second
    // trigger must not be skipped.
    EXPECT_EQ(recorder.count(), 2);
}

TEST_F(MainWindowMenusTest, SettingsPagesRunInTheOneModalSession)
{
    addWindows();
    build();
    auto &modal = qm::ui::ModalRunner::instance();
    item("editName")->trigger();
    // Session numbers use 0 for "none", so the assertion makes sure a session really began before
    // the number is compared with the next one.
    const quint64 first = controller->modalSession();
    ASSERT_NE(first, 0u);
    item("editName")->trigger();
    const quint64 second = controller->modalSession();
    EXPECT_EQ(made["ZQSettingsWindowDevice"], 1) << "one window reused";
    EXPECT_EQ(last["ZQSettingsWindowDevice"]->pages, (QStringList{"editName", "editName"}));
    // The window is reused but the session is not: the second trigger ends the first session and
    // begins another under a new number, while the count of built windows stays at 1.
    EXPECT_NE(second, first);
    EXPECT_FALSE(modal.hasSession(first)) << "the stored session ends before the next begins";
    EXPECT_TRUE(modal.hasSession(second));

    // Continuous playback shows its page without a session of its own.
    item("cotinuousPlayback")->trigger();
    EXPECT_EQ(controller->modalSession(), second);
    EXPECT_EQ(last["ZQSettingsWindowDevice"]->pages.last(), QStringLiteral("continuous"));

    // Closing the window ends its session and drops it.
    last["ZQSettingsWindowDevice"]->view()->close();
    pumpMainQueue();
    EXPECT_FALSE(modal.hasSession(second));
    EXPECT_EQ(controller->modalSession(), 0u);
    EXPECT_EQ(controller->settingsWindowDevice(), nullptr);
}

TEST_F(MainWindowMenusTest, SettingsPagesNotBuiltKeepTheirItemsDisabled)
{
    // With both window classes registered, a missing class is ruled out as the reason for a
    // disabled item, leaving whether the page is built.
    addWindows();
    build();
    // Pairs each item with its page number. The numbers are not continuous: 4 and 6 have no row
    // here. Spelling matters, as "frontLed" and "soundbarNetworkStandBy" differ in case from the
    // names used in the visibility test.
    const std::pair<const char *, int> items[] = {{"editName", 0},      {"Equalizer", 1},     {"frontLed", 2},
                                                  {"soundFeedback", 3}, {"cotinuousPlayback", 5}, {"networkStatus", 7},
                                                  {"tethraOutput", 8},  {"soundbarNetworkStandBy", 9},
                                                  {"termsAndCondition", 10}, {"deviceID", 11}, {"sleepTimer", 12}};
    for (const auto &[name, number] : items)
        EXPECT_EQ(item(name)->isEnabled(), ZQSettingsPages::isBuilt(number)) << name;
}

TEST_F(MainWindowMenusTest, AutoUpdateTwiceLeavesOneWindowUntilItCloses)
{
    addWindows();
    build();
    item("softwareAutoUpdate")->trigger();
    item("softwareAutoUpdate")->trigger();
    // Size and construction count are checked together: the array alone wouldn't reveal a second
    // window that was built and then replaced the first.
    EXPECT_EQ(controller->windowControllersArray().size(), 1);
    EXPECT_EQ(made["ZQSettingsWindowController"], 1);
    EXPECT_EQ(last["ZQSettingsWindowController"]->type, 4);
    controller->windowControllersArray().first()->view()->close();
    pumpMainQueue();
    EXPECT_TRUE(controller->windowControllersArray().isEmpty());
    // The closed window has left the array, so this trigger must open another. An entry left
    // behind would make the item appear to do nothing.
    item("softwareAutoUpdate")->trigger();
    EXPECT_EQ(controller->windowControllersArray().size(), 1);
}

TEST_F(MainWindowMenusTest, WithTheRadioOffOwnDialogsAreUndimmedUnlessInFullScreen)
{
    addWindows();
    build();
    // This dialog is built by the test and not by the controller, so the clean-up has to find it
    // among the application's own windows.
    auto *dialog = make<ZQWindow>();
    dialog->resize(200, 150);
    ASSERT_TRUE(showAndWait(dialog));
    // Evaluated afresh on each call. It looks at direct children of the content view, so a dim
    // view nested deeper doesn't count.
    auto dimmed = [&] { return !dialog->contentView()->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(); };
    ZQDimViewController::presentLoaderOnView(dialog->contentView());
    pumpMainQueue();
    ASSERT_TRUE(dimmed());

    // Radio on (or no Wi-Fi device): the dialogs stay as they are.
    controller->hideAllModalDialogs();
    pumpMainQueue();
    EXPECT_TRUE(dimmed());

    // In full screen a command closes nothing first.
    wifi->setPowerOn(false);
    // Not every platform honours the full-screen request, so the check below runs when the state
    // was really reached and is passed over otherwise.
    window->showFullScreen();
    pumpMainQueue();
    if (ZQUtils::isInFullScreenMode()) {
        item("editName")->trigger();
        pumpMainQueue();
        EXPECT_TRUE(dimmed());
    }
    window->showNormal();
    pumpMainQueue();
    // A window still in full screen would keep the dialog dimmed, so the last step would fail for
    // the wrong reason. The assertion stops the test before that.
    ASSERT_FALSE(ZQUtils::isInFullScreenMode());
    item("editName")->trigger();
    pumpMainQueue();
    EXPECT_FALSE(dimmed()) << "radio off: the clean-up pass un-dims own windows";
    wifi->setPowerOn(true);
}

TEST_F(MainWindowMenusTest, AFaqThatCannotBeOpenedSaysSoWithItsAddress)
{
    build();
    QWidget *host = ZQMiniPopupController::mainContentView();
    ASSERT_NE(host, nullptr);
    // No browser answers: the user reads the address in a toast and can copy it.
    QList<QUrl> asked;
    // The replacement is global and captures a local list by reference, so it has to be taken out
    // before this test returns. Returning false stands for a browser that didn't open the address.
    qm::ui::setUrlOpenerResultForTesting([&](const QUrl &url) {
        asked << url;
        return false;
    });
    struct Case
    {
        QString address;
        bool handedOver; // refused addresses never reach the browser
    };
    // The whole list is built before the loop body first writes the setting, so the first case
    // holds the address configured at the start and not one left by another case.
    for (const Case &c : {Case{qm::settings::supportFaqAddress(), true}, Case{QStringLiteral("https://example.org/help/faq"), true},
                          Case{QStringLiteral("file:///etc/passwd"), false}}) {
        SCOPED_TRACE(c.address.toStdString());
        // Toasts of the previous case would still be on the host, and the count of exactly one
        // below would then be wrong.
        qm::test::closeToastsOn(host);
        qm::Defaults::standard().setText(QString::fromLatin1(qm::settings::kSupportFaqAddressKey), c.address);
        const qsizetype before = asked.size();
        item("menuItemFAQ")->trigger();
        pumpMainQueue();
        // The file address leaves the count unchanged, yet the checks that follow still expect its
        // toast: a refused address and an unanswered one look the same to the user.
        EXPECT_EQ(asked.size(), before + (c.handedOver ? 1 : 0));
        const QStringList toasts = qm::test::toastTextsOn(host);
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts.front().contains(QUrl(c.address).toDisplayString())) << toasts.front().toStdString();
        ZQToastPopup *toast = host->findChild<ZQToastPopup *>();
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->label()->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(toast->isVisible());
    }
    qm::test::renderToPng(window, QStringLiteral("main_window_faq_not_opened"));
    qm::test::closeToastsOn(host);

    // A browser that opens it: no toast.
    qm::ui::setUrlOpenerResultForTesting([](const QUrl &) { return true; });
    qm::Defaults::standard().setText(QString::fromLatin1(qm::settings::kSupportFaqAddressKey), QStringLiteral("https://example.org/faq"));
    item("menuItemFAQ")->trigger();
    pumpMainQueue();
    EXPECT_TRUE(qm::test::toastTextsOn(host).isEmpty());
    // An empty function removes the replacement, so later tests don't run with this one's answer.
    qm::ui::setUrlOpenerResultForTesting({});
}

TEST_F(MainWindowMenusTest, TheFaqIsASettingOpenedOnlyOverTheWebAndTheLicencesAreOurPdf)
{
    build();
    QList<QUrl> opened;
    // This replacement reports no result, it just records. The list therefore shows exactly which
    // addresses got past the scheme check.
    qm::ui::setUrlOpenerForTesting([&](const QUrl &url) { opened << url; });
    item("menuItemFAQ")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(qm::settings::supportFaqAddress()));
    qm::Defaults::standard().setText(QString::fromLatin1(qm::settings::kSupportFaqAddressKey), QStringLiteral("file:///etc/passwd"));
    item("menuItemFAQ")->trigger();
    EXPECT_EQ(opened.size(), 1) << "only http and https";
    qm::Defaults::standard().setText(QString::fromLatin1(qm::settings::kSupportFaqAddressKey), QStringLiteral("https://example.org/faq"));
    item("menuItemFAQ")->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://example.org/faq")));
    qm::ui::setUrlOpenerForTesting({});

    item("showOpenSourceLicenses")->trigger();
    QWidget *licences = controller->openSourceLicenses();
    ASSERT_NE(licences, nullptr);
    EXPECT_TRUE(licences->isVisible());
    // The licences share the controller's single modal session with the settings pages, which is
    // why closeWindow() at the end is enough to put them away.
    EXPECT_EQ(controller->modalSessionWindow(), licences);
    EXPECT_TRUE(ZQMainWindowController::canShowPdf());
    auto *title = licences->findChild<QLabel *>(QStringLiteral("windowTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), qm::localized("HTS_SID_OPEN_SOURCE_LICENSES"));
    EXPECT_EQ(licences->windowTitle(), title->text()) << "the desktop lists the window by its title";
#ifdef QM_TEST_PDF
    auto *pdf = licences->findChild<QPdfView *>(QStringLiteral("pdfViewOpenSourceLicenses"));
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->document()->pageCount(), 1) << "the licences PDF of the resources";
    // As drawn: a dark title on the white window, and the page's text (drawn once the page is
    // rendered, off the main thread).
    auto inkIn = [](const QImage &shot, const QRect &area) {
        // Counts pixels darker than grey 100 on the 0 to 255 scale: black text at 0 counts, a mid
        // grey of 128 and white at 255 don't. QRect's right() and bottom() are the last pixels
        // inside, hence the inclusive loops.
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        return ink;
    };
    // Mapped to the licences window because the picture is taken of that whole window, not of the
    // label.
    const QRect titleArea(title->mapTo(licences, QPoint(0, 0)), title->size());
    // Inside the page, clear of the dark ground around it: the text lines near its top.
    QWidget *page = pdf->viewport();
    // The top 260 pixels of the viewport, cut by 30 on each side and 20 at the top. A viewport 600
    // wide gives an area of 540 by 240.
    const QRect pageArea = QRect(page->mapTo(licences, QPoint(0, 0)), QSize(page->width(), 260)).adjusted(30, 20, -30, 0);
    QImage shot;
    // Rendering finishes at an unknown time, so the window is drawn again on each try. The last
    // picture stays in shot, and if the text never appears the expectations below fail on that
    // picture.
    qm::test::pumpUntil([&] {
        shot = qm::test::renderImage(licences);
        return inkIn(shot, pageArea) > 200;
    });
    qm::test::renderToPng(licences, QStringLiteral("open_source_licenses"));
    EXPECT_GT(inkIn(shot, titleArea), 30) << "the title is drawn dark on white";
    EXPECT_GT(inkIn(shot, pageArea), 200) << "the licence text is drawn";
#endif
    controller->closeWindow();
    pumpMainQueue();
    // The pointer is still read after closing, so ending the session must hide the window without
    // destroying it by this point.
    EXPECT_FALSE(licences->isVisible());
    EXPECT_EQ(controller->modalSession(), 0u);
}

} // namespace
