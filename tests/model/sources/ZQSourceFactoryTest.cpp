/*
 * Pins down the source factory with fixed tables: which service ids belong to a buyer code, how
 * that code narrows a speaker's own source list, and which class is built for an id. The regional
 * test reads static tables only. The other two go through the shared factory instance, and the
 * filtering test hands sources built by that factory back to it through a speaker double. Id lists
 * are compared as sets, so their order is free, while the order of the table rows is fixed.
 */
#include "SourceRecordingSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using qm::test::SourceRecordingSpeaker;

// The override returns whatever a test put into the public list, so filtering can be tried without
// any speaker answer.
class SpeakerWithSources : public SourceRecordingSpeaker
{
public:
    using SourceRecordingSpeaker::SourceRecordingSpeaker;
    QList<std::shared_ptr<ZQCPMSource>> cpmSourceList() const override { return sources; }
    QList<std::shared_ptr<ZQCPMSource>> sources;
};

// Reduces a list to its identifiers for comparison. Order and duplicates are lost, and each entry
// must be non-null because it is dereferenced.
QSet<QString> ids(const QList<std::shared_ptr<ZQCPMSource>> &sources)
{
    QSet<QString> out;
    for (const auto &s : sources)
        out.insert(s->identifier());
    return out;
}

TEST(ZQSourceFactory, RegionalTableRowByRow)
{
    // Rows stand in the factory's own order, because the loop pairs both tables by index. A new
    // region must be inserted at the same position here.
    const std::pair<const char *, QStringList> expected[] = {
        {"ZA", {"1", "10", "17", "Amazon", "0", "12", "5", "4", "TuneIn", "9", "21"}},
        {"XN", {"4", "2", "1", "TuneIn", "3", "10", "13", "8", "9", "21"}},
        {"ZC", {"4", "2", "TuneIn", "1", "10", "9", "21"}},
        {"XZ", {"4", "TuneIn"}},
        {"XE", {"4", "2", "1", "TuneIn", "10", "3", "21"}},
        {"ZF", {"4", "2", "1", "TuneIn", "10", "13", "8", "3", "9", "21"}},
        {"EN", {"4", "2", "1", "10", "13", "8", "3", "TuneIn", "9", "21"}},
        {"KR", {"4", "2", "TuneIn", "7", "19"}},
        {"ZX", {"4", "2", "1", "TuneIn", "10"}},
        {"XY", {"4", "2", "1", "TuneIn", "10", "0", "9", "17", "21"}},
        {"XU", {"4", "2", "1", "TuneIn", "10", "3", "13", "9", "21"}},
        {"ZB", {"4", "2", "1", "TuneIn", "10"}},
        {"ZD", {"4", "2", "TuneIn", "1", "10"}},
        {"ZS", {"4", "2", "1", "TuneIn", "10"}},
        {"ZK", {"4", "TuneIn", "1", "10", "21"}},
        {"SQ", {"4", "TuneIn", "21"}},
        {"XP", {"4", "TuneIn", "2"}},
        {"RU", {"TuneIn", "2", "4"}},
        {"XT", {"TuneIn", "2", "4", "21"}},
        {"ZN", {"TuneIn", "2", "4"}},
        {"XV", {"TuneIn", "2", "4"}},
        {"JP", {"TuneIn", "Amazon"}},
        {"XM", {"4", "2", "1", "TuneIn"}},
        {"PR", {"4", "2", "1", "TuneIn", "10"}},
        {"PE", {"4", "2", "1", "TuneIn"}},
        {"XA", {"4", "2", "TuneIn", "21"}},
        {"TK", {"4", "TuneIn", "1", "21"}},
        {"XS", {"4", "2", "1", "TuneIn", "10", "9", "21"}},
        {"ZW", {"4", "1", "TuneIn"}},
        {"SH", {"4", "2", "TuneIn"}},
        {"XD", {"4", "2", "TuneIn"}},
        {"SJ", {"4", "2", "TuneIn"}},
        {"UM", {"4", "2", "TuneIn"}},
    };
    const auto &table = ZQSourceFactory::regionalServiceTable();
    // This has to stop the test: the loop runs to the table's size and would read past the 33
    // expected rows if the table grew.
    ASSERT_EQ(table.size(), 33);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const auto &[code, services] = expected[i];
        EXPECT_EQ(table[i].buyerCode, code) << i;
        EXPECT_EQ(ZQSourceFactory::servicesForBuyerCode(code), QSet<QString>(services.begin(), services.end())) << code;
        // The set comparison above hides an id listed twice in a row; comparing the counts shows
        // it.
        EXPECT_EQ(table[i].serviceIDs.size(), services.size()) << code;
    }
    // Codes are matched with their case: "ZA" gives eleven ids, "za" none.
    EXPECT_TRUE(ZQSourceFactory::servicesForBuyerCode("za").isEmpty());
    EXPECT_TRUE(ZQSourceFactory::servicesForBuyerCode("").isEmpty());
}

