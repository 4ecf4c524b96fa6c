#pragma once
// The Wisp browser: four tabs, Stations, My Stations, Favorites and History, tab i standing for
// sub-menu i, and no sign-in gate (the tabs stay whatever the signed-in state). Loading asks for
// the sub-menus; opening asks again and reads the first 40 items of the current list. A list
// from the selected speaker goes to the tab of the sub-menu last selected, any other (and every
// error) by its root-tab number. Add-to-library and removed-from-library answers toast "Added to
// My Stations." or "Removed from My Stations." by their station status and re-show the list.
// Every sign-in, sign-out and service-information answer of the speaker, whatever the service,
// runs update and, on Stations, re-reads the presets. A Customize Dial stack is built but no tab
// holds it. Main thread only.

#include "ui/services/ZQServiceStationsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
// The track tables' interface-file names.
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

// ---- list pages

// The station list page: the rows of the Wisp favourites page, selectable, "Play Station".
class ZQWIspMusicBaseItemViewController : public ZQServiceStationsItemViewController
{
    Q_OBJECT
public:
    explicit ZQWIspMusicBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
};

// The History page: the station rows, none of them selectable, so it shows the history without
// acting on it.
class ZQWIspMusicHistoryBaseItemViewController : public ZQWIspMusicBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQWIspMusicHistoryBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    bool refusesRow(int row) const override;
};

// The family's category page.
class ZQWispMusicCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQWispMusicCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
};

// ---- stacks

// The five stacks, alike but for their class, title and root page: a "radio" list (and any type
// not named here) opens the category page, a list of containers the stack's own root page class,
// a list of tracks ("audio", "11", "10") the Wisp track table (made by name; until registered the
// station list page stands in), an empty list no page. Before choosing, it asks for the sub-menus.
class ZQWispMusicStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    using PageMaker = std::shared_ptr<ZQCPMItemViewController> (*)(const QString &nibName);
    ZQWispMusicStackedViewController(const QString &className, const QString &titleKey, PageMaker rootPage,
                                     QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    PageMaker m_rootPage;
};

template<class P>
std::shared_ptr<ZQCPMItemViewController> zqWispMusicPage(const QString &nibName)
{
    return std::make_shared<P>(nibName);
}

#define QM_WISP_STACK(Class, title, Page)                                                                 \
    class Class : public ZQWispMusicStackedViewController                                                 \
    {                                                                                                     \
    public:                                                                                               \
        explicit Class(QObject *parent = nullptr)                                                         \
            : ZQWispMusicStackedViewController(QStringLiteral(#Class), QStringLiteral(title),             \
                                               &zqWispMusicPage<Page>, parent)                            \
        {                                                                                                 \
        }                                                                                                 \
    };

QM_WISP_STACK(ZQWIspMusicStationsStackedViewController, "Stations", ZQWIspMusicBaseItemViewController)
QM_WISP_STACK(ZQWIspMusicMyStationsStackedViewController, "My Stations", ZQWIspMusicMyStationsBaseItemViewController)
QM_WISP_STACK(ZQWIspMusicFavoritesStackedViewController, "Favorites", ZQWIspMusicFavoritesBaseItemViewController)
QM_WISP_STACK(ZQWIspMusicHistoryStackedViewController, "History", ZQWIspMusicHistoryBaseItemViewController)
QM_WISP_STACK(ZQWispMusicCustomizeDialStackedViewController, "Customize Dial", ZQWIspMusicBaseItemViewController)
#undef QM_WISP_STACK

// ---- root

class ZQWispMusicViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kWispTabCount = 4;

    explicit ZQWispMusicViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQWispMusicViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    int presetsTabIndex() const override { return 0; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    // Until the tab's list arrives, toasts and now-playing changes stay with the tab shown before.
    bool recordsStackOnTabChange() const override { return false; }

    void subscribeNotifications() override;
    void reloadContent(const qm::Notification &notification) override;
    // Sign-in, sign-out and service-information answers alike.
    void signStatusChanged(const qm::Notification &notification) override;
    void WispMusicDidSignStatusChanged(const qm::Notification &notification) { signStatusChanged(notification); }

    std::shared_ptr<ZQWIspMusicStationsStackedViewController> stationsVC();
    std::shared_ptr<ZQWIspMusicMyStationsStackedViewController> myStationsVC();
    std::shared_ptr<ZQWIspMusicFavoritesStackedViewController> favoritesVC();
    std::shared_ptr<ZQWIspMusicHistoryStackedViewController> historyVC();
    std::shared_ptr<ZQWispMusicCustomizeDialStackedViewController> customizeDialVC();

private:
    std::shared_ptr<ZQWIspMusicStationsStackedViewController> m_stationsVC;
    std::shared_ptr<ZQWIspMusicMyStationsStackedViewController> m_myStationsVC;
    std::shared_ptr<ZQWIspMusicFavoritesStackedViewController> m_favoritesVC;
    std::shared_ptr<ZQWIspMusicHistoryStackedViewController> m_historyVC;
    std::shared_ptr<ZQWispMusicCustomizeDialStackedViewController> m_customizeDialVC;
};
