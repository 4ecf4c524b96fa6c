/*
 * Runs the TuneIn browser: a root with a presets tab and a Browse tab, and a search stack beside
 * them. Choosing a tab makes its page ask the speaker for data and puts up a loader; the answers
 * come back as the notifications named in serviceNotifications, whose handlers select the tab
 * concerned, take the loader off and pass the news to the page. The stacks are created on first
 * use and then kept, so the handlers and the tab bar work on the same objects. Tab numbers are
 * written out in many handlers and depend on the order in makeTabStacks.
 */
#include "ui/services/ZQTuneInViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQTuneInFavoritesStackedViewController.h"
#include "ui/services/ZQSearchItemViewControllers.h"
#include "platform/Log.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

namespace {
// What a tab offers for its ticked rows.
constexpr ZQControlPanelViewController::Buttons kPlayButtons =
    ZQControlPanelViewController::Play | ZQControlPanelViewController::AddToPlaylist
    | ZQControlPanelViewController::AddToQueue;
} // namespace

// ---- Browse tab

ZQTuneInBrowserStackedViewController::ZQTuneInBrowserStackedViewController(QObject *parent)
    : ZQCPMStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQTuneInBrowserStackedViewController"));
    setTitle(qm::localized("Browse"));
    // The stack is its own delegate, so requests for a sub-page arrive at
    // subControllerForCategoryName below.
    setDelegate(this);
}

void ZQTuneInBrowserStackedViewController::loadView()
{
    // The root page is created and given its delegate before the base loadView runs, so the base
    // finds the list already set. Root and sub-pages are of the same class and differ in the nib
    // name.
    auto page = std::make_shared<ZQTuneInBaseItemViewController>(QString(kZQContentTableView));
    page->setDelegate(this);
    setBrowserList(page);
    ZQCPMStackedViewController::loadView();
}

ZQControlPanelViewController::Buttons ZQTuneInBrowserStackedViewController::controlPanelButtons() const
{
    return kPlayButtons;
}

void ZQTuneInBrowserStackedViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQTuneInBrowserStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 0);
    // Both checks are needed: the stack can be empty, and a page can exist before its view does.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
}

std::shared_ptr<ZQCPMItemViewController> ZQTuneInBrowserStackedViewController::subControllerForCategoryName(const QString &)
{
    return std::make_shared<ZQTuneInBaseItemViewController>(QString(kZQSubContentTableView));
}

// ---- search stack

ZQTuneInSearchStackedViewController::ZQTuneInSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQTuneInSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQTuneInSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQTuneInSearchItemViewController>(nibName);
}

// ---- root

ZQTuneInViewController::ZQTuneInViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQTuneInViewController"));
}

ZQTuneInViewController::~ZQTuneInViewController()
{
    // Done in the destructor body, while the stacks are still alive; members are destroyed after
    // it, and a handler running then would touch dead objects.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQTuneInViewController::serviceNotifications() const
{
    // Fields not assigned here, such as savePresetError, keep their default value.
    ServiceNotifications names;
    names.list = kCPMTuneInRadioListNotification;
    names.listError = kCPMTuneInRadioListErrorNotification;
    names.searchList = kCPMTuneInQueryListNotification;
    names.searchListError = kCPMTuneInQueryListErrorNotification;
    names.presetList = kCPMPresetListNotification;
    names.presetListError = kCPMPresetListErrorNotification;
    names.savePreset = kCPMSavePresetNotification;
    return names;
}

QString ZQTuneInViewController::serviceIdentifier() const
{
    return ZQSourceIDTuneIn;
}

ZQCPMServiceViewController::Page ZQTuneInViewController::favoritesVC()
{
    if (!m_favoritesVC) {
        std::unique_ptr<ZQShellComponent> made =
            createShellComponent(m_classes, QStringLiteral("ZQTuneInFavoritesStackedViewController"));
        // The component table returns a general component, so its type is checked first. Only
        // after a successful cast does the unique_ptr let go and the shared pointer take over,
        // which leaves one owner at each moment. A null result or another type fails the cast: the
        // unique_ptr then frees what it holds, and the built-in class is used.
        if (auto *stack = dynamic_cast<ZQStackedViewController *>(made.get())) {
            made.release();
            m_favoritesVC = Page(stack);
        } else {
            m_favoritesVC = std::make_shared<ZQTuneInFavoritesStackedViewController>();
        }
        m_favoritesVC->setParentViewController(this);
    }
    return m_favoritesVC;
}

std::shared_ptr<ZQTuneInBrowserStackedViewController> ZQTuneInViewController::browserVC()
{
    if (!m_browserVC) {
        m_browserVC = std::make_shared<ZQTuneInBrowserStackedViewController>();
        m_browserVC->setParentViewController(this);
    }
    return m_browserVC;
}

std::shared_ptr<ZQTuneInSearchStackedViewController> ZQTuneInViewController::searchVC()
{
    if (!m_searchVC) {
        m_searchVC = std::make_shared<ZQTuneInSearchStackedViewController>();
        m_searchVC->setParentViewController(this);
        // Loaded by hand, because this stack is not in the tab bar and so is not loaded by being
        // shown there.
        m_searchVC->loadViewIfNeeded();
    }
    return m_searchVC;
}

QList<ZQCPMServiceViewController::Page> ZQTuneInViewController::makeTabStacks()
{
    // This order defines the tab numbers: 0 is the presets, 1 is Browse. The comparisons with
    // selectedTabIndex and the selectTab(0) call in this class rely on it.
    return {favoritesVC(), browserVC()};
}

void ZQTuneInViewController::signStatusChanged(const qm::Notification &notification)
{
    // Reacts to a sign-out of TuneIn alone, and only while the presets are shown; on the other tab
    // nothing is requested, since choosing tab 0 later asks for the lists anyway.
    if (notification.name == kCPMSignOutStatusNotification
        && notification.userInfo.value(kZQCPIdentifier).toString() == ZQSourceIDTuneIn && selectedTabIndex() == 0)
        requestPresets();
}

void ZQTuneInViewController::reloadPresets(const qm::Notification &notification)
{
    // A nonzero list type updates the presets tab only if it is already open; type 0, which a
    // missing value also gives, brings that tab forward. On Browse, type 1 returns here, while
    // type 0 switches to tab 0.
    if (notification.userInfo.value(kZQCPMTuneInPresetListTypeMessageKey).toInt() != 0 && selectedTabIndex() != 0)
        return;
    selectTab(0);
    ZQLoaderView::removeLoaderFromView(view());
    // The tab can carry a loader of its own, separate from the root's: deletePresets in the
    // favourites stack puts one on the stack's view.
    if (Page tab = stackAt(0); tab && tab->view())
        ZQLoaderView::removeLoaderFromView(tab->view());
    // The stack may come from the class table, so whether it accepts lists is asked at run time.
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(favoritesVC().get()))
        receiving->didReceiveMusicList(selectedSpeaker());
}

