// The source list and the browser area over fake speakers: the rows as a function of the speaker's
// services, network and inputs; what a click sends and announces; the browsing controllers it
// keeps; how the browser area follows choices, the speaker and the set of controllers; the
// sign-in window's sessions.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQOtherSourcesLink.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQSourceListCells.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QCursor>

namespace {

using Row = ZQSourceListViewController::Row;
using Kind = ZQSourceListViewController::Row::Kind;

// The signed-in flag is set here after the source is generated, so a caller that leaves it out
// gets a source explicitly marked as signed out. The row rules depend on this flag for services
// other than TuneIn and Amazon.
std::shared_ptr<ZQCPMSource> service(const QString &id, const QString &name, bool signedIn = false)
{
    auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(id, name, false);
    source->setSignedIn(signedIn);
    return source;
}

// A browsing controller that counts what the browser area asks of it.
class RecordingBrowser : public ZQServiceViewController
{
public:
    // `made` is incremented on construction and not stored, so a test can tell a new controller
    // from a reused one by the count alone. The name is used both as the label's text and as its
    // object name.
    explicit RecordingBrowser(QString name, int *made) : m_name(std::move(name))
    {
        ++*made;
        auto *label = new QLabel(m_name);
        label->setObjectName(m_name);
        setView(label);
    }
    // Keeps the label as its view.
    void loadView() override {}
    void serviceWillLoad() override { ++willLoads; }
    void serviceDidLoad() override { ++didLoads; }
    // Keeps the source it was asked to open, so a test can check which server the browser was sent
    // to. A null `jumpedTo` means the jump was not requested.
    void jumpFromDeviceListTofolderStructure(const std::shared_ptr<ZQSource> &source) override { jumpedTo = source; }
    int willLoads = 0;
    int didLoads = 0;
    std::shared_ptr<ZQSource> jumpedTo;

private:
    QString m_name;
};

// Installs itself as the shared link while it lives and clears the link when destroyed. Two at
// once would break this: the second replaces the first, and whichever is destroyed first leaves no
// shared link. The default count is above zero, so the other-sources row can appear.
class StaticOtherSources : public ZQOtherSourcesLink
{
public:
    StaticOtherSources() { ZQOtherSourcesLink::setShared(this); }
    ~StaticOtherSources() override { ZQOtherSourcesLink::setShared(nullptr); }
    long getSpeakerOtherSourcesCount() override { return count; }
    long count = 3;
};

// A sign-in window that records its delegate and shows a plain window.
class RecordingSignIn : public ZQShellComponent, public ZQSignInOutWindowRole
{
public:
    RecordingSignIn()
    {
        auto *window = new QWidget;
        window->resize(200, 100);
        setView(window);
    }
    // The popup is created without a parent and is not passed to setView, so it has to be deleted
    // here. Deleting null is harmless when no popup was drawn.
    ~RecordingSignIn() override { delete popup; }
    void setSourceAndSpeaker(const std::shared_ptr<ZQSource> &value, const std::shared_ptr<ZQSpeaker> &who) override
    {
        source = value;
        speaker = who;
    }
    void setDelegate(ZQSignInOutWindowDelegate *value) override { delegate = value; }
    // Counts each request but creates the widget just once. The popup pointer therefore stays the
    // same across calls, and a test can compare it with the runner's modal window.
    void drawMiniPopup() override
    {
        ++popups;
        if (!popup)
            popup = new QWidget;
    }
    QWidget *minipopupwindowobj() override { return popup; }
    std::shared_ptr<ZQSource> source;
    std::shared_ptr<ZQSpeaker> speaker;
    // Not owned. The sign-in test calls back through this pointer to play the part of the window's
    // buttons.
    ZQSignInOutWindowDelegate *delegate = nullptr;
    QWidget *popup = nullptr;
    int popups = 0;
};

} // namespace

