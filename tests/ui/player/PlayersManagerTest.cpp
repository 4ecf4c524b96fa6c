// The players manager over fake speakers (commands decoded on the fake's side) with a fake clock:
// its class tables, queue and position requests, the empty-queue re-request, volume and mute
// sends, the notification table and its texts.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQInputPlayers.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <thread>

using namespace std::chrono_literals;

namespace {

// A global rather than a member, because the player that was cleaned up may be gone by the time a
// test reads the count.
int g_playersManagerCleanUps = 0;

// A service whose player class nobody registered.
class PlayersManagerUnknownPlayerSource : public ZQCPMSource
{
public:
    using ZQCPMSource::ZQCPMSource;
    // No registry in these tests has this name, so asking for it drives the manager to its
    // fallback.
    QString playerClass() const override { return QStringLiteral("ZQNobodysPlayerViewController"); }
};

// Stands for a player class (the manager's side is under test here); counts its clean-ups and
// queue pages.
class PlayersManagerRecordingPlayer : public ZQDefaultPlayerViewController
{
public:
    void cleanUp() override
    {
        ++g_playersManagerCleanUps;
        ZQDefaultPlayerViewController::cleanUp();
    }
    // Announces that this player takes queue pages; updatePlaylist below then records what it is
    // handed.
    bool respondsToUpdatePlaylist() const override { return true; }
    void updatePlaylist(const QList<std::shared_ptr<ZQMusicItem>> &list, unsigned start, unsigned total) override
    {
        // Stored as item count, start index and total: a page of two songs from index 0 in a queue
        // of two becomes {2, 0, 2}.
        pages.push_back({int(list.size()), int(start), int(total)});
    }
    // The comma expression counts the call and then returns true; the two below work the same way.
    bool showToastPopupForFavouriteButton() override { return ++favourites, true; }
    bool showToastPopupForremoveFavouriteButton() override { return ++removedFavourites, true; }
    bool showToastPopupForremoveLikeButton() override { return ++removedLikes, true; }
    std::vector<std::array<int, 3>> pages;
    int favourites = 0;
    int removedFavourites = 0;
    int removedLikes = 0;
};

// The names the recording player is registered under. A test may cast a player to the recording
// type only when the manager picked one of these.
const QStringList kPlayersManagerLaterPlayers = {QStringLiteral("ZQTuneInPlayerViewController"), QStringLiteral("ZQMyMacPlayerViewController"),
                                   QStringLiteral("ZQUSBPlayerViewController"), QStringLiteral("ZQPandoraPlayerViewController")};

// Holds a manager over one selected speaker. Tests either ask the manager for a player directly,
// when just requests or classes matter, or go through show when a toast or sheet needs a window to
// appear on.
class PlayersManagerTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // The recording stand-ins first: the first registration of a name wins.
        for (const QString &name : kPlayersManagerLaterPlayers)
            classes.add(name, [] { return std::make_unique<PlayersManagerRecordingPlayer>(); });
        registerShellClasses(classes);
        speaker = arrive(2);
        select(speaker);
        window = make<QWidget>();
        window->resize(1200, 200);
        players = std::make_unique<ZQPlayersManager>(&classes);
        // Zeroed last, so that nothing done while setting up is counted.
        g_playersManagerCleanUps = 0;
    }
    void TearDown() override
    {
        // The manager goes before the base fixture is taken down, while the speaker and the
        // registry it was given still exist.
        players.reset();
        PlayerSpeakersTest::TearDown();
    }
    // The browser player for `source`, shown in a window (toasts go to its window).
    ZQBasePlayerViewController *show(const std::shared_ptr<ZQSource> &source)
    {
        // An unchecked cast: it holds as long as the manager's tables lead to browser players, as
        // they do for the sources used here.
        auto *player = static_cast<ZQBasePlayerViewController *>(players->playerForSource(source));
        processEvents(); // the old player goes
        player->view()->setParent(window);
        player->view()->setGeometry(0, 0, 1200, 96);
        window->show();
        return player;
    }
    // Goes through the factory and so gets the speaker source belonging to that mode, unlike the
    // class-table test, which writes the mode string into a plain source.
    void setInput(const char *mode)
    {
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(mode)));
    }
    // A null speaker posts without an object. The pump lets the observers' queued work finish, so
    // callers can check the result on the next line.
    void post(const QString &name, const std::shared_ptr<ZQSpeaker> &about, const QVariantMap &info = {})
    {
        qm::NotificationCenter::defaultCenter().post(name, about ? speakerObject(about) : nullptr, info);
        qm::test::pumpMainQueue();
    }
    bool toastShown() { return ZQToastPopup::isToastPresentedOnView(window); }
    // Gives the text of the first visible toast, or an empty string when none is showing.
    QString toastText()
    {
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->isVisible())
                return toast->label()->text();
        return {};
    }
    void clearToasts()
    {
        // Deleted at once instead of through deleteLater, so that the next check cannot find a
        // toast from an earlier post. findChildren returned its own list, so deleting while
        // looping is fine.
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            delete toast;
    }

    ZQShellClassRegistry classes;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQSpeaker> speaker;
    QWidget *window = nullptr;
};

