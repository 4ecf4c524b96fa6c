#pragma once
// What the shell tests put in place of the parts built later: recording pane controllers, a
// recording players manager whose players have group and surround buttons, recording first-launch
// windows, a recording discovery link; and a fixture with a speakers registry whose speakers are
// fake speakers on 127.0.0.x, found as discovery would hand them over.

#include "fakes/FakeSpeaker.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSearchDeviceLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "platform/Defaults.h"
#include "platform/Reachability.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"
#include "support/ui/WidgetFixture.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// A pane controller whose view is a label with its class name.
class RecordingPane : public ZQShellComponent
{
public:
    explicit RecordingPane(const QString &name)
    {
        auto *view = new QLabel(name);
        view->setAlignment(Qt::AlignCenter);
        view->setObjectName(name);
        setView(view);
    }
};

class RecordingOtherSources : public RecordingPane, public ZQOtherMusicSourcesRole
{
public:
    using RecordingPane::RecordingPane;
    void loadContent() override { ++loads; }
    int loads = 0;
};

class RecordingGlobalSearch : public RecordingPane, public ZQGlobalSearchRole
{
public:
    using RecordingPane::RecordingPane;
    void showLoader() override { ++loaders; }
    int loaders = 0;
};

class RecordingSpeakerBar : public RecordingPane, public ZQSpeakerBarRole
{
public:
    using RecordingPane::RecordingPane;
    void removeSearchText() override { ++cleared; }
    int cleared = 0;
};

// A player with a group and a surround button.
class RecordingPlayer : public ZQShellComponent, public ZQPlayerRole
{
public:
    explicit RecordingPlayer(const QString &className)
    {
        setClassName(className);
        auto *view = new QWidget;
        view->setObjectName(className);
        auto *row = new QVBoxLayout(view);
        row->addWidget(new QLabel(className));
        m_group = new QPushButton;
        m_surround = new QPushButton;
        row->addWidget(m_group);
        row->addWidget(m_surround);
        setView(view);
    }
    void cleanUp() override { ++cleanUps; }
    void hideMorePopupOnMouseClick() override { ++morePopupHides; }
    QAbstractButton *groupBtn() override { return m_group; }
    QAbstractButton *surroundBtn() override { return m_surround; }
    int cleanUps = 0;
    int morePopupHides = 0;

private:
    QPushButton *m_group;
    QPushButton *m_surround;
};

// Records every source it is asked a player for; the player's class follows the source's kind.
class RecordingPlayersManager : public ZQShellComponent, public ZQPlayersManagerRole
{
public:
    ZQShellComponent *playerForSource(const std::shared_ptr<ZQSource> &source) override
    {
        asked.push_back(source);
        QString name = QStringLiteral("ZQNoMusicPlayerViewController");
        if (source)
            name = source->playerClass().isEmpty() ? QStringLiteral("ZQDefaultPlayerViewController") : source->playerClass();
        // The window takes the old player's view out after this call, as the real manager's
        // deferred deletion lets it: the old player stays until the manager goes.
        if (browser)
            retired.push_back(std::move(browser));
        browser = std::make_unique<RecordingPlayer>(name);
        return browser.get();
    }
    ZQShellComponent *currentPlayer() override { return mode == 0 ? browser.get() : nullptr; }
    int currentPlayerMode() const override { return mode; }
    void setCurrentPlayerMode(int value) override { mode = value; }
    void updatePlayerInfo() override { ++infoUpdates; }
    RecordingPlayer *player() const { return browser.get(); }

    std::vector<std::shared_ptr<ZQSource>> asked;
    std::unique_ptr<RecordingPlayer> browser;
    std::vector<std::unique_ptr<RecordingPlayer>> retired;
    int mode = 0;
    int infoUpdates = 0;
};

// A first-launch window: a plain top-level widget; it counts how often it was made.
class RecordingWindow : public ZQShellComponent, public ZQAppTutorialRole
{
public:
    explicit RecordingWindow(int *made)
    {
        ++*made;
        auto *window = new QWidget;
        window->resize(300, 200);
        setView(window);
    }
    void showWelcomeScreen() override { ++welcomes; }
    int welcomes = 0;
};

