/*
 * Turns Rhapsody albums and artists into table rows, and groups albums into sections by their
 * category number. The static row methods depend on the item alone, and the rowForItem overrides
 * forward to them without using the playing item. Album grouping works on the whole list at once
 * and returns an empty dictionary when there is nothing to group.
 */
#include "ui/services/ZQRhapsodyAlbumsItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

namespace {
// These are compared with ZQMusicItem::searchCategory() in sectionsForItems; any other value lands
// in the unheaded group.
constexpr int kRhapsodyMainReleasesCategory = 4;
constexpr int kRhapsodySinglesCategory = 5;
constexpr int kRhapsodyCompilationsCategory = 6;
} // namespace

// ---- albums

ZQRhapsodyAlbumsItemViewController::ZQRhapsodyAlbumsItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyAlbumsItemViewController"));
}

QList<QLatin1String> ZQRhapsodyAlbumsItemViewController::cellIdentifiers() const
{
    return {kZQCategoryWithDescriptionCell};
}

ZQServiceRow ZQRhapsodyAlbumsItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQRhapsodyAlbumsItemViewController::row(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = kZQCategoryWithDescriptionCell;
    row.main = shown(item.title());
    row.right = shown(item.artist());
    row.stopped = ZQServiceRow::Marquee::MainAndRight;
    row.image = ZQServiceRow::Image::Cached;
    return row;
}

ZQSectionDictionary ZQRhapsodyAlbumsItemViewController::sectionsForItems(const QVariantList &items)
{
    // One pass fills four lists, so items keep their relative order within a group. Categories 4,
    // 13, 6, 4 give one unheaded item, two main releases and one compilation, with no singles
    // section.
    QVariantList unheaded, main, singles, compilations;
    for (const QVariant &value : items) {
        auto item = zqMusicItemFromValue(value);
        if (!item)
            continue; // a text entry belongs to no group
        switch (item->searchCategory()) {
        case kRhapsodyMainReleasesCategory: main.append(value); break;
        case kRhapsodySinglesCategory: singles.append(value); break;
        case kRhapsodyCompilationsCategory: compilations.append(value); break;
        default: unheaded.append(value); break;
        }
    }
    ZQSectionDictionary sections;
    // Unheaded items alone do not make a section. Returning before they are inserted keeps the
    // dictionary empty, which marks a plain list.
    if (main.isEmpty() && singles.isEmpty() && compilations.isEmpty())
        return sections;
    // The groups are inserted in display order, and each is tested first so that no header stands
    // over an empty section.
    if (!unheaded.isEmpty())
        sections.insert({QString::fromLatin1(kNoSectionsKey), unheaded});
    if (!main.isEmpty())
        sections.insert({QString(kZQRhapsodyCategoryMainReleases), main});
    if (!singles.isEmpty())
        sections.insert({QString(kZQRhapsodyCategoryNameSingles), singles});
    if (!compilations.isEmpty())
        sections.insert({QString(kZQRhapsodyCategoryCompilations), compilations});
    return sections;
}

// ---- artists

ZQRhapsodyArtistsItemViewController::ZQRhapsodyArtistsItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyArtistsItemViewController"));
}

QList<QLatin1String> ZQRhapsodyArtistsItemViewController::cellIdentifiers() const
{
    return {kZQItemImageCell, kZQCategoryCell};
}

ZQServiceRow ZQRhapsodyArtistsItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQRhapsodyArtistsItemViewController::row(const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.main = shown(item.title());
    row.stopped = ZQServiceRow::Marquee::Main;
    // The cell and the picture are chosen together: without a thumbnail address the row takes the
    // cell without an image and row.image keeps its default.
    if (!item.albumThumbnailResource().isEmpty()) {
        row.cell = kZQItemImageCell;
        row.image = ZQServiceRow::Image::Cached;
    } else {
        row.cell = kZQCategoryCell;
    }
    return row;
}
