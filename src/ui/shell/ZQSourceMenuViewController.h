#pragma once
// The browser area of the main window: shows one browsing controller at a time (a service's root
// controller, this computer's library browser or a media server's browser) and follows the
// source list's choices, the speaker's reports of a changed service and the source list's set of
// controllers. Also runs a service's sign-in window, opened from the services menu, in a modal
// session.
//
// Threads: main thread only. Its observers run synchronously on the posting (main) thread: when
// the set of controllers changes it posts choices that it observes itself, and the order of the
// resulting switches depends on that.

#include "platform/NotificationCenter.h"
#include "ui/services/ZQServiceViewController.h"

#include <QPointer>

#include <memory>
#include <vector>

class ZQSourceListViewController;
class ZQSpeakersManager;

class ZQSourceMenuViewController : public ZQShellComponent, public ZQSignInOutWindowDelegate
{
    Q_OBJECT
public:
    explicit ZQSourceMenuViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQSourceMenuViewController() override;

    std::shared_ptr<ZQSource> selectedSource() const { return m_selectedSource; }
    void setSelectedSource(const std::shared_ptr<ZQSource> &source);
    ZQServiceViewController *activeSourceController() const { return m_activeSourceController.get(); }
    void setActiveSourceController(const std::shared_ptr<ZQServiceViewController> &controller);
    void updateContent();
    std::shared_ptr<ZQServiceViewController> getMyMacControllerObject();
    QWidget *sourceContentPlaceholder() const { return m_placeholder; }

    // The source list whose roots this area shows (set by the main window); without one, every
    // choice makes its own root.
    void setSourceList(ZQSourceListViewController *list);

    ZQShellComponent *loginWindow() const { return m_loginWindow.get(); }
    quint64 modalSession() const { return m_modalSession; }

    // ---- ZQSignInOutWindowDelegate
    void signInOutViewControllerOnClose() override;
    void stopModalSession(ZQSignInOutWindowRole *controller) override;
    void signInOutViewControllerStateChanged(ZQSignInOutWindowRole *controller) override;

private:
    ZQSpeakersManager &speakers() const;
    std::shared_ptr<ZQServiceViewController> devicesControllerOpenedOn(const std::shared_ptr<ZQSource> &server);
    void serviceSelected(const std::shared_ptr<ZQSource> &service);
    void myMacSelected(const std::shared_ptr<ZQSource> &local);
    void deviceSelected(const std::shared_ptr<ZQSource> &server);
    void selectedServiceDidChange();
    void sourceListControllersDidChange(const ZQServiceViewControllers &controllers);
    void showSignInWindow(const std::shared_ptr<ZQSource> &service);
    void endSession();

    const ZQShellClassRegistry &m_classes;
    QPointer<ZQSourceListViewController> m_sourceList;
    QWidget *m_placeholder = nullptr;
    std::shared_ptr<ZQSource> m_selectedSource;
    std::shared_ptr<ZQServiceViewController> m_activeSourceController;
    std::unique_ptr<ZQShellComponent> m_loginWindow;
    quint64 m_modalSession = 0;
    std::vector<qm::ObserverToken> m_tokens;
};