TEST(ZQSourceFactory, SpeakerFiltering)
{
    auto &factory = ZQSourceFactory::sharedInstance();
    auto speaker = std::make_shared<SpeakerWithSources>("127.0.0.2");
    // Five sources, each with its id as its name. "19" stands only in the KR row, so most regions
    // filter it out.
    for (const QString id : {"TuneIn", "Amazon", "4", "1", "19"})
        speaker->sources << factory.generateCPMSourceForID(id, id);

    speaker->setSpeakerBuyer("JP");
    // The JP row holds just these two ids, so "4", "1" and "19" drop out of both answers.
    EXPECT_EQ(ids(factory.supportedCPMSourcesForSpeaker(speaker)), (QSet<QString>{"TuneIn", "Amazon"}));
    EXPECT_EQ(ids(factory.availableCPMSourcesForSpeaker(speaker)), (QSet<QString>{"TuneIn", "Amazon"}));

    // For a code without a row the two queries part: the supported list lets all five sources
    // through, the available list is empty.
    speaker->setSpeakerBuyer("za");
    EXPECT_EQ(factory.supportedCPMSourcesForSpeaker(speaker).size(), 5);
    EXPECT_TRUE(factory.availableCPMSourcesForSpeaker(speaker).isEmpty());

    // A null code counts as unknown here too, so nothing is filtered from the supported list.
    speaker->setSpeakerBuyer(QString()); // buyer answer not there yet
    EXPECT_EQ(factory.supportedCPMSourcesForSpeaker(speaker).size(), 5);
}

TEST(ZQSourceFactory, ClassesByIdentifier)
{
    auto &factory = ZQSourceFactory::sharedInstance();
    // Exact dynamic types are expected. The last three ids, "6", "15" and "tunein", have no class
    // of their own and fall back to the plain base class; "tunein" also shows that ids are
    // case-sensitive.
    const std::pair<const char *, const std::type_info *> cases[] = {
        {"9", &typeid(ZQ7digitalCPMSource)},   {"4", &typeid(ZQ8tracksCPMSource)},
        {"Amazon", &typeid(ZQAmazonCPMSource)}, {"2", &typeid(ZQDeezerCPMSource)},
        {"7", &typeid(ZQBugsMusicCPMSource)},  {"5", &typeid(ZQIHeartCPMSource)},
        {"13", &typeid(ZQQobuzCPMSource)},     {"16", &typeid(ZQMtvCPMSource)},
        {"10", &typeid(ZQMurfieCPMSource)},    {"14", &typeid(ZQBeatsMusicCPMSource)},
        {"11", &typeid(ZQJBHiFiCPMSource)},    {"8", &typeid(ZQJukeCPMSource)},
        {"3", &typeid(ZQNapsterCPMSource)},    {"0", &typeid(ZQPandoraCPMSource)},
        {"12", &typeid(ZQRhapsodyCPMSource)},  {"1", &typeid(ZQSpotifyCPMSource)},
        {"TuneIn", &typeid(ZQTuneInCPMSource)}, {"17", &typeid(ZQWispMusicCPMSource)},
        {"19", &typeid(ZQMelonCPMSource)},     {"21", &typeid(ZQTidalHiFiCPMSource)},
        {"22", &typeid(ZQSiriusXMCPMSource)},  {"6", &typeid(ZQCPMSource)},
        {"15", &typeid(ZQCPMSource)},          {"tunein", &typeid(ZQCPMSource)},
    };
    for (const auto &[id, type] : cases) {
        const auto source = factory.generateCPMSourceForID(id, "Name");
        // Must hold before the typeid below dereferences the pointer.
        ASSERT_TRUE(source);
        EXPECT_EQ(typeid(*source), *type) << id;
        EXPECT_EQ(source->identifier(), id);
        EXPECT_EQ(source->name(), "Name");
    }
    // Fewer than the 21 ids with their own class above, so having a class does not put an id on
    // this list.
    EXPECT_EQ(factory.implementedServicesIDs().size(), 18);
    // Comparing addresses shows that both calls return a reference to one kept object, not a fresh
    // copy.
    EXPECT_EQ(&factory.implementedServicesIDs(), &factory.implementedServicesIDs());
    EXPECT_TRUE(factory.generateCPMSourceForID("0", "P")->isCategoryRoot() == false);
    EXPECT_TRUE(factory.generateCPMSourceForID("TuneIn", "T")->isCategoryRoot());
    EXPECT_FALSE(factory.generateCPMSourceForID("10", "M")->isCategoryRoot());
    // Two different fallbacks: no source at all, and a source of the plain base type.
    EXPECT_EQ(ZQSourceFactory::playerClassNameForSource(nullptr), "ZQNoMusicPlayerViewController");
    EXPECT_EQ(ZQSourceFactory::playerClassNameForSource(std::make_shared<ZQSource>()), "ZQDefaultPlayerViewController");
}

} // namespace
