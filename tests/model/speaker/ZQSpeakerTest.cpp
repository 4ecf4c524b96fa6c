// The speaker object: how it is made from its device record, its identity, and the helpers the
// views and the groups manager read.

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "model/SpeakerFixtures.h"
#include "support/MainQueuePump.h"

#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A null type stands for a record that names no type at all. The name is always "Unit " plus the
// address, which lets a test tell whether a speaker took its name from the record or started
// empty.
std::shared_ptr<ZQRemoteDeviceInfo> record(const QString &ip, std::optional<int> type = std::nullopt,
                                           const QString &mac = QStringLiteral("AA:BB:CC:00:00:01"))
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    info->setRealMacAddress(mac);
    info->setName(QStringLiteral("Unit ") + ip);
    info->setSpeakerType(type);
    return info;
}

std::shared_ptr<ZQAVSpeakerSource> avSource(uint64_t type, const QString &mac, const QString &ip = QStringLiteral("127.0.0.9"))
{
    auto source = std::make_shared<ZQAVSpeakerSource>();
    source->setDeviceType(type);
    source->setDeviceMACAddr(mac);
    source->setDeviceIP(ip);
    source->setDeviceName(QStringLiteral("Theatre"));
    return source;
}

// GoogleTest makes a new fixture object for each test, so the defaults scope lasts for one test.
// TearDown runs before the members are destroyed, so work still queued by a speaker is drained
// while that scope is in place, not during the next test.
class ZQSpeakerModel : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }
    qm::Defaults::TestScope defaults;
};

} // namespace

TEST_F(ZQSpeakerModel, TheRecordDecidesKindAndMaximumLevel)
{
    struct Row
    {
        std::optional<int> type;
        bool hts;
        int maximum;
    };
    // Class and maximum are decided separately: 5 gives the home-theatre class and 50, while 2
    // gives the plain class and also 50. A record with no type ends up like 1 and 3, plain with
    // 30.
    const Row rows[] = {{5, true, 50}, {2, false, 50}, {1, false, 30}, {3, false, 30}, {std::nullopt, false, 30}};
    for (const Row &row : rows) {
        const auto speaker = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), row.type));
        // The factory returns a base pointer, so only a cast shows which class it chose.
        const bool isHts = std::dynamic_pointer_cast<ZQHTSSpeaker>(speaker) != nullptr;
        // A missing type is printed as -1 in the failure message.
        EXPECT_EQ(isHts, row.hts) << row.type.value_or(-1);
        EXPECT_EQ(speaker->volume()->maxLevel(), row.maximum) << row.type.value_or(-1);
        EXPECT_EQ(speaker->volume()->currentLevel(), 0);
        // A home-theatre unit has no connection of its own and never connects.
        EXPECT_EQ(speaker->clientSocket() == nullptr, row.hts);
        if (row.hts) {
            EXPECT_FALSE(speaker->connect());
            EXPECT_EQ(speaker->name(), QStringLiteral("Unit 127.0.0.2"));
            EXPECT_EQ(speaker->clientSocketMobileName(), QSysInfo::machineHostName());
        } else {
            EXPECT_EQ(speaker->name(), QStringLiteral(""));
            EXPECT_EQ(speaker->clientSocket()->address(), QStringLiteral("127.0.0.2"));
            EXPECT_FALSE(speaker->isMute());
            // Fatal, because the next line dereferences the source.
            ASSERT_TRUE(speaker->connectionSource());
            EXPECT_EQ(speaker->connectionSource()->functionMode(), QStringLiteral(""));
            EXPECT_TRUE(speaker->equalizer());
        }
    }

    // Discovery makes its speakers directly: always the plain class.
    auto direct = std::make_shared<ZQSpeaker>();
    // Type 5 would make the factory choose the home-theatre class. Here make_shared has already
    // fixed the class, so initWithInfo can only fill it in, and the speaker gets a socket despite
    // its type.
    direct->initWithInfo(record(QStringLiteral("127.0.0.2"), 5));
    EXPECT_EQ(std::dynamic_pointer_cast<ZQHTSSpeaker>(direct), nullptr);
    EXPECT_NE(direct->clientSocket(), nullptr);
}

TEST_F(ZQSpeakerModel, SpeakersAreTheSameByAddressOnly)
{
    // The two records share nothing but the address: type, hardware address and, further down,
    // name all differ.
    const auto a = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1, QStringLiteral("AA:00:00:00:00:01")));
    const auto b = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 2, QStringLiteral("AA:00:00:00:00:02")));
    a->setName(QStringLiteral("Living"));
    b->setName(QStringLiteral("Kitchen"));
    // The operator needs the speakers themselves. Comparing the shared pointers would only ask
    // whether both point to one object.
    EXPECT_TRUE(a->isEqualToSpeaker(*b));
    EXPECT_TRUE(*a == *b);

    // Same name, same hardware address, another address: another speaker.
    const auto c = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.3"), 1, QStringLiteral("AA:00:00:00:00:01")));
    c->setName(QStringLiteral("Living"));
    EXPECT_FALSE(a->isEqualToSpeaker(*c));
    EXPECT_TRUE(a->isEqualClientSocket(a->clientSocket()));
    EXPECT_FALSE(a->isEqualClientSocket(b->clientSocket()));
    EXPECT_FALSE(a->isEqualClientSocket(nullptr));
}

