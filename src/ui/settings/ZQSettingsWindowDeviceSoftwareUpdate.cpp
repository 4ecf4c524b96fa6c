// The software update page of the settings window: the selected speaker's name and firmware
// version, its automatic-update switch (sent at once, drawn again from the answer) and Update now,
// which asks every speaker to start a manual upgrade and hands over to the upgrade window.
//
// The version shows alone when the page is shown, joined with the sub version ("1.2/0.5") after a
// version answer or a change of speaker.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// The page's own frame, kept centred in the page area.
constexpr int kSoftwareUpdatePageWidth = 460;
constexpr int kSoftwareUpdatePageHeight = 300;

QLabel *softwareUpdateLabel(QWidget *parent, const char *name, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    qm::ui::setTextColor(label, Qt::white);
    return label;
}

} // namespace

QString ZQSettingsWindowDevice::autoUpdateNameText(const QString &name)
{
    // Counted and cut by what a reader sees as one character, so no emoji or accent is split.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    qsizetype cut = 0;
    while (characters.toNextBoundary() >= 0) {
        if (++count == kNameShownCharacters)
            cut = characters.position();
        else if (count > kNameShownCharacters)
            return name.left(cut) + QStringLiteral("...");
    }
    return name;
}

QString ZQSettingsWindowDevice::softwareVersionText(const ZQSpeaker &speaker, bool joined)
{
    const QString micom = speaker.micomVersion();
    if (joined && !micom.isNull())
        return QStringLiteral("%1/%2").arg(speaker.softwareVersion(), micom);
    return speaker.softwareVersion();
}

void ZQSettingsWindowDevice::buildSoftwareUpdatePage()
{
    m_softwareUpdateView = new QWidget(m_deviceDetails);
    m_softwareUpdateView->setObjectName(QStringLiteral("deviceDetailsSoftwareUpdate"));
    m_softwareUpdateView->setFixedSize(kSoftwareUpdatePageWidth, kSoftwareUpdatePageHeight);
    m_softwareUpdateView->hide();
    QWidget *body = overlayableBody(m_softwareUpdateView);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 32, 24, 16);
    column->setSpacing(8);
    m_autoUpdateSpeakerName = softwareUpdateLabel(body, "autoUpdateSpeakerName", qm::ui::boldGuiFont(15));
    m_autoUpdateSpeakerVersion = softwareUpdateLabel(body, "autoUpdateSpeakerVersion", qm::ui::regularGuiFont(12));
    column->addWidget(m_autoUpdateSpeakerName);
    column->addWidget(m_autoUpdateSpeakerVersion);
    column->addSpacing(16);

    auto *autoRow = new QHBoxLayout;
    m_updateAutoLabel = softwareUpdateLabel(body, "update_AutoLabel", qm::ui::regularGuiFont(13));
    m_updateAutoLabel->setFixedWidth(160);
    m_updateOffLabel = switchCaption(body, "update_OffLabel");
    m_updateOnLabel = switchCaption(body, "update_OnLabel");
    m_speakerAutoUpdate = switchButton(body, "speakerAutoUpdate");
    autoRow->addWidget(m_updateAutoLabel);
    autoRow->addLayout(switchRow(m_updateOffLabel, m_speakerAutoUpdate, m_updateOnLabel), 1);
    column->addLayout(autoRow);
    column->addStretch(1);

    m_speakerManualUpdateView = new QWidget(body);
    m_speakerManualUpdateView->setObjectName(QStringLiteral("speakerManualUpdateView"));
    m_speakerManualUpdateView->hide();
    auto *updateRow = new QHBoxLayout(m_speakerManualUpdateView);
    updateRow->setContentsMargins(0, 0, 0, 0);
    updateRow->addStretch(1);
    m_updateNowButton = new ZQCommonButton(m_speakerManualUpdateView);
    m_updateNowButton->setObjectName(QStringLiteral("update_NowButton"));
    m_updateNowButton->setMinimumWidth(140);
    updateRow->addWidget(m_updateNowButton);
    updateRow->addStretch(1);
    column->addWidget(m_speakerManualUpdateView);

    connect(m_speakerAutoUpdate, &QPushButton::clicked, this, [this] { autoUpdateClick(m_speakerAutoUpdate); });
    connect(m_updateNowButton, &QPushButton::clicked, this, [this] { updateSpeakersManually(); });
    setSwitchState(m_speakerAutoUpdate, false);
}

