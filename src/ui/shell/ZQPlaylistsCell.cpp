/*
 * Lays out and colours a playlist row, and drives a simple table with one such cell. The cell
 * picks a main and a highlight colour from its row's state and applies both to its two labels. The
 * controller is the table's data source and delegate, and it answers each request for a row with
 * the same cell after rewriting its text.
 */
#include "ui/shell/ZQPlaylistsCell.h"

#include "ui/platform/Images.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <QHBoxLayout>
#include <QLabel>

ZQPlaylistsCell::ZQPlaylistsCell(QWidget *parent) : ZQColorStateCellView(parent)
{
    setObjectName(QStringLiteral("ZQPlaylistsCell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    m_playlistName = new ZQScrollingTextView;
    m_playlistName->setObjectName(QStringLiteral("playlistName"));
    m_songsCount = new ZQScrollingTextView;
    m_songsCount->setObjectName(QStringLiteral("songsCount"));
    m_songsCount->setFixedWidth(60);
    m_imageView = new QLabel;
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(29, 29);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->hide();
    row->addWidget(m_imageView);
    // The stretch factor gives the name all the spare width; the count keeps its fixed 60 pixels.
    row->addWidget(m_playlistName, 1);
    row->addWidget(m_songsCount);
    changeTextColor();
}

bool ZQPlaylistsCell::isSelected() const
{
    // A cell with no row view, or in a row of another class, counts as not selected.
    auto row = std::dynamic_pointer_cast<ZQRegularTableRowView>(rowView());
    return row && row->isSelected();
}

void ZQPlaylistsCell::changeTextColor()
{
    // Counts calls, including those that end up with the same colours.
    ++m_changes;
    // Selection is tested first, so a row both selected and playing gets hoverTextColor. The
    // colour called selectedTextColor goes to a row that is playing but not selected.
    if (isSelected()) {
        m_main = hoverTextColor();
        m_highlight = normalTextColor();
    } else if (isPlaying()) {
        m_main = selectedTextColor();
        m_highlight = normalTextColor();
    } else {
        m_main = normalTextColor();
        m_highlight = attributedSearchTextColor();
    }
    for (ZQScrollingTextView *label : {m_playlistName, m_songsCount}) {
        if (!label)
            continue;
        label->setTextColor(m_main);
        label->setSubStringTextColor(m_highlight);
    }
}

ZQPlaylistsViewController::ZQPlaylistsViewController(QObject *parent) : ZQShellComponent(parent)
{
    m_table = new ZQCustomMenuTableView;
    m_table->setObjectName(QStringLiteral("ZQPlaylistsViewController"));
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    const QImage background = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    // Both alternating slots get the same image, so odd and even rows look alike.
    m_table->setCustomAlternatingBackgroundImages({background, background});
    m_cell = new ZQPlaylistsCell(m_table);
    m_cell->hide();
    setView(m_table);
}

void ZQPlaylistsViewController::setPlaylists(const QStringList &playlists)
{
    // Stored before the reload, because the table takes its row count from this list.
    m_playlists = playlists;
    m_table->reloadData();
}

int ZQPlaylistsViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_playlists.size());
}

QWidget *ZQPlaylistsViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    // Overwrites the one shared cell, so its text belongs to the row last asked for. The songs
    // count and picture are left untouched.
    m_cell->playlistName()->setText(QString::number(row));
    return m_cell;
}

std::optional<double> ZQPlaylistsViewController::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return kRowHeight;
}

QMenu *ZQPlaylistsViewController::tableViewMenuForRows(ZQSectionedTableView *, const QList<int> &)
{
    return nullptr;
}