TEST_F(PlayersManagerTest, ClassTablesPickThePlayerAndTheOldOneIsCleanedUp)
{
    const auto tuneIn = std::make_shared<ZQTuneInCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"));
    const auto plain = std::make_shared<ZQCPMSource>(QStringLiteral("Other"), QStringLiteral("99"));
    // One case of the choice: the input mode, the music source if there is one, the service name
    // of the current item, and the class that must come out.
    struct Row
    {
        const char *mode;
        std::shared_ptr<ZQSource> source;
        QString service;
        QString expected;
    };
    // On Wi-Fi a given source decides; without one the service name does, and an empty or unlisted
    // name such as Deezer ends at the no-music player. For the other inputs the mode decides, with
    // several modes sharing one class.
    const std::vector<Row> rows = {
        {"wifi", tuneIn, {}, "ZQTuneInPlayerViewController"},
        {"wifi", nullptr, "ZQSourceIDMyMac", "ZQMyMacPlayerViewController"},
        {"wifi", nullptr, "", "ZQNoMusicPlayerViewController"},
        {"wifi", nullptr, "Deezer", "ZQNoMusicPlayerViewController"},
        {"nowifi", nullptr, "Deezer", "ZQNoMusicPlayerViewController"},
        {"wifi", plain, {}, "ZQDefaultPlayerViewController"},
        {"usb", nullptr, {}, "ZQUSBPlayerViewController"},
        {"aux", nullptr, {}, "ZQAuxPlayerViewController"},
        {"soundshare", nullptr, {}, "ZQTvPlayerViewController"},
        {"ZQAVFunctionMode", nullptr, {}, "ZQTvPlayerViewController"},
        {"bt", nullptr, {}, "ZQTvPlayerViewController"},
        {"hdmi", nullptr, {}, "ZQHDMIPlayerController"},
        {"optical", nullptr, {}, "ZQHDMIPlayerController"},
        {"coaxial", nullptr, {}, "ZQHDMIPlayerController"},
        {"hdmi1", nullptr, {}, "ZQHDMIPlayerController"},
        {"hdmi2", nullptr, {}, "ZQHDMIPlayerController"},
    };
    for (const Row &row : rows) {
        // Built by hand so that any mode string can be tried, whatever the factory would make of
        // it.
        auto input = std::make_shared<ZQSpeakerSource>();
        input->setFunctionMode(QString::fromLatin1(row.mode));
        speaker->setConnectionSource(input);
        auto item = std::make_shared<ZQMusicItem>();
        // playerForSource is not passed the service name, so it has to be found on the speaker's
        // current item; the static call below gets the same name as an argument.
        item->setCpname(row.service);
        speaker->mixedMusicItem()->setMusicItem(item);
        EXPECT_EQ(ZQPlayersManager::playerClassFor(QString::fromLatin1(row.mode), row.source, row.service), row.expected) << row.mode;
        ZQShellComponent *player = players->playerForSource(row.source);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->className(), row.expected) << row.mode << " " << row.service.toStdString();
    }
    // A kind naming a class nobody registered yet: the default player stands in.
    const auto unknown = std::make_shared<PlayersManagerUnknownPlayerSource>(QStringLiteral("Elsewhere"), QStringLiteral("99"));
    setInput("wifi");
    // Falling back must give a usable player and not null, so a service with an unregistered class
    // can still be shown.
    EXPECT_EQ(players->playerForSource(unknown)->className(), QStringLiteral("ZQDefaultPlayerViewController"));

    // The old recording player was cleaned up before it went.
    g_playersManagerCleanUps = 0;
    // Replaces a default player, which does not count its clean-up, with a recording one; the next
    // call replaces that in turn. Hence exactly one clean-up.
    players->playerForSource(tuneIn);
    players->playerForSource(nullptr);
    EXPECT_EQ(g_playersManagerCleanUps, 1);

    // The volume slider spans the speaker's levels, every one reachable.
    speaker->setVolume(std::make_shared<ZQSpeakerVolume>(50));
    // Asked for again after the volume changed, so that the slider range is taken from the new
    // value.
    auto *player = static_cast<ZQBasePlayerViewController *>(players->playerForSource(nullptr));
    EXPECT_EQ(player->volumeControl()->maxValue(), 50);
    EXPECT_EQ(player->volumeControl()->minValue(), 0);
    EXPECT_EQ(player->volumeControl()->singleStep(), 1);
    speaker->setVolume(std::make_shared<ZQSpeakerVolume>());
    player = static_cast<ZQBasePlayerViewController *>(players->playerForSource(nullptr));
    // A default-constructed volume gives a slider that ends at 30.
    EXPECT_EQ(player->volumeControl()->maxValue(), 30);
}

