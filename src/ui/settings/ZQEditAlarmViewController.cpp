/*
 * Lets the user set up one alarm and writes it to a speaker, as a new alarm or in place of a
 * stored one. An init method fills the members, showWindow puts them into the controls, and the
 * controls write back to them, except the time, which a save reads from its fields. A save sets
 * m_write and waits: confirmation closes the window, failure keeps it open and may restore the old
 * alarm, and a time-out moves the write to m_late. Answers are matched by speaker and order alone,
 * so m_writeBacks counts those owed to earlier writes.
 */
#include "ui/settings/ZQEditAlarmViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQAlarm.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/Tag.h"
#include "ui/platform/WindowOwner.h"
#include "ui/settings/ZQAlarmFormatting.h"
#include "ui/settings/ZQSettingsWindowLook.h"
#include "ui/settings/ZQSpeakerPopoverViewController.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQDayAlarmButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEditAlarmWidth = 520;
// The content's height only; buildWindow adds the title bar's height to it.
constexpr int kEditAlarmHeight = 390;
constexpr int kEditAlarmCaptionWidth = 130;
constexpr int kEditAlarmNameWidth = 220;
constexpr int kEditAlarmFieldWidth = 54;
constexpr int kEditAlarmStepWidth = 30;
constexpr int kEditAlarmStepHeight = 20;
constexpr int kEditAlarmDaySize = 36;
constexpr int kEditAlarmSpeakerListHeight = 220;
constexpr int kEditAlarmStripGrey = 246;

// Sunday to Saturday as laid out; the chain starts at Saturday, then Sunday to Friday.
constexpr const char *kEditAlarmDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// A speaker row of the pop-up: the editor's speaker in blue, the others white at 60 %.
const QColor kEditAlarmOtherSpeakerColor = QColor(255, 255, 255, 153);

// A speaker of the group selected in the speaker bar.
constexpr char kEditAlarmInGroup[] = QT_TRID_NOOP("Alarm is not currently available for this speaker. To check this Alarm, you must first remove this speaker from its group.");

// Messages of a write that did not go through; the user's entries stay.
constexpr char kEditAlarmRefused[] = QT_TRID_NOOP("The speaker did not save the alarm.");
constexpr char kEditAlarmDisconnected[] = QT_TRID_NOOP("The speaker was disconnected before it saved the alarm.");
constexpr char kEditAlarmNoAnswer[] = QT_TRID_NOOP("The speaker did not answer. The alarm was not saved.");
// A write whose wait had ended was taken after all.
constexpr char kEditAlarmSavedLate[] = QT_TRID_NOOP("The speaker answered late: the alarm was saved.");

QLabel *editAlarmCaption(QWidget *parent, const char *name, int width = 0)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Some of these labels show speaker and station names, which plain text keeps from being read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(label, Qt::white);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// The tag carries the direction: trackedButtonMouseDragged reads it to step up or down, and
// showWindow reads it to choose the images, which are not set here.
ZQTrackedButtonWithCustomClick *editAlarmStepButton(QWidget *parent, const char *name, int tag,
                                                    ZQTrackedButtonWithCustomClickDelegate *delegate)
{
    auto *button = ZQSettingsWindowLook::makeStepButton(parent, name, QSize(kEditAlarmStepWidth, kEditAlarmStepHeight));
    qm::ui::setTag(button, tag);
    button->setDelegate(delegate);
    return button;
}

QPushButton *editAlarmImageButton(QWidget *parent, const char *name, const char *image)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setFixedSize(kEditAlarmStepWidth, kEditAlarmStepHeight);
    button->setIconSize(button->size());
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(image), button->size()))));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

ZQTextFieldForwardEvent *editAlarmTimeField(QWidget *parent, const char *name, int kind,
                                            ZQTextFieldForwardEventDelegate *delegate)
{
    auto *field = new ZQTextFieldForwardEvent(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(kEditAlarmFieldWidth);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(qm::ui::boldGuiFont(20));
    field->setMaxLength(2);
    field->setTextFieldDataType(kind);
    field->setTextfieldDelegate(delegate);
    return field;
}

// A copy of a stored alarm with its station texts as a command carries them: the speaker's
// answers come unescaped, and a bare "&" or "%" in any of them would change the request.
std::shared_ptr<ZQAlarm> withCommandTexts(const ZQAlarm &alarm)
{
    // Escaping a copy leaves the caller's alarm with its plain texts. Done in place, the next edit
    // of the same alarm would escape them a second time.
    auto out = std::make_shared<ZQAlarm>(alarm);
    out->setTitle(ZQAlarmFormatting::escapedQueryCharacters(alarm.title()));
    out->setDescriptionString(ZQAlarmFormatting::escapedQueryCharacters(alarm.descriptionString()));
    out->setThumbnailUrl(ZQAlarmFormatting::escapedQueryCharacters(alarm.thumbnailUrl()));
    out->setStationUrl(ZQAlarmFormatting::escapedQueryCharacters(alarm.stationUrl()));
    return out;
}

} // namespace

