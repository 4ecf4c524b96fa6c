// Local playlists: naming, editing with the selection following its song, the stored archive
// surviving a new manager, a damaged stored value kept aside, and the play command a speaker gets.

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Archive.h"
#include "platform/Defaults.h"

#include "../SpeakerFixtures.h"
#include "../requests/HandlerFixtures.h"
#include "model/sources/ZQDMSSource.h"
#include "support/NotificationRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::test::NotificationRecorder;
using qm::test::SentLogSpeaker;

namespace {

// The server name the fixture gives this computer's own library. Songs added without a server are
// filed under it, so a test that expects it in a command or a stored entry compares with this
// constant.
const QString kMac = QStringLiteral("uuid:this-mac");

// The title falls back to the media id only when it is null, which is what the default argument
// gives; an empty but non-null title would be kept as empty.
std::shared_ptr<ZQMusicItem> song(const QString &mediaId, const QString &title = QString())
{
    auto item = std::make_shared<ZQMusicItem>();
    item->setMediaId(mediaId);
    item->setTitle(title.isNull() ? mediaId : title);
    return item;
}

class Playlists : public ::testing::Test
{
protected:
    // The local source is shared by the whole process, so its identifier is set here and cleared
    // in the destructor. addMusicItem needs it: with an empty identifier it adds no entry, and
    // withSongs would return an empty playlist.
    Playlists() { ZQLocalSource::sharedLocalSource()->setIdentifier(kMac); }
    ~Playlists() override { ZQLocalSource::sharedLocalSource()->setIdentifier(QString()); }

    // Builds songs with the media ids s0, s1 and so on, each id matching its starting index. After
    // an edit, the ids therefore show which original positions are left.
    static std::shared_ptr<ZQPlaylist> withSongs(int count)
    {
        auto playlist = std::make_shared<ZQPlaylist>();
        for (int i = 0; i < count; ++i)
            playlist->addMusicItem(song(QStringLiteral("s%1").arg(i)));
        return playlist;
    }
    // Reduces a playlist to its media ids in order. Server and title are dropped, so a comparison
    // on ids alone says nothing about either.
    static QStringList ids(const ZQPlaylist &playlist)
    {
        QStringList out;
        for (const auto &entry : playlist.songs())
            out << entry->musicItem()->mediaId();
        return out;
    }

    // As a member it exists before the constructor body runs and is destroyed after the destructor
    // body, so both identifier changes happen inside the scope.
    qm::Defaults::TestScope scope;
};

} // namespace

// Numbering compares names with case: "new playlist 2" does not occupy 2. With 1 and 3 taken, the
// first new playlist gets 2; then 1, 2 and 3 are all in use and the next gets 4. A new playlist
// goes to the end of the list.
TEST_F(Playlists, CreatePlaylistTakesTheLowestFreeNumber)
{
    ZQPlaylistsManager manager(qm::Defaults::standard());
    manager.addPlaylist(ZQPlaylist::playlistWithName("New playlist 1", ZQPlaylist::Songs{}));
    manager.addPlaylist(ZQPlaylist::playlistWithName("New playlist 3", ZQPlaylist::Songs{}));
    manager.addPlaylist(ZQPlaylist::playlistWithName("new playlist 2", ZQPlaylist::Songs{}));
    const auto created = manager.createPlaylist();
    EXPECT_EQ(created->name(), QStringLiteral("New playlist 2"));
    // The number is 2^63 - 1, the largest signed 64-bit value, so it cannot be mistaken for the
    // index of a real song.
    EXPECT_EQ(created->selectedSongIndex(), 9223372036854775807ULL);
    ASSERT_EQ(manager.playlists().size(), 4);
    EXPECT_EQ(manager.playlists().last(), created);
    EXPECT_EQ(manager.createPlaylist()->name(), QStringLiteral("New playlist 4"));
}

