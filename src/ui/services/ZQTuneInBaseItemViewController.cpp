/*
 * Draws the rows of a TuneIn list and gives the table a menu with one Play entry. For each row
 * cellIdentifierForItem picks one of three kinds of cell, which tableViewViewForTableColumn then
 * fills. Drawing a station in row 0 also renews the menu, whose action ends in menuPlay for the
 * selected row.
 */
#include "ui/services/ZQTuneInBaseItemViewController.h"

#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>

namespace {
// Taken from the application font at each call, so a change of that font reaches the rows when
// they are next drawn.
QFont listFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(ZQTuneInBaseItemViewController::kTextPointSize);
    return font;
}
} // namespace

ZQTuneInBaseItemViewController::ZQTuneInBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQTuneInBaseItemViewController"));
}

void ZQTuneInBaseItemViewController::loadViewConnections()
{
    ZQCPMItemViewController::loadViewConnections();
    // These are the identifiers cellIdentifierForItem can return; a new one there belongs here
    // too.
    for (const QLatin1String id : {kZQCategoryCell, kZQItemImageWithDescriptionCell, kZQItemCell})
        cellWithIdentifier(id);
}

std::optional<double> ZQTuneInBaseItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return kTuneInStationsRowHeight;
}

// The container test comes first, so a container with a thumbnail still gets the category cell. A
// null item gives an empty identifier, for which no cell is drawn.
QString ZQTuneInBaseItemViewController::cellIdentifierForItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return {};
    if (item->isContainerType())
        return kZQCategoryCell;
    if (!item->albumThumbnailResource().isEmpty())
        return kZQItemImageWithDescriptionCell;
    return kZQItemCell;
}

bool ZQTuneInBaseItemViewController::isPlayingItem(const std::shared_ptr<ZQMusicItem> &item) const
{
    auto speaker = selectedSpeaker();
    auto mixed = speaker ? speaker->mixedMusicItem() : nullptr;
    auto current = mixed ? mixed->musicItem() : nullptr;
    // Compared by media id, not by pointer. The test for empty keeps two items without an id from
    // counting as the same one.
    return item && current && !item->mediaId().isEmpty() && item->mediaId() == current->mediaId();
}

void ZQTuneInBaseItemViewController::fillTitle(ZQCustomImageTextCellView *cell, const std::shared_ptr<ZQMusicItem> &item)
{
    if (cell->textView())
        cell->textView()->setText(item->title());
}

QWidget *ZQTuneInBaseItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *,
                                                                     int row)
{
    auto item = itemAtIndex(row);
    // A non-empty identifier also proves that item is not null, which the code below relies on.
    const QString identifier = cellIdentifierForItem(item);
    if (identifier.isEmpty())
        return nullptr;
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(cellWithIdentifier(identifier));
    if (!cell)
        return nullptr;
    if (identifier == kZQCategoryCell) {
        if (cell->textView()) {
            cell->textView()->setAnimationRequired(false);
            cell->textView()->setTextFont(listFont());
        }
        // Containers are never marked as playing, and they return before the menu and thumbnail
        // steps.
        cell->setPlaying(false);
        fillTitle(cell, item);
        return cell;
    }
    // Reached only for stations, so a list that starts with a container does not build the menu
    // here.
    if (row == 0)
        loadMenu();
    if (identifier == kZQItemImageWithDescriptionCell) {
        if (cell->imageView())
            cell->imageView()->setPixmap(QPixmap::fromImage(item->albumThumbnail()));
        requestThumbnailOncePerList(item);
        if (auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cell);
            described && described->rightTextView()) {
            described->rightTextView()->setText(item->artist().isNull() ? QString() : item->artist());
            described->rightTextView()->setTextFont(listFont());
        }
    }
    cell->setTextAnimation(false);
    fillTitle(cell, item);
    cell->setPlaying(isPlayingItem(item));
    if (cell->textView()) {
        cell->textView()->setTextFont(listFont());
        cell->textView()->setFont(listFont());
    }
    return cell;
}

void ZQTuneInBaseItemViewController::loadMenu()
{
    // Rebuilt whenever row 0 is drawn, but never under an open menu (rows repaint while it shows).
    if (m_menu && m_menu->isVisible())
        return;
    // The old menu has no parent, so it is deleted here; its action and connection go with it, and
    // setMenu below gives the table the new one.
    delete m_menu;
    m_menu = new QMenu;
    QAction *play = m_menu->addAction(qm::localized("Play Station"));
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    contentTable()->setMenu(m_menu);
}

void ZQTuneInBaseItemViewController::menuPlay()
{
    // Read when the action fires, so the row selected at that moment is played; a negative row
    // means no selection.
    const int row = contentTable()->selectedRow();
    if (row < 0)
        return;
    if (auto item = itemAtTableRow(row))
        playMusicItem(item);
}
