/*
 * Draws one tab as bare text and runs both ends of the drag that swaps two tabs. A left press
 * records where it began, and a move far enough from there starts a QDrag with a payload naming
 * this tab's index. The tab under the drop decodes that payload and passes both indexes to its
 * delegate; nothing here moves a tab or changes an index. Checked state and hover show only
 * through the colour of the title.
 */
#include "ui/widgets/ZQTabBarItem.h"

#include "platform/Archive.h"
#include "platform/Log.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

const QString kTiffType = QStringLiteral("image/tiff");
const QString kPdfType = QStringLiteral("application/pdf");

// Offers TIFF, PDF and the private type, in that order; each is made when a reader asks for it.
class TabDragData : public QMimeData
{
public:
    // Name and index are copied, so the private payload can still be made once the tab is gone;
    // the pictures need the live tab.
    explicit TabDragData(ZQTabBarItem *item) : m_item(item), m_name(item->mTitle()), m_index(item->index()) {}

    QStringList formats() const override { return {kTiffType, kPdfType, ZQTabBarItem::dragMimeType()}; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type == ZQTabBarItem::dragMimeType())
            return ZQTabBarItem::encodePayload(m_name, m_index);
        if (!m_item)
            return QVariant();
        if (type == kTiffType) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "tiff");
            if (!writer.write(m_item->imageRepresentation()))
                qm::log(QStringLiteral("Tab picture as TIFF failed: %1").arg(writer.errorString()));
            return data;
        }
        if (type == kPdfType) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            // At 72 dots per inch one painter unit is one point, so with no margins an 82 x 24 tab
            // exactly fills its 82 x 24 point page.
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(m_item->size()), QPageSize::Point));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            m_item->render(&painter);
            // Ending the painter writes the rest of the PDF into the buffer; without it the
            // returned bytes would be an unfinished file.
            painter.end();
            return data;
        }
        return QVariant();
    }

private:
    QPointer<ZQTabBarItem> m_item;
    QString m_name;
    int m_index;
};

} // namespace

QString ZQTabBarItem::dragMimeType()
{
    return qm::ui::privateMimeType(QStringLiteral("com.velmora.quillmesh.tabitem"));
}

QByteArray ZQTabBarItem::encodePayload(const QString &name, int index)
{
    qm::ArchiveMap map;
    map.insert(QStringLiteral("Name"), qm::ArchiveValue(name));
    map.insert(QStringLiteral("Index"), qm::ArchiveValue(index));
    return qm::Archive::archivedData(qm::ArchiveValue(map));
}

// Reads what encodePayload() wrote. The name is not checked, as only the log uses it here.
std::optional<std::pair<QString, int>> ZQTabBarItem::decodePayload(const QByteArray &data)
{
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data, error);
    if (error || root.type() != qm::ArchiveValue::Type::Map)
        return std::nullopt;
    const qm::ArchiveMap map = root.toMap();
    const qm::ArchiveValue index = map.value(QStringLiteral("Index"));
    if (index.type() != qm::ArchiveValue::Type::Int)
        return std::nullopt;
    const qint64 value = index.toInt();
    // Checked before narrowing to int: 2147483648 is refused instead of turning into some other
    // index.
    if (value < 0 || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return std::make_pair(map.value(QStringLiteral("Name")).toText(), int(value));
}

QColor ZQTabBarItem::offColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.6f);
}

QColor ZQTabBarItem::hoverColor()
{
    return qm::ui::rgb255(40, 157, 253, 0.6);
}

QColor ZQTabBarItem::onColor()
{
    return qm::ui::rgb255(40, 157, 253, 1.0);
}

ZQTabBarItem::ZQTabBarItem(const QRect &frame, QWidget *parent)
    : QPushButton(parent), m_normalTextColor(offColor()), m_selectedTextColor(onColor())
{
    setGeometry(frame);
    setCheckable(true);
    setFlat(true);
    // Until setTitle() runs, text() is one space while m_title is empty.
    setText(QStringLiteral(" "));
    setFont(qm::ui::boldGuiFont(12));
    setAcceptDrops(true);
    // Moves now arrive with no button held too, so mouseMoveEvent() has to check the buttons
    // itself.
    setMouseTracking(true);
}

void ZQTabBarItem::setTitle(const QString &title)
{
    // Only a null string is skipped; an empty one clears the title.
    if (title.isNull())
        return;
    m_title = title;
    setText(title);
    refreshToolTip();
    update();
}

void ZQTabBarItem::setNormalTextColor(const QColor &color)
{
    m_normalTextColor = color;
    update();
}

void ZQTabBarItem::setSelectedTextColor(const QColor &color)
{
    m_selectedTextColor = color;
    update();
}

int ZQTabBarItem::widthOfString() const
{
    return QFontMetrics(qm::ui::boldGuiFont(12)).horizontalAdvance(text());
}

