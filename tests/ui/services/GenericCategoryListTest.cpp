// The generic category list's cell rules: the selected service (MelOn, Napster, Rhapsody) against
// the entry's type ("7", "album", "radio", anything else), and what a drawn row shows, following
// the selected speaker's service.

#include "ui/services/ServiceFixtures.h"

#include "model/cache/ZQCache.h"

#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQCPMCategoriesItemViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

using qm::test::serviceItem;

// Plain widget fixture with no speaker set up by these tests. The service is either passed
// straight to the static cell functions or set on the page as its source, which separates the cell
// rules from the speaker lookup that GenericCategorySpeakerTest covers.
class GenericCategoryListTest : public qm::test::WidgetTest
{
};

// Runs both static rules over the same table, so the cell name and the artist flag cannot drift
// apart. Napster with "album" must give the description cell and showsArtist true, while Rhapsody
// with "album" must give the plain category cell and false.
TEST_F(GenericCategoryListTest, CellTable)
{
    const auto melon = std::make_shared<ZQMelonCPMSource>(QStringLiteral("MelOn"), QStringLiteral("melon"));
    const auto napster = std::make_shared<ZQNapsterCPMSource>(QStringLiteral("Napster"), QStringLiteral("3"));
    const auto rhapsody = std::make_shared<ZQRhapsodyCPMSource>(QStringLiteral("Rhapsody"), QStringLiteral("12"));
    struct Case
    {
        // Null stands for no selected service, and the rules must accept it.
        std::shared_ptr<ZQCPMSource> source;
        const char *type;
        QLatin1String cell;
    };
    // Type and service decide together. "radio" gets the picture cell whatever the service, even
    // with none. "7" gets a picture for MelOn but the plain cell for Napster and Rhapsody. "album"
    // gets the description cell for MelOn and Napster and the plain one for Rhapsody or no
    // service. "genre" stands for a type without a rule and falls to the plain cell.
    const std::vector<Case> cases = {
        {melon, "7", kZQCategoryImageCell},          {napster, "7", kZQCategoryCell},
        {rhapsody, "7", kZQCategoryCell},            {melon, "album", kZQCategoryWithDescriptionCell},
        {napster, "album", kZQCategoryWithDescriptionCell}, {rhapsody, "album", kZQCategoryCell},
        {melon, "radio", kZQCategoryImageCell},      {napster, "radio", kZQCategoryImageCell},
        {rhapsody, "radio", kZQCategoryImageCell},   {melon, "genre", kZQCategoryCell},
        {napster, "genre", kZQCategoryCell},         {rhapsody, "genre", kZQCategoryCell},
        {nullptr, "radio", kZQCategoryImageCell},    {nullptr, "album", kZQCategoryCell},
    };
    for (const Case &c : cases) {
        const auto item = serviceItem(QStringLiteral("Entry"), QString::fromLatin1(c.type));
        // The label names the failing pair, such as "Napster/album". The null sources at the end
        // of the table need the guard before name() is called.
        const QString name = (c.source ? c.source->name() : QStringLiteral("none")) + QLatin1Char('/') + QLatin1String(c.type);
        EXPECT_EQ(ZQCPMCategoriesItemViewController::cellIdentifierForItem(item, c.source), QString(c.cell))
            << name.toStdString();
        // The expected flag is derived from the cell column, so a new table row needs no second
        // expectation for the artist.
        EXPECT_EQ(ZQCPMCategoriesItemViewController::showsArtist(item, c.source), c.cell == kZQCategoryWithDescriptionCell)
            << name.toStdString();
    }
    // A null item has no type to look at and must yield an empty identifier even with a valid
    // service.
    EXPECT_TRUE(ZQCPMCategoriesItemViewController::cellIdentifierForItem(nullptr, melon).isEmpty())
        << "a text value gets no view";
}

