#pragma once
// The per-speaker settings window: a list of speakers on the left and one settings page on the
// right, for the speaker chosen in the list. The main window's page dispatch and the players'
// Equalizer buttons open it on a page (ZQSettingsWindowDeviceRole); ZQSettingsPages.h lists the
// pages, their rules and how a page plugs in.
//
// The list is a snapshot rebuilt from the speakers manager when a page shows and on the observed
// speaker notifications (never while the table is being drawn). An empty list shows the toast
// "No Speaker Found" and closes the window on the next main-queue turn. A selected speaker that
// is no longer listed gives way to the first listed one, and the page reacts as to a click.
// Speakers are compared by address. Rows are drawn from the snapshot; a row button's identifier
// is its row number, checked against the snapshot when it is clicked.
//
// When it is made the window asks every speaker of the manager, in list order, for its settings
// ("UICGetNetworkStandByMode" first for a soundbar), so the pages find the answers in the
// speaker objects.
//
// The same class also makes the software-update window (registered as
// "ZQSettingsWindowDeviceUpdate"), which shows page 4 only; its Update now hands over to the
// manual upgrade window through the delegate the main window sets.
//
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/settings/ZQTermsPolicy.h"
#include "ui/settings/ZQSettingsPages.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class ZQCommonButton;
class ZQCustomButton;
class ZQCustomSlider;
class ZQEqualizerView;
class ZQMiniPopupController;
class ZQScrollingTextView;
class ZQSettingsEqListCell;
class ZQSettingsFrontLEDView;
class ZQSpeaker;
class ZQSpeakersManager;
class ZQWindow;

// One row of the speaker list: the name as marquee text under a borderless button that takes the
// click. Hovering lights the row; leaving it restores the selected or the plain background.
class ZQSettingsWindowDeviceCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    // Where the row button keeps its row number (decimal text).
    static constexpr char kIdentifierProperty[] = "identifier";

    explicit ZQSettingsWindowDeviceCell(QWidget *parent = nullptr);

    static QColor selectedBackground();
    static QColor plainBackground();
    static QColor hoverBackground();
    static QColor selectedNameColor();

    ZQScrollingTextView *speakerName() const { return m_speakerName; }
    QPushButton *speakerListFakeButton() const { return m_speakerListFakeButton; }
    bool isSelected() const { return m_selected; }
    // Sets `selected` and the background and name colour that go with it.
    void setSelected(bool selected);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBackground(const QColor &color);

    ZQScrollingTextView *m_speakerName;
    QPushButton *m_speakerListFakeButton;
    bool m_selected = false;
    QColor m_background;
};