// Two separate objects count as equal when name and songs match. The second "Mix" with song a is
// dropped without a notification, while "Mix" with song b is accepted, so a name alone need not be
// unique.
TEST_F(Playlists, AddingAnEqualPlaylistChangesNothing)
{
    ZQPlaylistsManager manager(qm::Defaults::standard());
    NotificationRecorder recorder({kZQPlaylistsListDidChangeNotification});
    manager.addPlaylist(ZQPlaylist::playlistWithName("Mix", {song("a")}));
    manager.addPlaylist(ZQPlaylist::playlistWithName("Mix", {song("a")}));
    EXPECT_EQ(manager.playlists().size(), 1);
    EXPECT_EQ(recorder.count(), 1);
    manager.addPlaylist(ZQPlaylist::playlistWithName("Mix", {song("b")}));
    EXPECT_EQ(manager.playlists().size(), 2);
}

// The selection follows its song: the new index is the old one minus the number of removed indexes
// below it. Removing 0 and 1 with 3 selected gives 3 - 2 = 1; removing 2 gives 3 - 1 = 2. If the
// selected song itself goes, nothing is selected, and a playlist without a selection stays without
// one.
TEST_F(Playlists, RemovingSongsMovesTheSelection)
{
    struct Case
    {
        // Positions as they stand before the call. Removing {0, 1} takes s0 and s1; it does not
        // take s0 and then whatever moved into position 1.
        ZQPlaylistIndexes removed;
        uint64_t selectionBefore;
        uint64_t selectionAfter;
        QStringList left;
    };
    const uint64_t none = ZQPlaylist::kNoSelection;
    const Case cases[] = {
        {{0, 1}, 3, 1, {"s2", "s3", "s4"}},
        {{2}, 3, 2, {"s0", "s1", "s3", "s4"}},
        {{3}, 3, none, {"s0", "s1", "s2", "s4"}},
        {{0, 4}, none, none, {"s1", "s2", "s3"}},
        // An index outside the songs is ignored; the others still go.
        {{1, 9}, 3, 2, {"s0", "s2", "s3", "s4"}},
    };
    for (const Case &c : cases) {
        auto playlist = withSongs(5);
        playlist->setSelectedSongIndex(c.selectionBefore);
        // Created after the songs and the selection are set up, so that only what the removal
        // posts is counted.
        NotificationRecorder recorder({kZQPlaylistDidChangeNotification});
        playlist->removeSongsAtIndexes(c.removed);
        EXPECT_EQ(playlist->selectedSongIndex(), c.selectionAfter) << *c.removed.begin();
        EXPECT_EQ(ids(*playlist), c.left);
        // One call posts once, however many songs it removes, and the notification's object is the
        // playlist itself.
        ASSERT_EQ(recorder.count(), 1);
        EXPECT_EQ(recorder.records().front().object, playlist.get());
    }
    // Nothing left to remove: nothing changes, nothing is posted.
    auto playlist = withSongs(2);
    NotificationRecorder recorder({kZQPlaylistDidChangeNotification});
    playlist->removeSongAtIndex(7);
    EXPECT_EQ(ids(*playlist), QStringList({"s0", "s1"}));
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(Playlists, EditsKeepOrderAndSkipWhatCannotBeAdded)
{
    auto playlist = withSongs(2);
    // Both songs go in at index 1 as one block and keep their own order, pushing s1 from position
    // 1 to 3.
    playlist->addMusicItems({song("x"), song("y")}, 1);
    EXPECT_EQ(ids(*playlist), QStringList({"s0", "x", "y", "s1"}));
    // Past the end appends.
    playlist->addMusicItems({song("z")}, 40);
    EXPECT_EQ(ids(*playlist).last(), QStringLiteral("z"));

    // A, A, B onto a playlist holding B adds one A.
    auto unique = ZQPlaylist::playlistWithName("U", {song("B")});
    // Each candidate is checked against the songs already added by this same call as well as the
    // earlier ones, which is why the second A is refused.
    unique->addUniqueMusicItems({song("A"), song("A"), song("B")});
    EXPECT_EQ(ids(*unique), QStringList({"B", "A"}));

    // Without a server name for this computer's library no entry can be made.
    ZQLocalSource::sharedLocalSource()->setIdentifier(QString());
    // Clearing the identifier need not leave identifier() empty. Where it still reports a name,
    // the premise of this part does not hold, and the checks are skipped instead of failing.
    if (ZQLocalSource::sharedLocalSource()->identifier().isEmpty()) {
        auto empty = std::make_shared<ZQPlaylist>();
        empty->addMusicItem(song("q"));
        EXPECT_TRUE(empty->songs().isEmpty());
        // The factory returns null for an empty server name, so callers must test the result
        // before using it.
        EXPECT_FALSE(ZQPlaylistItem::itemWithMusicItem(song("q"), QString()));
    }
}

// Two different comparisons meet here. canAddSong looks at the media id alone, so m1 from
// uuid:other blocks m1 from the library. containsMusicItem also takes the server into account and
// looks for the library's own entry.
TEST_F(Playlists, CanAddSongIgnoresTheServer)
{
    auto playlist = ZQPlaylist::playlistWithName("P", {ZQPlaylistItem::itemWithMusicItem(song("m1"), "uuid:other")});
    EXPECT_FALSE(ZQPlaylistsManager::canAddSong(song("m1"), playlist));
    EXPECT_TRUE(ZQPlaylistsManager::canAddSong(song("m2"), playlist));
    // The library entry is another entry than the other server's.
    EXPECT_FALSE(playlist->containsMusicItem(song("m1")));
}

TEST_F(Playlists, ChangesAreSavedAndANewManagerReadsAnEqualList)
{
    {
        // The manager lives only in this block, so the reading below cannot lean on its memory. No
        // save is called: adding songs, selecting and renaming on the playlist object must reach
        // the store by themselves.
        ZQPlaylistsManager manager(qm::Defaults::standard());
        auto first = manager.createPlaylist();
        first->addMusicItems({song("a", "Rock & \"Roll\""), song("b")});
        first->setSelectedSongIndex(1);
        NotificationRecorder recorder({kZQPlaylistDidChangeNotification});
        first->changeName("Evening");
        // Renaming to the current name is no change and posts nothing, so the count stays at one
        // after two calls.
        first->changeName("Evening");
        EXPECT_EQ(recorder.count(), 1);
        manager.addPlaylist(ZQPlaylist::playlistWithName("Other", {ZQPlaylistItem::itemWithMusicItem(song("c"), "uuid:nas")}));
    }
    // The file, not the object: the store reads it back from disk.
    qm::Defaults fromDisk(qm::Defaults::standard().filePath());
    ZQPlaylistsManager again(fromDisk);
    const auto read = again.playlists();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0]->name(), QStringLiteral("Evening"));
    EXPECT_EQ(read[0]->selectedSongIndex(), 1u);
    // Equality ignores titles: the expected song a is titled "a", the stored one has the quoted
    // title, and the two playlists still compare equal. The title therefore needs its own check
    // below.
    EXPECT_TRUE(read[0]->isEqual(ZQPlaylist::playlistWithName("Evening", {song("a"), song("b")}).get()));
    EXPECT_EQ(read[0]->songs()[0]->musicItem()->title(), QStringLiteral("Rock & \"Roll\""));
    EXPECT_EQ(read[1]->songs()[0]->deviceUDN(), QStringLiteral("uuid:nas"));
    EXPECT_FALSE(read[0]->isQueue());
    // The key for unreadable values is written only when loading fails, so a clean round trip must
    // leave it absent.
    EXPECT_FALSE(fromDisk.contains(kZQPlaylistsManagerUnreadableKey));
}

