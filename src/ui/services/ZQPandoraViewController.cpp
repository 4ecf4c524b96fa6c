/*
 * Drives the two-tab browser from the speaker's answers. List answers arrive through guarded
 * handlers, which pick a tab from the source's root number, take the loader off and hand the list
 * to the page then selected. A click on a tab runs the other way: it asks the source for a
 * sub-menu, feeds the page what is already held and waits for the answer. The stacks are made on
 * first use and kept, and their roles are found by dynamic_cast, so a page without a role is
 * skipped. Most errors end in a toast; a playback error opens an overlay.
 */
#include "ui/services/ZQPandoraViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/ModalOverlay.h"
#include "ui/player/ZQBasePlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>

namespace {

// Matched against the whole message text in reloadContentError; with other wording the source's
// root number decides the tab.
const QLatin1String kPandoraEmptyListMessage{"Current menu list is empty."};
const QLatin1String kPandoraStationLimitCode{"1005"};
const QLatin1String kPandoraStationLimitText{
    "Station limit has been reached. Please delete some stations in order to add more."};

// Stands in for a Pandora stack whose class is not registered: lists the source's current list.
class PandoraStandInStack : public ZQCPMStackedViewController, public ZQCPMStackeViewControllerProtocol
{
public:
    PandoraStandInStack(const QString &className, const QString &title)
    {
        setClassName(className);
        setTitle(qm::localized(title));
        // The stack is its own delegate and the page's too, so requests for a sub-page come back
        // to this object.
        setDelegate(this);
        auto page = std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQContentTableView));
        page->setDelegate(this);
        setBrowserList(page);
    }
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &) override
    {
        // The category name is ignored: each call makes a new page of the same kind, built from
        // the sub-content table rather than the root one.
        return std::make_shared<ZQServiceCategoriesItemViewController>(QString(kZQSubContentTableView));
    }
};

} // namespace

ZQPandoraViewController::ZQPandoraViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQPandoraViewController"));
}

ZQPandoraViewController::~ZQPandoraViewController()
{
    // The handlers capture this, so they must be gone before the members they use are destroyed.
    // The overlay sits on a host outside this controller and would stay up if it were not
    // dismissed here.
    unSubscribeNotifications();
    if (m_playErrorOverlay)
        m_playErrorOverlay->dismiss();
}

ZQCPMServiceViewController::ServiceNotifications ZQPandoraViewController::serviceNotifications() const
{
    // The rest is observed in subscribeNotifications: searches and the station answers have
    // handlers of their own.
    ServiceNotifications names;
    names.list = kCPMPandoraRadioListNotification;
    names.listError = kCPMPandoraRadioListErrorNotification;
    return names;
}

QString ZQPandoraViewController::serviceIdentifier() const
{
    return ZQSourceIDPandora;
}

QString ZQPandoraViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQPandoraRegisterSpeakerController");
}

// 0 and 1 map to themselves; 2 and negative numbers give -1. The range is tested on the 64-bit
// value before the cast, so a huge number cannot wrap round into a tab index.
int ZQPandoraViewController::tabIndexForListNumber(qint64 number) const
{
    // Search (2) names no tab.
    return number >= 0 && number < kPandoraTabCount ? int(number) : -1;
}

// The inverse of tabIndexForListNumber. The -1 for an unselected tab bar is what keeps
// tabBarController from sending a request.
qint64 ZQPandoraViewController::subMenuForTab(int tab) const
{
    return tab >= 0 && tab < kPandoraTabCount ? tab : -1;
}

