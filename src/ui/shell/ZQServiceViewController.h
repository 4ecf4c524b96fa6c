#pragma once
// The least of the browsing controllers that the source list and the browser area hold: a shell
// component that shows one content source (a service's root controller, this computer's library
// browser, a media server's browser). The browsers themselves come with their own parts and are
// made by the class name a source gives (ZQSource::rootControllerClass) from the shell's closed
// registry: a name nobody registered (or a class that is no browsing controller) gives none.
//
// Threads: main thread only.

#include "ui/shell/ZQShellComponents.h"

#include <memory>

class ZQSource;
class ZQSpeaker;

class ZQServiceViewController : public ZQShellComponent
{
    Q_OBJECT
public:
    using ZQShellComponent::ZQShellComponent;

    std::shared_ptr<ZQSource> source() const { return m_source; }
    virtual void setSource(const std::shared_ptr<ZQSource> &source) { m_source = source; }

    // Before the controller is shown for a new choice (it shows its busy overlay).
    virtual void serviceWillLoad() {}
    // The browser area refreshes the controller on show.
    virtual void serviceDidLoad() {}
    // The media-server browser: opens that server's folders.
    virtual void jumpFromDeviceListTofolderStructure(const std::shared_ptr<ZQSource> &source) { Q_UNUSED(source); }

    // A new controller of `className` from `registry`; null for a name without a browsing
    // controller. The source is set when one is given.
    static std::shared_ptr<ZQServiceViewController> controllerNamed(const ZQShellClassRegistry &registry,
                                                                    const QString &className,
                                                                    const std::shared_ptr<ZQSource> &source = nullptr);
    // The root controller of `source`, by its rootControllerClass; null for none.
    static std::shared_ptr<ZQServiceViewController> viewControllerForSource(const ZQShellClassRegistry &registry,
                                                                            const std::shared_ptr<ZQSource> &source);

private:
    std::shared_ptr<ZQSource> m_source;
};

using ZQServiceViewControllers = QList<std::shared_ptr<ZQServiceViewController>>;

// The sign-in window of a service (ZQSignInOutWindowController, made by name), as the browser
// area drives it.
class ZQSignInOutWindowRole;

class ZQSignInOutWindowDelegate
{
public:
    virtual ~ZQSignInOutWindowDelegate() = default;
    // The window closed.
    virtual void signInOutViewControllerOnClose() = 0;
    // The user asked to sign out: the confirmation runs modally in place of the window's session.
    virtual void stopModalSession(ZQSignInOutWindowRole *controller) = 0;
    virtual void signInOutViewControllerStateChanged(ZQSignInOutWindowRole *controller) = 0;
};

class ZQSignInOutWindowRole
{
public:
    virtual ~ZQSignInOutWindowRole() = default;
    // controllerForSource: the service and the speaker it signs in.
    virtual void setSourceAndSpeaker(const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // Not owned; reset before the delegate goes.
    virtual void setDelegate(ZQSignInOutWindowDelegate *delegate) = 0;
    // Prepares the sign-out confirmation; minipopupwindowobj is its window.
    virtual void drawMiniPopup() = 0;
    virtual QWidget *minipopupwindowobj() = 0;
};

namespace ZQShellClassNames {
inline constexpr const char *kMyMacViewController = "ZQMyMacViewController";
inline constexpr const char *kDevicesViewController = "ZQDevicesViewController";
inline constexpr const char *kSignInOutWindow = "ZQSignInOutWindowController";
} // namespace ZQShellClassNames
