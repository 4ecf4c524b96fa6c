// The host functions that need no running engine: configuration and its result ranking, the
// identity fields and their limits, the server identifier, icons, the allow-table checks, the
// database preparation and the notices.

#include "MediaHostFixture.h"

#include "mediahost/ZLT_HTTP_Interface.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace qm::test;

namespace {

// Calls the host's C interface directly and checks return codes, the fields of its state and what
// arrives at two recording callbacks. The state, the notices and the icon calls are global and
// outlive a single test, so a test first sets or empties what it is going to look at. The last
// test takes a database through opening, storing, closing, reopening and dropping, and each step
// depends on the one before.
struct Notice {
    int event;
    intptr_t value;
    int extra;
    // Member by member equality lets EXPECT_EQ compare whole lists of notices, including their
    // order.
    bool operator==(const Notice &) const = default;
};
std::mutex gNoticeMutex;
std::vector<Notice> gNotices;

// The lock allows the host to call this from a thread other than the test's.
int recordNotice(int event, intptr_t value, int extra)
{
    std::lock_guard lock(gNoticeMutex);
    gNotices.push_back({event, value, extra});
    return 0;
}

// Swapping empties the list while it is read, so each call returns only the notices that came
// since the previous one.
std::vector<Notice> takeNotices()
{
    std::lock_guard lock(gNoticeMutex);
    std::vector<Notice> out;
    out.swap(gNotices);
    return out;
}

struct IconCall {
    std::string path;
    int32_t width, height, depth, size;
};
// Kept without a lock, unlike the notices: the calls are expected to have been made by the time
// ZLT_HTTP_AddIcon() returns.
std::vector<IconCall> gIconCalls;

int recordIcon(const char *path, int32_t width, int32_t height, int32_t depth, int32_t size, Server *)
{
    // The path is copied into a std::string, so it can be read after the host's buffer is gone.
    gIconCalls.push_back({path, width, height, depth, size});
    return 0;
}

// Gives a reference to the live state and not a copy, so a check sees the fields as the latest
// call left them.
const ZLT_HTTP_State &host()
{
    return *ZLT_HTTP_GetState();
}

} // namespace

TEST(HostInterface, SettingRanksTheFirstMissingArgumentAndStoresTheRest)
{
    const char *all[8] = {"ra.example", "stun.example", "r1", "r2", "Living Room", "r3", "/media/path", "/db/folder"};
    // Missing one at a time, in argument order; and all missing at once ranks the folder first.
    const int expected[8] = {-1, -2, -3, -7, -4, -5, -6, -8};
    // Round -1 leaves nothing out and must succeed. It also stores the texts that later rounds may
    // find still in place.
    for (int missing = -1; missing < 8; ++missing) {
        const char *a[8];
        for (int i = 0; i < 8; ++i)
            a[i] = i == missing ? nullptr : all[i];
        // The port changes with each round, from 49299 to 49307, which shows that it is stored
        // even when the call returns an error.
        const int rc = ZLT_HTTP_Setting(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], 49300 + missing, 0, 1);
        EXPECT_EQ(rc, missing < 0 ? 0 : expected[missing]) << missing;
        EXPECT_EQ(host().listen_port, 49300 + missing) << missing;
        EXPECT_EQ(host().engine_type, 1);
        EXPECT_STREQ(host().dev_name, missing == 4 ? "" : "Living Room") << missing;
        EXPECT_STREQ(host().ra_domain, missing == 0 ? "" : "ra.example") << missing;
        EXPECT_STREQ(host().stun_domain, missing == 1 ? "" : "stun.example") << missing;
        // In the round without a media path, this is the value stored by the rounds before. The
        // device name and the two domains are emptied when they are missing.
        EXPECT_STREQ(host().media_path, "/media/path") << missing << ": a missing path keeps the last one";
    }
    // With the first argument missing alone the answer was -1, so here the last argument outranks
    // all the others.
    EXPECT_EQ(ZLT_HTTP_Setting(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, 1), -8);
    // Configuration writes the identity defaults.
    ZLT_HTTP_SubSet_Manufacture("Someone");
    ZLT_HTTP_SubSet_UDNValue("some-id");
    // Overwrites the two values just set. Identity texts therefore have to be set after this call,
    // or they are lost.
    ZLT_HTTP_Setting("a", "b", "c", "d", "e", "f", "g", "h", 1, 0, 1);
    EXPECT_STREQ(host().m_sManufactuer, "ZELTA");
    EXPECT_STREQ(host().m_sModelDescription, "DMS Engine");
    EXPECT_STREQ(host().m_sModelName, "Digital Media Server");
    EXPECT_STREQ(host().m_sModelNumber, "1.0");
    EXPECT_STREQ(host().m_sSerialNumber, "000000-00000-00000");
    EXPECT_EQ(std::string(host().m_sManufacturerURL), qm::settings::makerWebSite().toStdString());
    EXPECT_STREQ(host().m_sUDN, "");
    EXPECT_EQ(host().m_bDMS_ON, 0);
}

