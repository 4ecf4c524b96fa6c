/*
 * Checks a picker wheel that repeats its entries to seem endless, first through the controller
 * alone and then through its view with wheel, key and mouse input. The rows are three copies of
 * the list, each starting with "All" and padded with blank rows when the list is short, and the
 * selection is kept in the middle copy. Content goes in with setContentArray() and becomes rows
 * with reloadData(). A choice made by the user reaches the delegate through one of two calls, one
 * for "All" and one for a real entry, which the recorder keeps apart. The last tests cover the
 * text styles and the drawn decoration.
 */
#include "model/content/ZQMusicItem.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQSpinnerPicker.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Titles count from 1 because "All" takes index 0 of each copy, so "Entry n" stands at index n.
std::vector<std::shared_ptr<ZQMusicItem>> items(int count)
{
    std::vector<std::shared_ptr<ZQMusicItem>> list;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(QString("Entry %1").arg(i + 1));
        item->setContentId(QString("id%1").arg(i + 1));
        list.push_back(item);
    }
    return list;
}

// Counts "All" and collects entry titles separately, so a test sees which of the two calls was
// made, how often and in what order.
struct Recorder : ZQSpinnerPickerControllerDelegate
{
    int all = 0;
    std::vector<QString> chosen;
    void spinnerPickerController(ZQSpinnerPickerController *, const std::shared_ptr<ZQMusicItem> &item) override
    {
        chosen.push_back(item->title());
    }
    void spinnerPickerControllerDidSelectAll(ZQSpinnerPickerController *) override { ++all; }
};

TEST(SpinnerPicker, FourEntriesGiveTwentyOneRowsWithBlankRowsThatCannotBeChosen)
{
    ZQSpinnerPickerController picker;
    picker.setContentArray(items(3));
    picker.reloadData();
    EXPECT_EQ(picker.contentCount(), 4);
    // Three entries and "All" make 4, padded to 7 rows a copy, times three copies: 21. In each
    // copy the rows with remainder 4, 5 and 6 are blank.
    ASSERT_EQ(picker.numberOfRows(), 21);
    for (int row = 0; row < 21; ++row) {
        const bool blank = (row % 7) >= 4;
        EXPECT_EQ(picker.isBlankRow(row), blank) << row;
        if (blank) {
            EXPECT_TRUE(picker.titleForRow(row).isEmpty());
            EXPECT_FALSE(picker.clickRow(row)) << row;
        }
    }
    // The first row of the middle copy, which is "All".
    EXPECT_EQ(picker.selectedRow(), 7);
    // Not up from "All", not down from the last entry.
    EXPECT_FALSE(picker.moveUp());
    // Goes from row 7 to 8, 9 and 10. Row 11 is blank, so the fourth move is refused, just as row
    // 6 stops the move up.
    EXPECT_TRUE(picker.moveDown());
    EXPECT_TRUE(picker.moveDown());
    EXPECT_TRUE(picker.moveDown());
    EXPECT_FALSE(picker.moveDown());
    EXPECT_EQ(picker.selectedItem()->title(), "Entry 3");

    ZQSpinnerPickerController large;
    large.setContentArray(items(12));
    large.reloadData();
    // Twelve entries and "All" make 13, which needs no padding, so there are 3 * 13 = 39 rows and
    // no blank row to stop a turn.
    EXPECT_EQ(large.numberOfRows(), 39);
    for (int row = 0; row < 39; ++row)
        EXPECT_FALSE(large.isBlankRow(row));
    EXPECT_TRUE(large.moveUp()); // endless: from "All" to the last entry
    EXPECT_EQ(large.selectedItem()->title(), "Entry 12");
    // Row 12 above "All" is "Entry 12" of the first copy. The selection moves to the same entry in
    // the middle copy, 13 + 12 = 25.
    EXPECT_EQ(large.selectedRow(), 13 + 12);
}

TEST(SpinnerPicker, ChoosingAllTellsOnlyTheAllSelectedCall)
{
    ZQSpinnerPickerController picker;
    Recorder recorder;
    picker.setDelegate(&recorder);
    picker.setContentArray(items(3));
    // Index 2 counts "All" as 0, so it selects "Entry 2". Neither this nor reloadData() may report
    // a choice: the recorder's list is still empty after the click on "All" below.
    picker.setSelectionIndex(2);
    picker.reloadData();
    EXPECT_EQ(picker.selectedItem()->title(), "Entry 2");
    EXPECT_TRUE(picker.clickRow(7));
    EXPECT_EQ(recorder.all, 1);
    EXPECT_TRUE(recorder.chosen.empty());
    EXPECT_TRUE(picker.clickRow(1)); // the first copy: same entry, back in the middle copy
    // Row 1 has index 1 in its copy, so it becomes 7 + 1 = 8.
    EXPECT_EQ(picker.selectedRow(), 8);
    EXPECT_EQ(recorder.chosen, std::vector<QString>{"Entry 1"});
    // Row 8 is already selected, so the click is refused.
    EXPECT_FALSE(picker.clickRow(8));
    EXPECT_EQ(picker.allItem()->contentId(), "AllItemContentId");
}

