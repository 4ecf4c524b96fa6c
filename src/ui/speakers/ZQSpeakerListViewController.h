#pragma once
// The speaker list: a table of every entry of the speakers manager's list (single speakers, groups
// and surround groups, one row each) in the main window. Making it starts discovery and arms the
// 10 s check that tells the main window no speaker was found. It keeps the rows current from the
// model's notifications (all handled on the main queue, whichever thread posts them), turns the
// rows' actions (ZQSpeakerVolumeCellDelegate, ZQSpeakerGroupCellDelegate) into model calls and speaker
// commands, lets the user reorder the rows by dragging, and opens the speaker dialogs by class
// name through the shell's registry.
//
// It is a shell component (its view is the table) and the base of the group volume panel: a
// subclass made with the panel constructor keeps only the per-speaker row refreshes (no discovery,
// no selection changes, no dialogs of its own) and overrides the row data (numberOfRows,
// rowHeight, makeRow, refillRow, indexForSpeaker) and the row delegate operations it changes.
//
// A refresh keeps the row widgets that still show their speaker and fills them in place, so a
// notification never throws away a row the user is renaming or whose slider is being dragged.
//
// Main thread only; discovery start, refresh and the clearing of the lists run on the
// high-priority global queue.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQSpeakerGroupCell.h"

#include <QObject>
#include <QPointer>
#include <QScrollArea>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class ZQMixedSpeakerListItem;
class ZQSpeakersManager;
class ZQSpeakerListViewController;

// The dialogs the list opens by class name play ZQSpeakerDialogRole (ui/shell/ZQShellComponents.h).

// The list's table: rows stacked top to bottom at their heights, scrolled as one.
class ZQSpeakerListTableView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZQSpeakerListTableView(ZQSpeakerListViewController *controller, QWidget *parent = nullptr);

    int numberOfRows() const { return int(m_rows.size()); }
    QWidget *viewAtRow(int row) const;
    void reloadData();
    void reloadRow(int row);
    void insertRows(const QList<int> &rows);
    void noteHeightOfRowChanged(int row);
    void scrollRowToVisible(int row);
    // Where a drop at `point` (contents coordinates) goes: the row it goes before, when it falls
    // between two rows (or past the last); nothing when it falls on a row.
    std::optional<int> dropRowAt(const QPoint &point) const;
    QWidget *contents() const { return m_contents; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRows();
    int rowAt(int y) const;
    // The row widget for `row`: one of `old` the controller refills, else a new one.
    QWidget *rowFor(int row, QList<QPointer<QWidget>> &old);

    ZQSpeakerListViewController *m_controller;
    QWidget *m_contents;
    QList<QPointer<QWidget>> m_rows;
    QPoint m_pressPoint;
    int m_pressRow = -1;
};