// Works on plain inputs, with no speaker or view. The same `in` is changed step by step, so each
// block starts from the values the previous one left; for example, the list stays expanded after
// the second block.
TEST(SourceListRows, FollowTheServicesTheNetworkAndTheInputs)
{
    const auto tuneIn = service(ZQSourceIDTuneIn, ZQSourceNameTuneIn);
    const auto amazon = service(ZQSourceIDAmazon, ZQSourceNameAmazon);
    const auto deezer = service(ZQSourceIDDeezer, ZQSourceNameDeezer);
    const auto spotify = service(ZQSourceIDSpotify, QStringLiteral("Spotify"), true);
    const auto local = std::make_shared<ZQSource>(QStringLiteral("host"), QStringLiteral("uuid:mine"));
    // Has the same identifier as `local`, while `nas` has another. This pair is what lets the
    // expected rows show that the speaker list drops one server and keeps the other.
    const auto own = std::make_shared<ZQDMSSource>(QStringLiteral("host"), QStringLiteral("uuid:mine"));
    const auto nas = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));

    ZQSourceListViewController::RowInputs in;
    // Deezer stands between TuneIn and Amazon and is not signed in. Its place shows both that
    // collapsing removes it and that expanding puts it back in input order instead of at the end.
    in.services = {tuneIn, deezer, amazon, spotify};
    in.cpListLoaded = true;
    in.networkReachable = true;
    in.localSource = local;
    in.mediaServers = {nas, own};
    in.otherSourcesCount = 2;

    const QString header = qm::localized("PC_APP_MUSIC_SERVICES");
    const QString nearby = qm::localized("COM_NEARBY_DEVICES_KR_MULTI");
    const QString other = qm::localized("HTS_SID_OTHER_MUSIC_SOURCES");
    // Starts at a value that is neither a row index nor the -1 used for no More row, so the later
    // checks prove that the call wrote it.
    int more = -2;
    // Collapsed: signed-in services plus TuneIn and Amazon; This Mac first; our own server left out.
    const auto collapsed = ZQSourceListViewController::rowsFor(in, &more);
    const QList<Row> expectCollapsed{{Kind::Header, header, nullptr},    {Kind::Source, {}, tuneIn},
                                     {Kind::Source, {}, amazon},         {Kind::Source, {}, spotify},
                                     {Kind::More, qm::localized("COM_SID_VOICE_MORE"), nullptr},
                                     {Kind::Header, nearby, nullptr},    {Kind::Source, {}, local},
                                     {Kind::Source, {}, nas},            {Kind::OtherSources, other, nullptr}};
    EXPECT_EQ(collapsed, expectCollapsed);
    // The index counts the header: header 0, TuneIn 1, Amazon 2, Spotify 3, More 4.
    EXPECT_EQ(more, 4);

    in.expanded = true;
    const auto expanded = ZQSourceListViewController::rowsFor(in, &more);
    // Must be an assertion that stops the test, because the lines below index up to row 5.
    ASSERT_GE(expanded.size(), 6);
    // Expanded order is header 0, TuneIn 1, Deezer 2, Amazon 3, Spotify 4 and the More row at 5,
    // now carrying the close text.
    EXPECT_EQ(expanded[2].source, deezer);
    EXPECT_EQ(expanded[5], (Row{Kind::More, qm::localized("COM_SID_CLOSE"), nullptr}));
    EXPECT_EQ(more, 5);

    // No provider list yet: no services section and no More row.
    in.cpListLoaded = false;
    const auto noList = ZQSourceListViewController::rowsFor(in, &more);
    EXPECT_EQ(more, -1);
    ASSERT_FALSE(noList.isEmpty());
    // With the services section gone, the nearby header moves up to row 0 and this computer to row
    // 1.
    EXPECT_EQ(noList.front(), (Row{Kind::Header, nearby, nullptr}));
    EXPECT_EQ(noList[1].source, local);

    // No network: neither nearby devices nor the other-sources row.
    in.cpListLoaded = true;
    in.networkReachable = false;
    const auto offline = ZQSourceListViewController::rowsFor(in, &more);
    // Header rows have a null source and service rows have empty text, so each row can be put
    // through all three comparisons whatever its kind.
    for (const Row &row : offline) {
        EXPECT_NE(row.kind, Kind::OtherSources);
        EXPECT_NE(row.source, local);
        EXPECT_NE(row.text, nearby);
    }
    // No inputs: no other-sources row.
    in.networkReachable = true;
    in.otherSourcesCount = 0;
    // The index pointer can be left out when the caller does not need the More row. Nearby rows
    // are back because the network is reachable again, so there is a last row to look at.
    EXPECT_NE(ZQSourceListViewController::rowsFor(in).back().kind, Kind::OtherSources);

    // The name shown can differ from the service's own: a longer name may be shortened, as here,
    // or extended, as in the next two cases. Deezer shows that a name without a special rule
    // passes through unchanged.
    EXPECT_EQ(ZQSourceListViewController::displayNameForService(QStringLiteral("Tidal HiFi")), "TIDAL");
    EXPECT_EQ(ZQSourceListViewController::displayNameForService(QStringLiteral("Wisp Music")), "Velmora Wisp Music");
    EXPECT_EQ(ZQSourceListViewController::displayNameForService(QStringLiteral("Amazon")), "Amazon Music");
    EXPECT_EQ(ZQSourceListViewController::displayNameForService(QStringLiteral("Deezer")), "Deezer");
    // Text and source are left empty, so the height has to come from the kind alone.
    EXPECT_EQ(ZQSourceListViewController::heightForRow({Kind::More, {}, nullptr}), 40);
    EXPECT_EQ(ZQSourceListViewController::heightForRow({Kind::Header, {}, nullptr}), 42);
    EXPECT_EQ(ZQSourceListViewController::heightForRow({Kind::Source, {}, nullptr}), 40);
    EXPECT_EQ(ZQSourceListViewController::heightForRow({Kind::OtherSources, {}, nullptr}), 80);
}

