// The found-device record and the settings object: list merging by address and identity, the
// saved-server file, the public-key slot and the UUID file.
#include "remote/discovery/IRemoteSetting.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using qm::discovery::IRemoteSetting;
using qm::discovery::TVInfo;

namespace {

// The model numbers default to 7 and 3, both non-zero, so a test can tell a number that was kept
// from one that was overwritten or cleared.
TVInfo record(const char *ip, const char *uuid, const char *name = "Room", int modelType = 7)
{
    TVInfo info{};
    qm::discovery::copyField(info.ip, ip);
    qm::discovery::copyField(info.uuid, uuid);
    qm::discovery::copyField(info.name, name);
    qm::discovery::copyField(info.modelName, "Model");
    qm::discovery::copyField(info.upnpDeviceType, "RemoteControlReceiver:1");
    info.modelType = modelType;
    info.modelYear = 3;
    return info;
}

} // namespace

TEST(FoundDeviceStore, SameDeviceOnceAMovedDeviceKeepsItsNumbersAndRemovalNeedsBoth)
{
    IRemoteSetting settings;
    settings.AddFindTV(record("10.0.0.2", "u-1"));
    // Address and identity both match the stored record, so this add changes nothing, not even the
    // name.
    settings.AddFindTV(record("10.0.0.2", "u-1", "Other"));
    ASSERT_EQ(settings.GetFindTv().size(), 1u);
    EXPECT_STREQ(settings.GetFindTv()[0].name, "Room");

    // A known identity at a new address replaces the entry instead of adding one. Address, name
    // and ttx come from the new record, while its modelType 99 and modelYear 0 are ignored in
    // favour of the stored 7 and 3.
    TVInfo moved = record("10.0.0.9", "u-1", "Moved", 99);
    moved.ttx = true;
    moved.modelYear = 0;
    settings.AddFindTV(moved);
    auto list = settings.GetFindTv();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].ip, "10.0.0.9");
    EXPECT_STREQ(list[0].name, "Moved");
    EXPECT_TRUE(list[0].ttx);
    EXPECT_EQ(list[0].modelType, 7);
    EXPECT_EQ(list[0].modelYear, 3);

    settings.AddFindTV(record("10.0.0.3", "u-2"));
    // Each of these two matches in one field only: the first has the right address and a foreign
    // identity, the second the right identity and another address. Neither removes anything.
    settings.DeleteFindTV(record("10.0.0.3", "u-other"));
    settings.DeleteFindTV(record("10.0.0.30", "u-2"));
    EXPECT_EQ(settings.GetFindTv().size(), 2u);
    settings.DeleteFindTV(record("10.0.0.3", "u-2"));
    // The earlier list is a copy and does not follow the deletion, so it is fetched again.
    list = settings.GetFindTv();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].uuid, "u-1");
    settings.ClearFindTV();
    EXPECT_TRUE(settings.GetFindTv().empty());
}

// Discovery's liveness thread and the legacy session read the list while the control point's
// threads change it: each reader's copy is its own, whole, and never changed under it.
TEST(FoundDeviceStore, CopiesTakenWhileOtherThreadsChangeTheListStayWhole)
{
    IRemoteSetting settings;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Each round adds devices 0 to 7 and then removes the even ones. The list is cleared in
        // rounds 25, 75 and so on up to 275. The last round, 299, does not clear, so 1, 3, 5 and 7
        // remain for the final count.
        for (int round = 0; round < 300; ++round) {
            for (int i = 0; i < 8; ++i) {
                const std::string n = std::to_string(i);
                settings.AddFindTV(record(("10.0.0." + n).c_str(), ("u-" + n).c_str(), ("Room " + n).c_str()));
            }
            for (int i = 0; i < 8; i += 2) {
                const std::string n = std::to_string(i);
                settings.DeleteFindTV(record(("10.0.0." + n).c_str(), ("u-" + n).c_str()));
            }
            if (round % 50 == 25)
                settings.ClearFindTV();
        }
        // Ends the readers' loops, which is why the writer is joined before them.
        done = true;
    });
    // Both readers count into this, and the total is checked once they have been joined.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::vector<TVInfo> list = settings.GetFindTv();
                for (const TVInfo &info : list) {
                    // Cutting "u-" leaves the device's digit, which must also end the address and
                    // the name. A record mixed from two devices fails that comparison, and a list
                    // longer than 8 would hold a device twice.
                    const std::string n = std::string(info.uuid).substr(2);
                    if (list.size() > 8 || std::string(info.ip) != "10.0.0." + n || std::string(info.name) != "Room " + n)
                        ++torn;
                }
            }
        });
    writer.join();
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(settings.GetFindTv().size(), 4u); // the odd ones of the last round
}

