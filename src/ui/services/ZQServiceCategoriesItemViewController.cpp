/*
 * Turns one music item into a row description by its type: which cell, which texts and where the
 * picture comes from. A page's rowForItem passes the item to that page's static row function,
 * which tests the type and hands over to a few shared builders, so pages differ only in which
 * types they send where. Nothing here touches a widget or starts a picture request; the base page
 * does both when it draws the returned row. No state is kept, so equal items give equal rows.
 */
#include "ui/services/ZQServiceCategoriesItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

namespace {
// The match is exact and case-sensitive, so a type that differs in case only falls through to a
// rule's last branch.
bool categoriesItemIs(const ZQMusicItem &item, QLatin1String type)
{
    return item.type() == type;
}
} // namespace

ZQServiceCategoriesItemViewController::ZQServiceCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQServiceCategoriesItemViewController"));
}

QList<QLatin1String> ZQServiceCategoriesItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell};
}

// The playing item is ignored, so the row's playing flag stays false and drawing clears any mark
// on the cell.
ZQServiceRow ZQServiceCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQServiceCategoriesItemViewController::imageRow(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryImageCell;
    row.main = shown(item.title());
    row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}

// ThumbnailOnly leaves the picture blank until delivery, whereas imageRow shows the item's stored
// picture meanwhile.
ZQServiceRow ZQServiceCategoriesItemViewController::albumRow(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryWithDescriptionCell;
    row.main = shown(item.title());
    row.right = shown(item.artist());
    row.image = ZQServiceRow::Image::ThumbnailOnly;
    return row;
}

ZQServiceRow ZQServiceCategoriesItemViewController::plainRow(const ZQMusicItem &item)
{
    ZQServiceRow row;
    // The image source stays None, and drawing then empties the image view, so a reused cell does
    // not show the previous row's picture.
    row.cell = kZQCategoryCell;
    row.main = shown(item.title());
    return row;
}

ZQServiceRow ZQServiceCategoriesItemViewController::playlistCountRow(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryWithDescriptionCell;
    row.main = shown(item.title());
    // The count is passed on as text: "12" is drawn as "12", and a missing count as an empty text.
    row.right = shown(item.listCount());
    row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}

ZQServiceRow ZQServiceCategoriesItemViewController::row(const ZQMusicItem &item)
{
    if (categoriesItemIs(item, kCPMMenuItemPlaylist) || categoriesItemIs(item, kArtistsMusicItemType) || categoriesItemIs(item, kRadioMusicItemType))
        return imageRow(item);
    if (categoriesItemIs(item, kAlbumsMusicItemType))
        return albumRow(item);
    return plainRow(item);
}

// The family constructor has already set its own class name when this body runs, so the page's
// name, made from the macro argument, replaces it.
#define QM_CATEGORY_PAGE_CTOR(Class)                                                              \
    Class::Class(const QString &nibName, QObject *parent)                                         \
        : ZQServiceCategoriesItemViewController(nibName, parent)                                  \
    {                                                                                             \
        setClassName(QStringLiteral(#Class));                                                     \
    }

QM_CATEGORY_PAGE_CTOR(ZQDeezerCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQ8TracksCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQ7DigitalCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQMurfieCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQBugsMusicCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQNapsterCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQTidalCategoriesItemViewController)
QM_CATEGORY_PAGE_CTOR(ZQSiriusXMCategoriesItemViewController)
#undef QM_CATEGORY_PAGE_CTOR

// ---- Napster

ZQServiceRow ZQNapsterCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    // The static row functions are not virtual: without this override the inherited rowForItem
    // would apply the family's rule.
    return row(item);
}

ZQServiceRow ZQNapsterCategoriesItemViewController::row(const ZQMusicItem &item)
{
    // An item of type "4" fails this test and matches the next, giving the album row; the family's
    // rule would give it the plain row.
    if (categoriesItemIs(item, kCPMMenuItemPlaylist) || categoriesItemIs(item, kArtistsMusicItemType) || categoriesItemIs(item, kCPMMenuItemArtist))
        return imageRow(item);
    if (categoriesItemIs(item, kAlbumsMusicItemType) || categoriesItemIs(item, kCPMMenuItemAlbum))
        return albumRow(item);
    if (categoriesItemIs(item, kRadioMusicItemType) || categoriesItemIs(item, kCPMMenuItemRadio))
        return imageRow(item);
    return plainRow(item);
}

// ---- Tidal

ZQServiceRow ZQTidalCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQTidalCategoriesItemViewController::row(const ZQMusicItem &item)
{
    // Must come before the family's rule, which also matches playlists and would return the image
    // row without the count.
    if (categoriesItemIs(item, kCPMMenuItemPlaylist))
        return playlistCountRow(item);
    // The class qualifier is needed: a bare row(item) would call this function again without end.
    return ZQServiceCategoriesItemViewController::row(item);
}

// ---- SiriusXM

ZQServiceRow ZQSiriusXMCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQSiriusXMCategoriesItemViewController::row(const ZQMusicItem &item)
{
    if (categoriesItemIs(item, kCPMMenuItemPlaylist))
        return playlistCountRow(item);
    if (categoriesItemIs(item, kArtistsMusicItemType))
        return imageRow(item);
    if (categoriesItemIs(item, kAlbumsMusicItemType))
        return albumRow(item);
    ZQServiceRow row;
    row.cell = kZQCategoryWithDescriptionCell;
    row.main = shown(item.title());
    row.right = shown(item.artist());
    // The address is looked at only for rows that are not radio. A radio row asks for its
    // thumbnail in either case; another row without an address keeps None and starts no request.
    if (categoriesItemIs(item, kRadioMusicItemType))
        row.image = ZQServiceRow::Image::ThumbnailOnly;
    else if (!item.albumThumbnailResource().isEmpty())
        row.image = ZQServiceRow::Image::CachedOnly;
    return row;
}
