/*
 * Shows the known speakers as a list in a pop-over and reports the one the user clicks. The
 * controller takes a snapshot of the speaker list and builds one cell for each entry, so a row
 * number is also an index into the snapshot. It does this once at creation and again at each list
 * update notification. A click looks the speaker up by row, hands it to the delegate and then
 * closes the pop-over. The cell's static helpers take the table as an argument, so they work on
 * any QListWidget.
 */
#include "ui/settings/ZQSpeakerPopoverViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ViewCategories.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kSpeakerPopoverIconSize = 28;
constexpr int kSpeakerPopoverWidth = 260;
constexpr int kSpeakerPopoverHeight = 240;

} // namespace

// ---- row

ZQSpeakerPopoverCell::ZQSpeakerPopoverCell(QWidget *parent)
    : QWidget(parent), m_imageView(new QLabel(this)), m_textField(new QLabel(this))
{
    setObjectName(QString::fromLatin1(kCellIdentifier));
    setFixedHeight(kHeight);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(kSpeakerPopoverIconSize, kSpeakerPopoverIconSize);
    m_imageView->setScaledContents(true);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_textField->setTextFormat(Qt::PlainText);
    // Inside a list the label would take the list's text role; its colour is its window text.
    m_textField->setForegroundRole(QPalette::WindowText);
    qm::ui::setTextColor(m_textField, Qt::white);
    // Clicks go to the list.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->addWidget(m_imageView);
    row->addWidget(m_textField, 1);
}

// Only the shown text is shortened to kNameWidth, measured in the label's own font. A null speaker
// clears the name and the icon.
void ZQSpeakerPopoverCell::fill(const std::shared_ptr<ZQSpeaker> &speaker)
{
    m_speaker = speaker;
    const QString name = speaker ? speaker->name() : QString();
    m_textField->setText(m_textField->fontMetrics().elidedText(name, Qt::ElideRight, kNameWidth));
    m_textField->setToolTip(name);
    m_imageView->setPixmap(speaker ? QPixmap::fromImage(speaker->nameIcon()) : QPixmap());
}

// An empty name removes the background, and paintEvent then draws nothing.
void ZQSpeakerPopoverCell::setBackgroundImage(const QString &name)
{
    m_background = name.isEmpty() ? QImage() : qm::ui::imageNamed(name);
    update();
}

void ZQSpeakerPopoverCell::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (m_background.isNull())
        return;
    QPainter painter(this);
    // The image is stretched to the whole cell, whatever its own size.
    painter.drawImage(rect(), m_background);
}

// Rebuilds all rows. `style` is optional and runs on each cell after it is filled but before it is
// put into the table.
void ZQSpeakerPopoverCell::reloadTable(QListWidget *table, const QList<std::shared_ptr<ZQSpeaker>> &speakers,
                                       const Style &style)
{
    // Deletes the old items together with their cells, so pointers obtained from cellAt must not
    // be kept across a reload.
    table->clear();
    for (int row = 0; row < speakers.size(); ++row) {
        // Passing the table to the constructor also appends the item, so rows come in the order of
        // `speakers`.
        auto *item = new QListWidgetItem(table);
        // The item needs the cell's fixed height, since the list does not take it from the widget
        // set on the item.
        item->setSizeHint(QSize(0, kHeight));
        auto *cell = new ZQSpeakerPopoverCell;
        cell->fill(speakers.at(row));
        if (style)
            style(*cell, row);
        // The table takes ownership of the cell here; until then it has no parent.
        table->setItemWidget(item, cell);
    }
}

// Gives null for a null table, a row out of range or a row whose widget is not such a cell.
ZQSpeakerPopoverCell *ZQSpeakerPopoverCell::cellAt(QListWidget *table, int row)
{
    QListWidgetItem *item = table ? table->item(row) : nullptr;
    return item ? qobject_cast<ZQSpeakerPopoverCell *>(table->itemWidget(item)) : nullptr;
}

// Null entries are dropped, so positions here can differ from those in the source list. Rows must
// be looked up in the list returned here.
QList<std::shared_ptr<ZQSpeaker>> ZQSpeakerPopoverCell::speakersList()
{
    QList<std::shared_ptr<ZQSpeaker>> out;
    for (const auto &speaker : ZQSpeakerListDialogController::speakers().speakersList())
        if (speaker)
            out.append(speaker);
    return out;
}

// ---- pop-over content

ZQSpeakerPopoverViewController::ZQSpeakerPopoverViewController(QObject *parent) : QObject(parent)
{
    loadView();
}

ZQSpeakerPopoverViewController::~ZQSpeakerPopoverViewController()
{
    // The observer goes first, so no list update is handled while the view is being taken down.
    m_listToken.reset();
    // A pop-over that shows the view owns it.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

void ZQSpeakerPopoverViewController::loadView()
{
    // Created without a parent; the destructor uses that to tell whether a pop-over has taken the
    // view over.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("ZQSpeakerPopoverViewController"));
    m_view->resize(kSpeakerPopoverWidth, kSpeakerPopoverHeight);
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    m_tableView = ZQSettingsWindowLook::makeRowList(m_view, QStringLiteral("tableView"));
    column->addWidget(m_tableView);
    // A missing item is passed on as row -1, which selects nothing.
    connect(m_tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { tableViewSelectionDidChange(item ? m_tableView->row(item) : -1); });

    // The handler comes through the main queue and may run after the controller is gone.
    QPointer<ZQSpeakerPopoverViewController> self(this);
    m_listToken = qm::NotificationCenter::defaultCenter().addObserver(kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(),
                                                                      [self](const qm::Notification &) {
                                                                          if (self)
                                                                              self->reloadTable();
                                                                      });
    // Notifications tell only of later updates, so the list is filled once here.
    reloadTable();
}

void ZQSpeakerPopoverViewController::reloadTable()
{
    // Taken before the rows are built and replaced only here, so m_speakers matches the rows on
    // screen.
    m_speakers = ZQSpeakerPopoverCell::speakersList();
    ZQSpeakerPopoverCell::reloadTable(m_tableView, m_speakers, [](ZQSpeakerPopoverCell &cell, int row) {
        // Rows alternate between two backgrounds: rows 0 and 2 get the first image, rows 1 and 3
        // the second.
        cell.setBackgroundImage(row % 2 == 0 ? QStringLiteral("listitem_bg_01") : QStringLiteral("listitem_bg_02"));
    });
}

void ZQSpeakerPopoverViewController::tableViewSelectionDidChange(int row)
{
    // A row outside the snapshot, such as -1, reaches neither the delegate nor the close.
    if (row >= 0 && row < m_speakers.size()) {
        // The cast gives null when no delegate is set or when it does not implement the interface;
        // the pop-over still closes then.
        if (auto *delegate = dynamic_cast<ZQSpeakerPopoverDelegate *>(m_speakerPopoverDelegate.data()))
            delegate->speakerSelected(m_speakers.at(row));
        closePopover();
    }
    m_tableView->clearSelection();
}

// Does nothing while no pop-over is set.
void ZQSpeakerPopoverViewController::closePopover()
{
    if (m_popoverVieController)
        m_popoverVieController->close();
}