void ZQTuneInViewController::reloadPresetsError(const qm::Notification &notification)
{
    // The reload comes first so that the loaders are gone when the message appears. If it returns
    // early because another tab is open, the message is still shown.
    reloadPresets(notification);
    showErrorMessage(notification);
}

void ZQTuneInViewController::reloadContent(const qm::Notification &notification)
{
    // Such an answer is dropped before anything is touched, so the open tab, the loader and the
    // retry flag stay as they are.
    if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() == clockBrowseMode())
        return;
    m_errorRetried = false;
    ZQLoaderView::removeLoaderFromView(view());
    const int index = tabIndexForListNumber(listNumber(notification));
    selectTab(index);
    if (index == 1 || index == 2) {
        if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
            receiving->didReceiveMusicList(selectedSpeaker());
    } else if (index == 0) {
        // Here the presets page is not handed a list: it is selected again, and the favourites
        // stack answers that by requesting its lists from the speaker.
        if (auto *selecting = dynamic_cast<ZQPageSelecting *>(selectedViewController()))
            selecting->didSelectItemViewController();
    }
    // Removed a second time to clear a loader that the steps since the first removal may have put
    // up.
    ZQLoaderView::removeLoaderFromView(view());
}

void ZQTuneInViewController::serviceDidLoad()
{
    // If another tab is already open, the presets are not requested; the loader goes and the focus
    // moves to that page.
    if (tabBarController()->selectedViewController() && selectedTabIndex() != 0) {
        ZQLoaderView::removeLoaderFromView(view());
        focusResponderOf(selectedViewController());
        return;
    }
    requestPresets();
    QPointer<ZQTuneInViewController> self(this);
    // The callback repeats the whole method, so the tab is checked afresh: if the user has moved
    // to Browse meanwhile, it ends in the early return above. The weak pointer covers a root that
    // has been destroyed.
    showLoaderUntilAnswer([self] {
        if (self)
            self->serviceDidLoad();
    });
}

void ZQTuneInViewController::didSavePreset(const qm::Notification &)
{
    // Nothing is lost on Browse, because selecting the presets tab requests the lists again.
    if (selectedTabIndex() == 0)
        requestPresets();
}

void ZQTuneInViewController::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    const int index = controller ? controller->selectedIndex() : -1;
    qm::log(QStringLiteral("tabbar selectindex %1").arg(index < 0 ? 0 : index));
    m_errorRetried = false;
    ZQItemViewController *page = pageForView(viewControllers(), selected);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page))
        selecting->didSelectItemViewController();
    setSelectedViewController(page);
    // Calling searchVC() here also creates the search stack at the first tab change.
    if (page != searchVC().get()) {
        QPointer<ZQTuneInViewController> self(this);
        QPointer<ZQTabBarController> bar(controller);
        QPointer<QWidget> shown(selected);
        // The tab change is repeated only if the same view is still selected. After a move from
        // tab 0 to tab 1, a late callback for tab 0 does nothing. Each of the three objects may
        // have been deleted by then, hence the weak pointers.
        showLoaderUntilAnswer([self, bar, shown] {
            if (self && bar && shown && bar->selectedViewController() == shown)
                self->tabBarController(bar, shown);
        });
    }
    focusResponderOf(page);
}

void ZQTuneInViewController::updateBrowseData()
{
    // Does nothing unless Browse is open. Unlike the request made on selecting the tab, which
    // passes a count of 0, this one asks for 30 entries from the start.
    if (selectedTabIndex() != 1)
        return;
    ZQLoaderView::showLoaderOnView(view());
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 30);
}
