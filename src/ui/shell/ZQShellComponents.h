#pragma once
// The parts the application shell creates by class name: the pane controllers of the main window
// (speaker bar, source list, source menu, queue panels, global search page, group volume list,
// inputs grid), the secondary windows of the first launch (tutorial, set-up wizard, media-server
// settings, per-speaker terms) and the players manager. Each derives from ZQShellComponent and
// from the small role interfaces below, which are all the shell calls on it. They are created
// through one closed registry (ZQShellClassRegistry, filled by registerShellClasses() in
// ZQShellClassTable.cpp): a name nobody registered gives nothing, and the shell goes on without
// it (its pane stays empty; a first-launch window is treated as closed).
//
// Ownership: a component owns its view. The main window takes the view into a pane and gives it
// back (without a parent) when it takes it out; the component deletes it when it goes. The main
// window controller destroys its components before the window.
//
// Threads: every call below is made on the main thread.
//
// Adding a class: derive from ZQShellComponent and the roles it plays, then add it to the table:
//   registry.add<ZQSpeakerBarController>(QStringLiteral("ZQSpeakerBarController"));

#include "platform/ClassRegistry.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class ZQMusicItem;
class ZQSource;
class ZQSpeaker;

class ZQShellComponent : public QObject
{
    Q_OBJECT
public:
    explicit ZQShellComponent(QObject *parent = nullptr) : QObject(parent) {}
    // Deletes the view.
    ~ZQShellComponent() override;

    // The root view of a pane controller, the window of a window controller; null for managers.
    QWidget *view() const { return m_view; }
    // The class name the component was registered under (set by the registry).
    QString className() const { return m_className; }
    void setClassName(const QString &name) { m_className = name; }

protected:
    // Takes ownership of the view.
    void setView(QWidget *view) { m_view = view; }

private:
    QPointer<QWidget> m_view;
    QString m_className;
};

using ZQShellClassRegistry = qm::ClassRegistry<ZQShellComponent>;

// The table of the process, filled from ZQShellClassTable.cpp on first use.
ZQShellClassRegistry &sharedShellClassRegistry();
// Adds every class the application has.
void registerShellClasses(ZQShellClassRegistry &registry);
// A new component of the class registered as `name`, named after it; null for an unknown name.
std::unique_ptr<ZQShellComponent> createShellComponent(const ZQShellClassRegistry &registry, const QString &name);

// ---- roles of the panes

// A now-playing view (the ZQBasePlayerViewController family), made by the players manager.
class ZQPlayerRole
{
public:
    virtual ~ZQPlayerRole() = default;
    // Stops the player's timers before it is replaced.
    virtual void cleanUp() = 0;
    // Closes the player's "more" pop-over; called on every mouse-down in the main window.
    virtual void hideMorePopupOnMouseClick() = 0;
    // The group and surround buttons of the default-family players; null for the others.
    virtual QAbstractButton *groupBtn() { return nullptr; }
    virtual QAbstractButton *surroundBtn() { return nullptr; }
};

// The 7digital player (ZQ7DigitalPlayerViewController) as its service's track table reaches it by
// class name to add the songs chosen there to one of the user's playlists. The caller makes the
// player, has it build its view (setup()) and keeps it while the chooser is open; the player shows
// its playlist chooser over the dimmed main window and sends the addition when the user confirms.
class ZQ7DigitalPlaylistChooserRole
{
public:
    virtual ~ZQ7DigitalPlaylistChooserRole() = default;
    // `fromMoreMenu`: add the playing track (items unused); otherwise add `items` (an empty list
    // keeps the songs given last).
    virtual void performAddToPlaylist(bool fromMoreMenu, const QList<std::shared_ptr<ZQMusicItem>> &items) = 0;
};

