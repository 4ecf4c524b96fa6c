// The Pandora browser end to end: the Pandora source of a fake speaker, its answers parsed by the
// real handlers, commands decoded on the fake's side; first with recording stacks registered
// under the Pandora stack names, then with the stand-ins. Opening, where lists and searches land,
// the error table, the tab change, station changes and the "Long Play" message.

#include "ui/services/ServiceFixtures.h"

#include "support/ui/RenderToPng.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "ui/platform/ModalOverlay.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/signin/SignInFixtures.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

using qm::test::drainQueues;
using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kPandora = QStringLiteral("Pandora");

const char kPandoraStillThereFailure[] =
    "<CPM><method>PlaybackStatus</method><version>1.0</version><response result=\"ng\">"
    "<cpname>Pandora</cpname><playbacktimeout>Are you still there?</playbacktimeout>"
    "<errmessage>t</errmessage></response></CPM>";

QString pandoraStations(int count)
{
    QString entries;
    for (int i = 0; i < count; ++i)
        entries += menuEntry(QStringLiteral("2"), QStringLiteral("Station %1").arg(i), QStringLiteral("p%1").arg(i),
                             QStringLiteral("<mediaid>pm%1</mediaid>").arg(i));
    return entries;
}

// A stack under a Pandora stack name, counting what the root asks of it.
class PandoraRecordingStack : public ZQCPMStackedViewController,
                              public ZQCPMStackeViewControllerProtocol,
                              public ZQPageSpeakerUpdating,
                              public ZQPandoraStationsStackRole,
                              public ZQPandoraCreateStationStackRole
{
public:
    PandoraRecordingStack()
    {
        setDelegate(this);
        auto page = std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQContentTableView));
        page->setDelegate(this);
        setBrowserList(page);
    }
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &) override
    {
        return std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQSubContentTableView));
    }
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &) override { ++updates; }
    void updateSortState() override { ++sorts; }
    void backPressed() override { ++backs; }
    int updates = 0, sorts = 0, backs = 0;
};

class PandoraBrowserTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSourceOf(speaker, ZQSourceIDPandora));
        ASSERT_NE(pandora, nullptr);
        pandora->setSignedIn(true);
        fake().setAnswer("GetCpSubMenu", qm::test::subMenuAnswer(kPandora, {"Stations", "Create Station"}, {"40", "41"}));
        players = std::make_unique<ZQPlayersManager>(&classes);
        writeErrorTable();
        window = make<QWidget>();
        window->resize(900, 560);
        drainQueues();
        start = fake().requests().size();
    }
    void TearDown() override
    {
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        players.reset();
        ServiceSpeakerTest::TearDown();
    }
    void writeErrorTable()
    {
        const QString path = tables.filePath(QStringLiteral("PandoraErrorCodes.plist"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                   "<key>1005</key><dict><key>comment</key><string>Too many</string></dict>"
                   "<key>1006</key><dict><key>comment</key><string>Station &lt;b&gt;list&lt;/b&gt; is full</string></dict>"
                   "<key>12</key><dict><key>comment</key><string></string></dict></dict></plist>");
        file.close();
        players->setPandoraErrorCodesPath(path);
    }
    void makeRoot(bool recording)
    {
        if (recording) {
            classes.add<PandoraRecordingStack>(QStringLiteral("ZQPandoraStationsStackedViewController"));
            classes.add<PandoraRecordingStack>(QStringLiteral("ZQPandoraSearchStackedViewController"));
        }
        root = std::make_unique<ZQPandoraViewController>(&classes);
        root->initWithDefaultNib();
        root->setSource(pandora);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root->view());
        ASSERT_TRUE(showAndWait(window));
    }
    void open(int stations)
    {
        fake().setAnswer("GetCurrentRadioList",
                         serviceListAnswer(kPandora, "Pandora", "Pandora", true, pandoraStations(stations), stations));
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() >= 0; }));
        ASSERT_TRUE(pumpUntil([&] { return pandora->submenus().size() == 2; }));
        drainQueues();
        pumpMainQueue();
        processEvents();
    }
    PandoraRecordingStack *recording(int tab) { return dynamic_cast<PandoraRecordingStack *>(root->stackAt(tab).get()); }
    QString toastText()
    {
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                return toast->label()->text();
        return {};
    }
    void clearToasts()
    {
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            delete toast;
    }
    QList<qm::ui::ModalOverlay *> overlays()
    {
        QList<qm::ui::ModalOverlay *> shown;
        for (auto *overlay : window->findChildren<qm::ui::ModalOverlay *>())
            if (!overlay->isDismissed())
                shown << overlay;
        return shown;
    }

    ZQShellClassRegistry classes;
    QTemporaryDir tables;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQPandoraCPMSource> pandora;
    QWidget *window = nullptr;
    std::unique_ptr<ZQPandoraViewController> root;
    size_t start = 0;
};

