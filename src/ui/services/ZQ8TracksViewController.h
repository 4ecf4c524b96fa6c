#pragma once
// The 8tracks browser: two tabs, Home and Explore, selecting sub-menus 0 and 1. Signed out, the
// 8tracks sign-in screen (or the sign-in cover) fills it. A list goes to the tab of its root-tab
// number n (n - 1 when n > 1: Home 0, Explore 1, and a search, 2, in Explore). With a tab shown,
// update only refocuses it. Presets are re-read on Home after a save or a sign-out.
//
// List errors show no toast. Error 6003 asks once for the top list again (content id "0", 40
// items); the speaker's currentRadioListStatus marks that retry and is cleared when the view loads,
// on every tab change and when the source asks for the upper list; error 58 only clears it.
// A search stack is built on request and never shown. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The two tab stacks: the 8tracks list page at the root; before choosing the page of a list they
// ask for the sub-menus. The page for a list by its first item: stations and anything unnamed the
// 8tracks category page, containers the 8tracks list page, tracks ("audio", "11", "10") the 8tracks
// track table (made by name); on Home an empty list the category page and "Favorite Tracks" of
// tracks the track table with its buy column; on Explore an empty list no page.
class ZQ8TracksStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQ8TracksStackedViewController(const QString &className, const QString &titleKey, bool home,
                                   QObject *parent = nullptr);
    // Home asks for the main list (0, 0); Explore only hides its page until a list comes.
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    bool m_home;
};

class ZQ8TracksHomeStackedViewController : public ZQ8TracksStackedViewController
{
public:
    explicit ZQ8TracksHomeStackedViewController(QObject *parent = nullptr);
};

class ZQ8TracksExploreStackedViewController : public ZQ8TracksStackedViewController
{
public:
    explicit ZQ8TracksExploreStackedViewController(QObject *parent = nullptr);
};

// Results in 8tracks search pages.
class ZQ8TracksSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQ8TracksSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQ8TracksViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kRetryErrorCode = 6003;
    static constexpr int kClearRetryErrorCode = 58;

    explicit ZQ8TracksViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQ8TracksViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    qint64 subMenuForTab(int tab) const override;
    bool asksSubMenusAtLoad() const override { return true; }
    bool keepsTabOnUpdate(int tab) const override { return tab >= 0; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;

    void reloadContentError(const qm::Notification &notification) override;
    using ZQCPMServiceViewController::tabBarController;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    std::shared_ptr<ZQ8TracksHomeStackedViewController> favoritesVC();
    std::shared_ptr<ZQ8TracksExploreStackedViewController> browserVC();
    std::shared_ptr<ZQ8TracksSearchStackedViewController> searchVC();
    bool hasSearchVC() const { return bool(m_searchVC); }

protected:
    void viewDidLoad() override;

private:
    static void setRetryFlag(bool retried);

    std::shared_ptr<ZQ8TracksHomeStackedViewController> m_homeVC;
    std::shared_ptr<ZQ8TracksExploreStackedViewController> m_exploreVC;
    std::shared_ptr<ZQ8TracksSearchStackedViewController> m_searchVC;
};
