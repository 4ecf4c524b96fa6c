// The player's blurred backdrop (1200 x 100 over stretched artwork) while a busy indicator turns
// above it: one frame of the indicator, and one change of the artwork (which must blur anew).

#include "OffscreenPages.h"

#include "ui/widgets/ZQBlurredView.h"

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// A control that draws another shade at each drawing, as the turning indicator does.
class TurningControl : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(255, 255, 255, 40 + (++m_frame * 7) % 200));
    }

private:
    int m_frame = 0;
};

QPixmap artwork(QColor colour)
{
    QImage image(310, 310, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(image.rect(), colour);
    painter.fillRect(40, 40, 120, 200, colour.darker(200));
    painter.fillRect(180, 90, 100, 100, colour.lighter(160));
    return QPixmap::fromImage(image);
}

struct Player
{
    QWidget root;
    QLabel *art;
    ZQBlurredView *blur;
    TurningControl *indicator;

    Player()
    {
        root.resize(1200, 100);
        art = new QLabel(&root);
        art->setScaledContents(true);
        art->setGeometry(root.rect());
        art->setPixmap(artwork(QColor(180, 60, 40)));
        blur = new ZQBlurredView(&root);
        blur->setGeometry(root.rect());
        indicator = new TurningControl(&root);
        indicator->setGeometry(430, 40, 44, 44);
        root.show();
        QCoreApplication::processEvents();
        root.repaint();
    }
};

void BM_IndicatorFrameOverBlurredView(benchmark::State &state)
{
    qm::bench::offscreenApplication("bench_blurred_view");
    Player player;
    for (auto _ : state)
        player.indicator->repaint();
}

void BM_ArtworkChangeUnderBlurredView(benchmark::State &state)
{
    qm::bench::offscreenApplication("bench_blurred_view");
    Player player;
    const QPixmap covers[] = {artwork(QColor(40, 90, 160)), artwork(QColor(180, 60, 40))};
    int i = 0;
    for (auto _ : state) {
        player.art->setPixmap(covers[++i % 2]);
        player.root.repaint();
    }
}

} // namespace

BENCHMARK(BM_IndicatorFrameOverBlurredView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArtworkChangeUnderBlurredView)->Unit(benchmark::kMicrosecond);
