// The main window's pop-ups: the exit confirmation when the main window closes, the ungroup
// confirmation over a surround group of fake speakers, the add-to-playlist pop-up over a
// recording playlist store, and the first-launch chain over recording windows.

#include "ShellFixtures.h"

#include "model/ZQRequestConstants.h"
#include "platform/Resources.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/PlaylistNamePromptLook.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/ZQAddToPlaylistCell.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using qm::test::pumpMainQueue;

// Dimming is read from the widget tree: a ZQDimView that is a direct child of the view. One nested
// deeper does not count, and a null view counts as not dimmed.
bool isDimmed(QWidget *view)
{
    return view && !view->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// The main window as a person sees it with the pop-up's window in front, centred.
void renderPopupOverWindow(QWidget *window, QWidget *popup, const QString &name)
{
    QImage picture = qm::test::renderImage(window);
    const QImage front = qm::test::renderImage(popup);
    QPainter painter(&picture);
    // The offset is half the difference of the two sizes: a pop-up 420 wide over a window 640 wide
    // starts at x = 110. A pop-up larger than the window gets a negative offset and is cut at the
    // edges.
    painter.drawImage((picture.width() - front.width()) / 2, (picture.height() - front.height()) / 2, front);
    // The painter has to let go of the image before it is saved below.
    painter.end();
    const QString path = qm::test::renderDirectory() + QLatin1Char('/') + name + QStringLiteral(".png");
    // QImage::save makes no directories, so the path must exist first.
    QDir().mkpath(qm::test::renderDirectory());
    EXPECT_TRUE(picture.save(path));
}

// Counts toasts at any depth, visible or not, so one shown earlier still counts while its widget
// lives. Tests that show several therefore compare with a count taken just before the step.
int toastsOn(QWidget *view)
{
    return int(view->findChildren<ZQToastPopup *>().size());
}

// The local playlists as their store will keep them: equal names are one playlist; songs once each;
// an album of this computer's library expands into its tracks.
class RecordingPlaylists : public ZQPlaylistsLink
{
public:
    // The object makes itself the shared link for as long as it lives. Use one at a time: a second
    // would take its place, and whichever is destroyed first would clear the link for both.
    RecordingPlaylists() { setShared(this); }
    ~RecordingPlaylists() override { setShared(nullptr); }
    struct Stored
    {
        QString name;
        ZQMusicItemArray songs;
    };
    // A playlist's position in this list is its index in the store, the same number addPlaylist
    // returns and addUniqueMusicItems takes. An empty playlist has a null first song.
    QList<Playlist> playlists() const override
    {
        QList<Playlist> list;
        for (const Stored &stored : store)
            list.append({stored.name, int(stored.songs.size()), stored.songs.isEmpty() ? nullptr : stored.songs.first()});
        return list;
    }
    // Names are compared exactly, case included. With "Party" stored at 0, adding "Party" again
    // returns 0 and leaves the store alone, while "Evening" is appended and returns 1.
    int addPlaylist(const QString &name) override
    {
        for (int i = 0; i < store.size(); ++i)
            if (store[i].name == name)
                return i;
        store.append({name, {}});
        return int(store.size()) - 1;
    }
    // The index is not checked, so it must come from playlists() or addPlaylist.
    void addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs) override
    {
        for (const auto &song : songs) {
            bool held = false;
            // The comparison runs over the stored list as it grows, so a song given twice in one
            // call is also kept once, and the order of first arrival stays.
            for (const auto &mine : store[playlist].songs)
                held = held || mine->isEqual(song.get());
            if (!held)
                store[playlist].songs.append(song);
        }
    }
    ZQMusicItemArray contentFromSource(const std::shared_ptr<ZQMusicItem> &item) override
    {
        // Counted for plain songs as well as albums, so a test can tell how often the pop-up asked
        // for content.
        ++expansions;
        // Albums are found by the address of the item, not by title. A test must pass the very
        // object it registered and keep it alive; an item not registered comes back as a list of
        // itself.
        const auto it = albums.find(item.get());
        return it != albums.end() ? it->second : ZQMusicItemArray{item};
    }
    QList<Stored> store;
    std::map<const ZQMusicItem *, ZQMusicItemArray> albums;
    int expansions = 0;
};

