#pragma once
// The base of the service list pages (category pages, album and playlist lists, station and
// library lists, and the later members of their families): a page is a thin named class that
// answers which cells it registers, its context-menu key, which rows it refuses, and one row
// rule. The rule is a pure function from a list entry and the item the selected speaker is
// playing to a ZQServiceRow: which cell, which texts, where the picture comes from, the playing
// mark, fonts and marquee. This base draws every row from it, so the rules are tested as tables
// of cases without a table on screen.
//
// Drawing rules every page keeps:
// - Every text the row names is set, a missing one as the empty text: one cell widget serves
//   every row of its identifier, so nothing of the row drawn before may show.
// - The playing mark is set on every row (false where the rule does not mark), so a cell never
//   carries the mark of another row.
// - Network texts are plain text (the cells draw text, never markup).
//
// Pictures (ZQServiceRow::Image), in both ways the cell shows the stored picture at once where the
// rule says so and the delivered one when it comes; the row showing the item is then redrawn:
// - Thumbnail (way A): ZQMusicItem::requestAlbumThumbnailForItem; the delivered picture is kept
//   by the page for that item (the item is not changed); fetched data that is no picture gives a
//   default cover.
// - Cached (way B): the picture at the item's address from the image cache, kept by the item as
//   its albumThumbnail; fetched data that is no picture leaves the item with its default cover.
// Each item is asked for once per list; a failed fetch delivers nothing and the row keeps what it
// showed. A picture that arrives after the page has gone is dropped.
// Main thread only.

#include "ui/services/ZQCPMItemViewController.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QFont;

struct ZQServiceRow
{
    enum class Image {
        None,          // the image view shows nothing
        Stored,        // the item's albumThumbnail (its default cover when it has none)
        Named,         // the application image `imageName`
        Thumbnail,     // way A, the stored picture first
        ThumbnailOnly, // way A, nothing until the picture is delivered
        Cached,        // way B, the stored picture first
        CachedOnly,    // way B, nothing until the picture is delivered
    };
    // Which texts stop scrolling (the base page lets the selected row scroll again).
    enum class Marquee { Unchanged, Main, MainAndRight, All };

    QString cell; // the cell identifier; empty: the row gets no view
    std::optional<QString> main, center, right; // the texts set; none: that text is not touched
    bool mainFont = false, centerFont = false, rightFont = false; // the 13-point system font
    Marquee stopped = Marquee::Unchanged;
    Image image = Image::None;
    QString imageName; // for Image::Named
    bool scaled = false; // the picture is scaled to the image view, each axis on its own
    bool playing = false;

    bool operator==(const ZQServiceRow &other) const = default;
};

class ZQServiceListItemViewController : public ZQCPMItemViewController
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 33.0;
    static constexpr double kTextPointSize = 13.0;

    explicit ZQServiceListItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ZQServiceListItemViewController() override;

    // ---- what a page answers
    // The cell files registered after the base's connections, in order.
    virtual QList<QLatin1String> cellIdentifiers() const = 0;
    // The row of a music item of the list.
    virtual ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const = 0;
    // The key of the context menu's one command ("Play Station", "Play Song"); empty: no menu.
    // Asked at set-up and again whenever loadMenu runs.
    virtual QString menuKey() const { return {}; }
    // Every row's height; none: the table's own.
    virtual std::optional<double> fixedRowHeight() const { return kRowHeight; }
    // Way B: whether fetched data that is no picture leaves the item and its row as they were
    // (else the item falls back to its default cover).
    virtual bool keepsPictureWhenNoneDelivered() const { return false; }

    // ---- the table
    void loadViewConnections() override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // Installs the menu of menuKey() as the table's menu, or removes it when the key is empty.
    void loadMenu();
    // Plays the item of the selected row, if any (the menu's command; a page may do otherwise).
    virtual void menuPlay();

    // The row of list entry `index`; none for a text entry or an index out of range.
    std::optional<ZQServiceRow> rowAtIndex(int index) const;
    // How often a picture was asked for (way A and way B together).
    int imageRequests() const { return m_imageRequests; }

    // ---- shared by the rules
    // The selected speaker's now-playing item; null when none.
    static std::shared_ptr<ZQMusicItem> nowPlayingItem();
    // Both media ids present and equal as texts.
    static bool isPlayingItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    // The text as shown: a missing one is the empty text.
    static QString shown(const QString &text);
    static QFont textFont();
    // A container: title in 13 points, its marquee off (the album-list and station pages).
    static ZQServiceRow containerRow(const QString &cell, const ZQMusicItem &item);
    // A playable row: every marquee off, title and right text in 13 points, the playing mark.
    static ZQServiceRow playableRow(const QString &cell, const ZQMusicItem &item, const ZQMusicItem *nowPlaying);

protected:
    // The picture a row shows now; starts its request when the row asks for one.
    QImage imageForRow(const ZQServiceRow &row, const std::shared_ptr<ZQMusicItem> &item);

private:
    void requestThumbnail(const std::shared_ptr<ZQMusicItem> &item);
    void requestCached(const std::shared_ptr<ZQMusicItem> &item);

    QHash<const ZQMusicItem *, QImage> m_thumbnails; // way A, delivered
    QSet<const ZQMusicItem *> m_requested;          // asked for in this list
    QSet<const ZQMusicItem *> m_cached;             // way B, delivered
    int m_imageRequests = 0;
};
