#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

class ScrollingTextViewTest : public qm::test::WidgetTest
{
protected:
    // The shared tick follows the fake clock only: a tick the real clock had made due before runs
    // now, and no other comes unless a test moves the clock.
    void SetUp() override
    {
        clock.advance(std::chrono::milliseconds(0));
        qm::test::pumpMainQueue();
    }
    // Moves the clock one tick at a time, letting each tick run.
    void tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(std::chrono::milliseconds(ZQScrollingTextView::kTickMs));
            qm::test::pumpMainQueue();
        }
    }
    ZQScrollingTextView *shownView(int width)
    {
        auto *window = make<QWidget>();
        window->resize(400, 40);
        auto *view = new ZQScrollingTextView(window);
        view->setGeometry(0, 0, width, 20);
        EXPECT_TRUE(showAndWait(window));
        return view;
    }
    static bool animating(ZQScrollingTextView *view)
    {
        const auto &views = ZQScrollingTextView::animatingTextViews();
        return std::find(views.begin(), views.end(), view) != views.end();
    }

    qm::test::FakeClock clock;
};

TEST_F(ScrollingTextViewTest, ATextExactlyAsWideAsTheViewDoesNotScroll)
{
    ZQScrollingTextView *view = shownView(100);
    // A text whose width is a whole number of points, so that the view can be exactly as wide.
    QString text = "i";
    while (view->setText(text), view->stringWidth() != std::floor(view->stringWidth()) && text.size() < 400)
        text += "i";
    ASSERT_EQ(view->stringWidth(), std::floor(view->stringWidth()));
    view->resize(int(view->stringWidth()), 20);
    EXPECT_FALSE(animating(view));
    view->resize(int(view->stringWidth()) - 1, 20);
    EXPECT_TRUE(animating(view));
    view->resize(int(view->stringWidth()) + 1, 20);
    EXPECT_FALSE(animating(view));
}

TEST_F(ScrollingTextViewTest, AWideTextMovesOnePointATickWithItsSecondCopyFifteenBehind)
{
    ZQScrollingTextView *view = shownView(60);
    view->setText("A title far wider than its view");
    ASSERT_TRUE(animating(view));
    const double width = view->stringWidth();
    EXPECT_EQ(view->point().x(), 0);
    tick(5);
    EXPECT_EQ(view->point().x(), -5);
    view->repaint();
    ASSERT_EQ(view->drawnCopies().size(), 2u);
    EXPECT_DOUBLE_EQ(view->drawnCopies()[1], -5 + width + 15);
    qm::test::renderToPng(view->window(), "scrolling-text");

    // Fully out to the left: the wrap brings the copy that followed to the front.
    const int ticks = int(width) + 1 - 5;
    tick(ticks);
    view->repaint();
    EXPECT_DOUBLE_EQ(view->point().x(), -(int(width) + 1) + width + 15);
    EXPECT_LE(view->drawnCopies().size(), 2u);

    // The same text again without a substring keeps the position; hiding leaves the list.
    const double before = view->point().x();
    view->setText("A title far wider than its view");
    EXPECT_EQ(view->point().x(), before);
    view->hide();
    EXPECT_FALSE(animating(view));
    view->show();
    EXPECT_TRUE(animating(view));
    delete view;
    for (auto *v : ZQScrollingTextView::animatingTextViews())
        EXPECT_NE(v, view);
}

TEST_F(ScrollingTextViewTest, SearchTextIsMatchedLiterallyAndCaseInsensitively)
{
    ZQScrollingTextView *view = shownView(300);
    struct Row
    {
        QString text, sub;
        std::vector<std::pair<int, int>> ranges;
    };
    const Row rows[] = {
        {"a.b axb A.B", "a.b", {{0, 3}, {8, 3}}},
        {"Love (live)", "(live", {{5, 5}}},
        {"Title", "", {}},
        {"Title", "[", {}},
        {"Abba abba", "ABBA", {{0, 4}, {5, 4}}},
    };
    for (const Row &row : rows) {
        view->setText(row.text, row.sub);
        EXPECT_EQ(view->highlightedRanges(), row.ranges) << row.sub.toStdString();
    }
}

TEST_F(ScrollingTextViewTest, RightAlignedWideTextStartsWithItsEndAtTheRightEdge)
{
    ZQScrollingTextView *view = shownView(60);
    view->setContentHorizontalAlignment(2);
    view->setText("A title far wider than its view");
    EXPECT_DOUBLE_EQ(view->point().x(), 60 - view->stringWidth());
    view->setAnimationRequired(false);
    EXPECT_FALSE(animating(view));
}

} // namespace

namespace {

// Pixels drawn in the highlight colour (blue well above red), left of `x`.
int highlightedPixels(const QImage &image, int x)
{
    int count = 0;
    for (int column = 0; column < std::min(x, image.width()); ++column)
        for (int row = 0; row < image.height(); ++row) {
            const QColor c = image.pixelColor(column, row);
            count += c.blue() > c.red() + 80 ? 1 : 0;
        }
    return count;
}

} // namespace

TEST_F(ScrollingTextViewTest, WithoutScrollingTheHighlightStaysOnWhatIsShown)
{
    // Both a text that fits and one cut at the tail keep the search term's colour.
    struct Case
    {
        const char *name;
        int width;
        const char *text;
    };
    const Case cases[] = {{"fits", 300, "Blue sky"}, {"cut", 70, "Blue sky over the wide open sea"}};
    for (const Case &c : cases) {
        ZQScrollingTextView *view = shownView(c.width);
        view->setAnimationRequired(false);
        view->setTextColor(Qt::white);
        view->setSubStringTextColor(QColor(0, 0, 255));
        view->setText(QString::fromLatin1(c.text), QStringLiteral("blue"));
        const QImage image = qm::test::renderImage(view);
        qm::test::renderToPng(view, QStringLiteral("scrolling-text-highlight-%1").arg(QLatin1String(c.name)));
        const int termEnd = int(QFontMetricsF(view->font()).horizontalAdvance(QStringLiteral("Blue ")));
        EXPECT_GT(highlightedPixels(image, termEnd), 10) << c.name;
        EXPECT_EQ(view->drawnCopies().size(), 1u) << c.name;
    }
}