// The title is also the media id, so songs with different titles have different ids.
std::shared_ptr<ZQMusicItem> song(const QString &title)
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setTitle(title);
    item->setMediaId(title);
    return item;
}

class MainWindowPopupsTest : public qm::test::MainWindowTestBase
{
protected:
    QWidget *content() const { return window->contentView(); }
    // Builds the request in the form the notification would have, with no sender. The tests hand
    // it straight to savePlaylist instead of posting it.
    qm::Notification addRequest(const ZQMusicItemArray &items)
    {
        return {QString(kShowAddToPlaylist), nullptr, ZQPlaylistsLink::userInfoWithMusicItems(items)};
    }
    // Read this anew after each step that may close or rebuild the pop-up; a pointer kept from
    // before may belong to one that is gone.
    QWidget *popupWindow() const { return controller->minipopupwindowobj(); }
};

TEST_F(MainWindowPopupsTest, ClosingTheMainWindowAsksAndOnlyYesEnds)
{
    build();
    // The spy is in place before the first close, so an early request to terminate would show up
    // in the count of 0 checked after No.
    QSignalSpy terminate(controller.get(), &ZQMainWindowController::terminationRequested);
    auto &modal = qm::ui::ModalRunner::instance();
    window->close();
    pumpMainQueue();
    EXPECT_TRUE(window->isVisible()) << "the main window stays";
    ASSERT_NE(popupWindow(), nullptr);
    EXPECT_TRUE(popupWindow()->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), popupWindow());
    EXPECT_EQ(controller->exitConfirmationText()->text(), qm::localized("HTS_SID_WANT_TO_EXIT"));
    EXPECT_EQ(controller->popupOkButton()->text(), qm::localized("COM_SID_YES"));
    EXPECT_TRUE(isDimmed(content()));
    popupWindow()->resize(420, 240);
    renderPopupOverWindow(window, popupWindow(), QStringLiteral("exit_popup_over_window"));

    // No: the pop-up and its session go, the window is un-dimmed.
    const quint64 session = controller->modalSession();
    // The session id was read before this click because the controller falls back to 0 when a
    // pop-up goes. The runner can then still be asked whether that particular session has ended.
    controller->popupCancelButton()->click();
    pumpMainQueue();
    EXPECT_EQ(controller->miniPopup(), nullptr);
    EXPECT_FALSE(modal.hasSession(session));
    EXPECT_FALSE(isDimmed(content()));
    EXPECT_FALSE(controller->shouldExit());
    EXPECT_EQ(terminate.count(), 0);

    // The pop-up's own close button: it goes, and the next one is whole.
    controller->showAppExitPopUp();
    controller->miniPopup()->closeButton()->click();
    pumpMainQueue();
    EXPECT_EQ(controller->miniPopup(), nullptr);
    EXPECT_EQ(controller->modalSession(), 0u);
    // The text has to outlive the pop-up that showed it, or the next confirmation would come up
    // without it.
    ASSERT_NE(controller->exitConfirmationText(), nullptr);

    // A second request builds a new pop-up; Yes ends the application.
    controller->showAppExitPopUp();
    // Asked twice with no answer between: the second request must leave one working pop-up, whose
    // Yes gives a single termination signal and leaves no session behind.
    controller->showAppExitPopUp();
    ASSERT_NE(controller->miniPopup(), nullptr);
    const quint64 again = controller->modalSession();
    controller->popupOkButton()->click();
    EXPECT_TRUE(controller->shouldExit());
    EXPECT_EQ(terminate.count(), 1);
    EXPECT_FALSE(modal.hasSession(again));
    EXPECT_EQ(controller->modalSession(), 0u);
}

