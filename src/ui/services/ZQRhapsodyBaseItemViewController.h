#pragma once
// The list pages of the Rhapsody browser and the search pages of Rhapsody and Napster.
// - ZQRhapsodyBaseItemViewController: the root page of Popular, Playlists and Genres and the page
//   of container lists. Drawn as the Napster list page: 33-point rows; an album container described
//   by its artist, an artist container with its picture (way A), any other container plain with
//   "tunein_icon"; a playable row with the artist in the centre, the title on the right, its
//   thumbnail (way B) and the playing mark. "Play Station" plays the selected row.
// - ZQRhapsodyCategoriesItemViewController: the root page of New and the page of radio, category
//   and other lists; the rows of the Napster category page (menu-item codes read as their types).
// - ZQRhapsodySearchItemViewController, ZQNapsterSearchItemViewController: the service's list page
//   whose titles show the source's search text highlighted (matched literally, any letter case).
// - ZQRhapsodyRadioListItemViewController, ZQRhapsodyArtistCategoriesItemViewController: the radio
//   page and the artist page of the Rhapsody artist stack (which nothing shows yet). The radio page
//   draws title and artist still, with the thumbnail (way B; data that is no picture changes
//   nothing), and offers "Play Radio"; the artist
//   page draws its first row as a play row (the first item's title beside "icon_play_01"), the
//   others as plain categories, and offers "Play Radio" only over stations ("2").
// Main thread only.

#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQSearchResultsPage.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"

class ZQRhapsodyBaseItemViewController : public ZQServiceAlbumsItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override { return QStringLiteral("Play Station"); }
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

class ZQRhapsodyCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
};

class ZQRhapsodySearchItemViewController : public ZQRhapsodyBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodySearchItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
};

class ZQNapsterSearchItemViewController : public ZQNapsterBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterSearchItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
};

class ZQRhapsodyRadioListItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyRadioListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    std::optional<double> fixedRowHeight() const override { return std::nullopt; }
    bool keepsPictureWhenNoneDelivered() const override { return true; }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override { return QStringLiteral("Play Radio"); }
    static ZQServiceRow row(const ZQMusicItem &item);
};

class ZQRhapsodyArtistCategoriesItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyArtistCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    std::optional<double> fixedRowHeight() const override { return std::nullopt; }
    // The first item of the list gives the play row, any other a category row.
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override { return QStringLiteral("Play Radio"); }
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    static ZQServiceRow playRow(const ZQMusicItem &first);
    static ZQServiceRow categoryRow(const ZQMusicItem &item);
};
