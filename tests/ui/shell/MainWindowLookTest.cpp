// The main window as a user sees it: the application delegate's own window with the real classes
// of every pane, over a fake speaker and this computer's library in memory, at its own size and
// half as large again, in four states: nothing chosen, TuneIn's browser, the Songs tab with four
// songs and a speaker button's hover card. Each state is rendered to build/renders/ and probed:
// the browser area fills its pane up to the queue column, the card lies inside the window under
// its button, the song columns' headers stand over their texts, and no text is cut. And the
// library's tabs as the user reaches them: This Computer in the source list, then Albums. The
// window at its least size (renders of it and of 1800 x 1140), a source chosen below the fold of
// the source list, and the speaker bar's hover cards as the pointer and clicks move on.

#include "ui/player/PlayerFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "model/sources/ZQLocalBrowseBridge.h"
#include "support/ScratchHome.h"
#include "support/media/AudioFiles.h"
#include "model/ZQRequestConstants.h"
#include "model/content/ZQQueuelist.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/NotificationCenter.h"
#include "model/sources/ZQLocalSource.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQSourceListCells.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/speakers/ZQCustomSpeakerButton.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQTabBarItem.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// A "CPM" answer as the speaker sends it.
std::string mainLookCpmAnswer(const std::string &method, const std::string &response)
{
    return "<CPM><method>" + method + "</method><version>1.0</version><speakerip>127.0.0.2</speakerip>"
           "<user_identifier></user_identifier><response result=\"ok\">" + response + "</response></CPM>";
}

std::string mainLookPreset(const std::string &title, const std::string &description)
{
    return "<preset><kind>speaker</kind><title>" + title + "</title><description>" + description
           + "</description><contentid>c-" + title + "</contentid><mediaid>m-" + title + "</mediaid></preset>";
}

QString mainLookDescribe(const QWidget *widget)
{
    QString path = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (!up->objectName().isEmpty()) {
            path = up->objectName() + QLatin1Char('/') + path;
            break;
        }
    return path;
}

// The one-line texts of `root` drawn cut: visible labels whose text is wider than their room, a
// tail-cut label showing less than its text, and buttons whose title and picture do not fit.
// Scrolling texts move through what does not fit and are left out.
QStringList mainLookCutTexts(QWidget *root)
{
    QStringList cut;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Left out too: what lies in a pane shown at no width (its region on the screen is empty).
        if (!widget->isVisibleTo(root) || widget->width() <= 0 || qobject_cast<ZQScrollingTextView *>(widget)
            || (widget->isVisible() && widget->visibleRegion().isEmpty()))
            continue;
        if (auto *truncating = qobject_cast<ZQTailTruncatingLabel *>(widget)) {
            if (truncating->shownText() != truncating->text())
                cut << QStringLiteral("%1 \"%2\" shown as \"%3\"").arg(mainLookDescribe(widget), truncating->text(), truncating->shownText());
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = label->text();
            if (text.isEmpty() || label->wordWrap() || text.contains(QLatin1Char('\n'))
                || (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(text);
            const int room = label->contentsRect().width() - 2 * qMax(0, label->indent());
            if (needed > room)
                cut << QStringLiteral("%1 \"%2\": %3 wide in %4").arg(mainLookDescribe(widget), text).arg(needed).arg(room);
            continue;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const QString text = button->text();
            if (text.isEmpty())
                continue;
            // A title given up to an ellipsis is cut too.
            if (text.endsWith(QChar(0x2026))) {
                cut << QStringLiteral("%1 \"%2\" shown as \"%3\"").arg(mainLookDescribe(widget), button->toolTip(), text);
                continue;
            }
            const int picture = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const int needed = button->fontMetrics().horizontalAdvance(text) + picture;
            if (needed > button->width())
                cut << QStringLiteral("%1 \"%2\": %3 wide in %4").arg(mainLookDescribe(widget), text).arg(needed).arg(button->width());
        }
    }
    return cut;
}

// The leftmost column of `area` in which some point is clearly lighter than the background.
int mainLookFirstTextColumn(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (image.pixelColor(x, y).lightness() > 110)
                return x;
    return -1;
}

QRect mainLookFrameIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Pairs of visible texts (labels and titled buttons) under `root` whose frames overlap.
QStringList mainLookOverlappingTexts(QWidget *root)
{
    QList<QWidget *> texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        const auto *label = qobject_cast<QLabel *>(widget);
        const auto *button = qobject_cast<QAbstractButton *>(widget);
        if ((label && !label->text().isEmpty()) || (button && !button->text().isEmpty()))
            texts << widget;
    }
    QStringList overlapping;
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j)
            if (!texts[i]->isAncestorOf(texts[j]) && !texts[j]->isAncestorOf(texts[i])
                && mainLookFrameIn(texts[i], root).intersects(mainLookFrameIn(texts[j], root)))
                overlapping << QStringLiteral("%1 over %2").arg(mainLookDescribe(texts[i]), mainLookDescribe(texts[j]));
    return overlapping;
}

