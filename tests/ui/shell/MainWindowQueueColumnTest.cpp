// The queue column of the application's own main window: what it shows follows from the state
// the user sees now (the speaker's input, what is browsed, what plays, a search), the same
// whatever road led there.

#include "ui/shell/LibraryWindowFixture.h"

#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "support/ui/RenderToPng.h"
#include "ui/widgets/ZQSearchField.h"

#include <QLineEdit>

#include <functional>

namespace {

using qm::test::pumpMainQueue;

class MainWindowQueueColumnTest : public qm::test::LibraryWindowTest
{
protected:
    void post(const QString &name, const QVariantMap &info = {})
    {
        qm::NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(speaker), info);
        settleWindow();
    }
    // The speaker reports a new item of `service`; an empty name is no music.
    void play(const QString &service)
    {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(QStringLiteral("Now"));
        item->setCpname(service);
        speaker->mixedMusicItem()->setMusicItem(item);
        post(QString(kMusicItemDidChangeNotification));
    }
    // The speaker reports another input.
    void setInput(const char *mode)
    {
        const QString previous = speaker->connectionSource() ? speaker->connectionSource()->functionMode() : QString();
        auto input = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode));
        input->setConnectionStatus(kZQSourceConnected);
        speaker->setConnectionSource(input);
        post(QString(kUICCurrentFuncNotification), {{kZQResponsePreviousFuncFunctionKey, previous}});
    }
    // What the column shows as drawn: its width, and the page shown in it.
    QString shownColumn() const
    {
        QWidget *column = window->findChild<QWidget *>(QStringLiteral("queueColumn"));
        if (!column || column->width() == 0 || !column->isVisible())
            return QStringLiteral("hidden");
        ZQMainWindowController &c = controller();
        QWidget *thisComputer = c.macQueuelistViewController()->view();
        QWidget *service = c.cpQueuelistViewController()->view();
        QWidget *search = c.globallistViewController() ? c.globallistViewController()->view() : nullptr;
        const QString width = QString::number(column->width());
        if (thisComputer && thisComputer->isVisible() && column->isAncestorOf(thisComputer))
            return width + QStringLiteral(" this computer");
        if (service && service->isVisible() && column->isAncestorOf(service))
            return width + QStringLiteral(" service");
        if (search && search->isVisible() && column->isAncestorOf(search))
            return width + QStringLiteral(" search");
        return width + QStringLiteral(" empty");
    }
    // The source list's choice of another media server, as its row click announces it.
    void browseServer()
    {
        speaker->setSelectedContentSource(server);
        qm::NotificationCenter::defaultCenter().post(QString(kDeviceSelectedFromSourceList), server);
        settleWindow();
    }
    void showOtherSources()
    {
        speaker->setIsOtherSourceScreenDisplayed(true);
        qm::NotificationCenter::defaultCenter().post(QString(kDisplayOtherMusicSources));
        settleWindow();
    }
    // Back from the grid, as a source chosen in the list takes the user.
    void leaveOtherSources()
    {
        speaker->setIsOtherSourceScreenDisplayed(false);
        qm::NotificationCenter::defaultCenter().post(QString(kHideOtherMusicSources), std::static_pointer_cast<void>(speaker));
        settleWindow();
    }
    QLineEdit *searchField() const { return window->findChild<ZQSearchField *>(QStringLiteral("searchField")); }
    // Types a search and Return, as the user does.
    void search()
    {
        QLineEdit *field = searchField();
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("harbour"));
        QTest::keyClick(field, Qt::Key_Return);
        settleWindow();
    }
    // Empties the search field: the search ends.
    void endSearch()
    {
        QLineEdit *field = searchField();
        ASSERT_TRUE(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        settleWindow();
    }

    std::shared_ptr<ZQDMSSource> server = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));
};

// Each road ends in a state, and the column is the one that state has, whatever came before.
TEST_F(MainWindowQueueColumnTest, TheColumnFollowsThePresentStateWhateverCameBefore)
{
    setInput("wifi");
    chooseThisComputer();
    // At the start: Wi-Fi, this computer browsed, nothing playing: this computer's queue.
    ASSERT_EQ(shownColumn().toStdString(), "232 this computer");

    struct Road
    {
        const char *what;
        std::function<void()> steps;
        const char *shown;
    };
    const auto thisComputerPlays = [this] { play(ZQSourceIDMyMac); };
    const Road roads[] = {
        {"Bluetooth and back to Wi-Fi", [this] { setInput("bt"); setInput("wifi"); }, "232 this computer"},
        {"a song of this computer", thisComputerPlays, "232 this computer"},
        {"a song of this computer, Bluetooth and back to Wi-Fi",
         [&] { thisComputerPlays(); setInput("bt"); setInput("wifi"); }, "232 this computer"},
        {"on Bluetooth", [this] { setInput("bt"); }, "hidden"},
        {"TuneIn plays", [this] { play(QStringLiteral("TuneIn")); }, "hidden"},
        {"Deezer plays after Bluetooth and back",
         [this] { setInput("bt"); setInput("wifi"); play(QStringLiteral("Deezer")); }, "232 service"},
        {"a media server browsed", [this] { browseServer(); }, "hidden"},
        {"a media server browsed while this computer plays", [&] { thisComputerPlays(); browseServer(); }, "hidden"},
        {"a media server browsed, a search, the search ended",
         [&] { thisComputerPlays(); browseServer(); search(); endSearch(); }, "hidden"},
        {"a media server browsed, a song of this computer after", [&] { browseServer(); thisComputerPlays(); }, "hidden"},
        {"a search, ended", [&] { thisComputerPlays(); search(); endSearch(); }, "232 this computer"},
        {"the other sources and back", [this] { showOtherSources(); leaveOtherSources(); },
         "232 this computer"},
        {"the other sources", [this] { showOtherSources(); }, "hidden"},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        // The same start for each: Wi-Fi, this computer browsed, nothing playing.
        setInput("wifi");
        if (speaker->isOtherSourceScreenDisplayed())
            leaveOtherSources();
        play(QString());
        chooseThisComputer();
        ASSERT_EQ(shownColumn().toStdString(), "232 this computer");
        road.steps();
        EXPECT_EQ(shownColumn().toStdString(), road.shown);
        qm::test::renderToPng(window, QStringLiteral("main-window-queue-column-%1").arg(int(&road - roads)));
    }
}

} // namespace
