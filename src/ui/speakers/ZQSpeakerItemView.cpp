/*
 * Implements the source and the targets of an in-process drag and drop. Pressing a speaker image
 * packs its index into drag data and stays inside the press handler until the drag is over. The
 * strip accepts a different payload, a position name, and hands it to its delegate. Because a drop
 * can rebuild the strip while the pressed image is still in its handler, the image tracks dragging
 * and retirement and puts off its own deletion.
 */
#include "ui/speakers/ZQSpeakerItemView.h"

#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQTabBarItem.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPointer>

#include <utility>

namespace {

// One starter is shared by all images. It begins empty, and an empty one tests false in
// mousePressEvent, which then runs a real QDrag.
ZQSpeakerItemView::DragStarter &speakerItemDragStarter()
{
    static ZQSpeakerItemView::DragStarter starter;
    return starter;
}

// Taken off the bottom of the view for the name: at the default height of 68 the image gets 52.
constexpr int kSpeakerItemTitleHeight = 16;

} // namespace

// ---- strip image

ZQSpeakerItemView::ZQSpeakerItemView(const QRect &frame, QWidget *parent)
    : QWidget(parent), m_imageView(new QLabel(this)), m_speakerTitle(new ZQScrollingTextView(this))
{
    setObjectName(QStringLiteral("ZQSpeakerItemView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("ic_speaker"))));
    m_speakerTitle->setObjectName(QStringLiteral("speakerTitle"));
    m_speakerTitle->setTextColor(Qt::white);
    m_speakerTitle->setTextFont(qm::ui::regularGuiFont(11));
    // Under the image's middle; only a name wider than the image's slot scrolls.
    m_speakerTitle->setContentHorizontalAlignment(1); // centred
    // Comes last because the resulting resize lays out the two children, which have to exist by
    // then.
    setGeometry(frame);
}

ZQSpeakerItemView::~ZQSpeakerItemView() = default;

void ZQSpeakerItemView::setSpeakerName(const QString &name)
{
    m_speakerTitle->setText(name);
}

QString ZQSpeakerItemView::speakerName() const
{
    return m_speakerTitle->text();
}

void ZQSpeakerItemView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int imageHeight = qMax(0, height() - kSpeakerItemTitleHeight);
    m_imageView->setGeometry(0, 0, width(), imageHeight);
    m_imageView->setScaledContents(false);
    // Scaled from the original picture each time, not from the pixmap on display, so repeated
    // resizing does not blur it. If the picture can't be loaded, the label keeps what it has.
    const QImage image = qm::ui::imageNamed(QStringLiteral("ic_speaker"));
    if (!image.isNull())
        m_imageView->setPixmap(QPixmap::fromImage(image.scaled(width(), imageHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_speakerTitle->setGeometry(0, imageHeight, width(), kSpeakerItemTitleHeight);
}

// The caller takes ownership of the returned object. It carries the drag image mark that the drop
// areas test for, and the index as text, so index 12 travels as "12".
QMimeData *ZQSpeakerItemView::makeDragData() const
{
    auto *data = new QMimeData;
    ZQSurroundDragTypes::setDragImage(data);
    data->setData(ZQSurroundDragTypes::speakerItemViewType(), QByteArray::number(m_speakerIndex));
    return data;
}

QImage ZQSpeakerItemView::imageRepresentation()
{
    // render() draws a hidden view as well.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before drawing. Rendering the
    // children without the window background then keeps the area around them transparent.
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Passing an empty function brings back the real drag.
void ZQSpeakerItemView::setDragStarter(DragStarter starter)
{
    speakerItemDragStarter() = std::move(starter);
}

void ZQSpeakerItemView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // QWidget's handler ignores the press, which would send it on to the parent; accepting it
    // keeps it here.
    event->accept();
    QMimeData *data = makeDragData();
    // The closed hand while the drag lasts, whatever ends it.
    QApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
    // The drag runs its own event loop, in which this view may be destroyed. The guarded pointer
    // turns null in that case and no member may be touched afterwards.
    const QPointer<ZQSpeakerItemView> self(this);
    m_dragging = true;
    if (auto &starter = speakerItemDragStarter()) {
        starter(this, data);
    } else {
        auto *drag = new QDrag(this);
        // QDrag takes over the data here; in the other branch the starter receives it.
        drag->setMimeData(data);
        drag->setPixmap(QPixmap::fromImage(imageRepresentation()));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }
    // The override cursor belongs to the application, not to this view, so it is restored before
    // the check that may return early. Otherwise the closed hand would stay.
    QApplication::restoreOverrideCursor();
    if (!self)
        return;
    m_dragging = false;
    // Retired while dragged: it goes now that its press is over.
    if (m_retired)
        deleteLater();
}

// Further calls do nothing. During a drag the view is just hidden, and mousePressEvent deletes it
// once the drag loop has returned; without a drag deletion is scheduled here.
void ZQSpeakerItemView::retire()
{
    if (m_retired)
        return;
    m_retired = true;
    hide();
    if (!m_dragging)
        deleteLater();
}

// ---- the strip

ZQCustomDragNDropScrollView::ZQCustomDragNDropScrollView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ZQCustomDragNDropScrollView"));
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    // Hiding the bars does not stop scrolling, so content wider than the strip can still be moved.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(33, 34, 35));
    palette.setColor(QPalette::Base, QColor(33, 34, 35));
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(palette);
}

// Both parts have to hold: the drag image mark, and the nest's payload coming from a source inside
// the process. The enter, move and drop handlers share this test, so they agree on what is taken.
bool ZQCustomDragNDropScrollView::acceptsDrag(const QObject *source, const QMimeData *data) const
{
    return ZQSurroundDragTypes::hasDragImage(data)
           && qm::ui::acceptsDropFromInside(source, data, ZQSurroundDragTypes::privateNestType());
}

// Checks again because it can be called without a preceding enter event. True means the drop is
// finished, not that the delegate was told: refused data, a missing delegate and an empty name
// also return true.
bool ZQCustomDragNDropScrollView::performDrop(const QObject *source, const QMimeData *data)
{
    if (!acceptsDrag(source, data) || !m_delegate)
        return true;
    const QString name = QString::fromUtf8(data->data(ZQSurroundDragTypes::privateNestType()));
    if (!name.isEmpty())
        m_delegate->addedToScrollViewPanel(name);
    return true;
}

void ZQCustomDragNDropScrollView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event->source(), event->mimeData())) {
        // Set before accept() so that copy is the action confirmed, whichever one the source
        // proposed.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        viewport()->update();
    } else {
        event->ignore();
    }
}

void ZQCustomDragNDropScrollView::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrag(event->source(), event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ZQCustomDragNDropScrollView::dropEvent(QDropEvent *event)
{
    // The delegate is called from here while the dragging widget is still inside its own press
    // handler, so widgets taking part in the drag must not be deleted directly in response.
    performDrop(event->source(), event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ---- the tab items' drop area

ZQCustomDropScrollView::ZQCustomDropScrollView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ZQCustomDropScrollView"));
    setAcceptDrops(true);
}

// Same test as the strip's, but for the payload of a tab item.
bool ZQCustomDropScrollView::acceptsDrag(const QObject *source, const QMimeData *data) const
{
    return ZQSurroundDragTypes::hasDragImage(data) && qm::ui::acceptsDropFromInside(source, data, ZQTabBarItem::dragMimeType());
}

void ZQCustomDropScrollView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event->source(), event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ZQCustomDropScrollView::dropEvent(QDropEvent *event)
{
    // The tab item's drag ends here; nothing changes.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
