// The speaker bar over the real speakers registry with fake speakers and a recording button
// strip that applies the strip's width rule (340 per group, 170 per speaker) at 700 points:
// which entries get buttons, how a choice selects by address, the group completion, the pop-up.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQSpeakerBarController.h"
#include "ui/shell/ZQSpeakerTabMoreController.h"
#include "ui/widgets/ZQSpeakerTabMoreCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

using Items = QList<std::shared_ptr<ZQMixedSpeakerListItem>>;

// Draws one labelled button per visible entry and a More button while its More state is set.
class RecordingTabPanel : public ZQShellComponent, public ZQSpeakerTabPanelRole
{
public:
    // The view gets a fixed width and a horizontal layout straight away, because update() adds its
    // buttons through view()->layout() and does not check that one exists.
    RecordingTabPanel()
    {
        auto *view = new QWidget;
        view->setFixedWidth(width);
        new QHBoxLayout(view);
        setView(view);
    }
    void setDelegate(ZQSpeakerTabPanelDelegate *value) override { delegate = value; }
    // Rebuilds the whole row from the delegate's current answer instead of patching it, so the
    // buttons match visibleSpeakers() after each call. The delegate must be set before the first
    // call. The More button depends on the flag that the last makeMoreButtonForSpeaker() left.
    void update() override
    {
        ++updates;
        auto *row = view()->layout();
        // takeAt(0) hands over the layout item but not the widget inside it, so both are deleted;
        // without the widget's delete the old buttons would stay as children of the view.
        while (QLayoutItem *item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto &entry : delegate->visibleSpeakers()) {
            auto *button = new QPushButton(entry->itemName());
            // A button is drawn six points narrower than the share the width rule counts for it:
            // 334 of 340 for a group, 164 of 170 for a single speaker.
            button->setFixedSize(entry->group() ? 340 - 6 : 170 - 6, 44);
            row->addWidget(button);
        }
        if (more)
            row->addWidget(new QPushButton(QStringLiteral("More")));
    }
    void setDisabled(bool value) override { disabled = value; }
    // Width the entries need by the strip's rule: a group and two single speakers take 340 + 170 +
    // 170 = 680.
    static int widthOf(const Items &entries)
    {
        int sum = 0;
        for (const auto &entry : entries)
            sum += entry->group() ? 340 : 170;
        return sum;
    }
    // Keeps its answer in `more`, which the next update() draws. The comparison is strict, so
    // entries that need exactly the strip's width still fit without a More button.
    bool makeMoreButtonForSpeaker(const Items &entries) override
    {
        more = widthOf(entries) > width;
        return more;
    }
    // Counts the leading entries that fit, in list order, and stops at the first that does not,
    // even if a narrower one follows. For a group and three speakers at 700 the running sum is
    // 340, 510, 680, 850, so the answer is 3. Room for the More button is not taken off here; the
    // bar does that.
    int getCountofVisibleSpeakersForPanel() override
    {
        // The strip is given no list for this question, so it reads the shared directory. If that
        // is not a speakers manager, or the manager has no list, the count is 0.
        auto *manager = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared());
        const Items list = manager ? manager->speakerItemsList().value_or(Items()) : Items();
        int count = 0, sum = 0;
        for (const auto &entry : list) {
            sum += entry->group() ? 340 : 170;
            if (sum > width)
                break;
            ++count;
        }
        return count;
    }

    // Static, so that a test can change it without a panel at hand. It outlives the test that
    // changes it, which is why the fixture's constructor sets it back to 700.
    static inline int width = 700;
    // Borrowed, not owned: the bar sets itself here and also holds the panel.
    ZQSpeakerTabPanelDelegate *delegate = nullptr;
    bool more = false;
    // Starts as true so that a later false proves the bar enabled the strip.
    bool disabled = true;
    int updates = 0;
};

