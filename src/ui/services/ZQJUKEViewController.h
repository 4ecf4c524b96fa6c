#pragma once
// The JUKE browser: three tabs, Home, MYJUKE and JUKE World. The speaker's JUKE sub-menus are
// Home, Search, MYJUKE and JUKE World, and all but Search have a tab, so tab p selects sub-menu p
// when p is 0 and p + 1 otherwise. Signed out, the JUKE sign-in screen (or the sign-in cover)
// fills it. A list goes to the tab of number n (the selected sub-menu for the selected speaker,
// else the root-tab number; every error by the root-tab number): n - 1 unless n is 0, so a search
// shows in Home. With a tab shown, update only refocuses it. An error for MYJUKE makes that stack
// re-read once until a list arrives or the user picks a tab; errors toast. Home is the presets
// tab. A search stack is built on request and never shown. Main thread only.

#include "ui/services/ZQServiceSearchStackedViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

// The three tab stacks: the JUKE list page at the root; before choosing the page of a list they
// ask for the sub-menus. Home asks for nothing when chosen (its list comes with the sub-menu
// selection) and keeps its page hidden under its own overlay until then; MYJUKE and JUKE World
// ask for the main list (0, 0). The page for a list: an empty list, stations and anything unnamed
// the JUKE category page, containers the JUKE list page, tracks ("audio", "11", "10") the JUKE
// track table (made by name); on Home "Track Charts" the track table with art, track and artist,
// whatever it holds.
class ZQJUKEStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    ZQJUKEStackedViewController(const QString &className, const QString &titleKey, bool home, QObject *parent = nullptr);
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    bool m_home;
};

class ZQJUKEHomeStackedViewController : public ZQJUKEStackedViewController
{
public:
    explicit ZQJUKEHomeStackedViewController(QObject *parent = nullptr);
};

class ZQJUKEMyJUKEStackedViewController : public ZQJUKEStackedViewController
{
public:
    explicit ZQJUKEMyJUKEStackedViewController(QObject *parent = nullptr);
};

class ZQJUKEWorldStackedViewController : public ZQJUKEStackedViewController
{
public:
    explicit ZQJUKEWorldStackedViewController(QObject *parent = nullptr);
};

// Results in JUKE search pages.
class ZQJUKESearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQJUKESearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQJUKEViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kJUKETabCount = 3;

    explicit ZQJUKEViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQJUKEViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override { return int(number != 0 ? number - 1 : 0); }
    qint64 subMenuForTab(int tab) const override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    int errorRefreshTab() const override { return 1; }
    bool keepsTabOnUpdate(int tab) const override { return tab >= 0; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQJUKEHomeStackedViewController> JukeHomeVC();
    std::shared_ptr<ZQJUKEMyJUKEStackedViewController> myJukeVC();
    std::shared_ptr<ZQJUKEWorldStackedViewController> jukeWorldVC();
    std::shared_ptr<ZQJUKESearchStackedViewController> searchVC();
    bool hasSearchVC() const { return bool(m_searchVC); }

private:
    std::shared_ptr<ZQJUKEHomeStackedViewController> m_homeVC;
    std::shared_ptr<ZQJUKEMyJUKEStackedViewController> m_myJukeVC;
    std::shared_ptr<ZQJUKEWorldStackedViewController> m_worldVC;
    std::shared_ptr<ZQJUKESearchStackedViewController> m_searchVC;
};