TEST(HostInterface, OverLongTextsStayInsideTheirFields)
{
    // 600 bytes of two-byte characters, and plain ASCII; each must end within its field.
    std::string wide;
    // Stops at exactly 600 bytes, which is 300 characters of two bytes each.
    while (wide.size() < 600)
        wide += "\xC3\xA9";
    const std::string ascii(600, 'x');
    using Setter = int (*)(const char *);
    // Pairs each setter with its field. The pointers lead into the live state, so they show the
    // new text after every call.
    const struct {
        Setter set;
        const char *field;
    } identity[] = {{ZLT_HTTP_SubSet_Manufacture, host().m_sManufactuer},
                    {ZLT_HTTP_SubSet_ManufactureUrl, host().m_sManufacturerURL},
                    {ZLT_HTTP_SubSet_ModelDesc, host().m_sModelDescription},
                    {ZLT_HTTP_SubSet_ModelName, host().m_sModelName},
                    {ZLT_HTTP_SubSet_ModelNumber, host().m_sModelNumber},
                    {ZLT_HTTP_SubSet_ModelUrl, host().m_sModelURL},
                    {ZLT_HTTP_SubSet_SerialNumber, host().m_sSerialNumber},
                    {ZLT_HTTP_SubSet_UDNValue, host().m_sUDN}};
    for (const auto &f : identity) {
        EXPECT_EQ(f.set(ascii.c_str()), 0);
        EXPECT_EQ(std::string(f.field), ascii.substr(0, 511));
        EXPECT_EQ(f.set(wide.c_str()), 0);
        // 511 bytes would end in the middle of the 256th character, so the text stops after 255
        // whole ones, at 510 bytes.
        EXPECT_EQ(std::string(f.field), wide.substr(0, 510)) << "never half a character";
    }
    // Each setter leaves its neighbours alone.
    ZLT_HTTP_SubSet_ModelDesc("desc");
    ZLT_HTTP_SubSet_ModelName(ascii.c_str());
    EXPECT_STREQ(host().m_sModelDescription, "desc");
    // A null text is accepted and empties the field.
    EXPECT_EQ(ZLT_HTTP_SubSet_ModelNumber(nullptr), 0);
    EXPECT_STREQ(host().m_sModelNumber, "");
    EXPECT_EQ(std::string(host().m_sModelName), ascii.substr(0, 511));
    EXPECT_EQ(ZLT_HTTP_SubSet_DeviceName("ignored"), 0);

    ZLT_HTTP_Setting(ascii.c_str(), wide.c_str(), "", "", ascii.c_str(), "", ascii.c_str(), "/db", 1, 0, 1);
    EXPECT_EQ(std::string(host().ra_domain), ascii.substr(0, 127));
    // The same rule in a shorter field: 127 bytes fit, but only 126 of them are whole two-byte
    // characters.
    EXPECT_EQ(std::string(host().stun_domain), wide.substr(0, 126));
    EXPECT_EQ(std::string(host().dev_name), ascii.substr(0, 63));
    // The media path has room for all 600 bytes and is not cut.
    EXPECT_EQ(std::string(host().media_path), ascii);
}