namespace qm::test {

// Owns the class registry and the counters that controllers use through pointers. Lists and menus
// are locals of the test bodies, so they are destroyed before these members.
class SourceListTest : public ShellSpeakersTest
{
protected:
    SourceListTest()
    {
        // Every browsing class a source names is registered, with the two of the browser area.
        for (const QString &name : {QStringLiteral("ZQServiceViewController"), QStringLiteral("ZQTuneInViewController"),
                                    QStringLiteral("ZQAmazonViewController"), QStringLiteral("ZQDeezerViewController"),
                                    QStringLiteral("ZQMyMacViewController"), QStringLiteral("ZQDevicesViewController")})
            addBrowser(name);
    }
    void addBrowser(const QString &name)
    {
        // The factory captures `this` and passes the address of a map entry. Indexing creates the
        // counter at zero on first use, and std::map keeps entries in place as others are added,
        // so the address stays valid. `lastMade` is a plain observer of the newest browser and
        // does not keep it alive.
        classes.add(name, [this, name] {
            auto made = std::make_unique<RecordingBrowser>(name, &browsersMade[name]);
            lastMade[name] = made.get();
            return made;
        });
    }
    // A speaker with TuneIn, Amazon and Deezer (not signed in) and one other media server.
    std::shared_ptr<ZQSpeaker> speakerWithServices()
    {
        auto speaker = arrive(11);
        // Only Deezer is passed in. The tests still look up TuneIn and Amazon on this speaker, so
        // those two must be present without being listed here.
        speaker->updateSources({service(ZQSourceIDDeezer, ZQSourceNameDeezer)});
        // A service may name a root class the constructor did not register. Adding the absent ones
        // lets the registry make a recording browser for each service of this speaker.
        for (const auto &source : speaker->cpmSourceList())
            if (auto root = source->rootControllerClass(); !classes.contains(root))
                addBrowser(root);
        auto servers = ZQSourceSet::sourceSet();
        nas = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));
        servers->insertSource(nas);
        speaker->setDmsSources(servers);
        // On Wi-Fi a service click needs no input switch. Tests of the switch override this before
        // they make the list.
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
        // Selection comes last, when services, media servers and input are already in place.
        select(speaker);
        return speaker;
    }
    // Asking for the view makes it exist before it is sized, and pumping runs work queued on the
    // main queue, so callers can read the rows straight away. The caller owns the list.
    std::unique_ptr<ZQSourceListViewController> makeList()
    {
        auto list = std::make_unique<ZQSourceListViewController>(&classes);
        list->view()->resize(232, 600);
        pumpMainQueue();
        return list;
    }
    // Finds a row by its source's identifier. Headers, More and other-sources rows have no source
    // and are skipped. Returns -1 when nothing matches. Indexes shift when the list expands, so
    // callers look them up again after such a change.
    int rowOf(const ZQSourceListViewController &list, const QString &identifier) const
    {
        const auto &rows = list.sourceArray();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].source && rows[i].source->identifier() == identifier)
                return i;
        return -1;
    }
    // Goes through all requests the fake has received so far, in order, and skips those that do
    // not parse as commands. Results are cumulative, so waiting for a count means counting from
    // the start of the test.
    std::vector<SentCommand> sent(FakeSpeaker &fake, const QString &name)
    {
        std::vector<SentCommand> out;
        for (const auto &request : fake.requests())
            if (auto command = parseSentCommand(QString::fromStdString(request.text)); command && command->name == name)
                out.push_back(*command);
        return out;
    }

    ZQShellClassRegistry classes;
    std::map<QString, int> browsersMade;
    std::map<QString, RecordingBrowser *> lastMade;
    std::shared_ptr<ZQDMSSource> nas;
    StaticOtherSources otherSources;
};