class SpeakerBarTest : public qm::test::ShellSpeakersTest
{
protected:
    // Registers the recording strip under the class name the bar looks up. The factory captures
    // the fixture, so the registry's entry must not be used after the fixture is gone.
    SpeakerBarTest()
    {
        RecordingTabPanel::width = 700;
        classes.add(QString::fromLatin1(ZQShellClassNames::kSpeakerTabPanel), [this] {
            auto panel = std::make_unique<RecordingTabPanel>();
            // The raw pointer is taken before the panel is returned, since ownership then passes
            // to whoever asked the registry.
            lastPanel = panel.get();
            return panel;
        });
    }
    // The bar goes before the base fixture's tear-down, so it is not alive while the speakers
    // state it works on is taken down.
    void TearDown() override
    {
        bar.reset();
        ShellSpeakersTest::TearDown();
    }
    // The panel pointer is copied after the bar is built because the factory runs during that
    // construction. If the bar asked for no strip, the pointer stays null.
    void makeBar()
    {
        bar = std::make_unique<ZQSpeakerBarController>(&classes);
        panel = lastPanel;
    }
    // Order matters: the manager's jobs finish first, then the main queue runs what they posted,
    // and then the bar reads a settled list.
    void reload()
    {
        manager.waitForJobs();
        qm::test::pumpMainQueue();
        bar->reloadSpeakersList();
    }
    QStringList visibleNames() const
    {
        QStringList names;
        for (const auto &entry : bar->visibleSpeakers())
            names << entry->itemName();
        return names;
    }
    // A group entry around `main` in place of its single entry.
    std::shared_ptr<ZQSpeakerGroup> groupAround(const std::shared_ptr<ZQSpeaker> &main, const std::shared_ptr<ZQSpeaker> &sub = nullptr)
    {
        // The main speaker is added with an empty address argument and its own hardware address.
        // The sub speaker is added with the main's network and hardware addresses, which ties it
        // to the same group. The last argument is 2 with a sub speaker and 1 without.
        auto group = groups.addSpeaker(main, QString(), main->realMacAddress(), sub ? 2 : 1);
        if (sub)
            groups.addSpeaker(sub, main->ipAddress(), main->realMacAddress(), 2);
        manager.addItemWithGroup(group);
        manager.waitForJobs();
        return group;
    }

    ZQShellClassRegistry classes;
    RecordingTabPanel *lastPanel = nullptr;
    RecordingTabPanel *panel = nullptr;
    std::unique_ptr<ZQSpeakerBarController> bar;
};

TEST_F(SpeakerBarTest, WithoutAStripClassTheBarShowsNoButtons)
{
    ZQShellClassRegistry empty;
    ZQSpeakerBarController plain(&empty);
    EXPECT_EQ(plain.speakerTabPanel(), nullptr);
    // Two speakers are present, so the empty result below comes from the missing strip and not
    // from an empty list.
    arrive(2);
    plain.reloadSpeakersList();
    EXPECT_TRUE(plain.visibleSpeakers().isEmpty());
    ASSERT_NE(plain.view(), nullptr);
}

TEST_F(SpeakerBarTest, VisibleEntriesFollowTheStripsWidthRule)
{
    makeBar();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->disabled);
    EXPECT_EQ(panel->delegate, bar.get());
    bar->reloadSpeakersList();
    EXPECT_TRUE(bar->visibleSpeakers().isEmpty()); // no entries

    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto c = arrive(4);
    reload();
    EXPECT_EQ(visibleNames().size(), 3) << "all fit: 510 of 700";
    EXPECT_FALSE(panel->more);

    const auto d = arrive(5);
    // The group takes the place of its main speaker's single entry, so the list holds four
    // entries, not five.
    groupAround(a);
    reload();
    // 340 + 3 x 170 = 850 > 700; the leading 340 + 170 + 170 fit, one place goes to More.
    EXPECT_TRUE(panel->more);
    ASSERT_EQ(bar->visibleSpeakers().size(), 2);
    EXPECT_TRUE(bar->visibleSpeakers()[0]->group());
    bar->view()->resize(700, 64);
    qm::test::renderToPng(bar->view(), QStringLiteral("speaker_bar"));

    // At 400 the group's 340 fits and the next sum, 510, does not, so the strip reports one entry.
    // After the place for More is taken off, none is left.
    RecordingTabPanel::width = 400; // only the group fits
    reload();
    EXPECT_TRUE(panel->more);
    EXPECT_TRUE(bar->visibleSpeakers().isEmpty()) << "fewer than two fit: More alone";
    RecordingTabPanel::width = 700;
}

