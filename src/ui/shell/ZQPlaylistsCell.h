#pragma once
// The row cell of the lists of local playlists: the playlist's name and its number of songs, both
// coloured by the row's state (normal, selected, or the playlist being played; selected wins).
// Also the plain list controller built on it.

#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QStringList>

class QLabel;
class ZQScrollingTextView;

class ZQPlaylistsCell : public ZQColorStateCellView
{
    Q_OBJECT
public:
    explicit ZQPlaylistsCell(QWidget *parent = nullptr);

    ZQScrollingTextView *playlistName() const { return m_playlistName; }
    ZQScrollingTextView *songsCount() const { return m_songsCount; }
    // The playlist's cover, left of the name; hidden until the owner gives it a picture.
    QLabel *imageView() const { return m_imageView; }
    // Only inside a selected regular row.
    bool isSelected() const override;
    void changeTextColor() override;
    // The colours last applied: main and highlight.
    QColor mainColor() const { return m_main; }
    QColor highlightColor() const { return m_highlight; }
    int colourChanges() const { return m_changes; }

private:
    ZQScrollingTextView *m_playlistName = nullptr;
    ZQScrollingTextView *m_songsCount = nullptr;
    QLabel *m_imageView = nullptr;
    QColor m_main;
    QColor m_highlight;
    int m_changes = 0;
};

// A plain list of playlists whose rows show their row number.
class ZQPlaylistsViewController : public ZQShellComponent, public ZQTableViewDataSource, public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 31;
    explicit ZQPlaylistsViewController(QObject *parent = nullptr);

    QStringList playlists() const { return m_playlists; }
    void setPlaylists(const QStringList &playlists);
    ZQCustomMenuTableView *tableView() const { return m_table; }

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;

private:
    ZQCustomMenuTableView *m_table = nullptr;
    ZQPlaylistsCell *m_cell = nullptr;
    QStringList m_playlists;
};
