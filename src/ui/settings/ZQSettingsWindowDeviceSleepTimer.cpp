// The sleep timer page of the per-speaker settings window. The speaker counts down; the page
// only shows its last answer and sends start, pause and off. Minutes run 1..90 and are shown
// with two digits; the time left is rounded up to whole minutes. OK starts an off or paused
// timer and pauses a running one; turning the switch off turns a running or paused timer off.
// A line under the controls says in words what the timer does, how long it has left and what OK
// does; after OK it says that it waits for the speaker, and when no answer came.

#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/settings/ZQSleepTimerControls.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shows the selected speaker's sleep timer and turns clicks into requests to it. The speaker's
// sleepOption decides the page: reloadDefaultSleepTimerData reads it, sets the switch, field and
// buttons, and ends in showSleepTimerStatus for the line of text. The step buttons and the field
// change only the text shown; changeSleepTimer reads that text when OK is clicked and sends it.
// After a request m_sleepAwaited holds the speaker asked, and the status line says so until an
// answer or a timeout clears it. The observers must be registered before answers can reach the
// page.
constexpr int kSleepTimerSwitchWidth = 60;
constexpr int kSleepTimerSwitchHeight = 30;
// The step size serves both the buttons and the images drawn on them, so the two stay equal.
constexpr int kSleepTimerStepWidth = 30;
constexpr int kSleepTimerStepHeight = 20;
constexpr int kSleepTimerFieldWidth = 48;
constexpr int kSleepTimerGroundWidth = 280;

constexpr char kSleepStatusOff[] = QT_TRID_NOOP("The timer is off. Turn the switch on to set it.");
constexpr char kSleepStatusReady[] = QT_TRID_NOOP("Choose the minutes, then click OK to start the timer.");
// %1 is the time left, already put into words, and %2 the time of day at which it ends; a
// translation has to keep both marks.
constexpr char kSleepStatusRunning[] = QT_TRID_NOOP("Running: %1 left; the speaker turns off at %2. Cancel pauses the timer.");
constexpr char kSleepStatusPaused[] = QT_TRID_NOOP("Paused with %1 left. OK starts it again.");
constexpr char kSleepStatusAsking[] = QT_TRID_NOOP("Asking the speaker…");
constexpr char kSleepStatusNoAnswer[] = QT_TRID_NOOP("The speaker did not answer. Click OK to try again.");
constexpr char kSleepMinutesLeft[] = QT_TRID_NOOP("%1 min");
constexpr char kSleepUnderAMinute[] = QT_TRID_NOOP("under a minute");

ZQTrackedButtonWithCustomClick *sleepTimerStepButton(QWidget *parent, const char *name)
{
    return ZQSettingsWindowLook::makeStepButton(parent, name, QSize(kSleepTimerStepWidth, kSleepTimerStepHeight));
}

// Takes the highlight image first, while setStepImages takes the normal one first; the swap in the
// call is intended.
void sleepTimerSetImages(ZQTrackedButtonWithCustomClick *button, const char *highlight, const char *normal)
{
    ZQSettingsWindowLook::setStepImages(button, QString::fromLatin1(normal), QString::fromLatin1(highlight),
                                        QSize(kSleepTimerStepWidth, kSleepTimerStepHeight));
}

} // namespace

QColor ZQSettingsWindowDevice::sleepGreyColor()
{
    return ZQSleepTimerControls::greyColor();
}

