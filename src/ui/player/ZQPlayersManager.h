#pragma once
// Decides which now-playing view (player) the main window shows for the selected speaker, makes
// it and keeps it fed: it picks the class from the speaker's input function and the playing
// item's source, forwards the model's notifications (item, volume, mute, play time, queue pages,
// service events and errors) to the player, re-asks the speaker for its queue and position when
// the item changes, and turns service events and errors into toasts. The players call back as
// their delegate (volume, repeat and shuffle) and to play a queue row or a dropped item.
//
// Players are made by class name through the shell's closed registry; a name nobody registered
// yet (the service players) gets the default player and a log line.
//
// The shell creates the one manager by name ("ZQPlayersManager"); sharedInstance() answers it
// while it lives. Every observed notification is handled on the main queue, whichever thread
// posts it. The empty-queue re-request (3 s later) is one at a time and dropped when the selected
// speaker or the source changes meanwhile.

#include "platform/NotificationCenter.h"
#include "ui/player/ZQBasePlayerViewController.h"
#include "ui/shell/ZQShellComponents.h"

#include <QVariantMap>

#include <memory>
#include <vector>

class ZQMusicItem;
class ZQSource;
class ZQSpeaker;
class ZQSpeakerSource;

class ZQPlayersManager : public ZQShellComponent, public ZQPlayersManagerRole, public ZQBasePlayerViewControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kEmptyQueueRetryMs = 3000;

    struct Observation
    {
        QString name;
        const char *handler;
        void (*run)(ZQPlayersManager *manager, const qm::Notification &notification);
    };
    // The observed notifications, in the order they are registered.
    static const std::vector<Observation> &observers();

    // `classes` makes the players (the shell's table when none is given); it outlives the manager.
    explicit ZQPlayersManager(const ZQShellClassRegistry *classes = nullptr);
    ~ZQPlayersManager() override;
    // The live manager; null when the shell made none.
    static ZQPlayersManager *sharedInstance();

    // The player class for an input function mode, a given source and the item's service name.
    static QString playerClassFor(const QString &functionMode, const std::shared_ptr<ZQSource> &source,
                                  const QString &serviceName);
    // The player class a source's kind names; none gives the default player.
    static QString playerClassForSource(const std::shared_ptr<ZQSource> &source);

    // ZQPlayersManagerRole
    ZQShellComponent *playerForSource(const std::shared_ptr<ZQSource> &source) override;
    ZQShellComponent *currentPlayer() override;
    int currentPlayerMode() const override { return m_mode; }
    void setCurrentPlayerMode(int mode) override { m_mode = mode; }
    void updatePlayerInfo() override;

    ZQBasePlayerViewController *browserPlayer() const { return m_browserPlayer.get(); }
    ZQBasePlayerViewController *playerForMode(int mode) const;
    std::shared_ptr<ZQSource> currentSource() const { return m_currentSource; }
    QVariantList userPlaylistArray() const { return m_userPlaylistArray; }
    // The service the list is of ("7digital", "JUKE"); empty when the last answer named none.
    QString userPlaylistService() const { return m_userPlaylistService; }
    // The "PandoraErrorCodes" table, read once: code -> comment.
    const QVariantMap &pandoraErrorList();
    // Reads the table from another file from now on (tests); empty: the bundled resource.
    void setPandoraErrorCodesPath(const QString &path);
    // The Pandora rule: the table's comment for the code, else the speaker's message.
    QString pandoraMessage(const QString &code, const QString &fallback);

    // ---- playing from a player
    void playPlaylistItemOnCurrentSource(const std::shared_ptr<ZQMusicItem> &item);
    void playMusicItem(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQSource> &source);

    // ZQBasePlayerViewControllerDelegate
    void updateSpeakerVolume(unsigned level) override;
    void updateVolumeFromPlayer(ZQBasePlayerViewController *player) override;
    void player(ZQBasePlayerViewController *player, const QVariantMap &properties) override;

    // ---- queue and position requests
    void requestPlaylist();
    void scheduledRequestUICPlaylist();
    void requestUICPlaylistFromIndex(unsigned long start, unsigned long count = 50);
    bool emptyQueueRetryPending() const { return m_retryGeneration != 0; }

    // ---- handlers (public for the table)
    void noSpeakers();
    void musicItemDidCnahge(const qm::Notification &notification);
    void requestPlaylistAfterChangingMusicItem(const qm::Notification &notification);
    void musicItemPropertiesDidChange(const qm::Notification &notification);
    void playActionDidSend(const qm::Notification &notification);
    void didSavePresetError(const qm::Notification &notification);
    void presetListErrorNotification(const qm::Notification &notification);
    void bookmarkAdded(const qm::Notification &notification);
    void bookmarkError(const qm::Notification &notification);
    void trackExplain(const qm::Notification &notification);
    void trackExplainError(const qm::Notification &notification);
    void skipCurrentTrackError(const qm::Notification &notification);
    void PandoraLikeStatusError(const qm::Notification &notification);
    void likeStatusNotification(const qm::Notification &notification);
    void mixLikeStatusNotification(const qm::Notification &notification);
    void userPlayListNotification(const qm::Notification &notification);
    void ModifyStationNotification(const qm::Notification &notification);
    void eightTracksFavoriteRemoved(const qm::Notification &notification);
    void playlistTracksRemoved(const qm::Notification &notification);
    void favoriteRemoved(const qm::Notification &notification);
    void addedToFavoriteNotification(const qm::Notification &notification);
    void playListNotification(const qm::Notification &notification);
    void muteStatusDidChange(const qm::Notification &notification);
    void volumeLevelDidChange(const qm::Notification &notification);
    void lastMusicEvent(const qm::Notification &notification);
    void musicPlaytimeDidChange(const qm::Notification &notification);
    void stopPlaybackNotification(const qm::Notification &notification);
    void endPlaybackNotification(const qm::Notification &notification);
    void deviceConnected(const qm::Notification &notification);
    void bugsMusicexecMessage(const qm::Notification &notification);
    void speakerGroupname(const qm::Notification &notification);
    void speakerUnroupname(const qm::Notification &notification);
    // The speaker bar changed: a This-Mac now-playing player rebuilds its album-art menu.
    void speakerListDidUpdate(const qm::Notification &notification);

    // Where toasts go: the content of the current player's window; null: none shown.
    QWidget *toastHost() const;
    void toast(const QString &text);
    // The last alert shown (tests), owned by its window.
    QWidget *lastAlert() const { return m_lastAlert; }

private:
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;
    // The notification's object is the selected speaker object itself.
    bool concernsSelected(const qm::Notification &notification) const;
    // The notification's speaker is the selected speaker by address.
    bool concernsSelectedByAddress(const qm::Notification &notification) const;
    void refresh(const qm::Notification &notification);
    void postPlayerDidChange(const std::shared_ptr<void> &object);
    void forEachPlayer(const std::function<void(ZQBasePlayerViewController *)> &run) const;
    void setGroupTitles(bool grouped);
    void scheduleEmptyQueueRetry();

    const ZQShellClassRegistry &m_classes;
    std::unique_ptr<ZQBasePlayerViewController> m_browserPlayer;
    std::unique_ptr<ZQBasePlayerViewController> m_nowPlayingPlayer;
    std::shared_ptr<ZQSource> m_currentSource;
    int m_mode = 0;
    QVariantList m_userPlaylistArray;
    QString m_userPlaylistService;
    QVariantMap m_pandoraErrorList;
    bool m_pandoraLoaded = false;
    QString m_pandoraPath;
    quint64 m_retryGeneration = 0;
    quint64 m_retrySerial = 0;
    QPointer<QWidget> m_lastAlert;
    std::vector<qm::ObserverToken> m_tokens;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