TEST_F(Playlists, DeletingSavesAndPosts)
{
    ZQPlaylistsManager manager(qm::Defaults::standard());
    for (int i = 0; i < 4; ++i)
        manager.createPlaylist();
    NotificationRecorder recorder({kZQPlaylistsListDidChangeNotification});
    // Indexes refer to the list before the call: 0 and 2 are playlists 1 and 3, which leaves 2 and
    // 4. Index 8 is outside the list and is ignored.
    manager.deletePlaylistsAtIndexes({0, 2, 8});
    QStringList names;
    for (const auto &p : manager.playlists())
        names << p->name();
    EXPECT_EQ(names, QStringList({"New playlist 2", "New playlist 4"}));
    // A fresh manager on the same store sees two playlists while the first manager is still alive,
    // so the deletion was saved at once and not when the manager was destroyed.
    EXPECT_EQ(ZQPlaylistsManager(qm::Defaults::standard()).playlists().size(), 2);
    manager.deleteAllPlaylists();
    // Two deleting calls, two posts: the first call removed two playlists but posted once.
    EXPECT_EQ(recorder.count(), 2);
    EXPECT_TRUE(ZQPlaylistsManager(qm::Defaults::standard()).playlists().isEmpty());
}

TEST_F(Playlists, TheQueueIsNeverSavedOnItsOwn)
{
    // A temporary manager stores "New playlist 1" and is gone at the end of the statement. The
    // next manager loads it, which is why its queue is numbered 2.
    ZQPlaylistsManager(qm::Defaults::standard()).createPlaylist();
    ZQPlaylistsManager manager(qm::Defaults::standard());
    const auto queue = manager.queueList();
    ASSERT_TRUE(queue->isQueue());
    // Named when it is made, after the stored list.
    EXPECT_EQ(queue->name(), QStringLiteral("New playlist 2"));
    queue->addMusicItem(song("q1"));
    EXPECT_FALSE(manager.canAddSongtoQueue(song("q1")));
    // The queue already holds a song, yet a fresh manager still finds only the one stored
    // playlist.
    EXPECT_EQ(ZQPlaylistsManager(qm::Defaults::standard()).playlists().size(), 1);
    manager.deleteQueue();
    // The local pointer keeps the old queue alive, so a new queue cannot reuse its address and the
    // comparison really shows a different object.
    EXPECT_NE(manager.queueList(), queue);
    EXPECT_TRUE(manager.queueList()->songs().isEmpty());
    manager.addQueueToPlaylists();
    // Compares pointers: the list receives the queue object itself, not a copy, and the manager
    // goes on using it as the queue.
    EXPECT_EQ(manager.playlists().last(), manager.queueList());
}

