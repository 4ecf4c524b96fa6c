// The 7digital browser end to end on a fake speaker: opening with a main browse of 30, Your Music
// and Store tabs (the store covering nothing), lists and errors placed by their root-tab number,
// the pages of Your Music (the playlists page for an empty "Playlists" list), the Store button's
// configured address, and the sign-in fields emptied whenever the screen shows.

#include "ui/services/ServiceBrowserFixtures.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQ7DigitalViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kSevenDigital = QStringLiteral("7digital");

// The 7digital sign-in screen as the sign-in issue registers it: its two named fields.
class SevenDigitalSignInScreen : public ZQShellComponent, public ZQRegisterSpeakerRole
{
public:
    // Nothing in this class empties the fields, so a field found empty after text was typed into
    // it was cleared from outside. The object names let code that does not know this class look
    // the fields up with Qt's findChild.
    SevenDigitalSignInScreen()
    {
        auto *screen = new QWidget;
        auto *column = new QVBoxLayout(screen);
        login = new QLineEdit;
        login->setObjectName(QStringLiteral("loginTextField"));
        password = new QLineEdit;
        password->setObjectName(QStringLiteral("passwordTextField"));
        password->setEchoMode(QLineEdit::Password);
        // The layout is installed on the screen, so adding a field makes the screen its parent and
        // owner. The raw login and password pointers are therefore valid only while the screen
        // widget lives.
        column->addWidget(login);
        column->addWidget(password);
        setView(screen);
    }
    // Keeps a plain pointer without owning it. The sign-in test compares it with the root and
    // calls through it to report a finished sign-in.
    void setDelegate(ZQRegisterSpeakerControllerDelegate *d) override { delegate = d; }
    ZQRegisterSpeakerControllerDelegate *delegate = nullptr;
    QLineEdit *login = nullptr;
    QLineEdit *password = nullptr;
};

// Fixture that holds a signed-in source and an already shown root for each test. Tests then either
// call open() to load the service or, for the signed-out case, drive the load calls themselves.
class SevenDigitalBrowserTest : public qm::test::ServiceRootWindowTest<ZQ7DigitalViewController>
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so this check stops the
        // code below from running on a half-built speaker.
        if (HasFatalFailure())
            return;
        seven = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(serviceSourceOf(speaker, ZQSourceID7digital));
        ASSERT_NE(seven, nullptr);
        seven->setSignedIn(true);
        // Set before the root is shown, so a sub-menu request at any later point gets the two
        // tabs. The ids come back in the tests: clicking Store sends 31 first in
        // SetSelectCpSubMenu, clicking Your Music sends 30.
        fake().setAnswer("GetCpSubMenu",
                         qm::test::subMenuAnswer(kSevenDigital, {"Your Music", "Store"}, {"30", "31"}));
        ASSERT_NO_FATAL_FAILURE(showRoot(seven));
        // The speaker's first burst (its current list among it) is on the fake's side before counting starts.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        // Index of the first request that belongs to the test itself. Passing it to names() leaves
        // out the set-up traffic; it has to be taken after the sends have settled, or a late
        // set-up request would be counted.
        start = fake().requests().size();
    }
    void TearDown() override
    {
        // The opener installed by a test captures that fixture and writes to its opened list, so
        // it must be dropped before the fixture is destroyed.
        qm::ui::setUrlOpenerForTesting({});
        ServiceRootWindowTest::TearDown();
    }
    // Loads the service and returns once a tab is selected and both sub-menus have arrived. The
    // list answer is set first because loading triggers the browse; the last two calls let the
    // page take in the list before a test looks at it.
    void open()
    {
        fake().setAnswer("GetCurrentRadioList", yourMusic());
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(pumpUntil([&] { return seven->submenus().size() == 2; }));
        pumpMainQueue();
        processEvents();
    }
    // The closing 2 matches the two entries. Their order matters: Collection is row 0 and
    // Playlists is row 1, the row double-clicked in the pages test.
    static std::string yourMusic()
    {
        return serviceListAnswer(kSevenDigital, "Your Music", "Your Music", true,
                                 menuEntry("0", "Collection", "collection") + menuEntry("0", "Playlists", "playlists"), 2);
    }
    // Looks the page up afresh on each call because the top of the stack changes. The result is
    // null when the top page is of another type, and it is not owned by the caller.
    ZQCPMItemViewController *musicTop()
    {
        return dynamic_cast<ZQCPMItemViewController *>(root->browserVC()->topViewController().get());
    }

    std::shared_ptr<ZQ7digitalCPMSource> seven;
    QList<QUrl> opened;
};

