#pragma once
// What the playlist tests share: the queue fixtures' library and speaker, a fresh settings file
// for the shared playlists store (emptied before each test) with the views' link over it, and
// helpers to store playlists of library songs and read toasts.

#include "ui/player/QueueFixtures.h"

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "platform/Defaults.h"
#include "ui/shell/ZQPlaylistsManagerLink.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>

namespace qm::test {

class PlaylistsSpeakersTest : public QueueSpeakersTest
{
protected:
    PlaylistsSpeakersTest() : link(ZQPlaylistsManager::sharedInstance())
    {
        ZQPlaylistsManager::sharedInstance().deleteAllPlaylists();
        ZQPlaylistsLink::setShared(&link);
    }
    ~PlaylistsSpeakersTest() override
    {
        ZQPlaylistsLink::setShared(nullptr);
        ZQPlaylistsManager::sharedInstance().deleteAllPlaylists();
    }
    static ZQPlaylistsManager &store() { return ZQPlaylistsManager::sharedInstance(); }
    // A stored playlist of the library songs at `indexes`.
    std::shared_ptr<ZQPlaylist> storePlaylist(const QString &name, const QList<int> &indexes)
    {
        const auto songs = librarySongs();
        QList<std::shared_ptr<ZQMusicItem>> chosen;
        for (int i : indexes)
            chosen.append(songs.at(i));
        auto playlist = ZQPlaylist::playlistWithName(name, chosen, ZQLocalSource::sharedLocalSource());
        store().addPlaylist(playlist);
        return playlist;
    }
    static QStringList storedNames()
    {
        QStringList out;
        for (const auto &p : store().playlists())
            out << p->name();
        return out;
    }
    static QStringList toastsIn(QWidget *host)
    {
        QStringList out;
        if (host)
            for (auto *toast : host->findChildren<ZQToastPopup *>())
                if (toast->label())
                    out << toast->label()->text();
        return out;
    }
    static void dropToasts(QWidget *host)
    {
        if (host)
            for (auto *toast : host->findChildren<ZQToastPopup *>())
                delete toast;
    }

    Defaults::TestScope scope;
    ZQPlaylistsManagerLink link;
};

} // namespace qm::test
