// The demo speaker (scripts/demo) on loopback, its channel only, as the Qobuz, Wisp Music,
// Pandora, MelOn, Bugs, iHeartRadio, 8tracks, Murfie and JUKE browsers meet it: each service listed with its sign-in
// state, and each root opened on it showing its first tab's list, or its sign-in cover; what the
// other views need from it by hand: TuneIn's presets and browse tree, a group formed and
// dissolved, sign-in for the demo account only, and the settings writes it confirms.

#include "ui/services/ServiceFixtures.h"

#include "ui/services/ZQ8TracksViewController.h"
#include "ui/services/ZQBugsMusicViewController.h"
#include "ui/services/ZQJUKEViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQMurfieViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQQobuzViewController.h"
#include "ui/services/ZQWispMusicViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"

#include "model/content/ZQAlarm.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "support/NotificationRecorder.h"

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
    ASSERT_TRUE(selectRelisted(kitchen));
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
        {ZQSourceID8Tracks, true, [&] { return std::make_unique<ZQ8TracksViewController>(&classes); }, 4},
        {ZQSourceIDMurfie, true, [&] { return std::make_unique<ZQMurfieViewController>(&classes); }, 2},
        {ZQSourceIDJuke, true, [&] { return std::make_unique<ZQJUKEViewController>(&classes); }, 3},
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

TEST_F(ServiceDemoSpeakerTest, TheDemoSpeakerListsTuneInPresetsAndItsBrowseTree)
{
    qm::test::DemoSpeaker demo(demoKitchenOptions());
    auto kitchen = discoverDemoKitchen(demo);
    ASSERT_NE(kitchen, nullptr);
    // The list read whole, then listed anew by the selection: the sources stay from then on.
    ASSERT_TRUE(pumpUntil([&] { return serviceSourceOf(kitchen, ZQSourceIDJuke) != nullptr; }));
    ASSERT_TRUE(selectRelisted(kitchen));
    auto source = std::dynamic_pointer_cast<ZQTuneInCPMSource>(serviceSourceOf(kitchen, ZQSourceIDTuneIn));
    ASSERT_NE(source, nullptr);
    source->getPresetListFromIndex(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return source->speakerPresets().size() == 3 && source->myFavoritesPresets().size() == 2; }));
    EXPECT_EQ(source->speakerPresets().first()->title(), QStringLiteral("Jazz24"));

    // Root, a category, a folder below it, then back up: the category again.
    const auto titles = [&] {
        QStringList out;
        for (const auto &item : source->currentRadioList())
            out << item->title();
        return out;
    };
    const QStringList root{"Local Radio", "Music", "Talk", "Sports"};
    const QStringList music{"Jazz", "Classical", "Music 1", "Music 2", "Music 3"};
    kitchen->performActionWithTemplateAndParams(kCPMSetSelectRadio);
    source->browseMainFromIndex(0, 40);
    ASSERT_TRUE(pumpUntil([&] { return titles() == root; })) << titles().join(',').toStdString();
    source->selectRadioListWithContentId(QStringLiteral("music"), 0, 40);
    ASSERT_TRUE(pumpUntil([&] { return titles() == music; })) << titles().join(',').toStdString();
    source->selectRadioListWithContentId(QStringLiteral("jazz"), 0, 40);
    ASSERT_TRUE(pumpUntil([&] { return titles().contains(QStringLiteral("Smooth Jazz")); }));
    source->selectUpperRadioListFromIndex(0, 40);
    EXPECT_TRUE(pumpUntil([&] { return titles() == music; })) << titles().join(',').toStdString();
}