// Creates all the controls and ends by switching them off. That last call touches the captions,
// the switch, the field and the buttons, so it has to stay after their creation.
void ZQSettingsWindowDevice::buildSleepTimerPage()
{
    m_sleepTimer = new QWidget(m_deviceDetails);
    m_sleepTimer->setObjectName(QStringLiteral("sleepTimer"));
    m_sleepTimer->hide();
    QWidget *body = overlayableBody(m_sleepTimer);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 32, 24, 16);
    // A light ground under the controls, whose captions are drawn black and grey.
    auto *ground = new QWidget(body);
    ground->setObjectName(QStringLiteral("sleepTimerGround"));
    ground->setFixedWidth(kSleepTimerGroundWidth);
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, qm::ui::rgb255(235, 235, 235));
    ground->setPalette(palette);
    auto *controls = new QVBoxLayout(ground);
    controls->setContentsMargins(16, 12, 16, 12);

    auto *switchRow = new QHBoxLayout;
    m_sleepOffLabel = ZQSleepTimerControls::caption(ground, "sleepOffLabel");
    m_sleepOnLabel = ZQSleepTimerControls::caption(ground, "sleepOnLabel");
    m_sleepSwitch = new QPushButton(ground);
    m_sleepSwitch->setObjectName(QStringLiteral("slider"));
    m_sleepSwitch->setCheckable(true);
    m_sleepSwitch->setFlat(true);
    m_sleepSwitch->setFocusPolicy(Qt::NoFocus);
    m_sleepSwitch->setFixedSize(kSleepTimerSwitchWidth, kSleepTimerSwitchHeight);
    m_sleepSwitch->setIconSize(QSize(kSleepTimerSwitchWidth, kSleepTimerSwitchHeight));
    m_sleepSwitch->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    switchRow->addStretch(1);
    switchRow->addWidget(m_sleepOffLabel);
    switchRow->addWidget(m_sleepSwitch);
    switchRow->addWidget(m_sleepOnLabel);
    switchRow->addStretch(1);
    controls->addLayout(switchRow);

    auto *minutesRow = new QHBoxLayout;
    m_decrementSleepTimer = sleepTimerStepButton(ground, "decrementSleepTimer");
    m_incrementSleepTimer = sleepTimerStepButton(ground, "incrementSleepTimer");
    m_speakerSleepTimerLabel = new ZQTextFieldForwardEvent(ground);
    m_speakerSleepTimerLabel->setObjectName(QStringLiteral("speakerSleepTimerLabel"));
    m_speakerSleepTimerLabel->setTextFieldDataType(ZQTextFieldForwardEvent::SleepTimerMinutes);
    m_speakerSleepTimerLabel->setTextFieldValueMaxLimit(kSleepMinutesMaximum);
    m_speakerSleepTimerLabel->setFixedWidth(kSleepTimerFieldWidth);
    m_speakerSleepTimerLabel->setAlignment(Qt::AlignCenter);
    m_speakerSleepTimerLabel->setText(QStringLiteral("05"));
    m_sleepMinLabel = ZQSleepTimerControls::caption(ground, "sleepMinLabel");
    ZQSleepTimerControls::colorMinutes(m_speakerSleepTimerLabel, m_sleepMinLabel, true);
    minutesRow->addStretch(1);
    minutesRow->addWidget(m_decrementSleepTimer);
    minutesRow->addWidget(m_speakerSleepTimerLabel);
    minutesRow->addWidget(m_incrementSleepTimer);
    minutesRow->addWidget(m_sleepMinLabel);
    minutesRow->addStretch(1);
    controls->addLayout(minutesRow);

    auto *groundRow = new QHBoxLayout;
    groundRow->addStretch(1);
    groundRow->addWidget(ground);
    groundRow->addStretch(1);
    column->addLayout(groundRow);
    m_sleepTimerStatus = new QLabel(body);
    m_sleepTimerStatus->setObjectName(QStringLiteral("sleepTimerStatus"));
    m_sleepTimerStatus->setTextFormat(Qt::PlainText);
    m_sleepTimerStatus->setAlignment(Qt::AlignCenter);
    m_sleepTimerStatus->setWordWrap(true);
    qm::ui::setTextColor(m_sleepTimerStatus, Qt::white);
    column->addSpacing(12);
    column->addWidget(m_sleepTimerStatus);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_sleepStartButton = new ZQCommonButton(body);
    m_sleepStartButton->setObjectName(QStringLiteral("sleepStartButton"));
    m_sleepStartButton->setMinimumWidth(100);
    buttons->addWidget(m_sleepStartButton);
    column->addLayout(buttons);

    // The step buttons report through this delegate to trackedButtonMouseDragged instead of
    // through a clicked connection.
    m_incrementSleepTimer->setDelegate(this);
    m_decrementSleepTimer->setDelegate(this);
    // A checkable button changes its state before it emits clicked, so switchClick reads the new
    // state. Setting the state from code does not emit clicked, so showing a speaker's answer
    // sends nothing back.
    connect(m_sleepSwitch, &QPushButton::clicked, this, [this] { switchClick(); });
    connect(m_sleepStartButton, &QPushButton::clicked, this, [this] { changeSleepTimer(); });
    // Off until a speaker says otherwise, and off means nothing to confirm.
    setSwitchState(false);
}

