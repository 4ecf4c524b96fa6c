/*
 * Runs the sign-in around one flag, m_pageWanted. requestCPSignIn raises it, sends the command and
 * puts up the loader; deviceInfoRecieved lowers it on a failure, on a finished sign-in or on the
 * answer that carries the page address. The waiting panel and m_signInView take turns as the
 * presented view. A sign-in can also finish through signStatusChanged, which leaves the flag
 * alone, and the delegate is told on both routes.
 */
#include "ui/signin/ZQWispMusicRegisterSpeakerController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

namespace {

const char *const kWispScreenFailure = "The username and password you entered do not match an existing account. "
                                       "Please update your username and password and try again.";

} // namespace

ZQWispMusicRegisterSpeakerController::ZQWispMusicRegisterSpeakerController(QObject *parent)
    : ZQRegisterSpeakerController(wispMember(), parent)
{
    // Made without a parent, so until it is presented this class must delete it. The QPointer
    // becomes null if a parent widget deletes it first, which keeps the destructor from deleting
    // it twice.
    m_waitingScene = new ZQWispWaitingScene;
    // Called from this constructor's body, so virtual calls made inside it reach this class's
    // overrides; from the base constructor they would reach the base versions.
    setup();
}

ZQWispMusicRegisterSpeakerController::~ZQWispMusicRegisterSpeakerController()
{
    // Off view, the waiting panel has no parent to take it.
    if (m_waitingScene && !m_waitingScene->parentWidget())
        delete m_waitingScene.data();
}

const ZQRegisterSpeakerController::Member &ZQWispMusicRegisterSpeakerController::wispMember()
{
    // Built once, on the first call, so the returned reference stays valid after the call. The
    // values are matched to the fields by position, so their order must follow Member's.
    // QT_TRID_NOOP only marks an id for translation; it does not translate here.
    static const Member m{"ZQWispMusicRegisterSpeakerController", ZQSourceNameWispMusic, ZQSourceIDWispMusic,
                          QT_TRID_NOOP("COM_TV_SID_EMAIL_KR_E"), {},
                          {{"signUpButton", QT_TRID_NOOP("COM_BUTTON_SIGN_UP"), "WispSignUp"}},
                          false, nullptr, "Enter your Wisp Music ID and password.", kWispScreenFailure,
                          false, QT_TRID_NOOP("COM_TV_SID_OK"), false, Refusal::Alert, true};
    return m;
}

QPushButton *ZQWispMusicRegisterSpeakerController::signUpButton() const
{
    return qobject_cast<QPushButton *>(outlet(QStringLiteral("signUpButton")));
}

void ZQWispMusicRegisterSpeakerController::subscribe()
{
    ZQRegisterSpeakerController::subscribe();
    // No sender is given; deviceInfoRecieved compares the sender with the selected speaker on each
    // delivery, so a changed selection is followed without observing again.
    observe(kCPMDeviceInfoNotification, nullptr, [this](const qm::Notification &n) { deviceInfoRecieved(n); });
}

void ZQWispMusicRegisterSpeakerController::requestCPSignIn()
{
    // The account is entered on the registration page, not in these fields.
    if (m_signInButton)
        m_signInButton->setEnabled(false);
    // Raised before the command goes out, so an answer can never find it still down.
    m_pageWanted = true;
    if (const auto speaker = ZQServiceViewController::selectedSpeaker())
        speaker->performActionWithTemplateAndParams(kCPMRegisterDevice);
    // The loader keeps the callback, which may outlive this controller; the QPointer then reads
    // null and the callback does nothing.
    QPointer<ZQWispMusicRegisterSpeakerController> self(this);
    ZQLoaderView::showLoaderOnView(view(), [self] { self ? self->speakerDidNotRespond() : void(); });
}

void ZQWispMusicRegisterSpeakerController::deviceInfoRecieved(const qm::Notification &notification)
{
    const auto selected = ZQServiceViewController::selectedSpeaker();
    // The cast to const void gives the start of the complete object, so the addresses match even
    // where the ZQSpeaker part lies at an offset inside it.
    if (!selected || notification.object.get() != dynamic_cast<const void *>(selected.get()))
        return;
    const QVariantMap &info = notification.userInfo;
    if (!info.contains(kZQCPName)) {
        // A failed answer names no service: it is this screen's only while it asked.
        if (!m_pageWanted || !info.contains(kZQResponseErrorCodeKey))
            return;
        m_pageWanted = false;
        ZQLoaderView::removeLoaderFromView(view());
        const QString text = info.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? signinFailedMessage() : text, mainWindowContentView());
        setPresentedView(m_signInView);
        if (m_signInButton)
            m_signInButton->setEnabled(true);
        return;
    }
    if (info.value(kZQCPName).toString() != QString(ZQSourceNameWispMusic))
        return;
    // Tested before m_pageWanted, because this report normally comes after the page opened. A
    // press raises the flag, the address lowers it, and the later "1" must still finish the
    // sign-in.
    if (info.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        m_pageWanted = false;
        ZQLoaderView::removeLoaderFromView(view());
        ZQSpeakerAction::startActionWithTemplate(kCPMGetCpInfo, {QString(ZQSourceNameWispMusic)}, selected);
        if (m_signInButton)
            m_signInButton->setEnabled(true);
        tellDelegateDidSignIn();
        setPresentedView(m_signInView);
        return;
    }
    // One page per Sign In press.
    if (!m_pageWanted)
        return;
    m_pageWanted = false;
    ZQLoaderView::removeLoaderFromView(view());
    if (m_signInButton)
        m_signInButton->setEnabled(true);
    const QString address = info.value(kRegistrationURLTagName).toString();
    // A false result covers a missing or refused address as well as a browser that did not open.
    // The sign-in view then returns with its button already enabled, so the user can press again.
    if (ZQWispRegistrationPage::open(address)) {
        m_waitingScene->setAddress(address);
        setPresentedView(m_waitingScene);
    } else {
        setPresentedView(m_signInView);
    }
}

void ZQWispMusicRegisterSpeakerController::signStatusChanged(const qm::Notification &notification)
{
    if (notification.name != kCPMSignInStatusNotification
        || notification.userInfo.value(kZQCPIdentifier).toString() != QString(ZQSourceIDWispMusic))
        return;
    ZQLoaderView::removeLoaderFromView(view());
    if (m_signInButton)
        m_signInButton->setEnabled(true);
    // The presence of the error key decides, not its value; an empty message is replaced by the
    // general one.
    if (notification.userInfo.contains(kZQResponseErrorCodeKey)) {
        const QString text = notification.userInfo.value(kZQResponseErrorMessageKey).toString();
        showRefusal(text.isEmpty() ? signinFailedMessage() : text);
        return;
    }
    // The fields hold nothing of the account: no user name is taken from them.
    tellDelegateDidSignIn();
}
