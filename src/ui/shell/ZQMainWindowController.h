#pragma once
// The controller of the application's main window. It builds the panes (speaker bar, source list,
// browser area, player, queue column, group volume list), observes the model's notifications and
// rearranges the panes whenever the selected speaker or group, its input or its now-playing item
// changes; it puts the no-network and no-speakers screens in place of the panes, reacts to Wi-Fi
// and reachability changes, queues the media server's start and leads the first-launch windows.
//
// The panes' controllers come from the shell's class registry by name (ZQShellComponents.h): a
// class nobody registered leaves its pane empty. The players come from the players manager; the
// screens for no speaker and for an external input are built here.
//
// Threads: every notification is handled on the main queue, whichever thread posts it, in the
// order of the table (observers()); the main thread never waits for itself.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQNoSpeakerViewController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/setup/ZQSpeakerWinDelegate.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <chrono>
#include <optional>

class QAction;
class ZQMiniPopupController;

class ZQCustomColorView;
class ZQHardwareConnectionScreen;
class ZQMixedSpeakerListItem;
class ZQSource;
class ZQSpeaker;
class ZQSpeakersManager;

class ZQMainWindowController : public QObject,
                               public ZQNoSpeakerDelegate,
                               public ZQMainWindowDelegate,
                               public ZQSpeakerWinDelegate,
                               public ZQSettingWindowDeviceDelegate,
                               public speakerUpgardeDelegate
{
    Q_OBJECT
public:
    // The column and pane sizes the controller sets: shown and hidden.
    static constexpr int kQueueWidth = 232;
    static constexpr int kBrowserQueueGap = 10;
    // The results page needs more than a queue: its four tabs, source headers and two-column
    // rows would be cut at the queue's width.
    static constexpr int kSearchColumnWidth = 340;
    static constexpr int kGroupVolumeHeight = 240;
    static constexpr int kQueueVolumeDivider = 10;
    static constexpr int kSpeakerListWidth = 300;
    // The least size of the window. From this width on the player's controls anchored at its
    // right (Surround first) stand clear of its Group button, and the library's bar and tabs fit
    // beside the source list, the queue column and the speaker list; from this height on the
    // queue keeps rows above the group volumes.
    static constexpr int kLeastWindowWidth = 1180;
    static constexpr int kLeastWindowHeight = 640;
    // The title label in the title bar.
    static constexpr int kTitleLabelWidth = 450;
    static constexpr int kTitleLabelHeight = 45;
    static constexpr int kTitleLabelSideMargin = 130;
    static constexpr int kTitleLabelTop = 5;

    struct Observation
    {
        QString name;
        const char *handler; // the handler's name, for the tests
        void (*run)(ZQMainWindowController *controller, const qm::Notification &notification);
    };
    // The observed notifications, in the order they are registered.
    static const std::vector<Observation> &observers();

    // Construction: observers, the no-speaker screens, the media server's start queued.
    // `speakers` and `classes` outlive the controller; `players` may be null (no players manager
    // yet: the player pane stays empty).
    ZQMainWindowController(ZQSpeakersManager &speakers, ZQPlayersManagerRole *players, const ZQShellClassRegistry &classes,
                           QObject *parent = nullptr);
    // Removes its observers, drops its components, then its own screens.
    ~ZQMainWindowController() override;

    // Builds the panes into the window's content (menu bar above them).
    void setWindow(ZQWindow *window);
    ZQWindow *mainWindow() const { return m_mainWindow; }

    // Makes the media-server settings module (QJDMSSettingsAppController) before its window is
    // shown; tests put a recorder in its place.
    void setSettingsModuleLoader(std::function<void()> loader) { m_loadSettingsModule = std::move(loader); }

    // Tests see each handled notification (table row, handler name) before its handler runs.
    void setHandlerTrace(std::function<void(int row, const char *handler)> trace) { m_trace = std::move(trace); }

    // ---- the selected speaker or group
    void willSelectSpeaker(const qm::Notification &notification);
    void updateBrowserViewContentFromSpeaker(const std::shared_ptr<void> &object);
    void showOtherMusicSources();
    void updateWindowTitle();

    // ---- the player pane
    void playerDidChange();
    void selectedSpeakerDidChange();
    void replacePlayerViewForSource(const std::shared_ptr<ZQSource> &source);
    void currentFuncChange(const qm::Notification &notification);
    void connectionStatusChanged(const qm::Notification &notification);
    void updateUsbPlaystatusForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // The toast after a busy overlay's watchdog gave up waiting for the speaker.
    void speakerDidNotAnswer();
    static QString noAnswerText(const QString &speakerName);
    void playModeDidChange(const qm::Notification &notification);
    void onPlaybackError(const qm::Notification &notification);
    // A toast of why the stored playlists could not be read or saved.
    void playlistsStoreFailed(const qm::Notification &notification);
    void switchPlayerMode();
    void playernomusic();
    void setplayerforsignout(const qm::Notification &notification);
    void hideMorePopup() override;

    // ---- the queue column and the global search page
    void hideQueuearea();
    void showthismacqueue();
    void hideQueueareaOnDMS();
    void notificationHandlerForMyMacDeviceSelected();
    void notificationHandlerForSearchGlobal();
    void showGlobalSearchView();
    void hideGlobalSearch();

    // ---- network changes and the no-speaker screens
    void handleInterfaceNotification();
    void didChangeNetworkState();
    void onNoSpeakersFound();
    void onSpeakerAdded();
    void showNoSPeakersView(bool noNetwork);
    void hideNoSPeakersView();
    void startDMSServer();

    // ---- quitting, the exit and ungroup confirmations
    bool shouldExit() const { return m_shouldExit; }
    void setShouldExit(bool exit) { m_shouldExit = exit; }
    // Every quit and every close of the main window comes here while the exit is not confirmed.
    void showAppExitPopUp();
    void drawMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    void popupOk();
    void popupCancel();
    void drawSurroundminipopup();
    void popupYes();
    void popupNo();
    void buttonPressedOnMiniPopup(bool answer) override { m_shouldCloseTopWindow = answer; }
    bool shouldCloseTopWindow() const { return m_shouldCloseTopWindow; }
    QWidget *minipopupwindowobj() const;
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    QLabel *exitConfirmationText() const { return m_exitConfirmationText; }
    QPushButton *popupOkButton() const { return m_popupOk; }
    QPushButton *popupCancelButton() const { return m_popupCancel; }
    QLabel *surroundungroupLabel() const { return m_surroundungroupLabel; }
    QPushButton *surroundpopupYes() const { return m_surroundpopupYes; }
    QPushButton *surroundpopupNo() const { return m_surroundpopupNo; }

    // ---- the add-to-playlist pop-up
    void savePlaylist(const qm::Notification *notification = nullptr);
    void onSingleClick();
    void doubleClickRow();
    void playlistSheetOk() { doubleClickRow(); }
    void playlistSheetCancel();
    void playlistCreate();
    void playlistCancel();
    void playlistDone();
    // After a refused name, the next refusal toasts again only this much later.
    static constexpr std::chrono::milliseconds kToastGuardDelay{5000};
    QListWidget *playlistSheetTable() const { return m_playlistSheetTable; }
    QLabel *noPlaylistLabel() const { return m_noPlaylistLabel; }
    QPushButton *playlistcreateBtn() const { return m_playlistcreateBtn; }
    QPushButton *playlistCancelBtn() const { return m_playlistCancelBtn; }
    QLineEdit *playlistNameTextField() const { return m_playlistNameTextField; }
    QPushButton *playlistdoneBtn() const { return m_playlistdoneBtn; }
    QPushButton *playlistcanBtn() const { return m_playlistcanBtn; }
    QWidget *playlistUpperView() const { return m_playlistUpperView; }
    QWidget *playlistsheetUpperView() const { return m_playlistsheetUpperView; }

    // ---- the first-launch windows: a window nobody registered counts as closed at once
    void showNotConnectedWiFiScreen();
    void runAddSpeakerWizard() override;
    void showTermAndConditionForOneSpeaker();
    void newSpeakeradded(const std::shared_ptr<ZQSpeaker> &speaker) override { m_speakerForTermAndConditon = speaker; }
    // The set-up wizard closed during the first launch: the application is asked to quit.
    void terminateApplication() override { emit terminationRequested(); }

    // ---- the menus
    void configurationSpeakerSettingsMenu();
    void configureServicesSettingsMenu();
    void hideAndShowSettingsOnGroupAndSurround();
    void serviceSettingsMenuAction(QAction *item);
    void enableCP(QAction *item);
    // The tag of a service item by the source's name, and the identifier a tag stands for.
    static int serviceTagForName(const QString &name);
    static QString sourceIdentifierForTag(int tag);
    // A menu item by its action's name (editName, Equalizer, ...) or outlet (menuItemClock, ...).
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    QMenu *servicesMenuItem() const { return m_servicesMenu; }

    // ---- the menu commands and their windows
    void showSettingsView(int page);
    void initAndShowSettingsController(int type);
    void initAndShowSupportController(int type);
    void runDMSSetupWizard();
    // The settings window's Update now: its window goes, the manual upgrade window opens.
    void launchZQManualSpeakerUpdateWindow() override;
    // The software-update window (menu action, and the upgrade window 0.5 s after its pop-up's OK).
    void softwareUpdate() override;
    void showhubWirelessBand();
    void showAlarmWindow();
    void clock();
    void showSpeakersSleepTimer();
    void velmoraQuillmesh();
    void contactVelmora();
    void faq();
    void appTutorial();
    void showOpenSourceLicenses();
    void closeWindow();
    QWidget *openSourceLicenses() const { return m_openSourceLicenses; }
    ZQShellComponent *settingsWindowDevice() const { return m_settingsWindowDevice.get(); }
    ZQShellComponent *settingsUpdateWindowDevice() const { return m_settingsUpdateWindowDevice.get(); }
    // The manual upgrade window while it is open.
    ZQShellComponent *updateCheck() const { return m_updateCheck.get(); }
    QList<ZQShellComponent *> windowControllersArray() const;
    // Opens the licences window even when no PDF viewer is there (false when it cannot show one).
    static bool canShowPdf();

    // ---- modal coordination and window closing
    void hideAllModalDialogs();
    bool windowShouldClose(QWidget *window);
    void windowWillClose(const qm::Notification &notification);
    void showAppTutorial();
    quint64 modalSession() const { return m_modalSession; }
    // The window of the stored modal session, or null.
    QWidget *modalSessionWindow() const { return m_modalWindow; }

    // ---- panes and their controllers
    QWidget *mainView() const { return m_mainView; }
    ZQCustomColorView *speakerBar() const { return m_speakerBar; }
    QWidget *sourceListView() const { return m_sourceListView; }
    QWidget *browserView() const { return m_browserView; }
    QWidget *playerView() const { return m_playerView; }
    QWidget *queueListView() const { return m_queueListView; }
    QWidget *groupvolumeView() const { return m_groupvolumeView; }
    // The speaker list's pane; the list's view goes in with setSpeakerListView.
    QWidget *speakerListView() const { return m_speakerListView; }
    void setSpeakerListView(QWidget *view);
    QLabel *textField() const { return m_textField; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *homeMenu() const { return m_homeMenu; }
    QMenu *clockMenu() const { return m_clockMenu; }
    QMenu *settingsMenu() const { return m_settingsMenu; }

    ZQShellComponent *speakerBarController() const { return m_speakerBarController.get(); }
    ZQShellComponent *sourceListViewController() const { return m_sourceListViewController.get(); }
    ZQShellComponent *globallistViewController() const { return m_globallistViewController.get(); }
    ZQShellComponent *playerViewController() const { return m_playerViewController; }
    ZQShellComponent *sourceViewController();
    ZQShellComponent *cpQueuelistViewController();
    ZQShellComponent *macQueuelistViewController();
    ZQShellComponent *groupvolumelistController();
    ZQShellComponent *otherMusicSourcesViewController();
    ZQHardwareConnectionScreen *hardwareConnectionScreen();
    ZQNoSpeakerViewController *noSpeakersController() const { return m_noSpeakersController.get(); }

    // The four sizes of the right-hand column as set now.
    int queueWidthConstraint() const { return m_queueWidth; }
    int browserQueueGap() const { return m_browserQueueGapValue; }
    int volumeheightConstraint() const { return m_volumeHeight; }
    int queuevolumedivConstraint() const { return m_queueVolumeDiv; }

    bool thisMacQueue() const { return m_thisMacQueue; }
    bool cpQueue() const { return m_cpQueue; }
    bool globalSearchDisplaying() const { return m_globalSearchDisplaying; }

signals:
    // The exit confirmation agreed: the application is to terminate.
    void terminationRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerObservers();
    void buildMenus(QWidget *content);
    QAction *addMenuItem(QMenu *menu, const QString &name, const QString &titleKey, void (ZQMainWindowController::*action)(),
                         const char *windowClass = nullptr);
    void titleMenus();
    void buildPopupViews();
    void buildOpenSourceLicenses();
    // The modal session: at most one; the stored one ends before a new one begins.
    void beginModalSession(QWidget *window);
    void endModalSession();
    // Ends the pop-up's session (when it is the stored one), closes its window and drops it.
    void dropMiniPopup();
    void closeModalDialogsUnlessFullScreen();
    void dimMainWindowAnew();
    bool isRegistered(const char *className) const;
    // The secondary window of that class, made once into `slot`; null while it is not registered.
    ZQShellComponent *makeWindow(std::unique_ptr<ZQShellComponent> &slot, const char *className);
    void watchWindow(QWidget *window);
    void initAndShowTypedController(const char *className, int type);
    void addItemsToPlaylist(int row, const QString &doneToast);
    void refuseName(const char *toastKey, bool emptyField);
    void reloadPlaylistTable();
    // Takes every view this controller puts into the pop-up back out of it.
    void takeOutPopupViews();
    void putIntoPopup(QWidget *upper, QWidget *lower);
    void setPlayerButtonTitles(const char *groupKey, const char *surroundKey);
    // Runs a confirming window's own confirmation; true when it may close.
    bool confirmClose(ZQShellComponent *controller, bool endSessionFirst);
    void buildTitleLabel();

    // Sets the width of the queue column and the gap before it.
    void setQueueColumn(int width, int gap);
    void setGroupVolumePane(int height, int divider);
    // Lays the right-hand column out by its constraints; a column with no view in it takes no
    // room, so that the browser area reaches the next pane rather than a bare strip.
    void applyRightColumn();
    void showQueueColumn() { setQueueColumn(kQueueWidth, kBrowserQueueGap); }
    void showSearchColumn() { setQueueColumn(kSearchColumnWidth, kBrowserQueueGap); }
    void hideQueueColumn() { setQueueColumn(0, 0); }
    // What the queue column shows, from the state now alone: the same whatever came before.
    enum class QueueColumn { Hidden, ThisComputer, Service, GlobalSearch };
    QueueColumn queueColumnRule() const;
    void updateQueueColumn();
    // The selected entry has a group whose main speaker is in a group mode.
    bool entryIsGroup() const;
    void putQueue(ZQShellComponent *queue, ZQShellComponent *other);
    void putThisMacQueue();
    void putServiceQueue();

    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;
    std::shared_ptr<ZQMixedSpeakerListItem> selectedEntry() const;
    QWidget *mainContentView() const;
    ZQShellComponent *lazyComponent(std::unique_ptr<ZQShellComponent> &slot, const char *className);

    // The first-launch steps that follow each window's close.
    void tutorialDidClose();
    void dmsSettingsDidClose();
    void termsWindowDidClose();
    // Ends the session of a window that closed and drops its controller.
    void dropClosedWindow(QWidget *window);
    // The tutorial's exit question ended the first launch: the main window is shown.
    void firstLaunchEndedByTutorial();
    // Keeps a registered first-launch window and shows it in a modal session.
    void showFirstLaunchWindow(std::unique_ptr<ZQShellComponent> &slot);

    ZQSpeakersManager &m_speakers;
    ZQPlayersManagerRole *m_players;
    const ZQShellClassRegistry &m_classes;
    std::function<void(int, const char *)> m_trace;
    std::function<void()> m_loadSettingsModule;

    QPointer<ZQWindow> m_mainWindow;
    QPointer<QLabel> m_textField;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_homeMenu;
    QPointer<QMenu> m_clockMenu;
    QPointer<QMenu> m_settingsMenu;
    QPointer<QWidget> m_mainView;
    QPointer<QWidget> m_panes;
    QPointer<ZQCustomColorView> m_speakerBar;
    QPointer<QWidget> m_sourceListView;
    QPointer<QWidget> m_browserView;
    QPointer<QWidget> m_playerView;
    QPointer<QWidget> m_queueListView;
    QPointer<QWidget> m_groupvolumeView;
    QPointer<QWidget> m_speakerListView;
    QPointer<QWidget> m_rightColumn;
    QPointer<QWidget> m_gap;
    QPointer<QWidget> m_divider;

    std::unique_ptr<ZQNoSpeakerViewController> m_noSpeakersController;
    std::unique_ptr<ZQShellComponent> m_speakerBarController;
    std::unique_ptr<ZQShellComponent> m_sourceListViewController;
    std::unique_ptr<ZQShellComponent> m_sourceViewController;
    std::unique_ptr<ZQShellComponent> m_cpQueuelistViewController;
    std::unique_ptr<ZQShellComponent> m_macQueuelistViewController;
    std::unique_ptr<ZQShellComponent> m_globallistViewController;
    std::unique_ptr<ZQShellComponent> m_groupvolumelistController;
    std::unique_ptr<ZQShellComponent> m_otherMusicSourcesViewController;
    std::unique_ptr<ZQShellComponent> m_appTutorialController;
    // The tutorial open now is the first launch's (not Home > Tutorial's).
    bool m_tutorialOnFirstLaunch = false;
    std::unique_ptr<ZQShellComponent> m_setupController;
    std::unique_ptr<ZQShellComponent> m_dmsSettingsController;
    std::unique_ptr<ZQShellComponent> m_termAndConditionsForOneSpeaker;
    QPointer<ZQHardwareConnectionScreen> m_hardwareConnectionScreen;
    // Owned by the players manager.
    QPointer<ZQShellComponent> m_playerViewController;
    quint64 m_modalSession = 0;
    QPointer<QWidget> m_modalWindow;

    QHash<QString, QAction *> m_menuItems;
    QPointer<QMenu> m_servicesMenu;
    QPointer<QMenu> m_deviceSettingsMenu;
    QPointer<QMenu> m_supportMenu;

    std::unique_ptr<ZQShellComponent> m_settingsWindowDevice;
    std::unique_ptr<ZQShellComponent> m_settingsUpdateWindowDevice;
    std::unique_ptr<ZQShellComponent> m_settingsHubWindow;
    std::unique_ptr<ZQShellComponent> m_alarmViewController;
    std::unique_ptr<ZQShellComponent> m_clockWindowController;
    std::unique_ptr<ZQShellComponent> m_sleepTimerController;
    std::unique_ptr<ZQShellComponent> m_updateCheck;
    // The software-update window closed by its hand-over to the upgrade window.
    QPointer<QWidget> m_handedOverWindow;
    std::unique_ptr<ZQShellComponent> m_velmoraQuillmesh;
    std::vector<std::unique_ptr<ZQShellComponent>> m_windowControllersArray;
    QPointer<QWidget> m_openSourceLicenses;
    QPointer<QLabel> m_windowTitle;
    QPointer<QWidget> m_pdfViewOpenSourceLicenses;

    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    QPointer<QWidget> m_miniUpperView;
    QPointer<QWidget> m_miniDownView;
    QPointer<QWidget> m_surroundminiUpperView;
    QPointer<QWidget> m_surroundminiDownView;
    QPointer<QLabel> m_exitConfirmationText;
    QPointer<QPushButton> m_popupOk;
    QPointer<QPushButton> m_popupCancel;
    QPointer<QLabel> m_surroundungroupLabel;
    QPointer<QPushButton> m_surroundpopupYes;
    QPointer<QPushButton> m_surroundpopupNo;
    bool m_shouldCloseTopWindow = false;

    std::optional<ZQMusicItemArray> m_musicItems;
    bool m_popup = true;
    QPointer<QWidget> m_playlistsheetUpperView;
    QPointer<QWidget> m_playlistsheetDownView;
    QPointer<QWidget> m_playlistUpperView;
    QPointer<QWidget> m_playlistDownView;
    QPointer<QListWidget> m_playlistSheetTable;
    QPointer<QLabel> m_noPlaylistLabel;
    QPointer<QPushButton> m_playlistcreateBtn;
    QPointer<QPushButton> m_playlistCancelBtn;
    QPointer<QLabel> m_enterNameLabel;
    QPointer<QLineEdit> m_playlistNameTextField;
    QPointer<QPushButton> m_playlistdoneBtn;
    QPointer<QPushButton> m_playlistcanBtn;

    int m_queueWidth = 0;
    int m_browserQueueGapValue = 0;
    int m_volumeHeight = 0;
    int m_queueVolumeDiv = 0;
    bool m_thisMacQueue = false;
    bool m_cpQueue = false;
    bool m_globalSearchDisplaying = false;
    bool m_shouldExit = false;
    std::shared_ptr<ZQSpeaker> m_speakerForTermAndConditon;

    std::vector<qm::ObserverToken> m_tokens; // last: removed first
};
