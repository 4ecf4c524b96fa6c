/*
 * Builds the row widgets of the source list and keeps the background of the hover rows in step
 * with the pointer. Hover comes in by two paths: Qt's enter and leave events, and a check of the
 * pointer position when a row is shown, resized or moved. Both end in mouseEntered or mouseExited,
 * which set m_hovered and repaint trackedView(). If the position check finds a hover that Qt did
 * not report, an application-wide event filter watches for the pointer to go.
 */
#include "ui/shell/ZQSourceListCells.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>

QColor ZQSourceListCellColors::hover()
{
    return qm::ui::rgb255(40, 157, 253, 0.2);
}

QColor ZQSourceListCellColors::selected()
{
    return qm::ui::rgb255(33, 34, 35);
}

void ZQHoverTrackingCell::setIsSelected(bool selected)
{
    m_isSelected = selected;
    // Under the pointer the hover colour stays and just the flag changes; mouseExited later picks
    // its colour from that flag. Without a hover the new colour has to be painted here, as no exit
    // will follow.
    if (!m_hovered)
        mouseExited();
}

void ZQHoverTrackingCell::createTrackingArea()
{
    // The pointer may already rest over a row that just appeared or moved: no enter event comes.
    ZQCustomColorView *target = trackedView();
    // ZQOtherSourceSectionCell tracks m_inrVw, which is null until its constructor has made it.
    if (!target)
        return;
    if (pointerInside()) {
        mouseEntered();
        // Entered without the window system's enter: no leave will come.
        if (!target->underMouse())
            watchPointer(true);
    } else {
        mouseExited();
    }
}

bool ZQHoverTrackingCell::pointerInside() const
{
    // The widget the pointer is over right now, if it is this view or one of its children.
    auto *target = const_cast<ZQHoverTrackingCell *>(this)->trackedView();
    // widgetAt gives the topmost widget of this application at that point, so a row covered by
    // another widget counts as outside. In ZQOtherSourceSectionCell the 20 pixel strips above and
    // below the inner view count as outside too.
    QWidget *under = target && target->isVisible() ? QApplication::widgetAt(QCursor::pos()) : nullptr;
    return under && (under == target || target->isAncestorOf(under));
}

void ZQHoverTrackingCell::watchPointer(bool watch)
{
    // Repeated calls with the same value leave the filter as it is, so createTrackingArea may run
    // on each move of a row.
    if (watch == m_watching)
        return;
    m_watching = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Installed on the application, this sees the events of its other widgets as well. Four event
// types lead to the costlier position test, and the base class result is returned so that the
// events still reach their receivers.
bool ZQHoverTrackingCell::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::WindowDeactivate:
    case QEvent::Wheel:
        if (m_hovered && !pointerInside()) {
            watchPointer(false);
            mouseExited();
        }
        break;
    default:
        break;
    }
    return ZQCustomColorView::eventFilter(watched, event);
}

void ZQHoverTrackingCell::mouseEntered()
{
    m_hovered = true;
    if (ZQCustomColorView *target = trackedView()) {
        // Hover wins over selection: a selected row also shows this colour until the pointer
        // leaves.
        target->setBackgroundColor(ZQSourceListCellColors::hover());
        target->update();
    }
}

void ZQHoverTrackingCell::mouseExited()
{
    m_hovered = false;
    if (ZQCustomColorView *target = trackedView()) {
        target->setBackgroundColor(m_isSelected ? ZQSourceListCellColors::selected() : QColor(Qt::black));
        target->update();
    }
}

void ZQHoverTrackingCell::enterEvent(QEnterEvent *event)
{
    ZQCustomColorView::enterEvent(event);
    mouseEntered();
}

void ZQHoverTrackingCell::leaveEvent(QEvent *event)
{
    ZQCustomColorView::leaveEvent(event);
    // A leave event from Qt makes the watch needless, even if the hover began without an enter
    // event.
    watchPointer(false);
    mouseExited();
}

void ZQHoverTrackingCell::showEvent(QShowEvent *event)
{
    ZQCustomColorView::showEvent(event);
    createTrackingArea();
}

void ZQHoverTrackingCell::resizeEvent(QResizeEvent *event)
{
    ZQCustomColorView::resizeEvent(event);
    createTrackingArea();
}

// Scrolling the list moves its cells, so a row can slide under or away from a resting pointer.
void ZQHoverTrackingCell::moveEvent(QMoveEvent *event)
{
    ZQCustomColorView::moveEvent(event);
    createTrackingArea();
}

ZQSourceListCell::ZQSourceListCell(QWidget *parent) : ZQHoverTrackingCell(parent)
{
    setObjectName(QStringLiteral("ZQSourceListCell"));
    setBackgroundColor(Qt::black);
    setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(10);
    m_sourceIcon = new QLabel;
    m_sourceIcon->setObjectName(QStringLiteral("sourceIcon"));
    m_sourceIcon->setFixedSize(24, 24);
    m_sourceIcon->setScaledContents(true);
    m_sourceName = new QLabel;
    m_sourceName->setObjectName(QStringLiteral("sourceName"));
    m_sourceName->setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(m_sourceName, Qt::white);
    row->addWidget(m_sourceIcon);
    // The stretch gives the name the width left over by the fixed 24 pixel icon.
    row->addWidget(m_sourceName, 1);
}

ZQSourceListSectionCell::ZQSourceListSectionCell(QWidget *parent) : ZQCustomColorView(parent)
{
    setObjectName(QStringLiteral("ZQSourceListSectionCell"));
    setBackgroundColor(Qt::black);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 10, 0);
    m_sectionName = new QLabel;
    m_sectionName->setObjectName(QStringLiteral("sectionName"));
    m_sectionName->setFont(qm::ui::boldGuiFont(12));
    qm::ui::setTextColor(m_sectionName, Qt::white);
    row->addWidget(m_sectionName);
}

ZQSourceListMoreCell::ZQSourceListMoreCell(QWidget *parent) : ZQCustomColorView(parent)
{
    setObjectName(QStringLiteral("ZQSourceListMoreCell"));
    setBackgroundColor(Qt::black);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(8);
    m_moreSectionName = new QLabel;
    m_moreSectionName->setObjectName(QStringLiteral("moreSectionName"));
    m_moreSectionName->setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(m_moreSectionName, Qt::white);
    m_moreSectionImageView = new QLabel;
    m_moreSectionImageView->setObjectName(QStringLiteral("moreSectionImageView"));
    m_moreSectionImageView->setFixedSize(16, 16);
    m_moreSectionImageView->setScaledContents(true);
    row->addWidget(m_moreSectionName);
    row->addWidget(m_moreSectionImageView);
    // The trailing stretch keeps the image right beside the text.
    row->addStretch(1);
}

ZQOtherSourceSectionCell::ZQOtherSourceSectionCell(QWidget *parent) : ZQHoverTrackingCell(parent)
{
    setObjectName(QStringLiteral("ZQOtherSourceSectionCell"));
    setBackgroundColor(Qt::black);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 20, 0, 20);
    m_inrVw = new ZQCustomColorView;
    m_inrVw->setObjectName(QStringLiteral("inrVw"));
    m_inrVw->setBackgroundColor(Qt::black);
    outer->addWidget(m_inrVw);
    auto *row = new QHBoxLayout(m_inrVw);
    row->setContentsMargins(16, 0, 10, 0);
    m_sectionName = new QLabel;
    m_sectionName->setObjectName(QStringLiteral("sectionName"));
    m_sectionName->setFont(qm::ui::boldGuiFont(12));
    qm::ui::setTextColor(m_sectionName, Qt::white);
    row->addWidget(m_sectionName);
}