TEST_F(Playlists, AnUnreadableStoredValueIsKeptAsideAndReported)
{
    // The explicit length is needed because the bytes are not meant to be read as text; 20 counts
    // the 19 written bytes and the terminating zero.
    const QByteArray garbage("\x01\x02 not an archive \xff", 20);
    struct Case
    {
        const char *name;
        QVariant stored;
    };
    // A well-formed archive whose single element is a text where a playlist is expected. Decoding
    // succeeds here, so the error has to come from checking the content.
    auto nodeArray = qm::Archive::archivedData(qm::ArchiveArray{qm::ArchiveValue(QStringLiteral("text"))});
    const Case cases[] = {
        {"damaged data", garbage},
        {"a text", QStringLiteral("hello")},
        {"an archive of no playlists", nodeArray},
    };
    for (const Case &c : cases) {
        // A new scope for each case, so that the value kept aside by one case is not found by the
        // next. The reference to the store is taken after it for the same reason.
        qm::Defaults::TestScope inner;
        qm::Defaults &defaults = qm::Defaults::standard();
        defaults.setValue(kZQPlaylistsManagerPlaylistsKey, c.stored);
        // Must exist before the manager, because loading the stored value is what posts the error.
        NotificationRecorder recorder({kZQPlaylistsLoadErrorNotification});
        ZQPlaylistsManager manager(defaults);
        EXPECT_TRUE(manager.playlists().isEmpty()) << c.name;
        ASSERT_EQ(recorder.count(), 1) << c.name;
        EXPECT_FALSE(recorder.records().front().userInfo.value(kZQErrorMessageKey).toString().isEmpty());
        // The value is kept exactly as stored, whatever its type: bytes for two cases, a text for
        // the other.
        EXPECT_EQ(defaults.value(kZQPlaylistsManagerUnreadableKey), c.stored) << c.name;

        // The next add writes a sound archive; what was kept aside stays.
        manager.createPlaylist();
        EXPECT_EQ(ZQPlaylistsManager(defaults).playlists().size(), 1) << c.name;
        EXPECT_EQ(defaults.value(kZQPlaylistsManagerUnreadableKey), c.stored) << c.name;
    }
}

