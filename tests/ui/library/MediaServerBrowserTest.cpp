// The browser of other media servers over fake speakers and the real handlers: the server list
// and the speaker it follows, opening a server from the source list, the wait for a page's own
// answer, folder pages with paging, title search, playing and the songs menu, and renders.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceSet.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/library/ZQDevicesViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/library/ZQUICSubFolderContentViewController.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSet>

#include <cstdlib>

namespace {

// Builds one server entry for a DmsList answer. The name and udn go in unescaped, so a test that
// passes markup characters would produce broken XML.
std::string mediaServerEntry(const std::string &name, const std::string &udn)
{
    return "<dms><dmsname>" + name + "</dmsname><dmsid>" + udn + "</dmsid><devicetype>DMS</devicetype></dms>";
}

// Builds one row of a music list. The artist is derived from the id, so id "s3" gives "Artist s3".
// The tests pass "CONTAINER" for rows that open as folders and "AUDIO" for rows that play.
std::string mediaServerMusic(const std::string &id, const std::string &type, const std::string &title)
{
    return "<music object_id=\"" + id + "\"><type>" + type + "</type><title>" + title +
           "</title><artist>Artist " + id + "</artist></music>";
}

// The range is half open: (0, 40) gives s0 to s39, and (39, 95) gives the 56 entries s39 to s94.
// Ids and titles depend on the index alone, so two overlapping ranges repeat the same songs, which
// the paging test relies on.
std::string mediaServerSongs(int from, int to)
{
    std::string entries;
    for (int i = from; i < to; ++i)
        entries += mediaServerMusic("s" + std::to_string(i), "AUDIO", "Song " + std::to_string(i));
    return entries;
}

// Builds a successful list answer. The udn, filter and parent tell the browser which page the
// answer belongs to. The total is stated separately from the entries, so a test can send 40 rows
// and claim 95 to leave more to load. The start index stays 0 even when the entries are a later
// page.
std::string mediaServerListAnswer(const std::string &method, const std::string &udn, const std::string &filter,
                                  const std::string &parent, int total, const std::string &entries)
{
    return qm::test::speakerAnswer(method, "<device_udn>" + udn + "</device_udn><filter>" + filter + "</filter><parentid>" +
                                               parent + "</parentid><parentid2></parentid2><listtotalcount>" +
                                               std::to_string(total) + "</listtotalcount><liststartindex>0</liststartindex>"
                                               "<musiclist>" + entries + "</musiclist>");
}

// Builds a refusal, with result "ng" and no server, filter or parent to match a page by. An empty
// code leaves out the errCode element altogether instead of sending an empty one.
std::string mediaServerFailAnswer(const std::string &code)
{
    return "<UIC><method>MusicList</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"ng\">" + (code.empty() ? std::string() : "<errCode>" + code + "</errCode>") +
           "</response></UIC>";
}

// Reads both kinds of row the browser holds: music items give their title and servers their name.
// A value that is neither adds nothing, so a result shorter than the input also shows up as a
// failed comparison.
QStringList mediaServerRowTitles(const QVariantList &items)
{
    QStringList titles;
    for (const QVariant &value : items)
        if (const auto item = zqMusicItemFromValue(value))
            titles << item->title();
        else if (const auto source = value.value<std::shared_ptr<ZQSource>>())
            titles << source->name();
    return titles;
}

// Whether some pixel of `area` lies within `tolerance` of `colour` drawn over the list grey.
bool mediaServerHasColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 20)
{
    // The colours may be translucent, so the expected pixel is the colour mixed with the grey
    // behind it. White at alpha 0.5 over red 33 gives 255 * 0.5 + 33 * 0.5 = 144.
    const QColor grey(33, 34, 35);
    const double a = colour.alphaF();
    const QColor want(int(colour.red() * a + grey.red() * (1 - a)), int(colour.green() * a + grey.green() * (1 - a)),
                      int(colour.blue() * a + grey.blue() * (1 - a)));
    // Clipping keeps pixelColor inside the image. An area wholly outside leaves an empty
    // rectangle, the loops do not run and the answer is false.
    const QRect inside = area.intersected(image.rect());
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence the inclusive
    // comparisons.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor got = image.pixelColor(x, y);
            if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
                && std::abs(got.blue() - want.blue()) <= tolerance)
                return true;
        }
    return false;
}

// A table row's rectangle in `root`'s coordinates; only the cell of column `identifier` when one is named.
QRect mediaServerRowRect(ZQSectionedTableView *table, int row, QWidget *root, const QString &identifier = QString())
{
    // Starts from the full row and narrows it when a column matches. With no identifier the loop
    // is skipped, and with an unknown one the full row remains.
    QRect rect = table->rectOfRow(row);
    for (int column = 0; !identifier.isEmpty() && column < table->numberOfColumns(); ++column)
        if (table->tableColumn(column)->identifier() == identifier)
            rect = QRect(table->columnViewportPosition(column), rect.top(), table->columnWidth(column), rect.height());
    // Row rectangles are relative to the scrolled viewport, while the rendered image starts at
    // root's corner, so the top left is mapped across before pixels are looked up.
    return QRect(table->viewport()->mapTo(root, rect.topLeft()), rect.size());
}