TEST_F(ServiceDemoSpeakerTest, DemoSpeakersFormTheGroupTheyAreAskedForAndItsMainDissolvesIt)
{
    qm::test::DemoSpeaker::Options a = demoKitchenOptions(), b = demoKitchenOptions();
    b.address = "127.0.0.10";
    b.name = "Demo Study";
    qm::test::DemoSpeaker kitchenDemo(a), studyDemo(b);
    kitchenDemo.setPeers({&kitchenDemo, &studyDemo});
    studyDemo.setPeers({&kitchenDemo, &studyDemo});
    auto kitchen = discoverDemoSpeaker(kitchenDemo, a);
    auto study = discoverDemoSpeaker(studyDemo, b);
    ASSERT_TRUE(kitchen && study);
    ASSERT_TRUE(pumpUntil([&] { return !kitchen->realMacAddress().isEmpty() && !study->realMacAddress().isEmpty(); }));
    EXPECT_NE(kitchen->realMacAddress(), study->realMacAddress());

    kitchen->groupWithSpeakers({study}, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        const auto list = groups.groupsList();
        return list.size() == 1 && list.first()->status() == ZQSpeakerGroup::Complete;
    }));
    const auto group = groups.groupsList().first();
    EXPECT_EQ(group->mainSpeaker(), kitchen);
    EXPECT_EQ(group->joinedSpeakersCount(), 2);

    // Ungrouping the main reaches its sub too: asked again, neither reports a group.
    kitchen->ungroup();
    ASSERT_TRUE(pumpUntil([&] { return groups.groupsList().isEmpty(); }));
    // Answers come in order: once the version asked after it is in, the main information is too.
    const auto asked = [&](const std::shared_ptr<ZQSpeaker> &speaker) {
        speaker->setSoftwareVersion(QString());
        speaker->performActionWithTemplateAndParams(kUICGetMainInfo);
        speaker->performActionWithTemplateAndParams(kUICGetSoftwareVersion);
        EXPECT_TRUE(pumpUntil([&] { return speaker->softwareVersion() == QStringLiteral("demo-1.0"); }));
        pumpMainQueue();
    };
    asked(kitchen);
    asked(study);
    EXPECT_TRUE(groups.groupsList().isEmpty());
}

TEST_F(ServiceDemoSpeakerTest, TheDemoSpeakerSignsInTheDemoAccountOnlyAndConfirmsSettings)
{
    qm::test::DemoSpeaker demo(demoKitchenOptions());
    auto kitchen = discoverDemoKitchen(demo);
    ASSERT_NE(kitchen, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return serviceSourceOf(kitchen, ZQSourceIDNapster) != nullptr; }));
    auto napster = serviceSourceOf(kitchen, ZQSourceIDNapster);
    EXPECT_FALSE(napster->isSignedIn());

    // A wrong password is refused with the speaker's error; the demo account signs in.
    qm::test::NotificationRecorder answers({kCPMSignInStatusNotification});
    kitchen->performActionWithTemplateAndParams(kCPMSetSignIn, {QStringLiteral("Napster"), QStringLiteral("demo"),
                                                                QStringLiteral("wrong")});
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.records()[0].userInfo.value(kZQResponseErrorCodeKey).toInt(), 5);
    EXPECT_FALSE(napster->isSignedIn());
    kitchen->performActionWithTemplateAndParams(kCPMSetSignIn, {QStringLiteral("Napster"), QStringLiteral("demo"),
                                                                QStringLiteral("demo")});
    // The sources may be listed anew meanwhile: look the service up each time.
    ASSERT_TRUE(pumpUntil([&] {
        napster = serviceSourceOf(kitchen, ZQSourceIDNapster);
        return napster && napster->isSignedIn();
    }));
    EXPECT_EQ(napster->username(), QStringLiteral("demo"));

    // Equaliser preset, sleep timer and an alarm: each answer carries what was written.
    kitchen->performActionWithTemplateAndParams(QString(kUICSet7bandEQMode), {2});
    ASSERT_TRUE(pumpUntil([&] { return kitchen->equalizer() && kitchen->equalizer()->presetName() == QStringLiteral("Jazz"); }));
    EXPECT_EQ(kitchen->equalizer()->eq1(), 3);
    kitchen->pauseSpeaker(600);
    ASSERT_TRUE(pumpUntil([&] { return kitchen->sleepOption() == QStringLiteral("pause"); }));
    EXPECT_EQ(kitchen->sleepTime(), 600.0);
    auto alarm = std::make_shared<ZQAlarm>();
    alarm->setSpeaker(kitchen);
    alarm->setIndex(1);
    alarm->setHour(QStringLiteral("07"));
    alarm->setMinutes(QStringLiteral("30"));
    alarm->setWeek(QStringLiteral("0x3E"));
    alarm->setVolume(9);
    alarm->setTitle(QStringLiteral("Jazz24"));
    alarm->save();
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto &held : kitchen->alarms())
            if (held->index() == 1 && held->hour() == QStringLiteral("07") && held->title() == QStringLiteral("Jazz24"))
                return true;
        return false;
    }));
    alarm->remove();
    EXPECT_TRUE(pumpUntil([&] {
        for (const auto &held : kitchen->alarms())
            if (held->index() == 1)
                return false;
        return true;
    }));
}

} // namespace