class ZQSettingsWindowDevice : public ZQSpeakerListDialogController,
                               public ZQSettingsWindowDeviceRole,
                               public ZQTrackedButtonWithCustomClickDelegate,
                               public ZQTextFieldForwardEventDelegate
{
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 760;
    static constexpr int kWindowHeight = 480;
    static constexpr int kSpeakerListWidth = 220;

    explicit ZQSettingsWindowDevice(QObject *parent = nullptr);
    ~ZQSettingsWindowDevice() override;

    // ---- ZQSettingsWindowDeviceRole
    void setDelegate(ZQSettingWindowDeviceDelegate *delegate) override { m_delegate = delegate; }
    ZQSettingWindowDeviceDelegate *delegate() const { return m_delegate; }
    void showEditNameDeviceSettings() override;
    void showEqualizerDeviceSettings() override;
    void showFrontLEDDeviceSettings() override;
    void showSoundfeedbackSettings() override;
    void showSoftwareUpdateDeviceSettings() override;
    void showCountinuosPlayStatusSettings() override;
    void showHubWirelessBandSettings() override;
    void showNetworkStatuSettings() override;
    void showTethraSettings() override;
    void showSoundNetworkStatusStandby() override;
    void showTermsAndCondition() override;
    void showSupportDeviceID() override;
    void showSleepTimer() override;

    // The speakers that pass `rule`, in the manager's order.
    static QList<std::shared_ptr<ZQSpeaker>> filteredSpeakers(const ZQSpeakersManager &manager, ZQSettingsPages::Rule rule);
    // Whether `name` is usable: at least one character other than white space and line breaks.
    static bool isNameEmpty(const QString &name);
    // The text a row shows: on the name page the group name of a surround group's main speaker.
    QString rowText(const ZQSpeaker &speaker) const;

    // ---- frame state
    // The page now shown, -1 before the first.
    int currentPage() const { return m_currentPage; }
    QWidget *deviceDetailsCurrentView() const { return m_currentView; }
    QList<std::shared_ptr<ZQSpeaker>> speakersList() const { return m_speakersList; }
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const { return m_selectedSpeaker; }
    int selectedRow() const { return m_selectedRow; }
    // The hardware addresses stored under "DoNotShowAgain" (read when the window was made, then
    // kept by the terms page's check box).
    QStringList deviceList() const { return m_deviceList.addresses(); }

    // ---- outlets
    ZQWindow *settingsWindow() const { return m_window; }
    QLabel *windowTitle() const { return m_windowTitle; }
    QListWidget *tableView() const { return m_tableView; }
    QWidget *deviceDetails() const { return m_deviceDetails; }
    // The row view of list row `row`, or null.
    ZQSettingsWindowDeviceCell *rowView(int row) const;
    QWidget *deviceDetailsContinuosPlaybackStatus() const { return m_continuousView; }
    // The name page.
    QWidget *deviceDetailsEdit() const { return m_editView; }
    QLineEdit *editNameSpeakerText() const { return m_editNameSpeakerText; }
    QListWidget *editNameList() const { return m_editNameList; }
    ZQCommonButton *editNameSaveButton() const { return m_editNameSaveButton; }
    ZQCommonButton *editNameCancelButton() const { return m_editNameCancelButton; }
    QAbstractButton *editNameClearButton() const { return m_editNameClearButton; }
    QStringList speakerNamePresets() const { return m_speakerNamePresets; }
    // The network status page.
    QWidget *deviceDetailsNetworkStatus() const { return m_networkView; }
    QListWidget *networkStatusTable() const { return m_networkStatusTable; }
    ZQCommonButton *networkStatusRefreshButton() const { return m_networkStatusRefreshButton; }
    // How the last Refresh ended when no speaker answered it; empty otherwise.
    QLabel *networkStatusNote() const { return m_networkStatusNote; }
    QWidget *speakerListTable() const;
    // The sound feedback and network standby pages: a switch drawn by its image.
    QWidget *deviceDetailsSoundFeedback() const { return m_soundFeedbackView; }
    QPushButton *soundFeedbackButton() const { return m_soundFeedbackButton; }
    ZQCommonButton *feedbackSaveButton() const { return m_feedbackSaveButton; }
    QWidget *deviceDetailsSoundNetworkStandbyStatus() const { return m_standbyView; }
    QPushButton *soundBarButton() const { return m_soundBarButton; }
    QWidget *deviceDetailsHubWirelessBand() const { return m_hubBandView; }

    // ---- frame operations
    void showDeviceSettings(const QString &title);
    // Rebuilds the list from the manager by the current page's rule and redraws it, keeping the
    // selected speaker where it is still listed.
    void reloadDataWithPreservedSelection();
    // The action of every row's button.
    void speakerSelectionChanged(QAbstractButton *sender);
    void showToastPopupNoSpeaker();
    void closeWindow();

    // ---- the name page
    // The nine preset room names' keys, in list order.
    static const QStringList &speakerNamePresetKeys();
    // What the name field shows for `speaker`: a surround group's name for its main speaker.
    QString displayedName(const ZQSpeaker &speaker) const;
    // `text` cut by whole characters until it fits `bytes` bytes of UTF-8.
    static QString fittingUtf8(const QString &text, int bytes);
    void setStringValueForEditNameSpeakerText();
    void editNameSave();
    void editNameCancel();
    void editNameClearText();
    // ---- the network status page
    static constexpr int kNetworkRowHeight = 60;
    static constexpr int kNetworkRowHeightWithDirect = 109;
    // 109 points for a speaker that reports a Wi-Fi Direct network, else 60.
    static int networkRowHeight(const ZQSpeaker &speaker);
    void networkStatusRefresh();

    // ---- the switch pages
    static inline const QString kSwitchOnImage = QStringLiteral("toggle_switch_right");
    static inline const QString kSwitchOffImage = QStringLiteral("toggle_switch_left");
    // The image a switch shows: the on image when on, the off image when off.
    static QString switchImageName(const QAbstractButton *button);
    void updateSoundFeedbackUI();
    void soundFeedbackClick(QAbstractButton *sender);
    void soundFeedbackSave();
    void onOffButton(QAbstractButton *sender);

    // ---- the software update page
    static constexpr int kNameShownCharacters = 21;
    // The name as the page shows it: whole up to 21 characters (as a reader counts them), else
    // the first 21 followed by "...".
    static QString autoUpdateNameText(const QString &name);
    // The firmware version; with the sub version, "%@/%@", when `joined` and one is known.
    static QString softwareVersionText(const ZQSpeaker &speaker, bool joined);
    QWidget *deviceDetailsSoftwareUpdate() const { return m_softwareUpdateView; }
    QLabel *autoUpdateSpeakerName() const { return m_autoUpdateSpeakerName; }
    QLabel *autoUpdateSpeakerVersion() const { return m_autoUpdateSpeakerVersion; }
    QPushButton *speakerAutoUpdate() const { return m_speakerAutoUpdate; }
    QLabel *updateAutoLabel() const { return m_updateAutoLabel; }
    QLabel *updateOnLabel() const { return m_updateOnLabel; }
    QLabel *updateOffLabel() const { return m_updateOffLabel; }
    ZQCommonButton *updateNowButton() const { return m_updateNowButton; }
    QWidget *speakerManualUpdateView() const { return m_speakerManualUpdateView; }
    void showSpeakerManualUpdate();
    // The automatic-update switch: sends its new state to the selected speaker.
    void autoUpdateClick(QAbstractButton *sender);
    // Update now: "start" to every speaker of the manager's list, then the upgrade window.
    void updateSpeakersManually();
    void showSpeakerUpdateScreen2();

    // ---- the terms page
    QWidget *termsAndCondition() const { return m_termsView; }
    QTextEdit *termsTextView() const { return m_termsTextView; }
    QCheckBox *termNConditionDoNotShowAgain() const { return m_termsDoNotShowAgainCheck; }
    ZQCommonButton *termsAgreeButton() const { return m_termsAgreeButton; }
    ZQCommonButton *termsDisagreeButton() const { return m_termsDisagreeButton; }
    // The language number of the user's locale, and its policy text (ZQTermsPolicy).
    static int termsKey();
    static QString loadText();
    void termnConditionAgreeButton();
    void termnConditionDisagreeButton();
    // The check box's action, with its new state.
    void termNConditionDoNotShowAgain(bool ticked);

    // ---- the device ID page
    // The speaker's hardware address from this computer's address table, six pairs joined by ":";
    // empty when the table has no entry for it.
    static QString deviceIDOf(const ZQSpeaker &speaker);
    QWidget *deviceDetailsDeviceID() const { return m_deviceIDView; }
    QLineEdit *deviceIDTextField() const { return m_deviceIDTextField; }

    // Whether the window's own length toast may show now (armed by the equaliser's name editor).
    bool popup() const { return m_popup; }
    void setPopup(bool popup) { m_popup = popup; }

    // ---- the equaliser page
    static constexpr int kEqualizerBandMinimum = -6;
    static constexpr int kEqualizerBandMaximum = 6;
    static constexpr int kMaximumCustomPresets = 10;
    static inline const QString kArrowDownImage = QStringLiteral("content_sorting_down1");
    static inline const QString kArrowUpImage = QStringLiteral("content_sorting_up1");
    // Where a custom preset saved now goes: the first gap among the custom ids, else the end.
    struct CustomPresetSlot
    {
        int id;
        int number;
    };
    static CustomPresetSlot customPresetSlot(const QStringList &ids, int presetCount, int totalCount);
    // The proposed name of custom preset `number`: "HTS_SID_MIX_CUSTOM" filled with "Eq", then
    // the number.
    static QString customPresetName(int number);
    // The characters a preset name may not contain, in the order the notice lists them.
    static const QString &forbiddenPresetCharacters();
    static bool hasForbiddenPresetCharacter(const QString &name);
    static QString forbiddenCharactersNotice();
    ZQEqualizerView *deviceDetailsEqualizer() const { return m_equalizerView; }
    QLineEdit *eqListTextField() const { return m_eqListTextField; }
    QPushButton *eqListTableShowHideButton() const { return m_eqListTableShowHideButton; }
    QString eqListArrowImageName() const { return m_eqListArrowImage; }
    // The drop-down of presets and its rows.
    QListWidget *eqListTable() const { return m_eqListTable; }
    ZQSettingsEqListCell *eqListRowView(int row) const;
    ZQCommonButton *equalizerSaveButton() const { return m_equalizerSaveButton; }
    ZQCommonButton *equalizerResetButton() const { return m_equalizerResetButton; }
    ZQCommonButton *equalizedOkButton() const { return m_equalizedOkButton; }
    ZQCustomSlider *deviceEqSlider(int band) const;
    // The centre frequency under band 1 to 7, as shown; empty outside.
    static QString equalizerBandFrequency(int band);
    QStringList eqListArray() const { return m_eqListArray; }
    QStringList eqListArraypreset() const { return m_eqListArraypreset; }
    void getEqualizerSetting();
    void updateEqualizer();
    void updateEQList();
    void deviceEqSliderAction();
    void deviceResetEq();
    void equalizerClose();
    void eqListTableShowHide();
    void setStringValueForEqListTextField(QAbstractButton *sender);
    void deleteEqmode(QAbstractButton *sender);
    void deviceAddCustomEq();

    // ---- the pop-ups (one at a time, run modally until a button ends them)
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    void drawMiniPopupNotice(const QString &text, const QString &title);
    QLabel *noticeText() const { return m_noticeText; }
    QPushButton *addCustomEqOkButton() const { return m_addCustomEqOkButton; }
    QLabel *addCustomEQConfirmationText() const { return m_addCustomEQConfirmationText; }
    QLabel *addCustomEqName() const { return m_addCustomEqName; }
    QPushButton *addCustomEqEditButton() const { return m_addCustomEqEditButton; }
    QPushButton *addCustomEqYesButton() const { return m_addCustomEqYesButton; }
    QPushButton *addCustomEqNoButton() const { return m_addCustomEqNoButton; }
    QPushButton *deleteEqYesButton() const { return m_deleteEqYesButton; }
    QPushButton *deleteEqNoButton() const { return m_deleteEqNoButton; }
    QLabel *eqEditNameLabel() const { return m_eqEditNameLabel; }
    QLineEdit *eqEditNameText() const { return m_eqEditNameText; }
    QLabel *addCustomEqNoticeLabel() const { return m_addCustomEqNoticeLabel; }
    QPushButton *eqEditNameDoneButton() const { return m_eqEditNameDoneButton; }
    QPushButton *eqEditNameCancelButton() const { return m_eqEditNameCancelButton; }
    QPushButton *addCustomEqNoticeYesButton() const { return m_addCustomEqNoticeYesButton; }
    void addCustomEqYes();
    void editAddCustomEqName();
    void eqEditNameDone();
    void eqEditNameCancel();
    void addCustomEqNoticeYes();
    void deleteEqYes();
    // Ends the open pop-up (every No, OK and Cancel that closes it).
    void closeMiniPopup();

    // ---- the front LED page (the speaker-views front-LED panel, its toggle the switch)
    static QColor greyNameColor();
    // Whether `speaker` cannot take the front LED setting (Kestrix series, speaker type 2).
    static bool lacksFrontLED(const ZQSpeaker &speaker);
    ZQSettingsFrontLEDView *deviceDetailsFrontLED() const { return m_frontLEDView; }
    ZQCustomSlider *frontLEDButton() const;
    ZQCommonButton *ledSaveButton() const { return m_ledSaveButton; }
    void updateFrontLEDUI();
    void frontLEDClick();
    void frontLEDSave();

    // ---- the Tethra output page
    QWidget *deviceDetailsTethra() const { return m_tethraView; }
    QPushButton *tethraOutputButton() const { return m_tethraOutputButton; }
    // The notice the switch shows before it sends: towards fixed output for a variable one.
    static QString tethraNotice(bool variable);
    void tethraOutput();

    // ---- the sleep timer page (the speaker keeps the timer; the page shows its last answer)
    static constexpr int kSleepMinutesMaximum = 90;
    static QColor sleepGreyColor();
    QWidget *sleepTimer() const { return m_sleepTimer; }
    QLabel *sleepOffLabel() const { return m_sleepOffLabel; }
    QLabel *sleepOnLabel() const { return m_sleepOnLabel; }
    QPushButton *slider() const { return m_sleepSwitch; }
    ZQTextFieldForwardEvent *speakerSleepTimerLabel() const { return m_speakerSleepTimerLabel; }
    QLabel *sleepMinLabel() const { return m_sleepMinLabel; }
    ZQCommonButton *sleepStartButton() const { return m_sleepStartButton; }
    // In words: what the timer does now, how long it has left and what OK does; or the wait for an
    // answer to what OK sent, and how that wait ended.
    QLabel *sleepTimerStatus() const { return m_sleepTimerStatus; }
    static constexpr std::chrono::milliseconds kSleepAnswerWait{15000};
    ZQTrackedButtonWithCustomClick *incrementSleepTimer() const { return m_incrementSleepTimer; }
    ZQTrackedButtonWithCustomClick *decrementSleepTimer() const { return m_decrementSleepTimer; }
    // The query to every speaker and the buttons' images; once, when the window is made.
    void updateSleepTimer();
    void getSleepTimerStatus();
    void reloadDefaultSleepTimerData(const std::shared_ptr<ZQSpeaker> &speaker);
    // The checks before OK sends: false only for a sub-speaker of the selected group.
    bool isSaveSleepTimer();
    void changeSleepTimer();
    void increaseSleepTimer();
    void descreaseSleepTimer();
    void commitSleepTime(int minutes);
    void updateSleepTimerButtons();
    void setSwitchState(bool on);
    void switchClick();
    void setSubViewsEnabled(bool on);
    void showSleepTimerStatus(const std::shared_ptr<ZQSpeaker> &speaker);
    void awaitSleepAnswer();
    void trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *button) override;
    void textDidEndEditingForTextField(ZQTextFieldForwardEvent *field) override;