// Sets up one selected speaker and offers steps that build on one another: open() leaves the
// server's top level waiting for its answer, showTop() answers it, and showFolder() goes on into
// folder "17". The speaker's side is played by pushing XML at the fake, and its requests are read
// back with sentNamed().
class MediaServerBrowserFixture : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // Gives this computer the identifier "uuid:mine", so a reported server with that udn
        // counts as our own and the list must leave it out.
        local.source = std::make_shared<ZQSource>(QStringLiteral("This computer"), QStringLiteral("uuid:mine"));
        speaker = arrive(41);
        select(speaker);
    }

    // The speaker reports its servers; waits for the handler's announcement.
    void report(const std::shared_ptr<ZQSpeaker> &who, const std::vector<std::pair<std::string, std::string>> &servers)
    {
        std::string entries;
        for (const auto &[name, udn] : servers)
            entries += mediaServerEntry(name, udn);
        // The recorder has to exist before the event is pushed, or a quick notification could be
        // missed and the wait would run out.
        qm::test::NotificationRecorder lists({QString(kUICDmsListNotification)});
        fakeOf(who).pushEvent(qm::test::speakerAnswer(
            "DmsList", "<listtotalcount>" + std::to_string(servers.size()) + "</listtotalcount><dmslist>" + entries + "</dmslist>"));
        // A failed ASSERT leaves this helper but not the test that called it, which is why the
        // tests check the resulting state themselves.
        ASSERT_TRUE(qm::test::pumpUntil([&] { return lists.count() > 0; }));
        qm::test::pumpMainQueue();
    }
    // Pushes an answer and waits for its notification.
    void answer(const std::string &xml, const QString &notification = QString(kUICMusicListNotification))
    {
        // Same order as in report(): listen first, then push. Waiting for the notification also
        // gives meaning to checks that nothing changed, since by then the answer has been handled.
        // Search answers are announced under another name, so those callers pass it.
        qm::test::NotificationRecorder got({notification});
        fakeOf(speaker).pushEvent(xml);
        ASSERT_TRUE(qm::test::pumpUntil([&] { return got.count() > 0; }));
        qm::test::pumpMainQueue();
    }
    // Looks the server up afresh in the speaker's current set. Null comes back when the speaker
    // has no set yet, or when the entry found is not a media server.
    std::shared_ptr<ZQDMSSource> server(const QString &udn) const
    {
        const auto set = speaker->dmsSources();
        return set ? std::dynamic_pointer_cast<ZQDMSSource>(set->sourceWithIdentifier(udn)) : nullptr;
    }
    // The browser root opened on "uuid:nas", as the source menu opens it.
    void open()
    {
        report(speaker, {{"This computer", "uuid:mine"}, {"NAS", "uuid:nas"}});
        nas = server(QStringLiteral("uuid:nas"));
        ASSERT_NE(nas, nullptr);
        // Makes the root by class name through the shared registry, as the shell would, so the
        // fixture holds it as the general service type and stack() has to cast it back.
        root = ZQServiceViewController::controllerNamed(sharedShellClassRegistry(), QStringLiteral("ZQDevicesViewController"), nas);
        ASSERT_NE(root, nullptr);
        root->view()->resize(1000, 600);
        // Starts the request for the server's top level. No answer is pushed here, so on return
        // the stack still shows the server list under its overlay, and the tests decide what
        // arrives next.
        root->jumpFromDeviceListTofolderStructure(nas);
        qm::test::pumpMainQueue();
    }
    // Gives null when there is no root or when it is another kind of controller.
    std::shared_ptr<ZQDevicesContentViewController> stack() const
    {
        auto *devices = dynamic_cast<ZQDevicesViewController *>(root.get());
        return devices ? devices->deviceContentViewController() : nullptr;
    }
    // Gives the page on show as the requested type, or null when another kind is on top, so a null
    // check also proves which page is showing. It needs an opened root, since stack() is
    // dereferenced unchecked. The pointer does not keep the page alive.
    template <typename Page> Page *top() const { return dynamic_cast<Page *>(stack()->topViewController().get()); }
    // The server's top level shown, with folder "17" and two more rows.
    void showTop()
    {
        open();
        answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "0", 3,
                                     mediaServerMusic("17", "CONTAINER", "Music") + mediaServerMusic("18", "CONTAINER", "Video") +
                                         mediaServerMusic("19", "CONTAINER", "Photos")));
        ASSERT_NE(top<ZQDeviceMainContentViewController>(), nullptr);
    }
    // Opens the row `index` of the page on show by its double action.
    void openRow(ZQCustomMenuTableView *table, int row)
    {
        // The row has to be selected first, because the page's double action works on the
        // selection and does nothing without one.
        table->selectRowIndexes({row}, false);
        table->doubleAction()(table);
        qm::test::pumpMainQueue();
    }
    // Folder "17" of the top level opened and answered with `entries`.
    ZQUICSubFolderContentViewController *showFolder(int total, const std::string &entries)
    {
        showTop();
        // Row 0 is "Music" with id 17, so the answer that follows must name parent "17" for the
        // page to appear. The pages are then the server list at position 0, the top level at 1 and
        // this folder at 2.
        openRow(top<ZQDeviceMainContentViewController>()->itemsTable(), 0);
        answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "17", total, entries));
        return top<ZQUICSubFolderContentViewController>();
    }
    // Lists the commands of this name that reached the selected speaker so far. They add up over a
    // test, so later checks wait for a higher count or compare with an earlier one.
    QList<qm::test::SentCommand> sentNamed(const std::string &name) { return sent(fakeOf(speaker), name); }

    std::shared_ptr<ZQSpeaker> speaker;
    // The server object as it was when open() ran. A later report can leave the speaker with a new
    // object for the same udn, so tests that reach into its stored lists do not report again after
    // opening.
    std::shared_ptr<ZQDMSSource> nas;
    std::shared_ptr<ZQServiceViewController> root;
};

