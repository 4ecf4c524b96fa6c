#pragma once
// Fake speakers in a registry for the speaker views: groups and surround groups made of them,
// now-playing items and inputs set on them, what their fakes received, and the main window with
// the speaker list in its pane.

#include "../shell/ShellFixtures.h"

#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "support/MainQueuePump.h"
#include "support/model/RecordingSpeaker.h"
#include "ui/speakers/ZQSpeakerListViewController.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace qm::test {

// A command a fake has decoded, as the speaker reads it: once the target is unescaped, an "&" that
// a value carried as "%26" stands bare in the XML, and the speaker takes it as text.
inline std::optional<SentCommand> speakerReadCommand(const FakeSpeaker::Request &request)
{
    static const QRegularExpression bare(QStringLiteral("&(?![A-Za-z]+;|#[0-9]+;|#x[0-9A-Fa-f]+;)"));
    return parseSentCommand(QString::fromStdString(request.text).replace(bare, QStringLiteral("&amp;")));
}

// The commands of one name a fake has decoded, parsed; the values as the speaker reads them.
inline QList<SentCommand> decodedCommands(const FakeSpeaker &fake, const std::string &name)
{
    QList<SentCommand> out;
    for (const auto &request : fake.requests())
        if (request.name == name)
            if (auto command = speakerReadCommand(request))
                out.append(*command);
    return out;
}

// Names of the commands a fake decoded, in order.
inline QStringList commandNames(const FakeSpeaker &fake)
{
    QStringList out;
    for (const auto &request : fake.requests())
        out << QString::fromStdString(request.name);
    return out;
}

class SpeakerViewsTest : public ShellSpeakersTest
{
protected:
    // The main window of `controller`, of `size`, with a new speaker list `list` in its pane:
    // shown and the list loaded (the main queue not run yet); null when it did not show.
    ZQWindow *showWithSpeakerList(ZQMainWindowController &controller, std::unique_ptr<ZQSpeakerListViewController> &list,
                                  QSize size = QSize(1400, 900))
    {
        ZQWindow *window = mainWindowFor(controller, size);
        list = std::make_unique<ZQSpeakerListViewController>(manager);
        controller.setSpeakerListView(list->view());
        if (!showAndWait(window))
            return nullptr;
        list->reloadSpeakersList(nullptr);
        return window;
    }
    // A listed fake speaker whose device record the registry finds again (as discovery's do).
    std::shared_ptr<ZQSpeaker> arrive(int host)
    {
        auto speaker = ShellSpeakersTest::arrive(host);
        speaker->remoteDeviceInfo()->setUpnpFakeMacAddress(QStringLiteral("00:00:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0')));
        manager.waitForJobs();
        pumpMainQueue();
        return speaker;
    }
    // A group of `main` and `subs` in `status`, not listed.
    std::shared_ptr<ZQSpeakerGroup> groupOf(const std::shared_ptr<ZQSpeaker> &main,
                                            const QList<std::shared_ptr<ZQSpeaker>> &subs, uint32_t status = 0)
    {
        auto group = ZQSpeakerGroup::initWithMainSpeaker(main, uint32_t(subs.size() + 1));
        group->setSubSpeakers(subs);
        if (status != 0)
            group->setStatus(status);
        m_groupsMade.push_back(group);
        return group;
    }
    // The groups let their speakers go: one left WithoutMain is held past the test by its own
    // delayed check, and would keep its speakers and their connections (their receive threads,
    // never joined) to the end of the process.
    void TearDown() override
    {
        ShellSpeakersTest::TearDown();
        for (const auto &group : m_groupsMade) {
            group->setSubSpeakers({});
            group->setMainSpeaker(nullptr);
        }
        m_groupsMade.clear();
    }
    // Gives every member surround information (channels in order).
    static void makeSurround(const std::shared_ptr<ZQSpeakerGroup> &group, const QStringList &channels)
    {
        const auto all = group->allSpeakers();
        for (int i = 0; i < all.size(); ++i) {
            auto info = std::make_shared<ZQSurroundInfo>();
            info->setChannelType(i < channels.size() ? channels.at(i) : QString());
            all.at(i)->setSurroundInfo(info);
        }
    }
    // Lists the group in the registry (its members leave the list) and waits for it.
    void listGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
    {
        manager.addItemWithGroup(group);
        manager.waitForJobs();
        pumpMainQueue();
    }
    static std::shared_ptr<ZQMusicItem> play(const std::shared_ptr<ZQSpeaker> &speaker, int status,
                                             const QString &cpname = QString(), const QString &title = QStringLiteral("Song"),
                                             const QString &artist = QStringLiteral("Band"))
    {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(title);
        item->setArtist(artist);
        item->setCpname(cpname);
        item->setPlaybackStatus(status);
        speaker->mixedMusicItem()->setMusicItem(item);
        return item;
    }
    // The commands of one name the fake has decoded, parsed; the values as the speaker reads them.
    static QList<SentCommand> commands(const FakeSpeaker &fake, const std::string &name)
    {
        return decodedCommands(fake, name);
    }
    // Turns the event loop until the fake has `count` commands of the name.
    static bool waitCommands(const FakeSpeaker &fake, const std::string &name, int count = 1)
    {
        return pumpUntil([&] { return commands(fake, name).size() >= count; });
    }
    // An AV device on a speaker's HDMI chain (type 4: a home-theatre unit).
    static std::shared_ptr<ZQAVSpeakerSource> avDevice(uint64_t type, const QString &name, const QString &ip,
                                                       const QString &mac)
    {
        auto device = std::make_shared<ZQAVSpeakerSource>();
        device->setDeviceType(type);
        device->setDeviceName(name);
        device->setDeviceIP(ip);
        device->setDeviceMACAddr(mac);
        return device;
    }
    // The request texts of one command name the fake has received.
    static QStringList requestsNamed(const FakeSpeaker &fake, const std::string &name)
    {
        QStringList texts;
        for (const auto &request : fake.requests())
            if (request.name == name)
                texts.append(QString::fromStdString(request.text));
        return texts;
    }

private:
    std::vector<std::shared_ptr<ZQSpeakerGroup>> m_groupsMade;
};

} // namespace qm::test