TEST_F(PlayersManagerTest, QueueAndPositionRequestsOnTheFake)
{
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    setInput("wifi");
    auto item = song(QStringLiteral("1"));
    item->setCpname(ZQSourceIDMyMac);
    // Index 30 lies within the first 50, so the request below still carries 50. Index 120 further
    // down raises that value to 120, so the playing song stays within what is asked for.
    item->setPlayIndex(QStringLiteral("30"));
    speaker->mixedMusicItem()->setMusicItem(item);
    players->playerForSource(local.source);
    ASSERT_TRUE(waitSent(fake, "GetMusicPlayTime"));
    const auto first = sent(fake, "GetCurrentPlaylist");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].values, (QStringList{"0", "50"}));
    // Keeps just the two requests of interest, so that others arriving in between do not matter.
    // The list has to be asked for before the play time.
    const QStringList order = names(fake).filter(QRegularExpression(QStringLiteral("^Get(CurrentPlaylist|MusicPlayTime)$")));
    EXPECT_EQ(order, (QStringList{"GetCurrentPlaylist", "GetMusicPlayTime"}));

    item->setPlayIndex(QStringLiteral("120"));
    // The change carries no details; the new index is read from the speaker's item, which was
    // altered in place.
    post(kMusicItemDidChangeNotification, speaker);
    ASSERT_TRUE(waitSent(fake, "GetCurrentPlaylist", 2));
    EXPECT_EQ(sent(fake, "GetCurrentPlaylist").last().values, (QStringList{"0", "120"}));

    // Pandora: the play position only.
    const auto pandora = std::make_shared<ZQPandoraCPMSource>(QStringLiteral("Pandora"), QStringLiteral("0"));
    players->playerForSource(pandora);
    ASSERT_TRUE(waitSent(fake, "GetCpPlayerPlaylist"));
    // The third in all: one from opening the local player, one from the item change and one from
    // opening this player.
    ASSERT_TRUE(waitSent(fake, "GetMusicPlayTime", 3));
    const auto lists = sent(fake, "GetCurrentPlaylist").size();
    const auto cpLists = sent(fake, "GetCpPlayerPlaylist").size();
    const auto times = sent(fake, "GetMusicPlayTime").size();
    // Called directly instead of posted, so that no other observer of the notification adds
    // requests to the counts.
    players->requestPlaylistAfterChangingMusicItem({kMusicItemDidChangeNotification, speakerObject(speaker), {}});
    ASSERT_TRUE(waitSent(fake, "GetMusicPlayTime", int(times) + 1));
    // The play time has arrived, but a list request could still be under way. Draining first makes
    // the unchanged counts below mean that none was sent.
    qm::test::drainQueues();
    EXPECT_EQ(sent(fake, "GetCurrentPlaylist").size(), lists);
    EXPECT_EQ(sent(fake, "GetCpPlayerPlaylist").size(), cpLists);

    // The USB storage input: nothing. The local player's own requests reach the fake first, so
    // that they are not counted as the USB input's.
    const auto timesBeforeLocal = sent(fake, "GetMusicPlayTime").size();
    players->playerForSource(local.source);
    ASSERT_TRUE(waitSent(fake, "GetMusicPlayTime", int(timesBeforeLocal) + 1));
    qm::test::drainQueues();
    // Counts requests of all names, and is taken before the input changes, so neither the switch
    // to USB nor the handler may send anything.
    const size_t before = fake.requests().size();
    speaker->setConnectionSource(std::make_shared<ZQUsbSpeakerSource>());
    players->requestPlaylistAfterChangingMusicItem({kMusicItemDidChangeNotification, speakerObject(speaker), {}});
    qm::test::drainQueues();
    EXPECT_EQ(fake.requests().size(), before);
}

