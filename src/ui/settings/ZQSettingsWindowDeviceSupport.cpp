// The support pages of the settings window. Terms: the privacy policy in the user's language,
// Agree and Disagree (the speaker's consent, "UICSetKPI" "2" or "1", then the window closes) and
// the do-not-show-again box, remembered per speaker by its hardware address. Device ID: the
// speaker's hardware address from this computer's address table.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/util/ZQUtils.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The text view is fixed at this size whatever the length of the policy; longer text scrolls
// inside it.
constexpr int kTermsTextWidth = 440;
constexpr int kTermsTextHeight = 271;

// The key under which the do-not-show-again choice is both looked up and stored. Reading and
// writing must go through the same function, or a stored tick would not be found again. It is
// empty when no speaker is selected.
QString termsPageAddress(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? speaker->realMacAddress() : QString();
}

} // namespace

// ---- terms

int ZQSettingsWindowDevice::termsKey()
{
    // Uses the default locale, as loadText() does, so the key and the text shown belong to the
    // same language.
    return ZQTermsPolicy::termsKey(QLocale());
}

QString ZQSettingsWindowDevice::loadText()
{
    return ZQTermsPolicy::loadText(QLocale());
}

// Creates the widgets once, hidden and without captions; showTermsAndCondition() fills in the
// texts at each showing.
void ZQSettingsWindowDevice::buildTermsPage()
{
    m_termsView = new QWidget(m_deviceDetails);
    m_termsView->setObjectName(QStringLiteral("termsAndCondition"));
    m_termsView->hide();
    QWidget *body = overlayableBody(m_termsView);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    m_termsTextView = new QTextEdit(body);
    m_termsTextView->setObjectName(QStringLiteral("termsTextView"));
    m_termsTextView->setReadOnly(true);
    m_termsTextView->setLineWrapMode(QTextEdit::WidgetWidth);
    m_termsTextView->setFixedSize(kTermsTextWidth, kTermsTextHeight);
    column->addWidget(m_termsTextView, 0, Qt::AlignHCenter);
    m_termsDoNotShowAgainCheck = new QCheckBox(body);
    m_termsDoNotShowAgainCheck->setObjectName(QStringLiteral("termNConditionDoNotShowAgain"));
    m_termsDoNotShowAgainCheck->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    column->addWidget(m_termsDoNotShowAgainCheck);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_termsDisagreeButton = new ZQCommonButton(body);
    m_termsDisagreeButton->setObjectName(QStringLiteral("termsDisagreeButton"));
    m_termsAgreeButton = new ZQCommonButton(body);
    m_termsAgreeButton->setObjectName(QStringLiteral("termsAgreeButton"));
    for (ZQCommonButton *button : {m_termsDisagreeButton, m_termsAgreeButton}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // Connected to clicked, which setChecked() does not emit. termsCheckForSpeaker() can therefore
    // load a stored tick without writing it back to m_deviceList.
    connect(m_termsDoNotShowAgainCheck, &QCheckBox::clicked, this, [this](bool ticked) { termNConditionDoNotShowAgain(ticked); });
    connect(m_termsAgreeButton, &QPushButton::clicked, this, [this] { termnConditionAgreeButton(); });
    connect(m_termsDisagreeButton, &QPushButton::clicked, this, [this] { termnConditionDisagreeButton(); });
}

void ZQSettingsWindowDevice::showTermsAndCondition()
{
    m_termsTextView->setFont(qm::ui::regularGuiFont(12));
    // Set as plain text, so any markup in the policy would appear literally.
    m_termsTextView->setPlainText(loadText());
    m_termsDoNotShowAgainCheck->setText(qm::localized("COM_TV_DO_NOT_SHOW_AGAIN"));
    m_termsDisagreeButton->setTitle(qm::localized("COM_SID_DISAGREE"));
    m_termsAgreeButton->setTitle(qm::localized("COM_MAPP_I_AGREE"));
    showPage(ZQSettingsPages::kTermsAndConditions, m_termsView);
    // Tested after showPage() because the window may be closing by then; in that case no observer
    // is added and the box is left as it was.
    if (m_closing)
        return;
    // The page can be shown many times but needs one observer. The stored token marks it as
    // registered; without this test each showing would add another handler.
    if (m_termsTokens.empty()) {
        // The observer holds a guarded pointer, which turns null when the window is destroyed, so
        // a late notification does nothing.
        QPointer<ZQSettingsWindowDevice> self(this);
        m_termsTokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString(KUICTermNConditionKPINotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
                // concernsSelectedSpeaker() must also rule out an empty selection, since the
                // speaker is dereferenced below without another test.
                if (!self || self->m_currentPage != ZQSettingsPages::kTermsAndConditions || !self->concernsSelectedSpeaker(n))
                    return;
                const qint64 kpi = self->m_selectedSpeaker->termNConditionKpi();
                // 1 and 2 are the values that Disagree and Agree send. Another value, such as 0,
                // is only logged; the page does not change.
                if (kpi != 1 && kpi != 2)
                    qm::log("Kpi value is unable to set");
            }));
    }
    termsCheckForSpeaker();
}