TEST_F(SourceListTest, ServiceClicksSendTheirSelectCommandEveryTime)
{
    const auto speaker = speakerWithServices();
    auto list = makeList();
    // Expanded, so that Deezer (not signed in) is listed.
    list->columnChangeSelected(list->moreRowNum());
    pumpMainQueue();
    FakeSpeaker &fake = fakeOf(speaker);
    // Created after the click on More, so that click cannot add to the count of choices.
    NotificationRecorder chosen({QString(kCPSelectedFromSourceList)});

    // Each case has its own command name. The cumulative count for that command therefore starts
    // at zero in each round, and can be compared directly with the click number.
    const struct { QString id; QString command; QStringList values; } cases[] = {
        {ZQSourceIDTuneIn, QStringLiteral("SetSelectRadio"), {}},
        {ZQSourceIDAmazon, QStringLiteral("SetSelectAmazonCP"), {}},
        {ZQSourceIDDeezer, QStringLiteral("SetCpService"), {QStringLiteral("2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const int row = rowOf(*list, c.id);
        ASSERT_GE(row, 0);
        for (int click = 1; click <= 2; ++click) {
            // The row is looked up again for each click, so the test does not rely on the index
            // surviving a rebuild after the first. Waiting for exactly `click` commands shows that
            // choosing an already chosen service still sends its command.
            list->columnChangeSelected(rowOf(*list, c.id));
            ASSERT_TRUE(pumpUntil([&] { return int(sent(fake, c.command).size()) == click; }));
        }
        EXPECT_EQ(sent(fake, c.command).back().values, c.values);
        EXPECT_EQ(speaker->selectedContentSource()->identifier(), c.id);
        EXPECT_EQ(list->selectedSource()->identifier(), c.id);
    }
    // Three services clicked twice give six announcements.
    EXPECT_EQ(chosen.count(), 6);
    // The speaker was already on Wi-Fi, so none of the six clicks should have asked for another
    // input.
    EXPECT_EQ(sent(fake, QStringLiteral("SetFunc")).size(), 0u);
}

TEST_F(SourceListTest, ASwitchFromBluetoothGoesToWifiFirstAndHidesTheOtherSources)
{
    const auto speaker = speakerWithServices();
    // Set before the list is made, so the list sees Bluetooth from the start.
    speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("bt")));
    auto list = makeList();
    list->columnChangeSelected(list->moreRowNum());
    pumpMainQueue();
    FakeSpeaker &fake = fakeOf(speaker);
    NotificationRecorder posted({QString(kMusicItemDidChangeNotification), QString(kHideOtherMusicSources)});

    list->columnChangeSelected(rowOf(*list, ZQSourceIDDeezer));
    // Checked at once: the speaker's answer to the input switch may take the overlay away soon after.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(list->view()));
    // The service command is the last step of the switch, so once it has arrived the whole request
    // log can be examined for order.
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetCpService")).empty(); }));
    const auto requests = fake.requests();
    int setFunc = -1, setCp = -1;
    for (int i = 0; i < int(requests.size()); ++i) {
        // Takes the first SetFunc but the last SetCpService. A SetFunc that came only after the
        // service command would get the higher index and fail the comparison below.
        if (requests[i].name == "SetFunc" && setFunc < 0)
            setFunc = i;
        if (requests[i].name == "SetCpService")
            setCp = i;
    }
    // Needed before the comparison: a SetFunc that was never sent would leave -1, which is less
    // than any index and would pass as being first.
    ASSERT_GE(setFunc, 0);
    EXPECT_LT(setFunc, setCp);
    EXPECT_EQ(sent(fake, QStringLiteral("SetFunc")).front().values, QStringList{QStringLiteral("wifi")});
    EXPECT_EQ(posted.count(QString(kMusicItemDidChangeNotification)), 1);
    // The speaker's input report takes the overlay away.
    NotificationCenter::defaultCenter().post(kUICCurrentFuncNotification, speakerObject(speaker));
    pumpMainQueue();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(list->view()));

    // On Wi-Fi with the other-sources screen shown: the flag is cleared and the screen hidden.
    speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
    speaker->setIsOtherSourceScreenDisplayed(true);
    // The checks below follow without pumping, so clearing the flag, posting the hide notification
    // and recording the choice must all happen within the click itself.
    list->columnChangeSelected(rowOf(*list, QStringLiteral("uuid:nas")));
    EXPECT_FALSE(speaker->isOtherSourceScreenDisplayed());
    // The recorder has been running since before the Bluetooth click, so a count of one also shows
    // that the earlier click, made without that screen displayed, did not post it.
    EXPECT_EQ(posted.count(QString(kHideOtherMusicSources)), 1);
    EXPECT_EQ(speaker->selectedContentSource(), nas);
}