void ZQSettingsWindowDevice::updateSleepTimer()
{
    m_speakerSleepTimerLabel->setTextfieldDelegate(this);
    getSleepTimerStatus();
    sleepTimerSetImages(m_incrementSleepTimer, "btn_clock_up_01_sel", "btn_clock_up_01_nor");
    sleepTimerSetImages(m_decrementSleepTimer, "btn_clock_down_01_sel", "btn_clock_down_01_nor");
    updateSleepTimerButtons();
}

// Asks all listed speakers, not just the selected one, so that a later change of selection can
// find a reported state.
void ZQSettingsWindowDevice::getSleepTimerStatus()
{
    for (const auto &speaker : speakers().speakersList())
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICGetSleepTimer));
}

// Registers the observers a single time; held tokens mean they are already in place. A list update
// refreshes the page but does not end a wait, which takes a sleep timer notification from the
// speaker that was asked.
void ZQSettingsWindowDevice::observeSleepTimerAnswers()
{
    if (!m_sleepTokens.empty())
        return;
    QPointer<ZQSettingsWindowDevice> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // The list's own observation already rebuilds it; the page follows its speaker's state.
    m_sleepTokens.push_back(center.addObserver(QString(kZQSpeakerListDidUpdate), nullptr, &qm::mainQueue(),
                                               [self](const qm::Notification &) {
                                                   if (self && self->m_currentPage == ZQSettingsPages::kSleepTimer)
                                                       self->reloadDefaultSleepTimerData(self->m_selectedSpeaker);
                                               }));
    for (const QString &name : {QString(kUICSleepTimeNotification), QString(kUICSleepTimeEventNotification)}) {
        m_sleepTokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            if (!self)
                return;
            // An answer of the speaker OK sent to ends that wait, whichever page shows.
            const auto from = n.objectAs<ZQSpeaker>();
            // Has to come before the page is reloaded below: while m_sleepAwaited is held,
            // showSleepTimerStatus would go on saying that it waits, although the answer is here.
            if (const auto awaited = self->m_sleepAwaited.lock(); awaited && from && awaited->isEqualToSpeaker(*from))
                self->m_sleepAwaited.reset();
            if (self->m_currentPage != ZQSettingsPages::kSleepTimer || !self->concernsSelectedSpeaker(n))
                return;
            self->reloadDefaultSleepTimerData(self->m_selectedSpeaker);
            self->reloadDataWithPreservedSelection();
        }));
    }
}

// Sets the captions on each showing, then fills the page from the state already known. If
// m_closing is set once showPage returns, neither the observers nor the state are touched.
void ZQSettingsWindowDevice::showSleepTimer()
{
    m_sleepOffLabel->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_sleepOnLabel->setText(qm::localized("OSD_ON"));
    m_sleepStartButton->setTitle(qm::localized("COM_TV_SID_OK"));
    m_sleepMinLabel->setText(qm::localized("COM_TV_SID_MIN"));
    showPage(ZQSettingsPages::kSleepTimer, m_sleepTimer);
    if (m_closing)
        return;
    observeSleepTimerAnswers();
    reloadDefaultSleepTimerData(m_selectedSpeaker);
}

// Gives 0 for an empty or non-numeric field, which changeSleepTimer raises to one minute. A
// leading zero does no harm: "05" is read as 5.
int ZQSettingsWindowDevice::sleepMinutes() const
{
    return m_speakerSleepTimerLabel->text().toInt();
}