// Brings the box and Disagree into line with the selected speaker. The tick must be set before
// Disagree, which is derived from it: a listed address gives a ticked box and a disabled Disagree.
void ZQSettingsWindowDevice::termsCheckForSpeaker()
{
    const QString address = termsPageAddress(m_selectedSpeaker);
    m_termsDoNotShowAgainCheck->setChecked(m_deviceList.contains(address));
    // Without a hardware address there is nothing to remember the choice by.
    m_termsDoNotShowAgainCheck->setEnabled(!address.isEmpty());
    // Disagree follows this speaker's tick, not the last speaker's.
    m_termsDisagreeButton->setEnabled(!m_termsDoNotShowAgainCheck->isChecked());
}

void ZQSettingsWindowDevice::termNConditionDoNotShowAgain(bool ticked)
{
    // A user who asks not to be asked again cannot decline here.
    m_termsDisagreeButton->setEnabled(!ticked);
    // Passed on at the click itself, without waiting for Agree, so the choice does not depend on
    // how the window is left.
    m_deviceList.setListed(termsPageAddress(m_selectedSpeaker), ticked);
}

// Sends the consent and closes without waiting for the answer. With no speaker selected it only
// closes.
void ZQSettingsWindowDevice::termnConditionAgreeButton()
{
    if (m_selectedSpeaker)
        m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSetKPI), {QStringLiteral("2")});
    closeWindow();
}

// Its button is disabled while the box is ticked, so a click arrives here only with the box clear.
void ZQSettingsWindowDevice::termnConditionDisagreeButton()
{
    if (m_selectedSpeaker)
        m_selectedSpeaker->performActionWithTemplateAndParams(QString(kUICSetKPI), {QStringLiteral("1")});
    closeWindow();
}

// ---- device ID

QString ZQSettingsWindowDevice::deviceIDOf(const ZQSpeaker &speaker)
{
    // The device info can be null; both lookups then work with an empty string instead of
    // dereferencing it.
    const auto info = speaker.remoteDeviceInfo();
    const QString fromTable = ZQConvertIp2MacWithSeparator(info ? info->ip() : QString(), QStringLiteral(":"));
    if (!fromTable.isEmpty())
        return fromTable;
    // Not in the address-resolution table (no traffic went through it yet, or the speaker is on
    // this very host): the hardware address the speaker reported itself.
    return info ? info->realMacAddress().toUpper() : QString();
}

void ZQSettingsWindowDevice::buildDeviceIDPage()
{
    m_deviceIDView = new QWidget(m_deviceDetails);
    m_deviceIDView->setObjectName(QStringLiteral("deviceDetailsDeviceID"));
    m_deviceIDView->hide();
    QWidget *body = overlayableBody(m_deviceIDView);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 40, 24, 16);
    auto *caption = new QLabel(body);
    // showSupportDeviceID() finds the caption by this name, as no member keeps it. Changing it in
    // one place only would leave the caption blank without an error.
    caption->setObjectName(QStringLiteral("deviceIDLabel"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(qm::ui::regularGuiFont(13));
    qm::ui::setTextColor(caption, Qt::white);
    m_deviceIDTextField = new QLineEdit(body);
    m_deviceIDTextField->setObjectName(QStringLiteral("deviceIDTextField"));
    // Read-only still lets the user select and copy the ID.
    m_deviceIDTextField->setReadOnly(true);
    m_deviceIDTextField->setFont(qm::ui::regularGuiFont(14));
    m_deviceIDTextField->setFixedWidth(260);
    auto *row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_deviceIDTextField);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

void ZQSettingsWindowDevice::showSupportDeviceID()
{
    if (auto *caption = m_deviceIDView->findChild<QLabel *>(QStringLiteral("deviceIDLabel")))
        caption->setText(qm::localized("COM_TABLE_DEVICE_ID_P"));
    showPage(ZQSettingsPages::kDeviceID, m_deviceIDView);
    if (m_closing)
        return;
    // Filled at each showing, so the field follows the current selection.
    fillDeviceID();
}

void ZQSettingsWindowDevice::fillDeviceID()
{
    // With no speaker selected the field is cleared, so the ID of an earlier one does not linger.
    m_deviceIDTextField->setText(m_selectedSpeaker ? deviceIDOf(*m_selectedSpeaker) : QString());
}