void ZQPandoraViewController::subscribeNotifications()
{
    // The base observes the station list, its error and the sign-out answers.
    ZQCPMServiceViewController::subscribeNotifications();
    const auto speaker = subscribedSpeaker();
    // Wraps a handler so that a notification for which concernsRoot is false goes no further. The
    // member pointer is copied into the inner lambda because the parameter no longer exists when a
    // notification arrives.
    auto guarded = [this](void (ZQPandoraViewController::*handler)(const qm::Notification &)) {
        return [this, handler](const qm::Notification &notification) {
            if (concernsRoot(notification))
                (this->*handler)(notification);
        };
    };
    observe(kCPMPandoraQueryListNotification, speaker, guarded(&ZQPandoraViewController::reloadContentSearch));
    observe(kCPMGenreStationsNotification, speaker, guarded(&ZQPandoraViewController::reloadContent));
    observe(kCPMCreateStationStatusNotification, speaker, guarded(&ZQPandoraViewController::updateStations));
    observe(kCPMDeleteStationStatusNotification, speaker, guarded(&ZQPandoraViewController::updateStations));
    // These six share one handler. The station list's own error is left out because
    // serviceNotifications already gives it to the base, and a second observer would handle it
    // twice.
    for (const QLatin1String name :
         {kCPMPandoraQueryListErrorNotification, kCPMGenreStationsErrorNotification, kCPMCreateStationStatusErrorNotification,
          kCPMDeleteStationStatusErrorNotification, kCPMPandoraSignInErrorNotification, kCPMPandoraSignOutErrorNotification})
        observe(name, speaker, guarded(&ZQPandoraViewController::reloadContentError));
    observe(kCPMCpSelectedErrorNotification, speaker, guarded(&ZQPandoraViewController::setSelectedCPError));
    observe(kCPMPlaybackStatusErrorNotification, speaker, guarded(&ZQPandoraViewController::PlaybackStatusError));
}

// Falls back to 0, the Stations number, when the source is missing or is not a Pandora one.
qint64 ZQPandoraViewController::pandoraRootElement()
{
    auto pandora = std::dynamic_pointer_cast<ZQPandoraCPMSource>(source());
    return pandora ? pandora->rootElement() : 0;
}

void ZQPandoraViewController::update()
{
    auto cpm = cpmSource();
    if (!cpm)
        return;
    // Signed out, and the first opening, are the skeleton's.
    if (!cpm->isSignedIn() || selectedTabIndex() < 0) {
        // Once true the flag stays true. A first opening while signed in (tab index -1) leaves it
        // false, so the code below does not ask registerSpeakerController for a screen that update
        // never made.
        m_signInScreenMade = m_signInScreenMade || !cpm->isSignedIn();
        ZQCPMServiceViewController::update();
        return;
    }
    // Either tab shown: nothing is asked for but the sub-menus.
    if (ZQShellComponent *screen = m_signInScreenMade ? registerSpeakerController() : nullptr; screen && screen->view())
        screen->view()->setParent(nullptr);
    // The page on show keeps its list, so the loader comes off at once instead of waiting for the
    // sub-menu answer.
    cpm->cpSubMenu();
    ZQLoaderView::removeLoaderFromView(view());
    focusResponderOf(selectedViewController());
}

void ZQPandoraViewController::reloadContent(const qm::Notification &)
{
    ZQLoaderView::removeLoaderFromView(view());
    auto cpm = cpmSource();
    // A missing source counts as an empty list.
    const bool empty = !cpm || cpm->currentRadioList().isEmpty();
    // The tab is switched before the list is handed over, because selectedViewController is read
    // afterwards and must be the new page. With root number 0, a list with stations goes to tab 0
    // and an empty one to tab 1.
    selectTab(empty ? kCreateStationTab : tabIndexForListNumber(pandoraRootElement()));
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
        receiving->didReceiveMusicList(selectedSpeaker());
}

void ZQPandoraViewController::reloadContentSearch(const qm::Notification &)
{
    // Returns before the loader is touched, so a late search answer does not uncover a Stations
    // tab still waiting for its own list.
    if (selectedTabIndex() == 0)
        return;
    ZQLoaderView::removeLoaderFromView(view());
    selectTab(tabIndexForListNumber(pandoraRootElement()));
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
        receiving->didReceiveMusicList(selectedSpeaker());
}