class ZQSpeakerListViewController : public ZQShellComponent, public ZQSpeakerGroupCellDelegate
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNoDeviceFoundWait{10000};
    static constexpr int kSpeakerInGroupHeight = ZQSpeakerGroupCell::kSpeakerInGroupHeight;
    static constexpr int kMultichannelMemberSpeakerHeight = ZQSpeakerGroupCell::kMultichannelMemberSpeakerHeight;
    static constexpr int kCollapsedHeight = 115;
    static constexpr int kSpeakerHeight = 187;
    static inline const QString kCellIdentifier = QStringLiteral("ZQSpeakerCellIdentifier");
    static inline const QString kGroupCellIdentifier = QStringLiteral("ZQSpeakerGroupCellIdentifier");
    static inline const QString kSurroundCellIdentifier = QStringLiteral("ZQSpeakerSurroundCellIdentifier");
    // The drag type of rows.
    static inline const QString kDragType = QStringLiteral("SpeakerListTableViewDataType");
    static QString dragMimeType();

    // `speakers` outlives the list. Registers the observers.
    explicit ZQSpeakerListViewController(ZQSpeakersManager &speakers, QObject *parent = nullptr);
    ~ZQSpeakerListViewController() override;

    // Arms the 10 s check (on the dispatch clock), then starts discovery on the high-priority
    // global queue.
    void starttUpnpInittialy();
    // With no speaker listed: posts kZQNoSpeakersFound and drops the check.
    void checkFoundDevices();
    bool hasNoDeviceFoundTimer() const { return m_noDeviceFoundTimer != nullptr; }

    // The table, also the component's view: made with the list and filled from the main queue.
    ZQSpeakerListTableView *tableView() { return m_tableView; }

    // ---- data
    // The cached entries; fetched afresh from the manager after each reload.
    QList<std::shared_ptr<ZQMixedSpeakerListItem>> speakerListItems();
    void dropCachedItems() { m_speakerListItems.reset(); }
    virtual int numberOfRows();
    virtual int rowHeight(int row);
    // The cell identifier of row `row`'s kind.
    QString cellIdentifier(int row);
    // A new row of the item's kind, filled.
    virtual QWidget *makeRow(int row);
    // Fills `view` anew for row `row` when it shows that row's speaker in that row's kind (a
    // rename in progress and a slider being dragged go on); false when a new row is needed.
    virtual bool refillRow(QWidget *view, int row);
    void updateCell(ZQSpeakerCell *cell, const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    void updateMusicItem(ZQSpeakerCell *cell, const std::shared_ptr<ZQSpeaker> &speaker);
    void updateConnectionSource(ZQSpeakerCell *cell, const std::shared_ptr<ZQSpeaker> &speaker);

    // The row showing the speaker; -1 when none does.
    virtual int indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    int indexForGroup(const std::shared_ptr<ZQSpeakerGroup> &group);
    int numberSingleSpeakers();
    int numberSingleSpeakersWithTethra(bool withTethra);
    int numberSingleSpeakersWithBdHtsSource();
    void reloadRowAtIndexSet(const QList<int> &rows);

    // ---- reordering
    // Whether the user may drag the rows into a new order (a panel's rows may not).
    virtual bool reordersRows() const { return true; }
    QMimeData *writeRows(const QList<int> &rows);
    // Whether a drop at `row` is taken: only between rows (`onRow` false).
    static bool validateDrop(bool onRow) { return !onRow; }
    bool acceptDrop(const QMimeData *data, int row);

    // ---- notifications
    void reloadSpeakersList(const qm::Notification *notification);
    void speakerDidConnect(const std::shared_ptr<ZQSpeaker> &speaker);
    void speakerDidDisconnect(const std::shared_ptr<ZQSpeaker> &speaker);
    void speakerCellNeedUpdate(const qm::Notification &notification);
    void htsCellNeedUpdate(const qm::Notification &notification);
    void selectedSpeakerNeedUpdate(const qm::Notification &notification);
    void speakerGroupWillStart(const qm::Notification &notification);
    void speakerGroupDidComplete(const qm::Notification &notification);
    void speakerGroupWillUngroup(const qm::Notification &notification);
    void speakerGroupStateDidChange(const qm::Notification &notification);
    void closeSurroundSetup();
    void didChangeNetworkState();

    // ---- ZQSpeakerCellDelegate
    void update() override {}
    void changeHeightState(bool collapsed, const ZQDeviceInfo &info) override;
    void selectSpeakerAtInfo(const ZQDeviceInfo &info) override;
    void changeName(const QString &name, const ZQDeviceInfo &info) override;
    void cancelEditNameAtSpeakerInfo(const ZQDeviceInfo &info) override;
    void changeMuteState(bool mute, const std::shared_ptr<ZQSpeaker> &speaker) override;
    void changeVolume(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker) override;
    void changeVolumeForPlayer(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker) override;
    void changeVolumeAccess(bool allowed, const std::shared_ptr<ZQSpeaker> &speaker) override;
    void changePlaybackControl(int status, const ZQDeviceInfo &info) override;
    void showSourceListForSpeakerInfo(const ZQDeviceInfo &info) override;
    void showCreateGroupPopupForSpeakerInfo(const ZQDeviceInfo &info) override;
    void showEqualizer(const ZQDeviceInfo &info) override;
    void showSurroundSetup(const ZQDeviceInfo &info) override;
    // ---- ZQSpeakerGroupCellDelegate
    void ungroupWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override;
    void editGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override;

    // The class names of the dialogs, made through the shell's registry; one nobody registered
    // opens nothing (a log line).
    static inline const QString kSourcesDialog = QStringLiteral("ZQSpeakerSourceController");
    static inline const QString kEqualizerDialog = QStringLiteral("ZQEqualizerController");
    static inline const QString kSurroundDialog = QStringLiteral("ZQSurroundSetup");
    static inline const QString kCreateGroupDialog = QStringLiteral("ZQCreateGroupController");
    // The dialog last asked for (tests).
    QString lastDialogRequested() const { return m_lastDialog; }
    // The dialogs as last made; null before their first opening.
    ZQShellComponent *createGroupController() const { return m_createGroupController.get(); }
    ZQShellComponent *surroundSetupController() const { return m_surroundSetupController.get(); }
    ZQShellComponent *speakerSourcesController() const { return m_speakerSourcesController.get(); }
    ZQShellComponent *equalizerController() const { return m_equalizerController.get(); }

protected:
    // A panel over the speakers' rows (the group volume list): it follows every listed speaker's
    // own reports (name, volume, mute, now playing, input) but observes nothing else; discovery,
    // the network, the selection and the dialogs stay the list's.
    struct PanelRows
    {
    };
    ZQSpeakerListViewController(ZQSpeakersManager &speakers, PanelRows, QObject *parent = nullptr);

    ZQSpeakersManager &speakers() const { return m_speakers; }
    std::shared_ptr<ZQSpeaker> speakerFor(const ZQDeviceInfo &info) const;
    // `anchor`: the row's button that opened the dialog; its pop-over opens beside it. `modal`:
    // the dialog's window runs modally; otherwise it is shown and leaves the main window live.
    void showWindowController(std::unique_ptr<ZQShellComponent> &slot, const QString &className, const ZQDeviceInfo &info,
                              bool keep, QAbstractButton *anchor = nullptr, bool modal = true);
    // The button of the row showing the record's speaker, found by `button`; null without a row.
    QAbstractButton *rowButton(const ZQDeviceInfo &info, QPushButton *(ZQSpeakerCell::*button)() const);

private:
    void makeTable();
    void registerObservers();
    void armNoDeviceFoundTimer();
    void reloadRowOf(const std::shared_ptr<ZQSpeaker> &speaker);

    ZQSpeakersManager &m_speakers;
    std::optional<QList<std::shared_ptr<ZQMixedSpeakerListItem>>> m_speakerListItems;
    QPointer<ZQSpeakerListTableView> m_tableView;
    // The armed check; a delayed block whose check was dropped or replaced does nothing.
    std::shared_ptr<int> m_noDeviceFoundTimer;
    std::unique_ptr<ZQShellComponent> m_speakerSourcesController;
    std::unique_ptr<ZQShellComponent> m_equalizerController;
    std::unique_ptr<ZQShellComponent> m_surroundSetupController;
    std::unique_ptr<ZQShellComponent> m_createGroupController;
    QString m_lastDialog;
    std::vector<qm::ObserverToken> m_tokens;
    // Per connected speaker, by its address.
    std::map<const void *, std::vector<qm::ObserverToken>> m_speakerTokens;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
