// The control bar: button states of the play group and of Delete, forwarding to its delegate,
// the search field, Delete's title at load and the add-to-playlist announcement.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQCPMSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQSearchField.h"

#include <QAction>
#include <QHash>
#include <QFileInfo>
#include <QTest>

namespace {

// Checks the control bar in both directions: clicks and searches that go out to a delegate, and
// button states that come back from it. The recording delegate appends a word to one list per
// action, so a single comparison covers which calls came and in what order. Its state answers are
// optional values, and an empty one means no answer, which lets the tests see what updateState
// leaves alone. Add to playlist takes another way, a notification carrying the selected items. The
// last tests measure and render the bar to check its layout and the look of its buttons.
class RecordingPanelDelegate : public ZQControlPanelViewControllerDelegate
{
public:
    void didSearchWithText(const QString &text) override { calls << QStringLiteral("search:") + text; }
    void didCancelSearch() override { calls << QStringLiteral("cancel"); }
    void didClickAddToPlayList() override { calls << QStringLiteral("addToPlaylist"); }
    void didClickCreatePlayList() override { calls << QStringLiteral("create"); }
    void didClickAddToQueue() override { calls << QStringLiteral("queue"); }
    void didClickDelete() override { calls << QStringLiteral("delete"); }
    void didClickRemove() override { calls << QStringLiteral("remove"); }
    void didClickPlay() override { calls << QStringLiteral("play"); }
    void didClickRefresh() override { calls << QStringLiteral("refresh"); }
    std::optional<bool> shouldShowSearchControls() override { return showSearch; }
    std::optional<unsigned> playControlButtonsState() override { return playState; }
    std::optional<unsigned> deleteButtonState() override { return deleteState; }
    QList<std::shared_ptr<ZQMusicItem>> getSelectedItems() override { return selected; }

    QStringList calls;
    // While these three are empty the bar keeps the state it has; a test sets just the ones it
    // wants answered.
    std::optional<bool> showSearch;
    std::optional<unsigned> playState;
    std::optional<unsigned> deleteState;
    QList<std::shared_ptr<ZQMusicItem>> selected;
};

class ControlPanelTest : public qm::test::PlayerSpeakersTest
{
protected:
    // Shown to the bar's view, so a hidden parent does not hide everything.
    static bool shown(QWidget *w, ZQControlPanelViewController &bar) { return w->isVisibleTo(bar.view()); }
};

// Runs the states through the setters first, then through a delegate's answers, and last on a bar
// that lacks some of the buttons.
TEST_F(ControlPanelTest, PlayGroupAndDeleteFollowTheFourStates)
{
    ZQControlPanelViewController bar;
    QList<QWidget *> group{bar.playButton(), bar.addToPlaylistButton(), bar.addToQueueButton(), bar.removeButton()};

    // The play group starts hidden and disabled; Create playlist and Refresh are not in it.
    EXPECT_EQ(bar.playButtonsState(), 1u);
    for (QWidget *button : group)
        EXPECT_FALSE(shown(button, bar) || button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(shown(bar.createPlaylistButton(), bar));
    EXPECT_TRUE(shown(bar.refreshButton(), bar));

    struct Case { unsigned state; bool visible; bool enabled; };
    // The states are plain values, not flags to combine: 1 hides and disables, 2 hides but leaves
    // enabled, and 3 shows and enables like 0 instead of joining 1 and 2. The unlisted 7 acts like
    // 0 too, yet the getters still return 7.
    for (const Case c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, true}, Case{3, true, true},
                         Case{7, true, true}}) {
        bar.setPlayButtonsState(c.state);
        bar.setDeleteButtonState(c.state);
        EXPECT_EQ(bar.playButtonsState(), c.state);
        EXPECT_EQ(bar.deleteButtonState(), c.state);
        // Delete has its own setter and is not in the group, but the same value must have the same
        // effect on it.
        for (QWidget *button : group + QList<QWidget *>{bar.deleteButton()}) {
            EXPECT_EQ(shown(button, bar), c.visible) << "state " << c.state << " " << button->objectName().toStdString();
            EXPECT_EQ(button->isEnabled(), c.enabled) << "state " << c.state << " " << button->objectName().toStdString();
        }
        EXPECT_TRUE(shown(bar.createPlaylistButton(), bar));
    }

