/*
 * Covers how a device record derives its speaker type from the model name, when two records count
 * as the same device, and how the type sets the volume range. Classification takes its name
 * patterns either from the settings or from an argument, and both ways are used. The result is
 * stored in the record, so it has to be generated again after the name changes.
 */
#include "model/speaker/ZQRemoteDeviceInfo.h"

#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

namespace {

// Filled by position: soundbar prefix, speaker family prefix, hub code, then two series names. A
// field added in the middle of the struct would shift the meaning of the rest.
const qm::settings::ModelNamePatterns kPatterns{QStringLiteral("ABC"), QStringLiteral("SPK-WAM"),
                                                QStringLiteral("HUB123"), QStringLiteral("SPK-WAM7500"),
                                                QStringLiteral("SPK-WAM3501")};

// An absent type means no rule matched, and mxType is then 0. It is also 0 for the types 2, 3 and
// 4.
struct Classified
{
    std::optional<int> type;
    int mxType;
    bool series;
};

// Uses a fresh record each time, so no earlier type can leak into the result. The overload without
// arguments reads the settings, so the patterns must be stored before this is called.
Classified classify(const QString &model)
{
    ZQRemoteDeviceInfo info;
    info.setModelName(model);
    info.generateSpeakerTypeFromModelName();
    return {info.speakerType(), info.mxSpeakerType(), info.isSpeakerKestrix()};
}

} // namespace

TEST(ZQRemoteDeviceInfo, ClassifiesModelNamesWithConfiguredPatterns)
{
    qm::Defaults::TestScope scope;
    qm::settings::setModelNamePatterns(kPatterns);

    struct Case
    {
        const char *model;
        std::optional<int> type;
        int mxType;
        bool series;
    };
    // The rules depend on length and order. The family prefix has 7 characters, so "SPK-WAM8X"
    // with 9 is a soundbar, while "SPK-WAM8" with 8 is a plain speaker. For plain speakers the
    // character after the prefix picks mxType: 5 gives 2, 7 gives 3, anything else 1.
    const Case cases[] = {
        {"SPK-WAM5", 1, 2, false},          // exactly 8 characters
        {"SPK-WAM3xyz", 1, 1, false},
        {"SPK-WAM7", 1, 3, false},
        {"SPK-WAM9", 1, 1, false},          // any other character
        {"SPK-WAM8X", 2, 0, false},         // family prefix, then 8: soundbar
        {"SPK-WAM8", 1, 1, false},          // too short for the soundbar rule
        {"SPK-WAM2X", 3, 0, false},         // second family, no sub-type
        {"SPK-WAM2", 1, 1, false},
        {"SPK-WAM", std::nullopt, 0, false}, // the prefix alone is too short
        {"ABC123", 2, 0, false},
        {"AB", std::nullopt, 0, false},
        {"XYZ-HUB123", 4, 0, false},        // hub code anywhere
        {"SPK-WAM5HUB123", 4, 0, false},    // hub before the speaker family
        {"ABCHUB123", 2, 0, false},         // soundbar before hub
        {"SPK-WAM7500-B", 1, 3, true},
        {"SPK-WAM3501", 1, 1, true},
        {"spk-wam5", std::nullopt, 0, false}, // case counts
        {"", std::nullopt, 0, false},
    };
    for (const Case &c : cases) {
        const Classified got = classify(QString::fromLatin1(c.model));
        EXPECT_EQ(got.type, c.type) << c.model;
        EXPECT_EQ(got.mxType, c.mxType) << c.model;
        EXPECT_EQ(got.series, c.series) << c.model;
    }
}

TEST(ZQRemoteDeviceInfo, ReclassifyingClearsTheOldTypeAndBlankPatternsMatchNothing)
{
    ZQRemoteDeviceInfo info;
    info.setModelName(QStringLiteral("ABC1"));
    info.generateSpeakerTypeFromModelName(kPatterns);
    EXPECT_EQ(info.speakerType(), 2);
    // This name fits no pattern; the type 2 from the first pass must not survive.
    info.setModelName(QStringLiteral("unknown"));
    info.generateSpeakerTypeFromModelName(kPatterns);
    EXPECT_EQ(info.speakerType(), std::nullopt);

    // A pattern left blank in the settings must not match every name.
    qm::Defaults::TestScope scope;
    qm::settings::setModelNamePatterns({QString(), QString(), QString(), QString(), QString()});
    const auto patterns = qm::settings::modelNamePatterns();
    EXPECT_EQ(patterns.soundbarPrefix, qm::settings::defaultModelNamePatterns().soundbarPrefix);
    // Passed directly, these empty patterns skip the fallback to defaults in the settings. The
    // classifier itself has to ignore them, since every string starts with and contains the empty
    // string.
    qm::settings::ModelNamePatterns blank;
    info.generateSpeakerTypeFromModelName(blank);
    EXPECT_EQ(info.speakerType(), std::nullopt);
    EXPECT_FALSE(info.isSpeakerKestrix());
}

TEST(ZQRemoteDeviceInfo, EqualityIsByUPnPIdentifierOnly)
{
    // Records a and b share the identifier but not the address; c differs from a in letter case
    // alone.
    ZQRemoteDeviceInfo a, b, c, d;
    a.setUpnpFakeMacAddress(QStringLiteral("uuid:1234"));
    a.setIp(QStringLiteral("127.0.0.1"));
    b.setUpnpFakeMacAddress(QStringLiteral("uuid:1234"));
    b.setIp(QStringLiteral("127.0.0.2"));
    c.setUpnpFakeMacAddress(QStringLiteral("UUID:1234"));
    EXPECT_TRUE(a.isEqualTo(b));
    EXPECT_FALSE(a.isEqualTo(c)); // case-sensitive
    EXPECT_FALSE(d.isEqualTo(ZQRemoteDeviceInfo())); // neither has one
    EXPECT_FALSE(a.isEqualTo(d));
    // An empty identifier counts as missing just like a null one, so two such records are not
    // equal.
    d.setUpnpFakeMacAddress(QStringLiteral(""));
    ZQRemoteDeviceInfo e;
    e.setUpnpFakeMacAddress(QStringLiteral(""));
    EXPECT_FALSE(d.isEqualTo(e));
}

TEST(ZQSpeakerVolume, MaximumDependsOnSpeakerType)
{
    ZQSpeakerVolume plain;
    EXPECT_EQ(plain.maxLevel(), 30);
    EXPECT_EQ(plain.currentLevel(), 0);
    EXPECT_TRUE(plain.isAllowUpdateUI());
    // The argument sets the maximum; the current level still starts at 0.
    ZQSpeakerVolume fifty(50);
    EXPECT_EQ(fifty.maxLevel(), 50);
    EXPECT_EQ(fifty.currentLevel(), 0);

    ZQRemoteDeviceInfo info;
    EXPECT_EQ(ZQSpeakerVolume::maximumLevelForDevice(info), 30); // absent type
    // Type 2 is left out because it alone, among those tried here, has the larger range of 50.
    for (int type : {0, 1, 3, 4, 5}) {
        info.setSpeakerType(type);
        EXPECT_EQ(ZQSpeakerVolume::maximumLevelForDevice(info), 30) << type;
    }
    info.setSpeakerType(2);
    EXPECT_EQ(ZQSpeakerVolume::maximumLevelForDevice(info), 50);
}