class SpinnerPickerViewTest : public qm::test::WidgetTest
{
protected:
    // A wheel of `count` entries plus "All", five rows high, shown.
    ZQSpinnerPicker *showPicker(ZQSpinnerPickerController &controller, int count, int type = 0)
    {
        // The delegate is set before the data is loaded, so a report made while loading would show
        // up in the recorder.
        controller.setDelegate(&recorder);
        controller.setContentArray(items(count));
        controller.setSpinnerType(type);
        ZQSpinnerPicker *picker = adopt(controller.view());
        // Five rows share the 155 pixels, 31 each. Tests that click a row rely on it being among
        // these five.
        picker->resize(140, 155);
        controller.reloadData();
        EXPECT_TRUE(showAndWait(picker));
        return picker;
    }
    // Sends the event straight to the viewport. A positive dy turns up, and the phase tells a
    // classic notch (NoScrollPhase) from the steps of a trackpad swipe.
    static void wheel(ZQSpinnerPicker *picker, int dy, Qt::ScrollPhase phase)
    {
        const QPointF at(20, 20);
        QWheelEvent event(at, picker->viewport()->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(picker->viewport(), &event);
    }
    static void clickRow(ZQSpinnerPicker *picker, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        // visualRect() answers in viewport coordinates, so the click goes to the viewport too. The
        // row must be in view for the click to land on it.
        QTest::mouseClick(picker->viewport(), button, {}, picker->visualRect(picker->model()->index(row, 0)).center());
    }
    static bool centred(ZQSpinnerPicker *picker, int row)
    {
        const QRect r = picker->visualRect(picker->model()->index(row, 0));
        // Whole-pixel rounding can put the middle of a row one pixel off the middle of the view.
        return std::abs(r.center().y() - picker->viewport()->height() / 2) <= 1;
    }
    Recorder recorder;
};

TEST_F(SpinnerPickerViewTest, WheelNotchTurnsAndNotifiesATrackpadSwipeNotifiesAtItsEnd)
{
    ZQSpinnerPickerController controller;
    ZQSpinnerPicker *picker = showPicker(controller, 12);
    EXPECT_EQ(picker->model()->rowCount(), 39);
    EXPECT_EQ(picker->contentCount(), 13);
    EXPECT_TRUE(centred(picker, 13));

    wheel(picker, 120, Qt::NoScrollPhase); // a classic wheel notch, up: from "All" to the last entry
    EXPECT_EQ(recorder.chosen, std::vector<QString>{"Entry 12"});
    EXPECT_EQ(controller.selectedRow(), 25);
    EXPECT_TRUE(centred(picker, 25));

    recorder.chosen.clear();
    // The swipe starts at "Entry 12" and its three moving steps pass "All" and "Entry 1" to reach
    // "Entry 2". The selection follows at once, but nothing is reported for the rows passed, not
    // even "All". The end of the scroll reports the resting row once.
    wheel(picker, 0, Qt::ScrollBegin);
    wheel(picker, -8, Qt::ScrollUpdate);
    wheel(picker, -8, Qt::ScrollUpdate);
    wheel(picker, -8, Qt::ScrollMomentum);
    EXPECT_TRUE(recorder.chosen.empty()); // turning, not yet at rest
    EXPECT_EQ(recorder.all, 0);
    EXPECT_EQ(controller.selectedItem()->title(), "Entry 2");
    wheel(picker, 0, Qt::ScrollEnd);
    EXPECT_EQ(recorder.chosen, std::vector<QString>{"Entry 2"});
    EXPECT_EQ(picker->currentRowsVisible(), 5);

    recorder.chosen.clear();
    // Unlike a swipe, each key press reports: "Entry 1", then "All", then "Entry 1" again.
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(recorder.all, 1);
    EXPECT_EQ(recorder.chosen, (std::vector<QString>{"Entry 1", "Entry 1"}));
    EXPECT_TRUE(centred(picker, controller.selectedRow()));
    EXPECT_GE(controller.selectedRow(), 13);
    EXPECT_LT(controller.selectedRow(), 26); // always the middle copy
}

TEST_F(SpinnerPickerViewTest, ClicksOnTheSelectedOrABlankRowDoNothing)
{
    ZQSpinnerPickerController controller;
    ZQSpinnerPicker *picker = showPicker(controller, 3);
    ASSERT_EQ(controller.selectedRow(), 7);
    clickRow(picker, 6); // blank, in the first copy, visible above "All"
    clickRow(picker, 7); // the selected row
    wheel(picker, 120, Qt::NoScrollPhase); // up from "All" is a blank row: no turn
    EXPECT_EQ(controller.selectedRow(), 7);
    EXPECT_TRUE(recorder.chosen.empty());
    EXPECT_EQ(recorder.all, 1); // the notch still reports where the wheel rests

    // The right button chooses a row as the left one does. Row 9 is 7 + 2, "Entry 2", two rows
    // below the centre and so still in view.
    clickRow(picker, 9, Qt::RightButton);
    EXPECT_EQ(recorder.chosen, std::vector<QString>{"Entry 2"});
    EXPECT_TRUE(centred(picker, 9));
    clickRow(picker, 7);
    EXPECT_EQ(recorder.all, 2);
    EXPECT_EQ(recorder.chosen.size(), 1u); // "All" never reaches the item call

    // The owner's selection index: the same value again does nothing, even after the user turned.
    controller.setSelectionIndex(2);
    EXPECT_EQ(controller.selectedRow(), 9);
    QTest::keyClick(picker, Qt::Key_Down);
    // The new index is compared with the last one the owner set, not with the row now selected.
    // Otherwise this call would pull the wheel back from row 10 to 9.
    controller.setSelectionIndex(2);
    EXPECT_EQ(controller.selectedRow(), 10);
}

TEST_F(SpinnerPickerViewTest, TextStylesByDistanceFromTheCentre)
{
    struct Case
    {
        // Rows between the cell and the centre. From 3 on the style no longer changes, which the
        // case of 9 confirms.
        int distance;
        qreal size;
        QColor color;
        bool glow;
    };
    const Case cases[] = {
        {0, 18, qm::ui::colorWithRed(208 / 255.0, 1, 253 / 255.0), true},
        {1, 14, qm::ui::colorWithRed(1, 1, 1, 0.6), false},
        {2, 14, qm::ui::colorWithRed(1, 1, 1, 0.2), false},
        {3, 14, qm::ui::colorWithRed(1, 1, 1, 0.1), false},
        {9, 14, qm::ui::colorWithRed(1, 1, 1, 0.1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        const ZQSpinnerPickerTextStyle style = ZQSpinnerPickerCell::stringAttributesByRowNumber(c.distance);
        EXPECT_EQ(style.font.pointSizeF(), c.size);
        EXPECT_EQ(style.color, c.color);
        // The glow is told by a valid shadow colour, and only the centre row has one.
        EXPECT_EQ(style.shadowColor.isValid(), c.glow);
        if (c.glow) {
            EXPECT_EQ(style.shadowColor, qm::ui::colorWithRed(0, 114 / 255.0, 1));
            EXPECT_EQ(style.shadowBlurRadius, 8.0);
        }
    }
}

TEST_F(SpinnerPickerViewTest, BothWheelsRenderWithTheirStillDecoration)
{
    ZQSpinnerPickerController left, right;
    // The last argument is the spinner type: 0 puts the marker at the left edge, 1 at the right.
    ZQSpinnerPicker *leftPicker = showPicker(left, 5, 0);
    ZQSpinnerPicker *rightPicker = showPicker(right, 12, 1);
    right.setSelectionIndex(4);
    // Side by side on a dark pane, as the library browser shows them (the wheels draw no background).
    auto *pane = make<QWidget>();
    pane->resize(280, 155);
    QPalette p = pane->palette();
    p.setColor(QPalette::Window, qm::ui::darkListColor());
    pane->setPalette(p);
    pane->setAutoFillBackground(true);
    leftPicker->setParent(pane);
    rightPicker->setParent(pane);
    leftPicker->setGeometry(0, 0, 140, 155);
    rightPicker->setGeometry(140, 0, 140, 155);
    ASSERT_TRUE(showAndWait(pane));
    EXPECT_FALSE(qm::test::renderToPng(pane, QStringLiteral("wheel_pickers")).isEmpty());
    // The centre markers: at the left edge of the left wheel, at the right edge of the right one.
    const QImage l = leftPicker->decorationImage();
    const QImage r = rightPicker->decorationImage();
    const int mid = l.height() / 2;
    // Sampled at half height, 2 pixels in from each side. The opposite side is checked too, so a
    // marker drawn at both edges would fail.
    EXPECT_EQ(l.pixelColor(2, mid), qm::ui::accentBlueColor());
    EXPECT_NE(l.pixelColor(l.width() - 3, mid), qm::ui::accentBlueColor());
    EXPECT_EQ(r.pixelColor(r.width() - 3, mid), qm::ui::accentBlueColor());
    EXPECT_NE(r.pixelColor(2, mid), qm::ui::accentBlueColor());
    // Turning moves the rows, not the decoration.
    QTest::keyClick(rightPicker, Qt::Key_Down);
    // Compares the whole image with the one taken before the key press.
    EXPECT_EQ(rightPicker->decorationImage(), r);
}

} // namespace