TEST_F(SourceListTest, MoreExpandsAndControllersAreReusedAndAnnouncedOnChange)
{
    speakerWithServices();
    // Must exist before the list, because the first set of controllers is announced while the list
    // is being made.
    NotificationRecorder updates({QString(kSourceListViewControllerUpdateNotification)});
    auto list = makeList();
    EXPECT_EQ(updates.count(), 1);
    // A copy, not a reference. It holds the first controllers alive, so the later comparisons are
    // between real objects and not against reused addresses.
    const auto first = list->viewControllers();
    // TuneIn, Amazon, This computer, NAS; Deezer hides while collapsed.
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(rowOf(*list, ZQSourceIDDeezer), -1);

    list->updateContent();
    EXPECT_EQ(updates.count(), 1) << "the same set is not announced again";
    EXPECT_EQ(list->viewControllers(), first);

    list->columnChangeSelected(list->moreRowNum());
    pumpMainQueue();
    EXPECT_TRUE(list->loadAllCP());
    ASSERT_GE(rowOf(*list, ZQSourceIDDeezer), 0);
    EXPECT_EQ(list->sourceArray()[list->moreRowNum()].text, qm::localized("COM_SID_CLOSE"));
    // Rows are rebuilt on the More row; the controllers follow at the next refresh.
    list->updateContent();
    // The second announcement comes from this refresh and not from the click on More: the set went
    // from four controllers to five when Deezer was listed.
    EXPECT_EQ(updates.count(), 2);
    const auto second = list->viewControllers();
    ASSERT_EQ(second.size(), 5);
    for (const auto &controller : first)
        EXPECT_TRUE(second.contains(controller)) << "a listed source keeps its controller";
}

