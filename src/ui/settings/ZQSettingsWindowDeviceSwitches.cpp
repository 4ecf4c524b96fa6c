// The on/off pages of the per-speaker settings window whose switch is drawn by its image: sound
// feedback (with Save) and a soundbar's network standby (sent at once, "off" after its toast).
// A switch shows the speaker's stored value and follows the answers for the selected speaker.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSettingsSwitchWidth = 60;
constexpr int kSettingsSwitchHeight = 30;

QLabel *settingsSwitchCaption(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(label, Qt::white);
    return label;
}

QPushButton *settingsSwitchButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kSettingsSwitchWidth, kSettingsSwitchHeight);
    button->setIconSize(QSize(kSettingsSwitchWidth, kSettingsSwitchHeight));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

// "off" caption, switch, "on" caption, in one row.
QHBoxLayout *settingsSwitchRow(QLabel *off, QPushButton *button, QLabel *on)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(off);
    row->addWidget(button);
    row->addWidget(on);
    row->addStretch(1);
    return row;
}

} // namespace

QString ZQSettingsWindowDevice::switchImageName(const QAbstractButton *button)
{
    return button && button->isChecked() ? kSwitchOnImage : kSwitchOffImage;
}

void ZQSettingsWindowDevice::setSwitchState(QAbstractButton *button, bool on)
{
    if (!button)
        return;
    button->setChecked(on);
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(switchImageName(button), button->iconSize()))));
    button->setProperty("imageName", switchImageName(button));
}

bool ZQSettingsWindowDevice::concernsSelectedSpeaker(const qm::Notification &notification) const
{
    const auto speaker = notification.objectAs<ZQSpeaker>();
    return speaker && m_selectedSpeaker && speaker->isEqualToSpeaker(*m_selectedSpeaker);
}

void ZQSettingsWindowDevice::buildSwitchPages()
{
    // Sound feedback: switch, Save, Cancel.
    m_soundFeedbackView = new QWidget(m_deviceDetails);
    m_soundFeedbackView->setObjectName(QStringLiteral("deviceDetailsSoundFeedback"));
    m_soundFeedbackView->hide();
    auto *feedback = new QVBoxLayout(overlayableBody(m_soundFeedbackView));
    feedback->setContentsMargins(24, 32, 24, 16);
    m_soundFeedbackButton = settingsSwitchButton(m_soundFeedbackView, "soundFeedbackButton");
    feedback->addLayout(settingsSwitchRow(settingsSwitchCaption(m_soundFeedbackView, "feedback_OffLabel"), m_soundFeedbackButton,
                                          settingsSwitchCaption(m_soundFeedbackView, "feedback_OnLabel")));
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
    connect(m_soundFeedbackButton, &QPushButton::clicked, this, [this] { soundFeedbackClick(m_soundFeedbackButton); });
    connect(m_feedbackSaveButton, &QPushButton::clicked, this, [this] { soundFeedbackSave(); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(); });
    setSwitchState(m_soundFeedbackButton, false);

    // Network standby: the switch alone.
    m_standbyView = new QWidget(m_deviceDetails);
    m_standbyView->setObjectName(QStringLiteral("deviceDetailsSoundNetworkStandbyStatus"));
    m_standbyView->hide();
    auto *standby = new QVBoxLayout(overlayableBody(m_standbyView));
    standby->setContentsMargins(24, 32, 24, 16);
    m_soundBarButton = settingsSwitchButton(m_standbyView, "soundBarButton");
    standby->addLayout(settingsSwitchRow(settingsSwitchCaption(m_standbyView, "standbyOffLabel"), m_soundBarButton,
                                         settingsSwitchCaption(m_standbyView, "standbyOnLabel")));
    standby->addStretch(1);
    connect(m_soundBarButton, &QPushButton::clicked, this, [this] { onOffButton(m_soundBarButton); });
    setSwitchState(m_soundBarButton, false);
}

void ZQSettingsWindowDevice::observeSwitchAnswers()
{
    if (!m_switchTokens.empty())
        return;
    QPointer<ZQSettingsWindowDevice> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    m_switchTokens.push_back(center.addObserver(QString(kUICSoundFeedbackNotification), nullptr, &qm::mainQueue(),
                                                [self](const qm::Notification &n) {
                                                    if (self && self->m_currentPage == ZQSettingsPages::kSoundFeedback
                                                        && self->concernsSelectedSpeaker(n))
                                                        self->updateSoundFeedbackUI();
                                                }));
    m_switchTokens.push_back(center.addObserver(QString(kUICNetworkStandByModeNotification), nullptr, &qm::mainQueue(),
                                                [self](const qm::Notification &n) {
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
    m_requestBlock = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetAudioUI), {value});
    };
    showPage(ZQSettingsPages::kSoundFeedback, m_soundFeedbackView);
    if (m_closing)
        return;
    observeSwitchAnswers();
    updateSoundFeedbackUI();
}

void ZQSettingsWindowDevice::updateSoundFeedbackUI()
{
    setSwitchState(m_soundFeedbackButton, m_selectedSpeaker && m_selectedSpeaker->soundFeedback());
}

void ZQSettingsWindowDevice::soundFeedbackClick(QAbstractButton *sender)
{
    if (!sender)
        return;
    const bool on = sender->isChecked();
    if (m_requestBlock)
        m_requestBlock(m_selectedSpeaker, on ? QStringLiteral("on") : QStringLiteral("off"));
    setSwitchState(m_soundFeedbackButton, on);
}

void ZQSettingsWindowDevice::soundFeedbackSave()
{
    soundFeedbackClick(m_soundFeedbackButton);
}

// ---- network standby

void ZQSettingsWindowDevice::showSoundNetworkStatusStandby()
{
    QPointer<ZQSettingsWindowDevice> self(this);
    m_requestBlock = [self](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        // The user learns what standby off costs before it is sent.
        if (self && value == QLatin1String("off"))
            ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_NETWROK-STANDBY_ALLOWS_APP_WIRELESS_SOUNDBAR"),
                                                    self->m_window->contentView());
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetNetworkStandByMode), {value});
    };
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
    if (!sender)
        return;
    const bool on = sender->isChecked();
    if (m_requestBlock)
        m_requestBlock(m_selectedSpeaker, on ? QStringLiteral("on") : QStringLiteral("off"));
    setSwitchState(m_soundBarButton, on);
}