TEST(HostInterface, GeneratedIdentifiersAreWholeRandomAndEndInTheHardwareAddress)
{
    qm::Defaults::TestScope defaults;
    const QString interface = qm::settings::networkInterface();
    QFile addressFile(QStringLiteral("/sys/class/net/%1/address").arg(interface));
    QString mac;
    // Linux gives the address as pairs of hex digits with colons. Without the colons it is the 12
    // digits of an identifier's last group. If it cannot be read, mac stays empty and only the
    // form is checked.
    if (!interface.isEmpty() && addressFile.open(QIODevice::ReadOnly))
        mac = QString::fromLatin1(addressFile.readAll()).trimmed().remove(QLatin1Char(':'));
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        char *uuid = ZLT_HTTP_GenerateUUID();
        ASSERT_NE(uuid, nullptr);
        const QString text = QString::fromLatin1(uuid);
        EXPECT_TRUE(form.match(text).hasMatch()) << uuid;
        if (!mac.isEmpty()) {
            EXPECT_TRUE(text.endsWith(mac)) << uuid << " " << mac.toStdString();
        }
        seen.insert(uuid);
        // The identifier is allocated for the caller, who has to release it with free().
        free(uuid);
    }
    EXPECT_EQ(seen.size(), 20u) << "identifiers made within one second differ";

    // An interface without hardware address (or none, as before the network is up) still
    // gives 36 characters: a random node marked as no interface's address (multicast bit set).
    for (const char *name : {"lo", "no-such-interface"}) {
        qm::settings::setNetworkInterface(QString::fromLatin1(name));
        std::set<std::string> nodes;
        for (int i = 0; i < 8; ++i) {
            char *uuid = ZLT_HTTP_GenerateUUID();
            ASSERT_NE(uuid, nullptr);
            const QString text = QString::fromLatin1(uuid);
            EXPECT_TRUE(form.match(text).hasMatch()) << name << ": " << uuid;
            // The last group starts at character 24, after groups of 8, 4, 4 and 4 digits and four
            // hyphens. The lowest bit of its first byte is the multicast bit: "03" has it set,
            // "02" does not.
            EXPECT_TRUE(text.mid(24, 2).toInt(nullptr, 16) & 1) << uuid;
            nodes.insert(text.mid(24).toStdString());
            free(uuid);
        }
        // Two different values among the eight are enough to rule out a fixed substitute for the
        // missing address.
        EXPECT_GT(nodes.size(), 1u) << "the node digits are random: " << name;
    }
}

TEST(HostInterface, IconsAreRegisteredInOrderWithTheirSizes)
{
    ScratchFolder dir;
    ZLT_HTTP_SetIconRegistrar(recordIcon);
    gIconCalls.clear();
    // The folder is still empty. Missing files are no error for the call as a whole: all four
    // icons are registered all the same, with -2 as their size.
    EXPECT_EQ(ZLT_HTTP_AddIcon(dir.path().toUtf8().constData()), 0);
    const std::string folder = dir.path().toStdString();
    const struct {
        const char *name;
        int32_t side;
    } order[] = {{"icon.jpg", 48}, {"icon_l.jpg", 120}, {"icon.png", 48}, {"icon_l.png", 120}};
    ASSERT_EQ(gIconCalls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gIconCalls[i].path, folder + "/" + order[i].name);
        EXPECT_EQ(gIconCalls[i].width, order[i].side);
        EXPECT_EQ(gIconCalls[i].height, order[i].side);
        EXPECT_EQ(gIconCalls[i].depth, 24);
        EXPECT_EQ(gIconCalls[i].size, -2) << "missing file";
    }
    // Only the last of the four files is created, so its size has to turn up in the fourth call.
    dir.write(QStringLiteral("icon_l.png"), QByteArray(777, 'p'));
    gIconCalls.clear();
    ZLT_HTTP_AddIcon(dir.path().toUtf8().constData());
    ASSERT_EQ(gIconCalls.size(), 4u);
    EXPECT_EQ(gIconCalls[3].size, 777);
    gIconCalls.clear();
    EXPECT_EQ(ZLT_HTTP_AddIcon(nullptr), -1);
    // A folder name of 1024 characters is refused before any icon is registered, as the empty list
    // below shows.
    EXPECT_EQ(ZLT_HTTP_AddIcon(std::string(1024, 'f').c_str()), -1);
    EXPECT_TRUE(gIconCalls.empty());
    // Takes the recorder out again so that later tests do not call into it.
    ZLT_HTTP_SetIconRegistrar(nullptr);

    // A null path and a missing file have different codes. The second is the -2 that the icon
    // calls above passed on.
    EXPECT_EQ(ZLT_HTTP_GetFileSize(nullptr), -1);
    EXPECT_EQ(ZLT_HTTP_GetFileSize((folder + "/gone").c_str()), -2);
    EXPECT_EQ(ZLT_HTTP_GetFileSize((folder + "/icon_l.png").c_str()), 777);
}

