#pragma once
// The full now-playing view and the base of every player but the device player: on top of the
// base it has the time bar with its 1 s clock, seeking, previous and next, repeat and shuffle,
// hover images, the time-bar tip, the queue (a pop-over in the main window, a table inside the
// view in other modes), drops of music items, the Group, Surround and Equaliser buttons and the
// more pop-over.
//
// Hooks for the players built on it (all documented where declared):
// - template names: timeBarActionName(), playButtonActionName();
// - images: updateRepeatButtonForMode(), updateShuffleButtonForMode() and the base's
//   setPlayPauseBtnImageForState();
// - no-ops to fill: initialRequests(), requestPlaylistStarted(), updatePlaylist(),
//   repeatBtnAction(), shuffleBtnAction(), moreBtnAction(), doubleClickRow() for other sources;
// - setCurrentMusicItem() may be replaced (the input players do) or extended;
// - the more pop-over's content: setMorePopoverContent() (service players fill it);
// - isDefaultFamily() tells the manager it may call the default-family operations.
// The dialogs (create group, surround set-up, equaliser window) are made by class name through
// the shell's registry; a name nobody registered opens nothing and logs a line.
//
// The play-time clock and the send throttles run on the dispatch clock, so tests move them with a
// fake clock; the destructor cancels the clock. Main thread only.

#include "ui/player/ZQBasePlayerViewController.h"
#include "ui/player/ZQGroupSurroundRule.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class ZQCustomImageWithDescriptionsTextCellView;
class ZQCustomMenuTableView;
class ZQSpeakerGroup;
namespace qm {
class DispatchTimer;
}

// The words of the play/pause commands.
inline constexpr const char *kStatePlay = "play";
inline constexpr const char *kStatePause = "pause";
inline constexpr const char *kStateResume = "resume";