ZQEditAlarmViewController::ZQEditAlarmViewController(const ZQShellClassRegistry *registry, QObject *parent)
    : ZQShellComponent(parent), m_registry(registry ? registry : &sharedShellClassRegistry()),
      m_now([] { return QTime::currentTime(); })
{
    setClassName(QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    buildWindow();
    buildSpeakerSelectionView();
    // ZQClockWindowController turns away an editor without a view, and later recognises the
    // closing window by comparing it with this one.
    setView(m_window);
}

ZQEditAlarmViewController::~ZQEditAlarmViewController()
{
    // The observers go first, so that no answer is handled while the members below are being taken
    // down.
    m_tokens.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    // Still set only if the window has not been closed; eventFilter zeroes it on a close, so a
    // session is ended once.
    if (m_session) {
        qm::ui::ModalRunner::instance().endModalSession(m_session);
        m_session = 0;
    }
    dropStationsPopup();
    closeSpeakerPopup();
    // These two are lent to the speaker pop-up, so closeSpeakerPopup has to run before they are
    // deleted.
    delete m_speakerSelectionView.data();
    delete m_speakerSelectionButtons.data();
}

// ---- opening values

void ZQEditAlarmViewController::initWithDefaultValues()
{
    const auto speaker = ZQSpeakerListDialogController::speakers().selectedZQSpeaker();
    m_speaker = speaker;
    m_date = m_now ? m_now() : QTime();
    m_week = ZQAlarm::weekStringFromDays(0);
    m_volume = speaker && speaker->volume() ? speaker->volume()->currentLevel() : 0;
    // The title that goes out with the alarm if no station is chosen; the other three station
    // texts are then empty.
    m_titleString = QStringLiteral("Station");
    m_descriptionString.clear();
    m_thumbnailUrl.clear();
    m_stationUrl.clear();
    // An empty m_alarmToSave is what sends saveAlarm down the path for a new alarm.
    m_alarmToSave.reset();
}

void ZQEditAlarmViewController::initWithAlarmToEdit(const std::shared_ptr<ZQAlarm> &alarm)
{
    if (!alarm)
        return initWithDefaultValues();
    m_speaker = alarm->speaker();
    m_week = alarm->week();
    m_volume = alarm->volume();
    // The speaker's own texts; read as "HH:mm", never through a time zone.
    m_date = QTime::fromString(alarm->hour() + QLatin1Char(':') + alarm->minutes(), QStringLiteral("HH:mm"));
    // From here on the four texts are held escaped, as stationSelectedWithTitle holds them too.
    // writeAlarm can therefore pass them on unchanged, while showStationName has to unescape the
    // title.
    const auto texts = withCommandTexts(*alarm);
    m_titleString = texts->title();
    m_descriptionString = texts->descriptionString();
    m_thumbnailUrl = texts->thumbnailUrl();
    m_stationUrl = texts->stationUrl();
    // The alarm itself, not the escaped copy: it marks this as an edit, and saveEditedAlarm makes
    // its own escaped copy for a possible write-back.
    m_alarmToSave = alarm;
}

void ZQEditAlarmViewController::setWindowTitleText(const QString &text)
{
    // Kept as well as shown, because localizeLabels sets the title label again from m_title on
    // each showWindow.
    m_title = text;
    if (m_windowTitle)
        m_windowTitle->setText(text);
    if (m_window)
        m_window->setWindowTitle(text);
}

// ---- the window

void ZQEditAlarmViewController::buildWindow()
{
    m_window = new ZQWindow;
    m_window->setObjectName(QString::fromLatin1(ZQAlarmClassNames::kEditAlarm));
    m_window->customize();
    // eventFilter sees the window's close before the window does: it holds the close back during a
    // write and otherwise ends the modal session.
    m_window->installEventFilter(this);
    // The busy overlay and the toasts cover the whole body.
    const ZQSettingsWindowLook::DarkContent dark = ZQSettingsWindowLook::makeDarkContent();
    m_content = dark.content;
    QWidget *body = dark.body;
    QVBoxLayout *column = dark.column;
    column->setSpacing(10);
    m_windowTitle = dark.title;

    auto addRow = [column] {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 20, 0);
        column->addLayout(row);
        return row;
    };

    // Speaker.
    QHBoxLayout *speakerRow = addRow();
    m_speakerLabel = editAlarmCaption(body, "speakerLabel", kEditAlarmCaptionWidth);
    m_speakerName = editAlarmCaption(body, "speakerName", kEditAlarmNameWidth);
    m_speakerButton = new ZQCommonButton(body);
    m_speakerButton->setObjectName(QStringLiteral("speakerButton"));
    m_speakerButton->setMinimumWidth(90);
    connect(m_speakerButton, &QPushButton::clicked, this, [this] { onSelectSpeakerAction(); });
    speakerRow->addWidget(m_speakerLabel);
    speakerRow->addWidget(m_speakerName);
    speakerRow->addStretch(1);
    speakerRow->addWidget(m_speakerButton);

    // 24-hour switch.
    QHBoxLayout *modeRow = addRow();
    m_twentyFourHourLabel = editAlarmCaption(body, "twentyFourHourLabel", kEditAlarmCaptionWidth);
    m_switchOffLabel = editAlarmCaption(body, "switchOffLabel");
    m_switchOnLabel = editAlarmCaption(body, "switchOnLabel");
    m_twentyFourHourSwitch = new ZQCustomSlider(body);
    m_twentyFourHourSwitch->setObjectName(QStringLiteral("twentyFourHourSwitch"));
    m_twentyFourHourSwitch->setFixedSize(60, 24);
    ZQSettingsToggle::customize(m_twentyFourHourSwitch);
    connect(m_twentyFourHourSwitch, &ZQCustomSlider::action, this, [this] { toggleTimeSetting(); });
    modeRow->addWidget(m_twentyFourHourLabel);
    modeRow->addWidget(m_switchOffLabel);
    modeRow->addWidget(m_twentyFourHourSwitch);
    modeRow->addWidget(m_switchOnLabel);
    modeRow->addStretch(1);

    // Time: hour and minutes, each with its steps, then the AM/PM group.
    QHBoxLayout *timeRow = addRow();
    timeRow->addSpacing(kEditAlarmCaptionWidth);
    auto stepColumn = [body](ZQTrackedButtonWithCustomClick *up, ZQTrackedButtonWithCustomClick *down) {
        auto *steps = new QVBoxLayout;
        steps->setSpacing(2);
        steps->addWidget(up);
        steps->addWidget(down);
        return steps;
    };
    m_hourField = editAlarmTimeField(body, "hourField", ZQTextFieldForwardEvent::AlarmHour, this);
    m_minuteField = editAlarmTimeField(body, "minuteField", ZQTextFieldForwardEvent::AlarmMinute, this);
    m_hourUp = editAlarmStepButton(body, "hourUpButton", kStepUpTag, this);
    m_hourDown = editAlarmStepButton(body, "hourDownButton", kStepDownTag, this);
    m_minuteUp = editAlarmStepButton(body, "minuteUpButton", kStepUpTag, this);
    m_minuteDown = editAlarmStepButton(body, "minuteDownButton", kStepDownTag, this);
    timeRow->addWidget(m_hourField);
    timeRow->addLayout(stepColumn(m_hourUp, m_hourDown));
    QLabel *colon = editAlarmCaption(body, "colonLabel");
    colon->setText(QStringLiteral(":"));
    colon->setFont(qm::ui::boldGuiFont(20));
    timeRow->addWidget(colon);
    timeRow->addWidget(m_minuteField);
    timeRow->addLayout(stepColumn(m_minuteUp, m_minuteDown));
    m_amPmView = new QWidget(body);
    m_amPmView->setObjectName(QStringLiteral("amPmView"));
    auto *amPm = new QHBoxLayout(m_amPmView);
    amPm->setContentsMargins(12, 0, 0, 0);
    m_amPmLabel = editAlarmCaption(m_amPmView, "amPmLabel", 40);
    m_amPmLabel->setFont(qm::ui::boldGuiFont(16));
    m_amPmLabel->setAlignment(Qt::AlignCenter);
    m_amPmUp = editAlarmImageButton(m_amPmView, "amPmUpButton", "clock_up_d");
    m_amPmDown = editAlarmImageButton(m_amPmView, "amPmDownButton", "clock_down_d");
    // Both arrows do the same: with two halves to a day, a step either way is a flip.
    for (QPushButton *button : {m_amPmUp, m_amPmDown})
        connect(button, &QPushButton::clicked, this, [this] { changeAMLabel(); });
    auto *amPmSteps = new QVBoxLayout;
    amPmSteps->setSpacing(2);
    amPmSteps->addWidget(m_amPmUp);
    amPmSteps->addWidget(m_amPmDown);
    amPm->addWidget(m_amPmLabel);
    amPm->addLayout(amPmSteps);
    timeRow->addWidget(m_amPmView);
    timeRow->addStretch(1);

    // Days, laid out Sunday first, chained from Saturday.
    QHBoxLayout *daysRow = addRow();
    daysRow->addSpacing(kEditAlarmCaptionWidth);
    for (const char *day : kEditAlarmDays) {
        auto *button = new ZQDayAlarmButton(body);
        const QString name = QString::fromLatin1(day);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kEditAlarmDaySize, kEditAlarmDaySize);
        button->setIconSize(button->size());
        QIcon icon;
        const QString base = QStringLiteral("Settings_ic_week_") + name;
        icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(base, button->size())), QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(qm::ui::imageNamed(base + QStringLiteral("_selected"), button->size())),
                       QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // One slot serves all seven buttons, since it reads the whole chain anew and need not know
        // which was clicked.
        connect(button, &QPushButton::clicked, this, [this] { dayOfWeekSelected(); });
        daysRow->addWidget(button);
        m_dayButtons.append(button);
    }
    daysRow->addStretch(1);
    m_saturdayButton = m_dayButtons.last();
    ZQDayAlarmButton *link = m_saturdayButton;
    // Links sat to sun, sun to mon and so on up to fri. The loop stops before the last button,
    // which is sat itself: linking fri to it would close the ring, and the walks in showDays and
    // daysFromButtons would not end.
    for (int i = 0; i + 1 < m_dayButtons.size(); ++i) {
        link->setNextButton(m_dayButtons.at(i));
        link = m_dayButtons.at(i);
    }

    // Volume.
    QHBoxLayout *volumeRow = addRow();
    m_volumeLabel = editAlarmCaption(body, "volumeLabel", kEditAlarmCaptionWidth);
    m_volumeSlider = new ZQCustomSlider(body);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setFixedHeight(21);
    m_volumeSlider->setSliderImageSelected(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_m")));
    m_volumeSlider->setSliderImageLeft(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_l")));
    m_volumeSlider->setSliderImage(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_m")));
    m_volumeSlider->setSliderImageRight(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_r")));
    m_volumeSlider->setKnobImage(qm::ui::imageNamed(QStringLiteral("volume_progress_wheel")));
    m_volumeSlider->setIsvolumeslider(true);
    m_volumeSlider->setTipEnabled(false);
    // A first range only; showVolume replaces it with the chosen speaker's own scale.
    m_volumeSlider->setRange(0, kZQSpeakerMaximumVolume);
    connect(m_volumeSlider, &ZQCustomSlider::action, this, [this] { sliderValueChanged(); });
    volumeRow->addWidget(m_volumeLabel);
    volumeRow->addWidget(m_volumeSlider, 1);

    // Station.
    QHBoxLayout *stationRow = addRow();
    m_stationLabel = editAlarmCaption(body, "stationLabel", kEditAlarmCaptionWidth);
    m_stationName = editAlarmCaption(body, "stationName", kEditAlarmNameWidth);
    m_stationButton = new QPushButton(body);
    m_stationButton->setObjectName(QStringLiteral("stationButton"));
    m_stationButton->setFocusPolicy(Qt::NoFocus);
    m_stationButton->setFlat(true);
    m_stationButton->setFont(qm::ui::boldGuiFont(16));
    m_stationButton->setFixedSize(32, 28);
    qm::ui::setTextColor(m_stationButton, Qt::white);
    connect(m_stationButton, &QPushButton::clicked, this, [this] { onStationSelectionButton(); });
    stationRow->addWidget(m_stationLabel);
    stationRow->addWidget(m_stationName);
    stationRow->addStretch(1);
    stationRow->addWidget(m_stationButton);
    column->addStretch(1);

    // Save and Cancel on their light strip.
    m_buttonBackgroundView = new ZQCustomColorView(body);
    m_buttonBackgroundView->setObjectName(QStringLiteral("buttonBackgroundView"));
    m_buttonBackgroundView->setFixedHeight(56);
    auto *buttons = new QHBoxLayout(m_buttonBackgroundView);
    buttons->setContentsMargins(20, 10, 20, 10);
    buttons->addStretch(1);
    m_cancelButton = new ZQCommonButton(m_buttonBackgroundView);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new ZQCommonButton(m_buttonBackgroundView);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    for (ZQCommonButton *button : {m_cancelButton, m_saveButton}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveAlarm(); });
    column->addWidget(m_buttonBackgroundView);

    m_window->setContentView(m_content);
    m_window->resize(kEditAlarmWidth, kEditAlarmHeight + m_window->titleBarHeight());

    // The layout's time until a time is filled in.
    m_hourField->setText(QStringLiteral("12"));
    m_minuteField->setText(QStringLiteral("00"));
}

void ZQEditAlarmViewController::buildSpeakerSelectionView()
{
    // Has no parent, because it is lent to the pop-up while that is open and taken back by
    // closeSpeakerPopup. The list in it is thus made once and refilled at each opening.
    m_speakerSelectionView = new QWidget;
    m_speakerSelectionView->setObjectName(QStringLiteral("speakerSelectionView"));
    auto *column = new QVBoxLayout(m_speakerSelectionView);
    column->setContentsMargins(0, 0, 0, 0);
    m_speakerTableView = ZQSettingsWindowLook::makeRowList(m_speakerSelectionView, QStringLiteral("speakerTableView"));
    m_speakerTableView->setFixedHeight(kEditAlarmSpeakerListHeight);
    column->addWidget(m_speakerTableView);
    // A click without an item is passed on as row -1, which selectSpeakerRow ignores.
    connect(m_speakerTableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectSpeakerRow(item ? m_speakerTableView->row(item) : -1); });

    m_speakerSelectionButtons = new QWidget;
    m_speakerSelectionButtons->setObjectName(QStringLiteral("speakerSelectionButtons"));
    auto *row = new QHBoxLayout(m_speakerSelectionButtons);
    row->addStretch(1);
    m_speakerSelectionCancel = new QPushButton(m_speakerSelectionButtons);
    m_speakerSelectionCancel->setObjectName(QStringLiteral("speakerSelectionCancel"));
    connect(m_speakerSelectionCancel, &QPushButton::clicked, this, [this] { speakerSelectionCancel(); });
    row->addWidget(m_speakerSelectionCancel);
    row->addStretch(1);
}

void ZQEditAlarmViewController::localizeLabels()
{
    m_speakerLabel->setText(qm::localized("OSD_ASC_RESULT_SPEAKER"));
    m_speakerButton->setTitle(qm::localized("OSD_HELP_SELECT"));
    m_stationButton->setText(QStringLiteral(">"));
    m_twentyFourHourLabel->setText(qm::localized("HTS_SID_24_HOUR_TIME"));
    m_switchOffLabel->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_switchOnLabel->setText(qm::localized("OSD_ON"));
    m_volumeLabel->setText(qm::localized("COM_SID_VOLUME"));
    m_stationLabel->setText(qm::localized("HTS_SID_STATION"));
    m_saveButton->setTitle(qm::localized("COM_SID_SAVE"));
    m_cancelButton->setTitle(qm::localized("COM_SID_CANCEL"));
    m_speakerSelectionCancel->setText(qm::localized("COM_SID_CANCEL"));
    m_windowTitle->setText(m_title);
    // Starts at AM as a default; fillTimeFields, queued after this by showWindow, sets the half of
    // the day that belongs to the time.
    setAfternoon(false);
}

void ZQEditAlarmViewController::showWindow()
{
    // Over the window it was opened from (the alarm list) whatever is clicked next.
    qm::ui::keepOverOwner(m_window, QApplication::activeWindow());
    auto &modal = qm::ui::ModalRunner::instance();
    // A second showWindow while the session still runs keeps it instead of starting another, as
    // m_session could hold only one for ending.
    if (!m_session)
        m_session = modal.beginModalSession(m_window);
    localizeLabels();
    // The switch starts in the 12-hour position, as the time fields are filled.
    showSwitch(false);
    // The hour field does not hold the alarm's time yet, so only the limits and the AM/PM group
    // are set and nothing is converted.
    applyEntryMode(false);
    const auto target = speaker();
    m_speakerName->setText(m_speakerName->fontMetrics().elidedText(target ? target->name() : QString(), Qt::ElideRight,
                                                                   kEditAlarmNameWidth));
    m_speakerButton->setTitle(m_speakerButton->fontMetrics().elidedText(qm::localized("OSD_HELP_SELECT"), Qt::ElideRight,
                                                                        m_speakerButton->minimumWidth()));
    QPointer<ZQEditAlarmViewController> self(this);
    // Until this turn runs the fields show 12:00 from buildWindow or, on a repeated showing, their
    // last text.
    qm::mainQueue().async([self] {
        if (self)
            self->fillTimeFields();
    });
    showDays(ZQAlarm::daysFromWeekString(m_week));
    showStationName();
    showVolume();
    // The step buttons' images, resting and pressed.
    const QSize size(kEditAlarmStepWidth, kEditAlarmStepHeight);
    for (auto *button : {m_hourUp, m_minuteUp, m_hourDown, m_minuteDown}) {
        const bool up = qm::ui::tag(button) == kStepUpTag;
        ZQSettingsWindowLook::setStepImages(button, up ? QStringLiteral("clock_up_d") : QStringLiteral("clock_down_d"),
                                            up ? QStringLiteral("clock_up_s") : QStringLiteral("clock_down_s"), size);
    }
    m_buttonBackgroundView->setBackgroundColor(qm::ui::rgb255(kEditAlarmStripGrey, kEditAlarmStripGrey, kEditAlarmStripGrey));
    m_buttonBackgroundView->update();
    // If the window is shown again during a write, Save stays off until the outcome turns it on.
    m_saveButton->setEnabled(!isWriting());
    observe();
    qm::ui::showWithModality(m_window, Qt::ApplicationModal);
}

void ZQEditAlarmViewController::observe()
{
    // Registering twice would handle each answer twice: one answer would then take two off the
    // count in m_writeBacks, or settle an owed answer and the running write together.
    if (!m_tokens.empty())
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQEditAlarmViewController> self(this);
    for (const QString &name : {QString(kUICAlarmInfoNotification), QString(kUICAlarmInfoErrorNotification),
                                QString(kUICDelAlarmErrorNotification), QString(kZQSpeakerDidDisconnect)}) {
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self, name](const qm::Notification &n) {
            if (self)
                self->speakerAnswered(name, n);
        }));
    }
    // the pop-up's rows are made when it opens; only an open one follows the list
    m_tokens.push_back(center.addObserver(kZQSpeakerListDidUpdate, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
        if (self && self->m_miniPopup)
            self->reloadSpeakerTable();
    }));
}

