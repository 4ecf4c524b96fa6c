#pragma once
// Helpers on images, views and buttons that the views use: icons composed with titles, rotated
// and resized pictures, children pinned to their parent, overlapping views, button text colours
// and tints per state.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

#include <QAbstractButton>

class QLabel;
class QWidget;

namespace qm::ui {

// ---- images ----
// Copies of `background` with `central` and `title` drawn on it: the image centred and raised
// 5 points, the title centred below it (system font of 11 points; black, no shadow by default).
QImage compositeImageWithBackground(const QImage &background, const QImage &central, const QString &title);
QImage compositeImageWithBackground(const QImage &background, const QImage &central, const QString &title,
                                    const QColor &titleColor, bool shadow);
// As above on a 59 × 70 empty image when there is no background; the title (system font of
// 12 points, 5 points lower) is shortened by shortenedCompositeTitle().
QImage compositeImageWithTransparentBackground(const QImage &background, const QImage &central, const QString &title,
                                               const QColor &titleColor, bool shadow);
// A title of 10 characters or more becomes its first 6 followed by "...".
QString shortenedCompositeTitle(const QString &title);

// The image drawn scaled to `size` with high interpolation; a null image logs "Invalid Image"
// and gives a null image.
QImage imageResize(const QImage &image, const QSize &size);
// Rotated about its centre, counter-clockwise for positive degrees as on screen; 90 and 270
// (either sign) swap width and height, other angles keep the size and cut what falls outside.
QImage imageRotatedByDegrees(const QImage &image, qreal degrees);

// ---- views ----
// Pins the child to all four edges of the parent (nothing for no child).
void fillWithView(QWidget *parent, QWidget *child);
// Adds the child with its left edge at offset.x() and its bottom edge offset.y() from the
// parent's bottom, kept on resize.
void addSubviewView(QWidget *parent, QWidget *child, const QPoint &offset);
// The new view takes the old one's place (the old one leaves the parent, hidden, and stays with
// whoever owns it) and is pinned to all four edges; without an old view it is added.
void replaceSubview(QWidget *parent, QWidget *oldView, QWidget *newView);
// Adds the child centred in the parent.
void addCenteredSubview(QWidget *parent, QWidget *child);
// The views drawn above `view` or one of its ancestors whose frame wholly contains that one's,
// nearest level first, in stacking order.
QList<QWidget *> overlappingViews(const QWidget *view);

// ---- buttons ----
// Button states: off 0, on 1, mixed -1.
inline constexpr int kButtonStateOff = 0;
inline constexpr int kButtonStateOn = 1;
inline constexpr int kButtonStateMixed = -1;

QColor textColor(const QAbstractButton *button);
void setTextColor(QAbstractButton *button, const QColor &color);
// A label's text colour (its palette's window text), whatever the window palette is.
void setTextColor(QLabel *label, const QColor &color);
// The tint of the off state.
// For a list whose rows show their selection in their cells' text colours (their row views have a
// clear selection colour): the style's own fill under a selected row would hide that text.
void clearSelectionFill(QWidget *list);

QColor tintColor(const QAbstractButton *button);
void setTintColor(QAbstractButton *button, const QColor &color);
// Keeps the tint for the state (other states keep nothing); applied at once for the current state.
void setTintColor(QAbstractButton *button, const QColor &color, int state);
QColor tintColorForState(const QAbstractButton *button, int state);
// Fills the shape of the button's icon with the colour (none restores the icon).
void updateLayerForTintColor(QAbstractButton *button, const QColor &color);
int buttonState(const QAbstractButton *button);
// Sets the state and applies the tint kept for it (none clears the tint).
void setState(QAbstractButton *button, int state);

// The object whose life is the button's current target-action connection (replaced each time).
QObject *renewTargetConnection(QAbstractButton *button);

// Sets the button's target and action together, replacing the ones set before; the action is a
// member function of the target taking no arguments. Nothing happens once the target is gone.
template<class Receiver, class Action>
void setTarget(QAbstractButton *button, Receiver *target, Action action)
{
    QObject::connect(button, &QAbstractButton::clicked, renewTargetConnection(button),
                     [t = QPointer<Receiver>(target), action] {
                         if (t)
                             std::invoke(action, t.data());
                     });
}

} // namespace qm::ui