// Brings the whole page in line with the speaker's last reported state. A null option means that
// nothing was reported yet, which is different from "off" though both look alike here; only the
// null case also reloads the speaker list.
void ZQSettingsWindowDevice::reloadDefaultSleepTimerData(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const QString option = speaker ? speaker->sleepOption() : QString();
    if (option.isNull())
        reloadDataWithPreservedSelection();
    // No answer yet shows as off: no state of another speaker stays on the page.
    if (option.isNull() || option == QLatin1String("off")) {
        setSwitchState(false);
        m_speakerSleepTimerLabel->setText(QStringLiteral("05"));
        m_sleepStartButton->setTitle(qm::localized("COM_TV_SID_OK"));
        m_decrementSleepTimer->setEnabled(false);
        m_incrementSleepTimer->setEnabled(false);
        m_sleepStartButton->setEnabled(false);
        m_speakerSleepTimerLabel->setCanEditTextField(false);
        showSleepTimerStatus(speaker);
        return;
    }
    const double minutesLeft = speaker->sleepTime() / 60.0;
    // Rounded up so that a started minute counts: 754 seconds are 12.57 minutes and show as 13,
    // while exactly 60 seconds show as 1. With 59 seconds left a running timer takes the fixed
    // "01" below.
    const long rounded = long(std::ceil(minutesLeft));
    if (minutesLeft < 1 && option == QLatin1String("pause")) {
        // Under a minute and paused: the field keeps what it shows.
    } else if (minutesLeft < 1 && option == QLatin1String("start")) {
        m_speakerSleepTimerLabel->setText(QStringLiteral("01"));
    } else {
        m_speakerSleepTimerLabel->setText(ZQSleepTimerControls::minutesText(rounded));
        qm::log(QStringLiteral("sleep timer vale is %1").arg(double(rounded), 0, 'f', 6));
    }
    // Enables the field and all the buttons, so it must come before the branches below, which lock
    // them again for a running timer.
    setSwitchState(true);
    m_sleepStartButton->setEnabled(true);
    if (option == QLatin1String("start")) {
        m_sleepStartButton->setTitle(qm::localized("COM_SID_CANCEL"));
        m_decrementSleepTimer->setEnabled(false);
        m_incrementSleepTimer->setEnabled(false);
        m_speakerSleepTimerLabel->setCanEditTextField(false);
    } else if (option == QLatin1String("pause")) {
        m_sleepStartButton->setTitle(qm::localized("COM_TV_SID_OK"));
        m_decrementSleepTimer->setEnabled(true);
        m_incrementSleepTimer->setEnabled(true);
        m_speakerSleepTimerLabel->setCanEditTextField(true);
        // Runs after both step buttons were enabled, to disable the one whose limit the paused
        // time has reached.
        updateSleepTimerButtons();
    }
    showSleepTimerStatus(speaker);
}

// Chooses the line of text in order of priority: a pending request to this speaker hides its
// reported state, then come running and paused. Otherwise the switch decides, so a user who has
// just turned it on is told to choose the minutes although the speaker still reports off.
void ZQSettingsWindowDevice::showSleepTimerStatus(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (const auto awaited = m_sleepAwaited.lock(); speaker && awaited && speaker->isEqualToSpeaker(*awaited)) {
        m_sleepTimerStatus->setText(qm::localized(kSleepStatusAsking));
        return;
    }
    const QString option = speaker ? speaker->sleepOption() : QString();
    const double seconds = speaker ? speaker->sleepTime() : 0;
    // Rounds up like the field: 59 seconds read as under a minute, 60 as 1 min and 61 as 2 min.
    const QString left = seconds < 60 ? qm::localized(kSleepUnderAMinute)
                                      : qm::localized(kSleepMinutesLeft).arg(long(std::ceil(seconds / 60)));
    if (option == QLatin1String("start")) {
        // The time of day of the user's clock, to the minute.
        QString format = QLocale().timeFormat(QLocale::ShortFormat);
        // Takes the seconds out of a locale format that has them after a colon.
        format.remove(QStringLiteral(":ss"));
        // The time wraps at midnight: 30 minutes added at 23:50 give 00:20.
        const QString end = QTime::currentTime().addSecs(qint64(std::ceil(seconds))).toString(format);
        m_sleepTimerStatus->setText(qm::localized(kSleepStatusRunning).arg(left, end));
    } else if (option == QLatin1String("pause")) {
        m_sleepTimerStatus->setText(qm::localized(kSleepStatusPaused).arg(left));
    } else if (m_sleepSwitch->isChecked()) {
        m_sleepTimerStatus->setText(qm::localized(kSleepStatusReady));
    } else {
        m_sleepTimerStatus->setText(qm::localized(kSleepStatusOff));
    }
}

// Tells changeSleepTimer whether it may send. True also guarantees that a speaker is selected, and
// the caller relies on that when it uses m_selectedSpeaker without a test.
bool ZQSettingsWindowDevice::isSaveSleepTimer()
{
    if (!m_selectedSpeaker)
        return false;
    // Shown on this window: the main window lies under it.
    QWidget *host = m_window->contentView();
    const auto item = speakers().currentSelectedSpeaker();
    // The group comes from the registry's current selection, not from this window's. If the
    // window's speaker is one of its sub speakers, a toast says so and nothing is sent.
    if (const auto group = item ? item->group() : nullptr) {
        for (const auto &sub : group->subSpeakers()) {
            if (sub && sub->isEqualToSpeaker(*m_selectedSpeaker)) {
                ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_SLEEP_TIMER_NOT_CURRENTLY_AVAILABLE_SPEAKER_CHECK"),
                                                        host);
                return false;
            }
        }
    }
    const auto source = m_selectedSpeaker->connectionSource();
    const QString option = m_selectedSpeaker->sleepOption();
    // This toast only informs: the method still returns true and the request goes out.
    if (source && source->isSoundBar() && (option == QLatin1String("pause") || option == QLatin1String("off")))
        ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_SLEEP_TIMER_NOT_AVAIL_WHEN_OFF"), host);
    return true;
}

