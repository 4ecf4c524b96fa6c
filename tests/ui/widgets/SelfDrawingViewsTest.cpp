#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQBlurredView.h"

#include <cmath>
#include <limits>

namespace {

class SelfDrawingViewsTest : public qm::test::WidgetTest
{
};

TEST_F(SelfDrawingViewsTest, ProgressTakesOnlyValuesFromZeroToOne)
{
    auto *bar = make<QWTCustomProgressIndicator>();
    bar->resize(200, 10);
    bar->setProgress(0.5);
    for (double refused : {1.2, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        bar->setProgress(refused);
        EXPECT_DOUBLE_EQ(bar->progress(), 0.5);
    }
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
    EXPECT_EQ(behind.pixelColor(18, 25), QColor(Qt::white));
    const int atEdge = behind.pixelColor(40, 25).red();
    EXPECT_GT(atEdge, 20);
    EXPECT_LT(atEdge, 235);
    const QImage shown = qm::test::renderImage(root);
    EXPECT_EQ(shown.pixelColor(40, 25).red(), atEdge);
}

} // namespace