// The speaker's provider list with these services, all signed in.
std::string mainLookCpList(const std::vector<std::pair<std::string, std::string>> &services)
{
    std::string list;
    for (const auto &[id, name] : services)
        list += "<cp><cpid>" + id + "</cpid><signinstatus>1</signinstatus><cpname>" + name
                + "</cpname><username>demo</username></cp>";
    return mainLookCpmAnswer("CpList", "<listtotalcount>" + std::to_string(services.size()) + "</listtotalcount><cplist>"
                                           + list + "</cplist>");
}

class MainWindowLookTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // This computer's library with four songs, through the real library source.
        for (const auto &[title, artist, album] : {std::tuple{"Harbour Lights", "Mara Field", "Northern Coast"},
                                                   std::tuple{"Blue in Green", "The Quartet", "Evening Sessions"},
                                                   std::tuple{"Paper Boats", "Lena Ward", "Small Hours"},
                                                   std::tuple{"Long Way Home", "Mara Field", "Northern Coast"}})
            library.addSong(QString::fromUtf8(title), QString::fromUtf8(artist), QString::fromUtf8(album));
        ZQLocalSourceLink::setShared(&ZQLocalSource::link());

        // A returning user of this version: the main window comes after the splash.
        if (QCoreApplication::applicationVersion().isEmpty())
            QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
        qm::Defaults::standard().setText(kAppVersionKey, QCoreApplication::applicationVersion());
        qm::Defaults::standard().setBool(kFirstLaunchKey, true);

        speaker = arrive(2);
        // TuneIn, signed in, as the speaker's provider list (asked again by the source list).
        fakeOf(speaker).setAnswer("GetCpList", mainLookCpmAnswer("CpList", "<listtotalcount>1</listtotalcount><cplist><cp>"
                                                                   "<cpid>TuneIn</cpid><signinstatus>1</signinstatus>"
                                                                   "<cpname>TuneIn</cpname><username></username>"
                                                                   "</cp></cplist>"));
        fakeOf(speaker).setAnswer("GetPresetList",
                                  mainLookCpmAnswer("PresetList", "<presetlisttype>all</presetlisttype><presetlist>"
                                                              + mainLookPreset("Morning Jazz", "Smooth and easy")
                                                              + mainLookPreset("City Talk", "News all day")
                                                              + mainLookPreset("Harbour FM", "The coast's own") + "</presetlist>"));

        players = createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kPlayersManager));
        ZQAppDelegate::Environment environment;
        environment.speakers = &manager;
        environment.players = dynamic_cast<ZQPlayersManagerRole *>(players.get());
        environment.classes = &sharedShellClassRegistry();
        environment.redirectLogs = false;
        environment.screenWidth = [] { return std::optional<int>(1440); };
        delegate = std::make_unique<ZQAppDelegate>(environment);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        pumpMainQueue();
        clock.advance(ZQAppDelegate::kSplashDuration);
        pumpMainQueue();
        window = delegate->window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(window));
        select(speaker);
        settle();
    }
    void TearDown() override
    {
        delegate.reset();
        players.reset();
        pumpMainQueue();
        ZQLocalSourceLink::setShared(nullptr);
        PlayerSpeakersTest::TearDown();
    }

    ZQMainWindowController &controller() const { return *delegate->mainWindowController(); }
    // The speaker answers that it plays from its Wi-Fi input.
    void playFromWifi()
    {
        fakeOf(speaker).setAnswer("GetFunc", "<UIC><method>CurrentFunc</method><version>1.0</version><user_identifier>"
                                             "</user_identifier><response result=\"ok\"><function>wifi</function>"
                                             "<submode>dlna</submode></response></UIC>");
        speaker->performActionWithTemplateAndParams(kUICGetFunc);
        ASSERT_TRUE(pumpUntil([this] {
            const auto input = speaker->connectionSource();
            return input && input->functionMode() == QLatin1String("wifi");
        })) << "the speaker's input is not its Wi-Fi one";
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            pumpMainQueue();
            processEvents();
        }
    }
    ZQSourceListViewController *sourceList() const
    {
        return dynamic_cast<ZQSourceListViewController *>(controller().sourceListViewController());
    }
    // A click on the source list's row of TuneIn or of this computer's library, as the user gives it.
    void choose(const QString &identifier)
    {
        const bool library = identifier == ZQSourceIDMyMac;
        ZQSourceListViewController *list = sourceList();
        ASSERT_TRUE(list);
        int row = -1;
        ASSERT_TRUE(pumpUntil([&] {
            const auto &rows = list->sourceArray();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].source
                    && (library ? ZQLocalSource::isLocalLibrarySource(rows[i].source) : rows[i].source->identifier() == identifier))
                    row = i;
            return row >= 0;
        })) << identifier.toStdString() << " is not listed";
        QListWidget *table = list->sourceTableView();
        const QRect rect = table->visualItemRect(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
    // Resizes the window and lets the panes follow.
    void resizeWindow(const QSize &size)
    {
        window->resize(size);
        settle();
        ASSERT_EQ(window->size(), size);
    }
    QString name(const char *state) const
    {
        return QStringLiteral("main-window-%1x%2-%3").arg(window->width()).arg(window->height()).arg(QLatin1String(state));
    }

    // The browser area reaches the right-hand column: the column beside it holds a view (a
    // column shown empty would be a bare strip), and at the browser's right edge, down the whole
    // page, the points belong to the page and carry the colour the page has a little further left
    // in the same row, or a text or line of it.
    void expectBrowserFillsItsPane(const QImage &shot, const char *state)
    {
        SCOPED_TRACE(state);
        QWidget *pane = controller().browserView();
        const QRect area = mainLookFrameIn(pane, window);
        QWidget *page = nullptr;
        for (QWidget *child : pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                page = child;
        ASSERT_TRUE(page) << "nothing shown in the browser area";
        EXPECT_EQ(mainLookFrameIn(page, window), area);
        QWidget *column = window->findChild<QWidget *>(QStringLiteral("queueColumn"));
        ASSERT_TRUE(column);
        if (column->width() > 0) {
            bool holds = false;
            for (const char *name : {"queueListView", "groupvolumeView"})
                if (auto *inner = window->findChild<QWidget *>(QLatin1String(name)); inner && inner->height() > 0)
                    for (QWidget *child : inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                        holds = holds || child->isVisible();
            EXPECT_TRUE(holds) << "the queue column is shown with nothing in it";
        }
        // The next pane starts right after the browser and its gap.
        EXPECT_EQ(mainLookFrameIn(column, window).left(), area.right() + 1 + (column->width() > 0 ? controller().browserQueueGap() : 0));
        int bare = 0, probes = 0;
        for (int y = area.top() + 2; y < area.bottom() - 2; y += 8, ++probes) {
            QWidget *at = window->childAt(QPoint(area.right() - 1, y));
            EXPECT_TRUE(at && (at == page || page->isAncestorOf(at))) << "y " << y << ": " << (at ? mainLookDescribe(at).toStdString() : "");
            // The same colour 40 points in, unless either point is on a text or a line.
            const QColor edge = shot.pixelColor(area.right() - 1, y), inside = shot.pixelColor(area.right() - 40, y);
            bare += edge != inside && edge.lightness() < 40 && inside.lightness() < 40 ? 1 : 0;
        }
        EXPECT_GT(probes, 40);
        EXPECT_LE(bare, probes / 10) << bare << " rows end in another colour before the browser's right edge";
    }

    qm::fakes::FakeLocalLibrary library;
    qm::test::FakeClock clock;
    std::shared_ptr<ZQSpeaker> speaker;
    std::unique_ptr<ZQShellComponent> players;
    std::unique_ptr<ZQAppDelegate> delegate;
    ZQWindow *window = nullptr;
};

TEST_F(MainWindowLookTest, PanesPopoverHeadersAndTextsAtTheDefaultSizeAndHalfAsLargeAgain)
{
    const QSize standard = window->size();
    for (const QSize size : {standard, standard * 3 / 2}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        resizeWindow(size);

        // Nothing chosen in the source list.
        QImage shot = qm::test::renderImage(window);
        qm::test::renderToPng(window, name("nothing-chosen"));
        expectBrowserFillsItsPane(shot, "nothing chosen");
        EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "") << "nothing chosen";

        // TuneIn's browser: its Following page with the speaker's presets.
        choose(ZQSourceIDTuneIn);
        ASSERT_TRUE(pumpUntil([&] { return fakeOf(speaker).waitForCommand("GetPresetList", std::chrono::milliseconds(0)); }));
        settle();
        shot = qm::test::renderImage(window);
        qm::test::renderToPng(window, name("tunein"));
        expectBrowserFillsItsPane(shot, "TuneIn");
        EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "") << "TuneIn";

        // This computer's library: the Songs tab with its four songs.
        choose(ZQSourceIDMyMac);
        ZQSectionedTableView *table = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            for (auto *candidate : window->findChildren<ZQSectionedTableView *>(QStringLiteral("musicItemsTable")))
                if (candidate->isVisible() && candidate->numberOfRows() == 4)
                    table = candidate;
            return table != nullptr;
        })) << "the Songs tab does not show the four songs";
        settle();
        shot = qm::test::renderImage(window);
        qm::test::renderToPng(window, name("songs"));
        expectBrowserFillsItsPane(shot, "Songs");
        // The library's tab strip carries the Songs tab, its title drawn.
        const ZQTabBarItem *songsTab = nullptr;
        for (const ZQTabBarItem *tab : controller().browserView()->findChildren<ZQTabBarItem *>())
            if (tab->isVisible() && tab->mTitle() == QStringLiteral("Songs"))
                songsTab = tab;
        ASSERT_TRUE(songsTab) << "no Songs tab";
        EXPECT_GE(mainLookFirstTextColumn(shot, mainLookFrameIn(songsTab, window)), 0) << "the Songs tab's title is not drawn";
        EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "") << "Songs";
        // Each text column's title starts within 2 points of its texts.
        QHeaderView *header = table->horizontalHeader();
        for (const char *column : {"Song", "Album", "Artist"}) {
            int index = -1;
            for (int i = 0; i < table->numberOfColumns(); ++i)
                if (table->tableColumn(i)->identifier() == QLatin1String(column))
                    index = i;
            ASSERT_GE(index, 0) << column;
            const QRect section(header->mapTo(window, QPoint(header->sectionViewportPosition(index), 0)),
                                QSize(header->sectionSize(index), header->height()));
            const QRect cell(table->viewport()->mapTo(window, table->visualRect(table->model()->index(0, index)).topLeft()),
                             table->visualRect(table->model()->index(0, index)).size());
            const int title = mainLookFirstTextColumn(shot, section.adjusted(1, 0, -1, 0));
            const int text = mainLookFirstTextColumn(shot, cell.adjusted(1, 0, -1, 0));
            ASSERT_GE(title, 0) << column << ": no title drawn";
            ASSERT_GE(text, 0) << column << ": no text drawn";
            EXPECT_LE(std::abs(title - text), 2) << column << ": title at " << title << ", texts at " << text;
        }

        // The hover card of the speaker's button.
        ZQCustomSpeakerButton *button = nullptr;
        for (auto *candidate : window->findChildren<ZQCustomSpeakerButton *>())
            if (candidate->isVisible())
                button = candidate;
        ASSERT_TRUE(button);
        const QPoint middle = button->rect().center();
        restPointerAt(button, middle);
        QEnterEvent enter(QPointF(middle), QPointF(button->mapTo(window, middle)), QPointF(button->mapToGlobal(middle)));
        QCoreApplication::sendEvent(button, &enter);
        settle();
        qm::ui::ArrowlessPopover *card = button->tipPopover();
        ASSERT_TRUE(card && card->isShown()) << "no card on hover";
        const QRect windowFrame(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect cardFrame = card->geometry();
        const QRect buttonFrame(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(windowFrame.contains(cardFrame)) << "the card leaves the window";
        EXPECT_EQ(cardFrame.top(), buttonFrame.bottom() + 1) << "the card does not hang from the button";
        EXPECT_TRUE(cardFrame.left() <= buttonFrame.center().x() && buttonFrame.center().x() <= cardFrame.right())
            << "the card is not under its button";
        EXPECT_EQ(mainLookCutTexts(card).join(QStringLiteral("; ")).toStdString(), "") << "the card";
        // The window with the card over it, as on the screen.
        QImage composed = qm::test::renderImage(window);
        {
            QPainter painter(&composed);
            painter.drawImage(cardFrame.topLeft() - windowFrame.topLeft(), qm::test::renderImage(card));
        }
        QDir().mkpath(qm::test::renderDirectory());
        composed.save(QDir(qm::test::renderDirectory()).absoluteFilePath(name("hover-card") + QStringLiteral(".png")));
        // The card's own dark plate under the button, and the texts on it.
        const QPoint plate = cardFrame.topLeft() - windowFrame.topLeft() + QPoint(3, 3);
        EXPECT_EQ(composed.pixelColor(plate), qm::ui::darkListColor());
        EXPECT_GE(mainLookFirstTextColumn(composed, QRect(cardFrame.topLeft() - windowFrame.topLeft(), cardFrame.size())), 0);
        button->closedPopover();
        parkPointer();
        settle();
    }
}

