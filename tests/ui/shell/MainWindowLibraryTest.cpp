// The library's pages in the application's own main window, as a user takes them: an album's
// songs opened again and again, the add-to-playlist entries of a row's menu, and the covers of
// the Playlists tab.

#include "ui/shell/LibraryWindowFixture.h"

#include "model/cache/ZQCache.h"
#include "model/cache/ZQUrlCache.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQPlaylistItemViewController.h"
#include "ui/library/ZQPlaylistTypeViewController.h"
#include "ui/shell/ZQPlaylistsCell.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"

#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// Counts the entries added to a menu.
class AddedEntries : public QObject
{
public:
    explicit AddedEntries(QMenu *menu) { menu->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        count += event->type() == QEvent::ActionAdded ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

QByteArray pngOf(const QColor &colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class MainWindowLibraryTest : public qm::test::LibraryWindowTest
{
protected:
    // The menu a right click on `row` of `table` pops up.
    QMenu *rightClick(ZQSectionedTableView *table, int row)
    {
        const QPoint at(table->viewport()->width() / 2, table->rectOfRow(row).center().y());
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &click);
        processEvents();
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    // The entries of the menu's add-to-playlist submenu, as it opens, by title.
    static QMap<QString, QAction *> playlistEntries(QMenu *menu)
    {
        QMap<QString, QAction *> entries;
        QMenu *submenu = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == qm::localized("COM_SID_ADD_TO_PLAYLIST"))
                submenu = action->menu();
        if (!submenu)
            return entries;
        emit submenu->aboutToShow();
        for (QAction *action : submenu->actions())
            if (!action->isSeparator())
                entries.insert(action->text(), action);
        return entries;
    }
    // The song table shown in the browser area with `rows` rows.
    ZQSectionedTableView *shownSongTable(int rows)
    {
        ZQSectionedTableView *table = nullptr;
        pumpUntil([&] {
            table = nullptr;
            for (auto *candidate : controller().browserView()->findChildren<ZQSectionedTableView *>(QStringLiteral("musicItemsTable")))
                if (candidate->isVisible() && candidate->numberOfRows() == rows)
                    table = candidate;
            return table != nullptr;
        });
        return table;
    }
    QStringList toastsShown() const
    {
        QStringList out;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                out << toast->label()->text();
        return out;
    }
    QStringList songsOf(const QString &name) const
    {
        QStringList ids;
        for (const auto &playlist : store().playlists())
            if (playlist->name() == name)
                for (const auto &entry : playlist->songs())
                    ids << entry->musicItem()->mediaId();
        return ids;
    }
};

// Each opening of an album pushes its songs page again; a change of the speaker list then
// rebuilds the page's speaker submenu once, however often the page was opened.
TEST_F(MainWindowLibraryTest, AnAlbumOpenedAgainRebuildsItsSpeakerMenuOncePerChange)
{
    fill(3);
    library.addContainer(QStringLiteral("album"), QStringLiteral("Album"));
    const auto second = arrive(3);
    openLibraryTab("HTS_SID_MUSIC_ALBUMS");
    auto *grid = shownInBrowser<ZQAlbumsCollectionView>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(pumpUntil([&] { return grid->count() == 1; }));

    ZQSectionedTableView *songs = nullptr;
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        const QPoint tile = grid->frameForItemAtIndex(0).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tile);
        settleWindow();
        songs = shownSongTable(3);
        ASSERT_TRUE(songs) << "the album's songs do not show";
        if (open < 2) {
            auto *back = shownInBrowser<QPushButton>(QStringLiteral("backButtonTitle"));
            ASSERT_TRUE(back);
            QTest::mouseClick(back, Qt::LeftButton);
            settleWindow();
            ASSERT_TRUE(pumpUntil([&] { return grid->isVisible(); }));
        }
    }

    QMenu *menu = rightClick(songs, 0);
    ASSERT_TRUE(menu);
    QMenu *speakers = menu->actions().at(1)->menu();
    menu->close();
    ASSERT_TRUE(speakers);
    AddedEntries added(speakers);
    qm::NotificationCenter::defaultCenter().post(QString(kZQSpeakerListDidUpdate));
    pumpMainQueue();
    processEvents();
    // One entry, the other speaker, put in once.
    ASSERT_EQ(speakers->actions().size(), 1);
    EXPECT_EQ(speakers->actions().first()->text(), second->name());
    EXPECT_EQ(added.count, 1);
}

