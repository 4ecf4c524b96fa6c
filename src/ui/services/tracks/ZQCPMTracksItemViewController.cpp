/*
 * Builds a track table from an interface file name and fills it from the content source.
 * zqTrackTableLayout turns the name into columns and flags, and the view-building methods all read
 * that one layout. A received list resets the row offset, the checks and the cover requests before
 * the base class installs its rows; the table then asks for cells one row and column at a time.
 * Checked tracks live in the selected-items list, and updateItemsSelection follows its changes to
 * bring the header box and control panel along. Covers arrive through callbacks that may outlive
 * both page and item.
 */
#include "ui/services/tracks/ZQCPMTracksItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScopeGuard>
#include <QUrl>

#include <cmath>

namespace {

// The titles are localization keys, not display text; the callers pass them through qm::localized.
// A column not named here, such as the cover or the check box, keeps an empty title, which the
// callers show as a blank header without looking it up.
ZQTrackTableColumn trackTableColumn(QLatin1String identifier, int width)
{
    QString title;
    if (identifier == kSongColumnIdentifier)
        title = QStringLiteral("COM_SID_NAME");
    else if (identifier == kArtistColumnIdentifier)
        title = QStringLiteral("COM_SID_ARTIST");
    else if (identifier == kAlbumColumnIdentifier)
        title = QStringLiteral("COM_SID_ALBUM");
    else if (identifier == kPlaytimeColumnIdentifier)
        title = QStringLiteral("COM_SID_TIME_KR_TIME");
    else if (identifier == kSongNumberIdentifier)
        title = QStringLiteral("No.");
    return {QString(identifier), title, width};
}

// The check-box column goes in first because loadView gives the check-box type to the table's
// first column. A layout made with checkbox false therefore belongs to a page whose
// usesCheckboxColumn is false; otherwise its first content column would be treated as the box.
ZQTrackTableLayout trackTableLayoutOf(std::initializer_list<std::pair<QLatin1String, int>> columns, bool header,
                                      bool trackLabel = false, bool checkbox = true)
{
    ZQTrackTableLayout layout;
    if (checkbox)
        layout.columns.append(trackTableColumn(kCheckboxColumnIdentifier, 24));
    for (const auto &[identifier, width] : columns)
        layout.columns.append(trackTableColumn(identifier, width));
    layout.albumHeader = header;
    layout.trackLabel = trackLabel;
    return layout;
}

// A bundle image by its file name ("icon_19_01@2x.png"): ours are kept by base name.
QImage trackTableImageNamed(QString name)
{
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    if (name.endsWith(QLatin1String("@2x")))
        name.chop(3);
    return qm::ui::imageNamed(name);
}

} // namespace