// ---- time

bool ZQEditAlarmViewController::isTwentyFourHourMode() const
{
    return ZQSettingsToggle::isOn(m_twentyFourHourSwitch);
}

void ZQEditAlarmViewController::showSwitch(bool on)
{
    ZQSettingsToggle::setOn(m_twentyFourHourSwitch, m_switchOnLabel, m_switchOffLabel, on);
    // On the dark window the chosen side reads white.
    qm::ui::setTextColor(m_switchOnLabel, on ? QColor(Qt::white) : ZQSettingsToggle::kOffLabelColor);
    qm::ui::setTextColor(m_switchOffLabel, on ? ZQSettingsToggle::kOffLabelColor : QColor(Qt::white));
}

// Text that is not a number, an empty field included, reads as 0. Callers therefore bring the
// value into the range of the current mode before they use it.
int ZQEditAlarmViewController::hourValue() const
{
    return m_hourField->text().toInt();
}

void ZQEditAlarmViewController::setHourText(int hour)
{
    m_hourField->setText(ZQAlarmFormatting::twoDigits(hour));
}

// The flag counts for a save only in 12-hour mode, where commandHour reads it. On the way back
// from 24 hours applyEntryMode works it out afresh from the hour.
void ZQEditAlarmViewController::setAfternoon(bool afternoon)
{
    m_afternoon = afternoon;
    m_amPmLabel->setText(qm::localized(afternoon ? "COM_LFD_PM_UPPER" : "COM_LFD_AM_UPPER"));
}