    // updateState asks only what the delegate answers.
    RecordingPanelDelegate delegate;
    bar.setPanelDelegate(&delegate);
    // Two different states are set before the delegate is asked, while its answers are all empty,
    // so updateState must change neither the play state nor the search field.
    bar.setPlayButtonsState(0);
    bar.setDeleteButtonState(1);
    bar.updateState();
    EXPECT_EQ(bar.playButtonsState(), 0u);
    EXPECT_TRUE(shown(bar.searchField(), bar));
    delegate.showSearch = false;
    delegate.playState = 1;
    delegate.deleteState = 0;
    bar.updateState();
    EXPECT_FALSE(shown(bar.searchField(), bar));
    // Refresh follows the search answer: both go when showSearch is false, although Refresh has no
    // state of its own here.
    EXPECT_FALSE(shown(bar.refreshButton(), bar));
    EXPECT_FALSE(shown(bar.playButton(), bar));
    EXPECT_TRUE(shown(bar.deleteButton(), bar));
    // With no answer the field stays hidden as it was left; it does not return to its initial
    // visible state.
    delegate.showSearch.reset();
    bar.updateState();
    EXPECT_FALSE(shown(bar.searchField(), bar));

    // A bar made without some buttons has no such outlets, and the states skip them.
    ZQControlPanelViewController sparse(ZQControlPanelViewController::Play | ZQControlPanelViewController::Search);
    EXPECT_EQ(sparse.addToQueueButton(), nullptr);
    EXPECT_EQ(sparse.deleteButton(), nullptr);
    EXPECT_EQ(sparse.refreshButton(), nullptr);
    sparse.setPanelDelegate(&delegate);
    delegate.showSearch = true;
    // Both states are applied although the queue, Delete and Refresh buttons are null, so any code
    // that walks the buttons must check for that.
    delegate.playState = 0;
    sparse.updateState();
    sparse.setDeleteButtonState(0);
    EXPECT_TRUE(shown(sparse.playButton(), sparse));
}

