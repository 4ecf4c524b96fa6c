/*
 * Checks how table rows and the cells inside them settle their colours, and how hover and
 * selection reach the row views. The table tests show a real QTableView whose rows are backed by a
 * row view host and an item delegate, then scroll, select or move the pointer and read the result
 * from the host. The cell tests need no table: they hand a cell a row view directly, change the
 * selection, the playing flag or the background style, and compare the colours that come out.
 * Where several states compete, a parameter table lists one case for each outcome of the
 * precedence.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <QCursor>
#include <QHeaderView>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using qm::ui::rgb255;
using qm::ui::TableRowView;
using qm::ui::TableRowViewHost;

namespace {

// As text colours the two blues differ only in alpha: 0.6 stands for a cell in a selected row and
// 1.0 for a playing one, so a comparison can tell the two states apart.
const QColor kWhite60 = rgb255(255, 255, 255, 0.6);
const QColor kBlue60 = rgb255(40, 157, 253, 0.6);
const QColor kBlue100 = rgb255(40, 157, 253, 1.0);

// A table of `rows` song rows, 20 points each, shown in a window of its own.
class TableRowsTest : public qm::test::WidgetTest
{
protected:
    // Builds the table, model and host, so a test must call it before songRow or restPointerOver,
    // which dereference host. The pointer is parked first so that no row starts out hovered by a
    // position left from earlier.
    QTableView *shownTable(int rows)
    {
        parkPointer();
        table = make<QTableView>();
        model = new QStandardItemModel(rows, 2, table);
        for (int r = 0; r < rows; ++r) {
            auto *first = new QStandardItem(QString("song %1").arg(r));
            // The check box of column 0 is what a song row's recheckSelection changes. Column 1
            // gets no item, so model->item(r, 1) is null.
            first->setCheckable(true);
            model->setItem(r, 0, first);
        }
        table->setModel(model);
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(20);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // At 20 points a row, 205 points hold ten whole rows and part of an eleventh, which is
        // where the limit of 12 row views in the test of a long table comes from.
        table->resize(300, 205);
        // The host comes before the delegate, which takes it as an argument. The provider builds a
        // new row view for the row number it is asked for.
        host = new TableRowViewHost(table, [](int) { return std::make_shared<ZQSongsTableRowView>(); });
        table->setItemDelegate(new qm::ui::TableItemDelegate(host, table));
        EXPECT_TRUE(showAndWait(table));
        // Runs after the table is shown, when the viewport has its real size and the visible rows
        // can be worked out.
        host->retile();
        return table;
    }
    // Gives null when the host has no view for the row or when the view is of another class. Tests
    // dereference the result directly, so the row must be on screen and the provider must make
    // song rows.
    std::shared_ptr<ZQSongsTableRowView> songRow(int row)
    {
        return std::dynamic_pointer_cast<ZQSongsTableRowView>(host->rowViewAtRow(row));
    }
    // Rests the pointer over the middle of a row as it is placed now.
    void restPointerOver(int row)
    {
        restPointerAt(table->viewport(), host->rowViewAtRow(row)->frame().center());
    }

    // All three stay null until shownTable runs. The model is a child of the table and goes away
    // with it.
    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
    TableRowViewHost *host = nullptr;
};

TEST_F(TableRowsTest, ARowScrolledUnderTheRestingPointerLightsUpWithoutPointerMovement)
{
    shownTable(100);
    restPointerOver(2);
    ASSERT_TRUE(songRow(2)->isHovered());
    EXPECT_EQ(songRow(2)->layerBackgroundColor(), rgb255(40, 157, 253, 0.2));
    EXPECT_FALSE(songRow(3)->isHovered());

    // One row down: row 3 now lies where row 2 was, under the pointer that has not moved.
    const QPoint pointer = QCursor::pos();
    // The scroll bar counts rows here, not pixels, so adding 1 moves the content by one 20-point
    // row.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 1);
    // Rules out a pointer move as the cause of the hover change checked next.
    ASSERT_EQ(QCursor::pos(), pointer);
    EXPECT_TRUE(songRow(3)->isHovered());
    EXPECT_FALSE(songRow(2)->isHovered());
    EXPECT_EQ(songRow(2)->layerBackgroundColor(), QColor(Qt::transparent));

    // The pointer leaving the rows clears the tint.
    parkPointer();
    // The leave event is sent by hand, so the check doesn't depend on the platform producing one
    // after the pointer is parked.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(table->viewport(), &leave);
    EXPECT_FALSE(songRow(3)->isHovered());
}

TEST_F(TableRowsTest, PointerMovementMovesTheHoverFromRowToRow)
{
    shownTable(20);
    restPointerOver(1);
    EXPECT_TRUE(songRow(1)->isHovered());
    // Both rows are on screen and nothing scrolls in between, so the pointer move alone has to
    // clear row 1 and light row 4.
    restPointerOver(4);
    EXPECT_FALSE(songRow(1)->isHovered());
    EXPECT_TRUE(songRow(4)->isHovered());
    qm::test::renderToPng(table, "song-rows-hover");
}

TEST_F(TableRowsTest, OnlyRowsOnScreenHaveRowViews)
{
    shownTable(10000);
    EXPECT_LE(host->availableRowViewCount(), 12);
    // A jump of 5000 rows must drop the old views as well as make new ones. Row 5001 is then
    // second from the top and has a view, while row 2 has lost its own.
    table->verticalScrollBar()->setValue(5000);
    EXPECT_LE(host->availableRowViewCount(), 12);
    EXPECT_TRUE(host->rowViewAtRow(5001));
    EXPECT_FALSE(host->rowViewAtRow(2));
}

// Two states are kept apart here: isSelected follows the table's selection at once, while
// lastSelectionState and the check box change only when recheckSelection runs.
TEST_F(TableRowsTest, SelectionReachesTheRowViewsAndRecheckMakesTheFirstColumnFollow)
{
    shownTable(5);
    table->selectRow(2);
    // The same row view is held through both selections, so the later checks show that an existing
    // view is told when its row is deselected.
    auto row = songRow(2);
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(songRow(1)->isSelected());
    EXPECT_FALSE(row->lastSelectionState());
    row->recheckSelection();
    EXPECT_TRUE(row->lastSelectionState());
    EXPECT_EQ(model->item(2, 0)->checkState(), Qt::Checked);

    // Selecting row 3 replaces the selection of row 2 instead of adding to it.
    table->selectRow(3);
    EXPECT_FALSE(row->isSelected());
    row->recheckSelection();
    EXPECT_FALSE(row->lastSelectionState());
    EXPECT_EQ(model->item(2, 0)->checkState(), Qt::Unchecked);
}

TEST_F(TableRowsTest, RegularRowRecheckOnlyRecordsTheSelection)
{
    shownTable(5);
    // Views of song rows already exist at this point. Changing the provider has to replace them,
    // or the cast below gives null and the assertion stops the test.
    host->setProvider([](int) { return std::make_shared<ZQRegularTableRowView>(); });
    table->selectRow(1);
    auto row = std::dynamic_pointer_cast<ZQRegularTableRowView>(host->rowViewAtRow(1));
    ASSERT_TRUE(row);
    row->recheckSelection();
    EXPECT_TRUE(row->lastSelectionState());
    // The same call on a song row would have checked this item; a regular row leaves the model
    // alone.
    EXPECT_EQ(model->item(1, 0)->checkState(), Qt::Unchecked);
}

// Drawn over an opaque grey: what each row shows of hover and selection.
QColor drawnCentre(TableRowView &row)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(100, 100, 100));
    QPainter painter(&image);
    row.drawRect(painter, image.rect());
    painter.end();
    // (20, 10) is the middle of the 40 by 20 image, away from anything drawn at the edges.
    return image.pixelColor(20, 10);
}

TEST(TableRowViewDrawing, SelectionFillAndHoverTint)
{
    const QColor grey(100, 100, 100);
    ZQSongsTableRowView row;
    row.setSelected(true);
    EXPECT_EQ(drawnCentre(row), grey) << "the default clear selection colour draws nothing";
    row.setSelectionColor(rgb255(40, 157, 253));
    EXPECT_EQ(drawnCentre(row), rgb255(40, 157, 253));
    // Deselected before hovering, so that the tint is measured over the plain grey and not over
    // the selection fill.
    row.setSelected(false);
    row.mouseEntered();
    const QColor tinted = drawnCentre(row);
    EXPECT_NE(tinted, grey);
    // The tint is translucent: blue 253 at alpha 0.2 over grey 100 comes to about 0.2 * 253 + 0.8
    // * 100 = 131. Only the direction is compared, which leaves room for rounding in the blend.
    EXPECT_GT(tinted.blue(), grey.blue());
    row.mouseExited();
    EXPECT_EQ(drawnCentre(row), grey);
}

// ---- cell colours ----

enum class RowKind { None, Songs, Regular, Plain };

// None returns early, because there is no row to select; its selected argument is ignored.
std::shared_ptr<TableRowView> makeRow(RowKind kind, bool selected)
{
    std::shared_ptr<TableRowView> row;
    switch (kind) {
    case RowKind::None: return nullptr;
    case RowKind::Songs: row = std::make_shared<ZQSongsTableRowView>(); break;
    case RowKind::Regular: row = std::make_shared<ZQRegularTableRowView>(); break;
    case RowKind::Plain: row = std::make_shared<TableRowView>(); break;
    }
    row->setSelected(selected);
    return row;
}

// highlight is the colour of the marked substring, and descriptions applies to both the right and
// the centre text. The name becomes part of the test's name, so it must be unique within the table
// and hold only letters, digits or underscores.
struct CellColourCase
{
    const char *name;
    RowKind row;
    bool selected;
    bool playing;
    QColor text;
    QColor highlight;
    QColor descriptions;
};

class CellColours : public qm::test::WidgetTest, public ::testing::WithParamInterface<CellColourCase>
{
};

// The order of precedence is selected, then playing, then neither. A row counts as selected only
// if it is a song or regular row: a selected plain row that is playing gets the playing blue at
// 1.0, not the selected blue at 0.6.
TEST_P(CellColours, FirstMatchWins)
{
    const CellColourCase &c = GetParam();
    auto row = makeRow(c.row, c.selected);
    auto *cell = make<ZQCustomImageWithDescriptionsTextCellView>();
    cell->setRowView(row);
    cell->setPlaying(c.playing);
    // The style follows the selected flag even for plain rows, so those cases also show that an
    // emphasized background alone doesn't give the selected colours.
    cell->setBackgroundStyle(c.selected ? qm::ui::TableCellView::BackgroundStyleEmphasized
                                        : qm::ui::TableCellView::BackgroundStyleNormal);
    EXPECT_EQ(cell->textView()->textColor(), c.text);
    EXPECT_EQ(cell->textView()->subStringTextColor(), c.highlight);
    EXPECT_EQ(cell->rightTextView()->textColor(), c.descriptions);
    EXPECT_EQ(cell->centerTextView()->textColor(), c.descriptions);
}

// Text and highlight trade places: blue text comes with a white highlight, and white text with a
// blue one. The descriptions take the text colour in each case.
INSTANTIATE_TEST_SUITE_P(
    Table, CellColours,
    ::testing::Values(
        CellColourCase{"SelectedBeatsPlaying", RowKind::Songs, true, true, kBlue60, kWhite60, kBlue60},
        CellColourCase{"Selected", RowKind::Regular, true, false, kBlue60, kWhite60, kBlue60},
        CellColourCase{"Playing", RowKind::Songs, false, true, kBlue100, kWhite60, kBlue100},
        CellColourCase{"Neither", RowKind::Songs, false, false, kWhite60, kBlue100, kWhite60},
        CellColourCase{"SelectedInAForeignRowIsNotSelected", RowKind::Plain, true, false, kWhite60, kBlue100,
                       kWhite60},
        CellColourCase{"PlayingInAForeignSelectedRow", RowKind::Plain, true, true, kBlue100, kWhite60, kBlue100},
        CellColourCase{"NoRow", RowKind::None, false, true, kBlue100, kWhite60, kBlue100}),
    [](const auto &info) { return std::string(info.param.name); });

class CellViewsTest : public qm::test::WidgetTest
{
};

TEST_F(CellViewsTest, OwnerColoursReplaceTheDefaultsAndPlayingRecoloursOnlyOnChange)
{
    auto *cell = make<ZQCustomImageTextCellView>();
    auto row = makeRow(RowKind::Songs, false);
    cell->setRowView(row);
    // Despite its name, this colour is the one used while playing: green appears after
    // setPlaying(true), and a selected row still gives kBlue60 at the end.
    cell->setSelectedTextColor(Qt::green);
    cell->textView()->setTextColor(Qt::red);
    // The cell is already not playing, so this call changes nothing and the red set directly on
    // the text view survives.
    cell->setPlaying(false);
    EXPECT_EQ(cell->textView()->textColor(), QColor(Qt::red)) << "an unchanged value does not recolour";
    cell->setPlaying(true);
    EXPECT_EQ(cell->textView()->textColor(), QColor(Qt::green));
    // The row's selection shows at the next background-style change or redraw.
    row->setSelected(true);
    cell->setBackgroundStyle(qm::ui::TableCellView::BackgroundStyleEmphasized);
    EXPECT_EQ(cell->textView()->textColor(), kBlue60);
}

struct SearchCellCase
{
    const char *name;
    RowKind row;
    bool selected;
    bool playing;
    bool header;
    QColor text;
};

class SearchCellColours : public qm::test::WidgetTest, public ::testing::WithParamInterface<SearchCellCase>
{
};

// Only a regular row can make this cell selected, unlike the cells above, which accept song rows
// too. A section header is never selected, whatever its row says.
TEST_P(SearchCellColours, TitleAndArtistTakeOneColour)
{
    const SearchCellCase &c = GetParam();
    auto *cell = make<ZQUniversalSearchCellView>();
    auto row = makeRow(c.row, c.selected);
    cell->setRowView(row);
    cell->setSectionHeaderCell(c.header);
    cell->setPlaying(c.playing);
    // Called after the row, the header flag and the playing flag are all set, so the colours
    // compared below reflect the three together.
    cell->changeTextColor();
    EXPECT_EQ(cell->isSelected(), c.selected && !c.header && c.row == RowKind::Regular);
    // A label draws its text in the palette's WindowText role, so that is where the colour is
    // read.
    EXPECT_EQ(cell->songTitle()->palette().color(QPalette::WindowText), c.text);
    EXPECT_EQ(cell->songArtist()->palette().color(QPalette::WindowText), c.text);
}

// The first two cases set several flags at once to fix the order: a header stays white although it
// is selected and playing, and selection beats playing.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchCellColours,
    ::testing::Values(SearchCellCase{"HeaderInSelectedRow", RowKind::Regular, true, true, true, kWhite60},
                      SearchCellCase{"Selected", RowKind::Regular, true, true, false, kBlue60},
                      SearchCellCase{"SelectedSongRowIsNotARegularRow", RowKind::Songs, true, false, false,
                                     kWhite60},
                      SearchCellCase{"Playing", RowKind::Regular, false, true, false, kBlue100},
                      SearchCellCase{"Neither", RowKind::Regular, false, false, false, kWhite60}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CellViewsTest, CellsFromTheirInterfaceFilesHaveTheirOutlets)
{
    auto *alarm = make<ZQAlarmCellView>();
    EXPECT_TRUE(alarm->speakerName() && alarm->alarmTime() && alarm->saturday() && alarm->selectAlarm() &&
                alarm->enableButton());
    auto *described = make<ZQCustomImageWithDescriptionsTextCellView>();
    EXPECT_TRUE(described->imageView() && described->textView() && described->attributedImageView());
    // An assertion rather than an expectation, because optionsButton is dereferenced on the next
    // line.
    ASSERT_TRUE(described->optionsButton() && described->actionButton());
    EXPECT_TRUE(described->optionsButton()->isHidden()) << "the owner shows the buttons it uses";
    auto *search = make<ZQUniversalSearchCellView>();
    EXPECT_TRUE(search->sourceImageView() && search->backButton());
    EXPECT_EQ(search->songTitle()->font().pointSizeF(), 12);
    search->resize(300, 33);
    search->songTitle()->setText(QString(200, u'x'));
    // The cell is not shown here, so the layout is run by hand to give the title its width before
    // the shortened text is read. 200 letters can't fit in a cell 300 points wide.
    search->layout()->activate();
    auto *title = qobject_cast<ZQTailTruncatingLabel *>(search->songTitle());
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << "long titles are cut at the tail";
    EXPECT_FALSE(search->isSectionHeaderCell());
}

TEST_F(CellViewsTest, SearchCellBackButtonTellsTheDelegate)
{
    struct Delegate : ZQUniversalSearchCellViewDelegate
    {
        int backs = 0;
        void backActionClicked() override { ++backs; }
    } delegate;
    auto *cell = make<ZQUniversalSearchCellView>();
    // With no delegate set, the click must simply do nothing. The final count of 1 comes from the
    // second click alone.
    cell->backButtonClicked();
    cell->setDelegate(&delegate);
    cell->backButton()->click();
    EXPECT_EQ(delegate.backs, 1);
}

TEST_F(CellViewsTest, MusicItemTextCellCentresTallBoundsAndOnlyInsetsLowOnes)
{
    ZQMusicItemTextCell cell("Song");
    EXPECT_EQ(cell.textColor(), rgb255(41, 41, 41));
    EXPECT_EQ(cell.font().pointSizeF(), 13);
    EXPECT_FALSE(cell.highlightColorWithFrame(QRectF(0, 0, 100, 30)).isValid());
    // Measured from the cell's own font, since the height differs between platforms.
    const qreal textHeight = QFontMetricsF(cell.font()).height();

    // The bounds are 20 taller than the text, so half of that, 10, goes above it. The left edge
    // moves in by 5 and the width shrinks by the same 5, which keeps the right edge at 110.
    const QRectF tall = cell.drawingRectForBounds(QRectF(10, 0, 100, textHeight + 20));
    EXPECT_NEAR(tall.y(), 10, 0.01);
    EXPECT_NEAR(tall.height(), textHeight, 0.01);
    EXPECT_EQ(tall.x(), 15);
    EXPECT_EQ(tall.width(), 95);

    // Here the bounds are 4 shorter than the text. Centring would move the top up to 1, so the
    // vertical position and height stay as given and only the left inset applies.
    const QRectF low = cell.drawingRectForBounds(QRectF(10, 3, 100, textHeight - 4));
    EXPECT_EQ(low.y(), 3);
    EXPECT_EQ(low.height(), textHeight - 4);
    EXPECT_EQ(low.x(), 15);
}

// The colour is worked out during drawWithFrame, so each change is followed by a draw before
// textColor is read. Unlike the image cells, this one accepts the selection of a plain row, and
// selection beats playing.
TEST_F(CellViewsTest, MusicItemTextCellColourFollowsRowAndPlaying)
{
    ZQMusicItemTextCell cell("Song");
    QImage image(100, 30, QImage::Format_ARGB32);
    QPainter painter(&image);
    auto row = makeRow(RowKind::Plain, true);
    cell.setPlaying(true);
    cell.drawWithFrame(painter, image.rect());
    EXPECT_EQ(cell.textColor(), rgb255(50, 123, 232)) << "without a row the cell is not selected";
    cell.setRowView(row);
    cell.drawWithFrame(painter, image.rect());
    EXPECT_EQ(cell.textColor(), QColor(Qt::white));
    row->setSelected(false);
    cell.setPlaying(false);
    cell.drawWithFrame(painter, image.rect());
    EXPECT_EQ(cell.textColor(), rgb255(41, 41, 41));
}

TEST_F(CellViewsTest, RowsMadeFromAnInterfaceFileShowTheirTitleInTheCell)
{
    ZQCustomTableRowView more("ZQCustomImageTextCellView");
    ASSERT_TRUE(more.cell());
    more.setTextColor(kWhite60);
    more.setSelectionColor(kBlue100);
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    more.setTitle(">> More", icon);
    EXPECT_EQ(more.title(), ">> More");
    EXPECT_EQ(more.cell()->textView()->text(), ">> More");
    EXPECT_FALSE(more.cell()->imageView()->pixmap().isNull());
    EXPECT_EQ(more.textColor(), kWhite60);

    ZQTextTableRowView text("ZQCustomImageWithDescriptionsTextCellView");
    ASSERT_TRUE(text.cell());
    text.setTitle("Title");
    EXPECT_EQ(text.cell()->textView()->text(), "Title");

    // An unknown interface name leaves the row without a cell. setTitle must cope with that and
    // still store the title.
    ZQTextTableRowView none("NoSuchInterfaceFile");
    EXPECT_FALSE(none.cell());
    none.setTitle("kept");
    EXPECT_EQ(none.title(), "kept");
}

TEST_F(TableRowsTest, TheDelegateDrawsCellViewsInTheirRowsState)
{
    shownTable(6);
    // Only row 1 gets a visible selection colour; the default one is clear and would leave nothing
    // to find in the picture.
    host->setProvider([](int row) {
        auto view = std::make_shared<ZQSongsTableRowView>();
        if (row == 1)
            view->setSelectionColor(Qt::red);
        return view;
    });
    std::vector<ZQCustomImageTextCellView *> cells;
    for (int r = 0; r < 6; ++r) {
        cells.push_back(make<ZQCustomImageTextCellView>());
        cells.back()->textView()->setText(QString("row %1").arg(r));
        // Row 1 is both playing and selected and row 2 is only playing, so the two must end in
        // different blues.
        cells.back()->setPlaying(r == 1 || r == 2);
    }
    auto *delegate = new qm::ui::TableItemDelegate(host, table);
    // Returning null for column 1 leaves that column without a cell view, which lets the row's
    // fill be sampled there.
    delegate->setCellViewProvider([&](int column, int row) -> QWidget * { return column == 0 ? cells[row] : nullptr; });
    table->setItemDelegate(delegate);
    table->selectRow(1);
    // Drawing is what passes each row's state to its cell, so the text colours are read only after
    // this.
    const QImage shot = qm::test::renderImage(table);
    // The selected row's fill shows in its second column; each cell took its row's state.
    const QRect second = table->visualRect(model->index(1, 1));
    // visualRect answers in viewport coordinates while the picture covers the whole table, hence
    // the mapping.
    EXPECT_EQ(shot.pixelColor(table->viewport()->mapTo(table, second.center())), QColor(Qt::red));
    EXPECT_EQ(cells[0]->textView()->textColor(), kWhite60);
    EXPECT_EQ(cells[1]->textView()->textColor(), kBlue60);
    EXPECT_EQ(cells[2]->textView()->textColor(), kBlue100);
    qm::test::renderToPng(table, "song-rows-cells");

    // A live cell view over row 3 is left to draw itself; its row still shows behind it.
    QList<int> asked;
    delegate->setCellViewProvider([&](int column, int row) -> QWidget * {
        if (column != 0)
            return nullptr;
        asked << row;
        return cells[row];
    });
    auto *live = new ZQCustomImageTextCellView;
    live->setTextAnimation(true);
    // The table takes ownership of the widget, which is why it is created with plain new.
    table->setIndexWidget(model->index(3, 0), live);
    qm::test::renderImage(table);
    EXPECT_FALSE(asked.contains(3));
    // Shows that the delegate did draw this time; otherwise the absence of row 3 would prove
    // nothing.
    EXPECT_TRUE(asked.contains(2));
}

} // namespace