void ZQEditAlarmViewController::fillTimeFields()
{
    // Without a valid time, for instance when a stored alarm's hour and minutes did not parse as
    // HH:mm, the fields keep what they show.
    if (!m_date.isValid())
        return;
    const ZQAlarmFormatting::TwelveHourFields fields = ZQAlarmFormatting::twelveHourFields(m_date);
    if (fields.hour.isEmpty())
        return;
    m_hourField->setText(fields.hour);
    m_minuteField->setText(fields.minutes);
    setAfternoon(fields.afternoon);
    // The fields hold 12-hour form: a switch moved to 24 hours before this turn gets it converted.
    if (isTwentyFourHourMode())
        applyEntryMode(true);
}

// Brings limits, field type and AM/PM group in line with the switch, which must have been moved
// already. With convertHour the text must still be in the other form: 03 with PM becomes 15, and
// 15 goes back to 03 with PM. Converting twice spoils it, because 15 would be clamped to 12 and
// come out as 12.
void ZQEditAlarmViewController::applyEntryMode(bool convertHour)
{
    const bool twentyFour = isTwentyFourHourMode();
    m_hourMin = twentyFour ? 0 : 1;
    m_hourMax = twentyFour ? 23 : 12;
    m_hourField->setTextFieldDataType(twentyFour ? ZQTextFieldForwardEvent::AlarmHour24 : ZQTextFieldForwardEvent::AlarmHour);
    m_hourField->setupValueLimit();
    m_amPmView->setVisible(!twentyFour);
    if (!convertHour)
        return;
    const int hour = hourValue();
    if (twentyFour) {
        setHourText(ZQAlarmFormatting::to24Hour(std::clamp(hour, 1, 12), m_afternoon));
    } else {
        bool afternoon = false;
        const int hour12 = ZQAlarmFormatting::to12Hour(std::clamp(hour, 0, 23), &afternoon);
        setAfternoon(afternoon);
        setHourText(hour12);
    }
}

