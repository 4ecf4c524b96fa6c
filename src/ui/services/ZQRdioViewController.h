#pragma once
// The Rdio browser: three tabs, Browse, Your Music and Search. A list goes to the tab its root
// element names (Browse 0, Your Music 1, Search 2; a search answer is always 2), a number outside
// them to no tab; a list browsed for the alarm clock (browse mode "1") is ignored. Picking Browse
// or Your Music selects sub-menu 0 or 1 and the stack asks for its main list (start 0, count 0)
// under the root's overlay; picking Search sends no sub-menu and shows no overlay, the Search stack
// restores its field. Loading the view asks for the sub-menus (sent when the source is set). Signed
// out, the Rdio sign-in screen (or the sign-in cover) fills the root at once; sign-in, sign-out
// and service-information answers for "6" run the gate again. An error of a list or a search
// toasts its message; one for the Search tab selects it with its field enabled and holding the
// search text. A saved preset asks for the presets when Browse is shown.
//
// The Search tab's result pages are ZQRdioSearchItemViewController, made by name (the Browse
// list page stands in until it is registered).
//
// ZQRdioBaseStackedViewController, a stack over the sectioned Rdio list page, is built and placed
// in no tab. No source in the application names this root: the factory gives Rdio's identifier a
// plain source; a source that names it opens it. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

class ZQRdioBrowseStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRdioBrowseStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
};

class ZQRdioMusicStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRdioMusicStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
};

class ZQRdioSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRdioSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

// Choosing it hides its page under its own overlay and asks for nothing; a list shows the page again.
class ZQRdioBaseStackedViewController : public ZQCPMStackedViewController,
                                        public ZQPageSpeakerUpdating,
                                        public ZQCPMStackeViewControllerProtocol
{
    Q_OBJECT
public:
    explicit ZQRdioBaseStackedViewController(QObject *parent = nullptr);

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // None: no page is named for an opened entry.
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;
};

class ZQRdioViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kRdioTabCount = 3;
    static constexpr int kRdioSearchTab = 2;

    explicit ZQRdioViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQRdioViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    bool asksSubMenusAtLoad() const override { return true; }
    bool showsLoaderOnTabChange(ZQItemViewController *page) const override;
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;

    void subscribeNotifications() override;
    void signStatusChanged(const qm::Notification &notification) override;
    void RdioDidSignStatusChanged(const qm::Notification &notification) { signStatusChanged(notification); }
    void reloadContent(const qm::Notification &notification) override;
    void reloadContentError(const qm::Notification &notification) override;

    // The creating accessors.
    std::shared_ptr<ZQRdioBrowseStackedViewController> browserVC();
    std::shared_ptr<ZQRdioMusicStackedViewController> favoritesVC();
    std::shared_ptr<ZQRdioSearchStackedViewController> searchVC();

private:
    std::shared_ptr<ZQRdioMusicStackedViewController> m_homeVC;
    std::shared_ptr<ZQRdioBrowseStackedViewController> m_exploreVC;
    std::shared_ptr<ZQRdioSearchStackedViewController> m_searchVC;
};