class MediaServerBrowser : public MediaServerBrowserFixture
{
};

class ServerFolderPage : public MediaServerBrowserFixture
{
};

} // namespace

// ---- MediaServerBrowser

TEST_F(MediaServerBrowser, ListFollowsTheSelectedSpeakerWithoutOurOwnServer)
{
    ZQDevicesListViewController list;
    list.loadViewIfNeeded();
    list.view()->resize(600, 400);

    report(speaker, {{"This computer", "uuid:mine"}, {"NAS", "uuid:nas"}});
    // Two servers were reported and one is shown: "uuid:mine" is this computer's own.
    EXPECT_EQ(mediaServerRowTitles(list.contentItems()), QStringList{"NAS"});
    EXPECT_EQ(list.devicesTableView()->numberOfRows(), 1);

    report(speaker, {{"This computer", "uuid:mine"}});
    // A report holding nothing but our own server must also clear the row left from the report
    // before, not just add no new one.
    EXPECT_TRUE(list.contentItems().isEmpty());

    // In the order the speaker listed them.
    report(speaker, {{"Zeta", "uuid:z"}, {"Alpha", "uuid:a"}, {"Mid", "uuid:m"}});
    EXPECT_EQ(mediaServerRowTitles(list.contentItems()), (QStringList{"Zeta", "Alpha", "Mid"}));

    // Another speaker's list ends the wait but changes nothing.
    const auto other = arrive(42);
    // The overlay is put up by hand so that its removal by the other speaker's report can be seen.
    ZQLoaderView::showLoaderOnView(list.view());
    report(other, {{"Other", "uuid:other"}});
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(list.view()));
    EXPECT_EQ(mediaServerRowTitles(list.contentItems()), (QStringList{"Zeta", "Alpha", "Mid"}));

    // The list follows the selection.
    select(other);
    // No new report is pushed after the selection, so the rows have to come from what this speaker
    // had already reported.
    EXPECT_EQ(mediaServerRowTitles(list.contentItems()), QStringList{"Other"});
}