TEST_F(MainWindowLookTest, ThisComputerShowsTheLibraryTabsInOrderAndAlbumsShowsTheGrid)
{
    for (const char *album : {"Northern Coast", "Evening Sessions", "Small Hours"})
        library.addContainer(QStringLiteral("album"), QString::fromLatin1(album));
    choose(ZQSourceIDMyMac);

    // The library's tab strip, left to right.
    QList<ZQTabBarItem *> tabs;
    ASSERT_TRUE(pumpUntil([&] {
        tabs.clear();
        for (ZQTabBarItem *tab : controller().browserView()->findChildren<ZQTabBarItem *>())
            if (tab->isVisible())
                tabs << tab;
        return tabs.size() >= 7;
    })) << "the library shows " << tabs.size() << " tabs";
    std::sort(tabs.begin(), tabs.end(), [this](const ZQTabBarItem *a, const ZQTabBarItem *b) {
        return a->mapTo(window, QPoint(0, 0)).x() < b->mapTo(window, QPoint(0, 0)).x();
    });
    QStringList titles;
    for (const ZQTabBarItem *tab : tabs)
        titles << tab->mTitle();
    QStringList expected;
    for (const char *key : {"COM_TV_SID_SONGS", "HTS_SID_MUSIC_ALBUMS", "HTS_ARTISTS", "COM_TV_SID_GENRES",
                            "COM_EBD_MOBILE_FOLDERS", "COM_TV_SID_PLAYLIST_KR_BLANK", "COM_SID_FAVORITES"})
        expected << qm::localized(key);
    ASSERT_EQ(titles, expected);
    EXPECT_TRUE(tabs[0]->isChecked());

    const auto shownGrid = [this]() -> ZQAlbumsCollectionView * {
        for (ZQAlbumsCollectionView *grid : controller().browserView()->findChildren<ZQAlbumsCollectionView *>())
            if (grid->isVisible())
                return grid;
        return nullptr;
    };
    EXPECT_FALSE(shownGrid()) << "the album grid shows before Albums is chosen";

    // A click on Albums: its tab is the chosen one and its grid shows a tile per album.
    QTest::mouseClick(tabs[1], Qt::LeftButton);
    settle();
    ZQAlbumsCollectionView *grid = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        grid = shownGrid();
        return grid && grid->count() == 3;
    })) << "Albums does not show a grid of the three albums";
    settle();
    EXPECT_TRUE(tabs[1]->isChecked());
    EXPECT_FALSE(tabs[0]->isChecked());
    for (auto *table : controller().browserView()->findChildren<ZQSectionedTableView *>(QStringLiteral("musicItemsTable")))
        EXPECT_FALSE(table->isVisible()) << "a song table still shows over the grid";

    // As drawn: every tile has something drawn on the grid's grey, which shows beside the last tile.
    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main-window-library-albums"));
    const QColor grey = shot.pixelColor(grid->viewport()->mapTo(window, QPoint(grid->viewport()->width() - 3,
                                                                               grid->frameForItemAtIndex(2).center().y())));
    EXPECT_NEAR(grey.red(), 51, 3);
    EXPECT_NEAR(grey.blue(), 51, 3);
    for (qsizetype index = 0; index < grid->count(); ++index) {
        const QRect frame = grid->frameForItemAtIndex(index);
        ASSERT_TRUE(grid->viewport()->rect().contains(frame)) << "tile " << index << " lies outside the grid";
        const QRect inWindow(grid->viewport()->mapTo(window, frame.topLeft()), frame.size());
        int drawn = 0;
        for (int y = inWindow.top(); y <= inWindow.bottom(); y += 2)
            for (int x = inWindow.left(); x <= inWindow.right(); x += 2)
                drawn += std::abs(shot.pixelColor(x, y).lightness() - grey.lightness()) > 30 ? 1 : 0;
        EXPECT_GT(drawn, 100) << "tile " << index << " is bare";
    }
}



