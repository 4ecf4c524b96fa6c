// The demo speaker (scripts/demo) on loopback, its channel only, as the Qobuz, Wisp Music,
// Pandora, MelOn, Bugs and iHeartRadio browsers meet it: each service listed with its sign-in
// state, and each root opened on it showing its first tab's list, or its sign-in cover.

#include "ui/services/ServiceFixtures.h"

#include "ui/services/ZQBugsMusicViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQQobuzViewController.h"
#include "ui/services/ZQWispMusicViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"

#include <functional>

namespace {

using qm::test::pumpUntil;

class ServiceDemoSpeakerTest : public qm::test::ServiceSpeakerTest
{
};

TEST_F(ServiceDemoSpeakerTest, TheDemoSpeakerOffersTheStationAndKoreanServices)
{
    qm::test::DemoSpeaker demo(demoKitchenOptions());
    auto kitchen = discoverDemoKitchen(demo);
    ASSERT_NE(kitchen, nullptr);
    // The service list arrives once: Qobuz signed in means the whole list has been read.
    ASSERT_TRUE(pumpUntil([&] {
        auto source = serviceSourceOf(kitchen, ZQSourceIDQobuz);
        return source && source->isSignedIn();
    }));
    select(kitchen);
    // A root observes the speaker selected when it is made.
    ASSERT_TRUE(pumpUntil([&] { return ZQServiceViewController::selectedSpeaker() == kitchen; }));

    ZQShellClassRegistry classes;
    using Maker = std::function<std::unique_ptr<ZQCPMServiceViewController>()>;
    struct Case
    {
        QString id;
        bool signedIn;
        Maker make;
        int firstTabItems; // 0: the sign-in cover shows instead
    };
    const Case cases[] = {
        {ZQSourceIDQobuz, true, [&] { return std::make_unique<ZQQobuzViewController>(&classes); }, 3},
        // Wisp has no sign-in gate: signed out, its tabs still show.
        {ZQSourceIDWispMusic, false, [&] { return std::make_unique<ZQWispMusicViewController>(&classes); }, 3},
        {ZQSourceIDPandora, true, [&] { return std::make_unique<ZQPandoraViewController>(&classes); }, 3},
        {ZQSourceIDMelon, true, [&] { return std::make_unique<ZQMelOnViewController>(&classes); }, 4},
        {ZQSourceIDBugsMusic, false, [&] { return std::make_unique<ZQBugsMusicViewController>(&classes); }, 0},
        {ZQSourceIDiHeart, true, [&] { return std::make_unique<ZQiHeartRadioViewController>(&classes); }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        auto source = serviceSourceOf(kitchen, c.id);
        ASSERT_NE(source, nullptr) << "listed";
        EXPECT_EQ(source->isSignedIn(), c.signedIn);
        kitchen->performActionWithTemplateAndParams(kCPMSetCpService, {c.id});
        std::unique_ptr<ZQCPMServiceViewController> root = c.make();
        root->initWithDefaultNib();
        root->setSource(source);
        root->serviceWillLoad();
        root->serviceDidLoad();
        if (c.firstTabItems == 0) {
            ZQShellComponent *cover = root->registerSpeakerController();
            ASSERT_NE(cover, nullptr);
            EXPECT_EQ(cover->view()->parentWidget(), root->view());
        } else {
            auto *first = dynamic_cast<ZQCPMStackedViewController *>(root->stackAt(0).get());
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(pumpUntil([&] { return first->browserList()->contentItems().size() == c.firstTabItems; }))
                << first->browserList()->contentItems().size();
            EXPECT_EQ(root->selectedTabIndex(), 0);
        }
        root->unSubscribeNotifications();
    }
}

} // namespace
