/*
 * Shows the terms and conditions for one speaker and sends the user's answer to that speaker. The
 * constructor builds the widgets and loads the do-not-show-again list; showTermsAndCondition()
 * then picks the speaker, asks for its KPI value, fills in the text and opens the window. Agreeing
 * sends "2" and disagreeing "1", and both close the window. The tick box works on the list
 * separately, keyed by the speaker's hardware address.
 */
#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

ZQTermAndConditionsForOneSpeaker::ZQTermAndConditionsForOneSpeaker(QObject *parent) : ZQShellComponent(parent)
{
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("ZQTermAndConditionsForOneSpeaker"));
    window->setWindowTitle(qm::localized("COM_TERMS_N_CONDITIONS"));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    window->setPalette(palette);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    m_title = new QLabel(qm::localized("COM_TERMS_N_CONDITIONS"));
    m_title->setObjectName(QStringLiteral("termsNConditionsTitle"));
    m_title->setFont(qm::ui::boldGuiFont(14));
    qm::ui::setTextColor(m_title, Qt::white);
    m_termsTextView = new QTextEdit;
    m_termsTextView->setObjectName(QStringLiteral("termsTextView"));
    m_termsTextView->setReadOnly(true);
    m_termsTextView->setLineWrapMode(QTextEdit::WidgetWidth);
    m_doNotShowAgain = new QCheckBox(qm::localized("COM_TV_DO_NOT_SHOW_AGAIN"));
    m_doNotShowAgain->setObjectName(QStringLiteral("termNConditionDoNotShowAgain"));
    m_doNotShowAgain->setStyleSheet(QStringLiteral("color: white;"));
    m_disagree = new ZQCommonButton;
    m_disagree->setObjectName(QStringLiteral("termnConditionDisagreeButton"));
    m_disagree->setText(qm::localized("COM_SID_DISAGREE"));
    m_agree = new ZQCommonButton;
    m_agree->setObjectName(QStringLiteral("termnConditionAgreeButton"));
    m_agree->setText(qm::localized("COM_MAPP_I_AGREE"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_disagree);
    buttons->addWidget(m_agree);
    column->addWidget(m_title);
    column->addWidget(m_termsTextView, 1);
    column->addWidget(m_doNotShowAgain);
    column->addLayout(buttons);
    window->resize(480, 420);
    setView(window);

    // clicked fires on user action and not on setChecked(), so presetting the box in
    // showTermsAndCondition() does not write back to the list.
    connect(m_doNotShowAgain, &QCheckBox::clicked, this, [this](bool ticked) { termNConditionDoNotShowAgain(ticked); });
    connect(m_agree, &QAbstractButton::clicked, this, [this] { termnConditionAgreeButton(); });
    connect(m_disagree, &QAbstractButton::clicked, this, [this] { termnConditionDisagreeButton(); });

    // The list is read here once and kept in memory; showTermsAndCondition() looks addresses up in
    // this copy.
    m_deviceList = ZQDoNotShowAgainList::load();
}

ZQTermAndConditionsForOneSpeaker::~ZQTermAndConditionsForOneSpeaker() = default;

// Gives the key used in m_deviceList. With no speaker selected it is empty, which
// showTermsAndCondition() treats like a speaker without an address and disables the tick box.
QString ZQTermAndConditionsForOneSpeaker::speakerAddress() const
{
    return m_selctedSpeaker ? m_selctedSpeaker->realMacAddress() : QString();
}

void ZQTermAndConditionsForOneSpeaker::showTermsAndCondition(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker)
        speaker->performActionWithTemplateAndParams(kUICGetKPI);
    // Must be set before the tick box is prepared below, since speakerAddress() reads it. The
    // shared pointer also keeps the speaker alive for the button handlers.
    m_selctedSpeaker = speaker;
    // The width fits the layout: 480 of window less the 20 margin on either side leaves 440.
    m_termsTextView->setFixedSize(440, 271);
    m_termsTextView->setFont(qm::ui::regularGuiFont(12));
    m_termsTextView->setPlainText(ZQTermsPolicy::loadText(QLocale()));
    // Any speaker's report makes the window check its own speaker's value.
    m_kpiToken = qm::NotificationCenter::defaultCenter().addObserver(KUICTermNConditionKPINotification, nullptr, &qm::mainQueue(),
                                                                      [this](const qm::Notification &) { termNConditionKpi(); });
    m_doNotShowAgain->setChecked(m_deviceList.contains(speakerAddress()));
    // Without a hardware address there is nothing to remember the choice by.
    m_doNotShowAgain->setEnabled(!speakerAddress().isEmpty());
    if (QWidget *window = view())
        window->show();
}

// Ticking disables the disagree button and lists the speaker's address; unticking enables the
// button again and takes the address off. No answer goes to the speaker from here.
void ZQTermAndConditionsForOneSpeaker::termNConditionDoNotShowAgain(bool ticked)
{
    m_disagree->setEnabled(!ticked);
    m_deviceList.setListed(speakerAddress(), ticked);
}

void ZQTermAndConditionsForOneSpeaker::termnConditionAgreeButton()
{
    if (m_selctedSpeaker)
        m_selctedSpeaker->performActionWithTemplateAndParams(kUICSetKPI, {QStringLiteral("2")});
    closeWindow();
}

void ZQTermAndConditionsForOneSpeaker::termnConditionDisagreeButton()
{
    if (m_selctedSpeaker)
        m_selctedSpeaker->performActionWithTemplateAndParams(kUICSetKPI, {QStringLiteral("1")});
    closeWindow();
}

void ZQTermAndConditionsForOneSpeaker::closeWindow()
{
    if (QWidget *window = view())
        window->close();
}

// Only checks the selected speaker's value and logs when it is neither 1 nor 2, the two answers
// the buttons send. With no speaker the value counts as 0, so that case is logged too.
void ZQTermAndConditionsForOneSpeaker::termNConditionKpi()
{
    const qint64 value = m_selctedSpeaker ? m_selctedSpeaker->termNConditionKpi() : 0;
    if (value != 1 && value != 2)
        qm::log("Kpi value is unable to set");
}
