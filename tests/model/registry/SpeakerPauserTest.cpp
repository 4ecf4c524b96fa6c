// Before a library refresh the speakers playing this computer's library are paused.

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/HandlerFixtures.h"
#include "model/sources/ZQCPMSource.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

namespace {

using qm::test::SentLogSpeaker;

// Gives the shared manager three speakers, one with this computer's library as its source, one
// with another service and one with no source set, and then asks it to pause. The first alone may
// be sent a command, and the item it plays must be back at the start.
TEST(SpeakerPauser, PausesOnlyTheSpeakersPlayingTheLocalLibraryAndRewindsTheirItem)
{
    ZQSpeakersManager &manager = ZQSpeakersManager::sharedInstance();
    const auto library = SentLogSpeaker::at(QStringLiteral("127.0.0.21"), QStringLiteral("Library"));
    const auto service = SentLogSpeaker::at(QStringLiteral("127.0.0.22"), QStringLiteral("Service"));
    const auto idle = SentLogSpeaker::at(QStringLiteral("127.0.0.23"), QStringLiteral("Idle"));
    library->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("This computer"), QString(ZQSourceIDMyMac)));
    service->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn")));
    for (const auto &speaker : {library, service, idle})
        manager.addItemWithSpeaker(speaker);
    // The speakers are added through the manager's jobs, which must be done before the pause looks
    // for them.
    manager.waitForJobs();

    auto playing = std::make_shared<ZQMusicItem>();
    // A play time other than zero, so that the zero expected below proves the rewind.
    playing->setPlaytime(42);
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    mixed->setMusicItem(playing);
    library->setMixedMusicItem(mixed);
    ASSERT_EQ(library->musicItem(), playing);

    manager.pauseSpeakersPlayingLocalLibrary();

    const QList<qm::test::SentCommand> sent = library->sent();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().name, QStringLiteral("SetPlaybackControl"));
    EXPECT_EQ(sent.last().value(QStringLiteral("playbackcontrol")), QStringLiteral("pause"));
    EXPECT_EQ(playing->playtime(), 0);
    EXPECT_TRUE(service->sentNames().isEmpty());
    EXPECT_TRUE(idle->sentNames().isEmpty());

    // The manager is shared by the whole process, so speakers left in it would still be there for
    // the tests that follow.
    for (const auto &speaker : {library, service, idle})
        manager.removeItemWithSpeaker(speaker);
    manager.waitForJobs();
    qm::test::drainQueues();
}

} // namespace