// The offscreen screen is 800 x 600: a main window inside it, away from its corner.
void expectPopupCentredOver(const QWidget *window, const QWidget *over, const char *what)
{
    // An ASSERT in a helper returns from the helper alone; the calling test goes on, so its later
    // lines still run after a failure here.
    ASSERT_NE(window, nullptr) << what;
    EXPECT_TRUE(window->isVisible()) << what;
    const QRect frame = window->geometry();
    EXPECT_TRUE(over->geometry().contains(frame)) << what << ": not inside the main window";
    // Two pixels of slack allow for rounding. QRect's centre is a whole number: for a window at
    // (90, 60) of 640 x 500 it is (409, 309), so a pop-up centred on (410, 310) is at distance 2
    // and passes.
    EXPECT_LE((frame.center() - over->geometry().center()).manhattanLength(), 2) << what;
    EXPECT_NE(frame.topLeft(), QPoint(0, 0)) << what << ": at the screen's corner";
}

TEST_F(MainWindowPopupsTest, TheQuitConfirmationAndTheLicencesOpenCentredOverTheMainWindow)
{
    build();
    // The window reaches to x = 730 and y = 560, inside the 800 x 600 screen, so there is room to
    // centre over it without being pushed back by a screen edge.
    window->setGeometry(90, 60, 640, 500);
    pumpMainQueue();

    window->close();
    pumpMainQueue();
    expectPopupCentredOver(popupWindow(), window, "quit confirmation");
    controller->popupCancelButton()->click();
    pumpMainQueue();

    // Wherever the main window went meanwhile, the next confirmation opens over it.
    window->move(120, 40);
    controller->showAppExitPopUp();
    pumpMainQueue();
    expectPopupCentredOver(popupWindow(), window, "second quit confirmation");
    controller->popupCancelButton()->click();
    pumpMainQueue();

    QWidget *licences = controller->openSourceLicenses();
    ASSERT_NE(licences, nullptr);
    // Small enough to lie wholly inside the main window, which the helper demands. Over the window
    // now at (120, 40), centring puts it at (240, 80).
    licences->resize(400, 420);
    controller->menuItem(QStringLiteral("showOpenSourceLicenses"))->trigger();
    pumpMainQueue();
    expectPopupCentredOver(licences, window, "licences");
    // A window shown before keeps the place it has (the user may have moved it).
    controller->closeWindow();
    pumpMainQueue();
    // A place that centring would not give, so finding the window here after the second trigger
    // shows that it was not placed again.
    licences->move(10, 10);
    controller->menuItem(QStringLiteral("showOpenSourceLicenses"))->trigger();
    pumpMainQueue();
    EXPECT_EQ(licences->pos(), QPoint(10, 10));
    controller->closeWindow();
    pumpMainQueue();
}

TEST_F(MainWindowPopupsTest, AWatchdogThatEndsAWaitIsToldOnce)
{
    build();
    auto speaker = arrive(7);
    select(speaker);
    // Looks at visible toasts alone, unlike toastsOn, since the test is about what the user can
    // read at that moment.
    auto toasts = [this] {
        QStringList texts;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->isVisible())
                texts << toast->label()->text();
        return texts;
    };
    post(QString(kSpeakerDoesntRespond));
    EXPECT_EQ(toasts(), QStringList{ZQMainWindowController::noAnswerText(speaker->name())});
    // A view that said why itself keeps its own toast alone.
    post(QString(kSpeakerDoesntRespond));
    EXPECT_EQ(toasts().size(), 1);
}