TEST(FoundDeviceStore, KeySlotRefusesLongKeysAndReportsNone)
{
    IRemoteSetting settings;
    unsigned char *out = nullptr;
    // With no key stored, the call reports -1 instead of a length; a null output pointer gives the
    // same answer.
    EXPECT_EQ(settings.GetRSAPublicKey(&out), -1);
    EXPECT_EQ(settings.GetRSAPublicKey(nullptr), -1);
    EXPECT_FALSE(settings.IsSupportedAES128());

    const std::string longKey(300, 'k');
    EXPECT_FALSE(settings.SetRSAPublicKey(longKey.data(), int(longKey.size())));
    // The refused 300-byte key leaves the slot empty, with no shortened key in it.
    EXPECT_EQ(settings.GetRSAPublicKey(&out), -1);

    const std::string key(256, 'q');
    ASSERT_TRUE(settings.SetRSAPublicKey(key.data(), int(key.size())));
    ASSERT_EQ(settings.GetRSAPublicKey(&out), 256);
    // The key is compared by its returned length, as raw bytes, without counting on a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 256), key);
    // The array belongs to the caller, who releases it with delete[].
    delete[] out;
}

TEST(FoundDeviceStore, UuidWithoutAFileIsEmptyAndAFileIsReadUpToItsField)
{
    QTemporaryDir dir;
    IRemoteSetting none;
    char uuid[80];
    // Filled with a visible character so that the empty string checked below must have been
    // written by GetUUID. Having no file still counts as success.
    std::memset(uuid, 'z', sizeof uuid);
    EXPECT_TRUE(none.GetUUID(uuid, sizeof uuid));
    EXPECT_STREQ(uuid, "");

    const std::string path = dir.filePath(QStringLiteral("uuid")).toStdString();
    IRemoteSetting settings;
    settings.InitSetting(nullptr, nullptr, path.c_str());
    const std::string written(100, 'a'); // longer than the 64-byte field
    ASSERT_TRUE(settings.SetUUID(written.data(), int(written.size())));
    // A second object has nothing in memory from the write, so the value it returns must come from
    // the file.
    IRemoteSetting reread;
    reread.InitSetting(nullptr, nullptr, path.c_str());
    char copy[200] = {};
    ASSERT_TRUE(reread.GetUUID(copy, sizeof copy));
    // The copy buffer holds 200 bytes, so the cut from 100 characters to 64 comes from the field
    // and not from the caller's size.
    EXPECT_EQ(std::string(copy), std::string(64, 'a'));
}

TEST(FoundDeviceStore, SavedServerFileIsTheRecordAsItStands)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("server")).toStdString();
    IRemoteSetting settings;
    settings.InitSetting(path.c_str(), nullptr);
    const TVInfo saved = record("10.0.0.5", "u-5", "Saved");
    settings.SaveServer(saved);
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Larger than the expected 672 bytes, so that a longer file would show up in the count.
    unsigned char bytes[700];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    ASSERT_EQ(n, 672u);
    // The file holds the record's bytes with nothing around them, so a change to the layout of
    // TVInfo changes the file format too. The size 672 and the offset 644 of modelType pin that
    // layout.
    EXPECT_EQ(std::memcmp(bytes, &saved, 672), 0);
    int32_t modelType = 0;
    std::memcpy(&modelType, bytes + 644, 4);
    EXPECT_EQ(modelType, 7);

    IRemoteSetting reloaded;
    reloaded.InitSetting(path.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&reloaded.GetSavedServer(), &saved, sizeof saved), 0);
    reloaded.SaveServerEmpty();
    // A fresh object shows that the emptied record reached the file and was not just cleared in
    // memory.
    IRemoteSetting empty;
    empty.InitSetting(path.c_str(), nullptr);
    EXPECT_STREQ(empty.GetSavedServer().ip, "");
}
