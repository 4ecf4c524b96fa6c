/*
 * Composes pictures from a background, an icon and a title, places widgets inside their parents,
 * and gives buttons text colours and one tint per check state. The composing functions choose a
 * canvas and leave the drawing to composite(). What a button has to remember is kept in dynamic
 * properties on the button itself, so it goes away with the button. setTintColor() and setState()
 * find the colour for a state and pass it to updateLayerForTintColor(), which recolours the icon
 * from a saved untinted one.
 */
#include "ui/widgets/ViewCategories.h"

#include "platform/Log.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ImageEffects.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace qm::ui {

namespace {

constexpr char kTextColorProperty[] = "qm_textColor";
constexpr char kUntintedIconProperty[] = "qm_untintedIcon";

// An unknown state gives null; callers must test for it, since setTintColor() then stores nothing
// and tintColorForState() answers with an invalid colour.
const char *tintProperty(int state)
{
    switch (state) {
    case kButtonStateOff: return "qm_tintOff";
    case kButtonStateOn: return "qm_tintOn";
    case kButtonStateMixed: return "qm_tintMixed";
    default: return nullptr;
    }
}

QFont systemFontOfSize(int points)
{
    QFont font = QApplication::font();
    font.setPixelSize(points); // a layout point is a device-independent pixel
    return font;
}

// Painting on the result detaches it from `background`, so the caller's picture stays unchanged.
// The pixel ratio has to match because composite() lays everything out in device-independent
// units.
QImage canvasLike(const QImage &background)
{
    QImage canvas = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(background.devicePixelRatio());
    return canvas;
}

// Takes the canvas by value and returns it painted. On a 59 × 70 canvas a 40 × 40 picture lands at
// x = 9.5, y = 15 - 5 = 10, and with a titleDrop of 5 the title starts at y = 10 + 40 + 5 = 55. A
// title wider than the canvas gets a negative x and is cut at both sides.
QImage composite(QImage canvas, const QImage &central, const QString &title, const QColor &titleColor, bool shadow,
                 int fontSize, qreal titleDrop)
{
    const QSizeF bg = canvas.deviceIndependentSize();
    const QSizeF img = central.isNull() ? QSizeF() : central.deviceIndependentSize();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Centred and raised 5 points (the layouts measure from the bottom; Qt from the top).
    const QPointF imageTopLeft((bg.width() - img.width()) * 0.5, (bg.height() - img.height()) * 0.5 - 5);
    if (!central.isNull())
        painter.drawImage(QRectF(imageTopLeft, img), central);
    if (!title.isEmpty()) {
        const QFont font = systemFontOfSize(fontSize);
        const QFontMetricsF metrics(font);
        const QSizeF titleSize(metrics.horizontalAdvance(title), metrics.height());
        const QRectF titleRect(QPointF((bg.width() - titleSize.width()) * 0.5, imageTopLeft.y() + img.height() + titleDrop),
                               titleSize);
        painter.setFont(font);
        if (shadow) {
            // The shadow gets a transparent layer of its own so that the blur softens nothing
            // else, and it is drawn before the title so that it lies beneath it.
            QImage layer(canvas.size(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(canvas.devicePixelRatio());
            layer.fill(Qt::transparent);
            {
                QPainter shadowPainter(&layer);
                shadowPainter.setFont(font);
                QColor shadowColor(Qt::black);
                shadowColor.setAlphaF(0.6f);
                shadowPainter.setPen(shadowColor);
                shadowPainter.drawText(titleRect.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, title);
            }
            // The blur works on real pixels: one point is a radius of 2 at a pixel ratio of 2. The
            // ratio is set on the result so that drawing it at (0, 0) covers the canvas exactly.
            QImage blurred = gaussianBlurred(layer, 1.0 * layer.devicePixelRatio());
            blurred.setDevicePixelRatio(layer.devicePixelRatio());
            painter.drawImage(QPointF(0, 0), blurred);
        }
        painter.setPen(titleColor.isValid() ? titleColor : QColor(Qt::black));
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop, title);
    }
    painter.end();
    return canvas;
}

} // namespace

QImage compositeImageWithBackground(const QImage &background, const QImage &central, const QString &title)
{
    return compositeImageWithBackground(background, central, title, Qt::black, false);
}

QImage compositeImageWithBackground(const QImage &background, const QImage &central, const QString &title,
                                    const QColor &titleColor, bool shadow)
{
    // No background means no picture at all here, whereas
    // compositeImageWithTransparentBackground() makes an empty canvas instead.
    if (background.isNull())
        return QImage();
    return composite(canvasLike(background), central, title, titleColor, shadow, 11, 0);
}

QString shortenedCompositeTitle(const QString &title)
{
    // "Playlists" (9 characters) stays whole, while "Favourites" (10) becomes "Favour...", so the
    // result is at most 9 characters long.
    return title.size() >= 10 ? QStringLiteral("%1...").arg(title.left(6)) : title;
}

QImage compositeImageWithTransparentBackground(const QImage &background, const QImage &central, const QString &title,
                                               const QColor &titleColor, bool shadow)
{
    QImage canvas;
    if (background.isNull()) {
        canvas = QImage(59, 70, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
    } else {
        canvas = canvasLike(background);
    }
    return composite(canvas, central, shortenedCompositeTitle(title), titleColor, shadow, 12, 5);
}

QImage imageResize(const QImage &image, const QSize &size)
{
    // A size with a zero or negative side is refused in the same way as a null image. The
    // proportions are not kept: the result is stretched to `size`.
    if (image.isNull() || size.isEmpty()) {
        log("Invalid Image");
        return QImage();
    }
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage imageRotatedByDegrees(const QImage &image, qreal degrees)
{
    if (degrees == 0 || image.isNull())
        return image;
    // At 90 degrees a 100 × 60 image gets a 60 × 100 canvas; at 180 it stays 100 × 60. Angles are
    // not reduced first, so 450 counts as an ordinary angle and keeps the size.
    const bool swap = qFuzzyCompare(qAbs(degrees), 90.0) || qFuzzyCompare(qAbs(degrees), 270.0);
    const QSize size = swap ? image.size().transposed() : image.size();
    QImage rotated(size, QImage::Format_ARGB32_Premultiplied);
    rotated.fill(Qt::transparent);
    QPainter painter(&rotated);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The order matters: the origin moves to the canvas centre, the axes turn there, and the image
    // is then drawn from minus half its size, which puts its centre on the pivot.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-degrees); // y grows downwards here, so counter-clockwise is negative
    painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    painter.end();
    rotated.setDevicePixelRatio(image.devicePixelRatio());
    return rotated;
}

void fillWithView(QWidget *parent, QWidget *child)
{
    fill(parent, child);
}

void addSubviewView(QWidget *parent, QWidget *child, const QPoint &offset)
{
    if (!parent || !child)
        return;
    child->setParent(parent);
    // A child that has no size yet takes its size hint, with an invalid hint (-1, -1) raised to 0
    // × 0. In a parent 100 high, a child 20 high at offset y = 10 ends up with its top at 100 - 10
    // - 20 = 70.
    const QSize size = child->size().isEmpty() ? child->sizeHint().expandedTo(QSize(0, 0)) : child->size();
    // `offset` is the child's origin, its lower-left corner, in the parent's bottom-left coordinates.
    child->setGeometry(BottomLeft(parent).toQt(QRectF(QPointF(offset), QSizeF(size))));
    anchor(child, Edge::Left | Edge::Bottom);
    // setParent() hides a widget, so it has to be shown again.
    child->show();
}

void replaceSubview(QWidget *parent, QWidget *oldView, QWidget *newView)
{
    if (!parent || !newView)
        return;
    newView->setGeometry(parent->rect());
    QGridLayout *grid = fillLayout(parent);
    // An old view that sits in some other parent is left alone. The new view must be a child of
    // `parent` before stackUnder(), which works between siblings only; this gives it the old
    // view's place in the stacking order.
    if (oldView && oldView->parentWidget() == parent) {
        newView->setParent(parent);
        newView->stackUnder(oldView);
        if (parent->layout())
            parent->layout()->removeWidget(oldView);
        oldView->hide();
        // From here the old view has no parent to delete it, so its owner must keep or delete it.
        oldView->setParent(nullptr);
    }
    if (grid)
        grid->addWidget(newView, 0, 0);
    else
        parent->layout()->addWidget(newView);
    newView->show();
}

void addCenteredSubview(QWidget *parent, QWidget *child)
{
    centre(parent, child);
}

QList<QWidget *> overlappingViews(const QWidget *view)
{
    QList<QWidget *> result;
    // Climbs from the view to its window. Qt keeps children in stacking order, bottom first, so
    // siblings found after `v` lie above it. Both frames are in the same parent's coordinates and
    // can be compared directly; equal frames count as contained. Visibility is not checked, so
    // hidden siblings are listed too.
    for (const QWidget *v = view; v && !v->isWindow() && v->parentWidget(); v = v->parentWidget()) {
        const QObjectList &siblings = v->parentWidget()->children();
        bool above = false;
        for (QObject *o : siblings) {
            if (o == v) {
                above = true;
                continue;
            }
            auto *sibling = qobject_cast<QWidget *>(o);
            if (above && sibling && !sibling->isWindow() && sibling->geometry().contains(v->geometry()))
                result.append(sibling);
        }
    }
    return result;
}

QColor textColor(const QAbstractButton *button)
{
    // The stored colour wins over the palette, so the answer stays what setTextColor() was given
    // even if the palette is changed later.
    const QVariant stored = button->property(kTextColorProperty);
    return stored.isValid() ? stored.value<QColor>() : button->palette().color(QPalette::ButtonText);
}

void setTextColor(QAbstractButton *button, const QColor &color)
{
    button->setProperty(kTextColorProperty, color);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, color);
    // Qt's common style draws the labels of check boxes and radio buttons with WindowText rather
    // than ButtonText, so both roles are set.
    p.setColor(QPalette::WindowText, color);
    button->setPalette(p);
}

void setTextColor(QLabel *label, const QColor &color)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void clearSelectionFill(QWidget *list)
{
    if (!list)
        return;
    QPalette noFill = list->palette();
    // Inactive is the group used when the window loses focus; without it the fill would come back
    // then. The disabled group keeps its colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        noFill.setColor(group, QPalette::Highlight, Qt::transparent);
    list->setPalette(noFill);
}

QColor tintColor(const QAbstractButton *button)
{
    return tintColorForState(button, kButtonStateOff);
}

void setTintColor(QAbstractButton *button, const QColor &color)
{
    setTintColor(button, color, kButtonStateOff);
}

void setTintColor(QAbstractButton *button, const QColor &color, int state)
{
    const char *property = tintProperty(state);
    if (!property)
        return;
    // An invalid colour is stored as well and means no tint: if `state` is the current one, the
    // icon returns to its untinted form at once.
    button->setProperty(property, color);
    if (state == buttonState(button))
        updateLayerForTintColor(button, color);
}

QColor tintColorForState(const QAbstractButton *button, int state)
{
    const char *property = tintProperty(state);
    // A state that was given no tint has no property, which reads as an invalid colour.
    return property ? button->property(property).value<QColor>() : QColor();
}

void updateLayerForTintColor(QAbstractButton *button, const QColor &color)
{
    // The first tint saves the button's icon, and later tints start from that saved icon, so red
    // followed by blue gives plain blue. Clear the tint before giving the button a different icon;
    // otherwise the next tint is made from the old one.
    const QVariant stored = button->property(kUntintedIconProperty);
    if (!color.isValid()) {
        // The untinted image comes back, rather than leaving an empty button.
        if (stored.isValid())
            button->setIcon(stored.value<QIcon>());
        // Setting an invalid value removes the property, so the next tint saves whatever icon the
        // button has by then.
        button->setProperty(kUntintedIconProperty, QVariant());
        button->update();
        return;
    }
    const QIcon original = stored.isValid() ? stored.value<QIcon>() : button->icon();
    if (!stored.isValid())
        button->setProperty(kUntintedIconProperty, QVariant::fromValue(original));
    const QSize size = button->iconSize().isValid() ? button->iconSize() : button->size();
    QPixmap shape = original.pixmap(size, button->devicePixelRatioF());
    if (!shape.isNull()) {
        QPainter painter(&shape);
        // SourceIn keeps the alpha of the icon and replaces its colours, so soft edges stay soft.
        // An icon that yields no pixmap is left as it is.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), color);
        painter.end();
        button->setIcon(QIcon(shape));
    }
    button->update();
}

int buttonState(const QAbstractButton *button)
{
    // Mixed exists for check boxes only; other buttons are on or off by isChecked().
    if (auto *box = qobject_cast<const QCheckBox *>(button); box && box->checkState() == Qt::PartiallyChecked)
        return kButtonStateMixed;
    return button->isChecked() ? kButtonStateOn : kButtonStateOff;
}

void setState(QAbstractButton *button, int state)
{
    // The mixed state leaves the check of a button that is not a QCheckBox untouched.
    if (state == kButtonStateMixed) {
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        }
    } else {
        // setChecked() is ignored on a button that is not checkable, so turning it on makes it
        // checkable first. Turning it off needs no such step.
        if (state == kButtonStateOn)
            button->setCheckable(true);
        button->setChecked(state == kButtonStateOn);
    }
    updateLayerForTintColor(button, tintColorForState(button, state));
}

QObject *renewTargetConnection(QAbstractButton *button)
{
    static const QString name = QStringLiteral("qm_targetConnection");
    // setTarget() uses the holder as the context of its connection, so deleting the old holder
    // drops the old action and a click does not run both. On the first call nothing is found, and
    // deleting null does nothing.
    delete button->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    auto *holder = new QObject(button);
    holder->setObjectName(name);
    return holder;
}

} // namespace qm::ui
