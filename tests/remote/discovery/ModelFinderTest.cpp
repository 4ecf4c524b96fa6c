// The model-name classifier: the fallback rules with test prefixes, the table match with its
// wildcards and ranges, the model-info file round trip and a damaged file.
#include "remote/discovery/ModelFinder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <string>

using qm::discovery::ModelFinder;

namespace {

// The order of the entries matters, since this fills the struct by position. The last two begin
// with the first prefix, TA, but are classified apart from it: TA000001X gives 25, while TA000003
// gives 24.
ModelFinder::FallbackNames testNames()
{
    return {"TA", "TB", "TD", "TH", "TS", "TA000001", "TA000002"};
}

// One input, made of a name and an area, with the four numbers expected for it. The area is part
// of the input because the same name can give different types.
struct FallbackCase {
    const char *name;
    const char *area;
    int type, device, year, option;
};

} // namespace

TEST(ModelFinder, FallbackRules)
{
    // A one-letter name gives -1, while an unknown name of two letters or more gives 190. For
    // TB12B the area picks the type, and the unknown AREA_XX gives 22 as AREA_US does. In the TD
    // names the digits decide: 7999 gives 121 and 8000 gives 128, and without digits the answer is
    // 121. The last letter counts too: XX12D and XX12E differ only in the year.
    const FallbackCase cases[] = {
        {"T", "AREA_US", -1, 0, 0, 0},
        {"TA000001X", "AREA_US", 25, 0, 1, 2},
        {"TA000002", "AREA_US", 25, 0, 1, 2},
        {"TA000003", "AREA_US", 24, 0, 1, 2},
        {"ZZ", "AREA_US", 190, 0, 3, 2},
        {"ZZZZ", "AREA_US", 190, 0, 3, 2},
        {"TDxx7999", "AREA_US", 121, 1, 1, 2},
        {"TDxx8000", "AREA_US", 128, 1, 1, 2},
        {"TDxx", "AREA_US", 121, 1, 1, 2},
        {"TH12C", "AREA_US", 127, 1, 1, 2},
        {"TS12E", "AREA_US", 129, 1, 1, 2},
        {"TB12B", "AREA_US", 22, 0, 1, 2},
        {"TB12B", "AREA_EU", 32, 0, 1, 2},
        {"TB12B", "AREA_KO", 27, 0, 1, 2},
        {"TB12B", "AREA_BRAZIL", 41, 0, 1, 2},
        {"TB12B", "AREA_CHINA", 55, 0, 1, 2},
        {"TB12B", "AREA_XX", 22, 0, 1, 2},
        {"TB12C", "AREA_EU", 15, 0, 0, 1},
        {"XX12D", "AREA_US", 52, 0, 1, 2},
        {"XX12E", "AREA_US", 52, 0, 2, 2},
        {"tb12B", "AREA_EU", 190, 0, 3, 2}, // case-sensitive
    };
    for (const FallbackCase &c : cases) {
        // A new finder for each case has no table entries, so only the fallback rules can answer
        // and nothing carries over from the case before.
        ModelFinder finder;
        finder.SetFallbackNames(testNames());
        finder.SetAreaInfo(c.area);
        const auto info = finder.FindModelType(c.name);
        EXPECT_EQ(info.modelType, c.type) << c.name << " " << c.area;
        EXPECT_EQ(info.deviceType, c.device) << c.name;
        EXPECT_EQ(info.modelYear, c.year) << c.name;
        EXPECT_EQ(info.option, c.option) << c.name;
        EXPECT_FALSE(info.ttx || info.mhp) << c.name;
    }
}