// The players manager (ZQPlayersManager): picks and makes the player of the selected speaker.
class ZQPlayersManagerRole
{
public:
    virtual ~ZQPlayersManagerRole() = default;
    // Drops both players and makes the browser player for `source` (null: none); the manager owns
    // it until the next call. Null when it could make none.
    virtual ZQShellComponent *playerForSource(const std::shared_ptr<ZQSource> &source) = 0;
    // The player of the current mode (the browser player in mode 0).
    virtual ZQShellComponent *currentPlayer() = 0;
    virtual int currentPlayerMode() const = 0;
    virtual void setCurrentPlayerMode(int mode) = 0;
    // Pushes the selected entry's volume, mute state and item into the browser player.
    virtual void updatePlayerInfo() = 0;
};

// The inputs grid (ZQOtherMusicSourcesController).
class ZQOtherMusicSourcesRole
{
public:
    virtual ~ZQOtherMusicSourcesRole() = default;
    // Loads the selected speaker's inputs and AV devices into the grid.
    virtual void loadContent() = 0;
};

// The global search page (ZQGlobalSearchController).
class ZQGlobalSearchRole
{
public:
    virtual ~ZQGlobalSearchRole() = default;
    virtual void showLoader() = 0;
};

// The speaker bar (ZQSpeakerBarController).
class ZQSpeakerBarRole
{
public:
    virtual ~ZQSpeakerBarRole() = default;
    // Empties the global search field.
    virtual void removeSearchText() = 0;
};

// The speaker button strip (ZQSpeakerTabPanel) that the speaker bar holds; the bar is its delegate.
class ZQMixedSpeakerListItem;
class ZQSpeakerTabPanelRole;

class ZQSpeakerTabPanelDelegate
{
public:
    virtual ~ZQSpeakerTabPanelDelegate() = default;
    // The entries that get a button, in strip order.
    virtual QList<std::shared_ptr<ZQMixedSpeakerListItem>> visibleSpeakers() const = 0;
    // The entry whose button is highlighted; null for none.
    virtual std::shared_ptr<ZQMixedSpeakerListItem> selectedSpeaker() const = 0;
    // A choice: a released button (index 0, fromMoreMenu off) or a More-menu entry (its index
    // in the speakers manager's list, fromMoreMenu on); `address` is the entry's speaker address.
    virtual void speakerTabPanel(ZQSpeakerTabPanelRole *panel, int index, const QString &address,
                                 bool fromMoreMenu) = 0;
};

class ZQSpeakerTabPanelRole
{
public:
    virtual ~ZQSpeakerTabPanelRole() = default;
    // Not owned; outlives the panel or is reset first.
    virtual void setDelegate(ZQSpeakerTabPanelDelegate *delegate) = 0;
    // Rebuilds the buttons from the delegate's visibleSpeakers.
    virtual void update() = 0;
    virtual void setDisabled(bool disabled) = 0;
    // Stores and answers whether the entries' widths (340 per group, 170 per speaker) overflow.
    virtual bool makeMoreButtonForSpeaker(const QList<std::shared_ptr<ZQMixedSpeakerListItem>> &entries) = 0;
    // How many leading entries of the speakers manager's list fit the panel's width.
    virtual int getCountofVisibleSpeakersForPanel() = 0;
};

// A speaker dialog a player opens by class name: the create-group controller, the surround
// set-up and the per-speaker settings window (its equaliser page). Opened in this order:
// setSpeakerInfo, setButtonOrigin, update, then showWindow (create group only).
class ZQRemoteDeviceInfo;
class ZQSpeakerGroup;
class ZQSpeakerDialogRole
{
public:
    virtual ~ZQSpeakerDialogRole() = default;
    virtual void setSpeakerInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info) = 0;
    // Where the button that opened it sits, in the main window.
    virtual void setButtonOrigin(const QPoint &point) { Q_UNUSED(point); }
    virtual void update() = 0;
    virtual void showWindow() {}
    virtual void editWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) { Q_UNUSED(group); }
    // Closes the dialog's pop-over (create group, surround set-up).
    virtual void closePopOver() {}
    // The settings window: shows its equaliser page.
    virtual void showEqualizerDeviceSettings() {}
    // The create-group dialog: the speaker list changed, refresh its pop-over.
    virtual void updategrouppopup() {}
};

