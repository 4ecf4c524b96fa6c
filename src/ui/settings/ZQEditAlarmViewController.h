#pragma once
// The alarm editor: a window in which the user makes a new alarm or changes one, for a speaker,
// at a time entered on a 12- or 24-hour clock, on week days, at a volume, with an optional TuneIn
// station picked in the station chooser. Save checks the entry, chooses the slot and writes the
// alarm ("UICSetAlarmInfo").
//
// An alarm is never lost on the way. An edit still has its old version deleted first (the list,
// told by updateAlarm, sends the deletion: the speaker may need the slot), but the window closes
// only when its speaker confirms the write (kUICAlarmInfoNotification from that speaker); until
// then a busy overlay covers it, Save is disabled and the window does not close. A refusal, the
// speaker's disconnection or no answer within the wait (45 s) leave the window open with every
// entry and a toast; after a refusal, an edit whose old version may be gone has that version
// written back to its slot. After no answer the write may still land: the old version goes back
// only if its late answer is a refusal, and a late confirmation closes the window with a toast on
// the main window. A new alarm's refusal is reported alike. Answers owed to a write-back, or to a
// late write that a new Save superseded, are not taken for the answer of a later write: a speaker
// answers in the order it was asked.
//
// The hour field takes 1..12 in 12-hour mode and 0..23 in 24-hour mode; stepping toggles AM/PM
// only when it crosses between 11 and 12. Times are the speaker's hour and minute texts, read and
// written without a time zone; "now" is injectable. An edit that stays on its speaker keeps its
// slot; a gone speaker's alarm (no name) cannot be saved.
//
// The editor holds the station chooser by QPointer (made by class name, ZQAlarmWindowRoles.h),
// and the chooser holds it the same way. The speaker pop-up and the chooser run their own modal
// loops on top of the editor's modal session and end them themselves. Main thread only.

#include "ui/platform/ModalRunner.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQInputLimits.h"
#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"

#include "platform/NotificationCenter.h"

#include <QHash>
#include <QPointer>
#include <QTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class ZQAlarm;
class ZQCommonButton;
class ZQCustomColorView;
class ZQCustomSlider;
class ZQDayAlarmButton;
class ZQMiniPopupController;
class ZQSpeaker;
class ZQWindow;

