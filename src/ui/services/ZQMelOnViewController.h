#pragma once
// The MelOn browser: four tabs, latest music, MelOn chart, MelOn DJ and my music, titled by their
// Korean keys, tab i selecting sub-menu i. Signed out, the MelOn sign-in screen (or the sign-in
// cover) fills it with its user-name and password fields emptied. A list goes to the tab of its
// number n (n - 1 when n > 3, so a search, 4, lands in my music); a number with no tab leaves the
// selected tab, which receives the list. An error selects the tab of the failed list and asks for
// nothing again. Signed in, update only refocuses whichever tab is shown. A tab change puts no
// overlay on the root: the stacks show their own. A search stack is built but no tab holds it.
// Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"


// The base of the MelOn tab stacks, made from "ZQEmptyView": choosing the tab sends nothing of its
// own (the root's sub-menu selection fills it), hides the top page and covers the stack until the
// list arrives. The page for a list: a track table (made by name) for the named charts and lists of
// tracks, else the MelOn category page; before choosing it asks for the sub-menus again.
class ZQMelonBaseStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    // The category names whose lists open the generic track table, whatever their items.
    static const QStringList &trackListNames();

    ZQMelonBaseStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);

    // The interface file the stack was made from.
    QString nibName() const { return m_nibName; }
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // The base rule; the list must not be empty (the members decide that case).
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
    // A track table of `className` from "ZQSubContentTableView" (the category page until registered).
    std::shared_ptr<ZQCPMItemViewController> subListTracks(const QString &className);

private:
    std::shared_ptr<ZQCPMItemViewController> m_rootPage;
    QString m_nibName;
};

// Latest music: an empty list or one of tracks ("1") opens the generic track table; being chosen
// also asks for the main list's first 40 items.
class ZQMelOnLatestMusicStackedViewController : public ZQMelonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMelOnLatestMusicStackedViewController(QObject *parent = nullptr);
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;
};

// The chart and DJ tabs: an empty list opens the generic track table.
class ZQMelonChartStackedViewController : public ZQMelonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMelonChartStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;
};

class ZQDJMelonsStackedViewController : public ZQMelonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQDJMelonsStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;
};

// My music: an empty list or one of tracks ("1") opens the MelOn track table.
class ZQMelonMyMusicStackedViewController : public ZQMelonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMelonMyMusicStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;
};

// Built as the search-stack pattern says, titled "검색", its results in MelOn search pages; nothing
// shows it.
class ZQMelOnSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMelOnSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQMelOnViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kMelOnTabCount = 4;

    explicit ZQMelOnViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQMelOnViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    bool showsLoaderOnTabChange(ZQItemViewController *) const override { return false; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    bool keepsTabOnUpdate(int tab) const override { return tab >= 0; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;
    bool emptiesSignInFieldsOnUpdate() const override { return true; }
    using ZQCPMServiceViewController::tabBarController;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    // The creating accessors.
    std::shared_ptr<ZQMelOnLatestMusicStackedViewController> letestMusicVC();
    std::shared_ptr<ZQMelonChartStackedViewController> melonChartVC();
    std::shared_ptr<ZQDJMelonsStackedViewController> djMelonsVC();
    std::shared_ptr<ZQMelonMyMusicStackedViewController> myMusicVC();
    std::shared_ptr<ZQMelOnSearchStackedViewController> searchVC();
    bool hasSearchVC() const { return bool(m_searchVC); }

private:
    std::shared_ptr<ZQMelOnLatestMusicStackedViewController> m_letestMusicVC;
    std::shared_ptr<ZQMelonChartStackedViewController> m_melonChartVC;
    std::shared_ptr<ZQDJMelonsStackedViewController> m_djMelonsVC;
    std::shared_ptr<ZQMelonMyMusicStackedViewController> m_myMusicVC;
    std::shared_ptr<ZQMelOnSearchStackedViewController> m_searchVC;
};