// The shell's table with every pane registered as a recording one.
struct RecordingShellClasses
{
    RecordingShellClasses()
    {
        for (const char *name : {ZQShellClassNames::kSourceList, ZQShellClassNames::kSourceMenu,
                                 ZQShellClassNames::kThisMacQueue, ZQShellClassNames::kServiceQueue,
                                 ZQShellClassNames::kGroupVolume}) {
            const QString className = QString::fromLatin1(name);
            registry.add(className, [className] { return std::make_unique<RecordingPane>(className); });
        }
        registry.add(QString::fromLatin1(ZQShellClassNames::kSpeakerBar),
                     [] { return std::make_unique<RecordingSpeakerBar>(QStringLiteral("ZQSpeakerBarController")); });
        registry.add(QString::fromLatin1(ZQShellClassNames::kGlobalSearch),
                     [] { return std::make_unique<RecordingGlobalSearch>(QStringLiteral("ZQGlobalSearchController")); });
        registry.add(QString::fromLatin1(ZQShellClassNames::kOtherMusicSources), [] {
            return std::make_unique<RecordingOtherSources>(QStringLiteral("ZQOtherMusicSourcesController"));
        });
    }
    void addWizard()
    {
        registry.add(QString::fromLatin1(ZQShellClassNames::kSetupWizard),
                     [this] { return std::make_unique<RecordingWindow>(&wizardsMade); });
    }
    void addTutorial()
    {
        registry.add(QString::fromLatin1(ZQShellClassNames::kAppTutorial),
                     [this] { return std::make_unique<RecordingWindow>(&tutorialsMade); });
    }

    ZQShellClassRegistry registry;
    int wizardsMade = 0;
    int tutorialsMade = 0;
};

class RecordingDiscovery : public ZQSearchDeviceLink
{
public:
    RecordingDiscovery() { ZQSearchDeviceLink::setShared(this); }
    ~RecordingDiscovery() override { ZQSearchDeviceLink::setShared(nullptr); }
    void startUPnP() override { ++starts; }
    void refreshUPnP() override { ++refreshes; }
    std::atomic<int> starts{0};
    std::atomic<int> refreshes{0};
};

// This computer's library source as the content model will give it.
class LocalSourceStandIn : public ZQLocalSourceLink
{
public:
    LocalSourceStandIn() { ZQLocalSourceLink::setShared(this); }
    ~LocalSourceStandIn() override { ZQLocalSourceLink::setShared(nullptr); }
    std::shared_ptr<ZQSource> sharedLocalSource() override { return source; }
    std::shared_ptr<ZQSource> source = std::make_shared<ZQSource>(QStringLiteral("This computer"), QStringLiteral("local"));
};

inline std::string speakerAnswer(const std::string &method, const std::string &response)
{
    return "<UIC><method>" + method + "</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"ok\">" + response + "</response></UIC>";
}

// A fake speaker at 127.0.0.<host> that answers its main information (ungrouped) and its name.
struct ShellPeer
{
    explicit ShellPeer(int host) : ip("127.0.0." + std::to_string(host)), name("Room " + std::to_string(host))
    {
        fake.setAnswer("GetMainInfo", speakerAnswer("MainInfo", "<party>off</party><groupmode>aasync</groupmode>"
                                                                "<spkmacaddr>AA:00:00:00:00:0" + std::to_string(host % 10)
                                                                + "</spkmacaddr><grouptype>N</grouptype>"));
        fake.setAnswer("GetSpkName", speakerAnswer("SpkName", "<spkname>" + name + "</spkname>"));
    }
    std::string ip;
    std::string name;
    FakeSpeaker fake;
};

// A registry over fake speakers, the network reachable unless a test says otherwise, discovery
// and this computer's library standing in.
class ShellSpeakersTest : public WidgetTest
{
protected:
    ShellSpeakersTest()
    {
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        WifiInterface::setCurrent(wifi);
        Reachability::setOverride([this] { return reachable.load(); });
    }
    ~ShellSpeakersTest() override
    {
        Reachability::setOverride(nullptr);
        WifiInterface::setCurrent(nullptr);
    }
    // The application's main window, of `size`, set up as it is and given to `controller`; not
    // shown yet.
    ZQWindow *mainWindowFor(ZQMainWindowController &controller, QSize size = QSize(1200, 760))
    {
        auto *window = make<ZQWindow>();
        window->setWindowTitle(QStringLiteral("Quillmesh"));
        window->resize(size);
        window->customize();
        controller.setWindow(window);
        return window;
    }
    void TearDown() override
    {
        for (const auto &speaker : manager.speakersList())
            speaker->closeSocket();
        drainQueues();
        WidgetTest::TearDown();
    }