TEST_F(MainWindowPopupsTest, UngroupConfirmationSendsTheUngroupAndRetitles)
{
    build();
    const auto main = arrive(2);
    const auto sub = arrive(3);
    // Both speakers are added under the MAC address of the first, which makes them one group. The
    // first has an empty address in the second argument, the other has the first one's IP address
    // there.
    auto group = groups.addSpeaker(main, QString(), main->realMacAddress(), 2);
    groups.addSpeaker(sub, main->ipAddress(), main->realMacAddress(), 2);
    main->setGroupMode(2);
    // The group is marked complete by hand before it is selected, so the test does not depend on
    // reports from the fake speakers.
    group->setStatus(ZQSpeakerGroup::Complete);
    select(ZQMixedSpeakerListItem::initWithGroup(group));
    ASSERT_NE(players.player(), nullptr);
    // A title the application would not set itself, so the check at the end proves that ungrouping
    // wrote the new one.
    players.player()->groupBtn()->setText(QStringLiteral("x"));

    post(QStringLiteral("Surroundexitwarning"));
    ASSERT_NE(popupWindow(), nullptr);
    EXPECT_EQ(controller->surroundungroupLabel()->text(), qm::localized("HTS_SID_TURN_OFF_STEREO_SURROUND_SPEAKER_PLAYBACK"));
    EXPECT_EQ(controller->modalSessionWindow(), popupWindow());
    EXPECT_TRUE(isDimmed(content()));
    popupWindow()->resize(420, 240);
    renderPopupOverWindow(window, popupWindow(), QStringLiteral("ungroup_popup_over_window"));
    controller->surroundpopupYes()->click();
    // Yes must reach both members, not just the selected main speaker. The wait is needed because
    // a command may arrive after the click has returned.
    EXPECT_TRUE(fakeOf(main).waitForCommand("SetUngroup"));
    EXPECT_TRUE(fakeOf(sub).waitForCommand("SetUngroup"));
    EXPECT_EQ(controller->miniPopup(), nullptr);
    EXPECT_EQ(players.player()->groupBtn()->text(), qm::localized("COM_SID_GROUP"));
    EXPECT_EQ(players.player()->surroundBtn()->text(), qm::localized("HTS_OSD_SURROUND"));
}

TEST_F(MainWindowPopupsTest, UngroupWithoutAGroupOnlyRetitles)
{
    build();
    const auto lone = arrive(2);
    select(lone);
    players.player()->surroundBtn()->setText(QStringLiteral("x"));
    post(QStringLiteral("Surroundexitwarning"));
    controller->popupYes();
    pumpMainQueue();
    EXPECT_EQ(players.player()->surroundBtn()->text(), qm::localized("HTS_OSD_SURROUND"));
    // Checked after the queue has been pumped, so a command sent from queued work would have been
    // given its chance to appear.
    EXPECT_EQ(commandsNamed(fakeOf(lone), "SetUngroup"), 0);
    post(QStringLiteral("Surroundexitwarning"));
    controller->popupNo();
    EXPECT_EQ(controller->miniPopup(), nullptr);
    EXPECT_EQ(controller->modalSession(), 0u);
}