TEST_F(ZQSpeakerModel, CollapsedFlagIsReadFromTheDefaultsUnderTheHardwareAddress)
{
    // The key is "isCloseSection_" followed by the hardware address exactly as the record holds
    // it. It is written before either speaker is made, so the test says nothing about a change to
    // the defaults later on.
    qm::Defaults::standard().setBool(QStringLiteral("isCloseSection_AA:00:00:00:00:07"), true);
    const auto closed = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1, QStringLiteral("AA:00:00:00:00:07")));
    const auto open = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.3"), 1, QStringLiteral("AA:00:00:00:00:08")));
    EXPECT_EQ(closed->closeSectionKey(), QStringLiteral("isCloseSection_AA:00:00:00:00:07"));
    EXPECT_TRUE(closed->isClosedSection());
    // Nothing was stored for the address ending in 08, and an absent key counts as open.
    EXPECT_FALSE(open->isClosedSection());
}

TEST_F(ZQSpeakerModel, HomeTheatreUnitIsFoundByItsExactHardwareAddress)
{
    const auto main = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1));
    main->setAVSources({avSource(1, QStringLiteral("AA:00:00:00:00:0A")), avSource(4, QStringLiteral("AA:00:00:00:00:0B")),
                        avSource(4, QStringLiteral("AA:00:00:00:00:0A"), QStringLiteral("127.0.0.8"))});

    const auto unit = main->htsSpeakerWithMac(QStringLiteral("AA:00:00:00:00:0A"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ZQHTSSpeaker>(unit)); // the home theatre, not the TV of the same address
    EXPECT_EQ(unit->ipAddress(), QStringLiteral("127.0.0.8"));
    EXPECT_EQ(unit->realMacAddress(), QStringLiteral("AA:00:00:00:00:0A"));
    // The unit made from a source gets the same maximum as one made from a type 5 record.
    EXPECT_EQ(unit->volume()->maxLevel(), 50);
    // A source ending in 0B is in the list, but in capitals: the comparison is case-sensitive. The
    // address ending in 0C belongs to no source.
    EXPECT_EQ(main->htsSpeakerWithMac(QStringLiteral("aa:00:00:00:00:0b")), nullptr);
    EXPECT_EQ(main->htsSpeakerWithMac(QStringLiteral("AA:00:00:00:00:0C")), nullptr);
}

TEST_F(ZQSpeakerModel, CurrentInputKinds)
{
    struct Row
    {
        uint64_t type; // 0: a plain source
        bool bdHts;
        bool tvOrBdp;
    };
    // Type 3 is an AV source that counts as neither kind. The two answers are never true together:
    // 1 and 2 are one group, 4 is the other.
    const Row rows[] = {{1, false, true}, {2, false, true}, {3, false, false}, {4, true, false}, {0, false, false}};
    const auto speaker = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1));
    for (const Row &row : rows) {
        // Declared as the base type so that an AV source can replace it. For row 0 it stays a
        // plain source with no function mode set.
        std::shared_ptr<ZQSpeakerSource> source = std::make_shared<ZQSpeakerSource>();
        if (row.type) {
            source = avSource(row.type, QStringLiteral("AA:00:00:00:00:0A"));
            source->setFunctionMode(QString::fromLatin1(kZQAVFunctionMode));
        }
        // One speaker serves all rows, so the answers must follow the source set last. Going from
        // row 2 to row 3, for example, has to turn isTVorBDP back to false.
        speaker->setConnectionSource(source);
        EXPECT_EQ(speaker->isBdHtsSource(), row.bdHts) << row.type;
        EXPECT_EQ(speaker->isTVorBDP(), row.tvOrBdp) << row.type;
    }
}

TEST_F(ZQSpeakerModel, GroupTypeAndSyncModeTexts)
{
    // Only the exact one-letter texts count. Lower case "m" and the longer "MS" fall back to 0, as
    // do "N" and the empty text.
    EXPECT_EQ(ZQSpeaker::speakerGroupTypeFromString(QStringLiteral("M")), 1);
    EXPECT_EQ(ZQSpeaker::speakerGroupTypeFromString(QStringLiteral("S")), 2);
    for (const char *text : {"N", "", "m", "MS"})
        EXPECT_EQ(ZQSpeaker::speakerGroupTypeFromString(QString::fromLatin1(text)), 0) << text;
    EXPECT_EQ(ZQSpeaker::speakerAcmModeFromString(QStringLiteral("avsync")), 1);
    for (const char *text : {"aasync", "", "AVSYNC"})
        EXPECT_EQ(ZQSpeaker::speakerAcmModeFromString(QString::fromLatin1(text)), 0) << text;
}

