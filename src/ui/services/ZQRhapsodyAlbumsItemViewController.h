#pragma once
// The Rhapsody album and artist list pages (of the New Releases and artist stacks).
// - ZQRhapsodyAlbumsItemViewController: 33-point rows, each album described by its artist, both
//   texts still, with its stored picture and then the one at its address (way B). Items carrying a
//   Rhapsody album category are shown in sections, "Main Releases" (4), "Singles & EPs" (5) and
//   "Compilations" (6) under 22-point headers, each only when it has items; items of no such
//   category go to an unheaded first group (a 0.1-point header row), so every item stays
//   reachable. A list without such items is a plain list without headers. The sections go through
//   the sectioned table's mapping, so each row shows and plays its own item. No context menu.
// - ZQRhapsodyArtistsItemViewController: rows of the table's own height; an artist with a picture
//   address shows the picture (way B), any other the plain category cell; titles still.
// On both, fetched data that is no picture leaves the item and its row as they were.
// Main thread only.

#include "ui/services/ZQSectionedListItemViewController.h"
#include "ui/services/ZQServiceListItemViewController.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

class ZQRhapsodyAlbumsItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyAlbumsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override { return sectionsForItems(items); }
    bool keepsPictureWhenNoneDelivered() const override { return true; }

    static ZQServiceRow row(const ZQMusicItem &item);
    // The sections of a list (the unheaded group under kNoSectionsKey first); empty when no item
    // carries one of the three album categories.
    static ZQSectionDictionary sectionsForItems(const QVariantList &items);
};

class ZQRhapsodyArtistsItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyArtistsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    std::optional<double> fixedRowHeight() const override { return std::nullopt; }
    bool keepsPictureWhenNoneDelivered() const override { return true; }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};