void ZQEditAlarmViewController::toggleTimeSetting()
{
    commitTypedFields();
    // The slider has its new value by the time its action arrives; this brings the two labels in
    // line with it.
    showSwitch(isTwentyFourHourMode());
    applyEntryMode(true);
}

// The hour's text stays as it is. commandHour joins the two at the save, so 03 goes out as 03
// under AM and as 15 under PM.
void ZQEditAlarmViewController::changeAMLabel()
{
    setAfternoon(!m_afternoon);
}

void ZQEditAlarmViewController::trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *button)
{
    const bool up = qm::ui::tag(button) == kStepUpTag;
    if (button == m_hourUp || button == m_hourDown) {
        // A local copy goes to stepHour, which may flip it, as a 12-hour step from 11 to 12 calls
        // for. The label is then touched only if the half really changed.
        bool afternoon = m_afternoon;
        const int hour = std::clamp(hourValue(), m_hourMin, m_hourMax);
        setHourText(ZQAlarmFormatting::stepHour(hour, up, isTwentyFourHourMode(), &afternoon));
        if (afternoon != m_afternoon)
            setAfternoon(afternoon);
    } else if (button == m_minuteUp || button == m_minuteDown) {
        // Minutes step on their own: the hour stays the same, also when the step goes past 59 or
        // below 00.
        const int minutes = std::clamp(m_minuteField->text().toInt(), 0, 59);
        m_minuteField->setText(ZQAlarmFormatting::twoDigits(ZQAlarmFormatting::stepMinutes(minutes, up)));
    }
}

// Tidies a field once typing ends, and by way of commitTypedFields before a save or a change of
// mode. Minutes of 75 become 59 and 7 becomes 07.
void ZQEditAlarmViewController::textDidEndEditingForTextField(ZQTextFieldForwardEvent *field)
{
    if (field == m_hourField)
        setHourText(ZQAlarmFormatting::clampTypedHour(hourValue(), isTwentyFourHourMode()));
    else if (field == m_minuteField)
        m_minuteField->setText(ZQAlarmFormatting::twoDigits(std::clamp(m_minuteField->text().toInt(), 0, 59)));
}

void ZQEditAlarmViewController::commitTypedFields()
{
    // A value still being typed counts as typed out.
    m_hourField->textDidEndEditing();
    m_minuteField->textDidEndEditing();
}

// Gives the 24-hour form in either mode: 12 AM goes out as 00, 12 PM as 12 and 03 PM as 15.
QString ZQEditAlarmViewController::commandHour() const
{
    const int hour = hourValue();
    if (isTwentyFourHourMode())
        return ZQAlarmFormatting::twoDigits(std::clamp(hour, 0, 23));
    return ZQAlarmFormatting::twoDigits(ZQAlarmFormatting::to24Hour(std::clamp(hour, 1, 12), m_afternoon));
}

QString ZQEditAlarmViewController::commandMinutes() const
{
    // The text goes out as it stands, so this relies on saveAlarm having run commitTypedFields
    // first.
    return m_minuteField->text();
}

// ---- days, volume, station

void ZQEditAlarmViewController::showDays(uint32_t days)
{
    // Bit 0 is Saturday, where the chain starts, and bit 6 is Friday: days = 3 checks Saturday and
    // Sunday. setChecked does not emit clicked, so m_week is not rewritten from a half-filled row
    // of buttons.
    uint32_t bit = 1;
    for (QObject *link = m_saturdayButton; auto *button = qobject_cast<ZQDayAlarmButton *>(link); link = button->nextButton()) {
        button->setChecked((days & bit) != 0);
        bit <<= 1;
    }
}

// The reverse of showDays, and it has to walk the same chain: Saturday and Monday checked give 1 +
// 4 = 5.
uint32_t ZQEditAlarmViewController::daysFromButtons() const
{
    uint32_t days = 0;
    uint32_t bit = 1;
    for (QObject *link = m_saturdayButton; auto *button = qobject_cast<ZQDayAlarmButton *>(link); link = button->nextButton()) {
        if (button->isChecked())
            days |= bit;
        bit <<= 1;
    }
    return days;
}

void ZQEditAlarmViewController::dayOfWeekSelected()
{
    // writeAlarm sends m_week and does not look at the buttons, so each click has to bring it up
    // to date.
    m_week = ZQAlarm::weekStringFromDays(daysFromButtons());
}

void ZQEditAlarmViewController::showVolume()
{
    // The speaker's own level scale.
    const auto target = speaker();
    // The lower bound of 1 keeps the slider's range from being empty if a speaker reports a
    // maximum of 0. With a maximum of 30, a volume of 40 is cut to 30 below, and it stays at 30 if
    // a speaker with a longer scale is chosen next.
    const int maximum = target && target->volume() ? std::max(1, int(target->volume()->maxLevel())) : kZQSpeakerMaximumVolume;
    m_volumeSlider->setRange(0, maximum);
    m_volume = std::clamp<int64_t>(m_volume, 0, maximum);
    m_volumeSlider->setFloatValue(float(m_volume));
}

void ZQEditAlarmViewController::sliderValueChanged()
{
    m_volume = std::llround(m_volumeSlider->doubleValue());
}

void ZQEditAlarmViewController::showStationName()
{
    // Held escaped for the command; shown as the station calls itself.
    const QString name = ZQAlarmFormatting::unescapedStationText(m_titleString);
    m_stationName->setText(m_stationName->fontMetrics().elidedText(name, Qt::ElideRight, kEditAlarmNameWidth));
    m_stationName->setToolTip(name);
}

// ---- the speaker pop-up

void ZQEditAlarmViewController::onSelectSpeakerAction()
{
    if (m_miniPopup)
        return;
    // The pop-up dims the main window anew when it is made.
    reloadSpeakerTable();
    if (!JQCommon::openMiniPopup(m_miniPopup, m_speakerSelectionView, m_speakerSelectionButtons,
                                 qm::localized("PC_APP_AMAZON_SELECT_SPEAKER")))
        return;
    QWidget *popupWindow = m_miniPopup->mainWindow();
    // Lets eventFilter notice the pop-up's own close button, so that it leads to the same clean-up
    // as Cancel.
    popupWindow->installEventFilter(this);
    qm::ui::ModalRunner::instance().runModal(popupWindow);
}

