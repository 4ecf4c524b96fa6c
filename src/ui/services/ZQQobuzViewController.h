#pragma once
// The Qobuz browser: four tabs, Discover, Playlists, Favorites and Purchases, selecting sub-menus
// 0, 1, 3 and 4 (sub-menu 2 has no tab). Signed out, the Qobuz sign-in screen (or the sign-in
// cover) fills it. A list goes to the tab of its root-tab number r (r for 0 and 1, else r - 1),
// so every search result lands in Purchases; an error selects the tab of the failed list and asks
// for nothing again. Presets are re-read on Discover after a save or a sign-out. A search stack
// is built but no tab holds it. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

// The four tab stacks, alike but for their class name, title and which track table a list of
// tracks opens: a list of containers opens the base page, a list of tracks ("audio", "1", "10",
// "11") the Qobuz track table (made by name, with the tab's interface file; until registered
// the base page stands in), any other list the category page, an empty list no page. Before
// choosing, the stack asks for the sub-menus again.
class ZQQobuzStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    // Which column of the page table the stack follows.
    enum class Kind { Discover, Playlists, Library };

    ZQQobuzStackedViewController(const QString &className, const QString &titleKey, Kind kind,
                                 QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

    // The interface file of the track table for a first item of `type` on a stack of `kind`.
    static QString trackTableNibName(Kind kind, const QString &type);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    Kind m_kind;
};

#define QM_QOBUZ_STACK(Class, title, kind)                                                                \
    class Class : public ZQQobuzStackedViewController                                                     \
    {                                                                                                     \
    public:                                                                                               \
        explicit Class(QObject *parent = nullptr)                                                         \
            : ZQQobuzStackedViewController(QStringLiteral(#Class), QStringLiteral(title), kind, parent) \
        {                                                                                                 \
        }                                                                                                 \
    };

QM_QOBUZ_STACK(ZQQobuzRecommendationStackedViewController, "Discover", Kind::Discover)
QM_QOBUZ_STACK(ZQQobuzPlaylistsStackedViewController, "Playlists", Kind::Playlists)
QM_QOBUZ_STACK(ZQQobuzFavoritesStackedViewController, "Favorites", Kind::Library)
QM_QOBUZ_STACK(ZQQobuzPurchasesStackedViewController, "Purchases", Kind::Library)
#undef QM_QOBUZ_STACK

// Built as the search-stack pattern says; nothing shows it.
class ZQQobuzSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQQobuzSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQQobuzViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    // The tabs and the sub-menu each selects.
    static constexpr int kQobuzTabCount = 4;

    explicit ZQQobuzViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQQobuzViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    int presetsTabIndex() const override { return 0; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    QString registerSpeakerControllerClass() const override;
    void reloadContentError(const qm::Notification &notification) override;
    // The tab of a failed list: the failure's root-tab number counts the tabs themselves (the
    // search failure, 4, is Purchases'); -1 for none.
    static int tabIndexForFailureNumber(qint64 number);

    // The creating accessors.
    std::shared_ptr<ZQQobuzRecommendationStackedViewController> recommendationVC();
    std::shared_ptr<ZQQobuzPlaylistsStackedViewController> playlistVC();
    std::shared_ptr<ZQQobuzFavoritesStackedViewController> favoritesVC();
    std::shared_ptr<ZQQobuzPurchasesStackedViewController> purchaseVC();
    std::shared_ptr<ZQQobuzSearchStackedViewController> searchVC();
    // What is stored; they never create.
    std::shared_ptr<ZQQobuzPlaylistsStackedViewController> playlistsVC() const { return m_playlistsVC; }
    std::shared_ptr<ZQQobuzPurchasesStackedViewController> purchasesVC() const { return m_purchasesVC; }
    bool hasSearchVC() const { return bool(m_searchVC); }

private:
    std::shared_ptr<ZQQobuzRecommendationStackedViewController> m_recommendationVC;
    std::shared_ptr<ZQQobuzPlaylistsStackedViewController> m_playlistsVC;
    std::shared_ptr<ZQQobuzFavoritesStackedViewController> m_favoritesVC;
    std::shared_ptr<ZQQobuzPurchasesStackedViewController> m_purchasesVC;
    std::shared_ptr<ZQQobuzSearchStackedViewController> m_searchVC;
};