TEST_F(MediaServerBrowser, OpensFromTheSourceListAndWaitsForItsOwnAnswer)
{
    // The shell's table makes the browser by the name the source menu asks for.
    ASSERT_TRUE(sharedShellClassRegistry().contains(QStringLiteral("ZQDevicesViewController")));
    // A registry of the test's own, which makes nothing but the browser. Both controllers are
    // given its address, so it is declared first and destroyed after them.
    ZQShellClassRegistry classes;
    classes.add(QStringLiteral("ZQDevicesViewController"), [] { return std::make_unique<ZQDevicesViewController>(); });
    report(speaker, {{"This computer", "uuid:mine"}, {"NAS", "uuid:nas"}});
    ZQSourceListViewController sources(&classes);
    sources.view()->resize(232, 600);
    ZQSourceMenuViewController menu(&classes);
    menu.view()->resize(1000, 600);
    qm::test::pumpMainQueue();
    // Searches by identifier because the position of the server among the other sources is not
    // fixed here, and some entries of the array may have no source.
    int row = -1;
    for (int i = 0; i < sources.sourceArray().size(); ++i)
        if (sources.sourceArray()[i].source && sources.sourceArray()[i].source->identifier() == QLatin1String("uuid:nas"))
            row = i;
    ASSERT_GE(row, 0);
    // Selects the row in the source list and then reads the result from the menu. The test never
    // passes the source from one controller to the other itself.
    sources.columnChangeSelected(row);
    qm::test::pumpMainQueue();
    auto *devices = dynamic_cast<ZQDevicesViewController *>(menu.activeSourceController());
    ASSERT_NE(devices, nullptr);
    const auto stack = devices->deviceContentViewController();
    EXPECT_EQ(devices->tabBarController(), nullptr) << "no tab bar: the root's view is its stack's";

    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByCategory"));
    // The top level is asked for by category, while folders further down are asked for by id. The
    // fourth value is where the list starts and the fifth how many rows are wanted.
    EXPECT_EQ(sent(fakeOf(speaker), "GetMusicListByCategory").last().values,
              (QStringList{"uuid:nas", "folder", "folder", "0", "1000"}));
    // Still the server list, under the overlay, with the top level waiting.
    EXPECT_EQ(stack->topPosition(), 0);
    // The new page is held as the candidate and does not become the top page until its own answer
    // arrives.
    EXPECT_NE(stack->candidateItemViewController(), nullptr);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));
    EXPECT_FALSE(stack->shouldShowSearchControls());
    // The state is 2 on the server list and on a server's top level, and becomes 1 on a folder
    // page, where search is offered as well.
    EXPECT_EQ(stack->playControlButtonsState(), 2u);

    // Another server's answer: still waiting.
    answer(mediaServerListAnswer("MusicList", "uuid:other", "folder", "0", 1, mediaServerMusic("1", "CONTAINER", "X")));
    // The parent "0" matches, but the udn does not. A page that compared only the folder id would
    // open here with a stranger's rows.
    EXPECT_EQ(stack->topPosition(), 0);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));

    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "0", 2,
                                 mediaServerMusic("17", "CONTAINER", "Music") + mediaServerMusic("18", "CONTAINER", "Video")));
    ASSERT_EQ(stack->topPosition(), 1);
    auto *topLevel = dynamic_cast<ZQDeviceMainContentViewController *>(stack->topViewController().get());
    ASSERT_NE(topLevel, nullptr);
    EXPECT_EQ(mediaServerRowTitles(topLevel->contentItems()), (QStringList{"Music", "Video"}));
    // The top level has no folder above it to be named after, so its back button carries the
    // server's name.
    EXPECT_EQ(topLevel->backButtonTitle()->text(), "NAS");
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));
    EXPECT_FALSE(stack->shouldShowSearchControls());
    EXPECT_EQ(stack->playControlButtonsState(), 2u);

    // Back from the top level lists the servers again.
    topLevel->didPressBackButton();
    EXPECT_EQ(stack->topPosition(), 0);
    EXPECT_TRUE(stack->topViewController()->view()->isVisibleTo(stack->view()));
}

TEST_F(MediaServerBrowser, FailuresEndTheWaitAndToastOnlyACode)
{
    // The two cases differ only in the code. Both must end the wait, but with no code there is
    // nothing to tell the user and no toast is expected.
    const struct
    {
        const char *what;
        std::string code;
        bool toast;
    } cases[] = {{"with a code", "E12", true}, {"without a code", "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass builds a new root and waits afresh, since the previous pass reset its own.
        open();
        // The toast is looked for on the widget that holds the root's view, so the view gets a
        // parent here.
        auto host = std::make_unique<QWidget>();
        host->resize(1000, 600);
        root->view()->setParent(host.get());
        const auto stack = this->stack();
        ASSERT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));
        // Two overlays are up, one over the stack and one over the page on show. Checking both
        // beforehand keeps the later checks from passing on overlays that were never there.
        ASSERT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack->topViewController()->view()));
        answer(mediaServerFailAnswer(c.code));
        EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));
        EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stack->topViewController()->view()));
        EXPECT_EQ(ZQToastPopup::isToastPresentedOnView(host.get()), c.toast);
        if (c.toast) {
            const auto labels = host->findChildren<QLabel *>();
            bool shown = false;
            // The code comes from the speaker, so its label must be plain text, or Qt could read
            // markup in it as formatting.
            for (QLabel *label : labels)
                shown = shown || (label->text() == "E12" && label->textFormat() == Qt::PlainText);
            EXPECT_TRUE(shown);
        }
        EXPECT_EQ(stack->topPosition(), 0) << "the page being opened is not shown";
        // A Qt parent deletes its children, so the view is taken back from the host before the
        // host goes at the end of the pass. Otherwise it would be deleted while the controller
        // still refers to it.
        root->view()->setParent(nullptr);
        root.reset();
    }
}