TEST_F(SpeakerBarTest, AChoiceSelectsItsEntryByAddress)
{
    makeBar();
    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto c = arrive(4);
    reload();
    // From the More menu: the entry moves first and is selected by its address.
    bar->speakerTabPanel(panel, 2, c->ipAddress(), true);
    manager.waitForJobs();
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), c);
    const auto list = manager.speakerItemsList().value_or(Items());
    ASSERT_FALSE(list.isEmpty());
    // The chosen speaker was the last of three to arrive, so finding it first shows that the
    // choice really moved its entry.
    EXPECT_EQ(list.first()->speaker(), c);

    // An address that matches nothing selects the first entry.
    bar->speakerTabPanel(panel, 0, QStringLiteral("127.0.0.99"), false);
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), list.first()->speaker());

    // A row of the pop-up selects that speaker's entry, not the first.
    const int row = int(manager.speakersList().indexOf(b));
    ASSERT_GE(row, 0);
    // The row counts in speakersList(), while the bar's entries follow speakerItemsList(). After
    // the move above the two orders can differ, so the row has to be turned into a speaker before
    // its entry is looked up.
    bar->selectedSpeakerWithIndex(row);
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), b);
    EXPECT_EQ(bar->indexForSpeaker(b), int(manager.speakerItemsList()->indexOf(manager.currentSelectedSpeaker())));
}

TEST_F(SpeakerBarTest, AGroupFormedAroundASelectedSubSpeakerSelectsItsMain)
{
    makeBar();
    const auto main = arrive(2);
    const auto sub = arrive(3);
    reload();
    // The sub speaker is selected while it still has an entry of its own; once the group forms it
    // has to be reached through the main speaker.
    select(sub);
    const auto group = groupAround(main, sub);
    // The notice carries the main speaker as an untyped pointer. A dynamic cast to void yields the
    // address of the complete object, whichever base the pointer was typed as.
    bar->speakerGroupDidComplete({kZQSpeakerGroupCreationDidEnd, std::dynamic_pointer_cast<void>(main), {}});
    manager.waitForJobs();
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), main);
}

TEST_F(SpeakerBarTest, ThePopupListsTheSpeakersAndReportsTheChosenRow)
{
    makeBar();
    const auto a = arrive(2);
    const auto b = arrive(3);
    ZQSpeakerTabMoreController popup(manager.speakersList());
    ASSERT_EQ(popup.speakersTableView()->count(), 2);
    auto *cell = qobject_cast<ZQSpeakerTabMoreCell *>(popup.speakersTableView()->itemWidget(popup.speakersTableView()->item(1)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->speakerName()->text(), manager.speakersList()[1]->name());
    EXPECT_EQ(cell->speakerName()->font().pointSize(), 14);
    EXPECT_EQ(popup.speakersTableView()->item(0)->sizeHint().height(), 40);

    // Its lower-left corner 54 points left of and 44 points above the More button's lower-left
    // corner: the window stands on the 44-point button's upper edge. The choice ends the run.
    const QRect more(300, 400, 76, 44);
    // Queued before the window is shown, because showWindowController() does not return until a
    // row is chosen; this block runs inside that wait. Its captures by reference hold for the same
    // reason: the test function is still in the call below.
    qm::mainQueue().async([&] {
        const QRect frame = popup.window()->frameGeometry();
        // With the button at 300 the window's left edge is expected at 246.
        EXPECT_EQ(frame.left(), more.left() - 54);
        // QRect::bottom() is top + height - 1, so 1 is added to get the real lower edge. The
        // button's lower edge is 444, and 44 points above it is 400, its top.
        EXPECT_EQ(frame.bottom() + 1, more.top());
        qm::test::renderToPng(popup.window(), QStringLiteral("speaker_bar_popup"));
        popup.chooseRow(1);
    });
    bar->showWindowController(&popup, b->remoteDeviceInfo(), more);
    EXPECT_EQ(popup.speakerInfo(), b->remoteDeviceInfo());
    // The choice is made during the window's run, but its effect on the selection is checked after
    // the main queue has been emptied.
    qm::test::pumpMainQueue();
    EXPECT_EQ(manager.selectedZQSpeaker(), manager.speakersList()[1]);
}

} // namespace
