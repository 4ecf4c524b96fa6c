/*
 * Checks a static manager that keeps one current sheet or alert with its parent and reports the
 * end of it to a completion as a number. A sheet ends by its own result or by removeSheet(), which
 * gives -1000, while alert buttons give 1000 and up. The current state is cleared before the
 * completion runs, so a completion finds no sheet in the getters.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/TQVSheetManager.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

namespace {

class TQVSheetManagerTest : public qm::test::WidgetTest
{
protected:
    // The parent is shown before each test, as the sheets are window-modal over it.
    void SetUp() override
    {
        parent = make<QWidget>();
        parent->resize(300, 200);
        ASSERT_TRUE(showAndWait(parent));
    }
    QWidget *parent = nullptr;
};

TEST_F(TQVSheetManagerTest, RemoveSheetGivesStopCodeAndGettersAreEmptyDuringCompletion)
{
    auto *sheet = new QDialog(parent);
    // The getters are read inside the completion and kept, since reading them after removeSheet()
    // would not show what the completion itself could see.
    struct Seen { qint64 code; QWidget *sheet; QWidget *alert; QWidget *parent; };
    std::vector<Seen> seen;
    TQVSheetManager::beginSheet(sheet, parent, [&](qint64 code) {
        seen.push_back({code, TQVSheetManager::getModalSheet(), TQVSheetManager::getModalAlert(),
                        TQVSheetManager::getParentSheet()});
    });
    EXPECT_EQ(TQVSheetManager::getModalSheet(), sheet);
    EXPECT_EQ(TQVSheetManager::getParentSheet(), parent);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    TQVSheetManager::removeSheet(sheet, parent);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, -1000);
    EXPECT_EQ(seen[0].sheet, nullptr);
    EXPECT_EQ(seen[0].alert, nullptr);
    EXPECT_EQ(seen[0].parent, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    TQVSheetManager::removeSheet(nullptr, parent); // nothing to end
    TQVSheetManager::removeSheet(sheet, parent);   // already ended: no second report
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TQVSheetManagerTest, SheetEndedByItsOwnButtonsReportsItsCode)
{
    auto *sheet = new QDialog(parent);
    qint64 code = 0;
    // accept() closes the dialog without removeSheet(), and the completion gets the dialog's own
    // result. The code starts at 0, so Accepted, which is 1, can only come from the call.
    TQVSheetManager::beginSheet(sheet, parent, [&](qint64 c) { code = c; });
    sheet->accept();
    EXPECT_EQ(code, QDialog::Accepted);
    EXPECT_EQ(TQVSheetManager::getModalSheet(), nullptr);
}

TEST_F(TQVSheetManagerTest, AlertButtonsGiveCodesInTheirOrder)
{
    for (int pressed = 0; pressed < 3; ++pressed) {
        auto *alert = new QMessageBox(parent);
        QAbstractButton *buttons[] = {TQVSheetManager::addAlertButton(alert, QStringLiteral("OK")),
                                      TQVSheetManager::addAlertButton(alert, QStringLiteral("Cancel")),
                                      TQVSheetManager::addAlertButton(alert, QStringLiteral("More"))};
        qint64 code = 0;
        TQVSheetManager::beginAlertSheet(alert, parent, [&](qint64 c) { code = c; });
        EXPECT_EQ(TQVSheetManager::getModalAlert(), alert);
        QTest::mouseClick(buttons[pressed], Qt::LeftButton);
        // Codes follow the order of adding: "OK" 1000, "Cancel" 1001, "More" 1002.
        EXPECT_EQ(code, 1000 + pressed);
        EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
        // Each round builds its own alert, deleted only after its completion has run.
        delete alert;
    }
}

TEST_F(TQVSheetManagerTest, SecondSheetReplacesTheFirstAndItsCompletionHearsEither)
{
    auto *first = new QDialog(parent);
    auto *second = new QDialog(parent);
    std::vector<std::pair<char, qint64>> calls;
    TQVSheetManager::beginSheet(first, parent, [&](qint64 c) { calls.push_back({'1', c}); });
    TQVSheetManager::beginSheet(second, parent, [&](qint64 c) { calls.push_back({'2', c}); });
    EXPECT_EQ(TQVSheetManager::getModalSheet(), second);
    // Closing the first dialog ends the current entry, so the second completion gets Rejected, 0,
    // and the first is never called.
    first->reject();
    EXPECT_EQ(calls, (std::vector<std::pair<char, qint64>>{{'2', 0}}));
    EXPECT_EQ(TQVSheetManager::getModalSheet(), nullptr);
    // The second dialog was still open, so removing it reports to its completion once more, now
    // with -1000.
    TQVSheetManager::removeSheet(second, parent);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].second, -1000);
}

} // namespace