TEST_F(PandoraBrowserTest, OpeningAsksTwiceForTheSubMenusAndStationsLandInStations)
{
    makeRoot(true);
    ASSERT_NE(recording(0), nullptr);
    ASSERT_NE(recording(1), nullptr);
    open(3);
    const QStringList sent = names(fake(), start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_EQ(root->selectedTabIndex(), 0);

    // A later update asks only for the sub-menus.
    const int subMenus = sentCount("GetCpSubMenu");
    const int firstLists = sentCount("GetCurrentRadioList");
    root->update();
    EXPECT_TRUE(waitSent(fake(), "GetCpSubMenu", subMenus + 1));
    drainQueues();
    EXPECT_EQ(sentCount("GetCurrentRadioList"), firstLists);

    // Search results with Stations shown change nothing.
    pandora->setRootElement(1);
    post(kCPMPandoraQueryListNotification);
    EXPECT_EQ(root->selectedTabIndex(), 0);

    // An empty list goes to Create Station.
    fake().pushEvent(serviceListAnswer(kPandora, "Pandora", "Pandora", true, QString(), 0));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));

    // A created station re-reads the list with the overlay on the tab.
    const int lists = sentCount("GetCurrentRadioList");
    fake().setAnswer("GetCurrentRadioList", std::string());
    post(kCPMCreateStationStatusNotification);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->stackAt(1)->view()));
    EXPECT_EQ(lastValues("GetCurrentRadioList", lists + 1), (QStringList{"0", "40", ""}));
    post(kCPMDeleteStationStatusNotification);
    EXPECT_TRUE(waitSent(fake(), "GetCurrentRadioList", lists + 2));
}

TEST_F(PandoraBrowserTest, PickingCreateStationSelectsEntryOneWithoutTheRootOverlayAndGoesBack)
{
    makeRoot(true);
    open(2);
    ZQLoaderView::removeLoaderFromView(root->view());
    const int selects = sentCount("SetSelectCpSubMenu");
    root->tabBarController()->selectViewControllerWithIndex(1);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    EXPECT_EQ(recording(1)->backs, 1);
    EXPECT_EQ(lastValues("SetSelectCpSubMenu", selects + 1), (QStringList{"41", "0", "40"}));
    // Back to Stations: the overlay covers the root.
    root->tabBarController()->selectViewControllerWithIndex(0);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(root->view()));
    EXPECT_EQ(recording(1)->backs, 1);
}

