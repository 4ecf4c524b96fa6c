#include "model/content/ZQMusicItem.h"
#include "ui/widgets/ZQSpinnerPicker.h"

#include <gtest/gtest.h>

namespace {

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
    ASSERT_EQ(picker.numberOfRows(), 21);
    for (int row = 0; row < 21; ++row) {
        const bool blank = (row % 7) >= 4;
        EXPECT_EQ(picker.isBlankRow(row), blank) << row;
        if (blank) {
            EXPECT_TRUE(picker.titleForRow(row).isEmpty());
            EXPECT_FALSE(picker.clickRow(row)) << row;
        }
    }
    EXPECT_EQ(picker.selectedRow(), 7);
    // Not up from "All", not down from the last entry.
    EXPECT_FALSE(picker.moveUp());
    EXPECT_TRUE(picker.moveDown());
    EXPECT_TRUE(picker.moveDown());
    EXPECT_TRUE(picker.moveDown());
    EXPECT_FALSE(picker.moveDown());
    EXPECT_EQ(picker.selectedItem()->title(), "Entry 3");

    ZQSpinnerPickerController large;
    large.setContentArray(items(12));
    large.reloadData();
    EXPECT_EQ(large.numberOfRows(), 39);
    for (int row = 0; row < 39; ++row)
        EXPECT_FALSE(large.isBlankRow(row));
    EXPECT_TRUE(large.moveUp()); // endless: from "All" to the last entry
    EXPECT_EQ(large.selectedItem()->title(), "Entry 12");
    EXPECT_EQ(large.selectedRow(), 13 + 12);
}

TEST(SpinnerPicker, ChoosingAllTellsOnlyTheAllSelectedCall)
{
    ZQSpinnerPickerController picker;
    Recorder recorder;
    picker.setDelegate(&recorder);
    picker.setContentArray(items(3));
    picker.setSelectionIndex(2);
    picker.reloadData();
    EXPECT_EQ(picker.selectedItem()->title(), "Entry 2");
    EXPECT_TRUE(picker.clickRow(7));
    EXPECT_EQ(recorder.all, 1);
    EXPECT_TRUE(recorder.chosen.empty());
    EXPECT_TRUE(picker.clickRow(1)); // the first copy: same entry, back in the middle copy
    EXPECT_EQ(picker.selectedRow(), 8);
    EXPECT_EQ(recorder.chosen, std::vector<QString>{"Entry 1"});
    EXPECT_FALSE(picker.clickRow(8));
    EXPECT_EQ(picker.allItem()->contentId(), "AllItemContentId");
}

} // namespace
