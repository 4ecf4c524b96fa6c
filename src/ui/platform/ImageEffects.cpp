/*
 * Changes the saturation of an image or blurs it, working on premultiplied 32-bit pixels and
 * returning a new image. The blur copies the pixels into a buffer and runs three box filters of
 * widths from boxWidths() over it. For each, boxPass() goes along the rows into a second buffer
 * and along the columns back into the first.
 */
#include "ui/platform/ImageEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qm::ui {

QImage saturated(const QImage &image, qreal factor)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (qFuzzyCompare(factor, 1.0))
        return out;
    const auto s = float(factor);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            const float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p));
            const float luma = 0.2125f * r + 0.7154f * g + 0.0721f * b;
            // Colours are premultiplied, so no channel may exceed alpha; hence the upper bound a.
            // Opaque (200, 100, 100) has luma 121.25: with factor 2, red becomes 279 and is cut to
            // 255, green and blue become 79.
            auto channel = [&](float c) { return std::clamp(int(std::lround(luma + s * (c - luma))), 0, a); };
            line[x] = qRgba(channel(r), channel(g), channel(b), a);
        }
    }
    return out;
}

namespace {

// Widths of three box filters that together approximate a Gaussian of deviation sigma.
std::array<int, 3> boxWidths(qreal sigma)
{
    // For sigma 2 the ideal width is 4.12, so lower is 3 and upper 5; m is 1.5, rounded to 2,
    // giving widths 3, 3 and 5. Widths are kept odd so that each box has a centre pixel.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[size_t(i)] = i < smaller ? lower : upper;
    return widths;
}

// One box pass along rows (stride 1) or columns; `count` lines of `length` pixels.
void boxPass(const std::vector<QRgb> &src, std::vector<QRgb> &dst, int length, int count, int step, int lineStep,
             int half)
{
    // src and dst must be different buffers, because the running sum still reads source pixels
    // behind the one just written.
    const int window = 2 * half + 1;
    for (int line = 0; line < count; ++line) {
        const int base = line * lineStep;
        auto at = [&](int i) { return src[size_t(base + std::clamp(i, 0, length - 1) * step)]; };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -half; i <= half; ++i) {
            const QRgb p = at(i);
            sum[0] += qAlpha(p); sum[1] += qRed(p); sum[2] += qGreen(p); sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            dst[size_t(base + i * step)] = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            // The sum slides instead of being added up anew, so the cost does not grow with the
            // box width. With half 1, going from pixel 5 to 6 adds pixel 7 and drops pixel 4.
            const QRgb in = at(i + half + 1), out = at(i - half);
            sum[0] += qAlpha(in) - qAlpha(out);
            sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out);
            sum[3] += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

QImage gaussianBlurred(const QImage &image, qreal radius)
{
    QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius < 0.5 || in.isNull())
        return in;
    const int w = in.width(), h = in.height();
    std::vector<QRgb> a(size_t(w) * size_t(h)), b(a.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const QRgb *>(in.constScanLine(y)), w, a.begin() + ptrdiff_t(y) * w);
    for (int width : boxWidths(radius)) {
        const int half = (width - 1) / 2;
        // Each round ends with its result back in a, ready for the next width and for the final
        // copy.
        boxPass(a, b, w, h, 1, w, half); // rows
        boxPass(b, a, h, w, w, 1, half); // columns
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new image starts with ratio 1; without this a high-resolution snapshot would come back at
    // a larger logical size.
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < h; ++y)
        std::copy_n(a.begin() + ptrdiff_t(y) * w, w, reinterpret_cast<QRgb *>(out.scanLine(y)));
    return out;
}

} // namespace qm::ui
