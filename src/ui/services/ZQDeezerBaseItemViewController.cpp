/*
 * Picks the table row for each Deezer entry and splits search results into sections. Rows come
 * from a static function that looks only at the item and the item now playing, so they need no
 * page state. When a list arrives, the base class handles it first; the items it leaves are then
 * grouped by search category, and the grouping is handed to the sectioned table before it reloads.
 * A list with no categorised item skips that last part entirely.
 */
#include "ui/services/ZQDeezerBaseItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Resources.h"
#include "platform/TextValue.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHash>

namespace {
// Compared with an item's searchCategory() in sectionsForItems; a value outside these three puts
// the item in the group without a heading.
constexpr int kDeezerAlbumCategory = 14;
constexpr int kDeezerTrackCategory = 15;
constexpr int kDeezerArtistCategory = 16;
} // namespace

ZQDeezerBaseItemViewController::ZQDeezerBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQDeezerBaseItemViewController"));
}

// These are the five kinds of cell that row() can choose, so a kind added there has to be listed
// here as well.
QList<QLatin1String> ZQDeezerBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryImageCell, kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell,
            kZQItemImageWithNumberAndDescriptionsCell, kZQCategoryCell};
}

QString ZQDeezerBaseItemViewController::imageForCPBaseCategories(const QString &title)
{
    // Built on the first call and kept for later ones. The keys must equal the entry's title
    // letter for letter: "My albums" finds its icon, while "My Albums" does not.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Selection of the week"), QStringLiteral("icon_deezer_selection")},
        {QStringLiteral("Recommended"), QStringLiteral("icon_deezer_recommended")},
        {QStringLiteral("Charts"), QStringLiteral("icon_deezer_charts")},
        {QStringLiteral("Favourite tracks"), QStringLiteral("icon_deezer_favorite_tracks")},
        {QStringLiteral("My Playlists"), QStringLiteral("icon_deezer_playlist")},
        {QStringLiteral("My albums"), QStringLiteral("icon_deezer_album")},
        {QStringLiteral("Favourite artists"), QStringLiteral("icon_deezer_favorite_artists")},
        {QStringLiteral("Favourite Radio channels"), QStringLiteral("icon_deezer_radio_station")},
    };
    // row() tests this empty text to tell a known root category from an ordinary container.
    return icons.value(title, QStringLiteral(""));
}

ZQServiceRow ZQDeezerBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQDeezerBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        const QString type = item.type();
        // The type is tested before the title, so an album called "Charts" gets an album row with
        // its thumbnail and not the icon of the root category with that name.
        if (type == kAlbumsMusicItemType || type == kGenresMusicItemType) {
            ZQServiceRow described = containerRow(kZQCategoryWithDescriptionCell, item);
            // An album shows its artist on the right, a genre its number of songs: a listCount()
            // of 12 gives "12", a space and the localized word.
            described.right = type == kAlbumsMusicItemType
                                  ? shown(item.artist())
                                  : QStringLiteral("%1 %2").arg(shown(item.listCount()), qm::localized("COM_TV_SID_SONGS"));
            described.rightFont = true;
            described.image = ZQServiceRow::Image::Thumbnail;
            return described;
        }
        if (type == kArtistsMusicItemType) {
            ZQServiceRow artist = containerRow(kZQCategoryImageCell, item);
            artist.image = ZQServiceRow::Image::Thumbnail;
            return artist;
        }
        // Reached by containers that are not albums, genres or artists. Only the title can tell a
        // root category from other containers here.
        const QString icon = imageForCPBaseCategories(item.title());
        if (!icon.isEmpty()) {
            ZQServiceRow category = containerRow(kZQCategoryImageCell, item);
            category.image = ZQServiceRow::Image::Named;
            category.imageName = icon;
            return category;
        }
        return containerRow(kZQCategoryCell, item);
    }
    // Any text counts as a number here, even "0"; only an empty track number selects the cell
    // without one.
    const bool numbered = !item.trackNumber().isEmpty();
    ZQServiceRow playable =
        playableRow(numbered ? kZQItemImageWithNumberAndDescriptionsCell : kZQItemImageWithDescriptionCell, item, nowPlaying);
    playable.right = shown(item.artist());
    playable.image = ZQServiceRow::Image::Cached;
    // In the numbered cell the main text holds the number, so the title has to move to the center,
    // while the artist stays on the right as in the other cell. The number passes through an
    // integer and is printed as plain decimal digits.
    if (numbered) {
        playable.main = QString::number(qm::intValue(item.trackNumber()));
        playable.center = shown(item.title());
    }
    return playable;
}

std::optional<double> ZQDeezerBaseItemViewController::tableViewSectionHeightForSection(ZQSectionedTableView *,
                                                                                       const QString &key)
{
    // The key has to be the one sectionsForItems uses for the uncategorised group, or that group
    // would get the full header height.
    return key == QLatin1String(kNoSectionsKey) ? kUnheadedSectionHeight : kSectionHeight;
}

ZQSectionDictionary ZQDeezerBaseItemViewController::sectionsForItems(const QVariantList &items)
{
    // Each group collects the original values in the order of the list, so sorting into groups
    // does not reorder the items inside one.
    QVariantList unheaded, tracks, albums, artists;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a text entry belongs to no group
        switch (item->searchCategory()) {
        case kDeezerTrackCategory: tracks.append(value); break;
        case kDeezerAlbumCategory: albums.append(value); break;
        case kDeezerArtistCategory: artists.append(value); break;
        default: unheaded.append(value); break;
        }
    }
    ZQSectionDictionary sections;
    // Uncategorised items alone do not make sections: five plain items give an empty result, while
    // four plain items and one album give two sections, of four and one. The caller reads the
    // empty result as "leave the list unsectioned".
    if (tracks.isEmpty() && albums.isEmpty() && artists.isEmpty())
        return sections;
    // A group without items gets no key, so no header appears with nothing under it.
    if (!unheaded.isEmpty())
        sections.insert({QString::fromLatin1(kNoSectionsKey), unheaded});
    if (!tracks.isEmpty())
        sections.insert({QString(kCPMDeezerCategorySongs), tracks});
    if (!albums.isEmpty())
        sections.insert({QString(kCPMDeezerCategoryAlbums), albums});
    if (!artists.isEmpty())
        sections.insert({QString(kCPMDeezerCategoryArtists), artists});
    return sections;
}

void ZQDeezerBaseItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Has to come first, because contentItems() is read on the next line and must already reflect
    // the list just received.
    ZQServiceListItemViewController::didReceiveMusicList(speaker);
    const ZQSectionDictionary sections = sectionsForItems(contentItems());
    auto controller = contentTable() ? contentTable()->sectionedTableViewController() : nullptr;
    if (sections.empty() || !controller)
        return;
    controller->setContentItems(contentItems());
    // The block holds its own copy of the sections and ignores the items passed to it, so it stays
    // valid after this method returns and keeps giving this grouping until another block is set.
    // Items and block are in place before createSections(), and the table reloads last, so it
    // draws from the finished mapping.
    controller->setSectioningBlock([sections](const QVariantList &) { return sections; });
    controller->createSections();
    contentTable()->reloadData();
}
