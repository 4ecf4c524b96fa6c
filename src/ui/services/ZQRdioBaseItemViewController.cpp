/*
 * Draws the rows of three Rdio list pages and, for Browse and Your Music, groups their items under
 * headings. sectionsForItems() sorts the values by search category into a section dictionary, and
 * rowForItem() passes an item to the page's static row(), which picks cell, texts and picture. The
 * pages share code through those static functions: the base stack's page borrows the Browse rows
 * and the Your Music numbering. No state is kept between calls.
 */
#include "ui/services/ZQRdioBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "platform/TextValue.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <limits>

namespace {
// Values of searchCategory() that the grouping tests for. The first two lead to fixed titles,
// while 12 takes its title from the item's category() and counts on Your Music only; Browse puts
// such items with the unheaded ones.
constexpr int kRdioTopAlbumsCategory = 10;
constexpr int kRdioTopSongsCategory = 11;
constexpr int kRdioNamedCategory = 12;

// An album, playlist or artist row: title and right text in 13 points, both still.
ZQServiceRow rdioDescribedContainer(const ZQMusicItem &item, const QString &right, ZQServiceRow::Image image)
{
    ZQServiceRow row = ZQServiceListItemViewController::containerRow(kZQCategoryWithDescriptionCell, item);
    row.right = right;
    row.rightFont = true;
    row.stopped = ZQServiceRow::Marquee::MainAndRight;
    row.image = image;
    return row;
}

// The container rows both Rdio pages draw alike; none for another container.
std::optional<ZQServiceRow> rdioAlbumOrPlaylistRow(const ZQMusicItem &item)
{
    // An album without a thumbnail address draws no picture, but a playlist asks for its thumbnail
    // even then. Other types return nullopt, which leaves the choice of row to the calling page.
    const QString type = item.type();
    const bool hasPicture = !item.albumThumbnailResource().isEmpty();
    if (type == kCPMMenuItemAlbum)
        return rdioDescribedContainer(item, ZQServiceListItemViewController::shown(item.artist()),
                                      hasPicture ? ZQServiceRow::Image::Thumbnail : ZQServiceRow::Image::None);
    if (type == kCPMMenuItemPlaylist)
        return rdioDescribedContainer(item, ZQServiceListItemViewController::shown(item.artist()),
                                      ZQServiceRow::Image::Thumbnail);
    return std::nullopt;
}

// The cells of the Browse page and of the base stack's page, in the order they are registered.
QList<QLatin1String> rdioBrowseCells()
{
    // The last cell is there for ZQRdioBaseItemViewController::row(), which numbers playables
    // without a track number; the Browse row() does not pick it.
    return {kZQCategoryCell,  kZQCategoryWithDescriptionCell, kZQCategoryImageCell, kZQItemImageWithDescriptionCell,
            kZQItemImageCell, kZQItemImageWithNumberAndDescriptionsCell};
}

// Appends to a section of that title when there is one, so a category named like a fixed section
// still has its rows.
void rdioAppendSection(ZQSectionDictionary &sections, const QString &key, const QVariantList &items)
{
    // The check comes before the lookup because sections[key] creates a missing section, and an
    // empty group must not leave a heading behind.
    if (!items.isEmpty())
        sections[key].append(items);
}
} // namespace

// ---- Browse

ZQRdioBrowserBaseItemViewController::ZQRdioBrowserBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRdioBrowserBaseItemViewController"));
}

QList<QLatin1String> ZQRdioBrowserBaseItemViewController::cellIdentifiers() const
{
    return rdioBrowseCells();
}

ZQServiceRow ZQRdioBrowserBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQRdioBrowserBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    const bool hasPicture = !item.albumThumbnailResource().isEmpty();
    if (item.isContainerType()) {
        if (auto described = rdioAlbumOrPlaylistRow(item))
            return *described;
        // The artist field supplies what stands before the word: a value of "12" reads "12
        // Albums".
        if (item.type() == kCPMMenuItemArtist)
            return rdioDescribedContainer(item, QStringLiteral("%1 %2").arg(shown(item.artist()), QStringLiteral("Albums")),
                                          ZQServiceRow::Image::None);
        return containerRow(kZQCategoryCell, item);
    }
    // Any text counts as a track number, even "0". A numbered track takes its picture from the
    // cache and other playables use the thumbnail; without a picture address both draw none.
    if (!item.trackNumber().isEmpty()) {
        ZQServiceRow track = playableRow(kZQItemImageCell, item, nowPlaying);
        track.image = hasPicture ? ZQServiceRow::Image::Cached : ZQServiceRow::Image::None;
        return track;
    }
    ZQServiceRow playable = playableRow(kZQCategoryWithDescriptionCell, item, nowPlaying);
    playable.right = shown(item.artist());
    playable.image = hasPicture ? ZQServiceRow::Image::Thumbnail : ZQServiceRow::Image::None;
    return playable;
}