// The provider list counts as arrived only with two sources, one of them TuneIn.
TEST_F(SourceListTest, WithoutTuneInThereIsNoServicesSection)
{
    const auto speaker = speakerWithServices();
    // The first case fails on the number of sources, the second on the absence of TuneIn, and the
    // third meets both conditions. A rule that tested just one of them would get a case wrong.
    const struct { const char *what; QStringList ids; bool loaded; } cases[] = {
        {"TuneIn alone", {ZQSourceIDTuneIn}, false},
        {"two services, no TuneIn", {ZQSourceIDDeezer, ZQSourceIDNapster}, false},
        {"TuneIn and another", {ZQSourceIDTuneIn, ZQSourceIDDeezer}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto set = ZQSourceSet::sourceSet();
        for (const QString &id : c.ids)
            set->insertSource(service(id, id));
        // Replaces the provider set built by speakerWithServices, so each case sees only its own
        // ids. The list is then made anew for each case.
        speaker->setCpmSources(set);
        EXPECT_EQ(ZQSourceListViewController::cpListLoaded(speaker), c.loaded);
        auto list = makeList();
        ASSERT_FALSE(list->sourceArray().isEmpty());
        // When the list does not count as arrived, the first row is another section's header, and
        // the More index must be -1 at the same time.
        EXPECT_EQ(list->sourceArray().front().text == qm::localized("PC_APP_MUSIC_SERVICES"), c.loaded);
        EXPECT_EQ(list->moreRowNum() != -1, c.loaded);
    }
}

// A click through the window makes the rows anew under the resting pointer: the clicked row
// shows the hover colour though the window system never told it the pointer entered, so no leave
// comes either. Once the pointer goes, it shows as chosen, and a row the pointer crossed is black.
TEST_F(SourceListTest, TheChosenRowLosesTheHoverWhenThePointerLeavesIt)
{
    speakerWithServices();
    auto list = makeList();
    auto *window = make<QWidget>();
    window->resize(500, 600);
    list->view()->setParent(window);
    list->view()->setGeometry(0, 0, 232, 600);
    // Gives the pointer somewhere to go inside the same window. The list ends at x 232 and this
    // begins at 300, so the point (400, 300) used below lies on this widget and outside the list.
    auto *elsewhere = new QWidget(window);
    elsewhere->setGeometry(300, 0, 200, 600);
    // The window has to be shown first, since its QWindow handle and usable global positions
    // depend on the native window.
    ASSERT_TRUE(showAndWait(window));
    pumpMainQueue();
    QListWidget *table = list->sourceTableView();
    QWindow *handle = window->windowHandle();
    auto rowCentre = [&](int row) {
        // Item rectangles are in viewport coordinates, while the mouse events are sent to the
        // window, so the centre is mapped across.
        return table->viewport()->mapTo(window, table->visualItemRect(table->item(row)).center());
    };
    // Fetches the cell on each use. A click rebuilds the rows, so a cell pointer kept from before
    // it could refer to a deleted widget. The result is null for a row of another cell type.
    auto cell = [&](int row) { return dynamic_cast<ZQSourceListCell *>(list->cellForRow(row)); };
    auto moveTo = [&](const QPoint &at) {
        // Moves the real cursor as well as sending the event, so code that asks where the pointer
        // is and code that handles mouse moves agree.
        QCursor::setPos(window->mapToGlobal(at));
        QTest::mouseMove(handle, at);
        processEvents();
    };
    const int tuneIn = rowOf(*list, ZQSourceIDTuneIn);
    const int amazon = rowOf(*list, ZQSourceIDAmazon);
    ASSERT_GE(tuneIn, 0);
    ASSERT_GE(amazon, 0);

    // Crosses Amazon before reaching TuneIn, so there is a row that has been hovered but not
    // chosen. It must end up black.
    moveTo(rowCentre(amazon));
    moveTo(rowCentre(tuneIn));
    QTest::mouseClick(handle, Qt::LeftButton, {}, rowCentre(tuneIn));
    // Waits for the rebuilt row to report itself as selected. The null check covers a moment when
    // the row has no cell.
    ASSERT_TRUE(pumpUntil([&] { return cell(tuneIn) && cell(tuneIn)->isSelected(); }));
    pumpMainQueue();
    EXPECT_EQ(cell(tuneIn)->backgroundColor(), ZQSourceListCellColors::hover()) << "under the pointer";

    moveTo(QPoint(400, 300));
    EXPECT_EQ(cell(tuneIn)->backgroundColor(), ZQSourceListCellColors::selected()) << "the hover stayed on the chosen row";
    EXPECT_EQ(cell(amazon)->backgroundColor(), QColor(Qt::black));
    // The cursor was really moved, so it is put away at the end instead of being left over the
    // test's window.
    parkPointer();
}

TEST_F(SourceListTest, RendersCollapsedAndExpanded)
{
    const auto speaker = speakerWithServices();
    auto list = makeList();
    list->columnChangeSelected(rowOf(*list, ZQSourceIDTuneIn));
    pumpMainQueue();
    auto *tuneInCell = dynamic_cast<ZQSourceListCell *>(list->cellForRow(rowOf(*list, ZQSourceIDTuneIn)));
    ASSERT_NE(tuneInCell, nullptr);
    EXPECT_TRUE(tuneInCell->isSelected());
    EXPECT_TRUE(tuneInCell->sourceName()->font().bold());
    auto *localCell = dynamic_cast<ZQSourceListCell *>(list->cellForRow(rowOf(*list, QStringLiteral("local"))));
    ASSERT_NE(localCell, nullptr);
    EXPECT_EQ(localCell->sourceName()->text(), qm::localized("PC_APP_PENDING_STRING12"));
    EXPECT_FALSE(localCell->isSelected());
    // Requires only that rendering gives a result. The pictures are not compared with a reference,
    // so a change in appearance alone does not fail here.
    EXPECT_FALSE(renderToPng(list->view(), QStringLiteral("source_list_collapsed")).isEmpty());
    list->columnChangeSelected(list->moreRowNum());
    pumpMainQueue();
    EXPECT_FALSE(renderToPng(list->view(), QStringLiteral("source_list_expanded")).isEmpty());
}

// Drives the cells without a list or a window by sending enter and leave events directly, so the
// result does not depend on where the pointer is.
TEST(SourceListCells, HoverAndSelectionColours)
{
    ZQSourceListCell cell;
    cell.resize(200, 40);
    cell.setIsSelected(true);
    EXPECT_EQ(cell.backgroundColor(), ZQSourceListCellColors::selected());
    cell.setIsSelected(false);
    EXPECT_EQ(cell.backgroundColor(), QColor(Qt::black));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&cell, &enter);
    EXPECT_EQ(cell.backgroundColor(), ZQSourceListCellColors::hover());
    QEvent leave(QEvent::Leave);
    // Selected while still hovered. The leave that follows must uncover the selection colour and
    // not the black of an unselected cell.
    cell.setIsSelected(true);
    QApplication::sendEvent(&cell, &leave);
    EXPECT_EQ(cell.backgroundColor(), ZQSourceListCellColors::selected());

    ZQOtherSourceSectionCell other;
    other.resize(200, 80);
    QApplication::sendEvent(&other, &enter);
    EXPECT_EQ(other.inrVw()->backgroundColor(), ZQSourceListCellColors::hover());
    EXPECT_EQ(other.backgroundColor(), QColor(Qt::black)) << "the inner view shows the hover";
    EXPECT_TRUE(ZQSourceListSectionCell().sectionName()->font().bold());
}