// The visible control of `type` named `name` under `root`, the last one found when several are.
template <typename Widget>
Widget *mainLookShown(QWidget *root, const char *name)
{
    Widget *found = nullptr;
    for (Widget *candidate : root->findChildren<Widget *>(QLatin1String(name)))
        if (candidate->isVisible())
            found = candidate;
    return found;
}


// The window cannot be made smaller than its panes need: at that size, with the library's Songs
// tab shown and a song ticked, the speaker list is whole, the player's texts lie apart, no text is
// cut, and the bar's buttons stand clear of each other and of the search field. Renders of that
// size and of 1800 x 1140 are kept.
TEST_F(MainWindowLookTest, AtItsLeastSizeThePanesShowWholeAndNothingOverlaps)
{
    const QSize least = window->minimumSize();
    ASSERT_GT(least.width(), 0) << "the window has no minimum size";
    ASSERT_GT(least.height(), 0) << "the window has no minimum size";
    // The size it opens at is one it may have.
    EXPECT_LE(least.width(), 1200);
    EXPECT_LE(least.height(), 760);
    window->resize(700, 500);
    settle();
    EXPECT_EQ(window->size(), least) << "the window went below its minimum";
    playFromWifi();
    arrive(3);
    settle();

    choose(ZQSourceIDMyMac);
    ZQSectionedTableView *table = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto *candidate : window->findChildren<ZQSectionedTableView *>(QStringLiteral("musicItemsTable")))
            if (candidate->isVisible() && candidate->numberOfRows() == 4)
                table = candidate;
        return table != nullptr;
    })) << "the Songs tab does not show the four songs";
    settle();
    // A tick on the first song, as the user gives it, brings the bar's play buttons.
    int checkbox = -1;
    for (int i = 0; i < table->numberOfColumns(); ++i)
        if (table->tableColumn(i)->identifier() == QLatin1String("Checkbox"))
            checkbox = i;
    ASSERT_GE(checkbox, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, checkbox)).center());
    settle();
    QWidget *browser = controller().browserView();
    auto *play = mainLookShown<QAbstractButton>(browser, "playButton");
    ASSERT_TRUE(play) << "a ticked song shows no Play button";
    QWidget *bar = play->parentWidget();

    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main-window-least-size-songs-ticked"));
    EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "");
    // With a second speaker found, the player offers Group and Surround; they lie apart.
    for (const char *name : {"groupBtn", "surroundBtn"})
        EXPECT_TRUE(mainLookShown<QAbstractButton>(controller().playerView(), name)) << name << " is not shown";
    EXPECT_EQ(mainLookOverlappingTexts(controller().playerView()).join(QStringLiteral("; ")).toStdString(), "") << "the player";

    // The speaker list keeps its width, wholly inside the window.
    const QRect speakers = mainLookFrameIn(controller().speakerListView(), window);
    EXPECT_EQ(speakers.width(), ZQMainWindowController::kSpeakerListWidth);
    EXPECT_LE(speakers.right(), window->width() - 1) << "the speaker list is cut at the window's edge";
    // The queue column and the browser beside it keep theirs.
    EXPECT_GE(controller().browserView()->width(), bar->minimumSizeHint().width());

    // The bar: every button shows its whole title in its own room; none touches another or the
    // search field, all lie inside the bar.
    QList<QWidget *> controls;
    for (const char *name : {"playButton", "addToQueueButton", "addToPlaylistButton", "createPlaylistButton", "searchField"})
        if (auto *control = mainLookShown<QWidget>(bar, name))
            controls << control;
    ASSERT_EQ(controls.size(), 5) << "the bar lacks some of Play, Add to queue, Add to playlist, Create playlist, search";
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(bar->rect().contains(control->geometry()))
            << "outside the bar: " << control->x() << "," << control->y() << " " << control->width() << "x" << control->height()
            << " in " << bar->width() << "x" << bar->height();
        if (auto *button = qobject_cast<qm::ui::TitleStyledButton *>(control)) {
            EXPECT_LE(QFontMetrics(button->titleFont()).horizontalAdvance(button->text()) + 8, button->width())
                << "\"" << button->text().toStdString() << "\" has no room";
        }
        for (QWidget *other : controls) {
            if (other != control) {
                EXPECT_FALSE(control->geometry().adjusted(0, 0, 2, 0).intersects(other->geometry()))
                    << "touches " << other->objectName().toStdString();
            }
        }
    }
    // As drawn: the title of each button is drawn whole: lit points right of its first letter's
    // start reach no further than the button.
    for (QWidget *control : controls)
        if (auto *button = qobject_cast<qm::ui::TitleStyledButton *>(control)) {
            const QRect frame = mainLookFrameIn(button, window);
            EXPECT_GE(mainLookFirstTextColumn(shot, frame.adjusted(2, 2, -2, -2)), frame.left() + 2)
                << button->objectName().toStdString() << ": no title drawn";
        }

    // With the computer's queue beside the songs the bar has less room, and still holds all.
    // The speaker's queue of this computer's songs comes in, as its answer to Add to queue would.
    ASSERT_TRUE(speaker->queuelist());
    speaker->queuelist()->addItem(ZQMusicItem::musicItemWithArtist(QStringLiteral("Mara Field"), QStringLiteral("Harbour Lights"),
                                                                   QStringLiteral("Northern Coast"), QString(), 0, 0));
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistDidChangeNotification),
                                                 std::static_pointer_cast<void>(speaker));
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return controller().queueListView()->width() > 0;
    })) << "the queue column does not show";
    settle();
    qm::test::renderToPng(window, QStringLiteral("main-window-least-size-songs-ticked-queue"));
    EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "") << "beside the queue";
    EXPECT_EQ(mainLookOverlappingTexts(bar).join(QStringLiteral("; ")).toStdString(), "") << "beside the queue";
    for (QWidget *control : controls)
        EXPECT_TRUE(bar->rect().contains(control->geometry())) << control->objectName().toStdString() << " outside the bar";
    EXPECT_LE(mainLookFrameIn(bar, window).right(), mainLookFrameIn(controller().browserView(), window).right());

    // The same states at 1800 x 1140, for the record.
    resizeWindow(QSize(1800, 1140));
    qm::test::renderToPng(window, QStringLiteral("main-window-1800x1140-songs-ticked"));
    EXPECT_EQ(mainLookCutTexts(window).join(QStringLiteral("; ")).toStdString(), "") << "1800 x 1140";
}