TEST_F(SevenDigitalBrowserTest, OpeningBrowsesThirtyItemsOfYourMusic)
{
    ASSERT_EQ(root->viewControllers().size(), 2);
    EXPECT_EQ(root->browserVC()->title(), QStringLiteral("Your Music"));
    EXPECT_EQ(root->favoritesVC()->title(), QStringLiteral("Store"));
    EXPECT_EQ(root->musicVC(), root->browserVC());
    EXPECT_EQ(root->storeVC(), root->favoritesVC());
    open();
    const QStringList sent = names(fake(), start);
    ASSERT_GE(sent.size(), 2);
    // Only the first two requests are pinned, in order; further requests may follow without
    // failing the test.
    EXPECT_EQ(sent.mid(0, 2), (QStringList{"GetCpSubMenu", "GetCurrentRadioList"}));
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "30", "0"}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ASSERT_NE(musicTop(), nullptr);
    EXPECT_EQ(musicTop()->className(), QStringLiteral("ZQ7DigitalBaseItemViewController"));
    EXPECT_EQ(musicTop()->contentItems().size(), 2);
}

TEST_F(SevenDigitalBrowserTest, StoreSelectsItsSubMenuWithoutOverlayAndYourMusicBrowsesWithIt)
{
    open();
    // Replaces the opener before the button is clicked, so the click records its address here and
    // opens no real browser.
    qm::ui::setUrlOpenerForTesting([this](const QUrl &url) { opened.append(url); });
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    // open() has already browsed once or more, so the checks below compare with this count and not
    // with zero.
    const int browses = sentCount("GetCurrentRadioList");
    clickTab(1);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view())) << "the store asks for nothing";
    EXPECT_EQ(lastValues("SetSelectCpSubMenu"), (QStringList{"31", "0", "40"}));
    // The absence of a browse proves something only after queued work has run; without these two
    // calls a late request would go unnoticed.
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), browses) << "the store sends no browse";
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("sevendigital_store"));

    // The Store button opens the configured address.
    ZQ7DigitalStoreViewController *store = root->storeVC().get();
    ASSERT_NE(store->storeButton(), nullptr);
    EXPECT_TRUE(store->storeButton()->isVisible());
    EXPECT_FALSE(store->storeLabel()->text().isEmpty());
    store->storeButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(qm::settings::sevenDigitalStoreAddress()));
    qm::Defaults::standard().setValue(QString::fromLatin1(qm::settings::kSevenDigitalStoreAddressKey),
                                      QStringLiteral("https://store.example.org/music"));
    store->storeButton()->click();
    // Removed straight after the click and before the next ASSERT, which could end the test early
    // and leave the changed address for later tests.
    qm::Defaults::standard().remove(QString::fromLatin1(qm::settings::kSevenDigitalStoreAddressKey));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://store.example.org/music")));

    clickTab(0);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    // Second selection of the test: the Store click sent the first with 31, this one sends 30. The
    // browse that follows has 0 as its middle value, where the opening browse had 30.
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", 2), (QStringList{"30", "0", "40"}));
    EXPECT_EQ(lastValues("GetCurrentRadioList", browses + 1), (QStringList{"0", "0", "0"}));
}