TEST_F(PandoraBrowserTest, ErrorsToastTheTableTextAndMoveByTheirRoot)
{
    makeRoot(true);
    open(2);
    const struct
    {
        QVariantMap info;
        QString text;
    } cases[] = {
        {{{kZQErrorCodeKey, "1005"}, {kZQErrorMessageKey, "raw"}},
         QStringLiteral("Station limit has been reached. Please delete some stations in order to add more.")},
        {{{kZQErrorCodeKey, "1006"}, {kZQErrorMessageKey, "raw"}}, QStringLiteral("Station <b>list</b> is full")},
        {{{kZQErrorCodeKey, "12"}, {kZQErrorMessageKey, "raw 12"}}, QStringLiteral("raw 12")},
        {{{kZQErrorCodeKey, "999"}, {kZQErrorMessageKey, "raw 999"}}, QStringLiteral("raw 999")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        clearToasts();
        post(kCPMCreateStationStatusErrorNotification, c.info);
        EXPECT_EQ(toastText(), c.text);
    }
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        EXPECT_EQ(toast->label()->textFormat(), Qt::PlainText);

    // By root: 0 refreshes the sort, 2 has the shown tab read again, the empty list goes to tab 1.
    pandora->setRootElement(0);
    const int sorts = recording(0)->sorts;
    post(kCPMPandoraRadioListErrorNotification, {{kZQErrorMessageKey, "down"}});
    EXPECT_EQ(recording(0)->sorts, sorts + 1);
    EXPECT_EQ(root->selectedTabIndex(), 0);
    post(kCPMPandoraRadioListErrorNotification, {{kZQErrorMessageKey, "Current menu list is empty."}});
    EXPECT_EQ(root->selectedTabIndex(), 1);
    EXPECT_EQ(recording(0)->sorts, sorts + 1);
    pandora->setRootElement(2);
    post(kCPMGenreStationsErrorNotification, {{kZQErrorMessageKey, "down"}});
    EXPECT_EQ(root->selectedTabIndex(), 1) << "2 names no tab";
    EXPECT_EQ(recording(1)->updates, 1);
    // A service-selection error only toasts.
    clearToasts();
    post(kCPMCpSelectedErrorNotification, {{kZQErrorMessageKey, "not now"}});
    EXPECT_EQ(toastText(), QStringLiteral("not now"));
}

// Signed out, the root shows the sign-in screen; a refused password is told once, by the root's
// toast, with the screen's Sign in enabled again and no alert on top.
TEST_F(PandoraBrowserTest, ARefusedSignInUnderTheRootIsToldOnce)
{
    registerSignInClasses(classes);
    pandora->setSignedIn(false);
    makeRoot(false);
    root->serviceWillLoad();
    root->serviceDidLoad();
    ASSERT_TRUE(pumpUntil([&] { return root->registerSpeakerController() && root->registerSpeakerController()->view()
                                       && root->registerSpeakerController()->view()->isVisible(); }));
    clearToasts();
    const auto alert = qm::test::catchAlert([&] {
        post(kCPMPandoraSignInErrorNotification, {{kZQErrorCodeKey, "999"}, {kZQErrorMessageKey, "Wrong password"}});
    });
    EXPECT_FALSE(alert.shown);
    EXPECT_EQ(toastText(), QStringLiteral("Wrong password"));
    EXPECT_EQ(window->findChildren<ZQToastPopup *>().size(), 1);
}

TEST_F(PandoraBrowserTest, TheStandInsListTheCurrentList)
{
    makeRoot(false);
    ASSERT_EQ(root->viewControllers().size(), 2);
    auto *stations = dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(0).get());
    auto *create = dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(1).get());
    ASSERT_NE(stations, nullptr);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(stations->title(), QStringLiteral("Stations"));
    EXPECT_EQ(create->title(), QStringLiteral("Create Station"));
    open(4);
    const QStringList sent = names(fake(), start);
    EXPECT_EQ(sent.count("GetCpSubMenu"), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(lastValues("GetCurrentRadioList"), (QStringList{"0", "40", ""}));
    EXPECT_EQ(root->selectedTabIndex(), 0);
    EXPECT_EQ(stations->browserList()->contentItems().size(), 4);
    qm::test::renderToPng(window, QStringLiteral("pandora_stations_tab"));
    fake().pushEvent(serviceListAnswer(kPandora, "Pandora", "Pandora", true, QString(), 0));
    ASSERT_TRUE(pumpUntil([&] { return root->selectedTabIndex() == 1; }));
}