void ZQSettingsWindowDevice::showSpeakerManualUpdate()
{
    m_speakerManualUpdateView->show();
}

void ZQSettingsWindowDevice::showSoftwareUpdateDeviceSettings()
{
    // A long caption ends in an ellipsis rather than running under the switch.
    const QString autoCaption = qm::localized("COM_AUTO_UPDATE");
    m_updateAutoLabel->setText(m_updateAutoLabel->fontMetrics().elidedText(autoCaption, Qt::ElideRight, m_updateAutoLabel->width()));
    m_updateAutoLabel->setToolTip(autoCaption);
    m_updateOffLabel->setText(qm::localized("OSD_HP_MODE_OFF"));
    m_updateOnLabel->setText(qm::localized("OSD_ON"));
    m_updateNowButton->setTitle(qm::localized("COM_UPDATE_NOW"));
    m_requestBlock = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &value) {
        if (speaker)
            speaker->autoUpdate(value);
    };
    showPage(ZQSettingsPages::kSoftwareUpdate, m_softwareUpdateView);
    if (m_closing)
        return;
    // Its own size, centred in the page area.
    if (QLayout *layout = m_deviceDetails->layout())
        layout->setAlignment(m_softwareUpdateView, Qt::AlignCenter);
    showSpeakerManualUpdate();
    observeSoftwareUpdateAnswers();
    softwareUpdateForSpeaker(false);
}

void ZQSettingsWindowDevice::softwareUpdateForSpeaker(bool joinedVersion)
{
    if (!m_selectedSpeaker)
        return;
    m_autoUpdateSpeakerName->setText(autoUpdateNameText(m_selectedSpeaker->name()));
    m_autoUpdateSpeakerVersion->setText(softwareVersionText(*m_selectedSpeaker, joinedVersion));
    // The stored value also on the first showing, so the switch never shows a default state.
    setSwitchState(m_speakerAutoUpdate, m_selectedSpeaker->autoUpdate());
}

void ZQSettingsWindowDevice::observeSoftwareUpdateAnswers()
{
    if (!m_softwareUpdateTokens.empty())
        return;
    QPointer<ZQSettingsWindowDevice> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    m_softwareUpdateTokens.push_back(center.addObserver(
        QString(kUICSoftwareAutoUpdateNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            if (self && self->m_currentPage == ZQSettingsPages::kSoftwareUpdate && self->concernsSelectedSpeaker(n))
                setSwitchState(self->m_speakerAutoUpdate, self->m_selectedSpeaker->autoUpdate());
        }));
    // Whichever speaker answered, the field shows the selected one's versions.
    for (const QLatin1String name : {kUICsoftwareVersionNotification, kUICMicomVersionNotification}) {
        m_softwareUpdateTokens.push_back(
            center.addObserver(QString(name), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (self && self->m_currentPage == ZQSettingsPages::kSoftwareUpdate && self->m_selectedSpeaker)
                    self->m_autoUpdateSpeakerVersion->setText(softwareVersionText(*self->m_selectedSpeaker, true));
            }));
    }
}

void ZQSettingsWindowDevice::autoUpdateClick(QAbstractButton *sender)
{
    sendSwitch(sender, m_speakerAutoUpdate);
}

void ZQSettingsWindowDevice::updateSpeakersManually()
{
    // Each speaker fetches its own firmware: the command carries none.
    for (const auto &speaker : speakers().speakersList())
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICSetManualSpeakerUpgrade), {QStringLiteral("start")});
    showSpeakerUpdateScreen2();
}

void ZQSettingsWindowDevice::showSpeakerUpdateScreen2()
{
    // The delegate closes this window; it is deleted after this action has returned.
    if (m_delegate)
        m_delegate->launchZQManualSpeakerUpdateWindow();
}
