/*
 * Draws the rows of a category list. The item's type and the selected speaker's current source
 * together choose one of three cell kinds, and that choice also decides whether an artist and a
 * picture are filled in. The rule is kept in a static function, which the row drawing and the
 * artist test both use, so they cannot disagree.
 */
#include "ui/services/ZQCPMCategoriesItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QLabel>

namespace {
// A null source is allowed: dynamic_cast of a null pointer gives null, so it counts as neither
// service.
bool isMelon(const std::shared_ptr<ZQCPMSource> &source)
{
    return dynamic_cast<const ZQMelonCPMSource *>(source.get());
}
bool isNapster(const std::shared_ptr<ZQCPMSource> &source)
{
    return dynamic_cast<const ZQNapsterCPMSource *>(source.get());
}
} // namespace

void ZQCPMCategoriesItemViewController::loadViewConnections()
{
    ZQCPMItemViewController::loadViewConnections();
    // These are the identifiers cellIdentifierForItem can return for an item; a new one there
    // belongs here too.
    for (const QLatin1String id : {kZQCategoryCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell})
        cellWithIdentifier(id);
}

QString ZQCPMCategoriesItemViewController::cellIdentifierForItem(const std::shared_ptr<ZQMusicItem> &item,
                                                                 const std::shared_ptr<ZQCPMSource> &source)
{
    if (!item)
        return {};
    const QString type = item->type();
    // Playlists get the image cell for Melon only, while the album test below accepts either
    // service. With no source, both tests fail.
    if (type == QLatin1String(kCPMMenuItemPlaylist) && isMelon(source))
        return kZQCategoryImageCell;
    if (type == kAlbumsMusicItemType && (isMelon(source) || isNapster(source)))
        return kZQCategoryWithDescriptionCell;
    if (type == kRadioMusicItemType)
        return kZQCategoryImageCell;
    return kZQCategoryCell;
}

bool ZQCPMCategoriesItemViewController::showsArtist(const std::shared_ptr<ZQMusicItem> &item,
                                                    const std::shared_ptr<ZQCPMSource> &source)
{
    return cellIdentifierForItem(item, source) == kZQCategoryWithDescriptionCell;
}

QWidget *ZQCPMCategoriesItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *,
                                                                        int row)
{
    auto item = itemAtIndex(row);
    auto speaker = selectedSpeaker();
    const auto selected = speaker ? speaker->selectedCPMSource() : nullptr;
    const QString identifier = cellIdentifierForItem(item, selected);
    // Only a null item gives an empty identifier, so this return also protects the item accesses
    // below.
    if (identifier.isEmpty())
        return nullptr;
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(cellWithIdentifier(identifier));
    if (!cell)
        return nullptr;
    if (cell->textView())
        cell->textView()->setText(item->title());
    // The plain cell leaves here, so its rows never ask for a thumbnail.
    if (identifier == kZQCategoryCell)
        return cell;
    if (identifier == kZQCategoryWithDescriptionCell) {
        // If the cell is of another class or lacks the right-hand text, the artist is skipped but
        // the picture is still set.
        if (auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cell); described && described->rightTextView())
            described->rightTextView()->setText(item->artist());
    }
    // One cell serves every row: it shows this item's picture (its default cover until loaded),
    // never the one it last drew for another row.
    if (cell->imageView())
        cell->imageView()->setPixmap(QPixmap::fromImage(item->albumThumbnail()));
    requestThumbnailOncePerList(item);
    return cell;
}
