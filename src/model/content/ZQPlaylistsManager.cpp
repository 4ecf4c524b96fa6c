/*
 * Holds the playlists in memory as one list and writes the whole list back as a single archive
 * when it is edited. The methods here reach it through list(), which runs load() on the first
 * call. The add and delete methods change the list and then call listDidChange(), which saves
 * before it posts, while the two index mutators leave both to their caller. A change notification
 * from a playlist leads to save() as well. The queue stays outside the list, and so out of the
 * archive, until addQueueToPlaylists() puts it in.
 */
#include "model/content/ZQPlaylistsManager.h"

#include "model/ZQRequestConstants.h"
#include "platform/Archive.h"
#include "platform/Defaults.h"
#include "platform/Log.h"

#include <QCoreApplication>

ZQPlaylistsManager &ZQPlaylistsManager::sharedInstance()
{
    // Never deleted, so the destructor does not run at exit, when objects it depends on could
    // already be gone.
    static ZQPlaylistsManager *manager = new ZQPlaylistsManager(qm::Defaults::standard()); // lives as long as the process
    return *manager;
}

ZQPlaylistsManager::ZQPlaylistsManager(qm::Defaults &defaults) : m_defaults(defaults)
{
    // Has to come before makeQueue() below: that asks list() for a free name and so already
    // triggers load().
    ZQPlaylist::registerArchiveClasses();
    // Any playlist's change is saved, the queue's too: it may sit in the stored list.
    m_playlistObserver = qm::NotificationCenter::defaultCenter().addObserver(
        kZQPlaylistDidChangeNotification, nullptr, nullptr, [this](const qm::Notification &) { save(); });
    if (QCoreApplication *app = QCoreApplication::instance())
        m_quitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { m_defaults.sync(); });
    makeQueue();
}

ZQPlaylistsManager::~ZQPlaylistsManager()
{
    // The slot captures this manager but is bound to the application object, which may outlive it,
    // so the connection has to be cut by hand.
    QObject::disconnect(m_quitConnection);
}

// ---- the stored list

ZQPlaylistsManager::Playlists &ZQPlaylistsManager::list()
{
    // load() reports a bad archive without throwing, so the flag counts as set and the read is not
    // tried again.
    std::call_once(m_loaded, [this] { load(); });
    return m_playlists;
}

void ZQPlaylistsManager::load()
{
    const QVariant stored = m_defaults.value(kZQPlaylistsManagerPlaylistsKey);
    // Nothing stored yet is no error: the list just stays empty.
    if (!stored.isValid())
        return;
    QString problem;
    if (stored.typeId() != QMetaType::QByteArray) {
        problem = QStringLiteral("the value is no archive data");
    } else {
        std::optional<QString> error;
        const qm::ArchiveValue root = qm::Archive::unarchive(stored.toByteArray(), error);
        if (error) {
            problem = *error;
        } else if (root.type() != qm::ArchiveValue::Type::Array) {
            problem = QStringLiteral("the archive holds no list");
        } else {
            // Filled apart from m_playlists to make the load all or nothing: if the second of
            // three elements is no playlist, none of the three is kept.
            Playlists read;
            for (const qm::ArchiveValue &element : root.toArray()) {
                auto playlist = element.toObject<ZQPlaylist>();
                if (!playlist) {
                    problem = QStringLiteral("the list holds something that is no playlist");
                    break;
                }
                read.append(std::move(playlist));
            }
            if (problem.isEmpty()) {
                m_playlists = read;
                return;
            }
        }
    }
    // Kept aside, so that the next save does not destroy what may still be recovered.
    m_defaults.setValue(kZQPlaylistsManagerUnreadableKey, stored);
    // Written out now, while the main key still holds the same value; the next save() replaces
    // that one.
    m_defaults.sync();
    const QString message = QStringLiteral("Stored playlists could not be read (%1); kept under %2, starting empty")
                                .arg(problem, QString(kZQPlaylistsManagerUnreadableKey));
    qm::log(message);
    qm::NotificationCenter::defaultCenter().post(kZQPlaylistsLoadErrorNotification, {},
                                                 {{kZQErrorMessageKey, message}});
}

namespace {

bool playlistsManagerSaveFailed(const QString &message)
{
    qm::log(message);
    qm::NotificationCenter::defaultCenter().post(kZQPlaylistsSaveErrorNotification, {}, {{kZQErrorMessageKey, message}});
    return false;
}

} // namespace

bool ZQPlaylistsManager::save()
{
    const QByteArray data = qm::Archive::archivedData(qm::ArchiveValue(list()));
    // Leaves before setData(), so the archive stored earlier stays in place.
    if (data.isEmpty())
        return playlistsManagerSaveFailed(QStringLiteral("Playlists not saved: they could not be archived"));
    m_defaults.setData(kZQPlaylistsManagerPlaylistsKey, data);
    if (!m_defaults.sync())
        return playlistsManagerSaveFailed(
            QStringLiteral("Playlists not saved: the settings file %1 could not be written").arg(m_defaults.filePath()));
    return true;
}

