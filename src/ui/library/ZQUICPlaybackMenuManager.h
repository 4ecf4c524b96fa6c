#pragma once
// The one road from a list of music items to a speaker: library pages, the queue panels, the
// players and the global search hand it items and a source; it turns them into one command
// ("UICSetPlaylistPlaybackControl" to play a list, "UICSetQueuelist" to replace the queue while
// the speaker keeps playing) and sends it. It also builds the "play on another speaker" submenu.
//
// Songs of this computer's library are named to the speaker by song fragments: five <p> elements
// per song (device_udn, objectid, songtitle, thumbnail, artist), concatenated in list order.
// Title, thumbnail, artist and the source name are escaped with encodeString (five replacements,
// "%" first); on top of that every value is made safe for the place it stands in (attributeSafe
// inside val="...", cdataSafe inside CDATA), so no title can end an element early. The global
// search builds its fragments with songFragment too.
//
// Containers (artists, albums, genres, folders: kinds 1-4, or items whose type is a container)
// are expanded to their songs through the installed expander before anything is sent, so no
// container id reaches the speaker as a song; without an expander they are left out (logged).
//
// Stateless apart from the expander. Main thread only; the speaker sends on its own queue.

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;
class ZQMixedSpeakerListItem;
class ZQMusicItem;
class ZQSource;
class ZQSpeaker;
class ZQSpeakersManager;

// Kind of the list handed over: songs, or one container of the library.
enum class ZQLibraryItemKind : unsigned { Song = 0, Artist = 1, Album = 2, Genre = 3, Folder = 4 };


class ZQUICPlaybackMenuManager
{
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;
    // The songs of one library container (kind 1-4) named by its item; the library installs it.
    using ContainerExpander = std::function<Items(ZQLibraryItemKind kind, const std::shared_ptr<ZQMusicItem> &container)>;
    // Receives a chosen submenu entry; the entry's data() holds its std::shared_ptr<ZQMixedSpeakerListItem>.
    using MenuAction = std::function<void(QAction *entry)>;

    static ZQUICPlaybackMenuManager &sharedInstance();
    // The speakers registry the views read: the one installed as the speaker directory (a test's
    // own), else the process's.
    static ZQSpeakersManager &speakersManager();

    // ---- playing a list from its first item (the play index is not used)
    // With the computer's library source and the selected speaker.
    void playMusicItems(const Items &items, ZQLibraryItemKind kind, unsigned playIndex);
    // With the selected speaker.
    void playMusicItems(const Items &items, ZQLibraryItemKind kind, const std::shared_ptr<ZQSource> &source,
                        unsigned playIndex);
    // Library source: "UICSetPlaylistPlaybackControl" (escaped source name, "0", "0", count,
    // fragments); another media server: the playlist road (device_udn/objectid pairs). Then the
    // speaker's sendPlayPauseAction. An empty list (after expansion) sends and marks nothing.
    void playMusicItems(const Items &items, ZQLibraryItemKind kind, const std::shared_ptr<ZQSpeaker> &speaker,
                        const std::shared_ptr<ZQSource> &source, unsigned playIndex);
    // As a playlist named after the source (the playlist road, whatever the source).
    void playMusicItems(const Items &items, const std::shared_ptr<ZQSource> &source);
    void playMusicItems(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                        const std::shared_ptr<ZQSource> &source);

    // ---- the selected speaker's queue
    // Flag set, or the current item has no play index: enQueueMusicItemsToPlay with "0"; else
    // enQueueMusicItems with `playIndex`.
    void addMusicItemsToQueue(const Items &items, const std::shared_ptr<ZQSource> &source, const QString &playIndex,
                              bool playFromBeginning);
    // Only for the library source (else nothing); sent also for an empty list; no play mark.
    // "UICSetQueuelist": escaped source name, count, 0, count, play index, fragments.
    void enQueueMusicItems(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                           const std::shared_ptr<ZQSource> &source, const QString &playIndex);
    // "UICSetPlaylistPlaybackControl": escaped source name, play index, "0", count, fragments.
    void enQueueMusicItemsToPlay(const Items &items, const std::shared_ptr<ZQSpeaker> &speaker,
                                 const std::shared_ptr<ZQSource> &source, const QString &playIndex);

    // ---- the "play on another speaker" submenu
    // One entry per speaker-bar item except the selected speaker's: title itemName, the item's
    // speaker's nameIcon, data() the item. Entries are parented to `target` and call `action`.
    QList<QAction *> menuSpeakersListWithTarget(QObject *target, const MenuAction &action) const;
    // Empties `menu` and fills it with a fresh list.
    void reloadMenuSpeakersForMenuItem(QMenu *menu, QObject *target, const MenuAction &action) const;

    // ---- texts
    // "%" "=" "?" "&" "<" replaced by "%25" "%3D" "%3F" "%26" "%3C", in that order; null gives "".
    static QString encodeString(const QString &text);
    // A value placed inside a double-quoted XML attribute: '&', '<', '>' and '"' as entities.
    static QString attributeSafe(const QString &text);
    // A text placed inside one CDATA section: every "]]>" split across two sections.
    static QString cdataSafe(const QString &text);
    // The five elements of one song, `udn` naming the media server that holds it.
    static QString songFragment(const QString &udn, const ZQMusicItem &item);
    // device_udn and objectid only, as the playlist road names songs.
    static QString playlistFragment(const QString &udn, const ZQMusicItem &item);

    // Why songs of this computer cannot reach `speaker` now (no speaker selected, or this
    // computer's media server, which the speaker fetches them from, has not started); empty when
    // they can. A road that cannot act says so instead of sending nothing.
    static QString whyThisComputerCannotPlay(const std::shared_ptr<ZQSpeaker> &speaker);
    // Logs the reason and shows it as a toast over the application's main window.
    static void tellWhy(const QString &reason);

    // The songs an item list stands for: songs as they are, containers expanded in place.
    Items songsForItems(const Items &items, ZQLibraryItemKind kind) const;
    void setContainerExpander(ContainerExpander expander) { m_expander = std::move(expander); }

private:
    ZQUICPlaybackMenuManager() = default;
    void sendPlaylistRoad(const Items &songs, const std::shared_ptr<ZQSpeaker> &speaker,
                          const std::shared_ptr<ZQSource> &source) const;
    static bool isLocalSource(const std::shared_ptr<ZQSource> &source);

    ContainerExpander m_expander;
};
