// Debian's mpd against the media server as the application starts it (the manager over the real
// facade, engine and stack) on a small tagged library: mpd's UPnP database lists the server and
// an album's songs, finds a song by title, plays it and seeks in it. mpd keeps only objects with
// an id, a parent and a title, items of the music-track class, and seeks only in a stream whose
// answer says that ranges are served. The stack refuses a loopback-only host, so this runs in
// the namespace with the veth pair.

#include "ManagerFixture.h"
#include "MediaHostFixture.h"
#include "support/Mpd.h"
#include "support/Netns.h"
#include "support/Shell.h"
#include "support/media/AudioFiles.h"

#include "upnp/api/UpnpApi.h"

#include <QCryptographicHash>
#include <QDir>

#include <regex>

using namespace qm::test;
using namespace qm::test::media;

namespace {

const char kAlbum[] = "Northern Lights";
// Long enough to seek in while paused.
constexpr int kSongMs = 30000;

class MpdNetnsVeth : public MediaHostTest
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        if (!Mpd::installed())
            GTEST_SKIP() << "mpd and mpc are not installed (scripts/setup installs them)";
        MediaHostTest::SetUp();
        const QString folder = scratch.path() + QStringLiteral("/music");
        int track = 0;
        for (const char *title : {"Ice Storm", "Aurora & Dawn", "Snow <Field>"}) {
            Tags tags;
            tags.title = QString::fromUtf8(title);
            tags.artist = QStringLiteral("Polar Band");
            tags.album = QString::fromLatin1(kAlbum);
            tags.genre = QStringLiteral("Ambient");
            tags.year = QStringLiteral("2019");
            const QString path = folder + QStringLiteral("/%1.mp3").arg(++track);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(writeTaggedFile(path, Format::Mp3, tags, kSongMs)) << path.toStdString();
            songs.append(path);
        }
        qm::Defaults &store = qm::Defaults::standard();
        store.setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        store.setInt(QStringLiteral("kSourceMediaType"), 1);
        store.setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {folder});
        QJDMSManagerEnvironment env;
        env.isReachable = [] { return true; };
        env.sleepInhibitor = std::make_shared<FakeInhibitor>();
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.watchReachability = false;
        manager = QJDMSManager::create(env);
        ASSERT_TRUE(manager->startDMS());
        ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
        ASSERT_TRUE(drainQueues());
        const std::string description =
            runCommand(std::string("curl -s --max-time 10 http://") + UpnpGetServerIpAddress() + ":49200/description.xml");
        std::smatch name;
        ASSERT_TRUE(std::regex_search(description, name, std::regex("<friendlyName>([^<]+)</friendlyName>")))
            << description;
        server = name[1];
    }
    void TearDown() override
    {
        mpd.reset();
        if (manager) {
            manager->stopEngineScheduleTimer(false, 0);
            manager.reset();
        }
        drainQueues();
        MediaHostTest::TearDown();
    }

    // The seconds elapsed in the current song as mpc's status line shows them, -1 for none.
    int elapsed() const
    {
        std::smatch m;
        const std::string status = mpd->client("status");
        if (!std::regex_search(status, m, std::regex("\\] +#\\d+/\\d+ +(\\d+):(\\d+)/")))
            return -1;
        return std::stoi(m[1]) * 60 + std::stoi(m[2]);
    }

    // A song's object id: the MD5 of its path.
    static std::string browseId(const QString &path)
    {
        return QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex().toUpper().toStdString();
    }

    QStringList songs;
    std::shared_ptr<QJDMSManager> manager;
    std::unique_ptr<Mpd> mpd;
    std::string server;
};

} // namespace

TEST_F(MpdNetnsVeth, ListsSearchesPlaysAndSeeks)
{
    // mpd reads the servers of the address the server does not use
    const std::string ours = UpnpGetServerIpAddress();
    mpd = std::make_unique<Mpd>();
    std::string why;
    ASSERT_TRUE(mpd->start(ours == "10.77.0.3" ? "qm0" : "qm1", &why)) << why;
    ASSERT_TRUE(Mpd::waitFor([&] { return mpd->client("ls").find(server) != std::string::npos; }, std::chrono::seconds(60)))
        << "mpd found no server named " << server << ": " << mpd->client("ls");

    // the server's root, then an album's songs (titles as mpd names them: the items' titles)
    const std::string root = mpd->client("ls " + Mpd::quoted(server));
    EXPECT_NE(root.find(server + "/ALBUM\n"), std::string::npos) << root;
    EXPECT_NE(root.find(server + "/SONGS\n"), std::string::npos) << root;
    const std::string album = server + "/ALBUM/" + kAlbum;
    EXPECT_EQ(mpd->client("ls " + Mpd::quoted(album)),
              album + "/Aurora & Dawn\n" + album + "/Ice Storm\n" + album + "/Snow <Field>\n");

    // a search by title (mpd names what it finds by the container searched and the item's id)
    const std::string found = mpd->client("search title aurora");
    ASSERT_EQ(found, server + "/0/" + browseId(songs.at(1)) + "\n");

    // played from the server: time goes on, no decoder complains
    EXPECT_EQ(mpd->client("add " + Mpd::quoted(found.substr(0, found.size() - 1))), "");
    mpd->client("play");
    EXPECT_TRUE(Mpd::waitFor([&] { return elapsed() >= 2; }, std::chrono::seconds(30)))
        << mpd->client("status") << readWholeFile(mpd->log());
    EXPECT_EQ(mpd->client("status").find("ERROR"), std::string::npos) << mpd->client("status");

    // paused, a seek lands where it was asked to and stays there
    mpd->client("pause");
    ASSERT_TRUE(Mpd::waitFor([&] { return mpd->client("status").find("[paused]") != std::string::npos; },
                             std::chrono::seconds(10)));
    const std::string seek = mpd->client("seek 0:20");
    EXPECT_EQ(seek.find("error"), std::string::npos) << seek;
    EXPECT_TRUE(Mpd::waitFor([&] { return elapsed() == 20; }, std::chrono::seconds(10)))
        << mpd->client("status") << readWholeFile(mpd->log());
    EXPECT_NE(mpd->client("status").find("[paused]"), std::string::npos) << mpd->client("status");
    EXPECT_EQ(mpd->client("status").find("ERROR"), std::string::npos) << mpd->client("status");
}

// mpd started as soon as the namespace is made, before the rest of the suite has taken its
// seconds: its UPnP database binds the interface's IPv6 link-local address, which must be usable
// at once (a tentative address made it end with "UPNP_E_SOCKET_BIND" now and then).
TEST(MpdStartNetnsVeth, ItsUpnpDatabaseOpensInAFreshNamespace)
{
    QM_REQUIRE_NETNS();
    if (!Mpd::installed())
        GTEST_SKIP() << "mpd and mpc are not installed (scripts/setup installs them)";
    for (const char *interface : {"qm1", "qm0"}) {
        Mpd mpd;
        std::string why;
        EXPECT_TRUE(mpd.start(interface, &why)) << interface << ": " << why;
    }
}
