/*
 * Turns music items into table rows for the Tidal, JUKE, Napster, 7digital and MelOn list pages.
 * Each page's rowForItem() forwards to its own static row(), which separates containers from
 * playable items and then picks a cell by type, thumbnail or track number. The shared helpers at
 * the top fill in the common fields, and row() overrides what differs, so its assignments must
 * follow the helper call. A cell that row() uses must also be in that page's cellIdentifiers().
 */
#include "ui/services/ZQServiceAlbumsItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

#include <QDate>
#include <QLocale>

namespace {
// The comparison is exact and case-sensitive.
bool albumsItemIs(const ZQMusicItem &item, QLatin1String type)
{
    return item.type() == type;
}
const QLatin1String kAlbumsPlayStation{"Play Station"};
const QLatin1String kAlbumsPlaySong{"Play Song"};
} // namespace

ZQServiceAlbumsItemViewController::ZQServiceAlbumsItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQServiceAlbumsItemViewController"));
}

// For containers with a second text. The caller chooses that text, since it is not the artist for
// each service; the cell and the thumbnail request are fixed.
ZQServiceRow ZQServiceAlbumsItemViewController::describedContainerRow(const ZQMusicItem &item, const QString &right)
{
    ZQServiceRow row = containerRow(kZQCategoryWithDescriptionCell, item);
    row.right = shown(right);
    row.rightFont = true;
    row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}

// The playable counterpart: the second text is the item's artist, and the image is Cached where
// containers use Thumbnail. The now-playing item is only passed on to playableRow().
ZQServiceRow ZQServiceAlbumsItemViewController::describedPlayableRow(const QString &cell, const ZQMusicItem &item,
                                                                    const ZQMusicItem *nowPlaying)
{
    ZQServiceRow row = playableRow(cell, item, nowPlaying);
    row.right = shown(item.artist());
    row.image = ZQServiceRow::Image::Cached;
    return row;
}

// Puts the number in the main text and moves the title to the centre, while the artist stays on
// the right: number "7", title "Song" and artist "Band" give "7", "Song", "Band". Search pages
// rely on this layout, as zqHighlightSearchTitle() recognises a numbered row by a centre text
// equal to the title and a main text that differs.
ZQServiceRow ZQServiceAlbumsItemViewController::numberedPlayableRow(const QString &cell, const QString &number,
                                                                   const ZQMusicItem &item,
                                                                   const ZQMusicItem *nowPlaying)
{
    ZQServiceRow row = describedPlayableRow(cell, item, nowPlaying);
    row.main = shown(number);
    row.center = shown(item.title());
    return row;
}

// ---- Tidal

ZQTidalBaseItemViewController::ZQTidalBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    // The base constructor has already set its own name, so this call has to come after it for the
    // page to carry the derived name. The other service pages do the same.
    setClassName(QStringLiteral("ZQTidalBaseItemViewController"));
}

QList<QLatin1String> ZQTidalBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell};
}

ZQServiceRow ZQTidalBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

// Among containers, an album alone gets the artist and a thumbnail; other container types share
// the plain category cell. Playable items have a single layout, with no numbered form.
ZQServiceRow ZQTidalBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        if (albumsItemIs(item, kCPMMenuItemAlbum))
            return describedContainerRow(item, item.artist());
        return containerRow(kZQCategoryCell, item);
    }
    return describedPlayableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
}

// ---- JUKE

ZQJUKEBaseItemViewController::ZQJUKEBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQJUKEBaseItemViewController"));
}

QList<QLatin1String> ZQJUKEBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryImageCell, kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell,
            kZQItemWithNumberAndDescriptionsCell};
}

ZQServiceRow ZQJUKEBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQJUKEBaseItemViewController::menuKey() const
{
    return kAlbumsPlayStation;
}

// Looks at the type alone, so it can be asked without a page. refusesRow() applies it to the item
// behind a table row.
bool ZQJUKEBaseItemViewController::isSelectable(const ZQMusicItem &item)
{
    return !albumsItemIs(item, kCPMMenuItemAlbumTag);
}

bool ZQJUKEBaseItemViewController::refusesRow(int row) const
{
    // The more row and text rows hold no item and may be selected.
    auto item = itemAtTableRow(row);
    return item && !isSelectable(*item);
}

// Containers are split by type and playable items by whether they carry a thumbnail. Albums show
// their artist, playlists a picture without a second text, and other containers the plain cell.
ZQServiceRow ZQJUKEBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        if (albumsItemIs(item, kAlbumsMusicItemType))
            return describedContainerRow(item, item.artist());
        if (albumsItemIs(item, kCPMMenuItemPlaylist)) {
            ZQServiceRow row = containerRow(kZQCategoryImageCell, item);
            row.image = ZQServiceRow::Image::Thumbnail;
            return row;
        }
        return containerRow(kZQCategoryCell, item);
    }
    // An item with a thumbnail resource gets the picture cell and no number; one without it falls
    // through to the numbered cell.
    if (!item.albumThumbnailResource().isEmpty())
        return describedPlayableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    // The number comes from contentId() here, whereas the 7digital and MelOn pages take it from
    // trackNumber().
    ZQServiceRow row = numberedPlayableRow(kZQItemWithNumberAndDescriptionsCell, item.contentId(), item, nowPlaying);
    // The helper has set the image to Cached. It is cleared afterwards because this branch is for
    // items whose thumbnail resource is empty.
    row.image = ZQServiceRow::Image::None;
    return row;
}

// ---- Napster

ZQNapsterBaseItemViewController::ZQNapsterBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQNapsterBaseItemViewController"));
}

