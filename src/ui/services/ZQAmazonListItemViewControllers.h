#pragma once
// The Amazon list pages: the root lists of the Playlists, Albums, Artists and Genres tabs.
//
// Every row tells the entry's number of songs, which the speaker sends in the item's album field:
// "<album> song" below 2 (0 and 1, and a text that is no number), else "<album> songs".
// - ZQAmazonCategoriesItemViewController (Playlists; the base of the family): the title and the
//   count, the title still, white text.
// - ZQAmazonGenresListItemViewController (Genres): the same rows, no sections, the generic more row.
// - ZQAmazonBaseItemViewController: after each list the rows are shown in alphabetic sections under
//   Amazon's index-bar headers, rebuilt over the whole list (later pages join the sections that
//   earlier pages opened), and Amazon's ">> More" footer while the service holds more items than are
//   loaded; the table, its scroll view and its viewport are grey 0.2. The rows follow their sections
//   through the sectioned table's mapping, so each row shows, plays and opens its own item.
// - ZQAmazonAlbumsListItemViewController: the title, the artist in the centre, the count and the
//   album's cover (its stored picture first, the delivered one when it comes); every text still,
//   white at 0.6.
// - ZQAmazonArtistsListItemViewController: the title and the count, white at 0.6, and a context
//   menu "Play Artist" that plays the right-clicked row's artist (never offered on a header or the
//   footer).
//
// Section key of a title (sectionKey): the articles "the", "to" and "a" are cut off its start in
// that order, each once and only with the one blank after it, without regard to case; then the
// first whole character of what is left (a surrogate pair stays one character), upper-cased by the
// full mapping ("ß" gives "SS"); "#" when nothing is left. Digits, punctuation, a blank and letters
// of any script key sections of their own; nothing is folded or sorted.
// Main thread only.

#include "ui/services/ZQServiceListItemViewController.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QColor>

class ZQAmazonCategoriesItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    // The colour of the rows' texts when neither selected nor playing.
    virtual QColor normalTextColor() const;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;

    // "%1 song" or "%1 songs" of the item's album field.
    static QString songCountText(const ZQMusicItem &item);
    static ZQServiceRow row(const ZQMusicItem &item);
};

class ZQAmazonGenresListItemViewController : public ZQAmazonCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonGenresListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
};

class ZQAmazonBaseItemViewController : public ZQAmazonCategoriesItemViewController
{
    Q_OBJECT
public:
    static constexpr double kBackgroundGrey = 0.2;

    explicit ZQAmazonBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QColor normalTextColor() const override;
    void loadViewConnections() override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table, const QString &key,
                                                                        const QVariantList &content) override;

    static QString sectionKey(const QString &title);
    // The sections of `items` by sectionKey, in order of first appearance, items in list order.
    static ZQSectionDictionary alphabeticSections(const QVariantList &items);
};

class ZQAmazonAlbumsListItemViewController : public ZQAmazonBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonAlbumsListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};

class ZQAmazonArtistsListItemViewController : public ZQAmazonBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonArtistsListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QString menuKey() const override { return QStringLiteral("Play Artist"); }
};
