// The source set: membership by the sources' own equality, look-up by identifier and name.

#include "model/SpeakerFixtures.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceSet.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new object, so looking up a second source with the same arguments tests
// equality and not pointer identity. Identifier "2" gives the name "name 2"; without a speaker the
// source stays unbound.
std::shared_ptr<ZQCPMSource> cpm(const QString &identifier, const std::shared_ptr<ZQSpeakerLink> &speaker = nullptr)
{
    auto source = std::make_shared<ZQCPMSource>(QStringLiteral("name ") + identifier, identifier);
    if (speaker)
        source->setSpeaker(speaker);
    return source;
}

} // namespace

TEST(ZQSourceSet, MembershipFollowsSourceEquality)
{
    // Two speaker objects share an address but not a name, and the third has another address. This
    // separates equality by address from equality by object or name.
    const auto living = std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.2"));
    const auto sameAddress = std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.2"), QStringLiteral("Other"));
    const auto kitchen = std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.3"));

    ZQSourceSet set;
    const auto unbound = cpm(QStringLiteral("1"));
    set.insertSource(unbound);
    set.insertSource(unbound);
    EXPECT_EQ(set.count(), 1);
    set.insertSource(cpm(QStringLiteral("1"))); // unbound: equal only to itself
    EXPECT_EQ(set.count(), 2);
    // Null is ignored on insertion, so the count stays at 2.
    set.insertSource(nullptr);
    EXPECT_EQ(set.count(), 2);

    const auto bound = cpm(QStringLiteral("2"), living);
    // From 2 unbound members the count goes to 3 here, stays at 3 for the equal source on the same
    // address, and reaches 4 with the other speaker.
    set.insertSource(bound);
    set.insertSource(cpm(QStringLiteral("2"), sameAddress)); // the same speaker by address
    EXPECT_EQ(set.count(), 3);
    set.insertSource(cpm(QStringLiteral("2"), kitchen));
    EXPECT_EQ(set.count(), 4);
    EXPECT_TRUE(set.containsSource(cpm(QStringLiteral("2"), sameAddress)));
    // The same speaker is not enough; the identifier must match as well.
    EXPECT_FALSE(set.containsSource(cpm(QStringLiteral("3"), living)));
    EXPECT_FALSE(set.containsSource(nullptr));

    // Removing takes the equal member; none and absent sources change nothing.
    set.removeSource(cpm(QStringLiteral("2"), sameAddress));
    // One of four members is gone, and it is the object inserted earlier, although another but
    // equal object was passed in.
    EXPECT_EQ(set.count(), 3);
    EXPECT_FALSE(set.containsSource(bound));
    set.removeSource(nullptr);
    set.removeSource(cpm(QStringLiteral("9"), living));
    EXPECT_EQ(set.count(), 3);
}

TEST(ZQSourceSet, LookUpByIdentifierAndName)
{
    // The capacity is no limit: three sources go into a set made for two.
    ZQSourceSet set(2);
    const auto first = cpm(QStringLiteral("1"));
    // Both twins stay in the set because neither has a speaker, so an identifier alone need not be
    // unique among the members.
    const auto twin = cpm(QStringLiteral("1"));
    const auto server = std::make_shared<ZQDMSSource>(QStringLiteral("Shelf"), QStringLiteral("uuid:shelf"));
    set.insertSources({first, twin, server});
    EXPECT_EQ(set.count(), 3);

    const auto found = set.sourceWithIdentifier(QStringLiteral("1"));
    EXPECT_TRUE(found == first || found == twin); // either: the set keeps no order
    EXPECT_EQ(set.sourceWithIdentifier(QStringLiteral("uuid:shelf")), server);
    EXPECT_EQ(set.sourceWithName(QStringLiteral("Shelf")), server);
    EXPECT_EQ(set.sourceWithIdentifier(QStringLiteral("uuid:SHELF")), nullptr); // exact match only
    // A null key finds nothing, for identifiers and names alike.
    EXPECT_EQ(set.sourceWithIdentifier(QString()), nullptr);
    EXPECT_EQ(set.sourceWithName(QString()), nullptr);
    EXPECT_TRUE(set.containsSourceWithID(QStringLiteral("1")));
    EXPECT_FALSE(set.containsSourceWithID(QStringLiteral("2")));
}

TEST(ZQSourceSet, SnapshotsAndEquality)
{
    const auto living = std::make_shared<qm::test::TestSpeaker>(QStringLiteral("127.0.0.2"));
    const auto a = ZQSourceSet::sourceSet();
    // The two sets differ in requested capacity only, which plays no part in equality.
    const auto b = ZQSourceSet::sourceSetWithCapacity(30);
    EXPECT_TRUE(a->isEqual(*b));

    a->insertSource(cpm(QStringLiteral("1"), living));
    a->insertSource(cpm(QStringLiteral("4"), living));
    // Taken while the set holds two sources; the count is checked again after a third is added.
    const auto snapshot = a->allSources();
    b->insertSource(cpm(QStringLiteral("4"), living));
    // Two members against one, so the sets differ until the second source is added.
    EXPECT_FALSE(a->isEqual(*b));
    b->insertSource(cpm(QStringLiteral("1"), living)); // other objects, equal sources, other order
    EXPECT_TRUE(a->isEqual(*b));

    // A copy a reader took is not changed by later writes.
    a->insertSource(cpm(QStringLiteral("5"), living));
    EXPECT_EQ(snapshot.size(), 2);
    EXPECT_EQ(a->count(), 3);
    EXPECT_FALSE(a->isEqual(*b));
}
