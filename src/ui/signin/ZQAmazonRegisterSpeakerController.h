#pragma once
// Amazon links a speaker to the user's Amazon account by a code. The device-link screen, which the
// Amazon root lays over its area while the speaker is not linked, explains the service; Get
// Started (and Get New Code on the code panel) shows the busy overlay and asks the selected
// speaker for a code ("CPMRegisterDeviceWithCPName" "Amazon"); the speaker's device information
// brings it, and the code panel shows it as received under an instruction whose device-link page
// address is a link. The screen checks nothing itself: the speaker reports the link and the root
// takes the screen away. Codes replace each other; nothing leads back to the first panel.
//
// ZQAmazonRegisterSpeakerSettingsPopUpController is the same screen as a pop-up with two close
// buttons and white button titles; its code request names no service ("CPMRegisterDevice"), and
// its close buttons post "CloseAmazonPopUp" for its host, which closes it.
//
// Answers are taken from the selected speaker only and when they name Amazon; a failed answer
// (which names none) only while a code request of this screen is out. The code is plain text; the
// link opens only http or https. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/widgets/ZQHyperlinkTextField.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <vector>

// Posted by the pop-up's close buttons, no object.
inline constexpr QLatin1String kCloseAmazonPopUpNotification{"CloseAmazonPopUp"};

class ZQAmazonDeviceLinkController : public ZQShellComponent, public ZQRegisterSpeakerRole
{
    Q_OBJECT
public:
    ~ZQAmazonDeviceLinkController() override;

    // ---- ZQRegisterSpeakerRole
    void setDelegate(ZQRegisterSpeakerControllerDelegate *delegate) override { m_delegate = delegate; }
    ZQRegisterSpeakerControllerDelegate *delegate() const { return m_delegate; }

    // ---- outlets
    QWidget *getStartedView() const { return m_getStartedView; }
    QWidget *codeRecievedView() const { return m_codeRecievedView; }
    QWidget *presentedView() const { return m_presentedView; }
    QPushButton *getStartedButton() const { return m_getStartedButton; }
    QPushButton *getNewCodeButton() const { return m_getNewCodeButton; }
    ZQHyperlinkTextField *codeRecievedTopLabel() const { return m_codeRecievedTopLabel; }
    QLabel *codeLabel() const { return m_codeLabel; }
    QLabel *statictext(int n) const; // 1 to 4
    bool codeRequestOut() const { return m_codeRequestOut; }

    // ---- the flow
    void onGetStarted();
    void onGetNewCode();
    void getCode();
    void deviceInfoRecieved(const qm::Notification &notification);
    void setPresentedView(QWidget *panel);

    // The device-link page's address without its scheme, as the instruction names it.
    static QString deviceLinkAddress();
    // The instruction over the code (its key is the English sentence).
    static QString deviceLinkInstruction();

protected:
    ZQAmazonDeviceLinkController(const QString &viewName, bool popUp, QObject *parent);
    // Builds the panels, then loadView and awakeFromNib; once.
    void setup();
    virtual void loadView();
    virtual void awakeFromNib();
    void makeLinkInCodeRecievedTopLabel();
    bool isPopUp() const { return m_popUp; }

    QPointer<QWidget> m_getStartedView;
    QPointer<QWidget> m_codeRecievedView;
    QPointer<QWidget> m_presentedView;
    QPointer<QPushButton> m_getStartedButton;
    QPointer<QPushButton> m_getNewCodeButton;
    QPointer<QPushButton> m_closeButton;
    QPointer<QPushButton> m_closeButtonGetStarted;
    QPointer<ZQHyperlinkTextField> m_codeRecievedTopLabel;
    QPointer<QLabel> m_codeLabel;
    QPointer<QLabel> m_statictext[4];

private:
    void buildPanels();
    void fitPanel(QWidget *panel);

    const bool m_popUp;
    QWidget *m_shelf = nullptr; // holds the panel not shown
    ZQRegisterSpeakerControllerDelegate *m_delegate = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
    bool m_codeRequestOut = false;
    bool m_setUp = false;
};

class ZQAmazonRegisterSpeakerController : public ZQAmazonDeviceLinkController
{
    Q_OBJECT
public:
    explicit ZQAmazonRegisterSpeakerController(QObject *parent = nullptr);

protected:
    void loadView() override;
};

class ZQAmazonRegisterSpeakerSettingsPopUpController : public ZQAmazonDeviceLinkController
{
    Q_OBJECT
public:
    explicit ZQAmazonRegisterSpeakerSettingsPopUpController(QObject *parent = nullptr);

    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *closeButtonGetStarted() const { return m_closeButtonGetStarted; }

    // Asks the host to close the pop-up; the pop-up stays until it does.
    void popUpClose();

protected:
    void loadView() override;
    void awakeFromNib() override;

private:
    void changeButtonsTitleColor();
};
