#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCommonButton.h"

#include <QCheckBox>
#include <QFile>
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

    connect(m_doNotShowAgain, &QCheckBox::clicked, this, [this](bool ticked) { termNConditionDoNotShowAgain(ticked); });
    connect(m_agree, &QAbstractButton::clicked, this, [this] { termnConditionAgreeButton(); });
    connect(m_disagree, &QAbstractButton::clicked, this, [this] { termnConditionDisagreeButton(); });

    const QVariant stored = qm::Defaults::standard().value(kDoNotShowAgainKey);
    for (const QVariant &entry : stored.toList())
        m_deviceList.append(entry.toString());
}

ZQTermAndConditionsForOneSpeaker::~ZQTermAndConditionsForOneSpeaker() = default;

QString ZQTermAndConditionsForOneSpeaker::speakerAddress() const
{
    return m_selctedSpeaker ? m_selctedSpeaker->realMacAddress() : QString();
}

void ZQTermAndConditionsForOneSpeaker::showTermsAndCondition(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker)
        speaker->performActionWithTemplateAndParams(kUICGetKPI);
    m_selctedSpeaker = speaker;
    m_termsTextView->setFixedSize(440, 271);
    m_termsTextView->setFont(qm::ui::regularGuiFont(12));
    m_termsTextView->setPlainText(termsText(QLocale()));
    // Any speaker's report makes the window check its own speaker's value.
    m_kpiToken = qm::NotificationCenter::defaultCenter().addObserver(KUICTermNConditionKPINotification, nullptr, &qm::mainQueue(),
                                                                      [this](const qm::Notification &) { termNConditionKpi(); });
    m_doNotShowAgain->setChecked(!speakerAddress().isEmpty() && m_deviceList.contains(speakerAddress()));
    if (QWidget *window = view())
        window->show();
}

QString ZQTermAndConditionsForOneSpeaker::termsResourceName(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Korean: return QStringLiteral("Terms_KOR");
    case QLocale::Danish: return QStringLiteral("dnk_dan_pp_14");
    case QLocale::Dutch: return QStringLiteral("nld_nld_pp_14");
    case QLocale::French: return QStringLiteral("fra_fra_pp_14");
    case QLocale::German: return QStringLiteral("deu_deu_pp_14");
    case QLocale::Italian: return QStringLiteral("ita_ita_pp_14");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return QStringLiteral("nor_nor_pp_14");
    case QLocale::Polish: return QStringLiteral("pol_pol_pp_14");
    case QLocale::Spanish: return QStringLiteral("esp_spa_pp_14");
    case QLocale::Swedish: return QStringLiteral("swe_swe_pp_14");
    case QLocale::Chinese:
        if (locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::HongKong)
            return QStringLiteral("hkg_eng_pp_150227");
        return QStringLiteral("chn_zho_pp_150310");
    case QLocale::English:
        if (locale.territory() == QLocale::UnitedKingdom)
            return QStringLiteral("gbr_eng_pp_150227");
        break;
    default: break;
    }
    return QStringLiteral("usa_eng_pp_150227");
}

QString ZQTermAndConditionsForOneSpeaker::termsText(const QLocale &locale)
{
    for (const QString &name : {termsResourceName(locale), QStringLiteral("usa_eng_pp_150227")}) {
        QFile file(qm::Resources::path(QStringLiteral("documents"), name, QStringLiteral("txt")));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    qm::log("Terms text not found among the resources");
    return QString();
}

void ZQTermAndConditionsForOneSpeaker::termNConditionDoNotShowAgain(bool ticked)
{
    const QString address = speakerAddress();
    if (ticked) {
        if (!m_deviceList.contains(address))
            m_deviceList.append(address);
        m_disagree->setEnabled(false);
    } else {
        m_disagree->setEnabled(true);
        m_deviceList.removeAll(address);
    }
    QVariantList stored;
    for (const QString &entry : m_deviceList)
        stored.append(entry);
    auto &defaults = qm::Defaults::standard();
    defaults.setList(kDoNotShowAgainKey, stored);
    defaults.sync();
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

void ZQTermAndConditionsForOneSpeaker::termNConditionKpi()
{
    const qint64 value = m_selctedSpeaker ? m_selctedSpeaker->termNConditionKpi() : 0;
    if (value != 1 && value != 2)
        qm::log("Kpi value is unable to set");
}
