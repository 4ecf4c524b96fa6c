// The on/off pages of the per-speaker settings window. Sound feedback (with Save), a soundbar's
// network standby (sent at once, "off" after its toast) and the Tethra output (sent after its
// notice, drawn from the answer) have a switch drawn by its image; the front LED page is the
// speaker views' front-LED panel, whose two-position toggle is its switch (with Save). A switch
// shows the speaker's stored value and follows the answers for the selected speaker.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSettingsCellView.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The same width and height serve as the button's fixed size and its icon size, so the switch
// image fills the whole button.
constexpr int kSettingsSwitchWidth = 60;
constexpr int kSettingsSwitchHeight = 30;
// Where the front-LED panel draws its toggle and captions (its interface file's frame).
constexpr int kSettingsLEDGroundLeft = 120;
constexpr int kSettingsLEDGroundWidth = 200;

} // namespace

// Creates the caption without text. The object name is the key by which the show methods find the
// label with findChild to set its localized text, so a name changed here must be changed there
// too. Plain text keeps a translation from being read as markup.
QLabel *ZQSettingsWindowDevice::switchCaption(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(label, Qt::white);
    return label;
}

// A checkable button flips its checked state before it emits clicked, so the click handlers read
// the new state from isChecked(). The button comes without an icon; setSwitchState must be called
// once after creation to draw it.
QPushButton *ZQSettingsWindowDevice::switchButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kSettingsSwitchWidth, kSettingsSwitchHeight);
    button->setIconSize(QSize(kSettingsSwitchWidth, kSettingsSwitchHeight));
    // With border and background removed, the icon is all that shows of the button, so the image
    // alone tells on from off.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

// Equal stretches at both ends keep the two captions and the switch together in the middle. The
// returned layout has no parent yet; the caller hands it over with addLayout, which also places
// the widgets in it.
QHBoxLayout *ZQSettingsWindowDevice::switchRow(QLabel *off, QPushButton *button, QLabel *on)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(off);
    row->addWidget(button);
    row->addWidget(on);
    row->addStretch(1);
    return row;
}

// A null button counts as off.
QString ZQSettingsWindowDevice::switchImageName(const QAbstractButton *button)
{
    return button && button->isChecked() ? kSwitchOnImage : kSwitchOffImage;
}

// The one place that changes a switch's state and image together. setChecked() does not emit
// clicked, so drawing a speaker's stored value here never sends a request back to that speaker. A
// null button is ignored.
void ZQSettingsWindowDevice::setSwitchState(QAbstractButton *button, bool on)
{
    if (!button)
        return;
    // Must come before the icon is set, because switchImageName reads the checked state to choose
    // the image.
    button->setChecked(on);
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(switchImageName(button), button->iconSize()))));
    // A QIcon does not tell which image it was made from, so the name is kept beside it as a
    // property.
    button->setProperty("imageName", switchImageName(button));
}

// Tells whether an answer is about the speaker shown. It is false when nothing is selected or when
// the notification's object is not a speaker. Speakers are compared with isEqualToSpeaker and not
// by pointer, so a different object that stands for the same speaker still matches.
bool ZQSettingsWindowDevice::concernsSelectedSpeaker(const qm::Notification &notification) const
{
    const auto speaker = notification.objectAs<ZQSpeaker>();
    return speaker && m_selectedSpeaker && speaker->isEqualToSpeaker(*m_selectedSpeaker);
}

