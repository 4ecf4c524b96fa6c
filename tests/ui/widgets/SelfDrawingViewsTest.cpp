/*
 * Renders a progress bar and a blurred view and checks single pixels, next to plain checks of
 * their properties. The progress tests sample both sides of the computed fill edge. The blur tests
 * stack sibling widgets, where creation order decides what lies behind the view and what lies
 * above it, then read the filtered background or the window's shown contents. The run counter of
 * the blur is read once the window has settled, and is then expected to grow only when the
 * backdrop, the size or a filter changes.
 */
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQBlurredView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// A control that draws another shade at each drawing, as a turning busy indicator does.
class ShadeTicker : public QWidget
{
public:
    using QWidget::QWidget;
    int drawings = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Blue steps by 13 and wraps within 40 to 239: the first drawing gives 53, the 15th 235
        // and the 16th 48. Two drawings in a row therefore never share a shade.
        QPainter(this).fillRect(rect(), QColor(0, 0, 40 + (++drawings * 13) % 200));
    }
};

// Makes a child filled with one colour and owned by its parent. The automatic fill has to be on,
// since a plain QWidget child does not otherwise paint its palette's window colour.
QWidget *colourPatch(QWidget *parent, const QRect &frame, const QColor &colour)
{
    auto *patch = new QWidget(parent);
    patch->setGeometry(frame);
    patch->setAutoFillBackground(true);
    QPalette p = patch->palette();
    p.setColor(QPalette::Window, colour);
    patch->setPalette(p);
    return patch;
}

class SelfDrawingViewsTest : public qm::test::WidgetTest
{
};

TEST_F(SelfDrawingViewsTest, ProgressTakesOnlyValuesFromZeroToOne)
{
    auto *bar = make<QWTCustomProgressIndicator>();
    bar->resize(200, 10);
    bar->setProgress(0.5);
    // Values out of range are dropped rather than clamped, so 1.2 leaves 0.5 and does not give 1.
    // NaN is listed because it compares false with everything and needs its own case.
    for (double refused : {1.2, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        bar->setProgress(refused);
        EXPECT_DOUBLE_EQ(bar->progress(), 0.5);
    }
    // The indicator progress is in points: half of the 200 wide bar.
    EXPECT_DOUBLE_EQ(bar->indicatorProgress(), 100);
    bar->setProgress(1);
    EXPECT_DOUBLE_EQ(bar->progress(), 1);
    EXPECT_EQ(bar->indicatorBackgroundColor(), QColor(Qt::black));
    EXPECT_EQ(bar->indicatorForegoundColor().rgb(), QColor(128, 128, 128).rgb());
    EXPECT_EQ(bar->tickMarkColor(), QColor(Qt::black));
}

TEST_F(SelfDrawingViewsTest, ProgressFillsTheWholeWidthAtOneAndNothingAtZero)
{
    auto *bar = make<QWTCustomProgressIndicator>();
    bar->resize(200, 10);
    // A bar 4 thick centred in a height of 10 covers rows 3 to 6, so row 5 samples the bar and row
    // 1 lies above it.
    bar->setCustomProgressIndicatorHeight(4);
    bar->setIndicatorBackgroundColor(Qt::red);
    bar->setIndicatorForegoundColor(Qt::green);
    bar->setProgress(1);
    QImage image = qm::test::renderImage(bar);
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(199, 5), QColor(Qt::green));
    bar->setProgress(0);
    image = qm::test::renderImage(bar);
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(199, 5), QColor(Qt::red));
    // A quarter of 200 puts the fill edge at x 50; the samples at 40 and 60 lie on either side of
    // it.
    bar->setProgress(0.25);
    image = qm::test::renderImage(bar);
    EXPECT_EQ(image.pixelColor(40, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(60, 5), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(60, 1), QColor(Qt::red)); // 4 points thick, centred
}

TEST_F(SelfDrawingViewsTest, TickIsDrawnOnlyWhenShown)
{
    auto *bar = make<QWTCustomProgressIndicator>();
    bar->resize(100, 20);
    // In a height of 20 the bar covers rows 9 and 10, while a centred tick of 16 spans rows 2 to
    // 17. Row 3 at x 50, the halfway point, can thus be coloured by the tick alone.
    bar->setCustomProgressIndicatorHeight(2);
    bar->setCustomProgressIndicatorTickHeight(16);
    bar->setTickMarkColor(Qt::blue);
    bar->setProgress(0.5);
    const QColor withoutTick = qm::test::renderImage(bar).pixelColor(50, 3);
    EXPECT_EQ(withoutTick, bar->palette().color(QPalette::Window)); // only the window background
    bar->setShowsTickMark(true);
    const QColor withTick = qm::test::renderImage(bar).pixelColor(50, 3);
    // A half-point blue stroke blends in.
    EXPECT_GT(withTick.blue() - withTick.red(), withoutTick.blue() - withoutTick.red());
}