void ZQEditAlarmViewController::reloadSpeakerTable()
{
    // Must hold the same speakers in the same order as the table, since selectSpeakerRow uses the
    // clicked row as an index into it.
    m_speakerRows = ZQSpeakerPopoverCell::speakersList();
    // the alarm's own speaker by identity: two speakers may carry one name
    const auto shown = speaker();
    ZQSpeakerPopoverCell::reloadTable(m_speakerTableView, m_speakerRows, [this, shown](ZQSpeakerPopoverCell &cell, int) {
        const bool current = isSameSpeaker(cell.speaker(), shown);
        qm::ui::setTextColor(cell.textField(), current ? qm::ui::accentBlueColor() : kEditAlarmOtherSpeakerColor);
    });
}

void ZQEditAlarmViewController::selectSpeakerRow(int row)
{
    m_speakerTableView->clearSelection();
    if (row < 0 || row >= m_speakerRows.size())
        return;
    const auto chosen = m_speakerRows.at(row);
    m_speaker = chosen;
    m_speakerName->setText(m_speakerName->fontMetrics().elidedText(chosen->name(), Qt::ElideRight, kEditAlarmNameWidth));
    // The new speaker may have another volume scale, so the slider's range and the volume are
    // fitted to it.
    showVolume();
    // By now the choice is stored; cancelling here does no more than close the pop-up.
    speakerSelectionCancel();
}

void ZQEditAlarmViewController::speakerSelectionCancel()
{
    // The list and the button leave the pop-up: not while their own click is being handled.
    QPointer<ZQEditAlarmViewController> self(this);
    qm::mainQueue().async([self] {
        if (self)
            self->closeSpeakerPopup();
    });
}

void ZQEditAlarmViewController::closeSpeakerPopup()
{
    // The destructor and queued turns call this too, so finding no pop-up open is an ordinary
    // case.
    if (!m_miniPopup)
        return;
    // Only the pop-up's own run ends here.
    JQCommon::endMiniPopupRun(m_miniPopup, this, {m_speakerSelectionView, m_speakerSelectionButtons});
    // The pop-up took the main window's dimming away; the editor still stands over it.
    if (m_window && m_window->isVisible()) {
        QWidget *mainView = ZQMiniPopupController::mainContentView();
        if (mainView && mainView->window() != m_window)
            ZQDimViewController::presentLoaderOnView(mainView);
    }
}

// ---- the station chooser

void ZQEditAlarmViewController::onStationSelectionButton()
{
    dropStationsPopup();
    std::unique_ptr<ZQShellComponent> made =
        createShellComponent(*m_registry, QString::fromLatin1(ZQAlarmClassNames::kAlarmStations));
    auto *role = dynamic_cast<ZQAlarmStationsRole *>(made.get());
    if (!role || !made->view()) {
        qm::log(QStringLiteral("No station chooser to open."));
        return;
    }
    // From here no smart pointer owns the chooser: m_stationsPopup keeps track of it, and
    // dropStationsPopup has to delete it.
    ZQShellComponent *chooser = made.release();
    m_stationsPopup = chooser;
    role->setDelegate(this);
    qm::ui::keepOverOwner(chooser->view(), m_window);
    if (QWidget *focused = m_window->focusWidget())
        focused->clearFocus();
    // runStationsWindow returns only when the chooser's run is over. Meanwhile the editor may have
    // been destroyed or another chooser opened, so both are checked before a member is touched.
    QPointer<ZQEditAlarmViewController> self(this);
    role->runStationsWindow();
    // The chooser ended its own run: after telling its station, or dismissed.
    if (self && self->m_stationsPopup == chooser)
        self->dropStationsPopup();
}

// Takes the chosen station into the editor, all four texts escaped for the command. Nothing is
// sent until Save.
void ZQEditAlarmViewController::stationSelectedWithTitle(const QString &title, const QString &description,
                                                         const QString &thumbnail, const QString &station)
{
    m_titleString = ZQAlarmFormatting::escapedStationText(title);
    m_descriptionString = ZQAlarmFormatting::escapedStationText(description);
    m_thumbnailUrl = ZQAlarmFormatting::escapedStationText(thumbnail);
    m_stationUrl = ZQAlarmFormatting::escapedStationText(station);
    showStationName();
}

void ZQEditAlarmViewController::dropStationsPopup()
{
    // The member is cleared before the chooser is stopped and closed, so a call that comes back in
    // here while that happens finds nothing left to drop.
    QPointer<ZQShellComponent> chooser = m_stationsPopup;
    m_stationsPopup = nullptr;
    if (!chooser)
        return;
    if (QWidget *chooserWindow = chooser->view()) {
        // Still running (the editor goes, or a new chooser replaces it): its run ends here.
        auto &modal = qm::ui::ModalRunner::instance();
        modal.stopModalFor(chooserWindow);
        // A second close would tell every window's observers of a close again.
        if (chooserWindow->isVisible())
            chooserWindow->close();
    }
    // It may be on the stack below us (its own OK or Cancel): it goes once that has returned.
    qm::mainQueue().async([chooser] { delete chooser.data(); });
}

// ---- checks and slots

QWidget *ZQEditAlarmViewController::toastHost() const
{
    // The editor stands over the main window: its refusals show on the editor.
    return m_content;
}

// A missing speaker matches nothing, not even another missing one, so an answer or a write without
// a speaker is not paired by accident.
bool ZQEditAlarmViewController::isSameSpeaker(const std::shared_ptr<ZQSpeaker> &a, const std::shared_ptr<ZQSpeaker> &b) const
{
    return a && b && a->isEqualToSpeaker(*b);
}