TEST_F(MediaServerBrowser, TopLevelStoredOnlyAsFolder1Shows)
{
    open();
    // The page asked for parent "0" and is answered under "1". This is accepted for a top level,
    // although elsewhere an answer for a different folder must not open the waiting page.
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "1", 1, mediaServerMusic("5", "CONTAINER", "Everything")));
    auto *topLevel = top<ZQDeviceMainContentViewController>();
    ASSERT_NE(topLevel, nullptr);
    EXPECT_EQ(mediaServerRowTitles(topLevel->contentItems()), QStringList{"Everything"});
}

TEST_F(MediaServerBrowser, AFolderPageNeverShowsAnotherFoldersAnswer)
{
    showTop();
    auto *topLevel = top<ZQDeviceMainContentViewController>();
    // Nothing selected: the double action does nothing.
    topLevel->itemsTable()->deselectAll();
    topLevel->didSelectTableViewItem();
    EXPECT_EQ(stack()->candidateItemViewController(), nullptr);

    openRow(topLevel->itemsTable(), 0);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByID"));
    // The values are the server, the filter, the folder id, the first row wanted and the number of
    // rows.
    EXPECT_EQ(sentNamed("GetMusicListByID").last().values, (QStringList{"uuid:nas", "folder", "17", "0", "1000"}));
    // Folder 17 has not been answered, so the top level is still on show and a second row can be
    // opened. The page for 18 then takes the place of the waiting one.
    openRow(topLevel->itemsTable(), 1);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByID", 2));
    EXPECT_EQ(sentNamed("GetMusicListByID").last().values, (QStringList{"uuid:nas", "folder", "18", "0", "1000"}));

    // 17's answer first: 18 waits on, under the overlay.
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "17", 1, mediaServerSongs(0, 1)));
    // An answer has been handled, yet the top level stays. Had the stack opened on just any
    // answer, the page for 18 would now show the rows of 17.
    EXPECT_EQ(stack()->topPosition(), 1);
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(topLevel->view()));
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "18", 2, mediaServerSongs(10, 12)));
    auto *folder = top<ZQUICSubFolderContentViewController>();
    ASSERT_NE(folder, nullptr);
    // The key under which the rows are stored joins filter and folder id, here "folder" and "18".
    EXPECT_EQ(folder->contentKey(), "folder18");
    EXPECT_EQ(mediaServerRowTitles(folder->contentItems()), (QStringList{"Song 10", "Song 11"}));
    EXPECT_EQ(folder->backButton()->text(), "Video");
    EXPECT_TRUE(stack()->shouldShowSearchControls());
    EXPECT_EQ(stack()->playControlButtonsState(), 1u);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(topLevel->view()));

    // A late answer for 17 leaves 18's rows.
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "17", 1, mediaServerSongs(0, 1)));
    EXPECT_EQ(mediaServerRowTitles(folder->contentItems()), (QStringList{"Song 10", "Song 11"}));
}

// ---- ServerFolderPage

TEST_F(ServerFolderPage, FooterPagesFromTheLastRowWithoutRepeats)
{
    auto *folder = showFolder(95, mediaServerSongs(0, 40));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->contentItems().size(), 40);
    auto *table = folder->musicItemsTable();
    ASSERT_NE(table->tableViewFooter(), nullptr) << "40 of 95: the footer shows";
    settleSends(speaker); // the folder's own first ask has arrived before the count
    const int before = int(sentNamed("GetMusicListByID").size());
    folder->footerClicked();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByID", before + 1));
    // The next page starts at 39, the index of the last row held, and not at 40. Song 39 therefore
    // arrives twice and has to be merged: 40 + 56 - 1 = 95 rows.
    EXPECT_EQ(sentNamed("GetMusicListByID").last().values, (QStringList{"uuid:nas", "folder", "17", "39", "1000"}));
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "17", 95, mediaServerSongs(39, 95)));
    const QStringList titles = mediaServerRowTitles(folder->contentItems());
    EXPECT_EQ(titles.size(), 95);
    // The size alone could hide a repeated row together with a missing one. As many different
    // titles as rows rules that out.
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 95);
    EXPECT_EQ(table->tableViewFooter(), nullptr) << "all rows: no footer";

    // A footer over no rows starts at 0, not at -1.
    folder->clearSearchState();
    // Empties the stored list behind the page, and the update below makes the page read it again.
    // That leaves the page open with no rows at all.
    nas->musicItemListCollection()->clearMusicItemListForKey(QStringLiteral("folder17"));
    folder->updateContentFromSpeaker(speaker);
    ASSERT_TRUE(folder->contentItems().isEmpty());
    settleSends(speaker);
    const int now = int(sentNamed("GetMusicListByID").size());
    // Called directly, since the request must be right whether or not a footer is there to click.
    // With 0 rows, last index would be -1, so the start is held at 0.
    folder->loadNextMusicList();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByID", now + 1));
    EXPECT_EQ(sentNamed("GetMusicListByID").last().values, (QStringList{"uuid:nas", "folder", "17", "0", "1000"}));
}

