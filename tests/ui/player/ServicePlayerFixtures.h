/*
 * Carries a test from a service's name to a visible player and back to the commands that player
 * sends. SetUp() joins a speaker, a window and the players manager, and the row table supplies the
 * sources. show() has the manager make a player and puts its view in the window; item() puts a
 * track on the speaker, which the test then sets on the player. Commands arrive at the fake with a
 * delay and are read with cpm(), so a test calls waitCpm() for one it expects and settle() before
 * it checks that none was sent.
 */
#pragma once
// What the service-player tests share: the real players manager over a fake speaker that has
// every service's source (or all but some), the player the manager makes for a service shown in a
// window, items, the content-provider commands decoded on the fake's side, playlist answers, the
// toasts and the dim on the window.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQServicePlayerViewController.h"
#include "ui/player/ZQServicePlaylistChooser.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QListWidget>

namespace qm::test {

// The struct owns no text: className is a bare pointer and QLatin1String a view, so the strings
// must live as long as the table.
struct ServicePlayerRow
{
    const char *className;
    QLatin1String identifier;
    QLatin1String name;
};

// The table feeds both giveSources() and show(). A lookup by class name stops at the first match,
// so a second row with the same class would not be reached that way.
inline const ServicePlayerRow kServicePlayerRows[] = {
    {"ZQRhapsodyPlayerViewController", ZQSourceIDRhapsody, ZQSourceNameRhapsody},
    {"ZQNapsterPlayerViewController", ZQSourceIDNapster, ZQSourceNameNapster},
    {"ZQBugsMusicPlayerViewController", ZQSourceIDBugsMusic, ZQSourceNameBugsMusic},
    {"ZQSpotifyPlayerViewController", ZQSourceIDSpotify, ZQSourceNameSpotify},
    {"ZQMurfiePlayerViewController", ZQSourceIDMurfie, ZQSourceNameMurfie},
    {"ZQ7DigitalPlayerViewController", ZQSourceID7digital, ZQSourceName7digital},
    {"ZQJukePlayerViewController", ZQSourceIDJuke, ZQSourceNameJuke},
    {"ZQQobuzPlayerViewController", ZQSourceIDQobuz, ZQSourceNameQobuz},
    {"ZQTidalPlayerViewController", ZQSourceIDTidalHiFi, ZQSourceNameTidalHiFi},
    {"ZQDeezerPlayerViewController", ZQSourceIDDeezer, ZQSourceNameDeezer},
    {"ZQAmazonPlayerViewController", ZQSourceIDAmazon, ZQSourceNameAmazon},
    {"ZQTuneInPlayerViewController", ZQSourceIDTuneIn, ZQSourceNameTuneIn},
    {"ZQPandoraPlayerViewController", ZQSourceIDPandora, ZQSourceNamePandora},
    {"ZQiHeartPlayerViewController", ZQSourceIDiHeart, ZQSourceNameiHeart},
    {"ZQSiriusPlayerViewController", ZQSourceIDSiriusXM, ZQSourceNameSiriusXM},
    {"ZQ8tracksPlayerViewController", ZQSourceID8Tracks, ZQSourceName8Tracks},
    {"ZQMelonPlayerViewController", ZQSourceIDMelon, ZQSourceNameMelon},
    {"ZQWispPlayerViewController", ZQSourceIDWispMusic, ZQSourceNameWispMusic},
};

class ServicePlayersFixture : public PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        // The registry is filled before the manager is given its address.
        registerShellClasses(classes);
        speaker = arrive(2);
        select(speaker);
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
        window = make<QWidget>();
        window->resize(1200, 420);
        // This setting is static and would outlast the test, so TearDown() clears it again.
        ZQMiniPopupController::setApplicationMainWindow(window);
        players = std::make_unique<ZQPlayersManager>(&classes);
        giveSources({});
    }
    void TearDown() override
    {
        // The manager goes first, while the registry, the speaker and the window it worked with
        // still exist.
        players.reset();
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        PlayerSpeakersTest::TearDown();
    }
    // The speaker's services: every row's, but those named in `without`.
    void giveSources(const QStringList &without)
    {
        // A new set is filled and handed over whole, so a second call does not build on the first:
        // a service named in `without` is missing even if it was there before.
        auto set = ZQSourceSet::sourceSet();
        for (const ServicePlayerRow &row : kServicePlayerRows) {
            if (without.contains(row.identifier))
                continue;
            auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(row.identifier, row.name);
            source->setSpeaker(speaker);
            set->insertSource(source);
        }
        speaker->setCpmSources(set);
    }
    std::shared_ptr<ZQSource> sourceOf(QLatin1String identifier) const
    {
        return speaker->cpmSources()->sourceWithIdentifier(identifier);
    }
    // The player the manager makes for the row's service, in a shown window.
    template<class P = ZQServicePlayerViewController>
    P *show(const ServicePlayerRow &row)
    {
        // The source is made afresh and not taken from the speaker's set, so a player can be shown
        // for a service that giveSources() left out.
        auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(row.identifier, row.name);
        source->setSpeaker(speaker);
        // Null comes back when the manager's player is not a P, so tests check the result before
        // they use it.
        auto *player = dynamic_cast<P *>(players->playerForSource(source));
        if (!player)
            return nullptr;
        processEvents();
        player->view()->setParent(window);
        // The view fills the bottom strip of the 1200 by 420 window: 324 + 96 = 420.
        player->view()->setGeometry(0, 324, 1200, 96);
        // A new parent hides the view.
        player->view()->show();
        window->show();
        pumpMainQueue();
        return player;
    }
    template<class P = ZQServicePlayerViewController>
    P *show(const char *className)
    {
        // qstrcmp() compares the characters; comparing the pointers could fail for two equal
        // literals.
        for (const ServicePlayerRow &row : kServicePlayerRows)
            if (qstrcmp(row.className, className) == 0)
                return show<P>(row);
        return nullptr;
    }
    std::shared_ptr<ZQMusicItem> item(QLatin1String service, int repeat = 0, int shuffle = 0)
    {
        auto made = song(QStringLiteral("m1"), QStringLiteral("Track"), QStringLiteral("Band"));
        made->setCpname(service);
        // Status 0 is the playing state, and a length above 0 keeps the item from counting as
        // nothing playing. Tests change these values afterwards where they need others.
        made->setPlaybackStatus(0);
        made->setLength(200);
        made->setRepeatMode(repeat);
        made->setShuffleMode(shuffle);
        made->setContentId(QStringLiteral("c1"));
        // Each new item replaces the one before it on the speaker, even if the test goes on using
        // the older one.
        speaker->mixedMusicItem()->setMusicItem(made);
        return made;
    }
    // The content-provider commands called `name` the fake decoded so far.
    QList<SentCommand> cpm(const std::string &name)
    {
        QList<SentCommand> out;
        // A command of the same name from another family is left out. The list starts at the
        // beginning of the test, so last() is the newest.
        for (const auto &command : sent(fakeOf(speaker), name))
            if (command.family == QLatin1String("CPM"))
                out.append(command);
        return out;
    }
    bool waitCpm(const std::string &name, int count = 1)
    {
        // Commands that came earlier count too, so a test that expects a repeat has to ask for a
        // higher count.
        return pumpUntil([&] { return cpm(name).size() >= count; });
    }
    // Lets sends that would go out arrive: a later command is a barrier for earlier ones.
    void settle()
    {
        // Counting before the send keeps the barrier of an earlier settle() from ending this wait
        // too soon.
        const int before = int(cpm("GetCpInfo").size());
        speaker->performActionWithTemplateAndParams(QStringLiteral("CPMGetCpInfo"), {});
        waitCpm("GetCpInfo", before + 1);
    }
    static bool blockViewShown(ZQBasePlayerViewController *player)
    {
        // isVisible() also needs visible parents, so this is true only while the player's window
        // is shown.
        const auto *block = player->blockViewOnPlayer();
        return block && block->parentWidget() && block->isVisible();
    }
    // The speaker's answer to the request for the user's playlists of `service`.
    void answerPlaylists(const QString &service, const QStringList &titles)
    {
        QVariantList list;
        for (const QString &title : titles) {
            auto playlist = std::make_shared<ZQMusicItem>();
            playlist->setTitle(title);
            list.append(QVariant::fromValue(playlist));
        }
        // Without titles the info stays empty, with no service name either. Otherwise 7digital's
        // list goes under its own key and that of any other service under the Juke key.
        QVariantMap info;
        if (!list.isEmpty())
            info = {{QStringLiteral("SelectedCPName"), service},
                    {service == ZQSourceName7digital ? QString(kZQCPM7DigitalMyPlaylistMessageKey)
                                                     : QString(kZQCPMJUKEMyPlaylistMessageKey), list}};
        qm::NotificationCenter::defaultCenter().post(kCPMUserPlaylistsNotification, speakerObject(speaker), info);
        // The second pump runs work that the first may have queued.
        pumpMainQueue();
        pumpMainQueue();
    }
    QStringList rows(ZQServicePlaylistChooser *chooser) const
    {
        QStringList out;
        for (int row = 0; row < chooser->tableView()->count(); ++row)
            out << chooser->tableView()->item(row)->text();
        return out;
    }
    QStringList toasts() const
    {
        // Older toasts that still exist are included, so tests look for a text with contains() and
        // do not count.
        QStringList out;
        for (const auto *toast : window->findChildren<ZQToastPopup *>())
            out << toast->label()->text();
        return out;
    }
    bool dimmed() const
    {
        // Only a dim lying directly on the window counts, not one deeper inside a player.
        for (const auto *dim : window->findChildren<ZQDimView *>(QString(), Qt::FindDirectChildrenOnly))
            if (dim->isVisible())
                return true;
        return false;
    }

    // Declared before players, so it is destroyed after the manager that was given its address.
    ZQShellClassRegistry classes;
    std::unique_ptr<ZQPlayersManager> players;
    std::shared_ptr<ZQSpeaker> speaker;
    QWidget *window = nullptr;
};

} // namespace qm::test