// The name is matched exactly, and the columns appear in the order listed. The layout is computed
// anew by each caller, so the result must depend on the name alone, or the table, its titles and
// its header would disagree.
ZQTrackTableLayout zqTrackTableLayout(const QString &nibName)
{
    const auto art = kAlbumArtColumnIdentifier;
    const auto song = kSongColumnIdentifier;
    const auto artist = kArtistColumnIdentifier;
    const auto album = kAlbumColumnIdentifier;
    const auto number = kSongNumberIdentifier;
    const auto time = kPlaytimeColumnIdentifier;
    const auto adult = kAdultArtColumnIdentifier;
    // The service files with the album header and a cover per row.
    static const QSet<QString> artFiles = {
        QStringLiteral("ZQDeezerArtTrackArtistItemViewController"),
        QStringLiteral("ZQNapsterArtTrackArtistItemViewController"),
        QStringLiteral("ZQNapsterNewArtTrackArtistItemViewController"),
        QStringLiteral("ZQRhapsodyArtTrackArtistItemViewController"),
        QStringLiteral("ZQMurfieArtTrackArtistItemViewController"),
        QStringLiteral("ZQiHeartRadioArtTrackArtistItemViewController"),
        QStringLiteral("ZQWispMusicArtTrackArtistItemViewController"),
        QStringLiteral("ZQJUKEArtTrackArtistItemViewController"),
        QStringLiteral("ZQ7DigitalArtTrackArtistItemViewController"),
    };
    // These files also carry a narrow column for the adult marker, so the text columns give up
    // some width: 240, 170 and 170 against 260, 180 and 180 above.
    static const QSet<QString> adultFiles = {
        QStringLiteral("ZQTidalArtTrackArtistItemViewController"),
        QStringLiteral("ZQBugsMusicArtTrackArtistItemViewController"),
        QStringLiteral("ZQSiriusXMArtTrackArtistItemViewController"),
    };
    if (artFiles.contains(nibName))
        return trackTableLayoutOf({{art, 33}, {song, 260}, {artist, 180}, {album, 180}}, true);
    if (adultFiles.contains(nibName))
        return trackTableLayoutOf({{art, 33}, {adult, 24}, {song, 240}, {artist, 170}, {album, 170}}, true);
    if (nibName == QLatin1String("ZQQobuzTracksArtistItemViewController"))
        return trackTableLayoutOf({{number, 40}, {song, 260}, {artist, 180}, {time, 70}}, true, true);
    if (nibName == QLatin1String("ZQQobuzTracksTimeItemViewController"))
        return trackTableLayoutOf({{number, 40}, {song, 360}, {time, 70}}, true, true);
    if (nibName == QLatin1String("ZQQobuzArtTrackArtistItemViewController"))
        return trackTableLayoutOf({{art, 33}, {song, 240}, {artist, 160}, {album, 160}, {time, 70}}, true, true);
    // 8tracks: the favourites with their Buy buttons; other track lists without check boxes.
    if (nibName == QLatin1String("ZQ8TracksBuyTrackItemViewController"))
        return trackTableLayoutOf({{art, 33}, {song, 250}, {artist, 170}, {album, 150}, {kBuyButtonColumnIdentifier, 64}}, true);
    if (nibName == QLatin1String("ZQ8TracksTrackItemViewController"))
        return trackTableLayoutOf({{art, 33}, {song, 280}, {artist, 190}, {album, 190}}, true, false, false);
    if (nibName == QLatin1String("ZQJUKETracksItemViewController"))
        return trackTableLayoutOf({{number, 40}, {song, 260}, {artist, 180}, {album, 180}}, true);
    if (nibName == QLatin1String("ZQRhapsodyArtistTracksItemViewController"))
        return trackTableLayoutOf({{number, 40}, {song, 300}, {album, 220}}, false);
    if (nibName == QLatin1String("ZQiHeartRadioCreateStationItemViewController"))
        return trackTableLayoutOf({{art, 33}, {song, 240}, {album, 170}, {number, 40}, {artist, 170}}, false);
    if (nibName == QLatin1String("ZQMelOnNoArtTrackArtistItemViewController"))
        return trackTableLayoutOf({{number, 40}, {song, 260}, {artist, 180}, {album, 180}}, false);
    // An unknown or empty name ends here: check box, song, artist and album, with no album header.
    return trackTableLayoutOf({{song, 280}, {artist, 190}, {album, 190}}, false);
}

ZQCPMTracksItemViewController::ZQCPMTracksItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQCPMTracksItemViewController"));
}

// The page owns the reused column cells: cellForColumn creates them without a parent, so they are
// deleted here.
ZQCPMTracksItemViewController::~ZQCPMTracksItemViewController()
{
    qDeleteAll(m_columnCells);
}

// Gives null when there is no table yet or it is of another class. An override of makeContentTable
// must return a ZQMusicItemsTableView, because loadView and loadViewConnections use this result
// without testing it.
ZQMusicItemsTableView *ZQCPMTracksItemViewController::musicTable() const
{
    return qobject_cast<ZQMusicItemsTableView *>(contentTable());
}

ZQCustomMenuTableView *ZQCPMTracksItemViewController::makeContentTable()
{
    auto *table = new ZQMusicItemsTableView;
    for (const ZQTrackTableColumn &column : zqTrackTableLayout(nibName()).columns)
        table->addTableColumn(column.identifier, column.title.isEmpty() ? QString() : qm::localized(column.title),
                              column.width);
    return table;
}

