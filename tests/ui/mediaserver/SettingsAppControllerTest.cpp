// The settings module's entry point: what it joins between the media-server bridge and the model
// (this computer's server for the sources, the pause before a refresh), and the licences window.

#include "MediaServerSettingsFixture.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/HandlerFixtures.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "platform/Resources.h"
#include "support/ui/RenderToPng.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/mediaserver/QJDMSSettingsAppController.h"

#if __has_include(<QPdfView>)
// The PDF widgets are an optional part of Qt. Without their header the page count is not checked,
// but the rest of the licences test still runs.
#define QM_TEST_PDF 1
#endif

namespace qm::test {
namespace {

// Here the manager is built by the settings module and not by the fixture, so the tests run
// through the connections the module makes. Each test calls makeController() itself, which leaves
// room to prepare speakers beforehand.
class SettingsAppControllerTest : public MediaServerSettingsTest
{
protected:
    void TearDown() override
    {
        controller.reset();
        // The provider is static and would outlast the module, so it is cleared before the next
        // test can ask it.
        ZQDMSSource::setMyDMSUdnProvider({});
        MediaServerSettingsTest::TearDown();
    }
    // A module over the fixture's fake server; the pause is left to the module.
    QJDMSSettingsAppController &makeController()
    {
        QJDMSManagerEnvironment env = environment();
        // The fixture supplies a function that does nothing. Null instead makes the module put in
        // its own pausing, which the refresh test depends on.
        env.pauseLibrarySpeakers = nullptr;
        controller = std::make_unique<QJDMSSettingsAppController>(std::move(env));
        // Sharing the manager with the fixture lets the base TearDown detach, drain and release it
        // as for the other tests.
        manager = controller->dmsManager();
        return *controller;
    }

    std::unique_ptr<QJDMSSettingsAppController> controller;
};

TEST_F(SettingsAppControllerTest, SourcesKnowThisComputersServerWhileItRuns)
{
    makeController();
    const QString udn = QStringLiteral("uuid:12345678-9abc-def0-1234-56789abcdef0");
    EXPECT_FALSE(ZQDMSSource::isMyDMSEqualToID(udn));
    ASSERT_TRUE(manager->startDMS());
    // Starting goes on in queued jobs, so the server's id is known only once they have run.
    ASSERT_TRUE(drainQueues());
    EXPECT_TRUE(ZQDMSSource::isMyDMSEqualToID(udn));
    EXPECT_FALSE(ZQDMSSource::isMyDMSEqualToID(QStringLiteral("uuid:other")));
    // No drain follows: the id must stop matching as soon as this call returns.
    manager->stopEngineScheduleTimer(false, 0);
    EXPECT_FALSE(ZQDMSSource::isMyDMSEqualToID(udn));
}

TEST_F(SettingsAppControllerTest, ARefreshPausesTheSpeakersPlayingThisComputersLibrary)
{
    ZQSpeakersManager &speakers = ZQSpeakersManager::sharedInstance();
    const auto library = SentLogSpeaker::at(QStringLiteral("127.0.0.31"), QStringLiteral("Library"));
    const auto service = SentLogSpeaker::at(QStringLiteral("127.0.0.32"), QStringLiteral("Service"));
    // Only this speaker plays from the computer's own library. The other plays a music service and
    // serves as the control that must be left alone.
    library->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("This computer"), QString(ZQSourceIDMyMac)));
    service->setSelectedCPMSource(std::make_shared<ZQCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn")));
    for (const auto &speaker : {library, service})
        speakers.addItemWithSpeaker(speaker);
    // Speakers are added by background jobs; without the wait the refresh might not find them yet.
    speakers.waitForJobs();

    makeController();
    ASSERT_TRUE(manager->startDMS());
    ASSERT_TRUE(drainQueues());
    manager->refreshContents();
    ASSERT_TRUE(drainQueues());
    // Pausing comes in addition to the refresh, which must still reach the server exactly once.
    EXPECT_EQ(facade->refreshCount(), 1);
    const QList<SentCommand> sent = library->sent();
    // Stops here if nothing was sent, because last() may not be called on an empty list.
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().name, QStringLiteral("SetPlaybackControl"));
    EXPECT_EQ(sent.last().value(QStringLiteral("playbackcontrol")), QStringLiteral("pause"));
    EXPECT_TRUE(service->sentNames().isEmpty());

    // The speakers manager is shared by the process, so speakers left in it would show up in later
    // tests.
    for (const auto &speaker : {library, service})
        speakers.removeItemWithSpeaker(speaker);
    speakers.waitForJobs();
    drainQueues();
}

TEST_F(SettingsAppControllerTest, TheLicencesWindowShowsTheLicencesUnderItsTitleAndIsMadeOnce)
{
    QJDMSSettingsAppController &module = makeController();
    EXPECT_EQ(module.licenseController(), nullptr) << "made on demand";
    module.showOpenSourceLicense();
    const std::shared_ptr<QJOpenSourceController> licences = module.licenseController();
    ASSERT_NE(licences, nullptr);
    QJKeyWindow *window = licences->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), qm::localized("HTS_SID_OPEN_SOURCE_LICENSES"));
    // If the lookup fell back to the key, the check above would compare the key with itself and
    // pass; this one catches a missing text.
    EXPECT_NE(window->windowTitle(), QStringLiteral("HTS_SID_OPEN_SOURCE_LICENSES"));
#ifdef QM_TEST_PDF
    EXPECT_EQ(licences->documentPageCount(), 1) << "the licences document of the resources";
#endif
    // Closing may only hide the window: the same pointer is used again below, after the second
    // request.
    window->close();
    module.showOpenSourceLicense();
    EXPECT_EQ(module.licenseController(), licences) << "the same window again";
    EXPECT_TRUE(window->isVisible());

    // The document is drawn: the page holds dark text on white.
    ASSERT_TRUE(pumpUntil([&] {
        processEvents();
        const QImage image = renderImage(window);
        // The page may need several rounds of events before it is painted, so each attempt takes a
        // new image. Looking at every second pixel both ways reads a quarter of them, and one
        // darker than 96 is enough.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (qGray(image.pixel(x, y)) < 96)
                    return true;
        return false;
    }));
    EXPECT_FALSE(renderToPng(window, QStringLiteral("dms_open_source_licences")).isEmpty());
}

} // namespace
} // namespace qm::test