// Fills a small table by hand: first the lists of names, then the prefixes, patterns and
// properties that refer to them. A lookup reports positions in those lists, so the T, d, y and o
// names end in the index the tests expect, such as 2 for T2.
class ModelTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        finder.SetFallbackNames(testNames());
        finder.SetAreaInfo("AREA_US");
        for (const char *t : {"T0", "T1", "T2", "T3"})
            finder.AddModelType(t);
        for (const char *t : {"d0", "d1"})
            finder.AddDeviceType(t);
        for (const char *t : {"y0", "y1", "y2"})
            finder.AddModelYear(t);
        finder.AddOption("o0");
        finder.AddOption("o1");
        finder.AddPrefix("QQ");
        finder.AddPrefix("QQR"); // the last match in list order wins
        finder.LinkPrefixWithModelType("T1", "QQ");
        finder.LinkPrefixWithModelType("T2", "QQR");
        finder.LinkPrefixWithModelType("T3", "QQR");
        // "None" is not added as a prefix. It stands for models matched without one; their type
        // says how many leading characters to skip, which is 1 for T0 below.
        finder.LinkPrefixWithModelType("T0", "None");
        // Three kinds of pattern are used: a star matches any rest, even an empty one, a small x
        // matches one character, and a tilde separates the ends of a range.
        finder.AddModel("T1", "AB*");
        finder.AddModel("T2", "AxC");
        finder.AddModel("T3", "N100~N200");
        finder.AddModel("T0", "ZZ*");
        finder.SetModelPrefixLength("T0", 1);
        finder.LinkModelDeviceType("T2", "d1");
        finder.LinkModelYear("T2", "y2");
        finder.LinkModelOption("T2", "o1");
        finder.SetModelTTX("T2", 1);
        finder.SetModelMHP("T3", 1);
        // Restricts T3 to one area, which differs from the AREA_US set above, so T3 cannot match
        // until a test changes the area.
        finder.LinkModelAreaInfo("T3", "AREA_EU");
    }
    ModelFinder finder;
};

TEST_F(ModelTable, PatternsPrefixesAreasAndIndexes)
{
    // QQRABC begins with both QQ and QQR. QQR wins, leaving ABC, which fits AxC and gives type 2.
    // QQAB leaves AB and gives type 1. XZZ9 has neither prefix, so its first character is skipped
    // and ZZ9 fits ZZ*, giving type 0.
    struct Case {
        const char *name;
        int type;
    } cases[] = {
        {"QQAB", 1}, {"QQABCD", 1}, {"QQA", 190},                 // AB* matches AB and ABCD, not A
        {"QQRABC", 2}, {"QQRAZC", 2}, {"QQRABD", 190},            // AxC
        {"QQRN150", 190},                                          // T3 only in AREA_EU
        {"XZZ9", 0},                                               // "None" list, own prefix length 1
        {"X", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(finder.FindModelType(c.name).modelType, c.type) << c.name;

    // The numbers are the positions of the linked d1, y2 and o1. The mhp flag was set on T3 and
    // must not show up here.
    const auto t2 = finder.FindModelType("QQRABC");
    EXPECT_EQ(t2.deviceType, 1);
    EXPECT_EQ(t2.modelYear, 2);
    EXPECT_EQ(t2.option, 1);
    EXPECT_TRUE(t2.ttx);
    EXPECT_FALSE(t2.mhp);

    // The new area applies to the next lookup without rebuilding the table. N150 is now inside the
    // range, N250 is above it and M150 has the wrong letter; N100 shows that the lower end is
    // included.
    finder.SetAreaInfo("AREA_EU");
    EXPECT_EQ(finder.FindModelType("QQRN150").modelType, 3);
    EXPECT_EQ(finder.FindModelType("QQRN250").modelType, 190);
    EXPECT_EQ(finder.FindModelType("QQRM150").modelType, 190);
    EXPECT_TRUE(finder.FindModelType("QQRN100").mhp);
    EXPECT_EQ(ModelFinder::FindXPosition("ABxC"), 2u);
    // An x in first place is not reported as position 0: the answer is the length, 3, the same as
    // for a text with no x.
    EXPECT_EQ(ModelFinder::FindXPosition("xAB"), 3u);
    EXPECT_EQ(ModelFinder::FindXPosition("AB"), 2u);
}

TEST_F(ModelTable, SavedAndLoadedTablesClassifyAlike)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("models.txt")).toStdString();
    ASSERT_TRUE(finder.SaveData(path.c_str()));
    FILE *f = std::fopen(path.c_str(), "r");
    char header[32] = {};
    ASSERT_TRUE(std::fgets(header, sizeof header, f));
    std::fclose(f);
    EXPECT_STREQ(header, "Version:1.0\n");

    ModelFinder loaded;
    EXPECT_FALSE(loaded.IsFileLoad());
    ASSERT_TRUE(loaded.LoadData(path.c_str()));
    EXPECT_TRUE(loaded.IsFileLoad());
    // Names and area are set again so that TB12B and TDxx8000, which no table entry matches, get
    // the same fallback answers from both finders.
    loaded.SetFallbackNames(testNames());
    loaded.SetAreaInfo("AREA_US");
    for (const char *name : {"QQAB", "QQABCD", "QQA", "QQRABC", "QQRABD", "QQRN150", "XZZ9", "TB12B", "TDxx8000"}) {
        const auto a = finder.FindModelType(name);
        const auto b = loaded.FindModelType(name);
        EXPECT_EQ(a.modelType, b.modelType) << name;
        EXPECT_EQ(a.deviceType, b.deviceType) << name;
        EXPECT_EQ(a.modelYear, b.modelYear) << name;
        EXPECT_EQ(a.ttx, b.ttx) << name;
    }
    // Compares the stored lists themselves, as the names above do not reach every entry.
    EXPECT_EQ(loaded.GetModelMap(), finder.GetModelMap());
    EXPECT_EQ(loaded.GetModelTypes(), finder.GetModelTypes());
    EXPECT_FALSE(loaded.LoadData((path + ".missing").c_str()));
    // The failed load of a missing file does not reset the flag set by the earlier successful one.
    EXPECT_TRUE(loaded.IsFileLoad());
}