TEST_F(SevenDigitalBrowserTest, ListsAndErrorsGoByTheirRootTabNumber)
{
    open();
    // A Store list selects the store, which shows no list.
    seven->setRootElement(1);
    // The notification is posted without a tab number, so the number must be set on the source
    // beforehand.
    post(kCPM7DigitalRadioListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 1);
    // A search list keeps the tab and reaches the page shown.
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    fake().setAnswer("GetCurrentRadioList", std::string());
    const int lists = sentCount("GetCurrentRadioList");
    clickTab(0);
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 1));
    // Lets the work started by the click finish first, so that it cannot overwrite the list put in
    // by hand below.
    drainQueues();
    pumpMainQueue();
    // The two tabs have indexes 0 and 1, so 2 matches neither. The selection stays at 0 and the
    // single "Found" item replaces the content of the page.
    seven->setRootElement(2);
    seven->setCurrentRadioList({qm::test::serviceItem("Found", "audio", kSevenDigital)});
    seven->setCategoryRoot(true);
    post(kCPM7DigitalQueryListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 0);
    ASSERT_NE(musicTop(), nullptr);
    EXPECT_EQ(musicTop()->contentItems().size(), 1);
    // Above 2: selected nowhere, shown nowhere.
    seven->setCurrentRadioList({});
    seven->setRootElement(3);
    post(kCPM7DigitalRadioListNotification);
    // The source's list is empty by now, so a count still at 1 shows that the page was not given
    // the new list.
    EXPECT_EQ(musicTop()->contentItems().size(), 1);
    // A clock browse changes nothing.
    seven->setRootElement(1);
    // The same root number and notification selected the store at the start of this test; only the
    // added key makes the difference, and the tab stays at 0.
    post(kCPM7DigitalRadioListNotification, {{kZQCPMTuneInBrowseModeMessageKey, QStringLiteral("1")}});
    EXPECT_EQ(root->selectedTabIndex(), 0);

    // A search error with Your Music shown browses it again; with the store shown it only toasts.
    fake().setAnswer("GetCurrentRadioList", std::string());
    // The click on tab 0 added one browse to the earlier count. With lists at 1, browses is 2 and
    // the error's repeat browse is the third, the one waited for below.
    const int browses = lists + 1;
    fake().pushEvent(qm::test::serviceListErrorAnswer(kSevenDigital, "Search", "no results", QStringLiteral("QueryList")));
    ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", browses + 1));
    EXPECT_EQ(sent(fake(), "GetCurrentRadioList").last().values, (QStringList{"0", "0", "0"}));
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    fake().setAnswer("SetSelectCpSubMenu", std::string());
    clickTab(1);
    fake().pushEvent(qm::test::serviceListErrorAnswer(kSevenDigital, "Search", "again", QStringLiteral("QueryList")));
    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(root->selectedTabIndex(), 1);
    // Still the count reached by the first error, so neither the click on the store nor the second
    // error added a browse.
    EXPECT_EQ(sentCount("GetCurrentRadioList"), browses + 1);
}

