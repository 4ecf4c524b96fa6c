#pragma once
// What the queue panel and This-Mac player tests share: this computer's library as the real
// library source over a library in memory, a speaker on a fake, answers to the modal
// confirmation, a marker that shows every command sent before it has arrived, and the values of
// the sent queue commands.

#include "ui/player/PlayerFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeakerSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace qm::test {

class QueueSpeakersTest : public PlayerSpeakersTest
{
protected:
    static constexpr const char *kLibraryUdn = "uuid:5e1f-this-computer";

    QueueSpeakersTest()
    {
        // The application's own library source, as the start-up installs it.
        ZQLocalSourceLink::setShared(&ZQLocalSource::link());
        ZQLocalSource::sharedLocalSource()->setIdentifier(QString::fromLatin1(kLibraryUdn));
    }
    ~QueueSpeakersTest() override
    {
        ZQLocalSource::sharedLocalSource()->setIdentifier(QString());
        ZQLocalSourceLink::setShared(nullptr);
    }
    void SetUp() override
    {
        speaker = arrive(2);
        select(speaker);
        speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    }

    // Songs "Song 00" … of the library in memory, on `album`.
    void fill(int n, const QString &album = QStringLiteral("Album"), int from = 0)
    {
        for (int i = from; i < from + n; ++i)
            library.addSong(QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Artist %1").arg(i), album);
    }
    // The library's songs as its source gives them.
    static QList<std::shared_ptr<ZQMusicItem>> librarySongs()
    {
        return ZQLocalSource::sharedLocalSource()->songs().value_or(QList<std::shared_ptr<ZQMusicItem>>());
    }
    static std::shared_ptr<ZQMusicItem> albumItem(const QString &title)
    {
        auto album = std::make_shared<ZQMusicItem>();
        album->setType(QString(kAlbumsMusicItemType));
        album->setTitle(title);
        album->setContentId(QStringLiteral("album:") + title);
        album->setMediaId(QStringLiteral("album:") + title);
        album->setCpname(ZQSourceIDMyMac);
        return album;
    }
    // The speaker plays `item` with a play index ("" for none).
    void nowPlaying(const std::shared_ptr<ZQMusicItem> &item, const QString &playIndex)
    {
        auto shown = item ? item : song(QStringLiteral("nothing"));
        shown->setPlayIndex(playIndex);
        speaker->mixedMusicItem()->setMusicItem(shown);
    }

    void settle(const std::shared_ptr<ZQSpeaker> &target) { settleSends(target); }
    void settle() { settleSends(speaker); }

    // Presses the button titled `title` of the next modal alert, once it is up.
    static void answerNextAlert(const QString &title)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, title] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!alert)
                return;
            for (QAbstractButton *button : alert->buttons())
                if (button->text() == title) {
                    timer->stop();
                    timer->deleteLater();
                    button->click();
                    return;
                }
        });
        timer->start();
    }

    // The object ids of a sent queue command, in order.
    static QStringList objectIds(const SentCommand &command)
    {
        QStringList out;
        for (const auto &[name, value] : command.parameters)
            if (name == QLatin1String("objectid"))
                out << value;
        return out;
    }
    static QStringList mediaIds(const QList<std::shared_ptr<ZQMusicItem>> &items)
    {
        QStringList out;
        for (const auto &item : items)
            out << item->mediaId();
        return out;
    }

    qm::fakes::FakeLocalLibrary library;
    std::shared_ptr<ZQSpeaker> speaker;
};

} // namespace qm::test