TEST_F(Playlists, ASaveThatFailsIsReportedAndTheNextSaveWritesEveryEdit)
{
    // The settings file's folder is a plain file: no sync can write, whoever runs the test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString blocker = folder.path() + QStringLiteral("/settings");
    const QString path = blocker + QStringLiteral("/Quillmesh.ini");
    {
        // Opening for writing creates the file, and the end of this block closes it before the
        // store tries to use the path as a folder.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qm::Defaults defaults(path);
    ZQPlaylistsManager manager(defaults);
    NotificationRecorder errors({kZQPlaylistsSaveErrorNotification});
    // A failed save is reported but not undone: the playlist exists in the manager and can be
    // edited further.
    const auto first = manager.createPlaylist();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.records().front().userInfo.value(kZQErrorMessageKey).toString().contains(path));
    first->addMusicItem(song("kept"));
    // The edit tries another save and fails again, so each failed attempt gives its own error.
    EXPECT_EQ(errors.count(), 2);
    ASSERT_EQ(manager.playlists().size(), 1);

    // Writable again: the next edit writes both.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    // A save writes the whole list, so creating the second playlist also stores the first one and
    // the song whose own save failed. The error count stays at two.
    manager.createPlaylist();
    EXPECT_EQ(errors.count(), 2);
    qm::Defaults fromDisk(path);
    const auto read = ZQPlaylistsManager(fromDisk).playlists();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0]->name(), QStringLiteral("New playlist 1"));
    EXPECT_EQ(ids(*read[0]), QStringList{"kept"});
    EXPECT_EQ(read[1]->name(), QStringLiteral("New playlist 2"));
}

// The receiving side sees the name, server and object ids with &, <, > and quotes intact, so
// escaping must neither lose nor double them.
TEST_F(Playlists, PlayCommandCarriesTheNameAsTextAndTheSongsAsFragments)
{
    const auto speaker = SentLogSpeaker::at("127.0.0.4");
    auto playlist = ZQPlaylist::playlistWithName(
        "Rock & \"Roll\"", {ZQPlaylistItem::itemWithMusicItem(song("obj<1>"), "uuid:a&b"),
                            ZQPlaylistItem::itemWithMusicItem(song("obj2"), kMac)});
    ZQPlaylist::setPlaylistPlaybackControl(playlist, speaker);
    const auto sent = speaker->sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].name, QStringLiteral("SetPlaylistPlaybackControl"));
    // Name, start index, shuffle and song count come first, then a server and object id pair for
    // each song. No index was given and none selected, so it starts at 0.
    EXPECT_EQ(sent[0].values, QStringList({"Rock & \"Roll\"", "0", "0", "2", "uuid:a&b", "obj<1>", kMac, "obj2"}));
    QStringList names;
    for (const auto &p : sent[0].parameters)
        names << p.first;
    // device_udn and objectid repeat once per song, so the parameters have to stay an ordered
    // list; a map keyed by name would keep one song.
    EXPECT_EQ(names, QStringList({"playlistname", "playindex", "shuffle", "totalcount", "device_udn", "objectid",
                                  "device_udn", "objectid"}));
    // The play request is marked on the speaker.
    ASSERT_TRUE(speaker->musicItem());
    EXPECT_EQ(speaker->musicItem()->playbackStatus(), 5);

    speaker->clearSent();
    ZQPlaylist::setPlaylistPlaybackControl(std::make_shared<ZQPlaylist>(), 3, speaker);
    ASSERT_EQ(speaker->sent().size(), 1);
    // The index is passed on as given, even with no songs: 3 is sent beside a count of 0, and no
    // song pairs follow.
    EXPECT_EQ(speaker->sent()[0].values, QStringList({"", "3", "0", "0"}));
    EXPECT_EQ(speaker->sent()[0].text.count(QStringLiteral("<p ")), 4);
}