    // A fake speaker handed to the registry as discovery would; waits until it is connected and
    // listed with its name.
    std::shared_ptr<ZQSpeaker> arrive(int host)
    {
        peers.emplace_back(host);
        ShellPeer &peer = peers.back();
        EXPECT_TRUE(peer.fake.start(peer.ip));
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QString::fromStdString(peer.ip));
        info->setSpeakerType(1);
        auto speaker = ZQSpeaker::speakerWithInfo(info);
        speaker->clientSocket()->setPort(peer.fake.port());
        speaker->clientSocket()->clientSocket().SetConnectWait(std::chrono::seconds(3));
        manager.speakerDiscovered(speaker);
        EXPECT_TRUE(pumpUntil([&] { return speaker->name() == QString::fromStdString(peer.name); },
                              std::chrono::seconds(15)));
        EXPECT_TRUE(peer.fake.waitForCommand("GetDmsList"));
        pumpMainQueue();
        return speaker;
    }
    FakeSpeaker &fakeOf(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        for (ShellPeer &peer : peers)
            if (QString::fromStdString(peer.ip) == speaker->ipAddress())
                return peer.fake;
        return peers.front().fake;
    }
    // Commands of one name the fake has received so far.
    static int commandsNamed(const FakeSpeaker &fake, const std::string &name)
    {
        int count = 0;
        for (const auto &request : fake.requests())
            count += request.name == name ? 1 : 0;
        return count;
    }
    // Names of the commands the fake decoded, in order, from `from` on.
    static QStringList names(const FakeSpeaker &fake, size_t from = 0)
    {
        QStringList out;
        const auto requests = fake.requests();
        for (size_t i = from; i < requests.size(); ++i)
            out << QString::fromStdString(requests[i].name);
        return out;
    }
    // Sends a marker command and waits for it: sends on one connection keep their order, so
    // every command sent to `target` before it has arrived then. The queues run empty first, so
    // that a send still waiting in a block goes out before the marker.
    void settleSends(const std::shared_ptr<ZQSpeaker> &target)
    {
        drainQueues();
        FakeSpeaker &fake = fakeOf(target);
        const int before = commandsNamed(fake, "GetVolume");
        target->performActionWithTemplateAndParams(kUICGetVolume);
        EXPECT_TRUE(pumpUntil([&] { return commandsNamed(fake, "GetVolume") > before; }));
        pumpMainQueue();
    }
    // settleSends for every connected speaker: what the test did has reached the fakes, so that
    // a check that something was not sent is not early.
    void settleAllSends()
    {
        for (const auto &speaker : manager.speakersList())
            if (speaker->isConnected())
                settleSends(speaker);
    }
    void select(const std::shared_ptr<ZQMixedSpeakerListItem> &entry)
    {
        manager.setSelectedSpeakerListItem(entry);
        pumpUntil([&] { return manager.selectedZQSpeaker() == (entry ? entry->speaker() : nullptr); });
        pumpMainQueue();
    }
    void select(const std::shared_ptr<ZQSpeaker> &speaker) { select(ZQMixedSpeakerListItem::initWithSpeaker(speaker)); }

    std::atomic<bool> reachable{true};
    std::shared_ptr<FakeWifiInterface> wifi = std::make_shared<FakeWifiInterface>();
    Defaults::TestScope defaults;
    RecordingDiscovery discovery;
    LocalSourceStandIn local;
    std::deque<ShellPeer> peers; // outlive the registry: its connections close first
    ZQSpeakersManager manager{true};
    ZQGroupsManager groups{manager};
};

// A main window controller with recording panes and players over the fake-speaker registry.
class MainWindowTestBase : public ShellSpeakersTest
{
protected:
    void build()
    {
        controller = std::make_unique<ZQMainWindowController>(manager, &players, classes.registry);
        controller->setSettingsModuleLoader([this] { ++settingsModuleLoads; });
        window = mainWindowFor(*controller);
        ASSERT_TRUE(showAndWait(window));
        pumpMainQueue();
    }
    void TearDown() override
    {
        controller.reset();
        ShellSpeakersTest::TearDown();
    }
    void post(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker = nullptr, const QVariantMap &info = {})
    {
        NotificationCenter::defaultCenter().post(name, std::dynamic_pointer_cast<void>(speaker), info);
        pumpMainQueue();
    }

    RecordingShellClasses classes;
    RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    ZQWindow *window = nullptr;
    int settingsModuleLoads = 0;
};

} // namespace qm::test