class ZQEditAlarmViewController : public ZQShellComponent,
                                  public ZQEditAlarmRole,
                                  public ZQAlarmStationsControllerDelegate,
                                  public ZQTrackedButtonWithCustomClickDelegate,
                                  public ZQTextFieldForwardEventDelegate
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultWriteWait{45000};
    static constexpr int kMaximumAlarms = 3;
    // The step buttons' tags.
    static constexpr int kStepUpTag = 0;
    static constexpr int kStepDownTag = 1;

    // Makes the station chooser from `registry` (null: the process's table).
    explicit ZQEditAlarmViewController(const ZQShellClassRegistry *registry = nullptr, QObject *parent = nullptr);
    ~ZQEditAlarmViewController() override;

    // ---- ZQEditAlarmRole
    void setDelegate(QObject *delegate) override { m_delegate = delegate; }
    void initWithDefaultValues() override;
    void initWithAlarmToEdit(const std::shared_ptr<ZQAlarm> &alarm) override;
    void setWindowTitleText(const QString &text) override;
    void showWindow() override;

    // ---- injectable
    using Now = std::function<QTime()>;
    void setNow(Now now) { m_now = std::move(now); }
    void setWriteWait(std::chrono::milliseconds wait) { m_writeWait = wait; }

    // ---- what it holds
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    QTime date() const { return m_date; }
    QString week() const { return m_week; }
    int64_t volume() const { return m_volume; }
    QString titleString() const { return m_titleString; }
    QString descriptionString() const { return m_descriptionString; }
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    QString stationUrl() const { return m_stationUrl; }
    std::shared_ptr<ZQAlarm> alarmToSave() const { return m_alarmToSave; }
    QString title() const { return m_title; }
    int hourMin() const { return m_hourMin; }
    int hourMax() const { return m_hourMax; }
    bool isTwentyFourHourMode() const;
    bool isAfternoon() const { return m_afternoon; }
    // A write is out and not yet confirmed or failed.
    bool isWriting() const { return m_write.has_value(); }
    // A write's wait ended unanswered and its answer is still awaited.
    bool hasLateWrite() const { return m_late.has_value(); }
    ZQShellComponent *stationsPopup() const { return m_stationsPopup; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }

    // ---- the window
    ZQWindow *window() const { return m_window; }
    QLabel *windowTitle() const { return m_windowTitle; }
    QLabel *speakerLabel() const { return m_speakerLabel; }
    QLabel *speakerName() const { return m_speakerName; }
    ZQCommonButton *speakerButton() const { return m_speakerButton; }
    QLabel *twentyFourHourLabel() const { return m_twentyFourHourLabel; }
    ZQCustomSlider *twentyFourHourSwitch() const { return m_twentyFourHourSwitch; }
    QLabel *switchOffLabel() const { return m_switchOffLabel; }
    QLabel *switchOnLabel() const { return m_switchOnLabel; }
    ZQTextFieldForwardEvent *hourField() const { return m_hourField; }
    ZQTextFieldForwardEvent *minuteField() const { return m_minuteField; }
    ZQTrackedButtonWithCustomClick *hourUpButton() const { return m_hourUp; }
    ZQTrackedButtonWithCustomClick *hourDownButton() const { return m_hourDown; }
    ZQTrackedButtonWithCustomClick *minuteUpButton() const { return m_minuteUp; }
    ZQTrackedButtonWithCustomClick *minuteDownButton() const { return m_minuteDown; }
    QWidget *amPmView() const { return m_amPmView; }
    QLabel *amPmLabel() const { return m_amPmLabel; }
    QPushButton *amPmUpButton() const { return m_amPmUp; }
    QPushButton *amPmDownButton() const { return m_amPmDown; }
    // The chain's first button; the others follow by nextButton.
    ZQDayAlarmButton *saturdayButton() const { return m_saturdayButton; }
    // Sunday to Saturday, as laid out.
    QList<ZQDayAlarmButton *> dayButtons() const { return m_dayButtons; }
    QLabel *volumeLabel() const { return m_volumeLabel; }
    ZQCustomSlider *volumeSlider() const { return m_volumeSlider; }
    QLabel *stationLabel() const { return m_stationLabel; }
    QLabel *stationName() const { return m_stationName; }
    QPushButton *stationButton() const { return m_stationButton; }
    ZQCommonButton *saveButton() const { return m_saveButton; }
    ZQCommonButton *cancelButton() const { return m_cancelButton; }
    ZQCustomColorView *buttonBackgroundView() const { return m_buttonBackgroundView; }
    QWidget *speakerSelectionView() const { return m_speakerSelectionView; }
    QListWidget *speakerTableView() const { return m_speakerTableView; }
    QPushButton *speakerSelectionCancelButton() const { return m_speakerSelectionCancel; }
    QList<std::shared_ptr<ZQSpeaker>> speakerRows() const { return m_speakerRows; }

    // ---- actions
    void onSelectSpeakerAction();
    void onStationSelectionButton();
    void toggleTimeSetting();
    void changeAMLabel();
    void trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *button) override;
    void dayOfWeekSelected();
    void sliderValueChanged();
    // Save: the new-alarm save, or the edited-alarm save when an alarm is being edited.
    void saveAlarm();
    void closeWindow();
    void speakerSelectionCancel();
    // A click on a row of the speaker pop-up.
    void selectSpeakerRow(int row);

    // ---- ZQAlarmStationsControllerDelegate
    void stationSelectedWithTitle(const QString &title, const QString &description, const QString &thumbnail,
                                  const QString &station) override;

    // ---- rules
    // The checks, in order; the first that fails toasts and refuses.
    bool isSaveAlarm(bool editing);
    // The slot a new alarm takes on the speaker, from its list now.
    static std::optional<int> findFreeAlarmIndexOnSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // The command's hour, 24-hour clock, two digits; and its minutes.
    QString commandHour() const;
    QString commandMinutes() const;
    // The mask of the day buttons, read along their chain.
    uint32_t daysFromButtons() const;

    void textDidEndEditingForTextField(ZQTextFieldForwardEvent *field) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Write
    {
        // What was sent; null until the edit's write goes out.
        std::shared_ptr<ZQAlarm> record;
        // The version an edit replaces, as it was; null for a new alarm.
        std::shared_ptr<ZQAlarm> replaced;
        // Its speaker refused the deletion: the old version is still there.
        bool replacedKept = false;
        quint64 generation = 0;
    };

    void buildWindow();
    void buildSpeakerSelectionView();
    void localizeLabels();
    void observe();
    void applyEntryMode(bool convertHour);
    void showSwitch(bool on);
    void fillTimeFields();
    void showDays(uint32_t days);
    void showStationName();
    void showVolume();
    void setHourText(int hour);
    int hourValue() const;
    void setAfternoon(bool afternoon);
    void commitTypedFields();
    QWidget *toastHost() const;
    bool isSameSpeaker(const std::shared_ptr<ZQSpeaker> &a, const std::shared_ptr<ZQSpeaker> &b) const;

    // The speaker pop-up and the chooser.
    void reloadSpeakerTable();
    void closeSpeakerPopup();
    void dropStationsPopup();

    // The save.
    void saveNewAlarm();
    void saveEditedAlarm();
    void writeAlarm();
    void beginWaiting();
    void writeConfirmed();
    void writeFailed(const QString &message);
    void writeTimedOut();
    void lateWriteAnswered(bool taken);
    void supersedeLateWrite();
    void writeBack(const Write &failed);
    void speakerAnswered(const QString &name, const qm::Notification &notification);
    // Whether this answer of `speaker` belongs to a write-back; counts it off.
    bool takeWriteBackAnswer(const std::shared_ptr<ZQSpeaker> &speaker);

    const ZQShellClassRegistry *m_registry;
    QPointer<QObject> m_delegate;
    Now m_now;
    std::chrono::milliseconds m_writeWait = kDefaultWriteWait;

    std::weak_ptr<ZQSpeaker> m_speaker;
    QTime m_date;
    QString m_week = QStringLiteral("0x0");
    int64_t m_volume = 0;
    QString m_titleString;
    QString m_descriptionString;
    QString m_thumbnailUrl;
    QString m_stationUrl;
    std::shared_ptr<ZQAlarm> m_alarmToSave;
    QString m_title;
    int m_hourMin = 1;
    int m_hourMax = 12;
    bool m_afternoon = false;

    std::optional<Write> m_write;
    // A write whose wait ended unanswered: its answer, if it still comes, decides whether the old
    // version goes back.
    std::optional<Write> m_late;
    quint64 m_writeGeneration = 0;
    // Answers still owed to write-backs, by speaker address.
    QHash<QString, int> m_writeBacks;

    qm::ui::ModalRunner::Session m_session = 0;
    QPointer<ZQShellComponent> m_stationsPopup;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    QList<std::shared_ptr<ZQSpeaker>> m_speakerRows;
    std::vector<qm::ObserverToken> m_tokens;

    QPointer<ZQWindow> m_window;
    QWidget *m_content = nullptr;
    QLabel *m_windowTitle = nullptr;
    QLabel *m_speakerLabel = nullptr;
    QLabel *m_speakerName = nullptr;
    ZQCommonButton *m_speakerButton = nullptr;
    QLabel *m_twentyFourHourLabel = nullptr;
    ZQCustomSlider *m_twentyFourHourSwitch = nullptr;
    QLabel *m_switchOffLabel = nullptr;
    QLabel *m_switchOnLabel = nullptr;
    ZQTextFieldForwardEvent *m_hourField = nullptr;
    ZQTextFieldForwardEvent *m_minuteField = nullptr;
    ZQTrackedButtonWithCustomClick *m_hourUp = nullptr;
    ZQTrackedButtonWithCustomClick *m_hourDown = nullptr;
    ZQTrackedButtonWithCustomClick *m_minuteUp = nullptr;
    ZQTrackedButtonWithCustomClick *m_minuteDown = nullptr;
    QWidget *m_amPmView = nullptr;
    QLabel *m_amPmLabel = nullptr;
    QPushButton *m_amPmUp = nullptr;
    QPushButton *m_amPmDown = nullptr;
    ZQDayAlarmButton *m_saturdayButton = nullptr;
    QList<ZQDayAlarmButton *> m_dayButtons;
    QLabel *m_volumeLabel = nullptr;
    ZQCustomSlider *m_volumeSlider = nullptr;
    QLabel *m_stationLabel = nullptr;
    QLabel *m_stationName = nullptr;
    QPushButton *m_stationButton = nullptr;
    ZQCustomColorView *m_buttonBackgroundView = nullptr;
    ZQCommonButton *m_saveButton = nullptr;
    ZQCommonButton *m_cancelButton = nullptr;
    // Shown inside the speaker pop-up; owned here while it is not.
    QPointer<QWidget> m_speakerSelectionView;
    QPointer<QWidget> m_speakerSelectionButtons;
    QListWidget *m_speakerTableView = nullptr;
    QPushButton *m_speakerSelectionCancel = nullptr;
};