// The queue table's delegate and data source is the player: its rows are the items of
// currentPlaylist under a sectioned-table controller, drawn by one cell view of the identifier
// "kZQPlaylistsTableCellID".
class ZQDefaultPlayerViewController : public ZQBasePlayerViewController,
                                      public ZQCustomSliderDelegate,
                                      public ZQTableViewDataSource,
                                      public ZQTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kQueueRowHeight = 33;
    static constexpr int kQueueWidth = 330;

    ZQDefaultPlayerViewController();
    ~ZQDefaultPlayerViewController() override;

    virtual bool isDefaultFamily() const { return true; }
    // The source the manager shows this player for (held weakly); service players answer their own.
    void setCurrentSource(const std::shared_ptr<ZQSource> &source) override { m_currentSource = source; }
    virtual std::shared_ptr<ZQSource> currentSource() const { return m_currentSource.lock(); }

    // ---- items and time
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    bool respondsToUpdatePlaytime() const override { return true; }
    void updatePlaytime(double seconds) override;
    void startTimer();
    void stopTimer();
    bool timerRunning() const;
    // One step of the clock (what each 1 s tick runs).
    void timerStep();
    virtual QString timeBarActionName() const;
    virtual QString playButtonActionName() const;
    virtual void changeTimeBarAction();
    void playPauseBtnAction() override;
    virtual void previousSongBtnAction();
    virtual void nextSongBtnAction();
    virtual void repeatBtnAction() {}
    virtual void shuffleBtnAction() {}
    virtual void moreBtnAction() {}
    void updatePlayButtonForState(int status) override;
    // The repeat button's image for a repeat mode (0 off "status_ic_repeat", 1 all
    // "status_ic_auto_on", 2 one "status_ic_once_on"; any other mode keeps the image). Called by
    // setCurrentMusicItem for the item's mode, at loading with 0, and by the players manager when
    // a player reports a new mode before the speaker answers. A player whose speaker or service
    // has other modes or images replaces it (the USB player adds 3 random).
    virtual void updateRepeatButtonForMode(int mode);
    // The shuffle button's image for a shuffle mode (0 off "status_ic_shuffle_1x", 1 on
    // "status_ic_shuffle_on", each with the other as the pressed image; other modes keep it).
    // Called as updateRepeatButtonForMode is; players with their own shuffle images replace it.
    virtual void updateShuffleButtonForMode(int mode);
    void showLoaderOnPlayPauseBtn() override;
    void cleanUp() override;
    virtual void requestPlaylistStarted() {}

    // ZQTrackedButtonDelegate
    void trackedButtonMouseEntered(ZQTrackedButton *button) override;
    void trackedButtonMouseExited(ZQTrackedButton *button) override;
    // ZQCustomSliderDelegate: the time-bar tip
    QString slider(ZQCustomSlider *slider, double value) override;
    void displaySliderPopUp() override;
    void moveSliderPopUp() override;
    void closeSliderPopUp() override;

    // ---- the queue
    void playlistBtnAction() override;
    void showPlaylistTableView(bool show);
    void ShowQueuePlaylist() { showPlaylistTableView(true); }
    void updateTable();
    void updateFrame();
    void scrollPlayingItemToTop();
    void popoverWillShow();
    // Plays the selected row (double click).
    virtual void doubleClickRow();
    // The table's double click: the row given is not used, the selected one is played.
    void doubleClickRow(int) override { doubleClickRow(); }
    // ZQTableViewDataSource, ZQTableViewDelegate: the queue rows.
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *, int) override { return kQueueRowHeight; }
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;
    // Window and content heights of the queue pop-over for `rows` rows.
    struct QueueFrame
    {
        int windowHeight;
        int contentHeight;
    };
    static QueueFrame queueFrameForRows(int rows, bool footer);
    // The clip offset that puts a row in the middle, never above the top.
    static double centredOffset(double rowY, double rowHeight, double clipHeight);
    // "Queue (n)" with the localised word.
    static QString queueHeaderText(qsizetype rows);
    QList<std::shared_ptr<ZQMusicItem>> currentPlaylist() const { return m_currentPlaylist; }
    // The music items of the rows.
    std::shared_ptr<ZQMusicItem> rowItem(int row) const;

    // ---- drops: the first item is played on its source; answers whether anything was played
    virtual bool concludeDrop(const QByteArray &archive);

    // ---- group, surround, equaliser, more
    void updateGroupSurroundButton();
    void groupBtnAction();
    void surroundBtnAction();
    // Opens the speaker's equaliser page in an application-modal session until its window closes.
    virtual void Equalizer();
    // The equaliser window is closing: its session ends and the window is dropped.
    void windowWillClose(QWidget *window);
    bool equalizerSessionOpen() const { return m_modalSession != 0; }
    ZQShellComponent *settingsWindowDevice() const { return m_settingsWindowDevice.get(); }
    // The speaker list changed: the create-group dialog (made on first use) refreshes its pop-over.
    void updategroupopup();
    void displayMoreBtnPopUp();
    void closePopOver() override;
    // Takes the content of the more pop-over (service players fill it).
    void setMorePopoverContent(QWidget *content);
    void frameDidChange();
    void reAdjustButtons();
    bool isSurroundButtonSupported() const { return m_isSurroundButtonSupported; }
    bool disableAdjustFrameMethod() const { return m_disableAdjustFrameMethod; }
    void setDisableAdjustFrameMethod(bool disable) { m_disableAdjustFrameMethod = disable; }
    // Sets a group/surround button's title from a key: regular GUI font at 12 points, white or
    // the colour under the button's kTitleColorProperty (a QColor a player with a light ground sets).
    static constexpr const char *kTitleColorProperty = "playerTitleColor";
    static void setButtonTitle(QAbstractButton *button, const QString &key);

    // ZQPlayerRole
    QAbstractButton *groupBtn() override;
    QAbstractButton *surroundBtn() override;

    // ---- outlets
    ZQCustomSlider *timeBar() const { return m_timeBar; }
    QLabel *playtime() const { return m_playtime; }
    QLabel *songLength() const { return m_songLength; }
    QLabel *nomusic() const { return m_nomusic; }
    ZQTrackedButton *previousSongBtn() const { return m_previousSongBtn; }
    ZQTrackedButton *nextSongBtn() const { return m_nextSongBtn; }
    ZQTrackedButton *repeatBtn() const { return m_repeatBtn; }
    ZQTrackedButton *shuffleBtn() const { return m_shuffleBtn; }
    ZQTrackedButton *moreBtn() const { return m_moreBtn; }
    QPushButton *playlistBtn() const { return m_playlistBtn; }
    QPushButton *equalizerBtn() const { return m_equalizer; }
    QLabel *headerTableViewLabel() const { return m_headerLabel; }
    ZQCustomMenuTableView *playlistTableView() const { return m_playlistTableView; }
    // The cell view every queue row is drawn with (filled for the row asked last).
    ZQCustomImageWithDescriptionsTextCellView *queueCellView() const { return m_queueCell.get(); }
    QWidget *playlistView() const { return m_playlistView; }
    qm::ui::ArrowlessPopover *playlistPopover() const { return m_playlistPopover; }
    qm::ui::ArrowlessPopover *moreBtnPopover() const { return m_moreBtnPopover; }
    qm::ui::ArrowlessPopover *tipPopover() const { return m_tipPopover; }
    int muteConstraint() const { return m_muteConstraint; }
    void setMuteConstraint(int value);
    int topConstraint() const { return m_topConstraint; }
    int bottomConstraint() const { return m_bottomConstraint; }
    int headerHeightConstraint() const { return m_headerHeight; }
    void setLayoutConstraints(int top, int bottom, int mute);
    // Where the clip of the queue table scrolls to (the last centring).
    double lastCentredOffset() const { return m_lastCentredOffset; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;
    void layoutView(const QSize &size) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Removes the inline queue from the view (input players).
    void removeInlineQueue();
    std::shared_ptr<ZQSpeakerGroup> selectedGroup() const;

    ZQCustomSlider *m_timeBar = nullptr;
    QLabel *m_playtime = nullptr;
    QLabel *m_songLength = nullptr;
    QLabel *m_nomusic = nullptr;
    ZQTrackedButton *m_previousSongBtn = nullptr;
    ZQTrackedButton *m_nextSongBtn = nullptr;
    ZQTrackedButton *m_repeatBtn = nullptr;
    ZQTrackedButton *m_shuffleBtn = nullptr;
    ZQTrackedButton *m_moreBtn = nullptr;
    QPushButton *m_playlistBtn = nullptr;
    QPushButton *m_groupBtn = nullptr;
    QPushButton *m_surroundBtn = nullptr;
    QPushButton *m_equalizer = nullptr;
    QScrollArea *m_playlistScrollView = nullptr;

private:
    void buildQueue();
    void showWindowController(const char *className, const QPoint &point);
    void ungroup(const std::shared_ptr<ZQSpeakerGroup> &group);
    QPoint pointInMainWindow(const QWidget *widget) const;
    // A stream without a length (a live station) shows no time bar and no times, and the clock
    // does not count; the bar comes back with the first item that has a length, unless the
    // player hid it for good.
    void showTimeBarFor(const ZQMusicItem &item, bool newItem);

    QWidget *m_playlistView = nullptr;
    QLabel *m_headerLabel = nullptr;
    ZQCustomMenuTableView *m_playlistTableView = nullptr;
    std::unique_ptr<ZQCustomImageWithDescriptionsTextCellView> m_queueCell;
    QPointer<qm::ui::ArrowlessPopover> m_playlistPopover;
    QPointer<qm::ui::ArrowlessPopover> m_moreBtnPopover;
    QPointer<qm::ui::ArrowlessPopover> m_tipPopover;
    QWidget *m_popOverView = nullptr;
    QLabel *m_popOverTextView = nullptr;
    QPointer<QWidget> m_popOverView1;
    QList<std::shared_ptr<ZQMusicItem>> m_currentPlaylist;
    std::unique_ptr<qm::DispatchTimer> m_playPauseTimer;
    std::unique_ptr<ZQShellComponent> m_createGroupController;
    std::unique_ptr<ZQShellComponent> m_surroundSetupController;
    std::unique_ptr<ZQShellComponent> m_settingsWindowDevice;
    // The equaliser window's modal session; 0 while none is open.
    quint64 m_modalSession = 0;
    int m_muteConstraint = 57;
    int m_topConstraint = 0;
    int m_bottomConstraint = 0;
    int m_headerHeight = 0;
    double m_lastCentredOffset = 0;
    bool m_isSurroundButtonSupported = false;
    bool m_disableAdjustFrameMethod = false;
    bool m_timeBarHiddenWithoutLength = false;
    std::weak_ptr<ZQSource> m_currentSource;
    std::vector<qm::ObserverToken> m_tokens;
};
