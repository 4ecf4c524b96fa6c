#pragma once
// The iHeartRadio browser: two tabs, Discover and the favourites stack (made by name; until it is
// registered a stand-in titled "COM_SID_FAVORITES" asks for the main list and lists it), tab i
// selecting sub-menu i. Signed out, the iHeartRadio sign-in screen (or the sign-in cover) fills
// it; the root waits for the screen's sign-in, whether by password or activation code. A list goes
// to the tab of its number n (n - 1 when n > 1, so a search, 2, lands in favourites). An error
// selects the tab of the failed list and asks for nothing again. Signed in, update only refocuses
// whichever tab is shown. Presets are re-read on Discover after a save or a sign-out.
// Main thread only.

#include "ui/services/ZQiHeartRadioCreateStationItemViewController.h"
#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

// Discover: the iHeartRadio list page at the root; choosing the tab asks for the main list. The
// page for a list by its first item: stations and create-station entries ("5") the category page,
// containers the list page (the create-station page, made by name, when the entry opened was
// "Create Station"), tracks ("audio", "10", "11") the track table (made by name), anything else
// the category page. An empty list gives the create-station page for "Create Station", else the
// category page. Before choosing, the stack asks for the sub-menus again.
class ZQiHeartRadioDiscoverStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    static constexpr const char *kCreateStationName = "Create Station";

    explicit ZQiHeartRadioDiscoverStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

    // The bar's search field shows while the create-station page is on top, and searches there.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
    bool shouldShowSearchControls() override;
    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    std::shared_ptr<ZQCPMItemViewController> createStationPage();
    // The create-station page when it is the top page, else null.
    ZQItemViewController *createStationOnTop() const;
};

class ZQiHeartRadioViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    static constexpr int kiHeartRadioTabCount = 2;

    explicit ZQiHeartRadioViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQiHeartRadioViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    int tabIndexForListNumber(qint64 number) const override;
    qint64 subMenuForTab(int tab) const override;
    bool tracksSelectedSubmenu() const override { return true; }
    bool asksSubMenusAtLoad() const override { return true; }
    bool refreshesAfterError(qint64, int) const override { return false; }
    bool keepsTabOnUpdate(int tab) const override { return tab >= 0; }
    bool removesLoaderAtOnceAfterList() const override { return true; }
    int presetsTabIndex() const override { return 0; }
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQiHeartRadioDiscoverStackedViewController> discoverVC();
    Page favoritesVC();

private:
    std::shared_ptr<ZQiHeartRadioDiscoverStackedViewController> m_discoverVC;
    Page m_favoritesVC;
};