TEST_F(GenericCategoryListTest, RowsOfAPageShowTitlesAndNoViewForText)
{
    ZQCPMCategoriesItemViewController page{QString(kZQSubContentTableView)};
    page.loadViewConnections();
    auto source = std::make_shared<ZQRhapsodyCPMSource>(QStringLiteral("Rhapsody"), QStringLiteral("12"));
    // Row 0 is the "7" entry and row 1 the "radio" entry. The two types need different cells, so a
    // row that read the wrong item would show up in the object name.
    source->setCurrentRadioList({serviceItem(QStringLiteral("My Playlists"), QStringLiteral("7")),
                                 serviceItem(QStringLiteral("Station"), QStringLiteral("radio"))});
    page.setSource(source);
    // The call carries no items, so the page takes them from its source. The source must therefore
    // hold its list before this point.
    page.didReceiveMusicList(nullptr);
    // The delegate method is called directly, so no window or painting is needed. The cast gives
    // null both for a missing view and for one of another class, hence the assertion before the
    // view is used.
    auto *first = qobject_cast<ZQCustomImageTextCellView *>(page.tableViewViewForTableColumn(page.contentTable(), nullptr, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QString(kZQCategoryCell));
    EXPECT_EQ(first->textView()->text(), QStringLiteral("My Playlists"));
    auto *second = qobject_cast<ZQCustomImageTextCellView *>(page.tableViewViewForTableColumn(page.contentTable(), nullptr, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QString(kZQCategoryImageCell));
    // The list holds two items, so row 7 has none behind it and must give null rather than read
    // past the end.
    EXPECT_EQ(page.tableViewViewForTableColumn(page.contentTable(), nullptr, 7), nullptr) << "out of range";
}

// The page reads the service the selected speaker plays from, row by row, not its own source.
class GenericCategorySpeakerTest : public qm::test::ServiceSpeakerTest
{
};

// The page keeps one source and one list throughout, and only the speaker's selected service
// changes. A cell that differs between rounds can therefore come from nothing but that selection.
TEST_F(GenericCategorySpeakerTest, RowsFollowTheSelectedSpeakersService)
{
    const auto melon = serviceSourceOf(speaker, ZQSourceIDMelon);
    const auto napster = serviceSourceOf(speaker, ZQSourceIDNapster);
    const auto rhapsody = serviceSourceOf(speaker, ZQSourceIDRhapsody);
    ASSERT_TRUE(melon && napster && rhapsody);
    ZQCPMCategoriesItemViewController page{QString(kZQSubContentTableView)};
    page.loadViewConnections();
    auto playlist = serviceItem(QStringLiteral("Top 100"), QStringLiteral("7"));
    auto album = serviceItem(QStringLiteral("Blue"), QStringLiteral("album"));
    album->setArtist(QStringLiteral("Joni"));
    rhapsody->setCurrentRadioList({playlist, album});
    // The page is bound to Rhapsody, whose own rule would give plain cells for both rows. The
    // picture and description cells expected below show that this source is not what decides.
    page.setSource(rhapsody);
    page.didReceiveMusicList(nullptr);
    // Asks the page for a new answer at each call, so a changed selection is seen without
    // delivering the list again.
    auto cellOf = [&](int row) {
        return qobject_cast<ZQCustomImageTextCellView *>(page.tableViewViewForTableColumn(page.contentTable(), nullptr, row));
    };
    struct Case
    {
        std::shared_ptr<ZQCPMSource> selected;
        QLatin1String playlistCell;
        QLatin1String albumCell;
    };
    // Rhapsody comes last, so the album row must also fall back from the description cell to the
    // plain one.
    for (const Case &c : {Case{melon, kZQCategoryImageCell, kZQCategoryWithDescriptionCell},
                          Case{napster, kZQCategoryCell, kZQCategoryWithDescriptionCell},
                          Case{rhapsody, kZQCategoryCell, kZQCategoryCell}}) {
        speaker->setSelectedCPMSource(c.selected);
        ASSERT_NE(cellOf(0), nullptr);
        EXPECT_EQ(cellOf(0)->objectName(), QString(c.playlistCell)) << c.selected->name().toStdString();
        auto *albumCell = cellOf(1);
        ASSERT_NE(albumCell, nullptr);
        EXPECT_EQ(albumCell->objectName(), QString(c.albumCell)) << c.selected->name().toStdString();
        // Only the description cell has a text on the right. For MelOn and Napster it must carry
        // the album's artist, "Joni".
        if (c.albumCell == kZQCategoryWithDescriptionCell) {
            auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(albumCell);
            ASSERT_TRUE(described && described->rightTextView());
            EXPECT_EQ(described->rightTextView()->text(), QStringLiteral("Joni"));
        }
    }
}

// Shown with pictures the image cache holds: each is asked for once and the list then stays still.
TEST_F(GenericCategoryListTest, CachedPicturesAreAskedOnceAndTheListStopsPainting)
{
    ZQCPMCategoriesItemViewController page{QString(kZQSubContentTableView)};
    page.loadViewConnections();
    auto source = std::make_shared<ZQRhapsodyCPMSource>(QStringLiteral("Rhapsody"), QStringLiteral("12"));
    QList<std::shared_ptr<ZQMusicItem>> items;
    for (int i = 0; i < 6; ++i) {
        const QUrl address(QStringLiteral("http://127.0.0.1:9/category-station-%1.png").arg(i));
        // The picture is stored under the same URL that the item names below, so the lookup finds
        // it without a download. Plain green makes its arrival recognisable in the wait further
        // down.
        ZQCache::defaultCache().internalCache()->store(address, qm::test::servicePng(Qt::green));
        auto station = serviceItem(QStringLiteral("Station %1").arg(i), QStringLiteral("radio"));
        station->setAlbumThumbnailResource(address.toString());
        items << station;
    }
    source->setCurrentRadioList(items);
    page.setSource(source);
    page.didReceiveMusicList(nullptr);
    QWidget *window = make<QWidget>();
    window->resize(600, 400);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.view());
    ASSERT_TRUE(showAndWait(window));
    // Seeing green in the first item proves that the cached picture reached it. The pumping that
    // follows lets the remaining work and its repaints finish before counting starts.
    ASSERT_TRUE(pumpUntil([&] { return items.first()->albumThumbnail().pixelColor(0, 0) == QColor(Qt::green); }));
    pumpMainQueue();
    processEvents();

    // Counts paint events and returns false, so the viewport still handles them and really paints.
    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    // A scroll area paints its contents on the viewport, so the filter belongs there and not on
    // the table itself.
    page.contentTable()->viewport()->installEventFilter(&counter);
    // A list whose painting asks for another repaint would add paints turn after turn and pass the
    // limit long before 300 turns. A settled one stays near zero.
    for (int turn = 0; turn < 300; ++turn) {
        QCoreApplication::sendPostedEvents();
        processEvents();
    }
    pumpMainQueue();
    page.contentTable()->viewport()->removeEventFilter(&counter);
    // Two paints leave room for a late repaint without hiding a loop.
    EXPECT_LE(counter.paints, 2);
    EXPECT_EQ(page.imageRequests(), int(items.size())) << "once per item of the list";
    // Adding the view to the layout made it a child of the window, and a parent widget deletes its
    // children. It is detached here so that the page and the window do not both lay claim to it.
    page.view()->setParent(nullptr);
}

} // namespace
