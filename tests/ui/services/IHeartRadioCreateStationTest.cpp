// iHeartRadio's create-station page before its Discover tab lands: the page made by name from the
// application's class table over the fake's iHeartRadio source; search, cancel, the columns and
// play of the ticked rows, commands decoded on the fake's side; a render of its rows.

#include "ui/services/ServiceFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/services/ZQiHeartRadioCreateStationItemViewController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"


namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;

// Builds the page through the class table, fills it from the speaker's iHeartRadio source and
// shows it in a window, so the test starts with three rows in place.
class IHeartRadioCreateStationTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // checked here before the speaker is used.
        if (HasFatalFailure())
            return;
        iheart = serviceSourceOf(speaker, ZQSourceIDiHeart);
        ASSERT_TRUE(iheart);
        registerShellClasses(classes);
        std::unique_ptr<ZQShellComponent> made =
            createShellComponent(classes, QStringLiteral("ZQiHeartRadioCreateStationItemViewController"));
        auto *typed = dynamic_cast<ZQiHeartRadioCreateStationItemViewController *>(made.get());
        ASSERT_TRUE(typed) << "registered by name";
        // Ownership moves to the shared pointer only after the cast has succeeded. If the
        // assertion above returns early, the unique pointer still deletes the component.
        made.release();
        page.reset(typed);
        QList<std::shared_ptr<ZQMusicItem>> items;
        // The ids are out of order on purpose and tell number order from text order: as numbers 2
        // comes before 10, as text "10" comes before "2".
        for (const QString &id : {QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("7")}) {
            auto item = qm::test::serviceItem(QStringLiteral("Station ") + id, QStringLiteral("5"), QStringLiteral("iHeartRadio"));
            item->setContentId(id);
            item->setAlbum(QStringLiteral("Album ") + id);
            item->setArtist(QStringLiteral("Artist ") + id);
            items << item;
        }
        iheart->setCurrentRadioList(items);
        page->setSource(iheart);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
        window = fillingWindow(page->view(), QSize(760, 400));
        ASSERT_TRUE(showAndWait(window));
        processEvents();
    }
    void TearDown() override
    {
        // The window holds the page's view as a child. Taking it out first lets the page go
        // without the window still pointing at its view.
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        ServiceSpeakerTest::TearDown();
    }

    ZQShellClassRegistry classes;
    std::shared_ptr<ZQCPMSource> iheart;
    std::shared_ptr<ZQiHeartRadioCreateStationItemViewController> page;
    QWidget *window = nullptr;
};

// Rows 0 and 1 carry the ids 10 and 2, so the play command must reverse the order in which they
// were ticked.
TEST_F(IHeartRadioCreateStationTest, SearchesWithCountZeroAndPlaysTheTickedRowsInContentIdOrder)
{
    ZQSectionedTableView *table = page->contentTable();
    ASSERT_TRUE(table);
    QStringList columns;
    for (int i = 0; i < table->numberOfColumns(); ++i)
        columns << table->tableColumn(i)->identifier();
    EXPECT_EQ(columns, (QStringList{"Checkbox", "AlbumArt", "Song", "Album", "No.", "Artist"}));
    EXPECT_EQ(table->numberOfRows(), 3);

    page->didSearchWithText(QString());
    // Queued work is run first, otherwise a search still waiting to be sent would pass as none.
    drainQueues();
    EXPECT_EQ(sentCount("SearchQuery"), 0) << "an empty search sends nothing";
    page->didSearchWithText(QStringLiteral("rock"));
    EXPECT_EQ(lastValues("SearchQuery"), (QStringList{"rock", "0", "0"}));

    // Ticked 10, then 2: played as 2, 10; cancelling the search keeps the ticks and the list.
    page->selectItem(0);
    page->selectItem(1);
    page->didCancelSearch();
    EXPECT_EQ(page->selectedItems().size(), 2);
    EXPECT_EQ(table->numberOfRows(), 3);
    page->didClickPlay();
    ASSERT_TRUE(waitSent(fake(), "SetPlaySelectItems"));
    // Sorted by number the ticked rows give 2, then 10, whereas tick order or text order would
    // give 10 first. The closing tag in the pattern pins 10 as the last item, so the unticked 7
    // cannot follow it.
    EXPECT_NE(sent(fake(), "SetPlaySelectItems").last().text.indexOf(QStringLiteral("<item>2</item><item>10</item></p>")), -1);
    qm::test::renderToPng(window, QStringLiteral("iheartradio_create_station"));
}

} // namespace