TEST_F(ZQSpeakerModel, DefaultContentProvidersInTheirOrder)
{
    // The position in the list is part of what is checked. Identifiers are texts and not in
    // numeric order: "TuneIn" and "Amazon" lead, "4" comes before "0", and 14, 15, 18 and 20 are
    // absent. A new provider needs its row at the same index here.
    const std::pair<const char *, const char *> expected[] = {
        {"TuneIn", "TuneIn"},   {"Amazon", "Amazon"},    {"4", "8tracks"},       {"0", "Pandora"},
        {"1", "Spotify"},       {"2", "Deezer"},         {"3", "Napster"},       {"5", "iHeartRadio"},
        {"6", "Rdio"},          {"7", "BugsMusic"},      {"8", "JUKE"},          {"9", "7digital"},
        {"10", "Murfie"},       {"11", "JB HI-FI Now"},  {"12", "Rhapsody"},     {"13", "Qobuz"},
        {"16", "MTV Music"},    {"17", "Wisp Music"},    {"19", "MelOn"},        {"21", "Tidal HiFi"},
        {"22", "SiriusXM"},
    };
    const auto &rows = ZQSpeaker::defaultCPMSources();
    // Fatal, because the loop runs to the size of rows and would read past the end of expected if
    // rows were longer.
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].identifier, QLatin1String(expected[i].first)) << i;
        EXPECT_EQ(rows[i].name, QLatin1String(expected[i].second)) << i;
    }
}

TEST_F(ZQSpeakerModel, LevelRoundsHalfwayToEven)
{
    struct Row
    {
        double fraction;
        int maximum;
        int level;
    };
    // The halfway rows are 0.25 of 30, which is 7.5 and gives 8, 0.75 of 50, which is 37.5 and
    // gives 38, and 0.05 of 30, which is 1.5 and gives 2. The last row shows that the result is
    // not capped: 1.2 of 30 gives 36, above the maximum.
    const Row rows[] = {{0.5, 30, 15}, {0.25, 30, 8}, {0.75, 50, 38}, {0.3, 30, 9}, {0.05, 30, 2}, {0.5, 50, 25},
                        {0.1, 50, 5},  {0.0, 30, 0},  {1.0, 30, 30},  {1.2, 30, 36}};
    for (const Row &row : rows)
        EXPECT_EQ(ZQSpeaker::levelForFraction(row.fraction, row.maximum), row.level) << row.fraction << " of " << row.maximum;
}

TEST_F(ZQSpeakerModel, SelectedSpeakerIsJudgedByAddress)
{
    qm::test::TestDirectory directory;
    const auto speaker = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1));
    EXPECT_FALSE(speaker->isSelectedSpeaker());
    // A different object with a different name; only the address agrees with the speaker under
    // test.
    const auto sameAddress = std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.2"), QStringLiteral("Other"));
    directory.setSelected(sameAddress);
    EXPECT_TRUE(speaker->isSelectedSpeaker());
    // Now the name agrees and the address does not, the reverse of the case above.
    speaker->setName(QStringLiteral("Other"));
    directory.setSelected(std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.3"), QStringLiteral("Other")));
    EXPECT_FALSE(speaker->isSelectedSpeaker());
}

// A handler thread writes while the main thread reads: every value read is one that was written.
TEST_F(ZQSpeakerModel, PropertiesReadWhileAnotherThreadWritesThem)
{
    const auto speaker = ZQSpeaker::speakerWithInfo(record(QStringLiteral("127.0.0.2"), 1));
    std::atomic<bool> stop{false};
    // The lambda holds stop and speaker by reference, so the thread must be joined before either
    // leaves scope.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            speaker->setName(QStringLiteral("Name %1").arg(i));
            // Both values are ones the reader accepts, and 30 is also what a type 1 speaker starts
            // with, so a read before the first write passes too.
            speaker->setVolume(std::make_shared<ZQSpeakerVolume>(i % 2 ? 30 : 50));
            // Each list holds exactly one source, its address ending in the last digit of i: 13
            // gives "03", the one the reader searches for.
            speaker->setAVSources({avSource(4, QStringLiteral("AA:00:00:00:00:%1").arg(i % 10, 2, 10, QLatin1Char('0')))});
            speaker->setConnectionSource(std::make_shared<ZQSpeakerSource>());
            speaker->setIsMute(i % 2);
        }
    });
    // The checks must stay non-fatal. An ASSERT would leave the test while the thread is still
    // joinable, and destroying such a std::thread ends the program.
    for (int i = 0; i < 2000; ++i) {
        // An empty name is accepted because the reader may get here before the first write.
        EXPECT_TRUE(speaker->name().isEmpty() || speaker->name().startsWith(QStringLiteral("Name ")));
        const int maximum = speaker->volume()->maxLevel();
        EXPECT_TRUE(maximum == 30 || maximum == 50);
        EXPECT_LE(speaker->AVSources().size(), 1);
        (void)speaker->isTVorBDP();
        (void)speaker->htsSpeakerWithMac(QStringLiteral("AA:00:00:00:00:03"));
    }
    // Set before the join, which would otherwise wait forever for the writer's loop.
    stop = true;
    writer.join();
}