TEST_F(MainWindowPopupsTest, AddToPlaylistListFace)
{
    RecordingPlaylists playlists;
    build();
    // A null request opens the pop-up with nothing pending to add.
    controller->savePlaylist(nullptr);
    ASSERT_NE(popupWindow(), nullptr);
    // isVisibleTo asks whether the label would show if the pop-up were shown, so the check does
    // not depend on the window being on screen yet.
    EXPECT_TRUE(controller->noPlaylistLabel()->isVisibleTo(popupWindow()));
    EXPECT_EQ(controller->noPlaylistLabel()->text(), qm::localized("HTS_SID_CREATE_PALYLIST_LISTEN_ANYWHERE"));
    // The odd name aside, playlistCancelBtn is the button that confirms: it stays disabled until a
    // row is chosen.
    EXPECT_FALSE(controller->playlistCancelBtn()->isEnabled()) << "OK waits for a row";
    EXPECT_EQ(controller->miniPopup()->miniPopupSubTitle()->text(), qm::localized("HTS_SID_CHOOSE_A_PLAYLIST"));
    controller->playlistSheetCancel();
    EXPECT_EQ(controller->miniPopup(), nullptr);

    // Stored while no pop-up is open; the next savePlaylist has to read the store afresh to list
    // it.
    playlists.store.append({QStringLiteral("Evening"), {song(QStringLiteral("a")), song(QStringLiteral("b"))}});
    controller->savePlaylist(nullptr);
    EXPECT_FALSE(controller->noPlaylistLabel()->isVisibleTo(popupWindow()));
    ASSERT_EQ(controller->playlistSheetTable()->count(), 1);
    auto *cell = qobject_cast<ZQAddToPlaylistCell *>(
        controller->playlistSheetTable()->itemWidget(controller->playlistSheetTable()->item(0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->songsAmountLabel()->text(), QStringLiteral("2 ") + qm::localized("COM_TV_SID_SONGS"));
    controller->playlistSheetTable()->setCurrentRow(0);
    // Selecting a row from code sends no click, so the click handler is called by hand to enable
    // OK.
    controller->onSingleClick();
    EXPECT_TRUE(controller->playlistCancelBtn()->isEnabled());
    pumpMainQueue();
    EXPECT_TRUE(isDimmed(content())) << "the pop-up dims the main window while it lives";
    popupWindow()->resize(360, 320);
    renderPopupOverWindow(window, popupWindow(), QStringLiteral("add_to_playlist_list"));
    // Confirming without pending items saves nothing.
    controller->playlistSheetOk();
    EXPECT_EQ(playlists.store[0].songs.size(), 2);
    EXPECT_EQ(toastsOn(content()), 1);
}

// Keys typed into the add-to-playlist pop-up's window, as a person types them: Escape backs out of
// the name field and then out of the pop-up, which frees the main window; Return takes the shown
// pair's way on. The close button is drawn dark on the white plate.
TEST_F(MainWindowPopupsTest, TheAddToPlaylistPopUpAnswersEscapeAndReturnThroughItsWindow)
{
    RecordingPlaylists playlists;
    build();
    playlists.store.append({QStringLiteral("Evening"), {}});
    const auto request = addRequest({song(QStringLiteral("a"))});
    // Keys go to the native window rather than to a chosen widget, so Qt routes them by focus and
    // shortcuts as it does for real typing. The pop-up is looked up at each key because an earlier
    // one may have closed it.
    const auto type = [this](int key) {
        QWidget *popup = popupWindow();
        ASSERT_TRUE(popup && popup->windowHandle());
        QTest::keyClick(popup->windowHandle(), Qt::Key(key));
        pumpMainQueue();
    };

    controller->savePlaylist(&request);
    ASSERT_NE(popupWindow(), nullptr);
    ASSERT_TRUE(showAndWait(popupWindow()));
    // Lightness runs from 0 for black to 255 for white, so below 100 is a dark button.
    EXPECT_LT(controller->miniPopup()->closeButton()->palette().color(QPalette::ButtonText).lightness(), 100)
        << "the close button is seen on the white plate";
    type(Qt::Key_Escape);
    EXPECT_EQ(controller->miniPopup(), nullptr) << "Escape cancels the pop-up";
    EXPECT_TRUE(playlists.store[0].songs.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window is free again";

    // The name pair: Escape goes back to the list, Return creates the playlist with the song.
    controller->savePlaylist(&request);
    ASSERT_TRUE(showAndWait(popupWindow()));
    controller->playlistcreateBtn()->click();
    ASSERT_TRUE(controller->playlistNameTextField()->isVisible());
    qm::test::expectPlaylistNamePromptLook(popupWindow(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"),
                                           qm::localized("COM_TV_SID_DONE"));
    // One Escape goes back one level: the pop-up must still be there, with its request pending,
    // for the name to be typed next.
    type(Qt::Key_Escape);
    ASSERT_NE(controller->miniPopup(), nullptr);
    EXPECT_TRUE(controller->playlistSheetTable()->isVisible()) << "Escape in the name field goes back to the list";
    controller->playlistcreateBtn()->click();
    for (const char c : QByteArrayLiteral("Night"))
        QTest::keyClick(popupWindow()->windowHandle(), c);
    EXPECT_EQ(controller->playlistNameTextField()->text(), QStringLiteral("Night"));
    type(Qt::Key_Return);
    EXPECT_EQ(controller->miniPopup(), nullptr) << "Return is Done";
    ASSERT_EQ(playlists.store.size(), 2);
    EXPECT_EQ(playlists.store[1].name, QStringLiteral("Night"));
    EXPECT_EQ(playlists.store[1].songs.size(), 1);

    // The list pair: Return does nothing until a playlist is chosen, then adds to it.
    controller->savePlaylist(&request);
    ASSERT_TRUE(showAndWait(popupWindow()));
    type(Qt::Key_Return);
    ASSERT_NE(controller->miniPopup(), nullptr) << "OK waits for a row";
    controller->playlistSheetTable()->setCurrentRow(0);
    controller->onSingleClick();
    // Key_Enter is the keypad's key, and Key_Return above is the main one; the pop-up has to
    // answer both.
    type(Qt::Key_Enter);
    EXPECT_EQ(controller->miniPopup(), nullptr);
    EXPECT_EQ(playlists.store[0].songs.size(), 1);
}

TEST_F(MainWindowPopupsTest, AddingALocalAlbumTwiceGivesItsTracksOnce)
{
    RecordingPlaylists playlists;
    build();
    playlists.store.append({QStringLiteral("Mix"), {}});
    auto album = std::make_shared<ZQMusicItem>();
    album->setTitle(QStringLiteral("Album"));
    const ZQMusicItemArray tracks{song(QStringLiteral("t1")), song(QStringLiteral("t2")), song(QStringLiteral("t3"))};
    // Registers the album under its address, so contentFromSource gives three tracks in its place.
    playlists.albums[album.get()] = tracks;
    for (int round = 0; round < 2; ++round) {
        const auto request = addRequest({album});
        controller->savePlaylist(&request);
        controller->playlistSheetTable()->setCurrentRow(0);
        // A double click chooses and confirms in one step, without OK. In round one t1 to t3 are
        // stored; in round two the album is expanded again, but all three are already held, so the
        // count stays 3.
        controller->doubleClickRow();
        EXPECT_EQ(controller->miniPopup(), nullptr);
    }
    ASSERT_EQ(playlists.store[0].songs.size(), 3);
    EXPECT_EQ(playlists.expansions, 2);
    EXPECT_EQ(toastsOn(content()), 2) << "both rounds say the songs were added";
}

TEST_F(MainWindowPopupsTest, NewPlaylistNames)
{
    // Made before the window, so the five-second rule below is measured on this clock and the test
    // need not wait.
    qm::test::FakeClock clock;
    RecordingPlaylists playlists;
    build();
    playlists.store.append({QStringLiteral("Party"), {song(QStringLiteral("old"))}});
    const auto request = addRequest({song(QStringLiteral("new"))});
    controller->savePlaylist(&request);
    controller->playlistCreate();
    EXPECT_TRUE(controller->playlistUpperView()->isVisibleTo(popupWindow()));
    EXPECT_EQ(controller->miniPopup()->miniPopupTitle()->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    popupWindow()->resize(360, 260);
    renderPopupOverWindow(window, popupWindow(), QStringLiteral("add_to_playlist_name"));

    // Blanks only: one toast per 5 s.
    controller->playlistNameTextField()->setText(QStringLiteral("   "));
    int toasts = toastsOn(content());
    controller->playlistDone();
    EXPECT_EQ(toastsOn(content()), toasts + 1);
    toasts = toastsOn(content());
    controller->playlistDone();
    EXPECT_EQ(toastsOn(content()), toasts) << "a second try within 5 s shows nothing";
    // Without this step the toast for the refused character would fall within the five seconds and
    // be held back.
    clock.advance(5s);
    pumpMainQueue();
    // A refused character empties the field and toasts again.
    controller->playlistNameTextField()->setText(QStringLiteral("a:b"));
    toasts = toastsOn(content());
    controller->playlistDone();
    EXPECT_EQ(toastsOn(content()), toasts + 1);
    EXPECT_TRUE(controller->playlistNameTextField()->text().isEmpty());
    EXPECT_NE(controller->miniPopup(), nullptr) << "the pop-up stays";
    // 65 bytes are refused as typed.
    const QString longName(65, QLatin1Char('x'));
    int position = 0;
    QString probe = longName;
    // The validator is asked directly, and it takes its text by reference, hence the copy. Each x
    // is one byte, so 65 letters are 65 bytes.
    EXPECT_EQ(controller->playlistNameTextField()->validator()->validate(probe, position), QValidator::Invalid);

    // Back to the list and forth again; an equal name fills the stored playlist.
    controller->playlistCancel();
    EXPECT_TRUE(controller->playlistsheetUpperView()->isVisibleTo(popupWindow()));
    controller->playlistCreate();
    controller->playlistNameTextField()->setText(QStringLiteral("Party"));
    // "Party" exists at index 0, so no second playlist is made: "new" joins "old" for two songs.
    // This also shows that the pending song survived the way back to the list.
    controller->playlistDone();
    EXPECT_EQ(controller->miniPopup(), nullptr);
    ASSERT_EQ(playlists.store.size(), 1);
    EXPECT_EQ(playlists.store[0].songs.size(), 2);
    EXPECT_EQ(controller->modalSession(), 0u);

    // The name is stored trimmed, as the name rule has it everywhere.
    const auto again = addRequest({song(QStringLiteral("later"))});
    controller->savePlaylist(&again);
    controller->playlistCreate();
    controller->playlistNameTextField()->setText(QStringLiteral("  Evening "));
    controller->playlistDone();
    ASSERT_EQ(playlists.store.size(), 2);
    EXPECT_EQ(playlists.store[1].name, QStringLiteral("Evening"));
}

// The tutorial asks before it closes; its answer comes through buttonPressedOnMiniPopup.
class ConfirmingTutorial : public ZQShellComponent, public ZQAppTutorialRole, public ZQConfirmingWindowRole
{
public:
    // Both arguments are pointers to the test's own variables. The controller does not exist yet
    // when the factory is registered, and the answer can be changed between two closes.
    ConfirmingTutorial(ZQMainWindowController **controller, bool *answer) : m_controller(controller), m_answer(answer)
    {
        auto *window = new QWidget;
        window->resize(300, 200);
        setView(window);
        m_popup.reset(new QWidget);
    }
    void showWelcomeScreen() override { view()->show(); }
    void drawMiniPopup() override
    {
        ++asked;
        // The answer is queued so that it comes after drawMiniPopup has returned and the caller is
        // waiting in its modal run, which stopModal then ends. Given at once, it would come before
        // there was a wait to end.
        qm::mainQueue().async([this] {
            (*m_controller)->buttonPressedOnMiniPopup(*m_answer);
            qm::ui::ModalRunner::instance().stopModal();
        });
    }
    QWidget *minipopupwindowobj() override { return m_popup.get(); }
    int asked = 0;

private:
    ZQMainWindowController **m_controller;
    bool *m_answer;
    std::unique_ptr<QWidget> m_popup;
};

class RecordingDMSWindow : public ZQShellComponent, public ZQDMSSettingsWindowRole
{
public:
    // The counter belongs to the test and must outlive this window. Nothing is shown, so the
    // launch chain does not stop here for a modal window.
    explicit RecordingDMSWindow(int *shown) : m_shown(shown) { setView(new QWidget); }
    void displayMainWindow() override { ++*m_shown; }

private:
    int *m_shown;
};

// A library settings window that shows itself as the real one does, with no place of its own.
class ShowingDMSWindow : public ZQShellComponent, public ZQDMSSettingsWindowRole
{
public:
    ShowingDMSWindow()
    {
        auto *window = new QWidget;
        window->resize(420, 300);
        setView(window);
    }
    void displayMainWindow() override { view()->show(); }
};

TEST_F(MainWindowPopupsTest, TheLibrarySettingsFromTheMenuOpenCentredOverTheMainWindow)
{
    ShowingDMSWindow *made = nullptr;
    // Registered before build(), with made filled in when the factory runs; a null there would
    // mean the menu did not create the window through the registry.
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow), [&] {
        auto settings = std::make_unique<ShowingDMSWindow>();
        made = settings.get();
        return settings;
    });
    build();
    window->setGeometry(90, 60, 640, 500);
    pumpMainQueue();
    controller->menuItem(QStringLiteral("menuItemMusicLibrarySettings"))->trigger();
    pumpMainQueue();
    ASSERT_NE(made, nullptr);
    expectPopupCentredOver(made->view(), window, "library settings");
    made->view()->close();
    pumpMainQueue();
}

class RecordingTerms : public ZQShellComponent, public ZQTermsWindowRole
{
public:
    RecordingTerms()
    {
        auto *window = new QWidget;
        // The terms test finds this window among the top-level ones by its size of 200 x 100.
        // Change both together, and give no other visible window that size.
        window->resize(200, 100);
        setView(window);
    }
    void showTermsAndCondition(const std::shared_ptr<ZQSpeaker> &) override { view()->show(); }
};

TEST_F(MainWindowPopupsTest, FirstLaunchChainOverRecordingWindows)
{
    classes.addTutorial();
    classes.addWizard();
    int dmsShown = 0;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow),
                         [&] { return std::make_unique<RecordingDMSWindow>(&dmsShown); });
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kTermsWindow), [] { return std::make_unique<RecordingTerms>(); });
    build();

    // The tutorial closed with no speaker known: the wizard.
    controller->showNotConnectedWiFiScreen();
    // The tutorial may be known to Qt as the modal widget or just to the controller as its session
    // window, so both are tried.
    QWidget *tutorial = qApp->activeModalWidget() ? qApp->activeModalWidget() : controller->modalSessionWindow();
    ASSERT_NE(tutorial, nullptr);
    tutorial->close();
    // The next window comes from queued work after the close, so the test pumps until it has been
    // made.
    EXPECT_TRUE(qm::test::pumpUntil([&] { return classes.wizardsMade == 1; }));
    EXPECT_EQ(dmsShown, 0);
    controller->modalSessionWindow()->close(); // the wizard
    pumpMainQueue();
    EXPECT_EQ(controller->modalSession(), 0u) << "no session outlives its window";

    // With a speaker known: the media-server settings.
    arrive(2);
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(controller->modalSessionWindow(), nullptr);
    controller->modalSessionWindow()->close();
    EXPECT_TRUE(qm::test::pumpUntil([&] { return dmsShown == 1; }));
    EXPECT_EQ(settingsModuleLoads, 1);

    // The terms window's close ends the first launch.
    qm::test::NotificationRecorder recorder({QStringLiteral("initBrowserWindow")});
    post(kDMSShowTerNCondition);
    QWidget *terms = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->size() == QSize(200, 100))
            terms = w;
    ASSERT_NE(terms, nullptr);
    terms->close();
    pumpMainQueue();
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_TRUE(qm::Defaults::standard().boolValue(kFirstLaunchKey));
}

