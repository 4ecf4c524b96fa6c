// A search in the application's own main window, as the user gives it: typed into the speaker
// bar's field, then Return. The speaker is asked once per category, and the results page shows
// its tab titles, section headers and messages whole.

#include "ui/shell/LibraryWindowFixture.h"

#include "model/content/ZQGlobalSearchManager.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQGlobalSearchController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/ZQSearchField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {

using qm::test::pumpMainQueue;

class MainWindowSearchTest : public qm::test::LibraryWindowTest
{
protected:
    MainWindowSearchTest() { ZQGlobalSearchManager::sharedInstance() = ZQGlobalSearchManager(); }
    ~MainWindowSearchTest() override { ZQGlobalSearchManager::sharedInstance() = ZQGlobalSearchManager(); }

    QStringList sentTypes(const QString &command)
    {
        QStringList out;
        for (const auto &request : fakeOf(speaker).requests())
            if (auto sent = qm::test::parseSentCommand(QString::fromStdString(request.text)); sent && sent->name == command)
                out << sent->value(QStringLiteral("type"));
        return out;
    }
    // Lets every request a search schedules come due, then waits until the speaker has all that
    // was sent: a command sent after them reaches it after them.
    void letRequestsGo()
    {
        for (int i = 0; i < 20; ++i) {
            clock.advance(std::chrono::seconds(1));
            settleWindow();
        }
        const int marks = named("GetSpkName") + 1;
        speaker->performActionWithData(QStringLiteral("UIC?cmd=<name>GetSpkName</name>"));
        ASSERT_TRUE(qm::test::pumpUntil([&] { return named("GetSpkName") >= marks; })) << "the speaker never got the mark";
        settleWindow();
    }
    int named(const std::string &name)
    {
        int n = 0;
        for (const auto &request : fakeOf(speaker).requests())
            n += request.name == name ? 1 : 0;
        return n;
    }
    QWidget *resultsPage() const
    {
        return controller().globallistViewController() ? controller().globallistViewController()->view() : nullptr;
    }
    // Texts of the page that are drawn cut: a label or button narrower than its text.
    QStringList cutTexts(QWidget *page) const
    {
        QStringList cut;
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty()
                && button->fontMetrics().horizontalAdvance(button->text()) > button->contentsRect().width())
                cut << button->text();
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap()
                && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                cut << label->text();
        return cut;
    }
};

TEST_F(MainWindowSearchTest, ASearchAsksEachCategoryOnceAndItsPageShowsWhole)
{
    window->resize(1200, 760);
    settleWindow();
    auto *field = window->findChild<ZQSearchField *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("harbour"));
    QTest::keyClick(field, Qt::Key_Return);
    settleWindow();
    letRequestsGo();
    EXPECT_EQ(sentTypes(QStringLiteral("GlobalSearch")), (QStringList{"song", "album", "artist", "station"}));
    EXPECT_EQ(sentTypes(QStringLiteral("SearchUniversalQuery")).size(), 1);
    // Focus leaving the field ends no search and starts none.
    window->setFocus();
    settleWindow();
    letRequestsGo();
    EXPECT_EQ(sentTypes(QStringLiteral("GlobalSearch")).size(), 4);

    // A service answers.
    auto station = std::make_shared<ZQMusicItem>();
    station->setTitle(QStringLiteral("Harbour Radio"));
    station->setArtist(QStringLiteral("Coastal stations"));
    station->setCpname(QStringLiteral("TuneIn"));
    ZQGlobalSearchManager::sharedInstance().globalSearchCPResultDict()[QStringLiteral("song")][QStringLiteral("TuneIn")] = {station};
    qm::NotificationCenter::defaultCenter().post(QString(kGlobalSearchResultDidChangeNotification));
    settleWindow();
    QWidget *page = resultsPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isVisible()) << "the results page is not shown";
    qm::test::renderToPng(window, QStringLiteral("main-window-1200x760-search-results"));
    EXPECT_EQ(cutTexts(page).join(QStringLiteral("; ")).toStdString(), "");
    // Each row, header or result, as the table draws it at its width: its texts whole.
    auto *results = dynamic_cast<ZQGlobalSearchController *>(controller().globallistViewController());
    ASSERT_TRUE(results);
    ASSERT_EQ(results->listArray().size(), 2) << "no TuneIn header and station";
    QWidget *rows = results->searchListTableView()->viewport();
    for (int row = 0; row < int(results->listArray().size()); ++row) {
        ZQUniversalSearchCellView *cell = results->cellForRow(row);
        ASSERT_TRUE(cell);
        cell->resize(rows->width(), 40);
        cell->layout()->activate();
        for (ZQTailTruncatingLabel *label : cell->findChildren<ZQTailTruncatingLabel *>())
            if (!label->isHidden() && !label->text().isEmpty()) {
                EXPECT_EQ(label->shownText().toStdString(), label->text().toStdString()) << "row " << row;
            }
    }
    // The page lies wholly in the window.
    const QRect frame(page->mapTo(window, QPoint(0, 0)), page->size());
    EXPECT_TRUE(window->rect().contains(frame));
}

} // namespace