TEST_F(ControlPanelTest, ButtonsAndTheSearchFieldGoToTheDelegate)
{
    ZQControlPanelViewController bar;
    auto *view = adopt(bar.view());
    view->resize(900, 44);
    ASSERT_TRUE(showAndWait(view));
    // The play group starts hidden and disabled, and simulated clicks would not reach it, so both
    // states are set to 0 before the first click.
    bar.setPlayButtonsState(0);
    bar.setDeleteButtonState(0);

    // Without a delegate nothing happens.
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);

    RecordingPanelDelegate delegate;
    bar.setPanelDelegate(&delegate);
    // Add to playlist is left out on purpose, since it posts a notification instead of calling the
    // delegate.
    for (QAbstractButton *button : QList<QAbstractButton *>{bar.playButton(), bar.addToQueueButton(),
                                                            bar.createPlaylistButton(), bar.deleteButton(),
                                                            bar.removeButton(), bar.refreshButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(delegate.calls, (QStringList{"play", "queue", "create", "delete", "remove", "refresh"}));

    // Submitting an empty field cancels instead of searching for nothing.
    delegate.calls.clear();
    bar.searchField()->setFocus();
    // Return in the empty field gives the first "cancel". Typing four letters gives no calls until
    // Return sends "search:abba", and the field's own cancel action clears the text and gives the
    // second "cancel".
    QTest::keyClick(bar.searchField(), Qt::Key_Return);
    QTest::keyClicks(bar.searchField(), QStringLiteral("abba"));
    QTest::keyClick(bar.searchField(), Qt::Key_Return);
    EXPECT_EQ(bar.searchQuery(), QStringLiteral("abba"));
    bar.searchField()->cancelCell()->trigger();
    EXPECT_TRUE(bar.searchField()->text().isEmpty());
    EXPECT_EQ(delegate.calls, (QStringList{"cancel", "search:abba", "cancel"}));

    // A delegate that implements nothing: every button does nothing.
    ZQControlPanelViewControllerDelegate silent;
    bar.setPanelDelegate(&silent);
    QTest::mouseClick(bar.deleteButton(), Qt::LeftButton);
    bar.updateState();
    EXPECT_EQ(bar.playButtonsState(), 0u);
}

TEST_F(ControlPanelTest, AddToPlaylistAnnouncesTheSelectedItems)
{
    ZQControlPanelViewController bar;
    RecordingPanelDelegate delegate;
    delegate.selected = {song(QStringLiteral("1")), song(QStringLiteral("2"))};
    bar.setPanelDelegate(&delegate);
    // click() does nothing on a disabled button, and the play group is disabled at the start.
    bar.setPlayButtonsState(0);
    qm::test::NotificationRecorder shown({QStringLiteral("ShowAddToPlaylistNotification")});
    bar.addToPlaylistButton()->click();
    ASSERT_EQ(shown.count(), 1);
    const auto record = shown.records().front();
    EXPECT_EQ(record.object, nullptr);
    ASSERT_TRUE(record.userInfo.contains(QStringLiteral("musicItemInfo")));
    const auto items = ZQPlaylistsLink::musicItemsFromUserInfo(record.userInfo);
    ASSERT_TRUE(items);
    // The lists hold shared pointers, so equality means the very same items in the same order, not
    // copies that look alike.
    EXPECT_EQ(*items, delegate.selected);
    // The delegate is not asked to add: the main window's pop-up does.
    EXPECT_TRUE(delegate.calls.isEmpty());
}

// The title depends on two things when the bar is made: whether it has a Remove button, and which
// service the selected speaker has.
TEST_F(ControlPanelTest, DeleteReadsDeleteOnlyForPandoraAndEightTracksAtLoad)
{
    // Translations come first, because the two texts are looked up just below. If they were equal,
    // the checks that follow could not tell the titles apart.
    qm::test::installTestTranslations();
    const QString remove = qm::localized("COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT");
    const QString del = qm::localized("COM_SID_DELETE");
    ASSERT_NE(remove, del);
    // A service list's bar: Delete without a Remove button beside it.
    ZQControlPanelViewController::Buttons serviceBar(ZQControlPanelViewController::AllButtons);
    serviceBar.setFlag(ZQControlPanelViewController::Remove, false);
    {
        ZQControlPanelViewController bar(serviceBar);
        EXPECT_EQ(bar.deleteButton()->text(), remove); // no speaker selected
        // With a Remove button of its own, Delete reads "delete": never two "Remove" buttons.
        ZQControlPanelViewController full;
        EXPECT_EQ(full.deleteButton()->text(), del);
        EXPECT_EQ(full.removeButton()->text(), remove);
    }
    auto speaker = arrive(2);
    select(speaker);
    struct Case { const char *service; bool deletes; };
    // The service name is compared exactly: "Pandora" gives the delete text, while "pandora" in
    // small letters gives the remove text, as any other service does.
    for (const Case c : {Case{"Pandora", true}, Case{"8tracks", true}, Case{"TuneIn", false}, Case{"pandora", false}}) {
        // The source is set before the bar is built, because the title is chosen at that moment
        // and not by updateState.
        speaker->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QString::fromLatin1(c.service), QStringLiteral("id")));
        ZQControlPanelViewController bar(serviceBar);
        EXPECT_EQ(bar.deleteButton()->text(), c.deletes ? del : remove) << c.service;
        // Chosen once: a later change of service leaves the title.
        speaker->setSelectedCPMSource(nullptr);
        bar.updateState();
        EXPECT_EQ(bar.deleteButton()->text(), c.deletes ? del : remove) << c.service;
    }
}

