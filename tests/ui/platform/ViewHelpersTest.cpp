/*
 * Exercises the small view helpers of qm::ui on real widgets and in-memory images. The geometry
 * tests lay out a parent, show it with showAndWait so that pending layout and events have run, and
 * compare exact rectangles. The image tests paint or filter a small QImage and probe single pixels
 * on both sides of an expected boundary. Each test builds its own widgets; the state that outlasts
 * a call is the process-wide URL opener, which its test replaces and then clears.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/ImageEffects.h"
#include "ui/platform/NinePartPainter.h"
#include "ui/platform/Tag.h"
#include "ui/platform/UrlOpener.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

using namespace qm::ui;

class ViewHelpersTest : public qm::test::WidgetTest
{
};

TEST_F(ViewHelpersTest, ViewWithTagFindsSelfThenDescendantsDepthFirst)
{
    auto *root = make<QWidget>();
    auto *a = new QWidget(root);
    auto *deep = new QWidget(a);
    auto *b = new QWidget(root);
    // Both deep and b carry the tag. b is a direct child of the root and deep a grandchild, so a
    // breadth-first search would return b; expecting deep shows that a's subtree is searched
    // before its sibling.
    setTag(deep, 100500);
    setTag(b, 100500);
    EXPECT_EQ(viewWithTag(root, 100500), deep);
    EXPECT_EQ(viewWithTag(b, 100500), b);
    EXPECT_EQ(viewWithTag(root, 7), nullptr);
    // An untagged widget reads as 0, so 0 cannot serve to mark a view.
    EXPECT_EQ(tag(root), 0);
    root->setProperty("tag", 12); // as an interface file sets it
    EXPECT_EQ(viewWithTag(root, 12), root);
}

TEST_F(ViewHelpersTest, ColoursFromComponents)
{
    EXPECT_EQ(rgb255(40, 157, 253, 0.2).red(), 40);
    // QColor keeps alpha as an integer, so a fraction need not come back exactly.
    EXPECT_NEAR(rgb255(40, 157, 253, 0.2).alphaF(), 0.2, 0.01);
    // These components run from 0 to 1. The divisor is 255.0 because 221 / 255 in integers would
    // be 0; rgb() leaves alpha out of the comparison.
    EXPECT_EQ(colorWithRed(221 / 255.0, 221 / 255.0, 221 / 255.0, 1).rgb(), QColor(221, 221, 221).rgb());
}

TEST_F(ViewHelpersTest, AnchorKeepsChosenEdgeDistances)
{
    auto *parent = make<QWidget>();
    parent->resize(400, 300);
    auto *leftTop = new QWidget(parent);
    leftTop->setGeometry(10, 20, 50, 30);
    auto *rightBottom = new QWidget(parent);
    rightBottom->setGeometry(300, 250, 50, 30);
    auto *stretch = new QWidget(parent);
    stretch->setGeometry(10, 10, 380, 30);
    // In the 400 by 300 parent, rightBottom ends at 350 and 280, so it is 50 from the right edge
    // and 20 from the lower one. At 500 by 400 its origin becomes 500 - 50 - 50 = 400 and 400 - 20
    // - 30 = 350. stretch holds 10 on both sides, so its width grows from 380 to 480.
    anchor(leftTop, Edge::Left | Edge::Top);
    anchor(rightBottom, Edge::Right | Edge::Bottom);
    anchor(stretch, Edge::Left | Edge::Right | Edge::Top);
    ASSERT_TRUE(showAndWait(parent));
    parent->resize(500, 400);
    processEvents();
    EXPECT_EQ(leftTop->geometry(), QRect(10, 20, 50, 30));
    EXPECT_EQ(rightBottom->geometry(), QRect(400, 350, 50, 30));
    EXPECT_EQ(stretch->geometry(), QRect(10, 10, 480, 30));
}

TEST_F(ViewHelpersTest, FillAndCentre)
{
    auto *parent = make<QWidget>();
    parent->resize(200, 100);
    auto *a = new QWidget;
    auto *b = new QWidget;
    auto *c = new QWidget;
    // The fixed size is what centre keeps: (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45.
    c->setFixedSize(20, 10);
    fill(parent, a);
    fill(parent, b); // both fill, one over the other
    centre(parent, c);
    ASSERT_TRUE(showAndWait(parent));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(b->geometry(), QRect(0, 0, 200, 100));
    EXPECT_EQ(c->geometry(), QRect(90, 45, 20, 10));
}

TEST_F(ViewHelpersTest, BottomLeftCoordinatesMirrorTheHeightOfTheirSpace)
{
    auto *window = make<QWidget>();
    window->resize(400, 300);
    auto *pane = new QWidget(window);
    pane->setGeometry(20, 200, 100, 80); // 20 points above the window's lower edge
    auto *button = new QWidget(pane);
    button->setGeometry(10, 30, 50, 44);
    ASSERT_TRUE(showAndWait(window));

    const BottomLeft space(window);
    struct PointCase { QPointF bottomLeft; QPoint qt; };
    const PointCase points[] = {
        {{0, 0}, {0, 300}},     // the lower-left corner
        {{0, 300}, {0, 0}},     // the upper-left corner
        {{50, 44}, {50, 256}},  // 44 points up
        {{12.4, 99.6}, {12, 200}},
    };
    // A bottom-left y and its Qt y add up to the window's height, 300. For {12.4, 99.6} that gives
    // 200.4, rounded to (12, 200); the way back gives (12, 100), so the input is rounded too
    // before the two are compared.
    for (const PointCase &c : points) {
        EXPECT_EQ(space.toQt(c.bottomLeft), c.qt) << c.bottomLeft.x() << "," << c.bottomLeft.y();
        EXPECT_EQ(space.fromQt(QPointF(c.qt)).toPoint(), c.bottomLeft.toPoint());
    }
    // A frame's origin is its lower-left corner, in whichever space it is read.
    EXPECT_EQ(space.frameOf(pane), QRectF(20, 20, 100, 80));
    // The button's lower edge is at 30 + 44 = 74 in a pane 80 high, which leaves 6 below it.
    EXPECT_EQ(BottomLeft(pane).frameOf(button), QRectF(10, 6, 50, 44));
    // In the window the two origins add up: 20 + 10 = 30 across and 20 + 6 = 26 up.
    EXPECT_EQ(space.frameOf(button), QRectF(30, 26, 50, 44));
    EXPECT_EQ(space.toQt(space.frameOf(button)), QRect(button->mapTo(window, QPoint(0, 0)), button->size()));
    // Read when asked: a taller window moves the same Qt point down its coordinates.
    window->resize(400, 500);
    processEvents();
    EXPECT_EQ(space.toQt(QPointF(0, 0)), QPoint(0, 500));

    // The screens: the primary screen's lower-left corner is the origin.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the edge itself lies at bottom() +
    // 1.
    EXPECT_EQ(BottomLeft::screen().toQt(QPointF(0, 0)), QPoint(0, primary.bottom() + 1));
    EXPECT_EQ(BottomLeft::screen().fromQt(QRectF(window->geometry())).y(), primary.bottom() + 1 - window->geometry().bottom() - 1);
}

TEST_F(ViewHelpersTest, AWindowOriginIsTheLowerLeftCornerOfItsFrameAndStaysOnTheScreen)
{
    auto *dialog = make<QWidget>();
    dialog->resize(200, 120);
    ASSERT_TRUE(showAndWait(dialog));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const BottomLeft screens = BottomLeft::screen();
    const QPointF origin = screens.fromQt(QPointF(100, 400)); // the Qt point under the lower-left corner
    setWindowOrigin(dialog, origin);
    // frameGeometry() includes the title bar and borders that geometry() leaves out, so it is the
    // frame's corner that must land on the origin.
    EXPECT_EQ(dialog->frameGeometry().left(), 100);
    EXPECT_EQ(dialog->frameGeometry().bottom() + 1, 400);
    // An origin that would take the window off the top of the screen brings it back onto it.
    setWindowOrigin(dialog, screens.fromQt(QPointF(100, screen.top() + 50)));
    // With its lower edge 50 below the top of the available area, a window at least 120 high would
    // begin 70 or more above it.
    EXPECT_EQ(dialog->frameGeometry().top(), screen.top());
}

TEST_F(ViewHelpersTest, KeptInsideMovesAFrameByAsLittleAsBringsItIn)
{
    const QRect bounds(0, 0, 400, 300);
    struct Case { QRect frame; QRect kept; };
    const Case cases[] = {
        {{10, 10, 100, 50}, {10, 10, 100, 50}},    // inside already
        {{-30, 64, 230, 52}, {0, 64, 230, 52}},    // over the left edge
        {{350, 64, 230, 52}, {170, 64, 230, 52}},  // over the right edge
        {{100, 280, 50, 40}, {100, 260, 50, 40}},  // over the lower edge
        {{100, -5, 50, 40}, {100, 0, 50, 40}},     // over the upper edge
        {{-10, -10, 500, 400}, {0, 0, 500, 400}},  // larger: the left and top edges win
        {{-10, 10, 400, 20}, {0, 10, 400, 20}},    // exactly as wide
    };
    // Worked cases: 350 + 230 = 580 is 180 past the right edge, so x becomes 170; 280 + 40 = 320
    // is 20 too low, so y becomes 260. A frame larger than the bounds cannot satisfy both edges,
    // and x = 0 rather than 400 - 500 = -100 is expected.
    for (const Case &c : cases)
        EXPECT_EQ(keptInside(c.frame, bounds), c.kept) << c.frame.x() << "," << c.frame.y();
    // Null bounds give nothing to keep the frame inside, so it comes back as it was.
    EXPECT_EQ(keptInside(QRect(-5, -5, 10, 10), QRect()), QRect(-5, -5, 10, 10));
}

TEST_F(ViewHelpersTest, UrlOpenerOpensOnlyHttpAndHttps)
{
    std::vector<QUrl> opened;
    setUrlOpenerForTesting([&](const QUrl &u) { opened.push_back(u); });
    const struct { const char *address; bool opens; } cases[] = {
        {"http://example.com/a", true},   {"HTTPS://example.com/", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},   {"ftp://example.com/", false},  {"example.com", false},
        {"http:///nohost", false},        {"smb://host/share", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openUrl(QUrl(QString::fromLatin1(c.address))), c.opens) << c.address;
    // The opener refers to the local vector, so it is cleared before the vector goes, and ahead of
    // the ASSERT, which could leave the test early.
    setUrlOpenerForTesting({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].host(), QStringLiteral("example.com"));
}

// Makes a one-colour image. A target filled with transparent starts at alpha 0, so a pixel nobody
// painted cannot pass for an opaque colour.
QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST_F(ViewHelpersTest, ThreePartKeepsCapsAndStretchesFill)
{
    QImage target = solid(QSize(100, 10), Qt::transparent);
    QPainter painter(&target);
    // Caps of 5 and 8 in a width of 100 leave the fill x = 5 up to and including 91; the probes
    // sit on both sides of each seam.
    drawThreePart(painter, QRectF(0, 0, 100, 10), solid({5, 10}, Qt::red), solid({1, 10}, Qt::green),
                  solid({8, 10}, Qt::blue), false);
    painter.end();
    EXPECT_EQ(target.pixelColor(4, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(91, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(92, 5), QColor(Qt::blue));

    QImage vertical = solid(QSize(10, 50), Qt::transparent);
    QPainter vp(&vertical);
    drawThreePart(vp, QRectF(0, 0, 10, 50), solid({10, 4}, Qt::red), solid({10, 1}, Qt::green), solid({10, 4}, Qt::blue), true);
    vp.end();
    EXPECT_EQ(vertical.pixelColor(5, 2), QColor(Qt::red));
    EXPECT_EQ(vertical.pixelColor(5, 25), QColor(Qt::green));
    EXPECT_EQ(vertical.pixelColor(5, 48), QColor(Qt::blue));
}

TEST_F(ViewHelpersTest, NinePartKeepsCornersAndStretchesMiddle)
{
    // 3 × 3 image: red corners, green middle.
    QImage source = solid({3, 3}, Qt::red);
    source.setPixelColor(1, 1, Qt::green);
    QImage target = solid({30, 20}, Qt::transparent);
    QPainter painter(&target);
    // Margins of 1 keep the corners at one pixel each, so the single green source pixel must
    // already fill (1, 1) in the target.
    drawNinePart(painter, QRect(0, 0, 30, 20), QPixmap::fromImage(source), QMargins(1, 1, 1, 1));
    painter.end();
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(29, 19), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(15, 10), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::green));
}

TEST_F(ViewHelpersTest, SaturationAndBlur)
{
    QImage colour = solid({4, 4}, QColor(200, 100, 100));
    const QColor grey = saturated(colour, 0).pixelColor(0, 0);
    EXPECT_NEAR(grey.red(), grey.green(), 1);
    EXPECT_NEAR(grey.green(), grey.blue(), 1);
    const QColor vivid = saturated(colour, 2).pixelColor(0, 0);
    EXPECT_GT(vivid.red() - vivid.green(), 100 - 0); // the difference grows
    EXPECT_EQ(saturated(colour, 1).pixelColor(1, 1), QColor(200, 100, 100));

    // A hard black/white edge becomes a ramp; a flat area stays flat.
    QImage edge = solid({40, 4}, Qt::black);
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 4; ++y)
            edge.setPixelColor(x, y, Qt::white);
    // The edge lies between x = 19 and 20. The outermost columns are far enough away to keep pure
    // black and white, while 19 must rise above 60 and 20 fall below 200.
    const QImage blurred = gaussianBlurred(edge, 3);
    EXPECT_EQ(blurred.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(blurred.pixelColor(39, 0), QColor(Qt::white));
    EXPECT_GT(blurred.pixelColor(19, 2).red(), 60);
    EXPECT_LT(blurred.pixelColor(20, 2).red(), 200);
    // A radius as small as 0.2 must leave even the column next to the edge untouched.
    EXPECT_EQ(gaussianBlurred(edge, 0.2).pixelColor(19, 0), QColor(Qt::black));
}

} // namespace
