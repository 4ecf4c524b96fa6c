/*
 * Common base of the queue panels: a dark column with a header, a song table and a strip of
 * buttons, plus the table's drop handling. A subclass makes its buttons with makeStripButton(),
 * passes them to buildPanel() and then supplies row views that it paints through paintRow(). Each
 * row view keeps its song's text, colours and marks; to draw a row, the panel copies these into
 * one shared cell widget. Backgrounds follow the pointer, the selection and the playing song, so
 * the row's mark must be current before its hover ends.
 */
#include "ui/player/ZQQueuePanel.h"

#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QDragEnterEvent>
#include <algorithm>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// ---- the table

ZQQueueTableView::ZQQueueTableView(QWidget *parent) : ZQCustomMenuTableView(parent) {}

// Drops are on only when both handlers are given; passing two empty ones turns them off again, as
// the panel's destructor does. Qt's own drop indicator stays off because paintEvent() draws the
// insertion line.
void ZQQueueTableView::setDropHandlers(Validate validate, Accept accept)
{
    m_validate = std::move(validate);
    m_accept = std::move(accept);
    const bool takes = bool(m_validate) && bool(m_accept);
    setAcceptDrops(takes);
    viewport()->setAcceptDrops(takes);
    setDropIndicatorShown(false);
}

// Turns a point into an insertion index, or into a row the pointer is on. A point on no row means
// the end of the list, which is also index 0 when the table is empty.
ZQQueueTableView::DropTarget ZQQueueTableView::dropTargetAt(const QPoint &pos) const
{
    const int row = rowAtPoint(pos);
    if (row < 0)
        return {numberOfRows(), false};
    const QRect rect = rectOfRow(row);
    // Qt's own margins for "above" and "below" an item.
    const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
    // For a row 40 high the margin is 7 (40 / 5.5 rounded). Offsets 0 to 6 insert before the row,
    // 33 to 39 insert after it, and 7 to 32 count as on the row. QRect::bottom() is top + height -
    // 1, here offset 39.
    if (pos.y() - rect.top() < margin)
        return {row, false};
    if (rect.bottom() - pos.y() < margin)
        return {row + 1, false};
    return {row, true};
}

// Shared by drag enter and drag move: asks the handler about the target and sets both the event's
// answer and the insertion line from the reply.
bool ZQQueueTableView::validate(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const DropTarget target = dropTargetAt(pos);
    const bool ok = m_validate && m_validate(event->source(), event->mimeData(), target.row, target.onRow);
    const int indicator = ok ? target.row : -1;
    // Move events come in quick succession, so the viewport is repainted only when the line
    // changes place; -1 means no line.
    if (indicator != m_indicatorRow) {
        m_indicatorRow = indicator;
        viewport()->update();
    }
    if (ok) {
        // The action is forced to copy, so a source that offers a move is not told to remove its
        // own data.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return ok;
}

void ZQQueueTableView::dragEnterEvent(QDragEnterEvent *event)
{
    validate(event);
}

void ZQQueueTableView::dragMoveEvent(QDragMoveEvent *event)
{
    validate(event);
}

void ZQQueueTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // No drop event follows a leave, so the line has to be removed here or it would stay on
    // screen.
    m_indicatorRow = -1;
    viewport()->update();
    event->accept();
}

