#pragma once
// Pixel passes for snapshot-based effects (the blurred background): a saturation change as the
// colour-controls filter does it, and a Gaussian blur.

#include <QImage>

namespace qm::ui {

// Moves every colour away from (factor > 1) or towards (factor < 1) its grey of equal luma;
// 1 keeps the image, 0 makes it grey. Alpha is kept. The result is ARGB32 premultiplied.
QImage saturated(const QImage &image, qreal factor);

// A Gaussian blur whose standard deviation is `radius` pixels (three box passes per axis);
// a radius below 0.5 gives the image unchanged. Edges repeat their border pixels.
QImage gaussianBlurred(const QImage &image, qreal radius);

} // namespace qm::ui
