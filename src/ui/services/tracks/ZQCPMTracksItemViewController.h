#pragma once
// The track table every service browser shows its tracks in: a music-items table with a check-box
// first column (22-point header, select-all in its header cell, no sorting), one row per track,
// "Play song" in the context menu, Play of the checked tracks, the playing mark and the search
// text highlighted (literally, any letter case). Members are thin subclasses that answer the
// design switches below (album header, menu key, adult marker, art in the text cells).
//
// With the album header switched on, a list whose first item is an album or playlist ("11",
// "10") shows that item in the header and never as a row: arrayOffset is 1 and table row r shows
// item r + arrayOffset (all through itemAtIndex, bounds-checked). The header is decided before
// the base installs the rows.
//
// The checked tracks are the page's selectedItems (insertion order, no repeats), independent of
// the row selection: a tick adds or removes one, the select-all box checks every row or none and
// is cleared when the set empties (never set by ticking rows one by one). Check boxes are the
// column's painted data cell, clicked through the table; the text and art cells are one widget
// per column, filled for the row being painted.
//
// Covers: asked for once per item and list from the shared image cache; a cover that arrives
// later is stored on its item and repaints its own row. Main thread only.

#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQCPMItemViewController.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

class QLabel;
class QWidget;
class ZQCustomImageTextCellView;
class ZQMusicItemsTableView;

// A column of a track table's interface file: identifier, header label (a localisation key, the
// empty text for none) and width.
struct ZQTrackTableColumn
{
    QString identifier;
    QString title;
    int width = 100;
};

// What an interface file of a track table holds.
struct ZQTrackTableLayout
{
    QList<ZQTrackTableColumn> columns;
    bool albumHeader = false; // the title, artist and art outlets
    bool trackLabel = false;  // the third header label
};

// The layout of the interface file `nibName`; a name not in the table gets the plain layout
// (check box, song, artist, album).
ZQTrackTableLayout zqTrackTableLayout(const QString &nibName);

inline constexpr char kAdultMarkerImageName[] = "icon_19_01@2x.png";

class ZQCPMTracksItemViewController : public ZQCPMItemViewController
{
    Q_OBJECT
public:
    static constexpr int kHeaderViewHeight = 22;
    static constexpr double kTrackRowHeight = 33;

    explicit ZQCPMTracksItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ZQCPMTracksItemViewController() override;

    // ---- the design switches
    // Whether a leading album or playlist item goes to the header (the generic table: no).
    virtual bool hasAlbumHeader() const { return false; }
    virtual QString menuKey() const { return QStringLiteral("Play song"); }
    // Serves "AdultMarker".
    virtual bool servesAdultMarker() const { return false; }
    // Fills the image view of every text cell with the row's cover.
    virtual bool showsArtInTextCells() const { return false; }
    // Makes the first column the check-box column.
    virtual bool usesCheckboxColumn() const { return true; }

    // ---- header outlets (null without an album header)
    QLabel *albumTitle() const { return m_albumTitle; }
    void setAlbumTitle(QLabel *label) { m_albumTitle = label; }
    QLabel *artistName() const { return m_artistName; }
    void setArtistName(QLabel *label) { m_artistName = label; }
    QLabel *albumArt() const { return m_albumArt; }
    void setAlbumArt(QLabel *label) { m_albumArt = label; }
    QLabel *track() const { return m_track; }
    void setTrack(QLabel *label) { m_track = label; }
    qint64 arrayOffset() const { return m_arrayOffset; }
    void setArrayOffset(qint64 offset) { m_arrayOffset = offset; }
    int rowItemOffset() const override { return int(m_arrayOffset); }

    ZQMusicItemsTableView *musicTable() const;
    QWidget *headerView() const { return m_headerView; }
    // A track list is always opened below another list.
    bool hasBackBar() const override { return true; }

    // ---- list and rows
    void loadViewConnections() override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int index) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                 int index) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int index) override;
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;

    // ---- checks and play
    // The context menu: one entry titled by menuKey(), none when the key is empty.
    void loadMenu();
    // Plays the selected row's item alone.
    virtual void menuPlay();
    // Plays the checked items.
    void didClickPlay() override;
    // The tick of table row `row`.
    void selectItem(int row);
    void setItemsSelected(bool selected);
    void updateItemsSelection();
    bool isItemChecked(const std::shared_ptr<ZQMusicItem> &item) const;
    Qt::CheckState selectAllState() const;

    // The text a column shows for an item (none: the column shows no text), and whether the search
    // text is highlighted in it.
    virtual std::optional<QString> textForColumn(const QString &identifier, const ZQMusicItem &item,
                                                 bool *highlighted) const;
    // "m:ss" of a length in seconds, the minutes uncapped.
    static QString playtimeText(double seconds);
    // How often a cover was asked for.
    int imageRequests() const { return m_imageRequests; }

protected:
    void loadView() override;
    ZQCustomMenuTableView *makeContentTable() override;
    // Fills the header from the list's header item (the Qobuz page adds its track label).
    virtual void showHeaderItem(const std::shared_ptr<ZQMusicItem> &item);
    // The header area placed above the table; the base builds title, artist and art.
    virtual QWidget *makeHeaderView();
    // The page's own buttons, placed below the table; none by default.
    virtual QWidget *makeActionBar() { return nullptr; }
    // After every change of the checked set (a list received included).
    virtual void checksDidChange() {}
    // A delivered cover as the item keeps and shows it.
    virtual QImage storedCover(const QImage &image) const { return image; }

private:
    ZQCustomImageTextCellView *cellForColumn(const QString &identifier);
    QImage coverOf(const std::shared_ptr<ZQMusicItem> &item);
    void requestCover(const std::shared_ptr<ZQMusicItem> &item, bool forHeader);

    qint64 m_arrayOffset = 0;
    QPointer<QLabel> m_albumTitle;
    QPointer<QLabel> m_artistName;
    QPointer<QLabel> m_albumArt;
    QPointer<QLabel> m_track;
    QPointer<QWidget> m_headerView;
    QMap<QString, ZQCustomImageTextCellView *> m_columnCells;
    QSet<const ZQMusicItem *> m_requested;
    const ZQMusicItem *m_filling = nullptr;
    int m_imageRequests = 0;
};