TEST_F(PandoraBrowserTest, AreYouStillThereShowsLongPlayOnceAndOKClosesIt)
{
    makeRoot(true);
    ZQMiniPopupController::setApplicationMainWindow(window);
    open(2);
    fake().pushEvent(kPandoraStillThereFailure);
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != nullptr; }));
    processEvents();
    ZQPopupTextInfoViewController *info = root->longPlayInfoViewController();
    EXPECT_EQ(info->titleTextField()->text(), QStringLiteral("Long Play"));
    EXPECT_EQ(info->descTextField()->text(), QStringLiteral("Are you still there?"));
    EXPECT_EQ(info->descTextField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(overlays().size(), 1);
    // Once it has slid in, the message shows its title on the window.
    QTest::qWait(qm::ui::ModalOverlay::kAnimationMs + 150);
    ASSERT_TRUE(info->view()->isVisible());
    EXPECT_TRUE(window->rect().contains(info->titleTextField()->mapTo(window, info->titleTextField()->rect().center())));
    qm::test::renderToPng(window, QStringLiteral("pandora_long_play"));
    // The title is drawn: dark letters on its light bar, over the dark browser.
    const QImage shot = qm::test::renderImage(window);
    const QRect titleRect(info->titleTextField()->mapTo(window, QPoint(0, 0)), info->titleTextField()->size());
    int light = 0, dark = 0;
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y)
        for (int x = titleRect.left(); x <= titleRect.right(); ++x) {
            const int l = shot.pixelColor(x, y).lightness();
            light += l > 180;
            dark += l < 90;
        }
    EXPECT_GT(light, titleRect.width() * titleRect.height() / 2) << "the title bar";
    EXPECT_GT(dark, 20) << "the letters of \"Long Play\"";
    EXPECT_LT(shot.pixelColor(window->width() - 5, window->height() - 5).lightness(), 90) << "the browser behind";

    fake().pushEvent(kPandoraStillThereFailure);
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != info; }));
    processEvents();
    EXPECT_EQ(overlays().size(), 1) << "the first message went";
    // No current player: OK only closes it.
    root->longPlayInfoViewController()->okButton()->click();
    processEvents();
    EXPECT_EQ(overlays().size(), 0);
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

TEST_F(PandoraBrowserTest, LongPlayOKResumesTheCurrentPlayersItemOnTheSpeaker)
{
    classes.add<ZQPandoraPlayerViewController>(QStringLiteral("ZQPandoraPlayerViewController"));
    makeRoot(true);
    ZQMiniPopupController::setApplicationMainWindow(window);
    open(2);
    // The speaker plays a Pandora station; the players manager shows the Pandora player for it.
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    auto item = song(QStringLiteral("pm0"), QStringLiteral("Station 0"), QStringLiteral("Band"));
    item->setCpname(ZQSourceNamePandora);
    item->setPlaybackStatus(0);
    speaker->mixedMusicItem()->setMusicItem(item);
    auto *player = dynamic_cast<ZQPandoraPlayerViewController *>(players->playerForSource(pandora));
    ASSERT_NE(player, nullptr);
    players->updatePlayerInfo();
    ASSERT_EQ(player->currentMusicItem(), item);
    ASSERT_EQ(players->currentPlayer(), player);
    drainQueues();

    auto playCommands = [&] {
        QList<qm::test::SentCommand> out;
        for (const auto &command : sent(fake(), "SetPlaybackControl"))
            if (command.family == QLatin1String("CPM"))
                out.append(command);
        return out;
    };
    const auto before = playCommands().size();
    fake().pushEvent(kPandoraStillThereFailure);
    ASSERT_TRUE(pumpUntil([&] { return root->longPlayInfoViewController() != nullptr; }));
    processEvents();
    EXPECT_EQ(playCommands().size(), before) << "the message alone sends nothing";
    // Whatever the item's status meanwhile (here playing, whose button sends pause), OK sets 2
    // and so sends play; the speaker then marks the item as waiting for it (5).
    item->setPlaybackStatus(0);
    root->longPlayInfoViewController()->okButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return playCommands().size() == before + 1; }));
    EXPECT_EQ(playCommands().last().values, QStringList{QStringLiteral("play")});
    EXPECT_EQ(item->playbackStatus(), 5);
    processEvents();
    EXPECT_EQ(overlays().size(), 0);
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

} // namespace
