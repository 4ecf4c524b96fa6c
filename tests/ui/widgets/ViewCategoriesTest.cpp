/*
 * Checks the free functions that extend images, widgets and buttons: composed and rotated
 * pictures, pinned subviews, overlaps, and tints, states and targets of buttons. Pictures are
 * filled with plain colours, so that one probed pixel tells which source was drawn at that place.
 * Widget geometry is read after the parent is shown or events are processed.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ViewCategories.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using namespace qm::ui;

class ViewCategoriesTest : public qm::test::WidgetTest
{
};

QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST_F(ViewCategoriesTest, CompositeTitlesAndImages)
{
    // Nine characters stay as they are. Ten are cut to the first six plus three dots, which is
    // nine again.
    EXPECT_EQ(shortenedCompositeTitle(QStringLiteral("ABCDEFGHI")), QStringLiteral("ABCDEFGHI"));
    EXPECT_EQ(shortenedCompositeTitle(QStringLiteral("ABCDEFGHIJ")), QStringLiteral("ABCDEF..."));

    const QImage icon = compositeImageWithTransparentBackground(QImage(), solid({20, 20}, Qt::red), QStringLiteral("T"),
                                                                Qt::white, true);
    ASSERT_EQ(icon.size(), QSize(59, 70));
    // Centred and raised 5 points: x 19.5…39.5, y 20…40.
    EXPECT_EQ(icon.pixelColor(29, 30), QColor(Qt::red));
    // Two points above the icon's top edge at y 20, where the background must have stayed
    // transparent.
    EXPECT_EQ(icon.pixelColor(29, 18).alpha(), 0);
    const QImage plain = compositeImageWithBackground(solid({40, 40}, Qt::blue), solid({10, 10}, Qt::red), QString());
    // The 10-point image, centred in 40, covers x 15 to 24. Row 15 is inside it and row 35 is well
    // below it.
    EXPECT_EQ(plain.pixelColor(20, 15), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(20, 35), QColor(Qt::blue));
}

TEST_F(ViewCategoriesTest, RotateAndResize)
{
    QImage image = solid({40, 20}, Qt::blue);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixelColor(x, y, Qt::red); // left half red
    // Equal cache keys mean that a turn by 0 hands back the same pixel data, not a redrawn copy.
    EXPECT_EQ(imageRotatedByDegrees(image, 0).cacheKey(), image.cacheKey());
    const QImage ccw = imageRotatedByDegrees(image, 90);
    EXPECT_EQ(ccw.size(), QSize(20, 40));
    // A quarter turn takes (x, y) to (y, 39 - x), so this pixel comes from (4, 10), in the red
    // half.
    EXPECT_EQ(ccw.pixelColor(10, 35), QColor(Qt::red)); // left goes to the bottom turning counter-clockwise
    EXPECT_EQ(imageRotatedByDegrees(image, -90).size(), QSize(20, 40));
    // Only the quarter turns above swap the sides; at 45 degrees the picture keeps its size.
    EXPECT_EQ(imageRotatedByDegrees(image, 45).size(), QSize(40, 20));
    EXPECT_EQ(imageResize(image, QSize(8, 4)).size(), QSize(8, 4));
    EXPECT_TRUE(imageResize(QImage(), QSize(8, 4)).isNull());
}

TEST_F(ViewCategoriesTest, PinningAndOverlaps)
{
    auto *parent = make<QWidget>();
    parent->resize(200, 100);
    // Made without a parent: fillWithView has to adopt it, and so do the other two calls for b and
    // c.
    auto *a = new QWidget;
    fillWithView(parent, a);
    auto *b = new QWidget;
    b->resize(30, 10);
    addSubviewView(parent, b, QPoint(5, 7));
    ASSERT_TRUE(showAndWait(parent));
    EXPECT_EQ(a->geometry(), parent->rect());
    // The point is counted from the bottom left corner, so 7 is the gap below the view: its top is
    // 83 at height 100 and 133 at height 150.
    EXPECT_EQ(b->geometry(), QRect(5, 100 - 7 - 10, 30, 10));
    parent->resize(300, 150);
    processEvents();
    EXPECT_EQ(a->geometry(), parent->rect());
    EXPECT_EQ(b->geometry(), QRect(5, 150 - 7 - 10, 30, 10));

    auto *c = new QWidget;
    replaceSubview(parent, a, c);
    processEvents();
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_EQ(c->geometry(), parent->rect());
    // replaceSubview has left the old view without a parent, so nothing else would delete it; the
    // fixture takes it over.
    adopt(a);

    // b lies above c but does not contain it; a cover above b contains b.
    EXPECT_TRUE(overlappingViews(c).isEmpty());
    auto *cover = new QWidget(parent);
    cover->setGeometry(0, 100, 100, 50);
    // The cover spans y 100 to 149 and b spans 133 to 142, with b's x range inside as well.
    EXPECT_EQ(overlappingViews(b), QList<QWidget *>{cover});
}

TEST_F(ViewCategoriesTest, TintsPerStateAndTextColour)
{
    auto *button = make<QPushButton>();
    QPixmap shape(16, 16);
    shape.fill(Qt::black);
    button->setIcon(QIcon(shape));
    button->setIconSize(QSize(16, 16));
    setTintColor(button, Qt::red);
    setTintColor(button, Qt::green, kButtonStateOn);
    setTintColor(button, Qt::blue, 5); // not a state: kept nowhere
    EXPECT_EQ(tintColor(button), QColor(Qt::red));
    EXPECT_EQ(tintColorForState(button, kButtonStateOn), QColor(Qt::green));
    // An invalid colour is the answer for a number that is not a state.
    EXPECT_FALSE(tintColorForState(button, 5).isValid());
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    setState(button, kButtonStateOn);
    EXPECT_EQ(buttonState(button), kButtonStateOn);
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
    // An invalid colour removes the tint of this state. The state is then set again to refresh the
    // icon, which turns black and not red: the tint of the ordinary state does not step in.
    setTintColor(button, QColor(), kButtonStateOn);
    setState(button, kButtonStateOn); // no tint: the image comes back
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::black));

    auto *box = make<QCheckBox>();
    setState(box, kButtonStateMixed);
    EXPECT_EQ(buttonState(box), kButtonStateMixed);

    setTextColor(button, Qt::yellow);
    EXPECT_EQ(textColor(button), QColor(Qt::yellow));

    int clicks = 0;
    // Has no Q_OBJECT, so hit() is an ordinary method that can be connected by pointer but not by
    // name.
    struct Target : QObject { int *n; void hit() { ++*n; } } first, second;
    first.n = &clicks;
    second.n = &clicks;
    setTarget(button, &first, &Target::hit);
    setTarget(button, &second, &Target::hit); // replaces the first
    button->click();
    // Both targets add to the same counter, so a connection left over from the first would give 2.
    EXPECT_EQ(clicks, 1);
}

} // namespace
