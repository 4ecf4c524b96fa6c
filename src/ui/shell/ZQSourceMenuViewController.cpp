/*
 * Shows the browser for the chosen source inside one placeholder widget and runs the modal sign-in
 * window for services. Notifications posted for source list choices enter through the handlers set
 * up in the constructor. Those usually go through setSelectedSource, which finds a controller and
 * gives it serviceWillLoad, then through setActiveSourceController, which swaps the views, and end
 * in updateContent, which gives the active controller serviceDidLoad. The selected source and the
 * active controller are separate state: the controller can be replaced while the source stays. The
 * sign-in part keeps one window and one modal session, and a session is ended before its window is
 * replaced.
 */
#include "ui/shell/ZQSourceMenuViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/signin/ZQSignInOutWindowController.h"

#include <QApplication>

namespace {

// Formats an address as lowercase hexadecimal for the log, so address 255 gives "0xff" and a null
// pointer gives "0x0".
QString describe(const void *object)
{
    return QStringLiteral("0x%1").arg(quintptr(object), 0, 16);
}

// Compares by identity, not by name. The null tests matter because two null pointers compare
// equal, and a missing source would otherwise count as the local library.
bool isLocal(const std::shared_ptr<ZQSource> &source)
{
    const auto local = ZQLocalSourceLink::localSource();
    return source && local && source == local;
}

} // namespace

// A null registry falls back to the shared one. The placeholder is this component's view for its
// whole life; only the controller view inside it changes.
ZQSourceMenuViewController::ZQSourceMenuViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQShellComponent(parent), m_classes(classes ? *classes : sharedShellClassRegistry())
{
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("sourceContentPlaceholder"));
    setView(m_placeholder);
    qm::ui::fillLayout(m_placeholder);

    auto &center = qm::NotificationCenter::defaultCenter();
    // The handlers capture this, so their tokens are kept in m_tokens and dropped first in the
    // destructor.
    auto observe = [&](const QString &name, std::function<void(const qm::Notification &)> handler) {
        m_tokens.push_back(center.addObserver(name, nullptr, nullptr, std::move(handler)));
    };
    observe(kCPSelectedFromSourceList, [this](const qm::Notification &n) { serviceSelected(n.objectAs<ZQSource>()); });
    observe(kMyMacSelectedFromSourceList, [this](const qm::Notification &n) { myMacSelected(n.objectAs<ZQSource>()); });
    observe(kDeviceSelectedFromSourceList, [this](const qm::Notification &n) { deviceSelected(n.objectAs<ZQSource>()); });
    observe(kCPChangeContentUpdateFromSourceList, [this](const qm::Notification &) { selectedServiceDidChange(); });
    // A notification without a list is handled as an empty list, which can match no controller.
    observe(kSourceListViewControllerUpdateNotification, [this](const qm::Notification &n) {
        const auto controllers = n.objectAs<ZQServiceViewControllers>();
        sourceListControllersDidChange(controllers ? *controllers : ZQServiceViewControllers());
    });
    observe(kZQServicesMenuSettingsNotification, [this](const qm::Notification &n) { showSignInWindow(n.objectAs<ZQSource>()); });
}

ZQSourceMenuViewController::~ZQSourceMenuViewController()
{
    // Observers go first so that no notification reaches a half-destroyed object. The window's
    // delegate is cleared before the window is deleted, so it cannot call back here while it goes.
    m_tokens.clear();
    endSession();
    if (auto *role = dynamic_cast<ZQSignInOutWindowRole *>(m_loginWindow.get()))
        role->setDelegate(nullptr);
    m_loginWindow.reset();
    // The active controller's view sits in the placeholder: give it back before the placeholder goes.
    if (m_activeSourceController && m_activeSourceController->view())
        m_activeSourceController->view()->setParent(nullptr);
}

void ZQSourceMenuViewController::setSourceList(ZQSourceListViewController *list)
{
    m_sourceList = list;
}