// A source chosen below the fold of the source list: the list stays where the user scrolled it,
// and only the chosen row is lit; when the pointer has gone on, no other row keeps a highlight.
TEST_F(MainWindowLookTest, AChosenSourceBelowTheFoldKeepsTheListInPlaceAndOnlyItsRowLit)
{
    fakeOf(speaker).setAnswer("GetCpList", mainLookCpList({{"TuneIn", "TuneIn"}, {"Amazon", "Amazon"}, {"21", "Tidal HiFi"},
                                                           {"2", "Deezer"}, {"9", "7digital"}, {"1", "Spotify"},
                                                           {"13", "Qobuz"}, {"0", "Pandora"}, {"12", "Rhapsody"},
                                                           {"19", "MelOn"}, {"5", "iHeartRadio"}, {"4", "8tracks"},
                                                           {"10", "Murfie"}, {"8", "JUKE"}}));
    speaker->performActionWithTemplateAndParams(kCPMGetCpList);
    // The speaker plays from its Wi-Fi input, so that a chosen source is drawn chosen.
    playFromWifi();
    ZQSourceListViewController *list = sourceList();
    ASSERT_TRUE(list);
    QListWidget *table = list->sourceTableView();
    QScrollBar *scroll = table->verticalScrollBar();
    ASSERT_TRUE(pumpUntil([&] { return list->sourceArray().size() > 16 && scroll->maximum() > 0; }))
        << "the source list does not reach below the fold";
    settle();
    // This computer's row, the last source row, brought into view by scrolling to the end.
    int row = -1;
    for (int i = 0; i < list->sourceArray().size(); ++i)
        if (list->sourceArray()[i].source && ZQLocalSource::isLocalLibrarySource(list->sourceArray()[i].source))
            row = i;
    ASSERT_GE(row, 0);
    scroll->setValue(scroll->maximum());
    settle();
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);
    const QRect rect = table->visualItemRect(table->item(row));
    ASSERT_TRUE(table->viewport()->rect().contains(rect.center()));
    const QPoint at = rect.center();
    QTest::mouseMove(table->viewport(), at);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    settle();

    ASSERT_TRUE(pumpUntil([&] {
        auto *cell = dynamic_cast<ZQHoverTrackingCell *>(list->cellForRow(row));
        return cell && cell->isSelected();
    })) << "the chosen row is not drawn chosen";
    EXPECT_EQ(scroll->value(), scrolled) << "the list went back to the top";
    EXPECT_EQ(table->itemAt(at), table->item(row)) << "the chosen row is no longer under the pointer";
    const auto cellAt = [&](int index) { return dynamic_cast<ZQHoverTrackingCell *>(list->cellForRow(index)); };
    ASSERT_TRUE(cellAt(row));
    EXPECT_TRUE(cellAt(row)->isSelected());
    const auto litRows = [&] {
        QList<int> lit;
        for (int i = 0; i < list->sourceArray().size(); ++i)
            if (ZQHoverTrackingCell *cell = cellAt(i); cell && cell->backgroundColor() != QColor(Qt::black))
                lit << i;
        return lit;
    };
    EXPECT_EQ(litRows(), QList<int>{row});

    // The pointer goes up over another row, then off the list: the chosen row alone stays lit,
    // in the selected colour, in the drawn list too.
    int other = row - 1;
    while (other >= 0 && (!cellAt(other) || !table->viewport()->rect().contains(table->visualItemRect(table->item(other)))))
        --other;
    ASSERT_GE(other, 0) << "no other source row in view";
    QTest::mouseMove(table->viewport(), table->visualItemRect(table->item(other)).center());
    settle();
    QTest::mouseMove(controller().browserView(), controller().browserView()->rect().center());
    settle();
    EXPECT_EQ(litRows(), QList<int>{row});
    EXPECT_EQ(cellAt(row)->backgroundColor(), ZQSourceListCellColors::selected());
    const QImage shot = qm::test::renderImage(window);
    const QRect chosen = mainLookFrameIn(cellAt(row), window), passed = mainLookFrameIn(cellAt(other), window);
    EXPECT_EQ(shot.pixelColor(chosen.right() - 3, chosen.top() + 3), ZQSourceListCellColors::selected());
    EXPECT_EQ(shot.pixelColor(passed.right() - 3, passed.top() + 3), QColor(Qt::black));
}