// Corrects the minutes, then starts or pauses according to the speaker's reported option and not
// according to the button's title.
void ZQSettingsWindowDevice::changeSleepTimer()
{
    if (!isSaveSleepTimer())
        return;
    // The corrected value is written back to the field and read again below, so the user sees what
    // is sent: 120 becomes 90, and an empty field becomes 01.
    if (sleepMinutes() > kSleepMinutesMaximum)
        m_speakerSleepTimerLabel->setText(QString::number(kSleepMinutesMaximum));
    else if (sleepMinutes() <= 0)
        m_speakerSleepTimerLabel->setText(QStringLiteral("01"));
    const int minutes = sleepMinutes();
    const QString option = m_selectedSpeaker->sleepOption();
    qm::log(QStringLiteral("sleep option is %1").arg(option));
    if (ZQSleepTimerControls::startsOnConfirm(option)) {
        // The speaker takes seconds: 15 minutes are sent as 900.
        m_selectedSpeaker->startSleepTimer(double(minutes) * 60);
        m_sleepStartButton->setTitle(qm::localized("COM_TV_SID_OK"));
        m_speakerSleepTimerLabel->setCanEditTextField(true);
    } else {
        m_selectedSpeaker->pauseSpeaker(double(minutes) * 60);
        m_sleepStartButton->setTitle(qm::localized("COM_SID_CANCEL"));
        m_speakerSleepTimerLabel->setCanEditTextField(false);
    }
    // The speaker's answer shows the new state; until then the page says that it waits.
    awaitSleepAnswer();
}

// Begins a wait and needs a selected speaker, which both callers have checked. Only a weak
// reference is kept, so waiting does not keep alive a speaker that has left the list.
void ZQSettingsWindowDevice::awaitSleepAnswer()
{
    // Numbers the requests so that an older timeout cannot end a newer wait: after two quick
    // clicks the timeout of request 1 finds the number at 2 and returns.
    const quint64 request = ++m_sleepRequest;
    m_sleepAwaited = m_selectedSpeaker;
    // Needs m_sleepAwaited to be set already, since that is what makes the waiting text appear.
    showSleepTimerStatus(m_selectedSpeaker);
    QPointer<ZQSettingsWindowDevice> self(this);
    qm::mainQueue().after(kSleepAnswerWait, [self, request] {
        if (!self || self->m_sleepRequest != request)
            return;
        const auto awaited = self->m_sleepAwaited.lock();
        self->m_sleepAwaited.reset();
        // An empty pointer means that an answer ended the wait or that the speaker is gone; there
        // is nothing to report in either case.
        if (!awaited)
            return;
        // The message is written only if the speaker that was asked is still the one on the page,
        // so it is never shown against another speaker.
        if (self->m_selectedSpeaker && awaited->isEqualToSpeaker(*self->m_selectedSpeaker)
            && self->m_currentPage == ZQSettingsPages::kSleepTimer)
            self->m_sleepTimerStatus->setText(qm::localized(kSleepStatusNoAnswer));
    });
}

void ZQSettingsWindowDevice::trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *button)
{
    if (button == m_incrementSleepTimer)
        increaseSleepTimer();
    else if (button == m_decrementSleepTimer)
        descreaseSleepTimer();
}

void ZQSettingsWindowDevice::textDidEndEditingForTextField(ZQTextFieldForwardEvent *field)
{
    // Locking the field takes its focus away, which ends editing too: the buttons stay as the
    // lock left them.
    if (field == m_speakerSleepTimerLabel && field->canEditTextField())
        updateSleepTimerButtons();
}

// At 89 it steps to 90 and the update then disables this button; at 90 the value stays. An empty
// field counts as 0 and steps to 1.
void ZQSettingsWindowDevice::increaseSleepTimer()
{
    const int minutes = sleepMinutes();
    if (minutes + 1 <= kSleepMinutesMaximum)
        commitSleepTime(minutes + 1);
    updateSleepTimerButtons();
}

// Stops at 1, since 0 is not a time the timer can be set to; turning it off is left to the switch.
void ZQSettingsWindowDevice::descreaseSleepTimer()
{
    const int minutes = sleepMinutes();
    if (minutes > 1)
        commitSleepTime(minutes - 1);
    updateSleepTimerButtons();
}