// Builds both pages hidden and without texts; the show methods fill in the captions and titles. It
// has to run before either page is shown, because those methods use the widgets and the named
// labels without checking for null.
void ZQSettingsWindowDevice::buildSwitchPages()
{
    // Sound feedback: switch, Save, Cancel.
    m_soundFeedbackView = new QWidget(m_deviceDetails);
    m_soundFeedbackView->setObjectName(QStringLiteral("deviceDetailsSoundFeedback"));
    m_soundFeedbackView->hide();
    auto *feedback = new QVBoxLayout(overlayableBody(m_soundFeedbackView));
    feedback->setContentsMargins(24, 32, 24, 16);
    m_soundFeedbackButton = switchButton(m_soundFeedbackView, "soundFeedbackButton");
    feedback->addLayout(switchRow(switchCaption(m_soundFeedbackView, "feedback_OffLabel"), m_soundFeedbackButton,
                                          switchCaption(m_soundFeedbackView, "feedback_OnLabel")));
    feedback->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new ZQCommonButton(m_soundFeedbackView);
    cancel->setObjectName(QStringLiteral("feedback_CancelButton"));
    m_feedbackSaveButton = new ZQCommonButton(m_soundFeedbackView);
    m_feedbackSaveButton->setObjectName(QStringLiteral("feedback_SaveButton"));
    for (ZQCommonButton *button : {cancel, m_feedbackSaveButton}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    feedback->addLayout(buttons);
    // A click on the switch sends the value at once through sendSwitch. Save goes the same way and
    // sends the state the switch stands at, without flipping it.
    connect(m_soundFeedbackButton, &QPushButton::clicked, this, [this] { soundFeedbackClick(m_soundFeedbackButton); });
    connect(m_feedbackSaveButton, &QPushButton::clicked, this, [this] { soundFeedbackSave(); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Draws the off image so the button is not blank before the first stored value arrives.
    setSwitchState(m_soundFeedbackButton, false);

    // Network standby: the switch alone.
    m_standbyView = new QWidget(m_deviceDetails);
    m_standbyView->setObjectName(QStringLiteral("deviceDetailsSoundNetworkStandbyStatus"));
    m_standbyView->hide();
    auto *standby = new QVBoxLayout(overlayableBody(m_standbyView));
    standby->setContentsMargins(24, 32, 24, 16);
    m_soundBarButton = switchButton(m_standbyView, "soundBarButton");
    standby->addLayout(switchRow(switchCaption(m_standbyView, "standbyOffLabel"), m_soundBarButton,
                                         switchCaption(m_standbyView, "standbyOnLabel")));
    standby->addStretch(1);
    connect(m_soundBarButton, &QPushButton::clicked, this, [this] { onOffButton(m_soundBarButton); });
    setSwitchState(m_soundBarButton, false);
}

// Registers the answer observers for both pages at once, whichever page is shown first. The token
// list doubles as the "already registered" mark: without this check each showing would add another
// pair and every answer would be handled several times.
void ZQSettingsWindowDevice::observeSwitchAnswers()
{
    if (!m_switchTokens.empty())
        return;
    // The handlers are delivered through the main queue and may run when the window is gone, so
    // they hold a weak pointer and test it first.
    QPointer<ZQSettingsWindowDevice> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    m_switchTokens.push_back(center.addObserver(QString(kUICSoundFeedbackNotification), nullptr, &qm::mainQueue(),
                                                [self](const qm::Notification &n) {
                                                    // The observers stay registered when the user moves
                                                    // to another page, so the handler checks which page
                                                    // is current before it touches the switch.
                                                    if (self && self->m_currentPage == ZQSettingsPages::kSoundFeedback
                                                        && self->concernsSelectedSpeaker(n))
                                                        self->updateSoundFeedbackUI();
                                                }));
    m_switchTokens.push_back(center.addObserver(QString(kUICNetworkStandByModeNotification), nullptr, &qm::mainQueue(),
                                                [self](const qm::Notification &n) {
                                                    // The notification only says that something changed;
                                                    // the value drawn is the one stored in the selected
                                                    // speaker, which is why the selection is tested
                                                    // before it is read.
                                                    if (self && self->m_currentPage == ZQSettingsPages::kSoundbarStandby
                                                        && self->concernsSelectedSpeaker(n) && self->m_selectedSpeaker)
                                                        setSwitchState(self->m_soundBarButton,
                                                                       self->m_selectedSpeaker->networkStandByMode());
                                                }));
}

// ---- sound feedback

void ZQSettingsWindowDevice::showSoundfeedbackSettings()
{
    m_soundFeedbackView->findChild<QLabel *>(QStringLiteral("feedback_OffLabel"))->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_soundFeedbackView->findChild<QLabel *>(QStringLiteral("feedback_OnLabel"))->setText(qm::localized("OSD_ON"));
    m_feedbackSaveButton->setTitle(qm::localized("COM_SID_SAVE"));
    m_soundFeedbackView->findChild<ZQCommonButton *>(QStringLiteral("feedback_CancelButton"))
        ->setTitle(qm::localized("COM_SID_CANCEL"));
    // The request block is one member shared by the sound feedback, standby and front LED pages.
    // Each show method replaces it before its page appears, so a click cannot send the request of
    // the page shown before.
    m_requestBlock = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetAudioUI), {value});
    };
    showPage(ZQSettingsPages::kSoundFeedback, m_soundFeedbackView);
    // If the window is closing once showPage returns, no observers are added and nothing more is
    // drawn.
    if (m_closing)
        return;
    observeSwitchAnswers();
    updateSoundFeedbackUI();
}

