#pragma once
// The Rhapsody browser, and the family it shares with its twin, the Napster browser: four tabs,
// New, Popular, Playlists and Genres, standing for sub-menus 0, 1, 3 and 4 (sub-menu 2 is the
// search, which has no tab: its lists show in Popular). Signed out, the sign-in screen (or the
// sign-in cover) fills the root. The view's load asks for the sub-menus; opening asks for them
// again and for the first 40 items of the current list, unless a tab is already shown, which is
// then only refocused. A tab pick selects its sub-menu (i + 1 for tabs above 1) and re-browses the
// tab. A list from the selected speaker goes to the tab of the sub-menu last selected, any other
// and every error by the root-tab number (n - 1 above 1); a Playlists error re-browses Playlists
// once until a list comes or the user picks a tab. A save of a preset (and a sign-out) with New
// shown asks for the presets. The search stack is built when asked for and never shown.
// Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// A tab stack of the family: its root page (the base list page, or for New the category page made
// when the stack is), and the page of a sub-list by the first item's type: "radio" or "2" the
// category page, "container" the base page, "audio", "11", "10" or "1" the service's track table
// (made by name, the base page standing in until it is registered), any other the category page;
// an empty list no page. Before choosing, it asks for the sub-menus again.
class ZQRhapsodyFamilyStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQRhapsodyFamilyStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

    virtual std::shared_ptr<ZQCPMItemViewController> makeCategoriesPage(const QString &nibName) const = 0;
    virtual std::shared_ptr<ZQCPMItemViewController> makeBasePage(const QString &nibName) const = 0;
    virtual QString tracksClass() const = 0;
    virtual QString tracksNib() const = 0;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
    // The New stacks make their root page in their constructor.
    std::shared_ptr<ZQCPMItemViewController> m_initialRootPage;
};

class ZQRhapsodyStackedViewController : public ZQRhapsodyFamilyStackedViewController
{
    Q_OBJECT
public:
    using ZQRhapsodyFamilyStackedViewController::ZQRhapsodyFamilyStackedViewController;
    std::shared_ptr<ZQCPMItemViewController> makeCategoriesPage(const QString &nibName) const override;
    std::shared_ptr<ZQCPMItemViewController> makeBasePage(const QString &nibName) const override;
    QString tracksClass() const override { return QStringLiteral("ZQRhapsodyTracksItemViewController"); }
    QString tracksNib() const override { return QStringLiteral("ZQRhapsodyArtTrackArtistItemViewController"); }
};

class ZQRhapsodyNewStackedViewController : public ZQRhapsodyStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyNewStackedViewController(QObject *parent = nullptr);
};

#define QM_RHAPSODY_STACK(Class, title)                                                              \
    class Class : public ZQRhapsodyStackedViewController                                             \
    {                                                                                                \
    public:                                                                                          \
        explicit Class(QObject *parent = nullptr)                                                    \
            : ZQRhapsodyStackedViewController(QStringLiteral(#Class), QStringLiteral(title), parent) \
        {                                                                                            \
        }                                                                                            \
    };

QM_RHAPSODY_STACK(ZQRhapsodyPopularStackedViewController, "Popular")
QM_RHAPSODY_STACK(ZQRhapsodyPlaylistsStackedViewController, "PC_APP_AMAZON_PLAYLIST_COUNT")
QM_RHAPSODY_STACK(ZQRhapsodyGenresStackedViewController, "Genres")
#undef QM_RHAPSODY_STACK

// The Rhapsody search stack ("Search stations, shows, songs, artists"), its pages Rhapsody search pages.
class ZQRhapsodySearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodySearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

// The Rhapsody artist stack, which nothing shows yet: its root page the generic category page; being
// chosen hides its top page under the busy overlay and sends nothing; a list shows the top page
// again. A sub-list's page by the category name: albums ("Albums", "Popular Albums", "Artist`s
// Albums", with a grave accent), tracks ("Tracks", "Top Tracks", "Artist`s Top Tracks"; the
// generic track table made by name with "ZQRhapsodyArtistTracksItemViewController"), artists
// ("Artists", "Similar Artists", "Essential Artists"), playlists ("My Playlists", "Featured
// Playlists") and "Radio"; any other name by the first item's type: "1" tracks, "2" the artist
// page, "3" artists, else none.
class ZQRhapsodyBaseStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    static constexpr const char *kArtistAlbumsName = "Artist`s Albums";
    static constexpr const char *kArtistTopTracksName = "Artist`s Top Tracks";

    explicit ZQRhapsodyBaseStackedViewController(QObject *parent = nullptr);
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    ZQRhapsodyBaseStackedViewController(const QString &className, const QString &titleKey, QObject *parent);
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override { return m_rootPage; }
    std::shared_ptr<ZQCPMItemViewController> m_rootPage;
};

// The new-releases stack ("New Releases"): its root page the Rhapsody albums page; being chosen
// asks for the main list's first 40 items, under the busy overlay.
class ZQRhapsodyNewReleasesStackedViewController : public ZQRhapsodyBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyNewReleasesStackedViewController(QObject *parent = nullptr);
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
};

// The root rules the two browsers share.
class ZQRhapsodyFamilyViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    using ZQCPMServiceViewController::ZQCPMServiceViewController;

    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    // Any shown tab is kept: only the first opening asks for the current list.
    bool keepsTabOnUpdate(int tab) const override { return tab >= 0; }
    qint64 subMenuForTab(int tab) const override { return tab >= 0 && tab < 5 ? (tab > 1 ? tab + 1 : tab) : -1; }
    void subscribeNotifications() override;
};

class ZQRhapsodyViewController : public ZQRhapsodyFamilyViewController
{
    Q_OBJECT
public:
    explicit ZQRhapsodyViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQRhapsodyViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQRhapsodyNewStackedViewController> newVC();
    std::shared_ptr<ZQRhapsodyPopularStackedViewController> popularVC();
    std::shared_ptr<ZQRhapsodyPlaylistsStackedViewController> playlistsVC();
    std::shared_ptr<ZQRhapsodyGenresStackedViewController> genresVC();
    // Made on first read, with the root as parent; no tab holds it.
    std::shared_ptr<ZQRhapsodySearchStackedViewController> searchVC();

private:
    std::shared_ptr<ZQRhapsodyNewStackedViewController> m_newVC;
    std::shared_ptr<ZQRhapsodyPopularStackedViewController> m_popularVC;
    std::shared_ptr<ZQRhapsodyPlaylistsStackedViewController> m_playlistsVC;
    std::shared_ptr<ZQRhapsodyGenresStackedViewController> m_genresVC;
    std::shared_ptr<ZQRhapsodySearchStackedViewController> m_searchVC;
};