TEST_F(SelfDrawingViewsTest, BlurredViewStateAndFilters)
{
    auto *view = make<ZQBlurredView>();
    EXPECT_FLOAT_EQ(view->blurRadius(), 8.0f);
    EXPECT_FLOAT_EQ(view->saturationFactor(), 2.0f);
    EXPECT_EQ(view->tintColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(view->tintColor().alphaF(), 0.8, 0.01);
    ASSERT_EQ(view->backgroundFilters().size(), 2u);
    EXPECT_EQ(view->backgroundFilters()[0].name, QStringLiteral("CIColorControls"));
    EXPECT_EQ(view->backgroundFilters()[1].name, QStringLiteral("CIGaussianBlur"));

    // The serials are copied out because the setter replaces the filters. A changed serial shows
    // that a filter was made anew, even the colour filter whose saturation stays at 2.
    const quint64 before[] = {view->backgroundFilters()[0].serial, view->backgroundFilters()[1].serial};
    view->setBlurRadiusNumber(3);
    const auto &filters = view->backgroundFilters();
    EXPECT_NE(filters[0].serial, before[0]); // both replaced
    EXPECT_NE(filters[1].serial, before[1]);
    EXPECT_DOUBLE_EQ(filters[0].inputs.value(QStringLiteral("inputSaturation")).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(filters[1].inputs.value(QStringLiteral("inputRadius")).toDouble(), 3.0);
    view->setSaturationFactorNumber(0.5);
    EXPECT_DOUBLE_EQ(view->backgroundFilters()[0].inputs.value(QStringLiteral("inputSaturation")).toDouble(), 0.5);

    view->setTintColor(Qt::red);
    EXPECT_EQ(view->layerBackgroundColor(), QColor(Qt::red));
    view->setTintColor(QColor()); // none: the layer keeps its tint
    EXPECT_FALSE(view->tintColor().isValid());
    EXPECT_EQ(view->layerBackgroundColor(), QColor(Qt::red));
}

TEST_F(SelfDrawingViewsTest, BlurredViewBlursWhatLiesBehindIt)
{
    auto *root = make<QWidget>();
    root->resize(100, 50);
    root->setAutoFillBackground(true);
    QPalette p = root->palette();
    p.setColor(QPalette::Window, Qt::white);
    root->setPalette(p);
    auto *stripe = new QWidget(root); // a black stripe at x 40…59
    stripe->setGeometry(40, 0, 20, 50);
    stripe->setAutoFillBackground(true);
    p.setColor(QPalette::Window, Qt::black);
    stripe->setPalette(p);
    auto *blur = new ZQBlurredView(root);
    blur->setGeometry(root->rect());
    // A fully transparent tint and a saturation of 1 leave the blur as the only effect, so pixels
    // can be compared with the plain colours behind.
    blur->setTintColor(QColor(0, 0, 0, 0));
    blur->setSaturationFactor(1);
    blur->setBlurRadius(4);
    // A control stacked over the view at x 0…19 lies in front of it, not behind.
    auto *control = new QWidget(root);
    control->setGeometry(0, 0, 20, 50);
    control->setAutoFillBackground(true);
    p.setColor(QPalette::Window, Qt::red);
    control->setPalette(p);
    ASSERT_TRUE(showAndWait(root));
    const QImage behind = blur->filteredBackground();
    ASSERT_EQ(behind.size(), QSize(100, 50));
    EXPECT_EQ(behind.pixelColor(5, 25), QColor(Qt::white)) << "the control above shows in the background";
    // x 18 is under the red control but 22 points from the stripe, too far for a radius of 4 to
    // darken it. It must be pure white, as neither neighbour may bleed in.
    EXPECT_EQ(behind.pixelColor(18, 25), QColor(Qt::white));
    // The stripe's first column mixes black with the white beside it, so it must be clearly
    // neither. The bounds are loose and do not pin the exact result of the blur.
    const int atEdge = behind.pixelColor(40, 25).red();
    EXPECT_GT(atEdge, 20);
    EXPECT_LT(atEdge, 235);
    const QImage shown = qm::test::renderImage(root);
    // With no tint over it, the rendered window must show the very value found in the filtered
    // background.
    EXPECT_EQ(shown.pixelColor(40, 25).red(), atEdge);
}

// What the window shows (its backing store), not a fresh rendering.
QImage shownOnScreen(QWidget *window)
{
    // The conversion drops alpha, so sampled pixels compare equal to opaque colours.
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(SelfDrawingViewsTest, BlurredViewFiltersAgainOnlyWhenWhatLiesBehindChanges)
{
    auto *root = make<QWidget>();
    root->resize(200, 60);
    root->setAutoFillBackground(true);
    QPalette p = root->palette();
    p.setColor(QPalette::Window, Qt::white);
    root->setPalette(p);
    // Behind the view: a patch that changes colour, narrower than the blur's reach.
    QWidget *patch = colourPatch(root, QRect(90, 0, 10, 60), Qt::black);
    auto *blur = new ZQBlurredView(root);
    blur->setGeometry(root->rect());
    blur->setTintColor(QColor(0, 0, 0, 0));
    blur->setSaturationFactor(1);
    blur->setBlurRadius(4);
    // Above it, away from the patch: a control that draws anew at every frame.
    auto *ticker = new ShadeTicker(root);
    // The ticker starts 70 points right of the patch's edge, so the two areas stay well apart.
    ticker->setGeometry(170, 20, 20, 20);
    ASSERT_TRUE(showAndWait(root));
    // Drawing caused by the first show has to finish before the counter is read, or it would be
    // charged to the ticker.
    processEvents();
    const quint64 first = blur->filterRuns();
    ASSERT_GE(first, 1u);

    // repaint() draws at once, so all 30 drawings are done when the loop ends. The ticker is not
    // marked opaque, so Qt may redraw what lies beneath it too, and that must not start the
    // filter.
    for (int i = 0; i < 30; ++i)
        ticker->repaint();
    EXPECT_GE(ticker->drawings, 30);
    EXPECT_EQ(blur->filterRuns(), first) << "a control drawing above the view made it blur again";

    p.setColor(QPalette::Window, Qt::white);
    patch->setPalette(p);
    patch->update();
    // The blur of the change reaches past the patch; the window shows it there too.
    const int xs[] = {84, 95, 104, 110};
    const auto allWhite = [&] {
        const QImage shown = shownOnScreen(root);
        return std::all_of(std::begin(xs), std::end(xs), [&](int x) { return shown.pixelColor(x, 30) == QColor(Qt::white); });
    };
    // The window is grabbed afresh on each try, and waiting ends after five seconds; the checks
    // below then name the column that is still wrong.
    qm::test::pumpUntil(allWhite, std::chrono::seconds(5));
    const QImage shown = shownOnScreen(root);
    ASSERT_EQ(shown.size(), QSize(200, 60));
    for (int x : xs)
        EXPECT_EQ(shown.pixelColor(x, 30), QColor(Qt::white)) << "at x " << x << " the old patch still shows blurred";
    EXPECT_EQ(blur->filterRuns(), first + 1) << "a change behind the view is blurred once";
}

TEST_F(SelfDrawingViewsTest, BlurredViewFiltersAgainWhenItsSizeOrFiltersChange)
{
    auto *root = make<QWidget>();
    root->resize(120, 40);
    colourPatch(root, QRect(50, 0, 20, 40), Qt::black);
    auto *blur = new ZQBlurredView(root);
    blur->setGeometry(root->rect());
    ASSERT_TRUE(showAndWait(root));
    processEvents();
    const quint64 first = blur->filterRuns();
    // Each step below changes one thing and then calls repaint(), which draws at once, so every
    // added filter run can be tied to its cause.
    root->resize(160, 40);
    blur->setGeometry(root->rect());
    blur->repaint();
    EXPECT_EQ(blur->filterRuns(), first + 1);
    blur->setBlurRadius(2);
    blur->repaint();
    EXPECT_EQ(blur->filterRuns(), first + 2);
    // Nothing has changed since the last drawing, so the earlier result is reused and the count
    // stays.
    blur->repaint();
    EXPECT_EQ(blur->filterRuns(), first + 2);
}

} // namespace
