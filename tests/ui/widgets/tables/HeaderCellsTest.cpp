/*
 * Checks how table header cells and checkbox cells paint themselves, by drawing them into small
 * images and probing single pixels. Backgrounds, arrows and box states each get their own plain
 * colour, so a pixel's colour tells which image the cell chose and where it put it. Most cells are
 * drawn directly with a painter; one test goes through a real table, to see that its header uses
 * the cells of its columns.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"

#include <QHeaderView>

#include <QPainter>

namespace {

QImage solid(QColor color)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The cell drawn into a 100 × 24 header.
QImage drawn(ZQTableHeaderCell &cell, int width = 100)
{
    QImage image(width, 24, QImage::Format_ARGB32);
    // White is not among the colours given to the cells, so a white pixel means that nothing was
    // drawn there.
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.drawWithFrame(painter, QRectF(0, 0, width, 24), nullptr);
    return image;
}

class HeaderCellsTest : public qm::test::WidgetTest
{
};

// One sort state and the colour expected where the arrow would be.
struct ArrowCase
{
    unsigned priority;
    bool ascending;
    QColor arrow; // invalid: no arrow, the header image shows
};

TEST_F(HeaderCellsTest, SortArrowOnlyForPriorityZero)
{
    const ArrowCase cases[] = {
        {0, true, Qt::red},   // ascending: the sort-down image
        {0, false, Qt::green}, // descending: the sort-up image
        {1, true, QColor()},
        {1, false, QColor()},
        {2, true, QColor()},
    };
    for (const ArrowCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "priority " << c.priority << " ascending " << c.ascending);
        ZQDefaultTableHeaderCell cell(QStringLiteral("Song"));
        cell.setTableHeaderImage(solid(Qt::blue));
        cell.setSortDownImage(solid(Qt::red));
        cell.setSortUpImage(solid(Qt::green));
        cell.setSortAscending(c.ascending, c.priority);
        const QImage image = drawn(cell);
        // The arrow square: 10 points wide, 5 points from the right edge, centred vertically.
        const QColor probe = image.pixelColor(90, 12);
        // The square covers x 85 to 94 and y 7 to 16 in a header of 100 by 24, so (90, 12) is
        // inside it; x 80, checked next, is left of it and must show the header image.
        EXPECT_EQ(probe, c.arrow.isValid() ? c.arrow : QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(80, 12), QColor(Qt::blue));
    }
}

TEST_F(HeaderCellsTest, MusicItemsHeaderViewDrawsTheColumnsCells)
{
    auto *table = make<ZQMusicItemsTableView>();
    table->resize(300, 150);
    table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 100);
    table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 100);
    for (int i = 0; i < 2; ++i) {
        // The cast yields null if the table made another kind of header cell for its column, and
        // the check below then stops the test.
        auto cell = std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(table->tableColumn(i)->headerCell());
        ASSERT_NE(cell, nullptr);
        cell->setTableHeaderImage(solid(Qt::blue));
        cell->setSortDownImage(solid(Qt::red));
        // Both columns are ascending and have the same arrow image; the priority alone decides
        // that the first shows it and the second does not.
        cell->setSortAscending(true, i == 0 ? 0 : 1);
    }
    ASSERT_TRUE(showAndWait(table));
    QHeaderView *header = table->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int middle = header->height() / 2;
    EXPECT_EQ(image.pixelColor(90, middle), QColor(Qt::red));
    // The second column starts at x 100, so 190 is the same spot in it as 90 is in the first.
    EXPECT_EQ(image.pixelColor(190, middle), QColor(Qt::blue));
}

TEST_F(HeaderCellsTest, DefaultsAndTheImagesByName)
{
    ZQDefaultTableHeaderCell cell(QStringLiteral("Artist"));
    EXPECT_TRUE(cell.ascending());
    // A new cell has priority 1, so it shows no arrow until it is made the first sort key with
    // priority 0.
    EXPECT_EQ(cell.priority(), 1u);
    EXPECT_EQ(cell.textColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    for (const QImage &image : {cell.tableHeaderImage(), cell.sortUpImage(), cell.sortDownImage()})
        EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(cell.separatorLineImage().isNull());

    // The real sort-down arrow is drawn for priority 0 ascending.
    cell.setTableHeaderImage(solid(Qt::black));
    cell.setSortAscending(true, 0);
    const QImage image = drawn(cell);
    QImage arrow = cell.sortDownImage().scaled(10, 10).convertToFormat(QImage::Format_ARGB32);
    int matching = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Pixels that are partly transparent are mixed with the black header and would not
            // equal the source, so the comparison is limited to opaque ones.
            if (qAlpha(arrow.pixel(x, y)) == 255)
                matching += image.pixelColor(85 + x, 7 + y) == arrow.pixelColor(x, y);
        }
    }
    // Asks for more than 10 equal pixels of the 100 and not for all, which leaves room for small
    // differences in scaling.
    EXPECT_GT(matching, 10);
}

TEST_F(HeaderCellsTest, TitledHeaderLeavesAOnePointGap)
{
    ZQDefaultTableHeaderCell titled(QStringLiteral("Song"));
    titled.setTableHeaderImage(solid(Qt::blue));
    // With a title, the last column of pixels, x 99, gets a dark colour of its own and the header
    // image ends at 98. Without a title the image runs to the edge.
    EXPECT_EQ(drawn(titled).pixelColor(99, 2), QColor(33, 34, 35));
    EXPECT_EQ(drawn(titled).pixelColor(98, 2), QColor(Qt::blue));
    ZQDefaultTableHeaderCell untitled;
    untitled.setTableHeaderImage(solid(Qt::blue));
    EXPECT_EQ(drawn(untitled).pixelColor(99, 2), QColor(Qt::blue));
}

TEST_F(HeaderCellsTest, CheckboxShowsTheSelectedImageWhenOnOrMixed)
{
    const std::pair<Qt::CheckState, QColor> cases[] = {
        {Qt::Unchecked, Qt::red}, {Qt::Checked, Qt::green}, {Qt::PartiallyChecked, Qt::green}};
    for (const auto &[state, colour] : cases) {
        SCOPED_TRACE(int(state));
        ZQCheckboxCell row;
        ZQHeaderCheckboxCell header;
        // Both kinds of cell are set up through the base class, so they get equal images and
        // states and differ only in how they place the box.
        for (ZQCheckboxCell *cell : {static_cast<ZQCheckboxCell *>(&row), static_cast<ZQCheckboxCell *>(&header)}) {
            cell->setImage(solid(Qt::red));
            cell->setAlternateImage(solid(Qt::green));
            cell->setState(state);
        }
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The 10-point box sits 5 from the left and is centred in height: (30 - 10) / 2 = 10.
        row.drawImage(painter, QRectF(0, 0, 40, 30));       // x 5…14, y 10…19
        // Shifted by 20 so that the two boxes do not overlap. The same 5 points would give x 25;
        // the header's box begins one further right, which is why 25 must be white and 26
        // coloured.
        header.drawImage(painter, QRectF(0, 0, 40, 30).translated(20, 0)); // x 26…35
        painter.end();
        EXPECT_EQ(image.pixelColor(5, 10), colour);
        EXPECT_EQ(image.pixelColor(14, 19), colour);
        EXPECT_EQ(image.pixelColor(4, 10), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(26, 15), colour);
        EXPECT_EQ(image.pixelColor(25, 15), QColor(Qt::white));
    }
    // Row values as states.
    EXPECT_EQ(ZQCheckboxCell::checkStateFromValue(true), Qt::Checked);
    // -1 stands for the mixed state, beside true for on and 0 for off.
    EXPECT_EQ(ZQCheckboxCell::checkStateFromValue(-1), Qt::PartiallyChecked);
    EXPECT_EQ(ZQCheckboxCell::checkStateFromValue(0), Qt::Unchecked);
    EXPECT_EQ(ZQCheckboxCell::checkStateFromValue(QVariant::fromValue(Qt::Checked)), Qt::Checked);
    EXPECT_FALSE(ZQCheckboxCell().image().isNull());
    EXPECT_FALSE(ZQCheckboxCell().alternateImage().isNull());
}

TEST_F(HeaderCellsTest, CheckboxHeaderDrawsTheSelectAllBox)
{
    ZQCheckboxTableHeaderCell cell;
    EXPECT_TRUE(cell.title().isEmpty());
    cell.setTableHeaderImage(solid(Qt::blue));
    cell.buttonCell()->setImage(solid(Qt::red));
    cell.buttonCell()->setAlternateImage(solid(Qt::green));
    EXPECT_EQ(drawn(cell).pixelColor(8, 12), QColor(Qt::red));
    cell.setNextState();
    EXPECT_EQ(cell.checkedState(), Qt::Checked);
    EXPECT_EQ(drawn(cell).pixelColor(8, 12), QColor(Qt::green));
    // x 30 is outside the box, so the header image must still show there.
    EXPECT_EQ(drawn(cell).pixelColor(30, 12), QColor(Qt::blue));
    cell.setNextState();
    // Two steps lead from unchecked to checked and back, with no stop at the mixed state.
    EXPECT_EQ(cell.checkedState(), Qt::Unchecked);
}

TEST_F(HeaderCellsTest, PlaylistHeaderTextColour)
{
    ZQPlaylistTableHeaderCell cell(QStringLiteral("Playlist"));
    // Differs from the translucent white that the default header cell starts with.
    EXPECT_EQ(cell.textColor(), QColor(41, 41, 41));
    cell.setTextColor(Qt::red);
    EXPECT_EQ(cell.textColor(), QColor(Qt::red));
    EXPECT_FALSE(cell.tableHeaderImage().isNull());
    cell.setTableHeaderImage(solid(Qt::blue));
    // An image set by the caller takes the place of the one the cell was created with.
    EXPECT_EQ(drawn(cell).pixelColor(2, 2), QColor(Qt::blue));
}

} // namespace