// Draws the stored value; with no speaker selected the switch shows off.
void ZQSettingsWindowDevice::updateSoundFeedbackUI()
{
    setSwitchState(m_soundFeedbackButton, m_selectedSpeaker && m_selectedSpeaker->soundFeedback());
}

// Sends the state of `sender` as "on" or "off" and draws it on `shown`, without waiting for the
// answer. For example, a switch standing at off is flipped by the click, isChecked() gives true,
// "on" is sent and the on image is drawn. A later answer for the selected speaker redraws the
// switch from the stored value.
void ZQSettingsWindowDevice::sendSwitch(QAbstractButton *sender, QAbstractButton *shown)
{
    if (!sender)
        return;
    const bool on = sender->isChecked();
    // The selected speaker may be null here; the request blocks test for that themselves.
    if (m_requestBlock)
        m_requestBlock(m_selectedSpeaker, on ? QStringLiteral("on") : QStringLiteral("off"));
    setSwitchState(shown, on);
}

void ZQSettingsWindowDevice::soundFeedbackClick(QAbstractButton *sender)
{
    sendSwitch(sender, m_soundFeedbackButton);
}

// Passes the switch as its own sender. No click on the switch has happened, so its state is sent
// as it stands.
void ZQSettingsWindowDevice::soundFeedbackSave()
{
    soundFeedbackClick(m_soundFeedbackButton);
}

// ---- network standby

void ZQSettingsWindowDevice::showSoundNetworkStatusStandby()
{
    QPointer<ZQSettingsWindowDevice> self(this);
    // Only "off" brings up the toast. The toast asks nothing and its outcome is not consulted: the
    // request follows in both cases.
    m_requestBlock = [self](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        // The user learns what standby off costs before it is sent.
        if (self && value == QLatin1String("off"))
            ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_NETWROK-STANDBY_ALLOWS_APP_WIRELESS_SOUNDBAR"),
                                                    self->m_window->contentView());
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetNetworkStandByMode), {value});
    };
    // The labels are looked up by the names given to them in buildSwitchPages.
    m_standbyView->findChild<QLabel *>(QStringLiteral("standbyOffLabel"))->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_standbyView->findChild<QLabel *>(QStringLiteral("standbyOnLabel"))->setText(qm::localized("OSD_ON"));
    showPage(ZQSettingsPages::kSoundbarStandby, m_standbyView);
    if (m_closing)
        return;
    observeSwitchAnswers();
    // The stored value, so the switch never shows another speaker's or a default state.
    if (m_selectedSpeaker)
        setSwitchState(m_soundBarButton, m_selectedSpeaker->networkStandByMode());
}

void ZQSettingsWindowDevice::onOffButton(QAbstractButton *sender)
{
    sendSwitch(sender, m_soundBarButton);
}

// ---- front LED

