/*
 * Checks the arithmetic that turns table rows into section headers, items and a footer, and item
 * indexes back into rows. It needs no widget: a mapping is built from the item count of each
 * section and two switches, and then asked about rows. The table of layouts covers valid rows in
 * both directions, while the separate tests cover row 0, rows outside the table and a footer
 * switched on later.
 */
#include "ui/widgets/tables/ZQSectionedRowMapping.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// A layout written row by row: "H<n>" the header of section n, "I<n>" the item with index n,
// "F<n>" the footer whose corrected row is n.
struct MappingCase
{
    const char *name;
    // Items per section, without the header rows; a section with 0 items still takes up a row for
    // its header.
    std::vector<int> counts;
    bool sectioned;
    bool footer;
    // The expected rows from top to bottom, separated by spaces, in the notation described above.
    const char *rows;
};

class SectionedRowMappingTest : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(SectionedRowMappingTest, RowsMapToHeadersItemsAndFooterAndBack)
{
    const MappingCase &c = GetParam();
    const ZQSectionedRowMapping mapping(c.counts, c.sectioned, c.footer);
    const QStringList rows = QString::fromLatin1(c.rows).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The loop below reads the expected list by row, so the test must stop here if the lengths
    // differ.
    ASSERT_EQ(mapping.numberOfRows(), rows.size());
    for (int row = 0; row < int(rows.size()); ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QChar kind = rows[row].at(0);
        const int number = rows[row].mid(1).toInt();
        const ZQSectionedRowInfo info = mapping.mapRow(row);
        EXPECT_EQ(mapping.isGroupRow(row), kind == QLatin1Char('H'));
        EXPECT_EQ(mapping.isFooterRow(row), kind == QLatin1Char('F'));
        EXPECT_EQ(info.isFooter, kind == QLatin1Char('F'));
        if (kind == QLatin1Char('I')) {
            EXPECT_EQ(mapping.correctedRow(row), number);
            // The two directions must undo each other for an item row: in the first layout row 5
            // gives item 3, and item 3 gives row 5.
            EXPECT_EQ(mapping.actualRow(number), row);
            EXPECT_FALSE(info.isHeader);
        } else if (kind == QLatin1Char('F')) {
            // The footer's corrected row is one past the last item, which is the item count: 5 for
            // sections of 3 and 2.
            EXPECT_EQ(info.correctedRow, number);
            EXPECT_FALSE(info.isHeader);
        } else {
            EXPECT_EQ(mapping.headerSectionOfRow(row), number);
            if (row > 0) { // row 0 is left to the callers
                EXPECT_TRUE(info.isHeader);
                EXPECT_EQ(info.sectionNumber, number);
            }
        }
    }
}

// The first layout has 2 headers, 5 items and a footer, 8 rows in all. Row 5 has two headers above
// it, so it is item 5 - 2 = 3. Without sections nothing is subtracted, and with no items the
// footer is row 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SectionedRowMappingTest,
    ::testing::Values(MappingCase{"ThreeAndTwoWithFooter", {3, 2}, true, true, "H0 I0 I1 I2 H1 I3 I4 F5"},
                      MappingCase{"EmptySectionKeepsItsHeader", {0, 2}, true, false, "H0 H1 I0 I1"},
                      MappingCase{"EmptyLastSectionBeforeFooter", {2, 0}, true, true, "H0 I0 I1 H1 F2"},
                      MappingCase{"ThreeSectionsMiddleEmpty", {1, 0, 2}, true, false, "H0 I0 H1 H2 I1 I2"},
                      MappingCase{"OneSection", {3}, true, false, "H0 I0 I1 I2"},
                      MappingCase{"OneSectionWithFooter", {2}, true, true, "H0 I0 I1 F2"},
                      MappingCase{"UnsectionedWithFooter", {4}, false, true, "I0 I1 I2 I3 F4"},
                      MappingCase{"UnsectionedWithoutItems", {0}, false, true, "F0"},
                      MappingCase{"SectionedWithoutSections", {}, true, true, "F0"}),
    [](const testing::TestParamInfo<MappingCase> &info) { return std::string(info.param.name); });

TEST(SectionedRowMapping, RowsOutsideTheTableAndRowZeroMapUnchanged)
{
    // Two headers and five items make 7 rows, so 0 to 6 are valid and 7 is the first row outside.
    const ZQSectionedRowMapping mapping({3, 2}, true, false);
    ASSERT_EQ(mapping.numberOfRows(), 7);
    // Row 0: the first header, which the mapping itself reads as the item before item 0.
    EXPECT_EQ(mapping.mapRow(0).correctedRow, -1);
    // correctedRow treats row 0 differently from mapRow: it returns the row as it came, 0 and not
    // -1.
    EXPECT_EQ(mapping.correctedRow(0), 0);
    EXPECT_EQ(mapping.correctedRow(-1), -1);
    for (int outside : {-1, -5, 7, 8, 100}) {
        SCOPED_TRACE(outside);
        const ZQSectionedRowInfo info = mapping.mapRow(outside);
        EXPECT_FALSE(info.isHeader);
        EXPECT_FALSE(info.isFooter);
        EXPECT_EQ(info.sectionNumber, 0);
        // Callers get the row back untouched, with neither flag set and section 0, so section 0
        // alone does not show that a row is valid.
        EXPECT_EQ(info.correctedRow, outside);
        EXPECT_FALSE(mapping.isGroupRow(outside));
    }
    // Item indexes beyond the content come back unchanged.
    EXPECT_EQ(mapping.actualRow(5), 5);
    // The items are 0 to 4, so 5 just above is the first index beyond them; far larger and
    // negative indexes behave the same.
    EXPECT_EQ(mapping.actualRow(99), 99);
    EXPECT_EQ(mapping.actualRow(-1), -1);
}

TEST(SectionedRowMapping, FooterFollowsTheSettingAndUnsectionedHasNoGroupRow)
{
    // Two headers and four items: row 5 is the last item until the footer is switched on, which
    // then becomes row 6 with corrected row 4.
    ZQSectionedRowMapping mapping({2, 2}, true, false);
    EXPECT_EQ(mapping.numberOfRows(), 6);
    EXPECT_FALSE(mapping.isFooterRow(5));
    mapping.setHasFooter(true);
    EXPECT_EQ(mapping.numberOfRows(), 7);
    EXPECT_TRUE(mapping.isFooterRow(6));
    EXPECT_EQ(mapping.mapRow(6).correctedRow, 4);

    // Five items and a footer. None of the 6 rows is a group row, not even row 0, which would be a
    // header in a sectioned table.
    const ZQSectionedRowMapping flat({5}, false, true);
    for (int row = 0; row < flat.numberOfRows(); ++row)
        EXPECT_FALSE(flat.isGroupRow(row)) << row;
    EXPECT_EQ(flat.actualRow(3), 3);
}

} // namespace