TEST(ModelFinder, DamagedFileEndsAtItsEnd)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("damaged.txt")).toStdString();
    FILE *f = std::fopen(path.c_str(), "w");
    // A huge count with two elements, an over-long line, then nothing.
    std::fprintf(f, "Version:1.0\n2000000000\nA\n%s\n", std::string(5000, 'L').c_str());
    std::fclose(f);
    ModelFinder finder;
    // Loading succeeds although the file ends early; whatever was read before the end is kept.
    ASSERT_TRUE(finder.LoadData(path.c_str()));
    const auto types = finder.GetModelTypes();
    ASSERT_EQ(types.size(), 2u);
    // The 5000-character line is cut to kMaxLine, and its remainder does not become a third
    // element.
    EXPECT_EQ(types[1].size(), ModelFinder::kMaxLine);
    EXPECT_TRUE(finder.GetDeviceTypes().empty());
    finder.SetFallbackNames(testNames());
    EXPECT_EQ(finder.FindModelType("ZZZZ").modelType, 190);
}

TEST(ModelFinder, EditingKeepsListsUniqueAndOrdered)
{
    ModelFinder finder;
    finder.AddModelType("A");
    finder.AddModelType("B");
    finder.AddModelType("A");
    finder.AddModelType("");
    // The second "A" and the empty name are both ignored, and the first position of A is kept.
    EXPECT_EQ(finder.GetModelTypes(), (ModelFinder::Texts{"A", "B"}));
    finder.LinkPrefixWithModelType("B", "P");
    finder.LinkPrefixWithModelType("A", "P");
    finder.LinkPrefixWithModelType("Z", "P"); // not a model type: dropped
    finder.LinkPrefixWithModelType("", "P");
    // The types come back as A, B although they were linked in the opposite order.
    EXPECT_EQ(finder.GetPrefixModelType()["P"], (ModelFinder::Texts{"A", "B"}));
    finder.ClearPrefixWithModelType("A");
    EXPECT_EQ(finder.GetPrefixModelType()["P"], (ModelFinder::Texts{"B"}));
    finder.LinkModelYear("A", "");
    // An empty year creates no entry for A at all, not one with an empty value.
    EXPECT_TRUE(finder.GetModelYearMap().empty());
    finder.DeleteModelType("A");
    EXPECT_EQ(finder.GetModelTypes(), (ModelFinder::Texts{"B"}));
}
