#pragma once
// The Deezer list page: the root list page of the three Deezer tabs and the page of a list of
// containers (and, until the search pages exist, of the Deezer search stack). 33-point rows; a
// cell per kind of entry: albums and genres described ("12 Songs" for a genre), artists with their
// picture, the service's known root categories with their icon (by exact title), other containers
// plain, and playable items with their picture, the artist and, when they have one, their track
// number before the title. "Play Station" plays the right-clicked row's item.
//
// Items that carry a Deezer search category (track 15, album 14, artist 16) are shown in sections:
// the uncategorised items first without a heading (a 0.1-point header row), then "Tracks",
// "Albums" and "Artists" (22-point headers), each only when it has items. A list without such
// items is not sectioned. The sections go through the sectioned table's mapping, so each row shows
// and plays its own item whatever order the speaker listed them in; the page's items stay in list
// order.
// Main thread only.

#include "ui/services/ZQServiceListItemViewController.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

class ZQDeezerBaseItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    static constexpr double kUnheadedSectionHeight = 0.1;
    static constexpr double kSectionHeight = 22.0;

    explicit ZQDeezerBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    QString menuKey() const override { return QStringLiteral("Play Station"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *table, const QString &key) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    // The image name of a root category's icon, by exact title; the empty text for any other.
    static QString imageForCPBaseCategories(const QString &title);
    // The sections of a list (the unheaded group under kNoSectionsKey first); empty when no item
    // carries a track, album or artist category.
    static ZQSectionDictionary sectionsForItems(const QVariantList &items);
};