void ZQPlaylistsManager::listDidChange()
{
    // The result is not checked: the list in memory has changed either way, so observers must hear
    // of it even when the save fails.
    save();
    qm::NotificationCenter::defaultCenter().post(kZQPlaylistsListDidChangeNotification);
}

ZQPlaylistsManager::Playlists ZQPlaylistsManager::playlists()
{
    // A copy of the list that shares its playlists: appending to it does not touch the manager,
    // editing a playlist in it does.
    return list();
}

QString ZQPlaylistsManager::freePlaylistName(const Playlists &playlists)
{
    // With "New playlist 1" and "New playlist 3" present, 1 is taken and 2 is returned. The loop
    // ends because a list of n playlists can block at most n numbers.
    for (unsigned number = 1;; ++number) {
        const QString name = QStringLiteral("New playlist %1").arg(number);
        bool taken = false;
        for (const auto &playlist : playlists)
            taken = taken || (playlist && playlist->name() == name);
        if (!taken)
            return name;
    }
}

std::shared_ptr<ZQPlaylist> ZQPlaylistsManager::createPlaylist()
{
    auto playlist = std::make_shared<ZQPlaylist>();
    // Named before it is added, so that the save inside addPlaylist() already writes the name.
    playlist->setName(freePlaylistName(list()));
    addPlaylist(playlist);
    return playlist;
}

void ZQPlaylistsManager::addPlaylist(const std::shared_ptr<ZQPlaylist> &playlist)
{
    if (!playlist)
        return;
    for (const auto &stored : list())
        if (stored && stored->isEqual(playlist.get()))
            return;
    list().append(playlist);
    listDidChange();
}

void ZQPlaylistsManager::deletePlaylistAtIndex(qsizetype index)
{
    deletePlaylistsAtIndexes({index});
}

void ZQPlaylistsManager::deletePlaylistsAtIndexes(const ZQPlaylistIndexes &indexes)
{
    removePlaylistsAtIndexes(indexes);
    // Runs even when every index was out of range and nothing was removed.
    listDidChange();
}

void ZQPlaylistsManager::deleteAllPlaylists()
{
    list().clear();
    listDidChange();
}

void ZQPlaylistsManager::insertObjectInPlaylistsAtIndex(const std::shared_ptr<ZQPlaylist> &playlist, qsizetype index)
{
    if (!playlist)
        return;
    Playlists &playlists = list();
    // An index equal to the size is valid and appends: in a list of three, 3 passes silently,
    // while 5 is logged and becomes 3.
    if (index < 0 || index > playlists.size()) {
        qm::log(QStringLiteral("Playlist insert at %1 of %2: appended").arg(index).arg(playlists.size()));
        index = playlists.size();
    }
    playlists.insert(index, playlist);
}

void ZQPlaylistsManager::removePlaylistsAtIndexes(const ZQPlaylistIndexes &indexes)
{
    Playlists &playlists = list();
    // Goes from the back, relying on ascending indexes, so that a removal does not shift those
    // still to come: {0, 2} on A, B, C removes C, then A. From the front, index 2 would be out of
    // range after A had gone.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < 0 || *it >= playlists.size()) {
            qm::log(QStringLiteral("No playlist %1 of %2: not removed").arg(*it).arg(playlists.size()));
            continue;
        }
        playlists.removeAt(*it);
    }
}

// ---- songs and the queue

bool ZQPlaylistsManager::canAddSong(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQPlaylist> &playlist)
{
    if (!item || !playlist)
        return false;
    for (const auto &song : playlist->songs())
        if (song && item->isEqual(song->musicItem().get()))
            return false;
    return true;
}

bool ZQPlaylistsManager::canAddSongtoQueue(const std::shared_ptr<ZQMusicItem> &item) const
{
    return canAddSong(item, m_queueList);
}

void ZQPlaylistsManager::makeQueue()
{
    auto queue = std::make_shared<ZQPlaylist>();
    queue->setIsQueue(true);
    // The queue is not in the list, so its own name does not count as taken.
    queue->setName(freePlaylistName(list()));
    m_queueList = std::move(queue);
}

void ZQPlaylistsManager::deleteQueue()
{
    // Puts a new playlist in place instead of emptying the old one, which stays intact for whoever
    // still holds it, the stored list included.
    makeQueue();
}

void ZQPlaylistsManager::addQueueToPlaylists()
{
    // The queue object itself joins the list, not a copy, so later edits of the queue also change
    // the stored playlist until deleteQueue() replaces the queue.
    addPlaylist(m_queueList);
}