TEST_F(ServerFolderPage, SearchesByTitleAndPagesTheResult)
{
    auto *folder = showFolder(3, mediaServerSongs(0, 3));
    ASSERT_NE(folder, nullptr);
    stack()->didSearchWithText(QStringLiteral("abc"));
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SearchQuery"));
    // The second value is the search's key, the filter "title" joined with the text "abc". The
    // answer sends it back in its filter field with no parent, and that is how the page knows the
    // result as its own.
    EXPECT_EQ(sentNamed("SearchQuery").last().values, (QStringList{"uuid:nas", "titleabc", "title", "abc", "0", "1000"}));
    EXPECT_EQ(folder->searchQueryKey(), "titleabc");
    answer(mediaServerListAnswer("SearchMusicList", "uuid:nas", "titleabc", "", 50,
                                 mediaServerMusic("a1", "AUDIO", "abc one") + mediaServerMusic("a2", "AUDIO", "abc two")),
           QString(kUICSearchMusicListNotification));
    EXPECT_EQ(mediaServerRowTitles(folder->contentItems()), (QStringList{"abc one", "abc two"}));
    // Two of 50 hits are held, so the footer must appear, although the folder beneath was complete
    // with 3 of 3.
    ASSERT_NE(folder->musicItemsTable()->tableViewFooter(), nullptr);

    // The footer pages the search, not the folder under it.
    settleSends(speaker);
    const int folderAsks = int(sentNamed("GetMusicListByID").size());
    folder->footerClicked();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SearchQuery", 2));
    // The same rule as for folders: two rows are held, so the next page starts at the last one,
    // index 1.
    EXPECT_EQ(sentNamed("SearchQuery").last().values, (QStringList{"uuid:nas", "titleabc", "title", "abc", "1", "1000"}));
    EXPECT_EQ(int(sentNamed("GetMusicListByID").size()), folderAsks);
    EXPECT_FALSE(qm::test::renderToPng(root->view(), QStringLiteral("media_server_search_result")).isEmpty());

    // Cancel: the result is forgotten and the folder shows again.
    stack()->didCancelSearch();
    // Dropping the stored result means a later search for the same text cannot start from old
    // rows.
    EXPECT_EQ(nas->musicItemListCollection()->musicItemListByFilterID(QStringLiteral("titleabc")), nullptr);
    EXPECT_TRUE(folder->searchQueryKey().isEmpty());
    // No answer is pushed after the cancel, so these rows come from the list kept for the folder.
    EXPECT_EQ(mediaServerRowTitles(folder->contentItems()), (QStringList{"Song 0", "Song 1", "Song 2"}));
}

TEST_F(ServerFolderPage, PlaysSongsOpensFoldersAndKeepsTheLimit)
{
    // Row 0 is the folder "Sub", so the songs are shifted by one: row 1 is s0 and row 2 is s1.
    auto *folder = showFolder(3, mediaServerMusic("20", "CONTAINER", "Sub") + mediaServerSongs(0, 2));
    ASSERT_NE(folder, nullptr);
    // No row, or one beyond the items: nothing.
    folder->doubleClickRow(-1);
    folder->doubleClickRow(7);
    folder->musicItemsTable()->deselectAll();
    folder->menuPlay();
    qm::test::pumpMainQueue();
    EXPECT_TRUE(sentNamed("SetPlaylistPlaybackControl").isEmpty());

    folder->doubleClickRow(1);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    // The command names the server and its udn along with the song's media id, which shows that
    // the song is played from that server.
    EXPECT_EQ(sentNamed("SetPlaylistPlaybackControl").last().values,
              (QStringList{"NAS", "0", "0", "1", "uuid:nas", "s0"}));

    // The songs menu: three entries, play on another speaker off with one speaker; none on a folder row.
    QMenu *menu = folder->songsMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), qm::localized("Play Song"));
    EXPECT_EQ(menu->actions().at(1)->text(), qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    EXPECT_EQ(menu->actions().at(2)->text(), qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    EXPECT_FALSE(menu->actions().at(1)->isEnabled());
    auto *table = folder->musicItemsTable();
    EXPECT_EQ(folder->tableViewMenuForRows(table, {0}), nullptr) << "folder row";
    EXPECT_EQ(folder->tableViewMenuForRows(table, {1}), menu);
    arrive(43);
    // The second speaker has to reach the menu manager's list before the menu is opened, because
    // the entry for other speakers is enabled from that list.
    ASSERT_TRUE(qm::test::pumpUntil([] {
        const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
        return items && items->size() >= 2;
    }));
    // Emitting the signal stands in for opening the submenu without a popup on screen. The action
    // is fetched again afterwards, as the rebuild might have replaced it.
    emit menu->actions().at(1)->menu()->aboutToShow();
    EXPECT_TRUE(menu->actions().at(1)->isEnabled()) << "rebuilt when it opens";

    // 361 ticked songs: the limit's toast, nothing sent.
    auto host = std::make_unique<QWidget>();
    host->resize(1000, 600);
    root->view()->setParent(host.get());
    QVariantList many;
    ZQMusicItemList songs;
    for (int i = 0; i < 361; ++i) {
        // Each song gets its own media id and the type "AUDIO", so all 361 count as separate
        // playable songs.
        auto song = ZQMusicItem::musicItemWithArtist(QStringLiteral("A"), QStringLiteral("T%1").arg(i), QString(), QString(), 0, 0);
        song->setType(QStringLiteral("AUDIO"));
        song->setMediaId(QStringLiteral("m%1").arg(i));
        many.append(zqValueFromMusicItem(song));
        songs.append(song);
    }
    // Puts the rows into the page directly, which avoids an answer with 361 entries.
    folder->reloadContent(many);
    folder->setItemsSelected(true);
    ASSERT_EQ(folder->selectedItems().size(), 361);
    // One play command was already sent by the double click above, so the check compares counts
    // and does not expect an empty list.
    const int before = int(sentNamed("SetPlaylistPlaybackControl").size());
    folder->menuPlay();
    qm::test::pumpMainQueue();
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(host.get()));
    // The bar's play button is a second way to the same command and must respect the limit too.
    stack()->didClickPlay();
    qm::test::pumpMainQueue();
    EXPECT_EQ(int(sentNamed("SetPlaylistPlaybackControl").size()), before);
    root->view()->setParent(nullptr);
}