// The speaker bar's hover card: one at a time; it goes when the pointer leaves the button
// elsewhere than into the card, when the pointer leaves the card, and on a click elsewhere.
TEST_F(MainWindowLookTest, TheHoverCardGoesWithThePointerOrAClickAndOnlyOneIsOpen)
{
    arrive(3);
    settle();
    QList<ZQCustomSpeakerButton *> buttons;
    ASSERT_TRUE(pumpUntil([&] {
        buttons.clear();
        for (auto *candidate : window->findChildren<ZQCustomSpeakerButton *>())
            if (candidate->isVisible())
                buttons << candidate;
        return buttons.size() == 2;
    })) << "the bar does not show the two speakers";
    const auto enter = [this](ZQCustomSpeakerButton *button) {
        const QPoint middle = button->rect().center();
        restPointerAt(button, middle);
        QEnterEvent event(QPointF(middle), QPointF(button->mapTo(window, middle)), QPointF(button->mapToGlobal(middle)));
        QCoreApplication::sendEvent(button, &event);
        settle();
    };
    const auto leave = [this](QWidget *widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
        settle();
    };
    const auto openCards = [] {
        int open = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *card = qobject_cast<qm::ui::ArrowlessPopover *>(top); card && card->isShown()
                && card->objectName().startsWith(QLatin1String("tipPopover")))
                ++open;
        return open;
    };
    ZQCustomSpeakerButton *first = buttons[0], *second = buttons[1];
    const auto cardOf = [](ZQCustomSpeakerButton *button) {
        for (qm::ui::ArrowlessPopover *card : {button->tipPopover(), button->tipPopoverGroup()})
            if (card && card->isShown())
                return true;
        return false;
    };

    // Into the card below: it stays; out of the card: it goes, and the button's look with it.
    enter(first);
    ASSERT_TRUE(cardOf(first));
    qm::ui::ArrowlessPopover *card = first->tipPopover();
    ASSERT_TRUE(card);
    EXPECT_FALSE(first->songsTitle()->text().isEmpty()) << "the card's texts are empty";
    restPointerAt(card->content(), card->content()->rect().center());
    leave(first);
    EXPECT_TRUE(cardOf(first)) << "the card went as the pointer moved into it";
    restPointerAt(controller().browserView(), controller().browserView()->rect().center());
    leave(card->content());
    EXPECT_FALSE(cardOf(first));

    // Off the button elsewhere than into the card: it goes.
    enter(first);
    ASSERT_TRUE(cardOf(first));
    restPointerAt(controller().browserView(), controller().browserView()->rect().center());
    leave(first);
    EXPECT_FALSE(cardOf(first)) << "the card stayed after the pointer left its button";
    EXPECT_NE(first->backgroundColor(), qm::ui::rgb255(40, 157, 253, 0.2)) << "the button kept its hover look";

    // A click elsewhere in the window: it goes.
    enter(first);
    ASSERT_TRUE(cardOf(first));
    QTest::mouseClick(controller().browserView(), Qt::LeftButton, {}, controller().browserView()->rect().center());
    settle();
    EXPECT_FALSE(cardOf(first)) << "the card stayed after a click elsewhere";

    // Another button's card opening closes the first: never two.
    enter(first);
    ASSERT_TRUE(cardOf(first));
    enter(second);
    EXPECT_TRUE(cardOf(second));
    EXPECT_FALSE(cardOf(first));
    EXPECT_EQ(openCards(), 1);
    EXPECT_FALSE(second->songsTitle()->text().isEmpty()) << "the second card's texts are empty";
    second->closedPopover();
    parkPointer();
    settle();
    EXPECT_EQ(openCards(), 0);
}

