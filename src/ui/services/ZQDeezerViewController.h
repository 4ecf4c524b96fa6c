#pragma once
// The Deezer browser: three tabs, What's Hot, My library and Radio, standing for sub-menus 0, 1
// and 3 (sub-menu 2 is the service's search, which has no tab: its lists show in My library).
// Signed out, the Deezer sign-in screen (or the sign-in cover) fills it. Opening asks for the
// sub-menus and the first 40 items of the current list; a tab pick selects its sub-menu (i + 1
// for tabs above 1) and re-browses the tab. A list from the selected speaker goes to the tab of
// the sub-menu last selected, any other and every error by the root-tab number (n - 1 above 1); a
// Radio error re-browses Radio once. A save of a preset (and a sign-out) with What's Hot shown
// asks for the presets; no preset list is observed. The search stack is built when asked for and
// never shown. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The three tab stacks, identical but for their class name and title: the Deezer list page as
// root list and for lists of containers, the Deezer category page for lists of stations ("radio")
// and of any type not named here, the Deezer track table for lists of tracks ("audio", "11",
// "10"; made by name with "ZQDeezerArtTrackArtistItemViewController", the list page standing in
// until it is registered); an empty list no page. Before choosing, it asks for the sub-menus again.
class ZQDeezerStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQDeezerStackedViewController(const QString &className, const QString &titleKey, QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;
};

#define QM_DEEZER_STACK(Class, title)                                                              \
    class Class : public ZQDeezerStackedViewController                                             \
    {                                                                                              \
    public:                                                                                        \
        explicit Class(QObject *parent = nullptr)                                                  \
            : ZQDeezerStackedViewController(QStringLiteral(#Class), QStringLiteral(title), parent) \
        {                                                                                          \
        }                                                                                          \
    };

QM_DEEZER_STACK(ZQDeezerWhatsHotStackedViewController, "What's Hot")
QM_DEEZER_STACK(ZQDeezerMyLibraryStackedViewController, "My library")
QM_DEEZER_STACK(ZQDeezerRadioStackedViewController, "Radio")
#undef QM_DEEZER_STACK

// The Deezer search stack ("Search stations, shows, songs, artists"); its results show in Deezer
// list pages.
class ZQDeezerSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQDeezerSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQDeezerViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    explicit ZQDeezerViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQDeezerViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    bool tracksSelectedSubmenu() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;
    void subscribeNotifications() override;

    std::shared_ptr<ZQDeezerWhatsHotStackedViewController> whatsHotVC();
    std::shared_ptr<ZQDeezerMyLibraryStackedViewController> myLibraryVC();
    std::shared_ptr<ZQDeezerRadioStackedViewController> radioVC();
    // Made on first read, with the root as parent; no tab holds it.
    std::shared_ptr<ZQDeezerSearchStackedViewController> searchVC();

private:
    std::shared_ptr<ZQDeezerWhatsHotStackedViewController> m_whatsHotVC;
    std::shared_ptr<ZQDeezerMyLibraryStackedViewController> m_myLibraryVC;
    std::shared_ptr<ZQDeezerRadioStackedViewController> m_radioVC;
    std::shared_ptr<ZQDeezerSearchStackedViewController> m_searchVC;
};