// ---- the browser area

class SourceMenuTest : public SourceListTest
{
protected:
    // Gives null both when no controller is active and when the active one is not a recording
    // browser, so callers check it before reading the counts.
    RecordingBrowser *active(const ZQSourceMenuViewController &menu) const
    {
        return dynamic_cast<RecordingBrowser *>(menu.activeSourceController());
    }
};

TEST_F(SourceMenuTest, ChoicesShowTheirControllers)
{
    const auto speaker = speakerWithServices();
    auto list = makeList();
    // The list and the menu are not handed to each other; they share the class registry and meet
    // through notifications. Made after the list, this menu misses the announcement of the first
    // set, so its first controller comes from a click.
    ZQSourceMenuViewController menu(&classes);
    const QString tuneInClass = speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDTuneIn)->rootControllerClass();

    // A service twice shows a new controller, then only refreshes it; a third time a new one.
    list->columnChangeSelected(rowOf(*list, ZQSourceIDTuneIn));
    RecordingBrowser *shown = active(menu);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->className(), tuneInClass);
    EXPECT_EQ(shown->willLoads, 1);
    EXPECT_EQ(shown->didLoads, 1);
    list->columnChangeSelected(rowOf(*list, ZQSourceIDTuneIn));
    EXPECT_EQ(active(menu), shown);
    // The refresh shows up as a second didLoad on the same object.
    EXPECT_EQ(shown->didLoads, 2);
    // The second click also clears the remembered choice. That is why the third click is treated
    // as a first one and brings up a new controller with one willLoad of its own.
    EXPECT_EQ(menu.selectedSource(), nullptr);
    list->columnChangeSelected(rowOf(*list, ZQSourceIDTuneIn));
    EXPECT_NE(active(menu), shown);
    EXPECT_EQ(active(menu)->willLoads, 1);

    // This computer: a new library browser each time.
    list->columnChangeSelected(rowOf(*list, QStringLiteral("local")));
    RecordingBrowser *library = active(menu);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->className(), "ZQMyMacViewController");
    list->columnChangeSelected(rowOf(*list, QStringLiteral("local")));
    EXPECT_NE(active(menu), library);
    EXPECT_EQ(active(menu)->className(), "ZQMyMacViewController");

    // A media server: a devices browser opened on that server.
    list->columnChangeSelected(rowOf(*list, QStringLiteral("uuid:nas")));
    ASSERT_NE(active(menu), nullptr);
    EXPECT_EQ(active(menu)->className(), "ZQDevicesViewController");
    EXPECT_EQ(active(menu)->jumpedTo, nas);
    // The browser's view must actually sit inside the content area; being the active controller is
    // not enough.
    EXPECT_TRUE(menu.sourceContentPlaceholder()->isAncestorOf(active(menu)->view()));
}

TEST_F(SourceMenuTest, ANewSetWithoutTheSpeakersServiceShowsTheLibrary)
{
    const auto speaker = speakerWithServices();
    // Made before the list, so that it hears the set announced while the list is being made. The
    // speaker's service is also chosen beforehand, because the reaction to the set depends on it.
    ZQSourceMenuViewController menu(&classes);
    NotificationRecorder myMac({QString(kMyMacSelectedFromSourceList)});
    const auto deezer = speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDDeezer);
    speaker->setSelectedCPMSource(std::dynamic_pointer_cast<ZQCPMSource>(deezer));
    // Taken before the list exists, so the difference counts the browsers made by building the
    // list and by the menu's reaction to it.
    const int before = browsersMade["ZQMyMacViewController"];
    // The list is collapsed: Deezer has no controller in its set.
    auto list = makeList();
    ASSERT_NE(active(menu), nullptr);
    EXPECT_EQ(active(menu)->className(), "ZQMyMacViewController");
    // One for the list's This computer row, two by the browser area: the set's, then the nested choice's.
    EXPECT_EQ(browsersMade["ZQMyMacViewController"], before + 3);
    EXPECT_EQ(active(menu), lastMade["ZQMyMacViewController"]) << "the nested choice's browser stays";
    EXPECT_EQ(speaker->selectedContentSource(), local.source);
    // The fallback goes through the ordinary This computer announcement, once, although no row was
    // clicked.
    EXPECT_EQ(myMac.count(), 1);
    // The library browser made last by the nested choice is the one that stays.
    EXPECT_EQ(menu.selectedSource(), local.source);
}