// The same window over this computer's real library: tagged files in a shared folder, scanned into
// the media server's database and read back through the local-browse bridge.
class MainWindowScannedLibraryTest : public MainWindowLookTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        m_home.emplace(m_scratch.path() + QStringLiteral("/home"));
        facade().ZLT_DMS_SetRegisterContentType(1);
        ASSERT_EQ(ZLT_Check_DBOpen(facade().generateDBfilePath().toUtf8().constData()), 0);
        if (sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN))
            sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        ZLT_HTTP_dbDropMac(0);
        m_previousBrowse = ZQLocalBrowse::shared();
        ZQLocalBrowse::setShared(&m_bridge);
        MainWindowLookTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowLookTest::TearDown();
        ZQLocalBrowse::setShared(m_previousBrowse);
        facade().ZLT_DMS_SetRegisterContentType(2);
        facade().ZLT_DMS_SetMediaPathList({});
        ZLT_destoryDB();
        m_home.reset();
    }
    static ZELTA_MAC_DMS_Lib &facade() { return ZELTA_MAC_DMS_Lib::sharedInstance(); }
    QString musicFolder() const { return m_scratch.path() + QStringLiteral("/music"); }
    // Writes the file with these tags into the music folder.
    void writeSong(const char *file, const char *title, unsigned int track)
    {
        QDir().mkpath(musicFolder());
        qm::test::media::Tags tags;
        tags.title = QString::fromUtf8(title);
        tags.artist = QStringLiteral("Mara Field");
        tags.album = QStringLiteral("Northern Coast");
        tags.track = track;
        ASSERT_TRUE(qm::test::media::writeTaggedFile(musicFolder() + QLatin1Char('/') + QLatin1String(file),
                                                     qm::test::media::Format::Mp3, tags, 2000));
    }
    // Shares the music folder and scans it, as a rebuild does.
    void scanMusicFolder()
    {
        facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(musicFolder() + QLatin1Char('/'))});
        facade().addedUserFolderDatasOnly();
    }

