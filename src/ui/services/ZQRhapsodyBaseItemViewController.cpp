/*
 * Supplies the Rhapsody list, category, radio and artist pages and the search pages of both
 * Rhapsody and Napster. The list and category pages hand their rows to the static methods of the
 * Napster pages, so a change there alters both services. The search pages reuse their base page's
 * cell and add the highlight to it. The artist page is the only one here that treats a row by its
 * position, and it also filters the context menu by item type.
 */
#include "ui/services/ZQRhapsodyBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"

// ---- base page

ZQRhapsodyBaseItemViewController::ZQRhapsodyBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyBaseItemViewController"));
}

QList<QLatin1String> ZQRhapsodyBaseItemViewController::cellIdentifiers() const
{
    // These are the cells for rows built by the Napster row method, so a new cell type used there
    // has to be considered here as well.
    return {kZQCategoryCell, kZQItemImageWithDescriptionsCell, kZQCategoryWithDescriptionCell, kZQCategoryImageCell};
}

ZQServiceRow ZQRhapsodyBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQRhapsodyBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    // The two services' list pages draw alike.
    return ZQNapsterBaseItemViewController::row(item, nowPlaying);
}

// ---- category page

ZQRhapsodyCategoriesItemViewController::ZQRhapsodyCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyCategoriesItemViewController"));
}

ZQServiceRow ZQRhapsodyCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    // The Napster category row takes only the item, so the playing item has no influence on this
    // page.
    return ZQNapsterCategoriesItemViewController::row(item);
}

// ---- search pages

ZQRhapsodySearchItemViewController::ZQRhapsodySearchItemViewController(const QString &nibName, QObject *parent)
    : ZQRhapsodyBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodySearchItemViewController"));
}

QWidget *ZQRhapsodySearchItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                         const ZQTableColumn *column, int row)
{
    // The base has to build the cell first, since the highlight is applied to that finished cell
    // for the same row.
    QWidget *cell = ZQRhapsodyBaseItemViewController::tableViewViewForTableColumn(table, column, row);
    zqHighlightSearchTitle(this, cell, row);
    return cell;
}

ZQNapsterSearchItemViewController::ZQNapsterSearchItemViewController(const QString &nibName, QObject *parent)
    : ZQNapsterBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQNapsterSearchItemViewController"));
}

QWidget *ZQNapsterSearchItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                        const ZQTableColumn *column, int row)
{
    // Same order as on the Rhapsody search page, but the cell comes from the Napster list page, so
    // the two search classes share no base from this document's pages beyond the helper call.
    QWidget *cell = ZQNapsterBaseItemViewController::tableViewViewForTableColumn(table, column, row);
    zqHighlightSearchTitle(this, cell, row);
    return cell;
}

// ---- radio page

ZQRhapsodyRadioListItemViewController::ZQRhapsodyRadioListItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyRadioListItemViewController"));
}

QList<QLatin1String> ZQRhapsodyRadioListItemViewController::cellIdentifiers() const
{
    return {kZQItemImageWithDescriptionCell};
}

ZQServiceRow ZQRhapsodyRadioListItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQRhapsodyRadioListItemViewController::row(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQItemImageWithDescriptionCell;
    row.main = shown(item.title());
    row.right = shown(item.artist());
    // Both texts are kept from scrolling, and the picture comes from the item's cached thumbnail,
    // so the row does not depend on what is playing.
    row.stopped = ZQServiceRow::Marquee::MainAndRight;
    row.image = ZQServiceRow::Image::Cached;
    return row;
}

// ---- artist page

ZQRhapsodyArtistCategoriesItemViewController::ZQRhapsodyArtistCategoriesItemViewController(const QString &nibName,
                                                                                           QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyArtistCategoriesItemViewController"));
}

QList<QLatin1String> ZQRhapsodyArtistCategoriesItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQItemImageCell};
}

// Takes the title from the list's first item but a named icon as its picture, so the item's own
// thumbnail is not used for this row.
ZQServiceRow ZQRhapsodyArtistCategoriesItemViewController::playRow(const ZQMusicItem &first)
{
    ZQServiceRow row;
    row.cell = kZQItemImageCell;
    row.main = shown(first.title());
    row.image = ZQServiceRow::Image::Named;
    row.imageName = QStringLiteral("icon_play_01");
    return row;
}

ZQServiceRow ZQRhapsodyArtistCategoriesItemViewController::categoryRow(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryCell;
    row.main = shown(item.title());
    return row;
}

ZQServiceRow ZQRhapsodyArtistCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    // The first row is recognised by object identity, not by content. The caller must pass the
    // list's own object: a copy of the first item, or a later item with the same title, gets a
    // category row. With an empty list, first is null and the result is a category row too.
    const auto first = itemAtIndex(0);
    return first && first.get() == &item ? playRow(item) : categoryRow(item);
}

QMenu *ZQRhapsodyArtistCategoriesItemViewController::tableViewMenuForRows(ZQSectionedTableView *table,
                                                                          const QList<int> &rows)
{
    // The empty test must come first, because rows.first() needs at least one element. Group and
    // footer rows are turned away before an item is looked up.
    if (rows.isEmpty() || table->isGroupRow(rows.first()) || table->isFooterView(rows.first()))
        return nullptr;
    // Only the first of the given rows decides, and it is a table row, not a list index. The play
    // row gets no exception: its item must be a station as well for the menu to appear.
    const auto item = itemAtTableRow(rows.first());
    if (!item || item->type() != kCPMMenuItemRadio)
        return nullptr;
    // The base builds the menu from the unchanged rows; this override only decides whether there
    // is one.
    return ZQServiceListItemViewController::tableViewMenuForRows(table, rows);
}