// Builds the strip for the album or playlist that heads a list. It starts out empty;
// showHeaderItem fills it later. The track label is created only for layouts that ask for it, so
// users of m_track must expect null.
QWidget *ZQCPMTracksItemViewController::makeHeaderView()
{
    const ZQTrackTableLayout layout = zqTrackTableLayout(nibName());
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("albumHeaderView"));
    // The height is the 64-point cover plus the 6-point margins above and below: 64 + 6 + 6 = 76.
    header->setFixedHeight(76);
    // A plain child widget does not paint its palette's window colour unless this is on.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor(33, 34, 35));
    header->setPalette(palette);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(12);
    auto *art = new QLabel;
    art->setObjectName(QStringLiteral("albumArt"));
    art->setFixedSize(64, 64);
    art->setScaledContents(true);
    row->addWidget(art);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto makeLabel = [texts](const QString &name) {
        auto *label = new QLabel;
        label->setObjectName(name);
        // Titles come from the music service; as plain text, any markup characters in them show
        // literally.
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
        return label;
    };
    // This stretch and its twin below the labels keep the texts vertically centred beside the
    // cover, whether there are two labels or three.
    texts->addStretch(1);
    m_albumTitle = makeLabel(QStringLiteral("albumTitle"));
    m_artistName = makeLabel(QStringLiteral("artistName"));
    if (layout.trackLabel)
        m_track = makeLabel(QStringLiteral("track"));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_albumArt = art;
    return header;
}

void ZQCPMTracksItemViewController::loadView()
{
    // The base class has to run first: the table, the page layout and the back button used below
    // must exist by then.
    ZQCPMItemViewController::loadView();
    ZQMusicItemsTableView *table = musicTable();
    table->horizontalHeader()->show();
    table->horizontalHeader()->setFixedHeight(kHeaderViewHeight);
    if (usesCheckboxColumn()) {
        table->setFirstColumnType(1);
        // The table keeps this callback, so it holds a guarded pointer and does nothing once the
        // page is gone.
        QPointer<ZQCPMTracksItemViewController> self(this);
        table->setCheckboxTarget([self](ZQSectionedTableView *clicked) {
            if (self)
                self->selectItem(clicked->clickedRow());
        });
    }
    // Both must agree: the page wants a header and its interface file has one. Otherwise the
    // header labels stay unset, which showHeaderItem allows for.
    if (hasAlbumHeader() && zqTrackTableLayout(nibName()).albumHeader) {
        m_headerView = makeHeaderView();
        // Below the back bar of a sub-list page, above the table.
        if (auto *column = qobject_cast<QBoxLayout *>(view()->layout()))
            column->insertWidget(backButton() ? 1 : 0, m_headerView);
        const QColor dim = QColor::fromRgbF(1, 1, 1, 0.6f);
        auto style = [&dim](QLabel *label, qreal points) {
            if (!label)
                return;
            label->setFont(qm::ui::regularGuiFont(points));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, dim);
            label->setPalette(palette);
        };
        style(m_albumTitle, 14);
        style(m_artistName, 12);
        style(m_track, 12);
    }
    // Added last, the bar lands at the end of the page's column, below the table. A null bar means
    // the page has none.
    if (QWidget *bar = makeActionBar())
        if (auto *column = qobject_cast<QBoxLayout *>(view()->layout()))
            column->addWidget(bar);
}

// Runs again for each received list, so each step must be repeatable: titles are overwritten and
// the menu is replaced, not extended.
void ZQCPMTracksItemViewController::loadViewConnections()
{
    ZQCPMItemViewController::loadViewConnections();
    ZQMusicItemsTableView *table = musicTable();
    // The column titles are the interface file's.
    const ZQTrackTableLayout layout = zqTrackTableLayout(nibName());
    for (const ZQTrackTableColumn &spec : layout.columns) {
        ZQTableColumn *column = table->tableColumnWithIdentifier(spec.identifier);
        // The check-box header is left out because it serves as the select-all box and has no
        // title to show.
        if (column && column->headerCell() && spec.identifier != kCheckboxColumnIdentifier)
            column->headerCell()->setTitle(spec.title.isEmpty() ? QString() : qm::localized(spec.title));
    }
    loadMenu();
}

// Replaces the context menu, asking menuKey afresh each time. An empty key leaves a menu without
// entries, as for pages that offer no Play.
void ZQCPMTracksItemViewController::loadMenu()
{
    if (!contentTable())
        return;
    // A list can arrive while the user has the menu open; deleting it then would pull it away
    // under the pointer, so the open one is kept until the next call.
    if (m_menu && m_menu->isVisible())
        return;
    // The table must let go of the old menu before it is deleted, or it would hold a dangling
    // pointer.
    if (contentTable()->menu() == m_menu)
        contentTable()->setMenu(nullptr);
    delete m_menu;
    m_menu = new QMenu;
    if (!menuKey().isEmpty()) {
        QAction *play = m_menu->addAction(qm::localized(menuKey()));
        connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    }
    contentTable()->setMenu(m_menu);
}