QColor ZQSettingsWindowDevice::greyNameColor()
{
    return qm::ui::rgb255(128, 128, 128);
}

// A speaker whose device info is not known counts as having the LED, and an unknown type reads as
// 0, which is not 2. The two tests must stay the same as those in frontLEDSelectionReaction, or an
// answer would enable controls which that method has disabled.
bool ZQSettingsWindowDevice::lacksFrontLED(const ZQSpeaker &speaker)
{
    const auto info = speaker.remoteDeviceInfo();
    return info && (info->isSpeakerKestrix() || info->speakerType().value_or(0) == 2);
}

// Null until buildFrontLEDPage has run.
ZQCustomSlider *ZQSettingsWindowDevice::frontLEDButton() const
{
    return m_frontLEDView ? m_frontLEDView->slider() : nullptr;
}

// Unlike the other pages, this one is a ready-made panel with its own toggle and captions; only
// the light ground and the two buttons are added here. The page is left hidden, and its texts are
// set when it is shown.
void ZQSettingsWindowDevice::buildFrontLEDPage()
{
    m_frontLEDView = new ZQSettingsFrontLEDView(m_deviceDetails);
    m_frontLEDView->setObjectName(QStringLiteral("deviceDetailsFrontLED"));
    m_frontLEDView->hide();
    // The panel's toggle and captions keep their places above the body that holds the buttons.
    QWidget *body = overlayableBody(m_frontLEDView);
    body->lower();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 16);
    column->setSpacing(0);
    // A light ground under the toggle, whose captions are drawn dark.
    auto *ground = new QWidget(body);
    ground->setObjectName(QStringLiteral("frontLEDGround"));
    ground->setFixedSize(kSettingsLEDGroundWidth, 60);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // ground would not be seen.
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, qm::ui::rgb255(235, 235, 235));
    ground->setPalette(palette);
    auto *groundRow = new QHBoxLayout;
    // The column already insets its content by 24, so that is taken off here: 120 - 24 = 96 of row
    // margin plus the column's 24 puts the ground's left edge at 120 within the body.
    groundRow->setContentsMargins(kSettingsLEDGroundLeft - 24, 0, 0, 0);
    groundRow->addWidget(ground);
    groundRow->addStretch(1);
    column->addLayout(groundRow);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ledCancelButton = new ZQCommonButton(body);
    m_ledCancelButton->setObjectName(QStringLiteral("ledCancelButton"));
    m_ledSaveButton = new ZQCommonButton(body);
    m_ledSaveButton->setObjectName(QStringLiteral("ledSaveButton"));
    for (ZQCommonButton *button : {m_ledCancelButton, m_ledSaveButton}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // Moving the toggle sends the new value at once, as the image switches do; Save sends the
    // current position.
    connect(m_frontLEDView->slider(), &ZQCustomSlider::action, this, [this] { frontLEDClick(); });
    connect(m_ledSaveButton, &QPushButton::clicked, this, [this] { frontLEDSave(); });
    connect(m_ledCancelButton, &QPushButton::clicked, this, [this] { closeWindow(); });
    m_frontLEDView->setToggleOn(false);
}

void ZQSettingsWindowDevice::showFrontLEDDeviceSettings()
{
    m_frontLEDView->offLabel()->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_frontLEDView->onLabel()->setText(qm::localized("OSD_ON"));
    m_ledSaveButton->setTitle(qm::localized("COM_SID_SAVE"));
    m_ledCancelButton->setTitle(qm::localized("COM_SID_CANCEL"));
    // Takes the shared request block over for the LED request before the page is shown.
    m_requestBlock = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetLed), {value});
    };
    showPage(ZQSettingsPages::kFrontLED, m_frontLEDView);
    if (m_closing)
        return;
    // Registered at the first showing only, and kept in a list of its own, so observers added for
    // the other switch pages do not stop this one from being added.
    if (m_frontLEDTokens.empty()) {
        QPointer<ZQSettingsWindowDevice> self(this);
        m_frontLEDTokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString(kUICLedStatusNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
                if (!self || self->m_currentPage != ZQSettingsPages::kFrontLED || !self->concernsSelectedSpeaker(n)
                    || !self->m_selectedSpeaker)
                    return;
                // Whether the speaker has the LED is worked out anew at each answer, in case its
                // device info has changed since the page was opened. Unlike
                // frontLEDSelectionReaction, this path shows no toast.
                const bool enabled = !lacksFrontLED(*self->m_selectedSpeaker);
                self->m_frontLEDView->slider()->setEnabled(enabled);
                self->m_ledSaveButton->setEnabled(enabled);
                self->updateFrontLEDUI();
            }));
    }
    // The speaker the page opens on is told as a chosen one is: one without the setting says so.
    frontLEDSelectionReaction();
}