void ZQQueueTableView::dropEvent(QDropEvent *event)
{
    // The target is worked out and validated afresh at the release point. A drop on a row is
    // refused whatever the validator says, and the accept handler runs only after validation has
    // passed.
    const DropTarget target = dropTargetAt(event->position().toPoint());
    m_indicatorRow = -1;
    viewport()->update();
    if (!target.onRow && m_validate && m_validate(event->source(), event->mimeData(), target.row, false) && m_accept
        && m_accept(event->source(), event->mimeData(), target.row)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void ZQQueueTableView::paintEvent(QPaintEvent *event)
{
    // The rows are painted first so that the line lies on top of them.
    ZQCustomMenuTableView::paintEvent(event);
    if (m_indicatorRow < 0)
        return;
    // The line between the two rows the drop goes between.
    const int y = m_indicatorRow < numberOfRows() ? rectOfRow(m_indicatorRow).top()
                                                  : (numberOfRows() > 0 ? rectOfRow(numberOfRows() - 1).bottom() : 0);
    QPainter painter(viewport());
    // The line is two pixels high and straddles the boundary: for y = 80 it covers 79 and 80, and
    // at the top it is held to 0 and 1. An index past the last row uses that row's bottom edge.
    painter.fillRect(QRect(0, std::max(0, y - 1), viewport()->width(), 2), qm::ui::accentBlueColor());
}

// ---- a row

QColor ZQQueueCellView::normalTextColor()
{
    return qm::ui::rgb255(255, 255, 255, 0.6);
}

QColor ZQQueueCellView::selectedTextColor()
{
    return qm::ui::rgb255(40, 157, 253);
}

QColor ZQQueueCellView::hoverTextColor()
{
    return qm::ui::rgb255(40, 157, 253, 0.6);
}

void ZQQueueCellView::setSong(const QString &title, const QString &artist)
{
    m_title = title;
    m_artist = artist;
    setNeedsDisplay();
}

void ZQQueueCellView::setPlaying(bool playing)
{
    // An unchanged flag returns early, so playingDidChange() runs only when the state flips and
    // does not refresh colours on a repeated call.
    if (m_playing == playing)
        return;
    m_playing = playing;
    playingDidChange();
}

void ZQQueueCellView::setTextColors(const QColor &title, const QColor &artist)
{
    m_titleColor = title;
    m_artistColor = artist;
    setNeedsDisplay();
}

void ZQQueueCellView::setNormal()
{
    setLayerBackgroundColor(Qt::transparent);
}

// Paints the background only. Whether the row should return to black after a hover is kept apart,
// in m_selectedMark.
void ZQQueueCellView::setSelected()
{
    setLayerBackgroundColor(Qt::black);
}

void ZQQueueCellView::setSelectedButton()
{
    setLayerBackgroundColor(qm::ui::rgb255(40, 157, 253, 0.2));
}

// Rows can move under a pointer that stands still, for example on scrolling, and no enter or exit
// event need follow. The hover state is therefore worked out again from the pointer's position.
// The exit path runs only for a row that was hovered, so other rows keep their background.
void ZQQueueCellView::updateTrackingAreas()
{
    removeTrackingArea();
    addTrackingArea();
    const bool inside = qm::ui::pointerInside(hostView(), frame());
    markPointerInside(inside);
    if (inside)
        mouseEntered();
    else if (m_hovered)
        mouseExited();
}

void ZQQueueCellView::mouseEntered()
{
    m_hovered = true;
    setSelectedButton();
}

void ZQQueueCellView::mouseExited()
{
    m_hovered = false;
    // The background is rebuilt from the mark, which may have changed while the hover colour
    // covered it.
    if (m_selectedMark)
        setSelected();
    else
        setNormal();
}

// ---- the cell view

ZQQueueSongCell::ZQQueueSongCell(QWidget *parent) : qm::ui::TableCellView(parent)
{
    setObjectName(QStringLiteral("ZQQueueSongCell"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("song_title"));
    m_artist = new QLabel(this);
    m_artist->setObjectName(QStringLiteral("song_artist"));
    for (QLabel *label : {m_title, m_artist}) {
        // Song texts come from outside, and a QLabel would otherwise guess the format and could
        // render a title that looks like markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(qm::ui::regularGuiFont(12));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    setTextField(m_title);
    resize(232, ZQQueuePanel::kRowHeight);
}

void ZQQueueSongCell::fill(const ZQQueueCellView &row, int width)
{
    // The full texts are kept because the labels hold only the shortened ones; a wider cell can
    // then show more again.
    m_fullTitle = row.songTitle();
    m_fullArtist = row.songArtist();
    for (auto [label, color] : {std::pair{m_title, row.titleColor()}, std::pair{m_artist, row.artistColor()}}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    // A change of width reaches layoutTexts() through resizeEvent(). With the same width no such
    // event comes, so the new texts are laid out directly. A width of 0 means unknown and keeps
    // the present size.
    if (width > 0 && width != this->width())
        resize(width, ZQQueuePanel::kRowHeight);
    else
        layoutTexts();
}

void ZQQueueSongCell::resizeEvent(QResizeEvent *event)
{
    qm::ui::TableCellView::resizeEvent(event);
    layoutTexts();
}

void ZQQueueSongCell::layoutTexts()
{
    // 12 is the left margin and kButtonRoom stays free on the right. The floor of 10 keeps the
    // width positive in a very narrow cell.
    const int textWidth = std::max(10, width() - 12 - kButtonRoom);
    m_title->setGeometry(12, 3, textWidth, 18);
    m_artist->setGeometry(12, 20, textWidth, 17);
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, textWidth));
    m_artist->setText(m_artist->fontMetrics().elidedText(m_fullArtist, Qt::ElideRight, textWidth));
}

// ---- the panel

QColor ZQQueuePanel::darkColor()
{
    return qm::ui::rgb255(33, 34, 35);
}

QColor ZQQueuePanel::buttonStripColor()
{
    return qm::ui::rgb255(246, 246, 246, 0.3);
}

ZQQueuePanel::~ZQQueuePanel()
{
    // The table holds plain pointers to this panel, so they are cleared before the panel goes. The
    // cell was made without a parent and is deleted here.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        m_tableView->setDropHandlers({}, {});
    }
    delete m_cell;
}

// Must run before anything that needs the table or the view. The buttons pass to the strip, which
// becomes their parent; their order in the list is their order from left to right.
void ZQQueuePanel::buildPanel(const QString &objectName, const QList<QPushButton *> &buttons)
{
    auto *root = new ZQCustomColorView;
    root->setObjectName(objectName);
    root->setBackgroundColor(darkColor());
    root->resize(232, 600);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_headerView = new ZQCustomColorView(root);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setBackgroundColor(darkColor());
    m_headerView->setFixedHeight(kHeaderHeight);
    m_headerLabel = new QLabel(m_headerView);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_headerLabel->setFont(qm::ui::regularGuiFont(16));
    m_headerLabel->setText(qm::localized("HTS_SID_QUEUE"));
    QPalette header = m_headerLabel->palette();
    header.setColor(QPalette::WindowText, Qt::white);
    m_headerLabel->setPalette(header);
    auto *headerRow = new QHBoxLayout(m_headerView);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->addWidget(m_headerLabel);
    column->addWidget(m_headerView);

    m_tableView = new ZQQueueTableView(root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setRowHeight(kRowHeight);
    // Rows rest on the panel's dark colour: no row images.
    m_tableView->setCustomAlternatingBackgroundImages({});
    m_tableView->setBackgroundColor(darkColor());
    // Without mouse tracking, move events arrive only while a button is held, and hovering needs
    // them at all times.
    m_tableView->setMouseTracking(true);
    m_tableView->viewport()->setMouseTracking(true);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    column->addWidget(m_tableView, 1);

    m_buttonBackgroundView = new ZQCustomColorView(root);
    m_buttonBackgroundView->setObjectName(QStringLiteral("buttonBackgroundView"));
    m_buttonBackgroundView->setBackgroundColor(buttonStripColor());
    m_buttonBackgroundView->setFixedHeight(kButtonStripHeight);
    auto *strip = new QHBoxLayout(m_buttonBackgroundView);
    strip->setContentsMargins(8, 6, 8, 6);
    strip->setSpacing(8);
    for (QPushButton *button : buttons) {
        button->setParent(m_buttonBackgroundView);
        // The strip is shared out by what each whole title needs, so that both show whole when
        // they fit together; a title that still does not fit is cut (see eventFilter).
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->installEventFilter(this);
        const QString key = button->property("titleKey").toString();
        const QString title = qm::localized(key);
        // The second argument is a stretch factor, not a width. Factors of 80 and 120 share 300
        // free pixels as 120 and 180, so the longer title gets more room.
        strip->addWidget(button, button->fontMetrics().horizontalAdvance(title) + kStripTitlePadding);
    }
    column->addWidget(m_buttonBackgroundView);

    m_cell = new ZQQueueSongCell;
    root->installEventFilter(this);
    setView(root);
}

// The button has no parent until buildPanel() takes it. The "titleKey" property is what
// buildPanel() measures, so it has to be set here.
QPushButton *ZQQueuePanel::makeStripButton(const QString &objectName, const QString &titleKey)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setFont(qm::ui::regularGuiFont(12));
    // The 12 matches the strip's top and bottom margins of 6 each.
    button->setFixedHeight(kButtonStripHeight - 12);
    button->setMinimumWidth(40);
    button->setProperty("titleKey", titleKey);
    button->setText(qm::localized(titleKey));
    return button;
}

// Shortens the title to the button's present width and puts the whole text in the tooltip. The
// "truncates" property makes eventFilter() call this again on each resize, starting from the
// stored key and not from the cut text. In the strip the button's width policy ignores its text,
// so setting a shorter one does not cause another resize.
void ZQQueuePanel::setTailTruncatedTitle(QPushButton *button, const QString &key)
{
    if (!button)
        return;
    const QString text = qm::localized(key);
    button->setProperty("titleKey", key);
    button->setProperty("truncates", true);
    button->setToolTip(text);
    const int room = std::max(20, button->width() - kStripTitlePadding);
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

bool ZQQueuePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Qt also sends Show when a minimised window is restored, so viewDidAppear() can run many
    // times and must bear repeating. The event itself goes on to the base class.
    if (watched == view() && event->type() == QEvent::Show)
        viewDidAppear();
    else if (event->type() == QEvent::Resize)
        if (auto *button = qobject_cast<QPushButton *>(watched); button && button->property("truncates").toBool())
            setTailTruncatedTitle(button, button->property("titleKey").toString());
    return ZQShellComponent::eventFilter(watched, event);
}

void ZQQueuePanel::reloadRows()
{
    // Does nothing before buildPanel() has made the table.
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    m_tableView->rowViewHost()->reloadRowViews();
}

std::shared_ptr<ZQQueueCellView> ZQQueuePanel::cellViewAtRow(int row) const
{
    return m_tableView ? std::dynamic_pointer_cast<ZQQueueCellView>(m_tableView->rowViewAtRow(row, true)) : nullptr;
}

QWidget *ZQQueuePanel::tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *, int row)
{
    const auto cell = cellViewAtRow(row);
    if (!cell || !m_cell)
        return nullptr;
    // The same widget serves every row and is overwritten on each call, so what it shows is valid
    // only until the next one.
    m_cell->fill(*cell, table ? table->viewport()->width() : 0);
    return m_cell;
}

void ZQQueuePanel::tableViewSelectionDidChange(ZQSectionedTableView *table)
{
    // The selected row rests on black, the others on clear, unless they play.
    if (!table)
        return;
    table->enumerateAvailableRowViews([table](qm::ui::TableRowView &view) {
        auto *row = dynamic_cast<ZQQueueCellView *>(&view);
        if (!row)
            return;
        // The mark is updated even on a hovered row, whose background is left alone; mouseExited()
        // then picks the right colour. A playing row keeps its mark when the selection moves
        // elsewhere.
        row->setSelectedMark(row->isPlaying() || table->isRowSelected(row->row()));
        if (!row->isHovered()) {
            if (row->selectedMark())
                row->setSelected();
            else
                row->setNormal();
        }
    });
}

// Blocks until the user answers. Cancel is both the default and the escape button, so neither
// Enter nor Escape confirms by accident. The result is the second button for OK and the first for
// Cancel; callers should go on only for the second.
int ZQQueuePanel::runRemoveAllAlert()
{
    QWidget *parent = view() ? view()->window() : nullptr;
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(qm::localized("HTS_SID_REMOVE_ALL"));
    alert.setInformativeText(qm::localized("HTS_SID_REMOVE_ALL_SELECTED_SOGNS"));
    QPushButton *cancel = alert.addButton(qm::localized("COM_SID_CANCEL"), QMessageBox::RejectRole);
    QPushButton *ok = alert.addButton(qm::localized("COM_TV_SID_OK"), QMessageBox::AcceptRole);
    alert.setEscapeButton(cancel);
    alert.setDefaultButton(cancel);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
    if (alert.clickedButton() == ok)
        return kAlertSecondButton;
    if (alert.clickedButton() == cancel)
        return kAlertFirstButton;
    return -1000;
}

std::shared_ptr<ZQSpeaker> ZQQueuePanel::selectedSpeaker() const
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

std::shared_ptr<ZQMusicItem> ZQQueuePanel::nowPlayingItem() const
{
    // No speaker, no mixed item and no song all end in null, which paintRow() takes as nothing
    // playing.
    const auto speaker = selectedSpeaker();
    const auto mixed = speaker ? speaker->mixedMusicItem() : nullptr;
    return mixed ? mixed->musicItem() : nullptr;
}

void ZQQueuePanel::paintRow(ZQQueueCellView &view, const ZQMusicItem &item, bool selected) const
{
    // Row views can be reused, so the background is reset before the marks are applied. The
    // selection is handed over before setPlaying(), whose colour hook may read it.
    view.setSelected(selected);
    view.setNormal();
    view.setSelectedMark(selected);
    if (view.selectedMark())
        view.setSelected();
    view.setSong(item.title(), item.artist());
    const auto playing = nowPlayingItem();
    // An empty id never matches, otherwise songs without ids would all count as playing. The
    // comparison is by id alone, so a song that is queued twice is marked in both rows.
    const bool isPlaying = playing && !playing->mediaId().isEmpty() && item.mediaId() == playing->mediaId();
    view.setPlaying(isPlaying);
    if (isPlaying) {
        // The playing row gets the black background even when it is not selected, the same rule as
        // in tableViewSelectionDidChange().
        view.setSelectedMark(true);
        view.setSelected();
    }
}