// Prefers the installed speaker directory when it is a ZQSpeakersManager; with none installed, or
// another type, the manager's own shared instance is used.
ZQSpeakersManager &ZQSourceMenuViewController::speakers() const
{
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

// Makes the source current and prepares its controller, but does not finish the load: callers
// follow with updateContent, directly or through devicesControllerOpenedOn.
void ZQSourceMenuViewController::setSelectedSource(const std::shared_ptr<ZQSource> &source)
{
    // Returning here also skips serviceWillLoad. Since the stored source is cleared, a further
    // call with the same source takes the full path again.
    if (source && source == m_selectedSource) {
        // The same choice again: the shown controller stays and is only refreshed by the caller.
        m_selectedSource.reset();
        return;
    }
    m_selectedSource = source;
    if (source) {
        // The source list's root when it keeps one: a second root would observe and ask beside it.
        auto controller = m_sourceList ? m_sourceList->rootForSource(source)
                                       : ZQServiceViewController::viewControllerForSource(m_classes, source);
        // When no controller can be found for the source, the one on screen stays active.
        if (controller)
            setActiveSourceController(controller);
    } else {
        setActiveSourceController(nullptr);
    }
    // Keyboard focus is taken from whatever widget holds it before the controller is told that
    // loading starts. With a null source there is no active controller by now, so focus is left
    // alone.
    if (m_activeSourceController) {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        m_activeSourceController->serviceWillLoad();
    }
}

// Swaps the shown controller; null empties the placeholder. Passing the active controller again
// does nothing, so it is not put to sleep and woken for no reason.
void ZQSourceMenuViewController::setActiveSourceController(const std::shared_ptr<ZQServiceViewController> &controller)
{
    if (controller == m_activeSourceController)
        return;
    if (m_activeSourceController) {
        // A root the source list keeps goes to sleep while it is not shown.
        m_activeSourceController->setLive(false);
        // The view is detached from the placeholder because a Qt parent deletes its children,
        // while this view belongs to its controller and may be shown again.
        if (QWidget *old = m_activeSourceController->view()) {
            old->hide();
            old->setParent(nullptr);
        }
    }
    m_activeSourceController = controller;
    // The controller is woken before its view is used, since a dormant root has no loaded view
    // yet.
    if (controller)
        controller->setLive(true);
    if (controller && controller->view()) {
        qm::ui::fill(m_placeholder, controller->view());
        controller->view()->show();
    }
}

void ZQSourceMenuViewController::updateContent()
{
    if (m_activeSourceController)
        m_activeSourceController->serviceDidLoad();
}

std::shared_ptr<ZQServiceViewController> ZQSourceMenuViewController::getMyMacControllerObject()
{
    return ZQServiceViewController::controllerNamed(m_classes, QString::fromLatin1(ZQShellClassNames::kMyMacViewController),
                                                    ZQLocalSourceLink::localSource());
}

// Opens the devices browser directly on one server. The load is completed by updateContent before
// the jump into the folder structure. Without a controller the previous one stays active and is
// refreshed, and null is returned.
std::shared_ptr<ZQServiceViewController> ZQSourceMenuViewController::devicesControllerOpenedOn(const std::shared_ptr<ZQSource> &server)
{
    auto controller = ZQServiceViewController::controllerNamed(
        m_classes, QString::fromLatin1(ZQShellClassNames::kDevicesViewController), server);
    if (controller)
        setActiveSourceController(controller);
    updateContent();
    if (controller)
        controller->jumpFromDeviceListTofolderStructure(server);
    return controller;
}

void ZQSourceMenuViewController::serviceSelected(const std::shared_ptr<ZQSource> &service)
{
    setSelectedSource(service);
    qm::log(QStringLiteral(" self.selectedSource=%1").arg(m_selectedSource ? m_selectedSource->name() : QStringLiteral("(null)")));
    updateContent();
}

// setSelectedSource may activate a different controller for the local source, so the library
// browser is put in its place before the content is updated.
void ZQSourceMenuViewController::myMacSelected(const std::shared_ptr<ZQSource> &local)
{
    setSelectedSource(local);
    if (auto controller = getMyMacControllerObject())
        setActiveSourceController(controller);
    updateContent();
}

// No updateContent is needed here because devicesControllerOpenedOn does it.
void ZQSourceMenuViewController::deviceSelected(const std::shared_ptr<ZQSource> &server)
{
    setSelectedSource(server);
    devicesControllerOpenedOn(server);
}

// Follows a change of the speaker's content source, except while the user is browsing the local
// library or the devices list, which must not be pulled away.
void ZQSourceMenuViewController::selectedServiceDidChange()
{
    if (isLocal(m_selectedSource) || std::dynamic_pointer_cast<ZQDevicesSource>(m_selectedSource))
        return;
    const auto speaker = speakers().selectedZQSpeaker();
    const auto speakerSource = speaker ? speaker->selectedContentSource() : nullptr;
    // A selected media server is kept and only refreshed. The inequality test also keeps
    // setSelectedSource out of its repeated-choice branch. Without a speaker the source is null,
    // so a selected service is cleared along with its controller.
    if (speakerSource != m_selectedSource && !std::dynamic_pointer_cast<ZQDMSSource>(m_selectedSource))
        setSelectedSource(speakerSource);
    updateContent();
}

// Picks a controller again when the list has replaced its set. If the active one is still in the
// new set nothing changes, so browsing is not interrupted.
void ZQSourceMenuViewController::sourceListControllersDidChange(const ZQServiceViewControllers &controllers)
{
    if (m_activeSourceController && controllers.contains(m_activeSourceController))
        return;
    const auto speaker = speakers().selectedZQSpeaker();
    const auto speakerSource = speaker ? speaker->selectedContentSource() : nullptr;
    std::shared_ptr<ZQServiceViewController> taken;
    if (std::dynamic_pointer_cast<ZQCPMSource>(speakerSource)) {
        // Matching is by name because the listed source need not be the same object as the
        // speaker's. For example, if the speaker plays a service that is not among the new
        // controllers, the loop finds nothing and the library browser is taken.
        for (const auto &controller : controllers)
            if (controller && controller->source() && controller->source()->name() == speakerSource->name()) {
                // Only the command is sent; connectSpeakerToSource would also announce the choice,
                // and this class observes that announcement.
                ZQSourceListViewController::sendSelectCommand(speaker, controller->source());
                taken = controller;
                break;
            }
        if (!taken)
            taken = getMyMacControllerObject();
    } else if (std::dynamic_pointer_cast<ZQDMSSource>(speakerSource)) {
        setSelectedSource(speakerSource);
        taken = devicesControllerOpenedOn(speakerSource);
        qm::NotificationCenter::defaultCenter().post(kDeviceSelectedFromSourceList, m_selectedSource);
    } else {
        taken = getMyMacControllerObject();
    }
    setActiveSourceController(taken);
    const bool libraryBrowser = taken && taken->className() == QLatin1String(ZQShellClassNames::kMyMacViewController);
    // When the library browser was the fallback, the speaker's selection is moved to the local
    // source too and announced, so that selection and browser agree. This is skipped without a
    // speaker or when the local source is already selected.
    if (libraryBrowser && speaker && !isLocal(speakerSource)) {
        const auto local = ZQLocalSourceLink::localSource();
        speaker->setSelectedContentSource(local);
        qm::NotificationCenter::defaultCenter().post(kMyMacSelectedFromSourceList, local);
    }
    qm::log(QStringLiteral("self.activeSourceController=%1").arg(describe(m_activeSourceController.get())));
    updateContent();
}

// ---- the sign-in window

void ZQSourceMenuViewController::showSignInWindow(const std::shared_ptr<ZQSource> &service)
{
    // Only services have a sign-in window; any other source, or null, is ignored.
    if (!std::dynamic_pointer_cast<ZQCPMSource>(service))
        return;
    // The service's own class; none for a service without a window (logged there).
    auto window = ZQSignInOutWindowController::controllerForSource(m_classes, service, speakers().selectedZQSpeaker());
    // The role is checked before the current window is touched, so a service without a window
    // leaves an open one as it is. The raw pointer stays valid after the move below, which
    // transfers ownership without moving the object.
    auto *role = dynamic_cast<ZQSignInOutWindowRole *>(window.get());
    if (!role) {
        qm::log("No sign-in window class: the services menu opens nothing");
        return;
    }
    if (auto *old = dynamic_cast<ZQSignInOutWindowRole *>(m_loginWindow.get()))
        old->setDelegate(nullptr);
    // The old session must end while its window still exists, because the next assignment destroys
    // that window.
    endSession();
    m_loginWindow = std::move(window);
    role->setDelegate(this);
    if (QWidget *w = m_loginWindow->view()) {
        // The sign-in window does not keep the application running.
        w->setAttribute(Qt::WA_QuitOnClose, false);
        m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(w);
    }
}

void ZQSourceMenuViewController::endSession()
{
    // Zero means no session, so calling this repeatedly is harmless.
    if (m_modalSession) {
        qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
        m_modalSession = 0;
    }
}

void ZQSourceMenuViewController::signInOutViewControllerOnClose()
{
    // A QPointer, because closing may delete the widget; it then reads null instead of dangling in
    // the stopModalFor call at the end.
    QPointer<QWidget> login = m_loginWindow ? m_loginWindow->view() : nullptr;
    if (m_loginWindow) {
        if (QWidget *w = m_loginWindow->view())
            w->close();
        if (auto *role = dynamic_cast<ZQSignInOutWindowRole *>(m_loginWindow.get()))
            role->setDelegate(nullptr);
        // The window may be closing from its own call: let it finish first.
        m_loginWindow.release()->deleteLater();
    }
    endSession();
    qm::ui::ModalRunner::instance().stopModalFor(login);
}

void ZQSourceMenuViewController::stopModalSession(ZQSignInOutWindowRole *controller)
{
    // The window's session is suspended while the popup runs. It has to end first, since the new
    // session started below overwrites the stored handle.
    endSession();
    if (controller) {
        controller->drawMiniPopup();
        if (QWidget *popup = controller->minipopupwindowobj()) {
            qm::ui::ModalRunner::instance().runModal(popup);
            // Its answer ended its run; nothing else is asked to end.
            qm::ui::ModalRunner::instance().stopModalFor(popup);
        }
    }
    // Tested after the popup is done: signInOutViewControllerOnClose leaves m_loginWindow null,
    // and a window closed meanwhile must not get a new session.
    if (m_loginWindow && m_loginWindow->view())
        m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(m_loginWindow->view());
}

void ZQSourceMenuViewController::signInOutViewControllerStateChanged(ZQSignInOutWindowRole *controller)
{
    // The controller is owned through m_loginWindow, so the notification only lends it; observers
    // must not keep it beyond the window's life.
    qm::NotificationCenter::defaultCenter().post(ksignInOutViewControllerStateChangedNotificationForSourceList,
                                                 qm::unowned(controller));
}