// Prepares the page for a new list. When the first item is an album or a playlist it becomes the
// header and the offset is 1: from album, song A, song B the table shows A and B, with A in its
// first row. With any other first item the offset stays 0 and that item is a row too.
void ZQCPMTracksItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    loadViewConnections();
    // The header is decided first, so that the rows the base installs start after it.
    m_arrayOffset = 0;
    auto cpm = cpmSource();
    const ZQCPMSource::Items list = cpm ? cpm->currentRadioList() : ZQCPMSource::Items();
    std::shared_ptr<ZQMusicItem> headerItem;
    if (hasAlbumHeader() && !list.isEmpty() && list.first()) {
        const QString type = list.first()->type();
        if (type == QLatin1String(kCPMMenuItemAlbumTag) || type == QLatin1String(kCPMMenuItemPlaylistTag)) {
            headerItem = list.first();
            m_arrayOffset = 1;
        }
    }
    // The set holds raw item addresses. A new item could be allocated at the address of a freed
    // one and would then never get its cover, so the set is emptied with each list.
    m_requested.clear();
    // Checks belong to the old list's items and are dropped before the base class installs the new
    // rows.
    setSelectedItems({});
    ZQCPMItemViewController::didReceiveMusicList(speaker);
    // With nothing checked any more, this also clears the select-all box left from the last list.
    updateItemsSelection();
    if (headerItem)
        showHeaderItem(headerItem);
}

// Fills whichever header widgets exist. The item's present thumbnail is set at once, so the
// previous album's cover does not linger, and the requested cover replaces it on arrival.
void ZQCPMTracksItemViewController::showHeaderItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (m_albumTitle)
        m_albumTitle->setText(item->title());
    if (m_artistName)
        m_artistName->setText(item->artist());
    if (m_track)
        m_track->setText(item->trackNumber());
    if (m_albumArt)
        m_albumArt->setPixmap(QPixmap::fromImage(item->albumThumbnail()));
    requestCover(item, true);
}

// Fetches an item's cover and stores it on the item. For rows, each item is asked for once per
// list, however often it is redrawn; a failed fetch is thus not repeated until the next list
// arrives. Header requests skip that check and leave no entry, so they do not block a row's
// request.
void ZQCPMTracksItemViewController::requestCover(const std::shared_ptr<ZQMusicItem> &item, bool forHeader)
{
    if (!item || item->albumThumbnailResource().isEmpty())
        return;
    if (!forHeader) {
        if (m_requested.contains(item.get()))
            return;
        m_requested.insert(item.get());
    }
    ++m_imageRequests;
    // Weak references keep a pending download from holding the item or the page alive; an answer
    // for a vanished item is dropped.
    std::weak_ptr<ZQMusicItem> weakItem = item;
    QPointer<ZQCPMTracksItemViewController> self(this);
    ZQCache::defaultCache().requestImageResourceAtURL(
        QUrl(item->albumThumbnailResource()), [self, weakItem, forHeader](const std::shared_ptr<ZQCacheImageItem> &cached) {
            auto delivered = weakItem.lock();
            QImage image = cached ? cached->image() : QImage();
            // No picture: the item keeps what it showed.
            if (!delivered || image.isNull())
                return;
            // storedCover lets the page change the picture before it is kept. If the page has gone
            // but the item lives on, the item still gets the picture as received.
            if (self)
                image = self->storedCover(image);
            delivered->setAlbumThumbnail(image);
            if (!self)
                return;
            if (forHeader) {
                if (self->m_albumArt)
                    self->m_albumArt->setPixmap(QPixmap::fromImage(image));
                return;
            }
            // Answered while the row is being filled: the cell shows it already.
            if (self->m_filling != delivered.get())
                self->repaintRowOfItem(delivered);
        });
}

// The request comes first on purpose: if the cache answers within the call, the thumbnail returned
// is already the new one. Otherwise the caller gets what the item has now, and the row is
// repainted later.
QImage ZQCPMTracksItemViewController::coverOf(const std::shared_ptr<ZQMusicItem> &item)
{
    requestCover(item, false);
    return item->albumThumbnail();
}

void ZQCPMTracksItemViewController::updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    ZQCPMItemViewController::updateCurrentMusicItem(item);
}