// Enables or disables the toggle and Save for the selected speaker and says why when they are
// disabled. The isSpeakerKestrix test comes first, so a speaker that meets both conditions gets
// the "not supported" message. With nothing selected, the controls stay as they are.
void ZQSettingsWindowDevice::frontLEDSelectionReaction()
{
    if (!m_selectedSpeaker)
        return;
    const auto info = m_selectedSpeaker->remoteDeviceInfo();
    const char *refusal = nullptr;
    if (info && info->isSpeakerKestrix())
        refusal = "HTS_SID_DEVICE_NOT_SUPPORTED";
    else if (info && info->speakerType().value_or(0) == 2)
        refusal = "HTS_SID_DEVICE_NOT_HAVE_FRONT_LED_LIGHT";
    // Set in both directions, so choosing a speaker with the LED after one without it makes the
    // controls usable again.
    m_frontLEDView->slider()->setEnabled(!refusal);
    m_ledSaveButton->setEnabled(!refusal);
    if (refusal) {
        ZQToastPopup::showToastPopupWithMessage(qm::localized(refusal), m_frontLEDView);
        // For a refused speaker the toggle is not redrawn; it keeps the position it had, only
        // disabled.
        return;
    }
    updateFrontLEDUI();
}

void ZQSettingsWindowDevice::updateFrontLEDUI()
{
    m_frontLEDView->setToggleOn(m_selectedSpeaker && m_selectedSpeaker->frontLed());
}

// The counterpart of sendSwitch for the panel's toggle: it reads the position, sends it as "on" or
// "off" and then sets the same position again, so the toggle shows what was sent until an answer
// redraws it.
void ZQSettingsWindowDevice::frontLEDClick()
{
    const bool on = m_frontLEDView->isToggleOn();
    if (m_requestBlock)
        m_requestBlock(m_selectedSpeaker, on ? QStringLiteral("on") : QStringLiteral("off"));
    m_frontLEDView->setToggleOn(on);
}

// Sends the position the toggle stands at; nothing is flipped.
void ZQSettingsWindowDevice::frontLEDSave()
{
    frontLEDClick();
}

// ---- Tethra output

void ZQSettingsWindowDevice::buildTethraPage()
{
    m_tethraView = new QWidget(m_deviceDetails);
    m_tethraView->setObjectName(QStringLiteral("deviceDetailsTethra"));
    m_tethraView->hide();
    auto *column = new QVBoxLayout(overlayableBody(m_tethraView));
    column->setContentsMargins(24, 32, 24, 16);
    m_tethraOutputButton = switchButton(m_tethraView, "tethraOutput");
    // The off side is Fixed and the on side Variable, so a checked switch means variable output.
    column->addLayout(switchRow(switchCaption(m_tethraView, "TethraStringFixed"), m_tethraOutputButton,
                                        switchCaption(m_tethraView, "TethraStringVariable")));
    column->addStretch(1);
    // This click does not go through sendSwitch or the shared request block; tethraOutput shows
    // its notice first and sends the request itself.
    connect(m_tethraOutputButton, &QPushButton::clicked, this, [this] { tethraOutput(); });
    setSwitchState(m_tethraOutputButton, false);
}

