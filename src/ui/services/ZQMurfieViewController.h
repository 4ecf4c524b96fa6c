#pragma once
// The Murfie browser: two tabs, Artist and Albums, each matched by its name (identificator) to the
// speaker's sub-menu of that name. Signed out, the Murfie sign-in screen (or the sign-in cover)
// fills it. A list from the selected speaker goes to the tab of the source's selected sub-menu,
// one from another speaker (and every error) to the tab of its root-tab number; neither number
// is adjusted.
//
// A tab change clears the source's search text and selects the tab's sub-menu under the busy
// overlay; with no sub-menu of the tab's name it sends nothing and shows no overlay. It tells the
// stack nothing: the list comes back through the list notification. update re-reads the current
// list while Artist (or no tab) is shown, else only refocuses. An error for the search (root-tab
// number 2) makes the shown stack re-read once; errors toast. A preset error first returns to
// Artist and re-shows its list, unless it is of a presets list type other than 0 while another
// tab is shown. The Artist tab is the presets tab.
//
// As the speaker names them, the tab is "Artist" while a failed Artist list reports the root
// "Artists": a sub-menu named "Artists" matches no tab. A search stack is built on request and
// never shown. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The two tab stacks: the Murfie home page at the root; before choosing the page of a list they
// ask for the sub-menus. The page for a list by its first item: stations and anything unnamed the
// Murfie category page, containers the Murfie list page, tracks ("audio", "11", "10") the Murfie
// track table (made by name); an empty list no page.
class ZQMurfieStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQMurfieStackedViewController(const QString &className, const QString &titleKey, const QString &identificator,
                                  bool artist, QObject *parent = nullptr);
    // The name of the sub-menu the tab shows.
    QString identificator() const { return m_identificator; }
    // Artist asks for the main list (0, 0); Albums only hides its page until a list comes.
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    QString m_identificator;
    bool m_artist;
};

class ZQMurfieArtistStackedViewController : public ZQMurfieStackedViewController
{
public:
    explicit ZQMurfieArtistStackedViewController(QObject *parent = nullptr);
};

class ZQMurfieAlbumStackedViewController : public ZQMurfieStackedViewController
{
public:
    explicit ZQMurfieAlbumStackedViewController(QObject *parent = nullptr);
};

// Results in Murfie search pages.
class ZQMurfieSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMurfieSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQMurfieViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kArtistTab = 0;
    static constexpr qint64 kSearchRootTab = 2;

    explicit ZQMurfieViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQMurfieViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override { return int(number); }
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    bool refreshesAfterError(qint64 number, int) const override { return number == kSearchRootTab; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return kArtistTab; }
    QString registerSpeakerControllerClass() const override;

    void reloadPresets(const qm::Notification &notification) override;
    void reloadPresetsError(const qm::Notification &notification) override;
    using ZQCPMServiceViewController::tabBarController;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    std::shared_ptr<ZQMurfieArtistStackedViewController> browserVC();
    std::shared_ptr<ZQMurfieAlbumStackedViewController> favoritesVC();
    std::shared_ptr<ZQMurfieSearchStackedViewController> searchVC();
    bool hasSearchVC() const { return bool(m_searchVC); }

private:
    std::shared_ptr<ZQMurfieArtistStackedViewController> m_artistVC;
    std::shared_ptr<ZQMurfieAlbumStackedViewController> m_albumVC;
    std::shared_ptr<ZQMurfieSearchStackedViewController> m_searchVC;
};