TEST_F(SourceMenuTest, ASetWithTheSpeakersServiceSelectsItAgain)
{
    const auto speaker = speakerWithServices();
    ZQSourceMenuViewController menu(&classes);
    const auto tuneIn = speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDTuneIn);
    // The set hands out base-class pointers, while this setter takes a provider source, hence the
    // cast.
    speaker->setSelectedCPMSource(std::dynamic_pointer_cast<ZQCPMSource>(tuneIn));
    auto list = makeList();
    ASSERT_NE(active(menu), nullptr);
    EXPECT_EQ(active(menu)->source(), tuneIn);
    EXPECT_TRUE(list->viewControllers().contains(
        std::dynamic_pointer_cast<ZQServiceViewController>(list->viewControllers().front())));
    // Selecting again is more than a display change: the speaker receives the service's select
    // command without any click.
    ASSERT_TRUE(pumpUntil([&] { return !sent(fakeOf(speaker), QStringLiteral("SetSelectRadio")).empty(); }));
}

TEST_F(SourceMenuTest, AMediaServerSetEndsOnTheControllerOfItsFirstOpening)
{
    const auto speaker = speakerWithServices();
    ZQSourceMenuViewController menu(&classes);
    speaker->setSelectedContentSource(nas);
    // The list makes no extra devices browser that the count below would have to allow for: both
    // new ones come from the menu opening the server, once directly and once through the nested
    // post.
    const int before = browsersMade["ZQDevicesViewController"];
    auto list = makeList();
    // The nested post opened a second browser; the first is made active again, the choice is cleared.
    EXPECT_EQ(browsersMade["ZQDevicesViewController"], before + 2);
    ASSERT_NE(active(menu), nullptr);
    EXPECT_EQ(active(menu)->jumpedTo, nas);
    EXPECT_EQ(menu.selectedSource(), nullptr);
}

TEST_F(SourceMenuTest, TheSignInWindowRunsInASessionAndSignOutRunsItsConfirmation)
{
    const auto speaker = speakerWithServices();
    // Filled in by the registered factory. It stays null until the menu really creates the sign-in
    // window, which is how the media server case proves that none was made.
    RecordingSignIn *window = nullptr;
    // The window is made by the class its service names.
    classes.add(QStringLiteral("ZQSignInOutDeezerController"), [&window] {
        auto made = std::make_unique<RecordingSignIn>();
        window = made.get();
        return made;
    });
    ZQSourceMenuViewController menu(&classes);
    auto &runner = ui::ModalRunner::instance();

    // Not a service: no window.
    NotificationCenter::defaultCenter().post(kZQServicesMenuSettingsNotification, std::static_pointer_cast<ZQSource>(nas));
    EXPECT_EQ(window, nullptr);

    const auto deezer = speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDDeezer);
    NotificationCenter::defaultCenter().post(kZQServicesMenuSettingsNotification, deezer);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->source, deezer);
    EXPECT_EQ(window->speaker, speaker);
    EXPECT_EQ(window->delegate, &menu);
    // Saved now because the menu's own value changes when the session is replaced after sign-out.
    const auto session = menu.modalSession();
    EXPECT_TRUE(runner.hasSession(session));

    // Sign-out: the session ends, the confirmation runs modally, then a new session begins.
    bool ranConfirmation = false;
    // Has to be queued before stopModalSession, which does not return while the confirmation runs.
    // The timer fires inside that modal loop, notes which window is modal and ends the loop;
    // without it the test would hang. The popup is read when the timer fires, since it is drawn
    // only during that call.
    QTimer::singleShot(0, [&] {
        ranConfirmation = runner.modalWindow() == window->popup;
        runner.stopModal();
    });
    window->delegate->stopModalSession(window);
    EXPECT_TRUE(ranConfirmation);
    EXPECT_EQ(window->popups, 1);
    EXPECT_FALSE(runner.hasSession(session));
    // The menu now holds a different, running session, while the id saved earlier is no longer
    // known to the runner.
    EXPECT_TRUE(runner.hasSession(menu.modalSession()));

    // Created after the sign-out steps, so it counts just the state change reported on the next
    // line, which the menu passes on to the source list as a notification.
    NotificationRecorder state({QString(ksignInOutViewControllerStateChangedNotificationForSourceList)});
    window->delegate->signInOutViewControllerStateChanged(window);
    EXPECT_EQ(state.count(), 1);

    const auto second = menu.modalSession();
    window->delegate->signInOutViewControllerOnClose();
    EXPECT_FALSE(runner.hasSession(second));
    // Zero stands for no session. The menu has also let go of the window, so the test does not use
    // `window` after this call.
    EXPECT_EQ(menu.modalSession(), 0u);
    EXPECT_EQ(menu.loginWindow(), nullptr);
}

} // namespace qm::test