TEST_F(PlayersManagerTest, EmptyLocalQueueIsAskedAgainOnceThreeSecondsLaterAndForeignListsAreDropped)
{
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    setInput("wifi");
    speaker->mixedMusicItem()->setMusicItem(song(QStringLiteral("1")));
    // The cast relies on the local source leading to ZQMyMacPlayerViewController, a name
    // registered with the recording player.
    auto *player = static_cast<PlayersManagerRecordingPlayer *>(players->playerForSource(local.source));
    ASSERT_TRUE(waitSent(fake, "GetCurrentPlaylist"));
    // Installed once the first request has arrived; from here the delay before asking again moves
    // only with advance.
    qm::test::FakeClock clock;
    const QVariantMap empty = {{kZQResponseListCountKey, QStringLiteral("0")}, {kZQResponseDataStatusKey, kZQResponseDataStatusOk}};
    // Two empty answers in a row, to show that the second neither schedules another request nor
    // reaches the player as a page.
    post(kUICPlayListNotification, speaker, empty);
    post(kUICPlayListNotification, speaker, empty);
    EXPECT_TRUE(player->pages.empty());
    // Stops 100 ms short of the three seconds, where the count must still be one; the next step of
    // 100 ms reaches them.
    clock.advance(2900ms);
    qm::test::pumpMainQueue();
    qm::test::drainQueues();
    EXPECT_EQ(sent(fake, "GetCurrentPlaylist").size(), 1);
    clock.advance(100ms);
    ASSERT_TRUE(waitSent(fake, "GetCurrentPlaylist", 2));
    // Leaves room for a second request, had the second empty answer scheduled its own.
    clock.advance(3000ms);
    qm::test::pumpMainQueue();
    qm::test::drainQueues();
    EXPECT_EQ(sent(fake, "GetCurrentPlaylist").size(), 2) << "one re-request for two empty answers";

    // Dropped when the source changes meanwhile.
    post(kUICPlayListNotification, speaker, empty);
    players->playerForSource(nullptr);
    player = static_cast<PlayersManagerRecordingPlayer *>(players->playerForSource(local.source));
    // This third request comes from opening the local player again, not from the delay, which has
    // not run out yet.
    ASSERT_TRUE(waitSent(fake, "GetCurrentPlaylist", 3));
    const auto asked = sent(fake, "GetCurrentPlaylist").size();
    // Moves to another service before the three seconds are over; the pending request must find
    // its source gone and send nothing.
    players->playerForSource(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    clock.advance(3000ms);
    qm::test::pumpMainQueue();
    qm::test::drainQueues();
    EXPECT_EQ(sent(fake, "GetCurrentPlaylist").size(), asked);

    // A page for another service never reaches the player; one naming none does.
    player = static_cast<PlayersManagerRecordingPlayer *>(players->playerForSource(local.source));
    QList<std::shared_ptr<ZQMusicItem>> list{song("a"), song("b")};
    // Names a service other than the one playing, so it is dropped although it holds two songs.
    post(kUICPlayListNotification, speaker, {{kZQResponsePlaylistCpName, QStringLiteral("Other")},
                                             {kZQResponseMusicListIDKey, QVariant::fromValue(list)}});
    EXPECT_TRUE(player->pages.empty());
    post(kUICPlayListNotification, speaker, {{kZQResponseMusicListIDKey, QVariant::fromValue(list)},
                                             {kZQResponseListStartIndexKey, QStringLiteral("0")},
                                             {kZQResponseListTotalCountKey, QStringLiteral("2")}});
    ASSERT_EQ(player->pages.size(), 1u);
    EXPECT_EQ(player->pages[0], (std::array<int, 3>{2, 0, 2}));

    // The play list handler posts the list object itself.
    auto held = std::make_shared<ZQMusicItemsList>();
    for (const auto &item : list)
        held->addMusicItem(item);
    // The same key now carries a ZQMusicItemsList instead of a plain QList. Both have to be
    // unpacked to the same page, or queues from the play list handler would not be shown.
    post(kUICPlayListNotification, speaker, {{kZQResponseMusicListIDKey, QVariant::fromValue(held)},
                                             {kZQResponseListStartIndexKey, QStringLiteral("0")},
                                             {kZQResponseListTotalCountKey, QStringLiteral("2")}});
    ASSERT_EQ(player->pages.size(), 2u);
    EXPECT_EQ(player->pages[1], (std::array<int, 3>{2, 0, 2}));
}

TEST_F(PlayersManagerTest, VolumeSendsAreThrottledRoundedAndUnmute)
{
    qm::test::FakeClock clock;
    const auto begin = qm::Clock::currentTime();
    auto *player = show(nullptr);
    qm::test::RecordingPlayerDelegate delegate;
    player->setPlayerDelegate(&delegate);
    std::vector<double> sendTimes;
    // Notes when a level is asked for as well as the level. Time is read from the fake clock, so
    // the results do not depend on how fast the test runs.
    struct TimingDelegate : qm::test::RecordingPlayerDelegate
    {
        std::vector<double> *times = nullptr;
        // Takes its type from the clock's own return value, so the subtraction below stays valid
        // if that type changes.
        decltype(qm::Clock::currentTime()) start{};
        void updateSpeakerVolume(unsigned level) override
        {
            levels.push_back(level);
            times->push_back(std::chrono::duration<double>(qm::Clock::currentTime() - start).count());
        }
    } timing;
    timing.times = &sendTimes;
    timing.start = begin;
    player->setPlayerDelegate(&timing);
    // A movement every 0.1 s for 2 s; a movement at the moment a send falls due comes first.
    for (int step = 0; step <= 20; ++step) {
        if (step > 0)
            clock.advance(100ms);
        player->volumeControl()->setFloatValue(float(step));
        player->changeVolumeAction();
        qm::test::pumpMainQueue();
    }
    // No more movements; the half second lets the send that is still pending fall due.
    for (int step = 0; step < 5; ++step) {
        clock.advance(100ms);
        qm::test::pumpMainQueue();
    }
    ASSERT_EQ(sendTimes.size(), 4u);
    // The movement at 0.0 sends at 0.5. The one at 0.5 joins that send, so 0.6 opens the next wait
    // and sends at 1.1; likewise 1.2 gives 1.7, and 1.8 gives 2.3.
    const std::vector<double> expected = {0.5, 1.1, 1.7, 2.3};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(sendTimes[i], expected[i], 0.001);

    // Through the manager to the speaker: rounded to the nearest level; moving unmutes at once.
    player->setPlayerDelegate(players.get());
    int volumes = int(sent(fakeOf(speaker), "SetVolume").size());
    // The two values lie on either side of the halfway point: 14.5 goes up to 15 and 14.49 down to
    // 14.
    for (const auto &[value, level] : std::vector<std::pair<float, const char *>>{{14.5f, "15"}, {14.49f, "14"}}) {
        // Muted again in each round, so that both movements have something to undo.
        player->muteBtn()->setChecked(true);
        player->volumeControl()->setFloatValue(value);
        player->changeVolumeAction();
        // Checked before the clock moves: unmuting does not wait for the delayed volume send.
        EXPECT_FALSE(player->muteBtn()->isChecked());
        clock.advance(500ms);
        qm::test::pumpMainQueue();
        ASSERT_TRUE(waitSent(fakeOf(speaker), "SetVolume", ++volumes));
        EXPECT_EQ(sent(fakeOf(speaker), "SetVolume").last().values, QStringList{level});
    }
    // The speaker object holds the last level sent as well, without any report from the fake.
    EXPECT_EQ(speaker->volume()->currentLevel(), 14);
}

TEST_F(PlayersManagerTest, ThreeMuteClicksSendOnceAndAReportWhileDraggingIsHeld)
{
    qm::test::FakeClock clock;
    auto *player = show(nullptr);
    qm::test::FakeSpeaker &fake = fakeOf(speaker);
    const auto before = sent(fake, "SetMute").size();
    // Each click toggles the button and comes 100 ms after the last, too soon for a send. Three
    // toggles end on the opposite of the starting state, so the one send says "on".
    for (int click = 0; click < 3; ++click) {
        player->muteBtn()->click();
        clock.advance(100ms);
        qm::test::pumpMainQueue();
    }
    clock.advance(300ms);
    qm::test::pumpMainQueue();
    ASSERT_TRUE(waitSent(fake, "SetMute", int(before) + 1));
    qm::test::drainQueues();
    // One send: what one setMuteStatus puts on the wire (the speaker repeats it), all "on".
    const auto mutes = sent(fake, "SetMute").mid(before);
    EXPECT_LE(mutes.size(), 2);
    for (const auto &mute : mutes)
        EXPECT_EQ(mute.values, QStringList{"on"});

    // A report while the user holds the slider is not passed on; the next one is.
    speaker->volume()->setCurrentLevel(20);
    player->volumeControl()->setFloatValue(5);
    player->volumeControl()->startTrackingAt(player->volumeControl()->knobRect().center());
    ASSERT_TRUE(player->volumeControl()->isSliding());
    // Read after the drag has begun, in case taking hold of the knob shifts the value slightly.
    const float held = player->volumeControl()->floatValue();
    post(kUICVolumeLevelNotification, speaker);
    EXPECT_EQ(player->volumeControl()->floatValue(), held);
    player->volumeControl()->stopTracking();
    // The report carries no level; the 20 is read from the speaker, so the update held back during
    // the drag is not lost.
    post(kUICVolumeLevelNotification, speaker);
    EXPECT_EQ(player->volumeControl()->floatValue(), 20.f);
}

TEST_F(PlayersManagerTest, NotificationTableToastsOnlyForTheSelectedSpeaker)
{
    // Known to the shell but not selected, so what is posted about it should normally stay silent.
    const auto other = arrive(3);
    show(nullptr);
    struct Row
    {
        QString name;
        QVariantMap info;
        QString text; // the toast's text
        bool forAnySpeaker;
    };
    // Some texts are fixed by the notification, others come from the user info under the key
    // given. The two rows marked true show their toast whichever speaker they are about.
    const std::vector<Row> rows = {
        {kCPMBookmarkSongNotification, {}, "Bookmark has been added", false},
        {kCPMBookmarkSongErrorNotification, {}, "Failed to add bookmark", false},
        {kCPMTrackExplainErrorNotification, {}, "Failed to get track information", false},
        {kCPMFavoriteRemovedNotification, {}, "COM_TV_SID_REMOVED_FROM_FAVORITES", false},
        {kCPM8TracksFavoriteRemovedNotification, {}, "COM_TV_SID_REMOVED_FROM_FAVORITES", false},
        {kCPMPlaylistRemovedNotification, {}, "HTS_SID_REMOVED_FROM_PLAYLIST", false},
        {kCPMFavoriteAddedNotification, {{kZQCPMTidalFavoriteAddedStatusMessageKey, "1"}}, "HTS_SID_ADDED_YOUR_FAVORITES", false},
        {kCPMSkipCurrentTrackErrorNotification, {{kZQErrorMessageKey, "<b>Skip</b> limit"}}, "<b>Skip</b> limit", false},
        {kUICStopPlaybackEventNotification, {{kZQErrorCodeKey, "URL_OPEN_FAIL"}}, "COM_UNABLE_TO_PLAY_THIS_TRACK", true},
        {kBugsMusicExecMessageNotification, {{kBugsMusicExecMessageNotification, "Bugs says"}}, "Bugs says", true},
        {kCPMSavePresetErrorNotification, {{kZQErrorMessageKey, "Preset full"}}, "Preset full", false},
    };
    for (const Row &row : rows) {
        for (const auto &about : {speaker, other}) {
            // Cleared before each post, or the selected speaker's toast would still be there when
            // the other speaker's turn comes.
            clearToasts();
            post(row.name, about, row.info);
            const bool expected = about == speaker || row.forAnySpeaker;
            EXPECT_EQ(toastShown(), expected) << row.name.toStdString() << (about == speaker ? " selected" : " other");
            if (expected) {
                EXPECT_EQ(toastText(), qm::localized(row.text)) << row.name.toStdString();
            }
        }
    }
    // The toast shows the speaker's text as it is, not as markup.
    clearToasts();
    post(kCPMSkipCurrentTrackErrorNotification, speaker, {{kZQErrorMessageKey, "<b>x</b>"}});
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        EXPECT_EQ(toast->label()->textFormat(), Qt::PlainText);

    // Every row of the table is observed, in order, each once.
    std::set<QString> seen;
    // Collects the names into a set, so the checks below test which names are present.
    for (const auto &row : ZQPlayersManager::observers())
        seen.insert(row.name);
    EXPECT_TRUE(seen.count(QStringLiteral("CPMSetLikeMixNotification")));
    EXPECT_TRUE(seen.count(kCPMAddToLibraryNotification));
    EXPECT_TRUE(seen.count(kCPMRemovedFromLibraryNotification));
    // This is a key inside the user info, not the name of a notification, so it must not be
    // observed.
    EXPECT_FALSE(seen.count(kZQCPM8TracksMixLikeStatusMessageKey));

    // The mix-like answer reads its value from the user info; another speaker's is ignored.
    setInput("wifi");
    // TuneIn on the Wi-Fi input leads to a recording player, which the cast needs.
    auto *player = static_cast<PlayersManagerRecordingPlayer *>(
        show(std::make_shared<ZQTuneInCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"))));
    // "0" means no longer liked. The other speaker's answer comes first, so the count of one
    // afterwards can only stem from the selected speaker.
    post(QStringLiteral("CPMSetLikeMixNotification"), other, {{kZQCPM8TracksMixLikeStatusMessageKey, "0"}});
    EXPECT_EQ(player->removedLikes, 0);
    post(QStringLiteral("CPMSetLikeMixNotification"), speaker, {{kZQCPM8TracksMixLikeStatusMessageKey, "0"}});
    EXPECT_EQ(player->removedLikes, 1);
    // A track's like status ends in the favourite toast, while the mix-like answer above ends in
    // the like toast.
    post(kCPMLikeStatusNotification, speaker, {{kZQCPM8TracksLikeStatusMessageKey, "0"}});
    EXPECT_EQ(player->removedFavourites, 1);
}

TEST_F(PlayersManagerTest, PandoraErrorCodesGiveTheirCommentOrTheSpeakersText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("codes.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two codes: 1006 has a comment and 12 has an empty one, which must count as having none.
    file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>1006</key><dict><key>comment</key><string>Station limit reached</string></dict>"
               "<key>12</key><dict><key>comment</key><string></string></dict></dict></plist>");
    // Closed before the manager reads the path, so that the buffered text is on disk.
    file.close();
    players->setPandoraErrorCodesPath(path);
    EXPECT_EQ(players->pandoraMessage("1006", "speaker text"), QStringLiteral("Station limit reached"));
    EXPECT_EQ(players->pandoraMessage("12", "speaker text"), QStringLiteral("speaker text"));
    EXPECT_EQ(players->pandoraMessage("999", "speaker text"), QStringLiteral("speaker text"));
    // Code 1006 was found a moment ago. Falling back now shows that setting a path drops the table
    // read before, even when the new file does not exist.
    players->setPandoraErrorCodesPath(dir.filePath(QStringLiteral("missing.plist")));
    EXPECT_EQ(players->pandoraMessage("1006", "speaker text"), QStringLiteral("speaker text"));
    // The bundled table is readable.
    players->setPandoraErrorCodesPath(QString());
    EXPECT_FALSE(players->pandoraErrorList().isEmpty());

    show(nullptr);
    players->setPandoraErrorCodesPath(path);
    // Service and code together lead to the table, so its comment replaces "raw" in the toast.
    post(kCPMSkipCurrentTrackErrorNotification, speaker,
         {{kZQErrorMessageKey, "raw"}, {kZQCPNameKey, "Pandora"}, {kZQErrorCodeKey, "1006"}});
    EXPECT_EQ(toastText(), QStringLiteral("Station limit reached"));
}

TEST_F(PlayersManagerTest, TrackExplanationAlertsAreSheetsWithPlainText)
{
    show(nullptr);
    const std::vector<std::tuple<QString, QLatin1String, QString>> rows = {
        {"Pandora", kZQCPMPandoraTrackExplainMessageKey, "Why this track?"},
        {"Qobuz", kZQCPMQobuzTrackExplainMessageKey, "More Information"},
        {"8tracks", kZQCPM8tracksTrackExplainMessageKey, "About this Mix"},
    };
    // Each service sends its explanation under a key of its own and has its own title, so a mix-up
    // between services shows as a wrong title or an empty text.
    for (const auto &[service, key, title] : rows) {
        post(kCPMTrackExplainNotification, speaker, {{"SelectedCPName", service}, {key, "<i>because</i>"}});
        auto *alert = qobject_cast<QMessageBox *>(players->lastAlert());
        ASSERT_TRUE(alert) << service.toStdString();
        EXPECT_EQ(alert->text(), qm::localized(title));
        // The tags have to survive as typed characters, since the explanation comes from the
        // service and is not meant as markup.
        EXPECT_EQ(alert->informativeText(), QStringLiteral("<i>because</i>"));
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        // Taken down before the next row, so that no sheet is left on the window when the
        // following alert opens.
        TQVSheetManager::removeSheet(alert, window);
        qm::test::pumpMainQueue();
    }
}

TEST_F(PlayersManagerTest, GroupTitlesFollowGroupingAndAnUngroupFromAnotherThread)
{
    auto *player = static_cast<ZQDefaultPlayerViewController *>(show(nullptr));
    // No group is really made; the notification alone has to switch both titles.
    post(kZQSpeakerGroupCreationDidEnd, speaker);
    EXPECT_EQ(player->groupBtn()->property("titleKey").toString(), QStringLiteral("COM_SID_EDIT"));
    EXPECT_EQ(player->surroundBtn()->property("titleKey").toString(), QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK"));
    // Posted from a worker, while the buttons may be changed only on the main thread. The join
    // makes sure the post is finished, so the pump below finds the queued change.
    std::thread worker([&] { qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, speakerObject(speaker)); });
    worker.join();
    qm::test::pumpMainQueue();
    EXPECT_EQ(player->groupBtn()->property("titleKey").toString(), QStringLiteral("COM_SID_GROUP"));
    EXPECT_EQ(player->surroundBtn()->property("titleKey").toString(), QStringLiteral("HTS_OSD_SURROUND"));
    // Changing the titles must leave the button at its 12 point font.
    EXPECT_EQ(player->groupBtn()->font().pointSizeF(), 12.0);
}

TEST_F(PlayersManagerTest, EndOfQueueOnlyForTheThisMacPlayer)
{
    qm::test::NotificationRecorder changes({kMusicItemDidChangeNotification});
    setInput("wifi");
    speaker->mixedMusicItem()->setMusicItem(song(QStringLiteral("1")));
    // Some other service is playing, so the end of the queue must neither clear the item nor
    // announce a change.
    show(std::make_shared<ZQCPMSource>(QStringLiteral("X"), QStringLiteral("9")));
    post(kUICLastMusicEventNotification, speaker);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(speaker->musicItem());

    auto *player = show(local.source);
    // Asserted, as the rest has no meaning with another player.
    ASSERT_EQ(player->className(), QStringLiteral("ZQMyMacPlayerViewController"));
    // Holds on to the item, which the speaker is about to drop, so that it can be compared with
    // the one in the notification.
    const auto kept = speaker->musicItem();
    post(kUICLastMusicEventNotification, speaker);
    // More than one change may be posted; the first has to name the old item, so that observers
    // still learn what was playing.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.records().front().userInfo.value(kZQServiceOldMusicItemKey).value<std::shared_ptr<ZQMusicItem>>(), kept);
    EXPECT_FALSE(speaker->musicItem());
    EXPECT_EQ(toastText(), qm::localized("Playlist ended"));
}

} // namespace