void ZQPandoraViewController::reloadContentError(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    qint64 number = pandoraRootElement();
    if (notification.userInfo.value(kZQErrorMessageKey).toString() == kPandoraEmptyListMessage)
        number = kCreateStationTab;
    selectTab(tabIndexForListNumber(number));
    // The branches test the list number, not the tab, since 2 has no tab index. After the
    // empty-list message the number is 1 and neither branch runs.
    if (number == 0) {
        if (auto *stations = dynamic_cast<ZQPandoraStationsStackRole *>(pandoraStationsList().get()))
            stations->updateSortState();
    } else if (number == 2) {
        if (auto *updating = dynamic_cast<ZQPageSpeakerUpdating *>(selectedViewController()))
            updating->updateContentFromSpeaker(selectedSpeaker());
    }
    // Comes last because it clears the loader of the selected page, which selectTab may just have
    // changed.
    showErrorMessage(notification);
}

// The station limit is tested first, so its fixed text wins over the table. Without a players
// manager the speaker's message is returned unchanged.
QString ZQPandoraViewController::errorText(const QString &code, const QString &message)
{
    // Codes compare as text.
    if (code == kPandoraStationLimitCode)
        return kPandoraStationLimitText;
    ZQPlayersManager *players = ZQPlayersManager::sharedInstance();
    return players ? players->pandoraMessage(code, message) : message;
}

void ZQPandoraViewController::showErrorMessage(const qm::Notification &notification)
{
    // This is the loader updateStations puts over the selected page; the one over the whole view
    // is removed by reloadContentError and setSelectedCPError before they call here.
    if (ZQItemViewController *selected = selectedViewController())
        ZQLoaderView::removeLoaderFromView(selected->view());
    const QString text = errorText(notification.userInfo.value(kZQErrorCodeKey).toString(),
                                   notification.userInfo.value(kZQErrorMessageKey).toString());
    QWidget *host = view() ? view()->window() : nullptr;
    ZQToastPopup::showToastPopupWithMessage(text, host);
}

void ZQPandoraViewController::updateStations(const qm::Notification &)
{
    // Reads again from index 0, with the same count of 40 a tab click asks for, instead of editing
    // the held list.
    if (auto cpm = cpmSource())
        cpm->getCurrentRadioListFromIndex(0, 40);
    if (ZQItemViewController *selected = selectedViewController())
        ZQLoaderView::showLoaderOnView(selected->view());
}

void ZQPandoraViewController::setSelectedCPError(const qm::Notification &notification)
{
    // Unlike reloadContentError this leaves the selected tab alone.
    ZQLoaderView::removeLoaderFromView(view());
    showErrorMessage(notification);
}

void ZQPandoraViewController::PlaybackStatusError(const qm::Notification &notification)
{
    const QString message = notification.userInfo.value(kZQErrorMessageKey).toString();
    // A new message takes the one shown away rather than leaving it over the window.
    if (m_playErrorOverlay)
        m_playErrorOverlay->dismiss();
    auto *info = new ZQPopupTextInfoViewController;
    info->setTitleText(QStringLiteral("Long Play"));
    info->setInfoText(message);
    // The texts are set before this call and the formats after it, since the formats go on the
    // label objects themselves.
    info->viewDidLoad();
    // The speaker's text is shown as it stands, never as markup.
    if (info->titleTextField())
        info->titleTextField()->setTextFormat(Qt::PlainText);
    if (info->descTextField())
        info->descTextField()->setTextFormat(Qt::PlainText);
    m_longPlayInfoViewController = info;

    auto *overlay = new qm::ui::ModalOverlay(info->view());
    overlay->setAnimationDirection(qm::ui::ModalOverlay::FromTop);
    // A click beside the popup must not close it: playback is resumed only from the completion
    // below.
    overlay->setClosesOnBackgroundClick(false);
    overlay->setBackgroundColor(Qt::transparent);
    overlay->setAllowsResizing(false);
    m_playErrorOverlay = overlay;
    // The popup lives as long as its overlay.
    connect(overlay, &QObject::destroyed, info, &QObject::deleteLater);
    // The completion holds a guarded pointer and not this, so it copes with an overlay already
    // destroyed and does not depend on the controller.
    QPointer<qm::ui::ModalOverlay> shown(overlay);
    info->setCompletion([shown](bool) {
        ZQPlayersManager *players = ZQPlayersManager::sharedInstance();
        auto *player = players ? dynamic_cast<ZQBasePlayerViewController *>(players->currentPlayer()) : nullptr;
        if (player && player->currentMusicItem()) {
            // The status is set first so that the play/pause action runs with it in place.
            player->currentMusicItem()->setPlaybackStatus(2);
            player->playPauseBtnAction();
        }
        if (shown)
            shown->dismiss();
    });
    // This view's window is only the second choice, for when there is no main content view.
    QWidget *host = ZQMiniPopupController::mainContentView();
    if (!host && view())
        host = view()->window();
    // Over the content, the title bar left free.
    overlay->showOn(host);
}