QList<QLatin1String> ZQNapsterBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQItemImageWithDescriptionsCell, kZQCategoryWithDescriptionCell, kZQCategoryImageCell};
}

ZQServiceRow ZQNapsterBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQNapsterBaseItemViewController::menuKey() const
{
    return kAlbumsPlayStation;
}

// Albums and artists are the container types that ask for a thumbnail. Other containers show a
// named picture instead, and playable items share one layout whether or not they have a track
// number.
ZQServiceRow ZQNapsterBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        if (albumsItemIs(item, kAlbumsMusicItemType))
            return describedContainerRow(item, item.artist());
        if (albumsItemIs(item, kArtistsMusicItemType)) {
            ZQServiceRow row = containerRow(kZQCategoryImageCell, item);
            row.image = ZQServiceRow::Image::Thumbnail;
            return row;
        }
        ZQServiceRow row = containerRow(kZQCategoryCell, item);
        // Image::Named goes together with imageName, so the two are set as a pair.
        row.image = ZQServiceRow::Image::Named;
        row.imageName = QStringLiteral("tunein_icon");
        return row;
    }
    ZQServiceRow row = describedPlayableRow(kZQItemImageWithDescriptionsCell, item, nowPlaying);
    // The helper has put the artist on the right. Here the artist goes to the centre and the title
    // takes the right, so both lines must follow the helper call.
    row.center = shown(item.artist());
    row.right = shown(item.title());
    return row;
}

// ---- 7digital

ZQ7DigitalBaseItemViewController::ZQ7DigitalBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQ7DigitalBaseItemViewController"));
}

QList<QLatin1String> ZQ7DigitalBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell, kZQItemImageWithDescriptionCell,
            kZQItemImageWithNumberAndDescriptionsCell};
}

ZQServiceRow ZQ7DigitalBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQ7DigitalBaseItemViewController::menuKey() const
{
    // Only for a list of songs; before a list has come the page offers no menu.
    const auto first = itemAtIndex(0);
    // The first item stands for the whole list: if it is a container there is no menu, even when
    // songs follow it.
    return first && !first->isContainerType() ? QString(kAlbumsPlaySong) : QString();
}

void ZQ7DigitalBaseItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The base must take the list before the menu is loaded, because menuKey() depends on the
    // first item. Loaded earlier, the menu would follow the previous list, or none.
    ZQServiceAlbumsItemViewController::didReceiveMusicList(speaker);
    loadMenu();
}

// Rows that reach the end are marked as scaled. The plain category row returns early and so keeps
// the setting containerRow() gave it.
ZQServiceRow ZQ7DigitalBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    ZQServiceRow row;
    if (item.isContainerType()) {
        if (albumsItemIs(item, kArtistsMusicItemType)) {
            row = describedContainerRow(item, QStringLiteral("1 Albums"));
            // Both font flags are cleared after the helper call because describedContainerRow()
            // turns rightFont on. Album rows below keep the helper's fonts.
            row.mainFont = false;
            row.rightFont = false;
            row.stopped = ZQServiceRow::Marquee::MainAndRight;
        } else if (albumsItemIs(item, kAlbumsMusicItemType)) {
            row = describedContainerRow(item, item.artist());
        } else {
            return containerRow(kZQCategoryCell, item);
        }
    } else if (!item.trackNumber().isNull() && item.trackNumber().isEmpty()) {
        // Taken for a track number that is empty but not null; a null one goes to the numbered row
        // below, as does a real number such as "3".
        row = describedPlayableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    } else {
        row = numberedPlayableRow(kZQItemImageWithNumberAndDescriptionsCell, item.trackNumber(), item, nowPlaying);
    }
    row.scaled = true;
    return row;
}

// ---- MelOn

ZQMelOnBaseItemViewController::ZQMelOnBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceAlbumsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQMelOnBaseItemViewController"));
}

QList<QLatin1String> ZQMelOnBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryWithDescriptionCell, kZQItemImageWithDescriptionCell,
            kZQItemImageWithNumberAndDescriptionsCell};
}

ZQServiceRow ZQMelOnBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    // The date is read anew for each row, so rows drawn after midnight carry the new day without a
    // reload.
    return row(item, nowPlaying, getCurrentDateString());
}

QString ZQMelOnBaseItemViewController::menuKey() const
{
    return kAlbumsPlayStation;
}

// Month and day are padded to two digits, so a 5 is written as 05, and the text is formatted with
// the application's default locale.
QString ZQMelOnBaseItemViewController::getCurrentDateString()
{
    return QLocale().toString(QDate::currentDate(), QStringLiteral("yyyy.MM.dd"));
}

// The date is a parameter, not read here, so the result follows from the arguments alone.
ZQServiceRow ZQMelOnBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying,
                                                const QString &date)
{
    if (item.isContainerType()) {
        // The second text joins artist, hyphen and the given date. All three go into one arg()
        // call, so a "%3" in an artist's name is not taken for the date's marker.
        if (albumsItemIs(item, kAlbumsMusicItemType))
            return describedContainerRow(item, QStringLiteral("%1 %2 %3").arg(shown(item.artist()), QStringLiteral("-"), date));
        if (albumsItemIs(item, kCPMMenuItemPlaylist))
            return describedContainerRow(item, item.artist());
        return containerRow(kZQCategoryCell, item);
    }
    // isEmpty() is also true for a null string, so a missing and an empty track number both give
    // the row without a number, unlike on the 7digital page.
    if (item.trackNumber().isEmpty())
        return describedPlayableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    return numberedPlayableRow(kZQItemImageWithNumberAndDescriptionsCell, item.trackNumber(), item, nowPlaying);
}
