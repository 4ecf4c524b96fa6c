#pragma once
// What the player and playback tests share: the shell's registry of fake speakers, commands read
// back from the fake's side (decoded there), a recording player delegate and music items.

#include "ui/shell/ShellFixtures.h"

#include "model/content/ZQMusicItem.h"
#include "platform/Resources.h"
#include "support/model/RecordingSpeaker.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/player/ZQBasePlayerViewController.h"

#include <QStringList>

namespace qm::test {

class PlayerSpeakersTest : public ShellSpeakersTest
{
protected:
    // The commands called `name` ("SetVolume") the fake has decoded so far, parsed as they came
    // off the channel (before any percent-decoding, so "%26" in a value stays "%26").
    static QList<SentCommand> sent(const FakeSpeaker &fake, const std::string &name)
    {
        QList<SentCommand> out;
        for (const auto &request : fake.requests()) {
            if (request.name != name)
                continue;
            const std::string &path = request.path;
            // The channel escapes only blanks and slashes.
            QString text = QString::fromStdString(!path.empty() && path[0] == '/' ? path.substr(1) : path);
            text.replace(QLatin1String("%2F"), QLatin1String("/")).replace(QLatin1String("%20"), QLatin1String(" "));
            if (auto command = parseSentCommand(text))
                out.append(*command);
        }
        return out;
    }
    // Waits until the fake has `count` commands called `name`.
    static bool waitSent(const FakeSpeaker &fake, const std::string &name, int count = 1)
    {
        return pumpUntil([&] { return sent(fake, name).size() >= count; });
    }

    // The items' titles, in order.
    static QStringList titles(const QList<std::shared_ptr<ZQMusicItem>> &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item->title();
        return out;
    }

    static std::shared_ptr<ZQMusicItem> song(const QString &id, const QString &title = QStringLiteral("Song"),
                                             const QString &artist = QStringLiteral("Artist"))
    {
        auto item = std::make_shared<ZQMusicItem>();
        item->setMediaId(id);
        item->setTitle(title);
        item->setArtist(artist);
        return item;
    }
};

// Records what a player asks of its delegate, with the time it was asked.
class RecordingPlayerDelegate : public ZQBasePlayerViewControllerDelegate
{
public:
    void updateSpeakerVolume(unsigned level) override { levels.push_back(level); }
    void updateVolumeFromPlayer(ZQBasePlayerViewController *) override { ++fromPlayer; }
    void player(ZQBasePlayerViewController *, const QVariantMap &properties) override { changes.push_back(properties); }
    std::vector<unsigned> levels;
    int fromPlayer = 0;
    std::vector<QVariantMap> changes;
};

} // namespace qm::test
