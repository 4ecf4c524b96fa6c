#pragma once
// The SiriusXM browser: three tabs, Channel, Recent and Favorites, standing for sub-menus 0, 1 and
// 3 (sub-menu 2 is never picked from a tab); lists of sub-menus 0, 1, 2 and 3 show in tabs 0, 1,
// 1 and 2. Signed out, the SiriusXM sign-in screen (or the sign-in cover) fills it. Its view load
// asks for the sub-menus (sent when the source is set), opening asks again and selects sub-menu 0
// (after the sub-menu answer when the source has none yet). A list from the selected speaker is
// placed by the sub-menu last selected, any other and every error by the root-tab number. The
// Channel tab refreshes the presets. Main thread only.

#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The three tab stacks: a SiriusXM list page as root list and for lists of containers, the
// SiriusXM category page for every other list; an empty list opens no page in Channel and an
// empty category page in the other two. Before choosing, each asks for the sub-menus again.
class ZQSiriusXMStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    using ZQServiceTabStackedViewController::ZQServiceTabStackedViewController;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override { return makeListPage(QString(kZQContentTableView)); }
    // The stack's page for a list of containers (and its root list), from `nibName`.
    virtual std::shared_ptr<ZQCPMItemViewController> makeListPage(const QString &nibName) = 0;
    // Whether an empty list opens an (empty) category page.
    virtual bool pageForEmptyList() const { return true; }
};

class ZQSiriusXMChannelsStackedViewController : public ZQSiriusXMStackedViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMChannelsStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeListPage(const QString &nibName) override;
    bool pageForEmptyList() const override { return false; }
};

class ZQSiriusXMRecentStackedViewController : public ZQSiriusXMStackedViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMRecentStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeListPage(const QString &nibName) override;
};

class ZQSiriusXMFavoritesStackedViewController : public ZQSiriusXMStackedViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMFavoritesStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeListPage(const QString &nibName) override;
};

class ZQSiriusXMViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQSiriusXMViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    // Tabs 0, 1 and 2 select sub-menus 0, 1 and 3.
    qint64 subMenuForTab(int tab) const override;
    int presetsTabIndex() const override { return 0; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    QString registerSpeakerControllerClass() const override;
    void requestFirstList() override;

    std::shared_ptr<ZQSiriusXMChannelsStackedViewController> channelVC();
    std::shared_ptr<ZQSiriusXMRecentStackedViewController> recentVC();
    std::shared_ptr<ZQSiriusXMFavoritesStackedViewController> favoritesVC();

private:
    std::shared_ptr<ZQSiriusXMChannelsStackedViewController> m_channelVC;
    std::shared_ptr<ZQSiriusXMRecentStackedViewController> m_recentVC;
    std::shared_ptr<ZQSiriusXMFavoritesStackedViewController> m_favoritesVC;
};
