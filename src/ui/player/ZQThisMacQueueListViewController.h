#pragma once
// The queue panel of this computer's songs: it lists the selected speaker's queue (the panel's
// copy, musicItems), marks the song that plays, and is the one place that sends that queue to the
// speaker. The queue contract with the library roads:
// - a road that replaces the queue to play it posts kZQThisMacQueuelistSongsAddedForPlayNotification
//   ("ZQThisMacQueuelistSongsAddedForPlayNotification"): the panel sends the whole queue from its
//   first song ("UICSetPlaylistPlaybackControl" from "0");
// - a road that grows it posts kZQThisMacQueuelistSongsAddedToQueueNotification
//   ("ZQThisMacQueuelistSongsAddedToQueueNotification"): the panel sends it keeping the play
//   index of the song that plays ("UICSetQueuelist"), or from its first song when none plays;
// - the roads change the speaker's queue (ZQSpeaker::queuelist) first, after ZQQueueLimit
//   admitted it, and never send it themselves. Each send marks the play request (the speaker's
//   sendPlayPauseAction, which posts kZQPlayActionDidSend). A queue past 360 songs is not sent.
//
// The user plays a row (double click: "UICScrollPlay" with this computer's server and the row),
// removes one (the hover button) or all (after a confirmation), saves the queue as a playlist,
// and drops library items between rows (containers become their songs; items of other servers
// are left out; a drop that would pass 360 songs is refused with the limit's toast).
//
// Each showing asks the speaker for its first 360 entries ("UICGetCurrentQueuelist" "0" "360")
// and shows the queue it holds at once; the speaker's answer (kZQThisMacQueuelistDidChangeNotification)
// and a change of the selected speaker copy and redraw it, so the rows and what they do always
// belong to the selected speaker. Main thread only.

#include "ui/player/ZQQueuePanel.h"

#include "platform/NotificationCenter.h"

#include <vector>

class QAbstractButton;

// A row of the panel: the pointer over it shows the panel's remove button at its right.
class ZQThisMacQueueListCellView : public ZQQueueCellView
{
public:
    // `removeButton` is the panel's one remove button (held weakly).
    explicit ZQThisMacQueueListCellView(QPushButton *removeButton) : m_removeButton(removeButton)
    {
        setTextColors(normalTextColor(), normalTextColor());
    }
    void mouseEntered() override;
    void mouseExited() override;
    QPushButton *removesong() const { return m_removeButton; }

protected:
    // Playing: both texts in the opaque blue; otherwise white at 0.6.
    void playingDidChange() override;

private:
    QPointer<QPushButton> m_removeButton;
};

class ZQThisMacQueueListViewController : public ZQQueuePanel
{
    Q_OBJECT
public:
    static constexpr const char *kCellIdentifier = "ZQPlayListQueueCell";

    ZQThisMacQueueListViewController();
    ~ZQThisMacQueueListViewController() override;

    QList<std::shared_ptr<ZQMusicItem>> musicItems() const { return m_musicItems; }

    // ---- pushing the queue (each copies the speaker's queue first)
    void queuelistSongsAdded(const qm::Notification &notification);
    void queuelistSongsAddedForPlay(const qm::Notification &notification);
    void queuelistSongsAddedWithPlayIndex(const QString &playIndex);
    // ---- the speaker's queue changed, or another speaker was selected: copy and redraw
    void queuelistDidChange(const qm::Notification &notification);
    void selectedSpeakerDidChange(const qm::Notification &notification);

    void doubleClickRow();
    // The remove button of a row; its "identifier" names the row.
    void removeSongfromQueue(QAbstractButton *sender);
    void removeAllAction();
    void saveAsPlayListAction();
    // Drops: only the private music-item type from inside the application, between rows.
    bool tableViewValidateDrop(const QObject *source, const QMimeData *data, int row, bool onRow) const;
    bool tableViewAcceptDrop(const QObject *source, const QMimeData *data, int row);
    QStringList receivedDraggedTypes() const;

    QPushButton *removeAllButton() const { return m_removeAllButton; }
    QPushButton *addToPlayListButton() const { return m_addToPlayListButton; }
    QPushButton *removeButton() const { return m_removeButton; }

    // ZQTableViewDataSource, ZQTableViewDelegate
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;

protected:
    void viewDidAppear() override;

private:
    // The selected speaker's queue into musicItems.
    void copyQueue();
    void redraw();
    void push(const QString &playIndex, bool fromBeginning);

    QList<std::shared_ptr<ZQMusicItem>> m_musicItems;
    QPushButton *m_removeAllButton = nullptr;
    QPushButton *m_addToPlayListButton = nullptr;
    QPointer<QPushButton> m_removeButton;
    std::vector<qm::ObserverToken> m_tokens;
};
