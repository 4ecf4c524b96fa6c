/*
 * Checks that the equalizer and surround value objects start from defined defaults and hand back
 * exactly what was stored, without limiting any number to a range.
 */
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQSpeakerVolume.h"

#include <gtest/gtest.h>

TEST(ZQEqualizer, StartsEmptyAndRoundTripsEveryField)
{
    ZQEqualizer eq;
    EXPECT_EQ(eq.bass(), 0);
    EXPECT_FALSE(eq.drc());
    EXPECT_TRUE(eq.presetName().isEmpty());
    // The name starts as an empty string, not a null one, and the two are told apart here.
    EXPECT_FALSE(eq.presetName().isNull());
    // The counts are optional, so "no count yet" stays distinct from a count of 0.
    EXPECT_EQ(eq.eqListTotalCount(), std::nullopt);
    EXPECT_EQ(eq.eqListPresetCount(), std::nullopt);
    EXPECT_TRUE(eq.eqListDict().isEmpty());

    eq.setBass(-6);
    eq.setTreble(4);
    eq.setBalance(-10);
    eq.setDrc(true);
    eq.setPresetIndex(3);
    eq.setPresetName(QStringLiteral("Jazz"));
    eq.setEq1(1);
    eq.setEq2(2);
    eq.setEq3(3);
    eq.setEq4(-4);
    eq.setEq5(5);
    eq.setEq6(6);
    eq.setEq7(1000); // any number: the ranges are the speaker's
    eq.setEqListTotalCount(12);
    eq.setEqListPresetCount(9);
    ZQEqualizerPresetList presets;
    // Twelve entries are needed to get past key 9. Each pairs a name with a number one above its
    // key, so key 10 holds "Preset 10" and "11".
    for (int i = 0; i < 12; ++i)
        presets.insert(i, {QStringLiteral("Preset %1").arg(i), QString::number(i + 1)});
    eq.setEqListDict(presets);

    EXPECT_EQ(eq.bass(), -6);
    EXPECT_EQ(eq.treble(), 4);
    EXPECT_EQ(eq.balance(), -10);
    EXPECT_TRUE(eq.drc());
    EXPECT_EQ(eq.presetIndex(), 3);
    EXPECT_EQ(eq.presetName(), QStringLiteral("Jazz"));
    // The seven values all differ, so a setter that wrote into a neighbour's field would show.
    EXPECT_EQ((std::vector<int>{eq.eq1(), eq.eq2(), eq.eq3(), eq.eq4(), eq.eq5(), eq.eq6(), eq.eq7()}),
              (std::vector<int>{1, 2, 3, -4, 5, 6, 1000}));
    EXPECT_EQ(eq.eqListTotalCount(), 12);
    EXPECT_EQ(eq.eqListPresetCount(), 9);
    const ZQEqualizerPresetList back = eq.eqListDict();
    // Stops the test if entries are missing, since at(10) needs at least eleven keys.
    ASSERT_EQ(back.size(), 12);
    // Running numbers keep the answer's order also past 9.
    EXPECT_EQ(back.keys().at(10), 10);
    EXPECT_EQ(back.value(10), (QStringList{QStringLiteral("Preset 10"), QStringLiteral("11")}));
}

TEST(ZQSurroundInfo, RoundTrips)
{
    ZQSurroundInfo info;
    info.setChannelType(QStringLiteral("front_left"));
    // Channel levels may be negative and keep their sign.
    info.setChannelVolume(-3);
    EXPECT_EQ(info.channelType(), QStringLiteral("front_left"));
    EXPECT_EQ(info.channelVolume(), -3);
}