// Changes only the field; the speaker hears of the new value when OK is clicked.
void ZQSettingsWindowDevice::commitSleepTime(int minutes)
{
    m_speakerSleepTimerLabel->setText(ZQSleepTimerControls::minutesText(minutes));
}

// Sets the step buttons from the minutes alone: the maximum or more disables up, 1 or less
// disables down, anything between enables both. It does not look at the timer's state, so a call
// while a running timer has the page locked would unlock the buttons. An out-of-range value is not
// corrected here.
void ZQSettingsWindowDevice::updateSleepTimerButtons()
{
    const int minutes = sleepMinutes();
    const QSize size(kSleepTimerStepWidth, kSleepTimerStepHeight);
    if (minutes >= kSleepMinutesMaximum) {
        // A button still held down must stop stepping when the limit is reached, and its pressed
        // image becomes the normal one, so it no longer looks pressed.
        m_incrementSleepTimer->terminateDraggedTimer();
        m_incrementSleepTimer->additionalProperties().insert(QStringLiteral("highlightImage"),
                                                             qm::ui::imageNamed(QStringLiteral("btn_clock_up_01_nor"), size));
        m_incrementSleepTimer->setEnabled(false);
        m_decrementSleepTimer->setEnabled(true);
    } else if (minutes > 1) {
        m_incrementSleepTimer->setEnabled(true);
        m_decrementSleepTimer->setEnabled(true);
    } else {
        m_decrementSleepTimer->terminateDraggedTimer();
        m_decrementSleepTimer->additionalProperties().insert(QStringLiteral("highlightImage"),
                                                             qm::ui::imageNamed(QStringLiteral("btn_clock_down_01_nor"), size));
        m_decrementSleepTimer->setEnabled(false);
        m_incrementSleepTimer->setEnabled(true);
    }
    // A button that came back from its limit presses with its highlight again.
    if (m_incrementSleepTimer->isEnabled())
        m_incrementSleepTimer->additionalProperties().insert(QStringLiteral("highlightImage"),
                                                             qm::ui::imageNamed(QStringLiteral("btn_clock_up_01_sel"), size));
    if (m_decrementSleepTimer->isEnabled())
        m_decrementSleepTimer->additionalProperties().insert(QStringLiteral("highlightImage"),
                                                             qm::ui::imageNamed(QStringLiteral("btn_clock_down_01_sel"), size));
    m_incrementSleepTimer->update();
    m_decrementSleepTimer->update();
}

// Keeps the captions, the switch and the controls in step; changing the switch alone would leave
// the controls in the other state. The call with two arguments is an overload that deals with the
// button only.
void ZQSettingsWindowDevice::setSwitchState(bool on)
{
    ZQSleepTimerControls::colorSwitchCaptions(m_sleepOffLabel, m_sleepOnLabel, on);
    ZQSettingsWindowDevice::setSwitchState(m_sleepSwitch, on);
    setSubViewsEnabled(on);
}

// Turning the switch on sends nothing: it opens the controls, and OK starts the timer. Turning it
// off sends a request only if the speaker has a timer to end.
void ZQSettingsWindowDevice::switchClick()
{
    const bool on = m_sleepSwitch->isChecked();
    // Comes before the status text, because showSleepTimerStatus looks at the switch when no timer
    // is running or paused.
    setSwitchState(on);
    if (on || !m_selectedSpeaker) {
        showSleepTimerStatus(m_selectedSpeaker);
        return;
    }
    if (ZQSleepTimerControls::isRunning(m_selectedSpeaker->sleepOption())) {
        m_selectedSpeaker->turnOffSpeaker(0);
        awaitSleepAnswer();
    } else {
        showSleepTimerStatus(m_selectedSpeaker);
    }
}

// Switches all the controls together without regard to the limits or to a running timer, so
// callers that need a finer state set it afterwards, as reloadDefaultSleepTimerData does.
void ZQSettingsWindowDevice::setSubViewsEnabled(bool on)
{
    ZQSleepTimerControls::colorMinutes(m_speakerSleepTimerLabel, m_sleepMinLabel, on);
    m_sleepStartButton->setEnabled(on);
    m_incrementSleepTimer->setEnabled(on);
    m_decrementSleepTimer->setEnabled(on);
    m_speakerSleepTimerLabel->setCanEditTextField(on);
}