// Creates one cell per column and reuses it for every row. Whatever a fill leaves untouched would
// carry over from the row drawn before, so the fill code sets values even when they are blank.
ZQCustomImageTextCellView *ZQCPMTracksItemViewController::cellForColumn(const QString &identifier)
{
    if (ZQCustomImageTextCellView *cell = m_columnCells.value(identifier))
        return cell;
    auto *cell = new ZQCustomImageTextCellView;
    cell->setObjectName(identifier);
    cell->hide();
    const bool imageOnly = identifier == kAlbumArtColumnIdentifier || identifier == kAdultArtColumnIdentifier;
    if (imageOnly && cell->textView())
        cell->textView()->hide();
    // Decided once, when the cell is made. showsArtInTextCells must keep its answer for the page's
    // life, since the fill code asks it again for each row.
    if (!imageOnly && !showsArtInTextCells() && cell->imageView())
        cell->imageView()->hide();
    if (cell->textView()) {
        QFont font = QApplication::font();
        font.setPointSizeF(13);
        cell->textView()->setTextFont(font);
    }
    m_columnCells.insert(identifier, cell);
    return cell;
}

// Picks the text of a column and reports through highlighted, which may be null, whether search
// matches should be marked in it. No value, as for the play time here, makes the cell blank; an
// override can add such columns and format times with playtimeText.
std::optional<QString> ZQCPMTracksItemViewController::textForColumn(const QString &identifier,
                                                                     const ZQMusicItem &item, bool *highlighted) const
{
    if (highlighted)
        *highlighted = true;
    if (identifier == kSongColumnIdentifier)
        return item.title();
    if (identifier == kAlbumColumnIdentifier)
        return item.album();
    if (identifier == kSongNumberIdentifier)
        return item.trackNumber();
    if (identifier == kArtistColumnIdentifier)
        return item.artist();
    return std::nullopt;
}

QString ZQCPMTracksItemViewController::playtimeText(double seconds)
{
    // Fractions are cut off, not rounded: 245.9 becomes 245 and shows as "4:05". Minutes do not
    // roll over into hours, so 3725 shows as "62:05". Zero, negative, infinite and not-a-number
    // values show as "0:00"; the finite test comes before the cast because converting infinity to
    // an integer is undefined.
    const qint64 whole = seconds > 0 && std::isfinite(seconds) ? qint64(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Fills the column's shared cell for one item and returns it. The result is good only until the
// next request for the same column, which refills the same widget. Null means there is no item at
// this index, or the column is the check box.
QWidget *ZQCPMTracksItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column,
                                                                   int index)
{
    auto item = itemAtIndex(index);
    if (!item || !column)
        return nullptr;
    const QString identifier = column->identifier();
    // The check box is the column's painted data cell.
    if (identifier == kCheckboxColumnIdentifier)
        return nullptr;
    ZQCustomImageTextCellView *cell = cellForColumn(identifier);
    // Marks the item being filled, so that a cover delivered during coverOf does not ask for a
    // repaint of the very row in progress. The guard below clears the mark on each way out.
    m_filling = item.get();
    const auto done = qScopeGuard([this] { m_filling = nullptr; });
    if (identifier == kAlbumArtColumnIdentifier) {
        if (QLabel *image = cell->imageView())
            image->setPixmap(QPixmap::fromImage(coverOf(item)));
        // Playing state is shown by the text cells alone, so picture cells switch it off.
        cell->setPlaying(false);
        return cell;
    }
    if (identifier == kAdultArtColumnIdentifier) {
        if (QLabel *image = cell->imageView()) {
            const QImage marker =
                servesAdultMarker() && item->adultItem() ? trackTableImageNamed(QString::fromLatin1(kAdultMarkerImageName)) : QImage();
            // Always set, so a cell last drawn for a marked row shows no marker.
            image->setPixmap(marker.isNull() ? QPixmap() : QPixmap::fromImage(marker));
        }
        cell->setPlaying(false);
        return cell;
    }
    if (ZQScrollingTextView *text = cell->textView()) {
        // Switched off before the new text is set, as the cell is shared and passes from row to
        // row.
        text->setAnimationRequired(false);
        bool highlighted = false;
        const std::optional<QString> shown = textForColumn(identifier, *item, &highlighted);
        auto cpm = cpmSource();
        QString search = highlighted && cpm ? cpm->searchQueryText() : QString();
        // The empty text, never null: a null one would keep the last row's highlight.
        if (search.isNull())
            search = QStringLiteral("");
        // The empty text, never null: a null text would leave the last row's.
        text->setText(shown && !shown->isNull() ? *shown : QStringLiteral(""), search);
    }
    if (showsArtInTextCells()) {
        if (QLabel *image = cell->imageView())
            image->setPixmap(QPixmap::fromImage(coverOf(item)));
    }
    auto speaker = selectedSpeaker();
    auto mixed = speaker ? speaker->mixedMusicItem() : nullptr;
    auto now = mixed ? mixed->musicItem() : nullptr;
    // Tracks are matched by media id, not by object, so the playing track is found even when the
    // speaker holds its own copy. The empty test matters: without it, a playing track with no id
    // would light up every row that has none.
    cell->setPlaying(now && !item->mediaId().isEmpty() && item->mediaId() == now->mediaId());
    return cell;
}

// Supplies only the check-box state, as an int holding a Qt::CheckState. No value means this page
// has nothing to say for the column or row.
std::optional<QVariant> ZQCPMTracksItemViewController::tableViewObjectValue(ZQSectionedTableView *,
                                                                           const ZQTableColumn *column, int index)
{
    if (!column || column->identifier() != kCheckboxColumnIdentifier)
        return std::nullopt;
    auto item = itemAtIndex(index);
    if (!item)
        return std::nullopt;
    return QVariant(isItemChecked(item) ? int(Qt::Checked) : int(Qt::Unchecked));
}

std::optional<double> ZQCPMTracksItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return kTrackRowHeight;
}

