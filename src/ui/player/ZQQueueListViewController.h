#pragma once
// The queue panel of a streaming service's player queue on the selected speaker (services such as
// Rhapsody, Napster, Deezer): it lists the speaker's queue as the answer handlers keep it, marks
// the song that plays, plays a song on a double click (through the players manager's current
// source: "CPMSetPlayCpPlaylistTrack" with the song's content id) and clears the queue after a
// confirmation. It asks for nothing itself: the players manager asks the service for its queue.
//
// It has no rows until the first kCPMQueuelistchangedNotification or change of the selected
// speaker, which copy the selected speaker's queue. Remove all sends the play mark and
// "CPMSetPlaybackControl" "stop", empties the queue and the list at once, sets the queue's
// clear-queue flag (later playlist answers store nothing until the now-playing handler clears it)
// and posts kCPMclearallsongsNotification. Titles and artists are shown as plain text; the
// playing row has no remove button (nothing removes one song of a service's queue). Main thread only.

#include "ui/player/ZQQueuePanel.h"

#include "platform/NotificationCenter.h"

#include <optional>
#include <vector>

// A row of the panel: colours follow the table's selection and the playing song.
class ZQQueueListCellView : public ZQQueueCellView
{
protected:
    // Selected row: title blue at 0.6, artist white at 0.6; else playing: title opaque blue,
    // artist blue at 0.6; else title white, artist white at 0.6.
    void playingDidChange() override;
};

class ZQQueueListViewController : public ZQQueuePanel
{
    Q_OBJECT
public:
    static constexpr const char *kCellIdentifier = "ZQQueueSongListCell";

    ZQQueueListViewController();
    ~ZQQueueListViewController() override;

    // Null until the first queue notification.
    std::optional<QList<std::shared_ptr<ZQMusicItem>>> musicItems() const { return m_musicItems; }

    void queuelistDidChange(const qm::Notification &notification);
    void doubleClickRow();
    void clearAllAction();

    QPushButton *clearAllButton() const { return m_clearAllButton; }

    // ZQTableViewDataSource, ZQTableViewDelegate
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;

protected:
    void viewDidAppear() override;

private:
    std::optional<QList<std::shared_ptr<ZQMusicItem>>> m_musicItems;
    QPushButton *m_clearAllButton = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
};
