#pragma once
// Stretchable images: a nine-part image (corners kept, edges and middle stretched) and the
// three-part image of a cap, a stretched fill and a cap.

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace qm::ui {

// Draws `image` into `target`; the corner parts given by `caps` (in image pixels) keep their size,
// the edges stretch along one axis and the middle along both.
void drawNinePart(QPainter &painter, const QRect &target, const QPixmap &image, const QMargins &caps);

// Draws start cap, fill and end cap over `target`, left to right (top to bottom when `vertical`).
// The caps keep their width (height when vertical) and the fill stretches between them; every
// part spans the full height (width). A null part is skipped and leaves its space empty.
void drawThreePart(QPainter &painter, const QRectF &target, const QImage &startCap, const QImage &centerFill,
                   const QImage &endCap, bool vertical);

} // namespace qm::ui