TEST_F(MainWindowPopupsTest, ADeclinedCloseKeepsTheTutorialModal)
{
    ZQMainWindowController *raw = nullptr;
    bool answer = false;
    ConfirmingTutorial *made = nullptr;
    classes.registry.add(QString::fromLatin1(ZQShellClassNames::kAppTutorial), [&] {
        auto tutorial = std::make_unique<ConfirmingTutorial>(&raw, &answer);
        made = tutorial.get();
        return tutorial;
    });
    build();
    // Filled in as soon as the controller exists and before the tutorial is shown, since the
    // tutorial's answer goes through this pointer.
    raw = controller.get();
    controller->showNotConnectedWiFiScreen();
    ASSERT_NE(made, nullptr);
    QWidget *tutorial = made->view();
    // QWidget::close returns false when the close event is refused. The question is asked and
    // answered inside this call, so the result is already final here.
    EXPECT_FALSE(tutorial->close()) << "declined";
    EXPECT_EQ(made->asked, 1);
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(controller->modalSessionWindow(), tutorial);
    EXPECT_TRUE(qm::ui::ModalRunner::instance().hasSession(controller->modalSession()));

    answer = true;
    EXPECT_TRUE(tutorial->close());
    // The earlier No is not remembered: the second close asks again and takes the new answer.
    EXPECT_EQ(made->asked, 2);
    pumpMainQueue();
    EXPECT_EQ(controller->modalSession(), 0u);
}

} // namespace
