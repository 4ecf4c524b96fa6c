/*
 * Turns Amazon's music items into table rows and groups the alphabetic lists into sections. A
 * static row() describes an item as a ZQServiceRow, rowForItem() hands that to the base class, and
 * tableViewViewForTableColumn() recolours the finished cell through the virtual normalTextColor().
 * On the alphabetic pages didReceiveMusicList() lets the base take in the list first, then derives
 * the sections, the footer and the scroll position from it.
 */
#include "ui/services/ZQAmazonListItemViewControllers.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/util/Categories.h"
#include "platform/TextValue.h"
#include "ui/services/ZQAmazonRows.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QPalette>
#include <QScrollBar>

namespace {
// Qt fills plain widgets with the Window role and item view viewports with Base, so both are set.
// Without autoFillBackground a plain widget would not paint its Window colour at all.
void amazonPaintGrey(QWidget *widget)
{
    if (!widget)
        return;
    const double grey = ZQAmazonBaseItemViewController::kBackgroundGrey;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    const QColor colour = QColor::fromRgbF(float(grey), float(grey), float(grey), 1.0f);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}
} // namespace

// ---- categories (Playlists)

ZQAmazonCategoriesItemViewController::ZQAmazonCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonCategoriesItemViewController"));
}

QList<QLatin1String> ZQAmazonCategoriesItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell};
}

// The count stays text and is parsed just to choose the word: "1" gives "1 song", "12" gives "12
// songs". The two-argument arg() fills both places in one pass, so a "%2" inside the count would
// not be expanded.
QString ZQAmazonCategoriesItemViewController::songCountText(const ZQMusicItem &item)
{
    const QString count = shown(item.album());
    return QStringLiteral("%1 %2").arg(count, qm::longLongValue(count) < 2 ? QStringLiteral("song") : QStringLiteral("songs"));
}

ZQServiceRow ZQAmazonCategoriesItemViewController::row(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryWithDescriptionCell;
    row.main = shown(item.title());
    row.right = songCountText(item);
    row.stopped = ZQServiceRow::Marquee::Main;
    return row;
}

// The playing item is ignored, so a row's content does not depend on playback.
ZQServiceRow ZQAmazonCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

QColor ZQAmazonCategoriesItemViewController::normalTextColor() const
{
    return Qt::white;
}

// Subclasses change the colour by overriding normalTextColor() alone. A null view or one that is
// not a ZQColorStateCellView passes through unchanged. The colour is set before changeTextColor(),
// which applies it to the cell.
QWidget *ZQAmazonCategoriesItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                           const ZQTableColumn *column, int row)
{
    QWidget *view = ZQServiceListItemViewController::tableViewViewForTableColumn(table, column, row);
    if (auto *cell = qobject_cast<ZQColorStateCellView *>(view)) {
        cell->setNormalTextColor(normalTextColor());
        cell->changeTextColor();
    }
    return view;
}

// ---- genres

ZQAmazonGenresListItemViewController::ZQAmazonGenresListItemViewController(const QString &nibName, QObject *parent)
    : ZQAmazonCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonGenresListItemViewController"));
}

// ---- the alphabetic base

ZQAmazonBaseItemViewController::ZQAmazonBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQAmazonCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonBaseItemViewController"));
}

QColor ZQAmazonBaseItemViewController::normalTextColor() const
{
    return QColor::fromRgbF(1, 1, 1, 0.6f);
}

void ZQAmazonBaseItemViewController::loadViewConnections()
{
    // The base sets the "listItem_bg" rows.
    ZQAmazonCategoriesItemViewController::loadViewConnections();
    ZQCustomMenuTableView *table = contentTable();
    if (!table)
        return;
    const double grey = kBackgroundGrey;
    table->setBackgroundColor(QColor::fromRgbF(float(grey), float(grey), float(grey), 1.0f));
    // The table, its viewport and the widget around it are separate widgets, and
    // autoFillBackground is not inherited, so they are painted one by one.
    amazonPaintGrey(table);
    amazonPaintGrey(table->viewport());
    if (QWidget *holder = table->parentWidget())
        amazonPaintGrey(holder);
}

