/*
 * Checks where a window opens that no code has placed: first the pure frame calculation on a fixed
 * 800 by 600 screen, then the installed behaviour on shown widgets. install() names the main
 * window, over which free windows are centred; a dialog goes over its own parent instead.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/WindowPlacement.h"

#include <QDialog>
#include <QPointer>
#include <QScreen>

namespace {

using qm::ui::WindowPlacement;

TEST(WindowPlacementFrame, CentresOverTheOwnerAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const struct {
        const char *what;
        QSize window;
        QRect over;
        QRect expected;
    } cases[] = {
        {"centred over the owner", {200, 100}, {100, 100, 400, 300}, {200, 200, 200, 100}},
        {"no owner: centred on the screen", {200, 100}, {}, {300, 250, 200, 100}},
        {"owner at the right edge: pushed back on", {300, 200}, {600, 100, 400, 300}, {500, 150, 300, 200}},
        {"owner above the top: pushed down", {300, 200}, {100, -300, 400, 300}, {150, 0, 300, 200}},
        {"larger than the screen: top-left on it", {1000, 700}, {0, 0, 800, 600}, {0, 0, 1000, 700}},
    };
    // The owner at the right edge has its centre at 600 + 200 = 800, so a window 300 wide would
    // span 650 to 950; it is pushed back to 800 - 300 = 500.
    for (const auto &c : cases)
        EXPECT_EQ(WindowPlacement::centredFrame(c.window, c.over, screen), c.expected) << c.what;
}

class WindowPlacementTest : public qm::test::WidgetTest
{
};

TEST_F(WindowPlacementTest, WindowsNobodyPlacedOpenOverTheirOwnerOnlyAtTheirFirstShow)
{
    auto *main = make<QWidget>();
    main->setGeometry(100, 80, 500, 400);
    WindowPlacement::install(main);
    ASSERT_TRUE(showAndWait(main));
    const QPoint centre = main->geometry().center();

    auto *free = make<QWidget>();
    free->resize(200, 120);
    ASSERT_TRUE(showAndWait(free));
    // QRect::center() rounds to whole points, so the two centres may differ by one.
    EXPECT_LE((free->geometry().center() - centre).manhattanLength(), 1) << "a free window: over the main window";

    // A dialog over the window it belongs to, which need not be the main window.
    auto *owner = make<QWidget>();
    owner->setGeometry(300, 200, 300, 300);
    ASSERT_TRUE(showAndWait(owner));
    QPointer<QDialog> sheet = new QDialog(owner);
    sheet->resize(100, 60);
    ASSERT_TRUE(showAndWait(sheet));
    EXPECT_LE((sheet->geometry().center() - owner->geometry().center()).manhattanLength(), 1);

    // Placed by its code, or shown before: it keeps its place.
    auto *placed = make<QWidget>();
    placed->setGeometry(5, 7, 100, 100);
    ASSERT_TRUE(showAndWait(placed));
    EXPECT_EQ(placed->geometry().topLeft(), QPoint(5, 7));
    free->hide();
    main->move(150, 100);
    free->show();
    // The main window has moved since, but the comparison is with its centre saved earlier: a
    // second show does not place the window again.
    EXPECT_LE((free->geometry().center() - centre).manhattanLength(), 1);

    // Pop-ups and tool windows are placed by their own code.
    auto *tool = make<QWidget>(nullptr, Qt::Tool);
    tool->resize(50, 50);
    ASSERT_TRUE(showAndWait(tool));
    EXPECT_NE(tool->geometry().center(), main->geometry().center());
    delete sheet.data();
}

} // namespace