QString ZQTabBarItem::shownTitle() const
{
    const QFontMetrics metrics(qm::ui::boldGuiFont(12));
    // The test uses the full width, the cut leaves the margins free: in an 82 wide tab a title of
    // 82 is drawn whole, one of 83 is cut to at most 76.
    if (metrics.horizontalAdvance(text()) <= width())
        return text();
    return metrics.elidedText(text(), Qt::ElideRight, std::max(0, width() - 2 * kTitleMargin));
}

void ZQTabBarItem::refreshToolTip()
{
    // Depends on title and width, so both setTitle() and resizeEvent() call it; an empty tool tip
    // shows nothing.
    setToolTip(shownTitle() == text() ? QString() : m_title);
}

QSize ZQTabBarItem::itemImageSize() const
{
    const int titleWidth = widthOfString();
    // In an 82 wide tab a title of 73 gives 82 + 10 = 92, one of 74 gives 84 and one of 120 gives
    // 130.
    return QSize((titleWidth > kImageTitleLimit ? titleWidth : width()) + 10, height());
}

void ZQTabBarItem::customizeTabBarItemWithAttributes(const QVariantMap &attributes)
{
    // The image keys are known and have no effect.
    const QVariant normal = attributes.value(QString::fromLatin1(ZQTabBarKeys::kNormalTextColor));
    // A missing key fails the first test, a string that names no colour the second; either way the
    // present colour stays.
    if (normal.canConvert<QColor>() && normal.value<QColor>().isValid())
        setNormalTextColor(normal.value<QColor>());
    const QVariant selected = attributes.value(QString::fromLatin1(ZQTabBarKeys::kSelectedTextColor));
    if (selected.canConvert<QColor>() && selected.value<QColor>().isValid())
        setSelectedTextColor(selected.value<QColor>());
}

QImage ZQTabBarItem::imageRepresentation()
{
    // Qt renders upright: the picture needs no flip.
    QImage image(size().isEmpty() ? QSize(1, 1) : size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The render flags leave out the window background, so
    // the area around the title stays clear.
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The caller owns the result until it hands it to a QDrag, which then owns it.
QMimeData *ZQTabBarItem::makeDragData()
{
    return new TabDragData(this);
}

// The base class is not called, so no button frame or pressed look is drawn.
void ZQTabBarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(qm::ui::boldGuiFont(12));
    painter.setPen(currentTextColor());
    painter.drawText(rect(), Qt::AlignCenter, shownTitle());
}

void ZQTabBarItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    refreshToolTip();
}

// Hover overwrites the normal colour, which currentTextColor() uses only for an unchecked tab, so
// the selected tab looks the same under the pointer.
void ZQTabBarItem::enterEvent(QEnterEvent *event)
{
    setNormalTextColor(hoverColor());
    QPushButton::enterEvent(event);
}

void ZQTabBarItem::leaveEvent(QEvent *event)
{
    setNormalTextColor(offColor());
    QPushButton::leaveEvent(event);
}

void ZQTabBarItem::mousePressEvent(QMouseEvent *event)
{
    setSelectedTextColor(onColor());
    m_pressPoint = event->position().toPoint();
    m_pressed = event->button() == Qt::LeftButton;
    QPushButton::mousePressEvent(event);
}

void ZQTabBarItem::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    // A release does not clear m_pressed, so the held-button test keeps a later plain hover from
    // starting a drag.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec(), which runs its own event loop, so one press starts at most one drag.
    // The button is raised by hand because the drag swallows the release.
    m_pressed = false;
    setDown(false);
    auto *drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    drag->setPixmap(QPixmap::fromImage(imageRepresentation()));
    drag->setHotSpot(m_pressPoint);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ZQTabBarItem::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a tab of this process; a picture or file from elsewhere is refused.
    if (qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), dragMimeType())
        && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void ZQTabBarItem::dropEvent(QDropEvent *event)
{
    if (!performDragOperation(event->source(), event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Repeats the test of dragEnterEvent() because it can also be called directly. False means refused
// data; a tab dropped on itself, or a missing delegate, still counts as taken.
bool ZQTabBarItem::performDragOperation(const QObject *source, const QMimeData *data)
{
    if (!qm::ui::acceptsDropFromInside(source, data, dragMimeType()))
        return false;
    const auto payload = decodePayload(data->data(dragMimeType()));
    if (!payload) {
        qm::log("Drop on a tab without a readable tab index: refused");
        return false;
    }
    qm::log(QStringLiteral("Drag SRC : %1 :: %2").arg(payload->second).arg(payload->first));
    qm::log(QStringLiteral("Drag DST : %1 :: %2").arg(m_index).arg(m_title));
    if (payload->second == m_index) {
        qm::log("Swip not Required");
    } else {
        qm::log("Swip Required");
        // Dropping tab 2 on tab 0 calls viewWithIndex(2, 0). No member is read after this call.
        if (m_delegate)
            m_delegate->viewWithIndex(payload->second, m_index);
    }
    return true;
}
