// The main window as a user sees it: the application delegate's own window with the real classes
// of every pane, over a fake speaker and this computer's library in memory, at its own size and
// half as large again, in four states: nothing chosen, TuneIn's browser, the Songs tab with four
// songs and a speaker button's hover card. Each state is rendered to build/renders/ and probed:
// the browser area fills its pane up to the queue column, the card lies inside the window under
// its button, the song columns' headers stand over their texts, and no text is cut. And the
// library's tabs as the user reaches them: This Computer in the source list, then Albums.

#include "ui/player/PlayerFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQLocalSource.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/speakers/ZQCustomSpeakerButton.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQTabBarItem.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QAbstractButton>
#include <QDir>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTest>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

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
        if (!widget->isVisibleTo(root) || widget->width() <= 0 || qobject_cast<ZQScrollingTextView *>(widget))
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
        EXPECT_EQ(mainLookCutTexts(window), QStringList()) << "nothing chosen";

        // TuneIn's browser: its Following page with the speaker's presets.
        choose(ZQSourceIDTuneIn);
        ASSERT_TRUE(pumpUntil([&] { return fakeOf(speaker).waitForCommand("GetPresetList", std::chrono::milliseconds(0)); }));
        settle();
        shot = qm::test::renderImage(window);
        qm::test::renderToPng(window, name("tunein"));
        expectBrowserFillsItsPane(shot, "TuneIn");
        EXPECT_EQ(mainLookCutTexts(window), QStringList()) << "TuneIn";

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
        EXPECT_EQ(mainLookCutTexts(window), QStringList()) << "Songs";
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
        EXPECT_EQ(mainLookCutTexts(card), QStringList()) << "the card";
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

} // namespace
