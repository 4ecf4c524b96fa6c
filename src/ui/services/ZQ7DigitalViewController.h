#pragma once
// The 7digital browser: two tabs, Your Music (the user's collection and playlists) and Store (a
// landing page whose button opens the web store in the browser). Signed out, the 7digital sign-in
// screen (or the sign-in cover) fills it, its user-name and password fields emptied each time it
// shows. Opening asks for the sub-menus and the main list, 30 items. Tab i stands for sub-menu i;
// a list or an error goes to the tab of its root-tab number (Search, 2, has none: the tab shown
// keeps it), and a list numbered above 2 is not shown. A search error with Your Music shown reads
// its main list again; the Store tab covers nothing with the busy overlay. Main thread only.

#include "ui/services/ZQServiceTabStackedViewController.h"
#include "ui/services/ZQServiceViewController.h"

class QLabel;
class QPushButton;

// The Your Music tab: the 7digital list page as root list and for lists of containers, the
// category page for lists of stations and of any other type, the track table for lists of
// tracks and the playlists page for lists of playlists (both made by name, the list page standing
// in until they are registered; each kept until the next one). An empty list still gets a page:
// the playlists page under "Playlists", an empty category page under any other name.
class ZQ7DigitalMusicStackedViewController : public ZQServiceTabStackedViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalMusicStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

    std::shared_ptr<ZQCPMItemViewController> trackItemController() const { return m_trackItemController; }
    std::shared_ptr<ZQCPMItemViewController> PlaylistController() const { return m_playlistController; }

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override;

private:
    std::shared_ptr<ZQCPMItemViewController> makePlaylistsPage();

    std::shared_ptr<ZQCPMItemViewController> m_trackItemController;
    std::shared_ptr<ZQCPMItemViewController> m_playlistController;
};

// The Store tab: an invitation to the web store and a button that opens it (the address is the
// setting qm::settings::sevenDigitalStoreAddress). It shows no list.
class ZQ7DigitalStoreViewController : public ZQCPMStackedViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalStoreViewController(QObject *parent = nullptr);

    QLabel *storeLabel() const { return m_storeLabel; }
    QPushButton *storeButton() const { return m_storeButton; }
    void onClickVisitStore();
    // A list that reaches the page changes nothing.
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;

protected:
    void loadView() override;

private:
    QPointer<QLabel> m_storeLabel;
    QPointer<QPushButton> m_storeButton;
};

class ZQ7DigitalViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQ7DigitalViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    // The root-tab number itself; 2 (search) has no tab.
    int tabIndexForListNumber(qint64 number) const override;
    // The tab index itself; 2 selects nothing.
    qint64 subMenuForTab(int tab) const override;
    int presetsTabIndex() const override { return 0; }
    bool refreshesAfterError(qint64 number, int tab) const override;
    bool showsLoaderOnTabChange(ZQItemViewController *page) const override;
    QString registerSpeakerControllerClass() const override;
    void subscribeNotifications() override;
    bool emptiesSignInFieldsOnUpdate() const override { return true; }
    void requestFirstList() override;
    void reloadContent(const qm::Notification &notification) override;

    std::shared_ptr<ZQ7DigitalMusicStackedViewController> browserVC();
    std::shared_ptr<ZQ7DigitalStoreViewController> favoritesVC();
    std::shared_ptr<ZQ7DigitalMusicStackedViewController> musicVC() const { return m_musicVC; }
    std::shared_ptr<ZQ7DigitalStoreViewController> storeVC() const { return m_storeVC; }

private:
    std::shared_ptr<ZQ7DigitalMusicStackedViewController> m_musicVC;
    std::shared_ptr<ZQ7DigitalStoreViewController> m_storeVC;
};