// ---- roles of the first-launch windows (their view() is the window)

// The first-launch tutorial (ZQAppTutorialWindowController): its exit confirmation's answer and
// its request to quit reach the delegate the opener sets.
class ZQSpeakerWinDelegate;
class ZQAppTutorialRole
{
public:
    virtual ~ZQAppTutorialRole() = default;
    // Not owned; outlives the tutorial or is reset first.
    virtual void setDelegate(ZQSpeakerWinDelegate *delegate) { (void)delegate; }
    virtual void showWelcomeScreen() = 0;
    // The first tutorial screen (the Home menu's Tutorial).
    virtual void showAppTutorial() {}
};

// The per-speaker terms window (ZQTermAndConditionsForOneSpeaker).
class ZQTermsWindowRole
{
public:
    virtual ~ZQTermsWindowRole() = default;
    // Asks the speaker for its terms state and shows the window when the user has to answer.
    virtual void showTermsAndCondition(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

// The media-server settings window (QJDMSSettingsWindowController).
class ZQDMSSettingsWindowRole
{
public:
    virtual ~ZQDMSSettingsWindowRole() = default;
    // Shows the settings window on its main page.
    virtual void displayMainWindow() = 0;
};

// The new-speaker set-up wizard (ZQSpeakerWinController): it tells its delegate (the main window)
// of the speaker it set up and of its close confirmation's answer.
class ZQSpeakerSetupWizardRole
{
public:
    virtual ~ZQSpeakerSetupWizardRole() = default;
    // Not owned; outlives the wizard or is reset first.
    virtual void setDelegate(ZQSpeakerWinDelegate *delegate) = 0;
};

// A window that asks its own confirmation before it closes (the tutorial, the set-up wizard).
class ZQConfirmingWindowRole
{
public:
    virtual ~ZQConfirmingWindowRole() = default;
    // Shows the confirmation; its answer reaches ZQMainWindowController::buttonPressedOnMiniPopup.
    virtual void drawMiniPopup() = 0;
    // The confirmation's window, run modally until answered; null when none is shown.
    virtual QWidget *minipopupwindowobj() = 0;
};

// ---- roles of the secondary windows the menus open (their view() is the window)

// What the settings window asks of its opener (the main window controller): the software-update
// page's Update now hands over to the manual upgrade window.
class ZQSettingWindowDeviceDelegate
{
public:
    virtual ~ZQSettingWindowDeviceDelegate() = default;
    // Closes the settings window that asks (later, not under its caller) and opens the upgrade window.
    virtual void launchZQManualSpeakerUpdateWindow() = 0;
};

// What the manual upgrade window asks of its opener: the software-update page again, after a
// pop-up's OK closed the upgrade window.
class speakerUpgardeDelegate
{
public:
    virtual ~speakerUpgardeDelegate() = default;
    virtual void softwareUpdate() = 0;
};

// The per-speaker settings window (ZQSettingsWindowDevice), one page at a time.
class ZQSettingsWindowDeviceRole
{
public:
    virtual ~ZQSettingsWindowDeviceRole() = default;
    // Not owned; outlives the window or is reset first. Set by the opener when it makes the window.
    virtual void setDelegate(ZQSettingWindowDeviceDelegate *delegate) { Q_UNUSED(delegate); }
    virtual void showEditNameDeviceSettings() = 0;
    virtual void showEqualizerDeviceSettings() = 0;
    virtual void showFrontLEDDeviceSettings() = 0;
    virtual void showSoundfeedbackSettings() = 0;
    virtual void showSoftwareUpdateDeviceSettings() = 0;
    virtual void showCountinuosPlayStatusSettings() = 0;
    virtual void showHubWirelessBandSettings() = 0;
    virtual void showNetworkStatuSettings() = 0;
    virtual void showTethraSettings() = 0;
    virtual void showSoundNetworkStatusStandby() = 0;
    virtual void showTermsAndCondition() = 0;
    virtual void showSupportDeviceID() = 0;
    virtual void showSleepTimer() = 0;
};

// The all-speakers settings window (ZQSettingsWindowController) and the support window
// (ZQSupportWindowController): one open window per type.
class ZQTypedWindowRole
{
public:
    virtual ~ZQTypedWindowRole() = default;
    virtual int windowType() const = 0;
    // showSettingsWindowWithType / showSupportWindowWithType.
    virtual void showWindowWithType(int type) = 0;
};

// A window that shows and runs itself (ZQClockWindowController::showClockWindow,
// ZQSpeakerSleepTimerWindowController::showSleepWindow).
class ZQSelfShowingWindowRole
{
public:
    virtual ~ZQSelfShowingWindowRole() = default;
    virtual void showWindow() = 0;
};

// The manual speaker update (ZQManualSpeakerUpdate).
class ZQManualSpeakerUpdateRole
{
public:
    virtual ~ZQManualSpeakerUpdateRole() = default;
    // Not owned; outlives the window or is reset first. Set by the opener when it makes the window.
    virtual void setDelegate(speakerUpgardeDelegate *delegate) { Q_UNUSED(delegate); }
    virtual void loadProgressView() = 0;
};


// Class names the shell asks for.
namespace ZQShellClassNames {
inline constexpr const char *kPlayersManager = "ZQPlayersManager";
inline constexpr const char *kSpeakerBar = "ZQSpeakerBarController";
inline constexpr const char *kSpeakerTabPanel = "ZQSpeakerTabPanel";
inline constexpr const char *kSourceList = "ZQSourceListViewController";
inline constexpr const char *kSourceMenu = "ZQSourceMenuViewController";
inline constexpr const char *kThisMacQueue = "ZQThisMacQueueListViewController";
inline constexpr const char *kServiceQueue = "ZQQueueListViewController";
inline constexpr const char *kGlobalSearch = "ZQGlobalSearchController";
inline constexpr const char *kGroupVolume = "ZQGroupVolumeViewController";
inline constexpr const char *kOtherMusicSources = "ZQOtherMusicSourcesController";
inline constexpr const char *kNoMusicPlayer = "ZQNoMusicPlayerViewController";
inline constexpr const char *kAppTutorial = "ZQAppTutorialWindowController";
inline constexpr const char *kSetupWizard = "ZQSpeakerWinController";
inline constexpr const char *kDMSSettingsWindow = "QJDMSSettingsWindowController";
inline constexpr const char *kTermsWindow = "ZQTermAndConditionsForOneSpeaker";
inline constexpr const char *kCreateGroupController = "ZQCreateGroupController";
inline constexpr const char *kSurroundSetup = "ZQSurroundSetup";
inline constexpr const char *kSettingsWindowDevice = "ZQSettingsWindowDevice";
// The same class from its software-update interface file.
inline constexpr const char *kSettingsWindowDeviceUpdate = "ZQSettingsWindowDeviceUpdate";
inline constexpr const char *kSettingsWindow = "ZQSettingsWindowController";
inline constexpr const char *kSupportWindow = "ZQSupportWindowController";
inline constexpr const char *kHubWirelessBand = "ZQHUBWirelessBand";
inline constexpr const char *kAlarm = "ZQAlarmViewController";
inline constexpr const char *kClock = "ZQClockWindowController";
inline constexpr const char *kSleepTimer = "ZQSpeakerSleepTimerWindowController";
inline constexpr const char *kManualSpeakerUpdate = "ZQManualSpeakerUpdate";
inline constexpr const char *kSystemInformation = "ZQVelmoraQuillmesh";
} // namespace ZQShellClassNames
