/*
 * Drives text input widgets to pin their limits: names stop at 64 UTF-8 bytes, and numeric fields
 * are clamped by kind when editing ends. Refused names raise toasts, which are counted as children
 * of the main window that SetUp registers. Toast timing follows a fake clock, so a test advances
 * the clock and then pumps the main queue to let due work run.
 */
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

class InputLimitsTest : public qm::test::WidgetTest
{
protected:
    void SetUp() override
    {
        mainWindow = make<QWidget>();
        mainWindow->resize(300, 200);
        ZQMiniPopupController::setApplicationMainWindow(mainWindow);
    }
    void TearDown() override
    {
        // Work still queued on the fake clock runs here, while the main window is still
        // registered.
        clock.advance(10s);
        qm::test::pumpMainQueue();
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        WidgetTest::TearDown();
    }
    int toasts() { return mainWindow->findChildren<ZQToastPopup *>().size(); }

    qm::test::FakeClock clock;
    QWidget *mainWindow = nullptr;
};

TEST_F(InputLimitsTest, NamesAreLimitedTo64BytesWithOneToastEveryThreeSeconds)
{
    ZQLengthRestrictedTextFieldCell cell;
    EXPECT_TRUE(cell.isPartialStringValid(QString(64, 'a')));
    EXPECT_TRUE(cell.isPartialStringValid(QString(21, QChar(0x20AC)))); // 63 bytes
    EXPECT_EQ(toasts(), 0);
    EXPECT_FALSE(cell.isPartialStringValid(QString(65, 'a')));
    // The limit counts bytes, not characters: 22 euro signs at 3 bytes each make 66. This second
    // refusal comes at the same instant as the first, so it adds no toast.
    EXPECT_FALSE(cell.isPartialStringValid(QString(22, QChar(0x20AC))));
    EXPECT_EQ(toasts(), 1);
    clock.advance(2999ms);
    qm::test::pumpMainQueue();
    EXPECT_FALSE(cell.isPartialStringValid(QString(66, 'a')));
    EXPECT_EQ(toasts(), 1);
    clock.advance(1ms);
    qm::test::pumpMainQueue();
    EXPECT_FALSE(cell.isPartialStringValid(QString(66, 'a')));
    EXPECT_EQ(toasts(), 2);

    auto *field = make<QLineEdit>();
    field->setValidator(&cell);
    field->setText(QString(64, 'a'));
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text().size(), 64);
    // The cell is a local that ends with the test body, so the field lets go of it first.
    field->setValidator(nullptr);
}

TEST_F(InputLimitsTest, NumericFieldsClampByKindWhenEditingEnds)
{
    struct Row
    {
        int kind;
        QString typed, result;
    };
    // The upper limits seen here are 90 for kind 0, 12 for kind 1, 59 for kind 2 and 23 for kind
    // 3. Thus "18" becomes "12" under kind 1 but stays under kind 3. A leading zero and an empty
    // text are left as typed.
    const Row rows[] = {{1, "25", "12"}, {2, "75", "59"}, {0, "95", "90"}, {1, "07", "07"}, {0, "", ""},
                       {1, "18", "12"}, {3, "18", "18"}, {3, "25", "23"}, {3, "00", "00"}};
    auto *field = make<ZQTextFieldForwardEvent>();
    for (const Row &row : rows) {
        field->setTextFieldDataType(row.kind);
        field->setText(row.typed);
        field->textDidEndEditing();
        EXPECT_EQ(field->text(), row.result) << row.kind << " " << row.typed.toStdString();
    }
    bool beep = false;
    EXPECT_FALSE(OnlyIntegerValueFormatter::isPartialStringValid("1a", &beep));
    EXPECT_TRUE(beep);
    // A third digit is refused silently, and the call resets the flag that the letter had set.
    EXPECT_FALSE(OnlyIntegerValueFormatter::isPartialStringValid("123", &beep));
    EXPECT_FALSE(beep);
    EXPECT_TRUE(OnlyIntegerValueFormatter::isPartialStringValid("", &beep));
    EXPECT_EQ(OnlyIntegerValueFormatter::format(5), "05");

    // Not editable until clicked; then two digits at most.
    field->clear();
    EXPECT_TRUE(field->isReadOnly());
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(field->isReadOnly());
    QTest::keyClicks(field, "123");
    EXPECT_EQ(field->text(), "12");
    field->setCanEditTextField(false);
    EXPECT_TRUE(field->isReadOnly());
}

} // namespace