TEST_F(SevenDigitalBrowserTest, YourMusicPagesAndThePlaylistsPageForAnEmptyList)
{
    struct Case
    {
        QString type; // null: an empty list
        QString name;
        QString page;
        QString nib;
    };
    const QString sub = kZQSubContentTableView;
    // The typed rows use the neutral name "x", so their page follows from the item's type alone.
    // The last two rows have no item, so there only the name can tell the playlists page from the
    // categories page.
    const Case cases[] = {
        {"radio", "x", "ZQ7DigitalCategoriesItemViewController", sub},
        {"container", "x", "ZQ7DigitalBaseItemViewController", sub},
        {"audio", "x", "ZQ7DigitalBaseItemViewController", sub},
        {"playlist", "x", "ZQ7DigitalBaseItemViewController", sub},
        {"album", "x", "ZQ7DigitalCategoriesItemViewController", sub},
        {QString(), "Playlists", "ZQ7DigitalBaseItemViewController", sub},
        {QString(), "Collection", "ZQ7DigitalCategoriesItemViewController", sub},
    };
    ZQ7DigitalMusicStackedViewController *music = root->browserVC().get();
    // Each page built in the loop is expected to send one more GetCpSubMenu, hence the step by one
    // on every pass.
    int subMenus = sentCount("GetCpSubMenu");
    for (const Case &c : cases) {
        SCOPED_TRACE((c.type + " " + c.name).toStdString());
        // The call below receives only a category name, so the list that decides the page has to
        // be on the source first.
        seven->setCurrentRadioList(c.type.isNull() ? ZQCPMSource::Items()
                                                   : ZQCPMSource::Items{qm::test::serviceItem("x", c.type, kSevenDigital)});
        // GoogleTest allows one stderr capture at a time. It is ended right after the call, before
        // any assertion that could leave the test with the capture still running.
        testing::internal::CaptureStderr();
        auto page = music->subControllerForCategoryName(c.name);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", ++subMenus));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->className(), c.page);
        EXPECT_EQ(page->nibName(), c.nib);
        // True for two of the seven rows: the "playlist" type and the empty list named
        // "Playlists". The next check works both ways, so the message must appear for these two
        // and be absent for the others.
        const bool playlists = c.type == "playlist" || c.name == "Playlists";
        EXPECT_EQ(logged.find("ZQ7DigitalPlayListsViewController is not registered") != std::string::npos, playlists);
        if (playlists) {
            EXPECT_EQ(music->PlaylistController(), page);
        }
        if (c.type == "audio") {
            EXPECT_EQ(music->trackItemController(), page);
        }
    }
    // Registered, the playlists page comes from the registry with its interface file.
    classes.add<ZQCPMItemViewController>(QStringLiteral("ZQ7DigitalPlayListsViewController"));
    seven->setCurrentRadioList({});
    auto playlists = music->subControllerForCategoryName(QStringLiteral("Playlists"));
    ASSERT_NE(playlists, nullptr);
    EXPECT_EQ(playlists->className(), QStringLiteral("ZQ7DigitalPlayListsViewController"));
    EXPECT_EQ(playlists->nibName(), QStringLiteral("ZQ7DigitalPlayListsViewController"));
    EXPECT_EQ(music->PlaylistController(), playlists);

    // On the wire: an empty "Playlists" list opened from Your Music shows the playlists page.
    open();
    fake().setAnswer("GetSelectRadioList",
                     serviceListAnswer(kSevenDigital, "Your Music", "Playlists", false, QString(), 0));
    // Row 1 is the Playlists entry of yourMusic(), and its third field, "playlists", goes out as
    // the first value of the request.
    musicTop()->doubleClickRow(1);
    EXPECT_EQ(lastValues("GetSelectRadioList"), (QStringList{"playlists", "0", "40", "0"}));
    ASSERT_TRUE(pumpUntil([&] { return root->browserVC()->viewControllers().size() == 2; }));
    EXPECT_EQ(musicTop()->className(), QStringLiteral("ZQ7DigitalPlayListsViewController"));
}

TEST_F(SevenDigitalBrowserTest, TheSignInFieldsAreEmptyEachTimeTheScreenShows)
{
    // Registered before loading, so the root can find the screen by this name when it needs one.
    classes.add<SevenDigitalSignInScreen>(QStringLiteral("ZQ7DigitalRegisterSpeakerController"));
    // Undoes the signed-in state from SetUp. The load calls are made directly because open() waits
    // for a selected tab and a full set of sub-menus.
    seven->setSignedIn(false);
    root->serviceWillLoad();
    root->serviceDidLoad();
    auto *screen = dynamic_cast<SevenDigitalSignInScreen *>(root->registerSpeakerController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->parentWidget(), root->view());
    EXPECT_EQ(screen->delegate, root.get());
    screen->login->setText(QStringLiteral("someone@example.org"));
    screen->password->setText(QStringLiteral("secret"));
    // Signed in, then signed out by the speaker: the screen comes back empty.
    fake().setAnswer("GetCurrentRadioList", yourMusic());
    // The source is marked signed in before the delegate is told, so the root finds the new state
    // when it reacts. The screen is then taken out of the window but stays alive, as the pointer
    // is used again below.
    seven->setSignedIn(true);
    screen->delegate->registerSpeakerControllerDidSignIn(screen);
    EXPECT_EQ(screen->view()->parentWidget(), nullptr);
    fake().pushEvent(qm::test::signOutAnswer(kSevenDigital));
    // The sign-out arrives as a pushed event and is handled later, so the test waits for the
    // screen to be back under the root's view before it reads the fields.
    ASSERT_TRUE(pumpUntil([&] { return screen->view()->parentWidget() == root->view(); }));
    EXPECT_EQ(screen->login->text(), QString());
    EXPECT_EQ(screen->password->text(), QString());
    // Runs what the sign-in and sign-out left in the queues while the fixture's objects still
    // exist.
    drainQueues();
    pumpMainQueue();
}

} // namespace