private:
    QTemporaryDir m_scratch;
    ZQLocalBrowseBridge m_bridge;
    ZQLocalBrowse *m_previousBrowse = nullptr;
    std::optional<qm::test::ScratchHome> m_home;
};

// The Songs tab's "No." column gives each scanned song the track number of its tag, and nothing
// for a song whose tag has none; the number is drawn in its cell.
TEST_F(MainWindowScannedLibraryTest, TheSongsNumberColumnShowsTheTagsTrackNumbers)
{
    writeSong("a.mp3", "Harbour Lights", 7);
    writeSong("b.mp3", "Long Way Home", 12);
    writeSong("c.mp3", "Paper Boats", 0);
    scanMusicFolder();

    choose(ZQSourceIDMyMac);
    ZQSectionedTableView *table = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto *candidate : window->findChildren<ZQSectionedTableView *>(QStringLiteral("musicItemsTable")))
            if (candidate->isVisible() && candidate->numberOfRows() == 3)
                table = candidate;
        return table != nullptr;
    })) << "the Songs tab does not show the three scanned songs";
    settle();
    int songColumn = -1, numberColumn = -1;
    for (int i = 0; i < table->numberOfColumns(); ++i) {
        if (table->tableColumn(i)->identifier() == QLatin1String("Song"))
            songColumn = i;
        if (table->tableColumn(i)->identifier() == QLatin1String("No."))
            numberColumn = i;
    }
    ASSERT_GE(songColumn, 0);
    ASSERT_GE(numberColumn, 0) << "the Songs tab has no number column";
    const auto textAt = [&](int column, int row) {
        auto *cell = dynamic_cast<ZQCustomImageTextCellView *>(table->viewAtColumn(column, row));
        return cell && cell->textView() ? cell->textView()->text() : QString();
    };
    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main-window-songs-numbers"));
    const std::pair<const char *, const char *> expected[] = {
        {"Harbour Lights", "7"}, {"Long Way Home", "12"}, {"Paper Boats", ""}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The rows keep the library's order, by title.
        EXPECT_EQ(textAt(songColumn, row), QString::fromUtf8(expected[row].first));
        EXPECT_EQ(textAt(numberColumn, row), QString::fromUtf8(expected[row].second));
        const QRect cell = table->visualRect(table->model()->index(row, numberColumn));
        const QRect frame(table->viewport()->mapTo(window, cell.topLeft()), cell.size());
        const bool drawn = mainLookFirstTextColumn(shot, frame.adjusted(1, 1, -1, -1)) >= 0;
        EXPECT_EQ(drawn, *expected[row].second != '\0') << "number drawn: " << drawn;
    }
}

} // namespace
