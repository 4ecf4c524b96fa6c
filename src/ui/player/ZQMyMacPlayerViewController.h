#pragma once
// The player for music the selected speaker plays from a media server: this computer's library
// or another server on the network (both source kinds name it). It is the default player with
// the speaker's own transport: the time bar can be dragged to seek; repeat (off, all, one) and
// shuffle are the speaker's modes, read when it loads ("UICGetRepeatMode", "UICGetShuffleMode")
// and set with "UICSetRepeatMode" / "UICSetShuffleMode", the players' images changing at once
// through the manager; play and pause send "resume" and "pause"; previous and next always go to
// the speaker as trick modes. Its more pop-over adds the song to (or removes it from) this
// computer's favourites and opens the add-to-playlist sheet. A double click in its queue plays
// that song through the song's own server. In player mode 1 its album art carries a menu that
// plays the shown song on another speaker.
//
// Every item update while playing restarts the 1 s clock, so the clock's phase follows the
// speaker's reports. Main thread only.

#include "ui/player/ZQDefaultPlayerViewController.h"

#include <QMenu>
#include <QPointer>

class QAction;
class ZQSource;
class ZQSpeaker;

class ZQMyMacPlayerViewController : public ZQDefaultPlayerViewController
{
    Q_OBJECT
public:
    ZQMyMacPlayerViewController();
    ~ZQMyMacPlayerViewController() override;

    void initialRequests() override;
    void repeatModeRequest();
    void shuffleModeRequest();
    QString playButtonActionName() const override;
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;

    void playPauseBtnAction() override;
    void previousSongBtnAction() override;
    void nextSongBtnAction() override;
    // off -> all -> one -> off (random counts as on: it gives off).
    void repeatBtnAction() override;
    void shuffleBtnAction() override;
    void moreBtnAction() override;
    // Plays the selected queue row through the song's own source: this computer's library when
    // the song is one of its own, else the media server its service name names; an entry that
    // names no server plays through the source this player shows; one that names a server the
    // speaker does not list plays nowhere (never as this computer's).
    void doubleClickRow() override;
    using ZQDefaultPlayerViewController::doubleClickRow;
    void footerClicked() override {}
    // The more pop-over's two buttons.
    void addToFavorites();
    void addToPlaylist();

    // The album-art menu of player mode 1: a title, a separator, one entry per other speaker.
    void reloadMenu();
    // Plays the shown item on the entry's speaker.
    void menuPlay(QAction *entry);
    QMenu *albumArtMenu() const { return m_albumArtMenu; }
    // The source a shown or queued item plays through (see doubleClickRow); null for none.
    static std::shared_ptr<ZQSource> sourceForItem(const std::shared_ptr<ZQMusicItem> &item,
                                                   const std::shared_ptr<ZQSpeaker> &speaker);

    bool respondsToSetCurrentPlaylistName() const override { return true; }
    void setCurrentPlaylistName(const QString &name) override { m_currentPlaylistName = name; }
    QString currentPlaylistName() const { return m_currentPlaylistName; }

    void cleanUp() override;

    QPushButton *addtofavorite() const { return m_addtofavorite; }
    QPushButton *addtoplaylist() const { return m_addtoplaylist; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<ZQSpeaker> speaker() const;
    // The more pop-over's two buttons, made once.
    void buildMorePopover();

    QPointer<QPushButton> m_addtofavorite;
    QPointer<QPushButton> m_addtoplaylist;
    QPointer<QMenu> m_albumArtMenu;
    QString m_currentPlaylistName;
};
