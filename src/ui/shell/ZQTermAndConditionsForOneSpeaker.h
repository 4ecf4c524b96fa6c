#pragma once
// The window in which the user accepts or declines the terms for one speaker: it reads the
// speaker's consent value ("UICGetKPI"), sets it ("UICSetKPI": 2 agreed, 1 declined), and keeps
// in the user defaults ("DoNotShowAgain") the hardware addresses of the speakers whose
// do-not-show-again box is ticked. Text and list are the settings window's terms page's
// (ZQTermsPolicy.h); a speaker without a hardware address gets its box disabled.
//
// Threads: main thread only.

#include "platform/NotificationCenter.h"
#include "ui/settings/ZQTermsPolicy.h"
#include "ui/shell/ZQShellComponents.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QTextEdit;
class ZQCommonButton;

class ZQTermAndConditionsForOneSpeaker : public ZQShellComponent, public ZQTermsWindowRole
{
    Q_OBJECT
public:
    explicit ZQTermAndConditionsForOneSpeaker(QObject *parent = nullptr);
    ~ZQTermAndConditionsForOneSpeaker() override;

    void showTermsAndCondition(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // The check box's action, with its new state.
    void termNConditionDoNotShowAgain(bool ticked);
    void termnConditionAgreeButton();
    void termnConditionDisagreeButton();
    void closeWindow();
    void termNConditionKpi();

    const QStringList &deviceList() const { return m_deviceList.addresses(); }
    std::shared_ptr<ZQSpeaker> selctedSpeaker() const { return m_selctedSpeaker; }
    QCheckBox *doNotShowAgainBox() const { return m_doNotShowAgain; }
    ZQCommonButton *agreeButton() const { return m_agree; }
    ZQCommonButton *disagreeButton() const { return m_disagree; }
    QTextEdit *termsTextView() const { return m_termsTextView; }

private:
    QString speakerAddress() const;

    std::shared_ptr<ZQSpeaker> m_selctedSpeaker;
    ZQDoNotShowAgainList m_deviceList;
    QTextEdit *m_termsTextView = nullptr;
    QLabel *m_title = nullptr;
    QCheckBox *m_doNotShowAgain = nullptr;
    ZQCommonButton *m_agree = nullptr;
    ZQCommonButton *m_disagree = nullptr;
    qm::ObserverToken m_kpiToken;
};