// Another server's ticked songs can be played, through the server's own playlist command, but
// the bar offers no road into this computer's queue or playlists, where they could never play.
TEST_F(ServerFolderPage, TheBarOffersNoQueueOrPlaylistRoadForAnotherServersSongs)
{
    auto *folder = showFolder(2, mediaServerSongs(0, 2));
    ASSERT_NE(folder, nullptr);
    auto *host = make<QWidget>();
    host->resize(1000, 600);
    root->view()->setParent(host);
    root->view()->resize(host->size());
    // The host is really shown here, because isVisible() is false for a child of a hidden window
    // and the play button check could not pass.
    ASSERT_TRUE(showAndWait(host));
    folder->setItemsSelected(true);
    processEvents();
    ASSERT_EQ(folder->selectedItems().size(), 2);
    ZQControlPanelViewController *bar = stack()->controlPanelViewController();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->playButton(), nullptr);
    EXPECT_TRUE(bar->playButton()->isVisible());
    EXPECT_TRUE(bar->playButton()->isEnabled());
    // A button may be missing or hidden, and both count as not offered. The name is printed on
    // failure to tell which of the three was found.
    for (QWidget *button : {static_cast<QWidget *>(bar->addToQueueButton()), static_cast<QWidget *>(bar->addToPlaylistButton()),
                            static_cast<QWidget *>(bar->createPlaylistButton())})
        EXPECT_FALSE(button && button->isVisible()) << (button ? button->objectName().toStdString() : std::string());
    // Nor does the songs' menu: its Add to playlist keeps its place, not offered.
    ASSERT_TRUE(folder->viewMenu());
    // value(2) gives null when there are fewer than three actions, where at(2) would stop the
    // program, so a short menu fails the next line cleanly.
    QAction *addToPlaylist = folder->viewMenu()->actions().value(2);
    ASSERT_TRUE(addToPlaylist && addToPlaylist->menu());
    EXPECT_EQ(addToPlaylist->text(), qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    EXPECT_FALSE(addToPlaylist->isEnabled());
    qm::test::renderToPng(host, QStringLiteral("media_server_folder_bar"));
    // Taken back from the host before either is destroyed, so the view is not deleted by its
    // parent.
    root->view()->setParent(nullptr);
}