qm::ui::ModalOverlay *ZQPandoraViewController::playErrorOverlay() const
{
    return m_playErrorOverlay;
}

ZQPopupTextInfoViewController *ZQPandoraViewController::longPlayInfoViewController() const
{
    return m_longPlayInfoViewController;
}

void ZQPandoraViewController::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    const int index = controller ? controller->selectedIndex() : -1;
    // The log shows 0 for an index of -1 as well; the index itself stays -1 for the tests below.
    qm::log(QStringLiteral("tabbar selectindex %1").arg(index < 0 ? 0 : index));
    dismissNoAnswer();
    bool asked = false;
    if (const qint64 subMenu = subMenuForTab(index); subMenu >= 0)
        if (auto cpm = cpmSource())
            asked = cpm->setSelectCpSubMenuWithIndex(quint64(subMenu), 0, 40);
    ZQItemViewController *page = pageForView(viewControllers(), selected);
    setSelectedViewController(page);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page))
        selecting->didSelectItemViewController();
    // Shows what the source holds now; the answer to the request above comes later through a list
    // notification. For Stations (index 0) the loader then covers the view until that answer,
    // while Create Station (index 1) stays usable although its sub-menu was asked for too.
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(page))
        receiving->didReceiveMusicList(selectedSpeaker());
    Page createStation = pandoraSearchList();
    // Without a sub-menu selection no list answer comes to take the overlay away.
    if (asked && page != createStation.get())
        ZQLoaderView::showLoaderOnView(view());
    if (createStation)
        ZQLoaderView::removeLoaderFromView(createStation->view());
    focusResponderOf(page);
    // Runs on each selection of this tab, so it opens at the search area and not in a genre left
    // open earlier.
    if (index == kCreateStationTab)
        if (auto *create = dynamic_cast<ZQPandoraCreateStationStackRole *>(createStation.get()))
            create->backPressed();
}

ZQCPMServiceViewController::Page ZQPandoraViewController::stackNamed(const QString &className,
                                                                     const QString &standInTitle)
{
    std::unique_ptr<ZQShellComponent> made = createShellComponent(m_classes, className);
    if (auto *stack = dynamic_cast<ZQItemViewController *>(made.get())) {
        made.release();
        return Page(stack);
    }
    qm::log(QStringLiteral("%1 is not registered; a stand-in lists the stations").arg(className));
    return std::make_shared<PandoraStandInStack>(className, standInTitle);
}

ZQCPMServiceViewController::Page ZQPandoraViewController::pandoraStationsList()
{
    if (!m_pandoraStationsList)
        m_pandoraStationsList = stackNamed(QStringLiteral("ZQPandoraStationsStackedViewController"),
                                           QStringLiteral("Stations"));
    return m_pandoraStationsList;
}

ZQCPMServiceViewController::Page ZQPandoraViewController::pandoraSearchList()
{
    // The same object is returned on later calls, which tabBarController relies on when it
    // compares the selected page with this one.
    if (!m_pandoraSearchList)
        m_pandoraSearchList = stackNamed(QStringLiteral("ZQPandoraSearchStackedViewController"),
                                         QStringLiteral("Create Station"));
    return m_pandoraSearchList;
}

QList<ZQCPMServiceViewController::Page> ZQPandoraViewController::makeTabStacks()
{
    // The order fixes the tab indexes: Stations must be 0 and Create Station 1 to agree with
    // kCreateStationTab and the sub-menu numbers.
    return {pandoraStationsList(), pandoraSearchList()};
}