// Runs the checks in order and stops at the first that fails, showing its message on the editor.
// The order thus decides which message appears when several would apply. Nothing in the alarm or
// the write is changed here.
bool ZQEditAlarmViewController::isSaveAlarm(bool editing)
{
    auto &manager = ZQSpeakerListDialogController::speakers();
    auto refuse = [this](const QString &message) {
        ZQToastPopup::showToastPopupWithMessage(message, toastHost());
        return false;
    };
    if (manager.speakersList().isEmpty())
        return refuse(qm::localized("HTS_SID_NO_SPEAKER_AVAILABLE"));
    const auto target = speaker();
    // An edit that stays on its speaker reuses its slot, so it may go ahead on a speaker that is
    // already full. Moving an alarm to a full speaker needs one more slot there and is refused.
    const bool ownSpeaker = editing && m_alarmToSave && isSameSpeaker(target, m_alarmToSave->speaker());
    if (target && target->alarms().size() >= kMaximumAlarms && !ownSpeaker)
        return refuse(qm::localized("HTS_SID_UNABLE_ADD_ALARM_SPEAKER_SET_UP_THREE_TIMES"));
    const auto item = manager.currentSelectedSpeaker();
    if (const auto group = item ? item->group() : nullptr; group && target) {
        // A list of its own, so that adding the main speaker for the comparison leaves the group's
        // list as it was.
        QList<std::shared_ptr<ZQSpeaker>> members = group->subSpeakers();
        members.append(group->mainSpeaker());
        for (const auto &member : members)
            if (isSameSpeaker(member, target))
                return refuse(qm::localized(kEditAlarmInGroup));
    }
    // A speaker that has gone has no name: with or without a station there is nobody to write to.
    if (!target || target->name().isEmpty())
        return refuse(qm::localized("HTS_SID_NOT_FINISHED_SET_ALARM_PROVIDE_INFORMATION"));
    if (const auto source = target->connectionSource(); source && source->isSoundBar())
        // The save goes on and the editor closes: the main window shows it.
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Alarm is not available when the soundbar is turned off."),
                                                ZQMiniPopupController::mainContentView());
    return true;
}

// A null speaker counts as one without alarms and may well yield a slot, which is why writeAlarm
// tests the speaker as well as the slot.
std::optional<int> ZQEditAlarmViewController::findFreeAlarmIndexOnSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    QSet<int> used;
    if (speaker)
        for (const auto &alarm : speaker->alarms())
            if (alarm)
                used.insert(int(alarm->index()));
    return ZQAlarmFormatting::freeSlot(used);
}

// ---- saving

void ZQEditAlarmViewController::saveAlarm()
{
    // Another save now would overwrite m_write, and the outcome of the one still out would be
    // lost.
    if (isWriting())
        return;
    commitTypedFields();
    if (m_alarmToSave)
        saveEditedAlarm();
    else
        saveNewAlarm();
}

void ZQEditAlarmViewController::saveNewAlarm()
{
    if (!isSaveAlarm(false))
        return;
    // Has to run before m_write is set, so that an old write's late answer is not taken for the
    // new one's.
    supersedeLateWrite();
    // Starts with no record, as writeAlarm fills that in, and with no replaced alarm, so a failure
    // has nothing to write back. The generation number lets queued calls tell this save from
    // earlier ones.
    m_write = Write{nullptr, nullptr, false, ++m_writeGeneration};
    // Comes before writeAlarm because that may fail at once: writeFailed takes the overlay away
    // and turns Save on again, and in the other order both would be left in the waiting state.
    beginWaiting();
    writeAlarm();
}

void ZQEditAlarmViewController::saveEditedAlarm()
{
    if (!isSaveAlarm(true))
        return;
    supersedeLateWrite();
    // The old version as it was, to write back should the new one not take: its texts escaped
    // for the command as an edit's are.
    m_write = Write{nullptr, withCommandTexts(*m_alarmToSave), false, ++m_writeGeneration};
    beginWaiting();
    // A delegate that is null or lacks this interface is passed over, and the write goes on
    // without this step.
    if (auto *delegate = dynamic_cast<ZQEditAlarmViewControllerDelegate *>(m_delegate.data()))
        delegate->updateAlarm(m_alarmToSave);
    // The deletion is handed to the speaker link first; the new version follows it.
    QPointer<ZQEditAlarmViewController> self(this);
    // Noted now and compared when the turn runs, so a turn left over from a save that has ended
    // does not write for a later one.
    const quint64 generation = m_write->generation;
    qm::mainQueue().async([self, generation] {
        if (self && self->m_write && self->m_write->generation == generation)
            self->writeAlarm();
    });
}

// Needs m_write to be set. It builds the record from the members and the time fields, picks the
// slot and sends it off; the outcome comes later through speakerAnswered or writeTimedOut.
void ZQEditAlarmViewController::writeAlarm()
{
    const auto target = speaker();
    // An alarm edited in slot 1 goes back to slot 1 of the same speaker; moved to another speaker,
    // it takes a slot that is free there.
    std::optional<int> slot;
    // An edit that stays on its speaker keeps its slot, whether or not the deletion has landed.
    if (m_write->replaced && isSameSpeaker(target, m_write->replaced->speaker()))
        slot = int(m_write->replaced->index());
    else
        slot = findFreeAlarmIndexOnSpeaker(target);
    if (!target || !slot) {
        writeFailed(qm::localized("HTS_SID_UNABLE_ADD_ALARM_SPEAKER_SET_UP_THREE_TIMES"));
        return;
    }
    // A fresh record rather than the stored alarm, so a save that fails leaves the stored one as
    // it was for another try.
    auto record = std::make_shared<ZQAlarm>();
    record->setSpeaker(target);
    record->setIndex(*slot);
    record->setHour(commandHour());
    record->setMinutes(commandMinutes());
    record->setWeek(m_week);
    record->setVolume(m_volume);
    record->setTitle(m_titleString);
    record->setDescriptionString(m_descriptionString);
    record->setThumbnailUrl(m_thumbnailUrl);
    record->setStationUrl(m_stationUrl);
    record->setSet(true);
    // Set before save(), because speakerAnswered passes over answers for as long as m_write has no
    // record to match them with.
    m_write->record = record;
    record->save();
}

void ZQEditAlarmViewController::beginWaiting()
{
    m_saveButton->setEnabled(false);
    // The editor's own wait ends the overlay, so it gets no watchdog of its own.
    if (!ZQLoaderView::isLoaderViewPresentedOnView(m_content))
        qm::ui::centre(ZQLoaderView::presentLoaderOnView(m_content),
                       ZQLoaderView::loadingImageViewWithSize(ZQLoaderView::naturalImageSize()));
    QPointer<ZQEditAlarmViewController> self(this);
    // The timer is not cancelled when an answer comes; the number makes it harmless. If save 4
    // fails and save 5 is running when the timer of 4 fires, the numbers differ and nothing
    // happens.
    const quint64 generation = m_write->generation;
    qm::mainQueue().after(m_writeWait, [self, generation] {
        if (self && self->m_write && self->m_write->generation == generation)
            self->writeTimedOut();
    });
}

// Retires a timed-out write before a new save. Its speaker's count in m_writeBacks goes up by one,
// so takeWriteBackAnswer will use up the answer still to come instead of leaving it to the new
// write.
void ZQEditAlarmViewController::supersedeLateWrite()
{
    if (!m_late)
        return;
    // Its answer, should it still come, comes before the next write's and is not that one's.
    if (m_late->record && m_late->record->speaker())
        ++m_writeBacks[m_late->record->speaker()->ipAddress()];
    m_late.reset();
}