QString ZQAmazonBaseItemViewController::sectionKey(const QString &title)
{
    const QString rest = qm::removeArticlesFromBegining(title);
    if (rest.isEmpty())
        return QStringLiteral("#");
    // A whole character: a surrogate pair is one.
    const qsizetype length = rest.size() > 1 && rest.at(0).isHighSurrogate() && rest.at(1).isLowSurrogate() ? 2 : 1;
    // "The Beatles" loses its article and gives "B". Taking one unit of a surrogate pair would
    // leave half a character and throw unrelated titles into one section.
    return rest.left(length).toUpper();
}

// The sections hold the original QVariants, so a row still leads to its own item. Because entries
// without a music item are skipped, the sections can hold fewer rows than the list has entries.
ZQSectionDictionary ZQAmazonBaseItemViewController::alphabeticSections(const QVariantList &items)
{
    ZQSectionDictionary sections;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a text entry has no row
        sections[sectionKey(item->title())].append(value);
    }
    return sections;
}

void ZQAmazonBaseItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQAmazonCategoriesItemViewController::didReceiveMusicList(speaker);
    ZQCustomMenuTableView *table = contentTable();
    auto controller = table ? table->sectionedTableViewController() : nullptr;
    if (!controller)
        return;
    // The sectioning function must be in place before createSections(), and the sections and
    // footer before reloadData(), which shows them.
    controller->setSectioningBlock(&ZQAmazonBaseItemViewController::alphabeticSections);
    controller->createSections();
    auto cpm = cpmSource();
    // With 40 of 95 items loaded the More row is shown; at 95 of 95, or without a source, a null
    // footer takes it away.
    table->setTableViewFooter(cpm && cpm->currentItemsCount() < cpm->totalItemsCount() ? amazonMoreRow() : nullptr);
    table->reloadData();
    // A further page keeps the place of the row before its first item, now in its section.
    const quint64 start = cpm ? cpm->startItemsIndex() : 0;
    // For a page starting at 40, the row of item 39 goes to the top, so the reader stays where the
    // list ended before. A first page (start 0) does not scroll, and a start beyond the loaded
    // items is ignored.
    if (start != 0 && qsizetype(start) <= contentItems().size()) {
        // Headers and grouping shift the rows, so the list index is mapped to a table row, which
        // is then checked against the model.
        const int row = controller->actualRow(int(start) - 1);
        if (auto *model = table->model(); model && row >= 0 && row < model->rowCount())
            table->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
    }
}

std::shared_ptr<qm::ui::TableRowView> ZQAmazonBaseItemViewController::tableViewHeaderViewForSection(ZQSectionedTableView *,
                                                                                                   const QString &key,
                                                                                                   const QVariantList &)
{
    return amazonSectionHeaderRow(key);
}

// ---- albums

ZQAmazonAlbumsListItemViewController::ZQAmazonAlbumsListItemViewController(const QString &nibName, QObject *parent)
    : ZQAmazonBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonAlbumsListItemViewController"));
}

QList<QLatin1String> ZQAmazonAlbumsListItemViewController::cellIdentifiers() const
{
    // The image cell is added to the inherited cells rather than replacing them.
    QList<QLatin1String> cells = ZQAmazonBaseItemViewController::cellIdentifiers();
    cells.append(kZQItemImageWithDescriptionsCell);
    return cells;
}

ZQServiceRow ZQAmazonAlbumsListItemViewController::row(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQItemImageWithDescriptionsCell;
    row.main = shown(item.title());
    row.center = shown(item.artist());
    row.right = songCountText(item);
    row.stopped = ZQServiceRow::Marquee::All;
    row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}

ZQServiceRow ZQAmazonAlbumsListItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

// ---- artists

ZQAmazonArtistsListItemViewController::ZQAmazonArtistsListItemViewController(const QString &nibName, QObject *parent)
    : ZQAmazonBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQAmazonArtistsListItemViewController"));
}
