#pragma once
// What the two queue panels of the main window's queue column share (this computer's queue,
// ZQThisMacQueueListViewController, and a service's queue, ZQQueueListViewController): the
// panel's view (a dark header strip with its title, the list, a translucent strip of buttons),
// its 40-point rows and their colours, and the Remove all confirmation.
//
// Rows are model rows: each has a row view (ZQQueueCellView, a small object, not a widget) that
// keeps the row's song, whether it plays, its background and its text colours, and one cell view
// widget per panel (ZQQueueSongCell) is filled from a row's view and drawn in the row's place.
// The only widget over a row is the remove button of the row under the pointer (This-Mac panel).
// Main thread only.

#include "ui/platform/TableRowView.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMimeData;
class QPushButton;
class ZQCustomColorView;
class ZQMusicItem;
class ZQSpeaker;

// The panels' list: a custom-menu table that also takes drops between its rows (when given
// handlers) and draws where a drop would land.
class ZQQueueTableView : public ZQCustomMenuTableView
{
    Q_OBJECT
public:
    // `row` is the row a drop would go before (the row count below the last row); `onRow` is set
    // when the pointer is over the middle of a row rather than between two.
    using Validate = std::function<bool(const QObject *source, const QMimeData *data, int row, bool onRow)>;
    using Accept = std::function<bool(const QObject *source, const QMimeData *data, int row)>;
    struct DropTarget
    {
        int row;
        bool onRow;
    };

    explicit ZQQueueTableView(QWidget *parent = nullptr);
    void setDropHandlers(Validate validate, Accept accept);
    // Where a drop at a point of the viewport lands: within a row's top or bottom few points it
    // goes before or after the row, in its middle onto it; below the last row after it.
    DropTarget dropTargetAt(const QPoint &viewportPos) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool validate(QDropEvent *event);

    Validate m_validate;
    Accept m_accept;
    int m_indicatorRow = -1; // the row a drop would go before while a drag is over; -1: none
};

// One row of a queue panel. The backgrounds (layer colour): normal clear, selected black, the
// pointer over it the selection blue at 0.2. `selectedMark` is set for the table's selected row
// and for the playing song and decides the background when the pointer leaves. The colours of its
// texts follow from whether it plays; the panels give the rule.
class ZQQueueCellView : public qm::ui::TableRowView
{
public:
    static QColor normalTextColor();   // white at 0.6
    static QColor selectedTextColor(); // (40, 157, 253), opaque
    static QColor hoverTextColor();    // the same blue at 0.6

    QString songTitle() const { return m_title; }
    QString songArtist() const { return m_artist; }
    void setSong(const QString &title, const QString &artist);
    QColor titleColor() const { return m_titleColor; }
    QColor artistColor() const { return m_artistColor; }

    bool selectedMark() const { return m_selectedMark; }
    void setSelectedMark(bool selected) { m_selectedMark = selected; }
    bool isPlaying() const { return m_playing; }
    // Stores the flag and recomputes the text colours when it changes.
    void setPlaying(bool playing);

    void setNormal();
    // The black background (no argument); setSelected(bool) is the table's selection.
    void setSelected();
    void setSelectedButton();
    using qm::ui::TableRowView::setSelected;
    bool isHovered() const { return m_hovered; }

    // The backgrounds carry the selection: no extra fill.
    void drawSelectionInRect(QPainter &, const QRect &) override {}
    // The tracking area is made again over the row's new frame, with an immediate look at where
    // the pointer rests.
    void updateTrackingAreas() override;
    void mouseEntered() override;
    void mouseExited() override;

protected:
    void setTextColors(const QColor &title, const QColor &artist);
    virtual void playingDidChange() = 0;

private:
    QString m_title;
    QString m_artist;
    QColor m_titleColor = Qt::white;
    QColor m_artistColor = normalTextColor();
    bool m_selectedMark = false;
    bool m_playing = false;
    bool m_hovered = false;
};

// The cell view of every row of a panel: the song's title over its artist, regular GUI font at
// 12 points, left aligned, cut at the tail; filled from the row's view before it is drawn.
class ZQQueueSongCell : public qm::ui::TableCellView
{
    Q_OBJECT
public:
    explicit ZQQueueSongCell(QWidget *parent = nullptr);
    void fill(const ZQQueueCellView &row, int width);
    QLabel *songTitle() const { return m_title; }
    QLabel *songArtist() const { return m_artist; }
    // Room kept at the right of the texts for the remove button.
    static constexpr int kButtonRoom = 36;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTexts();

    QLabel *m_title;
    QLabel *m_artist;
    QString m_fullTitle;
    QString m_fullArtist;
};

// The shared view and rules of both panels.
class ZQQueuePanel : public ZQShellComponent, public ZQTableViewDataSource, public ZQTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kHeaderHeight = 30;
    static constexpr int kButtonStripHeight = 44;
    // Room a strip button gives its title beyond the title itself (frame and margins).
    static constexpr int kStripTitlePadding = 16;
    // Codes of the Remove all confirmation: its first button (Cancel) and second (OK).
    static constexpr int kAlertFirstButton = 1000;
    static constexpr int kAlertSecondButton = 1001;

    static QColor darkColor();        // (33, 34, 35), opaque
    static QColor buttonStripColor(); // (246, 246, 246) at 0.3

    ~ZQQueuePanel() override;

    ZQQueueTableView *tableView() const { return m_tableView; }
    ZQCustomColorView *headerView() const { return m_headerView; }
    QLabel *headerLabel() const { return m_headerLabel; }
    ZQCustomColorView *buttonBackgroundView() const { return m_buttonBackgroundView; }
    ZQQueueSongCell *songCell() const { return m_cell; }
    // The row view shown for a row (made when necessary), as a queue row.
    std::shared_ptr<ZQQueueCellView> cellViewAtRow(int row) const;

    // The Remove all confirmation: "HTS_SID_REMOVE_ALL", "HTS_SID_REMOVE_ALL_SELECTED_SOGNS",
    // Cancel then OK; answers 1000 or 1001 (-1000 when closed otherwise). Run modally.
    int runRemoveAllAlert();

    // ZQTableViewDelegate
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *, int) override { return kRowHeight; }
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;

protected:
    // Builds the view: `objectName` for the root, the buttons of the strip given by the panel.
    void buildPanel(const QString &objectName, const QList<QPushButton *> &buttons);
    // Redraws the rows from the panel's list: fresh row views for every row.
    void reloadRows();
    QPushButton *makeStripButton(const QString &objectName, const QString &titleKey);
    // A button title cut at the tail when it does not fit its button, again at each resize.
    static void setTailTruncatedTitle(QPushButton *button, const QString &key);
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;
    // The now-playing item of the selected speaker (through its mixed item), or null.
    std::shared_ptr<ZQMusicItem> nowPlayingItem() const;
    // A row's colours, song and playing mark, shown before the host places the row.
    void paintRow(ZQQueueCellView &view, const ZQMusicItem &item, bool selected) const;
    // The panel was shown (the view became visible).
    virtual void viewDidAppear() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ZQCustomColorView *m_headerView = nullptr;
    QLabel *m_headerLabel = nullptr;
    ZQQueueTableView *m_tableView = nullptr;
    ZQCustomColorView *m_buttonBackgroundView = nullptr;
    ZQQueueSongCell *m_cell = nullptr;
};