// These overloads take no speaker and send to the one selected in the directory, which must be set
// first.
TEST_F(Playlists, SelectedSpeakerCommands)
{
    qm::test::TestDirectory directory;
    const auto speaker = SentLogSpeaker::at("127.0.0.5");
    directory.setSelected(speaker);

    ZQPlaylist::setPlaylistPlaybackControl(ZQPlaylist::playlistWithName("Sel", {song("a")}), 2);
    // Without arguments the request is for start 0 and count 50; the next call asks for the
    // following 25 from index 50.
    ZQPlaylist::takePlaylist();
    ZQPlaylist::takePlaylistFromIndex(50, 25);
    auto item = song("obj&9");
    item->setPlayIndex("4");
    ZQPlaylist::setFolderPlaybackControlWithItem(item, std::make_shared<ZQDMSSource>("Den", "uuid:den"));
    // Four calls give five commands, because the folder command is preceded by SetDms naming its
    // server. The speaker has to know the source before it is told to play from it.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return speaker->sent().size() == 5; }));
    const auto sent = speaker->sent();
    EXPECT_EQ(sent[0].name, QStringLiteral("SetPlaylistPlaybackControl"));
    EXPECT_EQ(sent[0].values.mid(0, 4), QStringList({"Sel", "2", "0", "1"}));
    EXPECT_EQ(sent[1].name, QStringLiteral("GetCurrentPlaylist"));
    EXPECT_EQ(sent[1].values, QStringList({"0", "50"}));
    EXPECT_EQ(sent[2].values, QStringList({"50", "25"}));
    EXPECT_EQ(sent[3].name, QStringLiteral("SetDms"));
    EXPECT_EQ(sent[3].values, QStringList({"uuid:den"}));
    EXPECT_EQ(sent[4].name, QStringLiteral("SetFolderPlaybackControl"));
    EXPECT_EQ(sent[4].values, QStringList({"uuid:den", speaker->clientSocketMobileName(), "4", "obj&9"}));
    // Drains queued work while the directory and the speaker still exist.
    qm::test::drainQueues();
}

// Loads a checked-in archive file as the stored value, so a change to the archive format that can
// no longer read existing data fails here, which a write-then-read test would not notice.
TEST_F(Playlists, TheArchiveSeedOfTheFuzzTargetReads)
{
    QFile file(QStringLiteral(QM_TEST_SOURCE_DIR "/fuzz/corpus/archive/playlists.cbor"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qm::Defaults::standard().setData(kZQPlaylistsManagerPlaylistsKey, file.readAll());
    // Set up before the manager so that an error posted during loading would be counted.
    NotificationRecorder recorder({kZQPlaylistsLoadErrorNotification});
    ZQPlaylistsManager manager(qm::Defaults::standard());
    const auto read = manager.playlists();
    EXPECT_EQ(recorder.count(), 0);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0]->name(), QStringLiteral("Evening"));
    EXPECT_EQ(read[0]->selectedSongIndex(), 1u);
    ASSERT_EQ(read[0]->songs().size(), 2);
    EXPECT_EQ(read[0]->songs()[0]->musicItem()->title(), QStringLiteral("Rock & \"Roll\""));
    EXPECT_EQ(read[0]->songs()[1]->deviceUDN(), QStringLiteral("uuid:nas"));
    EXPECT_EQ(read[1]->selectedSongIndex(), ZQPlaylist::kNoSelection);
}