void ZQCPMTracksItemViewController::tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column)
{
    // Only the check-box header answers: this table does not sort.
    if (!column || column->identifier() != kCheckboxColumnIdentifier)
        return;
    if (ZQMusicItemsTableView *table = musicTable())
        setItemsSelected(table->toggleFirstColumnCheckboxState());
}

// Items are compared by pointer, so two entries for the same song in one list are checked
// separately.
bool ZQCPMTracksItemViewController::isItemChecked(const std::shared_ptr<ZQMusicItem> &item) const
{
    return item && selectedItems().contains(item);
}

// Reports the header box itself and does not count checked rows; checking the rows one by one does
// not turn it on.
Qt::CheckState ZQCPMTracksItemViewController::selectAllState() const
{
    ZQMusicItemsTableView *table = musicTable();
    return table ? table->firstColumnCheckboxState() : Qt::Unchecked;
}

// Takes a table row, not a list index. Header box and panel are refreshed only if the toggle
// reports success.
void ZQCPMTracksItemViewController::selectItem(int row)
{
    if (toggleItemAtTableRow(row))
        updateItemsSelection();
}

void ZQCPMTracksItemViewController::setItemsSelected(bool selected)
{
    ZQMusicItemList checked;
    if (selected) {
        // Tracks already checked keep their place and the missing ones follow in row order: with C
        // checked among A, B and C the result is C, A, B. didClickPlay hands the list over in this
        // order. Clearing starts from an empty list instead.
        checked = selectedItems();
        for (int row = 0; row < itemRowCount(); ++row) {
            auto item = itemAtTableRow(row);
            // Rows without an item are skipped, and the contains test keeps a track from being
            // listed twice.
            if (item && !checked.contains(item))
                checked.append(item);
        }
    }
    setSelectedItems(checked);
    // The boxes are drawn from the list set above, so the reload has to follow it. The highlighted
    // row is separate from the checks and is kept.
    if (contentTable())
        contentTable()->reloadDataWithPreservedSelection();
    updateItemsSelection();
}

// Call this after a change to the checked items. An empty selection turns the header box off;
// otherwise the box is left as it is. The panel is updated before checksDidChange, so a subclass
// reacting there finds it current.
void ZQCPMTracksItemViewController::updateItemsSelection()
{
    if (selectedItems().isEmpty()) {
        if (ZQMusicItemsTableView *table = musicTable())
            table->setFirstColumnCheckboxState(Qt::Unchecked);
    }
    // The page's own panel, or its stack's.
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
    checksDidChange();
}

// Plays the checked tracks, in the order of the selected-items list.
void ZQCPMTracksItemViewController::didClickPlay()
{
    if (auto cpm = cpmSource())
        cpm->playSelected(selectedItems());
}

// Plays the highlighted row alone and ignores the check boxes. Nothing happens when the row yields
// no item or there is no source.
void ZQCPMTracksItemViewController::menuPlay()
{
    if (!contentTable())
        return;
    auto item = itemAtTableRow(contentTable()->selectedRow());
    if (!item)
        return;
    if (auto cpm = cpmSource())
        cpm->playSelected({item});
}
