// The Spotify browser: one landing page that sends the speaker nothing, asks a fake launcher to
// start the desktop application each time it shows (no test starts a program), and opens the
// configured download and guides addresses through a fake opener.

#include "ui/services/ServiceFixtures.h"

#include "platform/Resources.h"
#include "platform/Settings.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ApplicationLauncher.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQSpotifyViewController.h"

#include <QLabel>
#include <QPushButton>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;

class SpotifyBrowserTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        qm::ui::setApplicationLauncherForTesting([this](const QString &name) {
            launched.append(name);
            return installed;
        });
        qm::ui::setUrlOpenerForTesting([this](const QUrl &url) { opened.append(url); });
        spotify = serviceSourceOf(speaker, ZQSourceIDSpotify);
        ASSERT_NE(spotify, nullptr);
        // The speaker's first burst (its current list among it) is on the fake's side before counting starts.
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList"));
        ASSERT_TRUE(waitSent(fake(), "GetDmsList"));
        // Whatever was sent so far has arrived before the count starts.
        settleSends(speaker);
        start = fake().requests().size();
    }
    void TearDown() override
    {
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        qm::ui::setApplicationLauncherForTesting({});
        qm::ui::setUrlOpenerForTesting({});
        ServiceSpeakerTest::TearDown();
    }
    // Makes the root the way the source factory does and shows it.
    void showRoot()
    {
        root = ZQServiceViewController::viewControllerForSource(classes, spotify);
        ASSERT_NE(root, nullptr);
        window = fillingWindow(root->view(), QSize(900, 560));
        root->serviceWillLoad();
        root->serviceDidLoad();
        ASSERT_TRUE(showAndWait(window));
        processEvents();
    }
    // What reached the speaker since the count started, less the later pages of the speaker's own
    // service list, which a loaded machine can deliver after the first burst.
    QStringList spotifySentSinceStart()
    {
        QStringList sent = names(fake(), start);
        sent.removeAll(QStringLiteral("GetCpList"));
        return sent;
    }
    ZQSpotifyStoreViewController *page() { return dynamic_cast<ZQSpotifyViewController *>(root.get())->storeVC().get(); }

    ZQShellClassRegistry classes;
    std::shared_ptr<ZQCPMSource> spotify;
    std::shared_ptr<ZQServiceViewController> root;
    QWidget *window = nullptr;
    bool installed = true;
    QStringList launched;
    QList<QUrl> opened;
    size_t start = 0;
};

TEST_F(SpotifyBrowserTest, EachShowingStartsTheApplicationAndSaysSo)
{
    classes.add(QStringLiteral("ZQSpotifyViewController"),
                [this] { return std::make_unique<ZQSpotifyViewController>(&classes); });
    showRoot();
    EXPECT_EQ(root->className(), QStringLiteral("ZQSpotifyViewController"));
    ASSERT_EQ(launched, QStringList{"spotify"});
    ZQSpotifyStoreViewController *landing = page();
    EXPECT_EQ(landing->title(), QStringLiteral("Spotify Store"));
    EXPECT_EQ(root->tabBarController()->selectedIndex(), 0);
    EXPECT_EQ(landing->storeLabel()->text(),
              qm::localized("You have Spotify app in your Mac,Please click to open Application."));
    EXPECT_EQ(landing->storeButton()->text(), QStringLiteral("Open Spotify App"));
    EXPECT_EQ(landing->welcomeScreenTextField()->text(), qm::localized("HTS_SID_SPORTY_ACCENT_SONGS_OLD_LATER_AMENDED"));
    EXPECT_EQ(landing->goToAppButton()->text(), qm::localized("HTS_SID_GO_TO_SPOTIFY"));
    EXPECT_EQ(landing->learnMoreButton()->text(), qm::localized("COM_SID_LEARN_MORE"));
    qm::test::renderToPng(window, QStringLiteral("spotify_landing"));

    // Shown again, not installed any more: the download text, the button keeps its title.
    installed = false;
    window->hide();
    processEvents();
    window->show();
    processEvents();
    EXPECT_EQ(launched.size(), 2);
    EXPECT_EQ(landing->storeLabel()->text(), qm::localized("Download Spotify,Please click to download Application."));
    EXPECT_EQ(landing->storeButton()->text(), QStringLiteral("Open Spotify App"));

    // The button starts the application, else opens the download page; Learn more the guides.
    landing->storeButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), QUrl(qm::settings::spotifyDownloadAddress()));
    landing->learnMoreButton()->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(qm::settings::spotifyGuidesAddress()));
    installed = true;
    landing->goToAppButton()->click();
    EXPECT_EQ(opened.size(), 2) << "started: no page opens";
    EXPECT_EQ(launched.size(), 4);

    drainQueues();
    pumpMainQueue();
    EXPECT_EQ(spotifySentSinceStart(), QStringList{}) << "the Spotify browser sends the speaker nothing";
}

TEST_F(SpotifyBrowserTest, NotInstalledTheDownloadTextShowsAndTheButtonKeepsItsTitle)
{
    installed = false;
    classes.add(QStringLiteral("ZQSpotifyViewController"),
                [this] { return std::make_unique<ZQSpotifyViewController>(&classes); });
    showRoot();
    ZQSpotifyStoreViewController *landing = page();
    EXPECT_EQ(landing->storeLabel()->text(), qm::localized("Download Spotify,Please click to download Application."));
    EXPECT_EQ(landing->storeButton()->text(), qm::localized("Download Spotify"));
    EXPECT_EQ(landing->title(), QStringLiteral("Spotify Store"));
    EXPECT_EQ(spotifySentSinceStart(), QStringList{});
}

TEST(SpotifyLauncher, OnlyABareProgramNameIsLookedUp)
{
    // Nothing here can start a program: these names are refused before the search path is read.
    for (const char *name : {"", "/usr/bin/spotify", "../spotify", "-spotify"})
        EXPECT_FALSE(qm::ui::launchApplication(QString::fromLatin1(name))) << name;
}

} // namespace