// Ticking a row shows the play group: the bar keeps its height and every control that was shown
// keeps its place, at the library pane's width and others, so the table under it does not move.
TEST_F(ControlPanelTest, TickingKeepsTheBarsHeightAndItsControlsInPlace)
{
    qm::test::installTestTranslations();
    ZQControlPanelViewController::Buttons songs(ZQControlPanelViewController::AllButtons);
    // With Delete and Remove taken out, this is the set of buttons whose play group appears when a
    // song is ticked.
    songs.setFlag(ZQControlPanelViewController::Delete, false);
    songs.setFlag(ZQControlPanelViewController::Remove, false);
    for (int width : {300, 426, 640, 900}) {
        SCOPED_TRACE(width);
        ZQControlPanelViewController bar(songs);
        auto *view = adopt(bar.view());
        view->resize(width, 44);
        ASSERT_TRUE(showAndWait(view));
        // State 1 is the bar with nothing ticked. Events are processed before measuring, so that
        // the layout has settled.
        bar.setPlayButtonsState(1);
        processEvents();
        const int height = view->height();
        QHash<QWidget *, QRect> before;
        // Direct children only: their geometry is in the view's own coordinates, so the rectangles
        // can be compared with each other and with the view's.
        for (QWidget *w : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                before.insert(w, w->geometry());
        // The buttons that appear now are not in before, so they may take any free place; those
        // already shown must not move by a pixel.
        bar.setPlayButtonsState(0);
        processEvents();
        EXPECT_EQ(view->height(), height) << "the bar grew when a row was ticked";
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(it.key()->geometry(), it.value()) << it.key()->objectName().toStdString() << " moved";
        // Whole and apart, inside the bar.
        QList<QWidget *> shownControls;
        for (QWidget *w : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                shownControls << w;
        for (QWidget *w : shownControls) {
            EXPECT_TRUE(view->rect().contains(w->geometry())) << w->objectName().toStdString() << " leaves the bar";
            // Every shown control is compared with every other one. Rectangles that merely touch
            // do not intersect, so controls may stand edge to edge.
            for (QWidget *other : shownControls)
                EXPECT_TRUE(w == other || !w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " lies over " << other->objectName().toStdString();
        }
        // Unticking must not change the height either.
        bar.setPlayButtonsState(1);
        processEvents();
        EXPECT_EQ(view->height(), height);
    }
}

TEST_F(ControlPanelTest, RendersInStatesZeroAndOne)
{
    qm::test::installTestTranslations();
    ZQControlPanelViewController bar;
    auto *view = adopt(bar.view());
    view->resize(900, 44);
    ASSERT_TRUE(showAndWait(view));
    for (unsigned state : {0u, 1u}) {
        bar.setPlayButtonsState(state);
        bar.setDeleteButtonState(state);
        processEvents();
        const QString path = qm::test::renderToPng(view, QStringLiteral("control_panel_state_%1").arg(state));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        // As drawn: no two shown buttons look alike (two "Remove" buttons did).
        const QImage shot = qm::test::renderImage(view);
        QList<QImage> faces;
        // Each visible button is cut out of one picture of the whole bar, so it is judged as it
        // appears in place. mapTo gives its position in the view even if it is nested deeper.
        // Images of different sizes count as different.
        for (QAbstractButton *button : view->findChildren<ZQCommonButton *>()) {
            if (!button->isVisible())
                continue;
            const QImage face = shot.copy(QRect(button->mapTo(view, QPoint(0, 0)), button->size()));
            for (const QImage &other : faces)
                EXPECT_NE(face, other) << state << ": " << button->text().toStdString() << " is drawn like another button";
            faces << face;
        }
        // The six are the play group's four, Delete and Create playlist. State 1 hides all but the
        // last of them. Refresh is not in these counts, although it is shown in both states.
        EXPECT_EQ(faces.size(), state == 0 ? 6 : 1) << "state 0 shows every button, state 1 only Create playlist";
    }
}

} // namespace