ZQSectionDictionary ZQRdioBrowserBaseItemViewController::sectionsForItems(const QVariantList &items)
{
    QVariantList unheaded, albums, songs;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a text entry belongs to no section
        switch (item->searchCategory()) {
        case kRdioTopAlbumsCategory: albums.append(value); break;
        case kRdioTopSongsCategory: songs.append(value); break;
        default: unheaded.append(value); break; // no category, or one of no section here
        }
    }
    ZQSectionDictionary sections;
    // Without an album or a song the result is empty, even if unheaded holds items. Categories 0
    // and 5 give no sections; 0, 10 and 11 give three, with the unheaded items added first.
    if (albums.isEmpty() && songs.isEmpty())
        return sections;
    rdioAppendSection(sections, QString::fromLatin1(kNoSectionsKey), unheaded);
    rdioAppendSection(sections, QString(kZQRdioCategoryTopAlbums), albums);
    rdioAppendSection(sections, QString(kZQRdioCategoryTopSongs), songs);
    return sections;
}

// ---- Your Music

ZQRdioMusicBaseItemViewController::ZQRdioMusicBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRdioMusicBaseItemViewController"));
}

QList<QLatin1String> ZQRdioMusicBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryWithDescriptionCell, kZQItemImageWithNumberAndDescriptionsCell, kZQItemCell};
}

ZQServiceRow ZQRdioMusicBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

// Turns a content id that counts from zero into a row number that counts from one: "0" gives "1"
// and "11" gives "12".
QString ZQRdioMusicBaseItemViewController::rowNumber(const QString &contentId)
{
    // Adding one to the signed maximum would overflow, which is undefined, so that single value is
    // made unsigned first: 9223372036854775807 gives 9223372036854775808.
    const qint64 value = qm::longLongValue(contentId);
    // The leading integer saturates at the 64-bit maximum; one past it still reads right.
    if (value == std::numeric_limits<qint64>::max())
        return QString::number(quint64(value) + 1);
    return QString::number(value + 1);
}

ZQServiceRow ZQRdioMusicBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        if (auto described = rdioAlbumOrPlaylistRow(item))
            return *described;
        return containerRow(kZQCategoryCell, item);
    }
    // Without a picture address the row stays as playableRow() made it, and rowNumber() is not
    // used.
    if (item.albumThumbnailResource().isEmpty())
        return playableRow(kZQItemCell, item, nowPlaying);
    ZQServiceRow numbered = playableRow(kZQItemImageWithNumberAndDescriptionsCell, item, nowPlaying);
    numbered.main = rowNumber(item.contentId());
    numbered.center = shown(item.title());
    numbered.right = shown(item.artist());
    numbered.image = ZQServiceRow::Image::Cached;
    return numbered;
}

ZQSectionDictionary ZQRdioMusicBaseItemViewController::sectionsForItems(const QVariantList &items)
{
    QVariantList unheaded, albums, songs;
    ZQSectionDictionary named; // in order of first appearance
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a text entry belongs to no section
        switch (item->searchCategory()) {
        case kRdioTopAlbumsCategory: albums.append(value); break;
        case kRdioTopSongsCategory: songs.append(value); break;
        // Items with the same shown category share a section even when they stand apart in the
        // list: "Jazz", "Rock", "Jazz" gives Jazz with two items and Rock with one.
        case kRdioNamedCategory: named[ZQServiceListItemViewController::shown(item->category())].append(value); break;
        default: unheaded.append(value); break;
        }
    }
    ZQSectionDictionary sections;
    // Unheaded items alone give an empty result here too, but one named group is enough to build
    // the sections.
    if (albums.isEmpty() && songs.isEmpty() && named.empty())
        return sections;
    rdioAppendSection(sections, QString::fromLatin1(kNoSectionsKey), unheaded);
    // Named sections go in before the fixed ones. If a name equals the top albums title, the
    // albums are added to that section, which keeps its earlier place.
    for (const auto &section : named)
        rdioAppendSection(sections, section.first, section.second);
    rdioAppendSection(sections, QString(kZQRdioCategoryTopAlbums), albums);
    rdioAppendSection(sections, QString(kZQRdioCategoryTopSongs), songs);
    return sections;
}

// ---- the base stack's page

ZQRdioBaseItemViewController::ZQRdioBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRdioBaseItemViewController"));
}

QList<QLatin1String> ZQRdioBaseItemViewController::cellIdentifiers() const
{
    return rdioBrowseCells();
}

ZQServiceRow ZQRdioBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQRdioBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    // Containers and tracks with a number look as they do on Browse. That leaves playables without
    // a track number, which are numbered from their content id as on Your Music.
    if (item.isContainerType() || !item.trackNumber().isEmpty())
        return ZQRdioBrowserBaseItemViewController::row(item, nowPlaying);
    ZQServiceRow numbered = playableRow(kZQItemImageWithNumberAndDescriptionsCell, item, nowPlaying);
    numbered.main = ZQRdioMusicBaseItemViewController::rowNumber(item.contentId());
    numbered.center = shown(item.title());
    numbered.right = shown(item.artist());
    // Unlike on Your Music, an empty picture address keeps the numbered cell and changes only the
    // image source, to Stored.
    numbered.image = item.albumThumbnailResource().isEmpty() ? ZQServiceRow::Image::Stored : ZQServiceRow::Image::Cached;
    return numbered;
}