// A playlist's entry in a song's menu is offered only while the playlist lacks a chosen song,
// and "added" shows only when songs went in.
TEST_F(MainWindowLibraryTest, APlaylistsMenuEntryOffersOnlyWhatItLacksAndSaysAddedOnlyWhenItAdded)
{
    fill(3);
    library.addContainer(QStringLiteral("album"), QStringLiteral("Album"));
    storePlaylist(QStringLiteral("Road"), {0});
    storePlaylist(QStringLiteral("Full"), {0, 1, 2});
    chooseThisComputer();
    ZQSectionedTableView *table = shownSongTable(3);
    ASSERT_TRUE(table) << "the Songs tab does not show the three songs";

    struct Case
    {
        const char *what;
        QList<int> ticked;
        int clicked;
        bool road;
    };
    const Case cases[] = {
        {"a right click on a song Road holds", {}, 0, false},
        {"a right click on a song Road lacks", {}, 1, true},
        {"ticked: only a song Road holds", {0}, 0, false},
        {"ticked: one Road holds, one it lacks", {0, 1}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        table->deselectAll();
        processEvents();
        for (int row : c.ticked)
            table->selectRowIndexes({row}, true);
        processEvents();
        QMenu *menu = rightClick(table, c.clicked);
        ASSERT_TRUE(menu);
        const auto entries = playlistEntries(menu);
        ASSERT_TRUE(entries.contains(QStringLiteral("Road")) && entries.contains(QStringLiteral("Full")));
        EXPECT_EQ(entries.value(QStringLiteral("Road"))->isEnabled(), c.road);
        EXPECT_FALSE(entries.value(QStringLiteral("Full"))->isEnabled()) << "Full holds every song";
        menu->close();
        processEvents();
    }

    // The last case's ticks go to Road: added, and said so.
    table->deselectAll();
    table->selectRowIndexes({0}, true);
    table->selectRowIndexes({1}, true);
    processEvents();
    QMenu *menu = rightClick(table, 1);
    ASSERT_TRUE(menu);
    playlistEntries(menu).value(QStringLiteral("Road"))->trigger();
    menu->close();
    settleWindow();
    EXPECT_EQ(songsOf(QStringLiteral("Road")), (QStringList{"song:Song 00", "song:Song 01"}));
    EXPECT_TRUE(toastsShown().contains(qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST")));
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        delete toast;

    // An album whose songs Full holds every one of: the entry is offered (the album is tested
    // as itself), choosing it adds nothing, and nothing says "added".
    QTest::mouseClick(libraryTab("HTS_SID_MUSIC_ALBUMS"), Qt::LeftButton);
    settleWindow();
    auto *grid = shownInBrowser<ZQAlbumsCollectionView>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(pumpUntil([&] { return grid->count() == 1; }));
    const QPoint tile = grid->frameForItemAtIndex(0).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile);
    QContextMenuEvent click(QContextMenuEvent::Mouse, tile, grid->viewport()->mapToGlobal(tile));
    QCoreApplication::sendEvent(grid->viewport(), &click);
    processEvents();
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction *full = playlistEntries(menu).value(QStringLiteral("Full"));
    ASSERT_TRUE(full);
    full->trigger();
    menu->close();
    settleWindow();
    EXPECT_EQ(songsOf(QStringLiteral("Full")).size(), 3);
    EXPECT_FALSE(toastsShown().contains(qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST")));
}

// The Playlists tab's playlist page shows each playlist's first song's cover once fetched.
TEST_F(MainWindowLibraryTest, ThePlaylistPageShowsTheFirstSongsCover)
{
    fill(2);
    const QUrl cover(QStringLiteral("http://127.0.0.1:9/main-window-library-green.png"));
    ZQCache::defaultCache().internalCache()->store(cover, pngOf(QColor(0, 200, 0)));
    auto songs = librarySongs();
    ASSERT_EQ(songs.size(), 2);
    songs[0]->setAlbumThumbnailResource(cover.toString());
    auto playlist = ZQPlaylist::playlistWithName(QStringLiteral("Green"), {songs[0], songs[1]}, ZQLocalSource::sharedLocalSource());
    store().addPlaylist(playlist);

    openLibraryTab("COM_TV_SID_PLAYLIST_KR_BLANK");
    ZQSectionedTableView *types = shownSongTable(1);
    ASSERT_TRUE(types) << "the type page does not show its row";
    const QPoint row = types->rectOfRow(0).center();
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(types->viewport(), Qt::LeftButton, {}, row);
    settleWindow();
    auto *label = shownInBrowser<QLabel>(QStringLiteral("playlistTypeLabel"));
    ASSERT_TRUE(label) << "the playlist page does not open";
    ZQSectionedTableView *list = shownSongTable(1);
    ASSERT_TRUE(list);

    // The row's picture, as drawn: green from the fetched cover.
    const auto greenIn = [&] {
        const QImage shot = qm::test::renderImage(window);
        const QRect rect = list->rectOfRow(0);
        const QRect area(list->viewport()->mapTo(window, rect.topLeft()), QSize(60, rect.height()));
        int green = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                green += c.green() > 150 && c.red() < 60 && c.blue() < 60 ? 1 : 0;
            }
        return green;
    };
    EXPECT_TRUE(pumpUntil([&] { return greenIn() > 200; })) << "the first song's cover is not drawn";
    qm::test::renderToPng(window, QStringLiteral("main-window-playlist-page-cover"));
}

} // namespace

namespace {

// The Playlists tab's one type row keeps its name drawn when a click selects it, and the
// playlist page it opens has one Create playlist, its own.
TEST_F(MainWindowLibraryTest, TheMyPlaylistsRowKeepsItsTextAndThePageHasOneCreatePlaylist)
{
    openLibraryTab("COM_TV_SID_PLAYLIST_KR_BLANK");
    ZQSectionedTableView *types = shownSongTable(1);
    ASSERT_TRUE(types);
    const QRect rect = types->rectOfRow(0);
    const QRect area(types->viewport()->mapTo(window, rect.topLeft()), rect.size());
    // Points of the row clearly off the list's dark grey: its text, or a fill over it.
    const auto drawn = [&](bool blue) {
        const QImage shot = qm::test::renderImage(window);
        int count = 0;
        for (int y = area.top() + 1; y < area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += blue ? (c.blue() > 200 && c.red() < 80) : c.lightness() > 90;
            }
        return count;
    };
    const int textBefore = drawn(false);
    ASSERT_GT(textBefore, 30) << "the row's name is not drawn";
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, rect.center());
    settleWindow();
    ASSERT_EQ(types->selectedRowIndexes(), QList<int>{0});
    qm::test::renderToPng(window, QStringLiteral("main-window-playlists-type-row-selected"));
    EXPECT_LT(drawn(true), area.width() * area.height() / 4) << "the selected row is a blue bar";
    // The name in the selection's blue, as many points as before.
    int blueText = 0;
    {
        const QImage shot = qm::test::renderImage(window);
        for (int y = area.top() + 1; y < area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                blueText += c.blue() > c.red() + 40 && c.lightness() > 45 ? 1 : 0;
            }
    }
    EXPECT_GT(blueText, 30) << "the selected row's name is not drawn";

    // Opened: one visible Create playlist in the browser area.
    QTest::mouseDClick(types->viewport(), Qt::LeftButton, {}, rect.center());
    settleWindow();
    ASSERT_TRUE(shownInBrowser<QLabel>(QStringLiteral("playlistTypeLabel"))) << "the playlist page does not open";
    const auto creates = [&] {
        QStringList where;
        for (QAbstractButton *button : controller().browserView()->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"))
                where << button->objectName();
        return where;
    };
    EXPECT_EQ(creates().size(), 1) << creates().join(QLatin1Char(',')).toStdString();
    qm::test::renderToPng(window, QStringLiteral("main-window-playlist-page"));
    // Back on the type page, and on the Songs tab, the bar's own shows again.
    auto *back = shownInBrowser<QPushButton>(QStringLiteral("backButton"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    settleWindow();
    EXPECT_EQ(creates().size(), 1) << "the type page";
}

} // namespace