TEST(HostInterface, WithoutEngineNothingIsSentOrChanged)
{
    // The expected answers below hold only while no engine exists, so the test stops here if one
    // is left over.
    ASSERT_EQ(host().m_pEngine, nullptr);
    EXPECT_EQ(ZLT_HTTP_GetUUID(), nullptr);
    EXPECT_EQ(ZLT_HTTP_GetCurrentStatus(), 0);
    EXPECT_EQ(ZLT_HTTP_SendAlive(), -1);
    EXPECT_EQ(ZLT_HTTP_SendAliveMac("AA-BB-CC-DD-EE-FF"), -1);
    EXPECT_EQ(ZLT_HTTP_SendByebye(), -1);
    EXPECT_NE(ZLT_HTTP_StartEngine(), 0);
    EXPECT_EQ(ZLT_HTTP_ChangeDeviceName("x"), -100);
    EXPECT_EQ(ZLT_HTTP_ChangeDeviceName(nullptr), -100);
    // The allow table needs a server and an IP of more than 6 characters and an agent.
    EXPECT_EQ(ZLT_HTTP_AddAllowDevice("1.2.3", "agent", 1), -1);
    // Seven characters pass the length rule that the five of "1.2.3" fail, so here it is the
    // missing server that refuses.
    EXPECT_EQ(ZLT_HTTP_AddAllowDevice("1.2.3.4", "agent", 1), -1);
    EXPECT_EQ(ZLT_HTTP_SetAllowDevice("1.2.3.4", "agent", 1), -1);
    EXPECT_EQ(ZLT_HTTP_RemoveAllowDevice("1.2.3.4", "agent"), -1);
    EXPECT_EQ(ZLT_HTTP_RemoveAllAllownDevices(), -1);
    EXPECT_EQ(ZLT_HTTP_SetAllAllowanceAll(1), -1);
    EXPECT_EQ(ZLT_HTTP_isAllAllowanceAll(), 0);
    EXPECT_EQ(ZLT_HTTP_ClearMediaDB(), -1);

    for (const char *id : {"album", "genre", "year"})
        EXPECT_EQ(ZLT_HTTP_LMC_CheckContainerID(id), 1) << id;
    // The match is exact: a capital letter, an empty text or an id that only begins alike does not
    // count.
    for (const char *id : {"artist", "songs", "Album", "", "al_1"})
        EXPECT_EQ(ZLT_HTTP_LMC_CheckContainerID(id), 0) << id;
    EXPECT_EQ(ZLT_HTTP_LMC_CheckContainerID(nullptr), 0);
    EXPECT_STREQ(ANSIToUTF8("same"), "same");
    // The result belongs to the caller and is released with free(). A null text gives null back.
    char *md5 = ZLT_HTTP_MakeMD5("abc");
    EXPECT_STREQ(md5, "900150983CD24FB0D6963F7D28E17F72");
    free(md5);
    EXPECT_EQ(ZLT_HTTP_MakeMD5(nullptr), nullptr);
}

