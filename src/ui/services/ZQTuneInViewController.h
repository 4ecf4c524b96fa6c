#pragma once
// The TuneIn browser: the root that fills the browsing area when the user chooses TuneIn. Two
// tabs, the speaker's presets ("Following") and the service's menu tree ("Browse"), plus a search
// stack kept beside them and never shown. No sign-in gate: it opens on the presets at once.
//
// Tab 0 is the class registered as "ZQTuneInFavoritesStackedViewController" (the presets and
// favourites grids); a root made without the class table makes that class itself.
// Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/ZQTuneInBaseItemViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"

// The Browse tab.
class ZQTuneInBrowserStackedViewController : public ZQCPMStackedViewController,
                                             public ZQPageSpeakerUpdating,
                                             public ZQCPMStackeViewControllerProtocol
{
    Q_OBJECT
public:
    explicit ZQTuneInBrowserStackedViewController(QObject *parent = nullptr);

    void didSelectItemViewController() override;
    // The TuneIn root menu (start 0, count 0, browse mode "0"); the top page hides until the list.
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // Always a new sub-list page.
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    void loadView() override;
    // Play, Add to playlist and Add to queue for the ticked stations; no search here.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
};

// The search stack: results of the query in TuneIn search pages, the query highlighted.
class ZQTuneInSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQTuneInSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQTuneInViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    explicit ZQTuneInViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQTuneInViewController() override;

    using ZQServiceViewController::tabBarController;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    qint64 subMenuForTab(int) const override { return -1; }
    int presetsTabIndex() const override { return 0; }

    Page favoritesVC();
    std::shared_ptr<ZQTuneInBrowserStackedViewController> browserVC();
    // Made at the first tab change; never given to the tab bar.
    std::shared_ptr<ZQTuneInSearchStackedViewController> searchVC();
    bool hasSearchVC() const { return bool(m_searchVC); }

    void signStatusChanged(const qm::Notification &notification) override;
    void reloadPresets(const qm::Notification &notification) override;
    void reloadPresetsError(const qm::Notification &notification) override;
    // The list and search-list handler (reloadTuneInData).
    void reloadContent(const qm::Notification &notification) override;
    void serviceDidLoad() override;
    void update() override {}
    void didSavePreset(const qm::Notification &notification) override;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;
    void updateBrowseData();

private:
    Page m_favoritesVC;
    std::shared_ptr<ZQTuneInBrowserStackedViewController> m_browserVC;
    std::shared_ptr<ZQTuneInSearchStackedViewController> m_searchVC;
};