// Uses up one owed answer of this speaker and tells whether there was one. With two owed, the
// first two calls return true and the third false. The count is kept by address and assumes that a
// speaker answers in the order it was written to.
bool ZQEditAlarmViewController::takeWriteBackAnswer(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto owed = speaker ? m_writeBacks.find(speaker->ipAddress()) : m_writeBacks.end();
    if (owed == m_writeBacks.end())
        return false;
    if (--owed.value() <= 0)
        m_writeBacks.erase(owed);
    return true;
}

// Sorts what a speaker sends, and the order of the tests matters: disconnection, failed deletion,
// answers owed to earlier writes, the timed-out write and last the running one. Moving the owed
// answers further down would let an old answer confirm or fail the wrong write.
void ZQEditAlarmViewController::speakerAnswered(const QString &name, const qm::Notification &notification)
{
    const auto from = notification.objectAs<ZQSpeaker>();
    if (!from)
        return;
    if (name == kZQSpeakerDidDisconnect) {
        // Nothing more comes from it: no answer is owed any longer.
        m_writeBacks.remove(from->ipAddress());
        if (m_late && m_late->record && isSameSpeaker(from, m_late->record->speaker()))
            m_late.reset();
        // The entries stay in the editor. writeFailed also tries to restore a replaced alarm, and
        // writeBack checks for itself whether its speaker is still listed.
        if (m_write && m_write->record && isSameSpeaker(from, m_write->record->speaker()))
            writeFailed(qm::localized(kEditAlarmDisconnected));
        return;
    }
    // The speaker has kept the old alarm. Both writes are looked at, since the failed deletion may
    // belong to either, and the mark stops writeBack from writing that alarm again. The write
    // itself goes on waiting for its own answer.
    if (name == kUICDelAlarmErrorNotification) {
        for (auto *write : {&m_write, &m_late})
            if (*write && (*write)->replaced && isSameSpeaker(from, (*write)->replaced->speaker()))
                (*write)->replacedKept = true;
        return;
    }
    // The write's answer, or a write-back's, which came first.
    if (takeWriteBackAnswer(from))
        return;
    // m_late and m_write are not set together: writeTimedOut moves the one into the other, and
    // each save retires m_late before it sets m_write. An answer that gets here therefore has one
    // candidate at most.
    if (m_late && m_late->record && isSameSpeaker(from, m_late->record->speaker())) {
        lateWriteAnswered(name == kUICAlarmInfoNotification);
        return;
    }
    if (!m_write || !m_write->record || !isSameSpeaker(from, m_write->record->speaker()))
        return;
    if (name == kUICAlarmInfoNotification) {
        writeConfirmed();
        return;
    }
    // The speaker's own words are preferred; the general message stands in when it sends none.
    const QString message = notification.userInfo.value(kZQErrorMessageKey).toString();
    writeFailed(message.isEmpty() ? qm::localized(kEditAlarmRefused) : message);
}

void ZQEditAlarmViewController::writeConfirmed()
{
    // Has to be cleared before closeWindow, because that and eventFilter both refuse to close
    // while a write is out.
    m_write.reset();
    ZQLoaderView::removeLoaderFromView(m_content);
    m_saveButton->setEnabled(true);
    closeWindow();
}

void ZQEditAlarmViewController::writeFailed(const QString &message)
{
    // Copied because m_write is cleared before the replaced alarm in it is needed for writeBack.
    // There must be a write in m_write when this is called.
    const Write failed = *m_write;
    m_write.reset();
    ZQLoaderView::removeLoaderFromView(m_content);
    m_saveButton->setEnabled(true);
    ZQToastPopup::showToastPopupWithMessage(message, toastHost());
    writeBack(failed);
}

void ZQEditAlarmViewController::writeTimedOut()
{
    // The speaker may still take the write: until it answers, the old version is not written back,
    // lest it land over the new one.
    m_late = *m_write;
    // With no write counted as running, the user can close the editor or save again while m_late
    // goes on waiting for the answer.
    m_write.reset();
    ZQLoaderView::removeLoaderFromView(m_content);
    m_saveButton->setEnabled(true);
    ZQToastPopup::showToastPopupWithMessage(qm::localized(kEditAlarmNoAnswer), toastHost());
}

// Settles a write whose wait had ended. If it was refused, the old version can go back now, as no
// new one can land before it any more; if it was taken, the user is told and the editor closes.
void ZQEditAlarmViewController::lateWriteAnswered(bool taken)
{
    const Write late = *m_late;
    m_late.reset();
    if (!taken) {
        qm::log(QStringLiteral("The speaker refused the alarm after the wait had ended"));
        writeBack(late);
        return;
    }
    // The edit stands, as if confirmed in time; the editor's work is done.
    ZQToastPopup::showToastPopupWithMessage(qm::localized(kEditAlarmSavedLate), ZQMiniPopupController::mainContentView());
    closeWindow();
}

void ZQEditAlarmViewController::writeBack(const Write &failed)
{
    // The old version may have been deleted: it goes back to its slot, unless its speaker kept it
    // or has left.
    const auto &replaced = failed.replaced;
    // A new alarm has replaced nothing, so it has no owner here and there is nothing to restore.
    const auto owner = replaced ? replaced->speaker() : nullptr;
    if (!owner || failed.replacedKept)
        return;
    // A speaker missing from the current list counts as gone: the write-back could not reach it,
    // and an answer counted as owed would not come.
    const auto listed = ZQSpeakerPopoverCell::speakersList();
    if (std::none_of(listed.begin(), listed.end(), [&](const auto &s) { return isSameSpeaker(s, owner); }))
        return;
    qm::log(QStringLiteral("The edited alarm was not saved; writing back slot %1 of %2").arg(replaced->index()).arg(owner->name()));
    // The speaker answers a write-back as it answers a save. Without this count that answer would
    // be taken for the next save's and could close the editor before the new alarm was stored.
    ++m_writeBacks[owner->ipAddress()];
    replaced->save();
}

// ---- closing

void ZQEditAlarmViewController::closeWindow()
{
    // A write still out keeps the window: its outcome decides.
    if (isWriting() || !m_window)
        return;
    // The close passes through eventFilter, which ends the modal session on the way.
    m_window->close();
}

bool ZQEditAlarmViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        if (watched == m_window) {
            if (isWriting()) {
                // ignore() tells Qt that the close was refused, and returning true keeps the event
                // from the window's own handling.
                event->ignore();
                return true;
            }
            if (m_session) {
                qm::ui::ModalRunner::instance().endModalSession(m_session);
                // Zero marks the session as ended, so the destructor does not end it again.
                m_session = 0;
            }
        } else if (m_miniPopup && watched == m_miniPopup->mainWindow()) {
            // The pop-up's own close button: it goes once its close has run.
            speakerSelectionCancel();
        }
    }
    // Other events, and a close that is let through, go on to their usual handling, so the window
    // really closes.
    return ZQShellComponent::eventFilter(watched, event);
}