TEST(HostInterface, DatabasePreparationAndRegistrationNotices)
{
    ScratchFolder dir;
    const QByteArray folder = dir.path().toUtf8();
    ZLT_HTTP_setNotifyCB(recordNotice);
    // Throws away whatever earlier calls left, so the first comparison sees only notices of this
    // test.
    takeNotices();
    EXPECT_EQ(ZLT_Check_DBOpen(nullptr), -1);
    EXPECT_EQ(ZLT_getAudio_tb_SongCount(nullptr), 0);
    EXPECT_EQ(ZLT_Check_DBOpen(folder.constData()), 0);
    // Zero means that the database is open, and any other value that it is not.
    ASSERT_EQ(ZLT_isDBExist(ZLT_DB_MAIN), 0);
    skipDiskSyncs();
    ZLT_HTTP_dbDropMac(0);
    EXPECT_EQ(host().is_sdb_created, 1);
    EXPECT_EQ(ZLT_HTTP_dbVersionCheck(ZLT_DB_MAIN), 4);

    // Empty lists are refused with a notice.
    ZLT_MediaList empty = {0, nullptr};
    EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(&empty, ZLT_DB_MAIN), -1);
    EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(nullptr, ZLT_DB_MAIN), -1);
    EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibraryiTunes(&empty, ZLT_DB_MAIN), -1);
    // Each of the three refused calls, null list included, sends one notice of its own.
    EXPECT_EQ(takeNotices(), (std::vector<Notice>{{16, -1, 0}, {16, -1, 0}, {16, -1, 0}}));

    // Starts from all zeros, so the texts that are not filled in below are empty strings.
    ZLT_MediaInfo record = {};
    record.mediaKind = ZLT_MEDIA_AUDIO;
    const QByteArray song = dir.write(QStringLiteral("a.mp3"), "x").toUtf8();
    strcpy(record.fullPath, song.constData());
    strcpy(record.title, "A");
    strcpy(record.displayTitle, "A");
    // The list holds pointers to records and not the records themselves, so record has to outlive
    // each use of the list.
    ZLT_MediaInfo *items[] = {&record};
    ZLT_MediaList one = {1, items};
    EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(&one, ZLT_DB_MAIN), 0);
    EXPECT_EQ(takeNotices(), (std::vector<Notice>{{16, 100, 1}}));
    EXPECT_EQ(ZLT_getAudio_tb_SongCount(folder.constData()), 1);
    EXPECT_EQ(ZLT_isDBExist(ZLT_DB_MAIN), 0) << "an open database stays open for the count";
    EXPECT_EQ(ZLT_updateDBforKXOnlyiOS(ZLT_DB_MAIN), 0);

    // A closed database: the rows are not stored, and that is not reported as registered.
    ZLT_destoryDB();
    // The same list that was stored a moment ago now fails, so the difference lies in the closed
    // database alone.
    EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(&one, ZLT_DB_MAIN), ZLT_HTTP_ERR_WRITE_FAILED);
    EXPECT_EQ(takeNotices(), (std::vector<Notice>{{16, -1, 0}}));
    // Counting a closed database opens it for the count only.
    EXPECT_EQ(ZLT_getAudio_tb_SongCount(folder.constData()), 1);
    // The count must leave the database closed again, as it found it.
    EXPECT_NE(ZLT_isDBExist(ZLT_DB_MAIN), 0);

    ZLT_Check_DBOpen(folder.constData());
    skipDiskSyncs();
    EXPECT_EQ(ZLT_HTTP_DropFileDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(host().is_sdb_created, 0);
    // Dropping removes the song counted before, and a count on the dropped database gives 0 and no
    // error.
    EXPECT_EQ(ZLT_getAudio_tb_SongCount(folder.constData()), 0);
    EXPECT_EQ(ZLT_HTTP_addObjectToFavourites(nullptr), 0);
    EXPECT_EQ(ZLT_HTTP_removeObjectFromFavourites(nullptr), 0);

    // The web server's export notice reaches the callback with its path.
    static char requestPath[] = "/DLNA/ABC.mp3";
    EXPECT_EQ(exportCB(17, requestPath), 0);
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].event, 17);
    // Compares addresses and not texts: the notice must carry the very pointer that was handed in,
    // so the buffer has to stay alive until the notice is read.
    EXPECT_EQ(reinterpret_cast<const char *>(notices[0].value), requestPath);
    // This notice is sent although the test never started an engine.
    ZLT_HTTP_TerminateEngine(1);
    EXPECT_EQ(takeNotices(), (std::vector<Notice>{{16, 999, 0}}));
    // Takes the recorder out and then closes the database, so neither is left behind for another
    // test.
    ZLT_HTTP_setNotifyCB(nullptr);
    ZLT_destoryDB();
}