void ZQSettingsWindowDevice::showTethraSettings()
{
    m_tethraView->findChild<QLabel *>(QStringLiteral("TethraStringFixed"))->setText(qm::localized("COM_BDP_SID_FIXED_TEXT"));
    m_tethraView->findChild<QLabel *>(QStringLiteral("TethraStringVariable"))->setText(qm::localized("COM_BDP_SID_VARIABLE_TEXT"));
    showPage(ZQSettingsPages::kTethraOutput, m_tethraView);
    if (m_closing)
        return;
    // Adds the observer at the first showing only; later showings find the token and go straight
    // on to drawing.
    if (m_tethraTokens.empty()) {
        QPointer<ZQSettingsWindowDevice> self(this);
        m_tethraTokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString(kUICTethraOutputNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (!self)
                    return;
                self->updateTethraSwitch();
                if (self->m_currentView)
                    ZQLoaderView::removeLoaderFromView(self->m_currentView);
            }));
    }
    // The stored value at once; the busy overlay stays until the speaker answers.
    updateTethraSwitch();
    ZQLoaderView::showLoaderOnView(m_tethraView, ZQLoaderViewController::kDefaultRequestTimeout);
}

// Only a stored value of 1 means variable. Any other value, or no selected speaker, shows the
// switch at Fixed.
void ZQSettingsWindowDevice::updateTethraSwitch()
{
    setSwitchState(m_tethraOutputButton, m_selectedSpeaker && m_selectedSpeaker->tethraOutput() == 1);
}

// `variable` is the state before the change, so the text is about the opposite one: a speaker now
// at variable gets the warning about fixed output, a speaker now at fixed gets the text about
// volume control.
QString ZQSettingsWindowDevice::tethraNotice(bool variable)
{
    if (!variable)
        return qm::localized("HTS_SID_VOLUME_CONTROL_ENABLED_2CHANNELS");
    // The format's one argument is filled once, with the number as text.
    QString fixed = qm::localized("HTS_SID_MIX_VOLUME_IS_FIXED");
    // Replaces the two characters of the first "%@" with "30", so a text like "at %@ now" becomes
    // "at 30 now". A translation without the placeholder is used as it is.
    const qsizetype at = fixed.indexOf(QLatin1String("%@"));
    if (at >= 0)
        fixed.replace(at, 2, QString::number(30L));
    return qm::localized("HTS_SID_SELECT_FIXED_WONT_COTROL_TETHRA") + QStringLiteral("\n\n\n") + fixed;
}

// Asks for the opposite of the stored output. With 1 stored, the fixed notice is shown, "fixed" is
// requested and the loader covers the page; the switch moves only when the stored value is drawn
// again.
void ZQSettingsWindowDevice::tethraOutput()
{
    // The image follows the speaker's answer, not the click.
    const bool variable = m_selectedSpeaker && m_selectedSpeaker->tethraOutput() == 1;
    // The click has already flipped the checkable button, so this turns it back to the stored
    // state while the notice is up.
    setSwitchState(m_tethraOutputButton, variable);
    // Held in a local so the request goes to the speaker the notice was about, even if the
    // selection changes while the notice is shown.
    const auto speaker = m_selectedSpeaker;
    QPointer<ZQSettingsWindowDevice> self(this);
    drawMiniPopupNotice(tethraNotice(variable), qm::localized("COM_DID_MAIN_NOTICE"));
    // The window may have been destroyed during the notice. In that case no member may be touched
    // any more, and no request is sent.
    if (!self)
        return;
    if (speaker)
        speaker->performActionWithTemplateAndParams(QString(kUICSetTethraOutput),
                                                    {variable ? QStringLiteral("fixed") : QStringLiteral("variable")});
    // The observer added in showTethraSettings takes this loader away when an answer comes.
    if (m_currentView)
        ZQLoaderView::showLoaderOnView(m_currentView, ZQLoaderViewController::kDefaultRequestTimeout);
}