TEST_F(ServerFolderPage, FolderRowsOpenTheNextLevelAndThePlayingRowIsMarked)
{
    auto *folder = showFolder(3, mediaServerMusic("20", "CONTAINER", "Sub") + mediaServerSongs(0, 2));
    ASSERT_NE(folder, nullptr);
    // The row playing on the selected speaker is marked, by media id.
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    auto playing = std::make_shared<ZQMusicItem>();
    // The playing item is a separate object that shares nothing with the row but the id "s1", so
    // the mark cannot depend on comparing pointers. With the folder at row 0, s1 is row 2.
    playing->setMediaId(QStringLiteral("s1"));
    mixed->setMusicItem(playing);
    speaker->setMixedMusicItem(mixed);
    auto *table = folder->musicItemsTable();
    const ZQTableColumn *song = table->tableColumnWithIdentifier(QStringLiteral("Song"));
    auto *cell = dynamic_cast<ZQCustomImageTextCellView *>(folder->tableViewViewForTableColumn(table, song, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isPlaying());
    EXPECT_EQ(cell->textView()->font().pointSizeF(), 13);
    cell = dynamic_cast<ZQCustomImageTextCellView *>(folder->tableViewViewForTableColumn(table, song, 1));
    // Row 1 is s0. It checks that the mark is not simply put on every song.
    EXPECT_FALSE(cell->isPlaying());
    // A folder row is one row view from the item cell, with our folder icon.
    auto row = std::dynamic_pointer_cast<ZQCustomTableRowView>(folder->tableViewRowViewForRow(table, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), "Sub");
    EXPECT_FALSE(row->image().isNull());
    EXPECT_FALSE(qm::test::renderToPng(root->view(), QStringLiteral("media_server_folder_page")).isEmpty());
    {
        // The playing row's texts in the list blue, the others in grey-white; the folder row too.
        const QImage image = qm::test::renderImage(root->view());
        const QColor blue = ZQColorStateCellView::defaultSelectedTextColor();
        const QColor normal = ZQColorStateCellView::defaultNormalTextColor();
        const QString name = QStringLiteral("Song");
        EXPECT_TRUE(mediaServerHasColour(image, mediaServerRowRect(table, 2, root->view(), name), blue));
        // The tolerance is tighter here than in the check for the playing row, so that a shade
        // merely near the blue is not taken for the mark.
        EXPECT_FALSE(mediaServerHasColour(image, mediaServerRowRect(table, 1, root->view(), name), blue, 10));
        EXPECT_TRUE(mediaServerHasColour(image, mediaServerRowRect(table, 1, root->view(), name), normal));
        // No column is named, since the folder's row is drawn by one view across the full width.
        EXPECT_TRUE(mediaServerHasColour(image, mediaServerRowRect(table, 0, root->view()), normal));
    }

    folder->doubleClickRow(0);
    // The second request by id: the first one fetched folder 17 itself.
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetMusicListByID", 2));
    EXPECT_EQ(sentNamed("GetMusicListByID").last().values, (QStringList{"uuid:nas", "folder", "20", "0", "1000"}));
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "20", 1, mediaServerSongs(5, 6)));
    EXPECT_EQ(stack()->topPosition(), 3);
    // Back: the folder above asks again and shows what it holds.
    stack()->backToUpperList();
    EXPECT_EQ(stack()->topPosition(), 2);
    // No answer was pushed after going back, so the page has to show its stored rows at once and
    // not wait empty for the new request.
    EXPECT_EQ(mediaServerRowTitles(folder->contentItems()), (QStringList{"Sub", "Song 0", "Song 1"}));
}

TEST_F(MediaServerBrowser, RendersTheServerListAndATopLevel)
{
    open();
    const auto stack = this->stack();
    // The overlays would cover the list in the picture, so they are taken off by hand. The top
    // level remains the waiting page, and its answer below still opens it.
    ZQLoaderView::removeLoaderFromView(stack->view());
    ZQLoaderView::removeLoaderFromView(stack->topViewController()->view());
    report(speaker, {{"NAS", "uuid:nas"}, {"Studio", "uuid:studio"}});
    EXPECT_FALSE(qm::test::renderToPng(root->view(), QStringLiteral("media_server_list")).isEmpty());
    answer(mediaServerListAnswer("MusicList", "uuid:nas", "folder", "0", 2,
                                 mediaServerMusic("17", "CONTAINER", "Music") + mediaServerMusic("18", "CONTAINER", "Video")));
    ASSERT_EQ(stack->topPosition(), 1);
    // The speaker reported its servers again after the browser opened: the answers went to its
    // new server object, and the page shows them.
    EXPECT_EQ(mediaServerRowTitles(stack->topViewController()->contentItems()), (QStringList{"Music", "Video"}));
    EXPECT_FALSE(qm::test::renderToPng(root->view(), QStringLiteral("media_server_top_level")).isEmpty());
    // The row and header texts in the list's grey-white; the header on its own background.
    auto *topLevel = top<ZQDeviceMainContentViewController>();
    const QImage image = qm::test::renderImage(root->view());
    const QColor text = ZQColorStateCellView::defaultNormalTextColor();
    EXPECT_TRUE(mediaServerHasColour(image, mediaServerRowRect(topLevel->itemsTable(), 0, root->view()), text));
    const QLabel *name = topLevel->backButtonTitle();
    // The header has a background of its own, while the helper mixes the colour with the list
    // grey. The wider tolerance of 40 allows for that difference.
    EXPECT_TRUE(mediaServerHasColour(image, QRect(name->mapTo(root->view(), QPoint(0, 0)), name->size()), text, 40));
    EXPECT_EQ(name->font().pointSizeF(), 13);
}
