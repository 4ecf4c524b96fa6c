#pragma once
// The Tidal browser ("Tidal HiFi" to the speaker and the model): six tabs, New, TIDAL Rising,
// TIDAL Discovery, Playlists, Genres and My Music, tab i standing for sub-menu i; no search tab.
// Signed out, the Tidal sign-in screen (or the sign-in cover) fills it. Opening selects sub-menu 0
// (after the sub-menu answer when the source has none yet). A list from the selected speaker goes
// to the tab of the sub-menu last selected, any other by its root-tab number; an error by its
// root-tab number, and a search error (6, no tab) has the tab shown read its main list again. A
// tab click selects its sub-menu and nothing else: the stack sends no request of its own.
// Main thread only.

#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The six tab stacks, identical but for their class name and title: the Tidal base page as root
// list; a list of "radio" items (and any type not named here) opens the Tidal category page, a
// list of containers the base page, a list of tracks ("audio", "11", "10") the Tidal track table
// (made by name, "ZQTidalArtTrackArtistItemViewController"; until registered the base page stands
// in); an empty list no page. Before choosing, it asks for the sub-menus again.
class ZQTidalStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQTidalStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
};

#define QM_TIDAL_STACK(Class, title)                                                              \
    class Class : public ZQTidalStackedViewController                                             \
    {                                                                                             \
    public:                                                                                       \
        explicit Class(QObject *parent = nullptr)                                                 \
            : ZQTidalStackedViewController(QStringLiteral(#Class), QStringLiteral(title), parent) \
        {                                                                                         \
        }                                                                                         \
    };

QM_TIDAL_STACK(ZQTidalNewStackedViewController, "New")
QM_TIDAL_STACK(ZQTidalRisingStackedViewController, "TIDAL Rising")
QM_TIDAL_STACK(ZQTidalDiscoveryStackedViewController, "TIDAL Discovery")
QM_TIDAL_STACK(ZQTidalPlaylistsStackedViewController, "Playlists")
QM_TIDAL_STACK(ZQTidalGenresStackedViewController, "Genres")
QM_TIDAL_STACK(ZQTidalMyMusicStackedViewController, "My Music")
#undef QM_TIDAL_STACK

class ZQTidalViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    // The root-tab number of search lists, which have no tab.
    static constexpr qint64 kSearchRootNumber = 6;

    explicit ZQTidalViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQTidalViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    bool tracksSelectedSubmenu() const override { return true; }
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    int presetsTabIndex() const override { return 0; }
    bool selectsStackOnTabChange() const override { return false; }
    bool refreshesAfterError(qint64 number, int tab) const override;
    QString registerSpeakerControllerClass() const override;
    void requestFirstList() override;

    std::shared_ptr<ZQTidalNewStackedViewController> newVC();
    std::shared_ptr<ZQTidalRisingStackedViewController> risingVC();
    std::shared_ptr<ZQTidalDiscoveryStackedViewController> discoveryVC();
    std::shared_ptr<ZQTidalPlaylistsStackedViewController> playlistsVC();
    std::shared_ptr<ZQTidalGenresStackedViewController> genresVC();
    std::shared_ptr<ZQTidalMyMusicStackedViewController> myMusicVC();

private:
    std::shared_ptr<ZQTidalNewStackedViewController> m_newVC;
    std::shared_ptr<ZQTidalRisingStackedViewController> m_risingVC;
    std::shared_ptr<ZQTidalDiscoveryStackedViewController> m_discoveryVC;
    std::shared_ptr<ZQTidalPlaylistsStackedViewController> m_playlistsVC;
    std::shared_ptr<ZQTidalGenresStackedViewController> m_genresVC;
    std::shared_ptr<ZQTidalMyMusicStackedViewController> m_myMusicVC;
};