protected:
    // The main window stays dimmed while this window lives, from its first showing.
    void windowDidLoad() override;
    // Puts `view` in place as page `number`, titles the window and rebuilds the list.
    void showPage(int number, QWidget *view);
    // The current page's reaction to a new selected speaker.
    void selectionDidChange();

private:
    void buildWindow();
    // The main window's content view, unless that is this window's own.
    QWidget *mainContentToDim() const;
    void dimMainWindow();
    // Gives `view` a body widget filling it, for its layout, so toasts and busy overlays laid
    // over `view` cover it instead of taking a place in its layout.
    static QWidget *overlayableBody(QWidget *view);
    // The switches and captions of the on/off pages.
    static QLabel *switchCaption(QWidget *parent, const char *name);
    static QPushButton *switchButton(QWidget *parent, const char *name);
    // "off" caption, switch, "on" caption, in one row.
    static QHBoxLayout *switchRow(QLabel *off, QPushButton *button, QLabel *on);
    void buildSoftwareUpdatePage();
    void observeSoftwareUpdateAnswers();
    // Name, version (joined or not) and switch of the selected speaker.
    void softwareUpdateForSpeaker(bool joinedVersion);
    void buildTermsPage();
    // The selected speaker's tick; its box is disabled without a hardware address.
    void termsCheckForSpeaker();
    void buildDeviceIDPage();
    void fillDeviceID();
    void buildEditNamePage();
    void speakerUpdate(const qm::Notification &notification);
    // Each edit the user makes in a name field.
    void textDidChange(QLineEdit *field);
    void refillEditName();
    void buildNetworkStatusPage();
    void buildSwitchPages();
    // The answers of the switch pages; each acts only on its own page for the selected speaker.
    void observeSwitchAnswers();
    static void setSwitchState(QAbstractButton *button, bool on);
    // A switch's click: its new state through the request block, then drawn on `shown`.
    void sendSwitch(QAbstractButton *sender, QAbstractButton *shown);
    // The selected speaker, when `notification` concerns it (by address).
    bool concernsSelectedSpeaker(const qm::Notification &notification) const;
    void reloadNetworkStatusTable();
    // Whether `speaker` is the main speaker of a listed surround group.
    bool isSurroundMain(const ZQSpeaker &speaker) const;
    void querySettings();
    void observeSpeakers();
    void redrawRows();
    int rowOf(const ZQSpeaker &speaker) const;
    QWidget *makeButtonsPage(const QString &name, const char *okName, const char *cancelName, const char *labelName);
    void buildEqualizerPage();
    void buildEqualizerPopupViews();
    // Every band slider's range becomes -limit..limit and the scale beside them says so.
    void setEqualizerScale(int limit);
    // The page for the selected speaker: its presets, bands and their observation.
    void equalizerPageForSpeaker();
    void observeEqualizerOf(const std::shared_ptr<ZQSpeaker> &speaker);
    void reloadEqListTable();
    void setEqListShown(bool shown);
    void setEqLocalEntries();
    // Opens the pop-up with the window's views and runs it until a button ends it.
    void runMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    // Puts other views into the open pop-up.
    void swapMiniPopupViews(QWidget *upper, QWidget *lower, const QString &title);
    void showAddCustomEqViews();
    void showEqNameEditor(bool notice);
    void buildFrontLEDPage();
    void frontLEDSelectionReaction();
    void buildTethraPage();
    void updateTethraSwitch();
    void buildSleepTimerPage();
    void observeSleepTimerAnswers();
    int sleepMinutes() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    ZQWindow *m_window = nullptr;
    QLabel *m_windowTitle = nullptr;
    QListWidget *m_tableView = nullptr;
    QWidget *m_deviceDetails = nullptr;
    QWidget *m_currentView = nullptr;
    QWidget *m_continuousView = nullptr;
    QWidget *m_hubBandView = nullptr;
    QWidget *m_editView = nullptr;
    QLineEdit *m_editNameSpeakerText = nullptr;
    QListWidget *m_editNameList = nullptr;
    ZQCommonButton *m_editNameSaveButton = nullptr;
    ZQCommonButton *m_editNameCancelButton = nullptr;
    QAbstractButton *m_editNameClearButton = nullptr;
    QStringList m_speakerNamePresets;
    // The address a name was last sent to: only its replies toast.
    QString m_renamedAddress;
    std::vector<qm::ObserverToken> m_editNameTokens;
    bool m_popup = false;
    QWidget *m_networkView = nullptr;
    QListWidget *m_networkStatusTable = nullptr;
    ZQCommonButton *m_networkStatusRefreshButton = nullptr;
    QLabel *m_networkStatusNote = nullptr;
    std::vector<qm::ObserverToken> m_networkTokens;
    // Sends an on/off value to a speaker: installed by the on/off page shown last.
    std::function<void(const std::shared_ptr<ZQSpeaker> &, const QString &)> m_requestBlock;
    QWidget *m_soundFeedbackView = nullptr;
    QPushButton *m_soundFeedbackButton = nullptr;
    ZQCommonButton *m_feedbackSaveButton = nullptr;
    QWidget *m_standbyView = nullptr;
    QPushButton *m_soundBarButton = nullptr;
    std::vector<qm::ObserverToken> m_switchTokens;
    // The equaliser page.
    ZQEqualizerView *m_equalizerView = nullptr;
    std::array<QLabel *, 3> m_equalizerScaleLabels{}; // top, middle, bottom
    QLineEdit *m_eqListTextField = nullptr;
    QPushButton *m_eqListTableShowHideButton = nullptr;
    QString m_eqListArrowImage;
    QListWidget *m_eqListTable = nullptr;
    ZQCommonButton *m_equalizerSaveButton = nullptr;
    ZQCommonButton *m_equalizerResetButton = nullptr;
    ZQCommonButton *m_equalizedOkButton = nullptr;
    QStringList m_eqListArray;
    QStringList m_eqListArraypreset;
    std::vector<qm::ObserverToken> m_equalizerTokens;
    const ZQSpeaker *m_equalizerObserved = nullptr;
    // The custom preset the delete pop-up asks about.
    std::optional<QString> m_deleteEqId;
    // The pop-ups and the window's views they show.
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    QWidget *m_addCustomEqMsg = nullptr;
    QLabel *m_noticeText = nullptr;
    QWidget *m_addCustomEqDownOk = nullptr;
    QPushButton *m_addCustomEqOkButton = nullptr;
    QWidget *m_addCustomEQUpperView = nullptr;
    QLabel *m_addCustomEQConfirmationText = nullptr;
    QLabel *m_addCustomEqName = nullptr;
    QPushButton *m_addCustomEqEditButton = nullptr;
    QWidget *m_addCustomEQDownView = nullptr;
    QPushButton *m_addCustomEqNoButton = nullptr;
    QPushButton *m_addCustomEqYesButton = nullptr;
    QWidget *m_deleteEqDownOk = nullptr;
    QPushButton *m_deleteEqNoButton = nullptr;
    QPushButton *m_deleteEqYesButton = nullptr;
    QWidget *m_addCustomEQEditNameUpperView = nullptr;
    QLabel *m_eqEditNameLabel = nullptr;
    QLineEdit *m_eqEditNameText = nullptr;
    QLabel *m_addCustomEqNoticeLabel = nullptr;
    QWidget *m_addCustomEQEditNameDownView = nullptr;
    QPushButton *m_eqEditNameDoneButton = nullptr;
    QPushButton *m_eqEditNameCancelButton = nullptr;
    QPushButton *m_addCustomEqNoticeYesButton = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_popupViews;
    // Styles the pop-ups' button titles.
    std::unique_ptr<ZQCustomButton> m_customButton;
    // The front LED page.
    ZQSettingsFrontLEDView *m_frontLEDView = nullptr;
    ZQCommonButton *m_ledSaveButton = nullptr;
    ZQCommonButton *m_ledCancelButton = nullptr;
    std::vector<qm::ObserverToken> m_frontLEDTokens;
    // The Tethra output page.
    QWidget *m_tethraView = nullptr;
    QPushButton *m_tethraOutputButton = nullptr;
    std::vector<qm::ObserverToken> m_tethraTokens;
    // The sleep timer page.
    QWidget *m_sleepTimer = nullptr;
    QLabel *m_sleepOffLabel = nullptr;
    QLabel *m_sleepOnLabel = nullptr;
    QPushButton *m_sleepSwitch = nullptr;
    ZQTextFieldForwardEvent *m_speakerSleepTimerLabel = nullptr;
    QLabel *m_sleepMinLabel = nullptr;
    ZQCommonButton *m_sleepStartButton = nullptr;
    QLabel *m_sleepTimerStatus = nullptr;
    // Counts what OK and the switch sent: the wait's end belongs to the last one only.
    quint64 m_sleepRequest = 0;
    // The speaker whose answer to that is awaited.
    std::weak_ptr<ZQSpeaker> m_sleepAwaited;
    ZQTrackedButtonWithCustomClick *m_incrementSleepTimer = nullptr;
    ZQTrackedButtonWithCustomClick *m_decrementSleepTimer = nullptr;
    std::vector<qm::ObserverToken> m_sleepTokens;
    // A show operation is placing its page: the operation fills the page itself afterwards.
    bool m_placingPage = false;
    int m_currentPage = -1;
    QList<std::shared_ptr<ZQSpeaker>> m_speakersList;
    std::shared_ptr<ZQSpeaker> m_selectedSpeaker;
    int m_selectedRow = 0;
    bool m_closing = false;
    bool m_dimming = false;
    ZQDoNotShowAgainList m_deviceList;
    ZQSettingWindowDeviceDelegate *m_delegate = nullptr;
    // The software update page.
    QWidget *m_softwareUpdateView = nullptr;
    QLabel *m_autoUpdateSpeakerName = nullptr;
    QLabel *m_autoUpdateSpeakerVersion = nullptr;
    QPushButton *m_speakerAutoUpdate = nullptr;
    QLabel *m_updateAutoLabel = nullptr;
    QLabel *m_updateOnLabel = nullptr;
    QLabel *m_updateOffLabel = nullptr;
    QWidget *m_speakerManualUpdateView = nullptr;
    ZQCommonButton *m_updateNowButton = nullptr;
    std::vector<qm::ObserverToken> m_softwareUpdateTokens;
    // The terms page.
    QWidget *m_termsView = nullptr;
    QTextEdit *m_termsTextView = nullptr;
    QCheckBox *m_termsDoNotShowAgainCheck = nullptr;
    ZQCommonButton *m_termsAgreeButton = nullptr;
    ZQCommonButton *m_termsDisagreeButton = nullptr;
    std::vector<qm::ObserverToken> m_termsTokens;
    // The device ID page.
    QWidget *m_deviceIDView = nullptr;
    QLineEdit *m_deviceIDTextField = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
};
