/*
 * Hosts a service's tabs and connects its source, the speaker notifications and the pages. The
 * base class builds the view once, keeps the observers and manages the loader and the no-answer
 * view. The CPM class makes the tab stacks, requests menus and lists, and sends each answer to the
 * tab that its list number maps to. Observers exist only while the controller is live, and
 * handlers check that a notification concerns this root's speaker. update() is the central step:
 * it either requests the first list or shows the sign-in screen.
 */
#include "ui/services/ZQServiceViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/cpm/ZQCPMSubMenu.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Anchors.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQNoAnswerView.h"
#include "ui/services/ZQSignInStandInView.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLineEdit>
#include <QPalette>

namespace {
// Casting to const void* yields the address of the whole object, whichever base class the pointer
// is typed as. The same speaker seen through different bases therefore compares equal; no speaker
// gives null.
const void *identityOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? dynamic_cast<const void *>(speaker.get()) : nullptr;
}
} // namespace

// ---- ZQServiceViewController

ZQServiceViewController::ZQServiceViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQShellComponent(parent), m_classes(classes ? *classes : sharedShellClassRegistry())
{
}

ZQServiceViewController::~ZQServiceViewController()
{
    // Virtual calls in a destructor do not reach derived classes, so the qualified name states
    // what runs. The derived destructor cleans up its own part before this.
    ZQServiceViewController::unSubscribeNotifications();
}

QString ZQServiceViewController::defaultNibName() const
{
    return className().isEmpty() ? QStringLiteral("ZQServiceViewController") : className();
}

void ZQServiceViewController::initWithDefaultNib()
{
    if (m_viewLoaded)
        return;
    // Set before the view is built, so a nested call returns at the check above and does not build
    // a second view.
    m_viewLoaded = true;
    // The order matters: loadView creates the tab bar controller, which awakeFromNib fills with
    // pages and viewDidLoad then colours.
    loadView();
    awakeFromNib();
    subscribeNotifications();
    m_live = true;
    viewDidLoad();
}

void ZQServiceViewController::setLive(bool live)
{
    // Going live for the first time builds the view and subscribes in one go, which is how a
    // dormant controller wakes. Going offline before that has nothing to undo and returns below.
    if (live && !m_viewLoaded) {
        initWithDefaultNib();
        return;
    }
    if (live == m_live || !m_viewLoaded)
        return;
    m_live = live;
    if (live)
        subscribeNotifications();
    else
        unSubscribeNotifications();
}

void ZQServiceViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(defaultNibName());
    m_tabBarController = new ZQTabBarController(root);
    // The relay is the delegate, not this object, so that any no-answer view is hidden before the
    // overridable tabBarController runs.
    m_tabBarController->setDelegate(&m_tabRelay);
    qm::ui::fill(root, m_tabBarController->view());
    setView(root);
}

std::shared_ptr<ZQSpeaker> ZQServiceViewController::selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

void ZQServiceViewController::observe(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker,
                                      std::function<void(const qm::Notification &)> handler)
{
    // A service without a certain notification leaves its name empty, and no observer is made for
    // it.
    if (name.isEmpty())
        return;
    // Handlers run on the main queue and many capture a bare this. The QPointer test in front of
    // them is what keeps a handler from running on a destroyed controller.
    QPointer<ZQServiceViewController> self(this);
    m_observers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        name, identityOf(speaker), &qm::mainQueue(), [self, handler](const qm::Notification &notification) {
            if (self)
                handler(notification);
        }));
}

void ZQServiceViewController::subscribeNotifications()
{
    observe(kMusicItemDidChangeNotification, nullptr,
            [this](const qm::Notification &notification) { didChangeCurrentMusicItem(notification); });
}

void ZQServiceViewController::unSubscribeNotifications()
{
    // The observers live as long as their entries in this list, so emptying it ends all
    // subscriptions made through observe.
    m_observers.clear();
}

void ZQServiceViewController::didChangeCurrentMusicItem(const qm::Notification &notification)
{
    const auto selected = selectedSpeaker();
    // This observer is registered without a speaker, so the sender is compared here. The log text
    // also appears when a speaker is selected but the notification came from another one.
    if (!selected || notification.object.get() != identityOf(selected)) {
        qm::log(QStringLiteral("Did receive new current music item. Speaker is not selected. Update will not be performed."));
        return;
    }
    // A missing or differently typed entry gives a null item, which is passed on to the page as it
    // is.
    const auto item = notification.userInfo.value(kZQServiceOldMusicItemKey).value<std::shared_ptr<ZQMusicItem>>();
    if (auto *following = dynamic_cast<ZQPageCurrentItemFollowing *>(selectedViewController()))
        following->updateCurrentMusicItem(item);
}

void ZQServiceViewController::serviceWillLoad()
{
    ZQLoaderView::showLoaderOnView(view());
}

void ZQServiceViewController::serviceDidLoad()
{
    ZQLoaderView::removeLoaderFromView(view());
}

void ZQServiceViewController::tabBarController(ZQTabBarController *, QWidget *) {}

void ZQServiceViewController::TabRelay::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    m_root->dismissNoAnswer();
    m_root->tabBarController(controller, selected);
}

bool ZQServiceViewController::TabRelay::tabBarControllerShouldSelect(ZQTabBarController *controller, QWidget *page)
{
    return m_root->tabBarControllerShouldSelect(controller, page);
}

ZQNoAnswerView *ZQServiceViewController::noAnswerView() const
{
    return m_noAnswerView;
}

bool ZQServiceViewController::isShowingNoAnswer() const
{
    // isHidden reports the view's own state, so this stays true while the view is up inside a
    // window that is not on screen. isVisible would say false there.
    return m_noAnswerView && !m_noAnswerView->isHidden();
}

void ZQServiceViewController::showLoaderUntilAnswer(std::function<void()> retry)
{
    // An old no-answer view is hidden first, so the loader does not share the page with a message
    // from an earlier attempt.
    dismissNoAnswer();
    QPointer<ZQServiceViewController> self(this);
    ZQLoaderView::showLoaderOnView(view(), [self, retry] {
        if (self)
            self->showNoAnswer(retry);
    });
}

void ZQServiceViewController::showNoAnswer(std::function<void()> retry)
{
    // Over the page, below the tab strip: the user may pick another tab instead.
    QWidget *host = m_tabBarController ? m_tabBarController->contentView() : view();
    if (!host)
        return;
    // The view is created once and then reused. Each call replaces its retry, so the button
    // repeats the latest failed request and not the first one.
    if (!m_noAnswerView) {
        m_noAnswerView = new ZQNoAnswerView;
        qm::ui::fill(host, m_noAnswerView);
    }
    QPointer<ZQServiceViewController> self(this);
    m_noAnswerView->setRetry([self, retry] {
        if (self && retry)
            retry();
    });
    m_noAnswerView->show();
    m_noAnswerView->raise();
    // Cleared here because a plain failure may replace a play failure on the same view.
    m_noAnswerForPlay = false;
}

void ZQServiceViewController::showPlayNoAnswer(std::function<void()> retry)
{
    // showNoAnswer clears the play flag, so the flag has to be set after it.
    showNoAnswer(std::move(retry));
    m_noAnswerForPlay = true;
}

void ZQServiceViewController::dismissPlayNoAnswer()
{
    // Signs of successful playback take away a play failure alone; a message about an unanswered
    // list stays.
    if (m_noAnswerForPlay)
        dismissNoAnswer();
}

std::function<void()> ZQServiceViewController::tabRetry(QWidget *selected)
{
    QPointer<ZQServiceViewController> self(this);
    QPointer<QWidget> shown(selected);
    return [self, shown] {
        // The retry repeats the tab change only while the same page is still selected. After a
        // move to another tab it does nothing.
        if (self && self->m_tabBarController && shown && self->m_tabBarController->selectedViewController() == shown)
            self->tabBarController(self->m_tabBarController, shown);
    };
}

void ZQServiceViewController::dismissNoAnswer()
{
    if (m_noAnswerView)
        m_noAnswerView->hide();
    m_noAnswerForPlay = false;
}

ZQItemViewController *ZQServiceViewController::pageForView(const QList<ZQStackedViewController::Page> &pages,
                                                           QWidget *view)
{
    // The view test keeps a null view from matching a page that has none. The pointer returned is
    // not owning and lives as long as the page's shared pointer elsewhere.
    for (const auto &page : pages)
        if (page && view && page->view() == view)
            return page.get();
    return nullptr;
}

// ---- ZQCPMServiceViewController

ZQCPMServiceViewController::ZQCPMServiceViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQServiceViewController(classes, parent)
{
}

ZQCPMServiceViewController::~ZQCPMServiceViewController()
{
    ZQCPMServiceViewController::unSubscribeNotifications();
    // The tab bar keeps the stacks' views; they go with their stacks.
    for (const Page &page : m_viewControllers)
        if (page && page->view())
            page->view()->setParent(nullptr);
}

QString ZQCPMServiceViewController::defaultNibName() const
{
    return kZQCPMViewController;
}

std::shared_ptr<ZQCPMSource> ZQCPMServiceViewController::cpmSource()
{
    return std::dynamic_pointer_cast<ZQCPMSource>(source());
}

void ZQCPMServiceViewController::setSource(const std::shared_ptr<ZQSource> &source)
{
    ZQServiceViewController::setSource(source);
    // Only the first non-null source triggers the load-time sub-menu request. Later sources are
    // stored by the base class without asking again here.
    if (!source || m_sourceSet)
        return;
    m_sourceSet = true;
    askSubMenusAtLoad();
}

void ZQCPMServiceViewController::askSubMenusAtLoad()
{
    // The view load's sub-menu request, sent once both the view and the source are there.
    if (m_askedAtLoad || !m_sourceSet || !isViewLoaded() || !asksSubMenusAtLoad())
        return;
    // Setting the flag makes this a one-time request. It is reached from both setSource and
    // viewDidLoad, and whichever comes second sends it.
    m_askedAtLoad = true;
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
}

QList<ZQCPMServiceViewController::Page> ZQCPMServiceViewController::viewControllers()
{
    if (!m_stacksMade) {
        // Set before the stacks are made, because loading a page may ask for this list again; such
        // a nested call returns what is there and makes no second set.
        m_stacksMade = true;
        m_viewControllers = makeTabStacks();
        for (const Page &page : m_viewControllers)
            if (page) {
                // Parent and class registry are handed over before loadViewIfNeeded, so they are
                // in place while the page builds its view.
                page->setParentViewController(this);
                if (auto *stack = dynamic_cast<ZQCPMStackedViewController *>(page.get()))
                    stack->setClassRegistry(&m_classes);
                page->loadViewIfNeeded();
            }
    }
    return m_viewControllers;
}

void ZQCPMServiceViewController::awakeFromNib()
{
    // Tab numbers are positions in this list of views, while stackAt counts in viewControllers().
    // The two agree as long as every stack has a view.
    QList<QWidget *> views;
    for (const Page &page : viewControllers())
        if (page && page->view())
            views.append(page->view());
    tabBarController()->setViewControllers(views);
}

void ZQCPMServiceViewController::viewDidLoad()
{
    askSubMenusAtLoad();
    QWidget *content = tabBarController()->contentView();
    // Without auto fill Qt would not paint the Window colour of this child widget. The colour is a
    // dark grey, 0.2 of full scale or 51 of 255 in each channel.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    content->setPalette(palette);
}

ZQShellComponent *ZQCPMServiceViewController::registerSpeakerController()
{
    if (!m_registerSpeakerController && !registerSpeakerControllerClass().isEmpty()) {
        m_registerSpeakerController = createShellComponent(m_classes, registerSpeakerControllerClass());
        if (!m_registerSpeakerController)
            m_registerSpeakerController = std::make_unique<ZQSignInStandInController>(registerSpeakerControllerClass());
        if (m_registerSpeakerController) {
            if (QWidget *screen = m_registerSpeakerController->view(); screen && view())
                screen->setGeometry(view()->rect());
            if (auto *role = dynamic_cast<ZQRegisterSpeakerRole *>(m_registerSpeakerController.get()))
                role->setDelegate(this);
        }
    }
    return m_registerSpeakerController.get();
}

bool ZQCPMServiceViewController::concernsRoot(const qm::Notification &notification)
{
    // The comparison uses the speaker remembered at subscription, not the one selected now, so the
    // filter changes when the controller subscribes again.
    if (m_subscribedSpeaker)
        return notification.object.get() == identityOf(m_subscribedSpeaker);
    // Subscribed with no speaker selected: only the source's own speaker counts.
    auto cpm = cpmSource();
    if (!cpm)
        return false;
    auto own = std::dynamic_pointer_cast<ZQSpeaker>(cpm->speaker());
    return own && notification.object.get() == identityOf(own);
}

void ZQCPMServiceViewController::subscribeNotifications()
{
    ZQServiceViewController::subscribeNotifications();
    // Remembered before the observers are made, as both their sender filter and concernsRoot
    // depend on it.
    m_subscribedSpeaker = selectedSpeaker();
    const ServiceNotifications names = serviceNotifications();
    auto guarded = [this](void (ZQCPMServiceViewController::*handler)(const qm::Notification &)) {
        return [this, handler](const qm::Notification &notification) {
            if (concernsRoot(notification))
                (this->*handler)(notification);
        };
    };
    // An answer for the root: the speaker does answer after all.
    auto answered = [this](void (ZQCPMServiceViewController::*handler)(const qm::Notification &)) {
        return [this, handler](const qm::Notification &notification) {
            if (!concernsRoot(notification))
                return;
            // Notifications in the clock's browse mode do not count as an answer to the root's own
            // request, so the no-answer view stays. The handler still gets them, and reloadContent
            // drops them itself.
            if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() != clockBrowseMode())
                dismissNoAnswer();
            (this->*handler)(notification);
        };
    };
    observe(names.presetList, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadPresets));
    observe(names.presetListError, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadPresetsError));
    observe(names.list, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadContent));
    observe(names.listError, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadContentError));
    observe(names.searchList, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadContent));
    observe(names.searchListError, m_subscribedSpeaker, answered(&ZQCPMServiceViewController::reloadContentError));
    observe(names.savePreset, m_subscribedSpeaker, guarded(&ZQCPMServiceViewController::didSavePreset));
    observe(names.savePresetError, m_subscribedSpeaker, guarded(&ZQCPMServiceViewController::didSavePresetError));
    observe(kCPMSignOutStatusNotification, m_subscribedSpeaker,
            guarded(&ZQCPMServiceViewController::signStatusChanged));
    // Each play mark takes the request behind it: this source's play, or none for anyone else's.
    if (auto cpm = cpmSource())
        cpm->takeSentPlayRequest();
    // The source's pending request is taken and dropped just before this, so a later time-out
    // cannot offer to repeat a play sent before the subscription.
    m_sentPlay.reset();
    observe(kZQPlayActionDidSend, m_subscribedSpeaker, [this](const qm::Notification &notification) {
        if (!concernsRoot(notification))
            return;
        auto cpm = cpmSource();
        // Overwritten on each play mark, with nothing when the play was not this source's.
        // playDidTimeOut then stays silent for plays started elsewhere.
        m_sentPlay = cpm ? cpm->takeSentPlayRequest() : std::nullopt;
        dismissPlayNoAnswer();
    });
    // Observed without a sender, so playDidTimeOut compares the request's target with the selected
    // speaker itself.
    observe(kZQPlayActionDidTimeOut, nullptr, [this](const qm::Notification &) { playDidTimeOut(); });
    observe(kMusicItemDidChangeNotification, m_subscribedSpeaker, [this](const qm::Notification &notification) {
        if (concernsRoot(notification))
            dismissPlayNoAnswer();
    });
}

void ZQCPMServiceViewController::playDidTimeOut()
{
    if (!m_sentPlay)
        return;
    // The target is held weakly. If that speaker is gone, or another is selected by now, no
    // message is shown, since a retry would not concern what the user sees.
    const auto target = m_sentPlay->target.lock();
    const auto selected = selectedSpeaker();
    if (!target || !selected || target != std::static_pointer_cast<ZQSpeakerLink>(selected))
        return;
    QPointer<ZQCPMServiceViewController> self(this);
    showPlayNoAnswer([self] {
        // Unsubscribing clears m_sentPlay, so a retry pressed after that finds nothing to send.
        if (!self || !self->m_sentPlay)
            return;
        // Copied first, because sending leads to a new play mark that replaces m_sentPlay.
        const auto request = *self->m_sentPlay;
        self->dismissNoAnswer();
        if (auto cpm = self->cpmSource())
            cpm->sendPlayRequest(request);
    });
}

void ZQCPMServiceViewController::unSubscribeNotifications()
{
    ZQServiceViewController::unSubscribeNotifications();
    // The sub-menu wait is held outside the base class's observer list, so it has to be ended
    // separately.
    m_subMenuWait.reset();
    m_sentPlay.reset();
}

void ZQCPMServiceViewController::requestPresets()
{
    if (auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source()))
        browsing->getPresetListFromIndex(0, 0);
}

void ZQCPMServiceViewController::signStatusChanged(const qm::Notification &notification)
{
    // The sign-out status is shared by the services, so the identifier in the notification has to
    // match this one.
    if (notification.name != kCPMSignOutStatusNotification
        || notification.userInfo.value(kZQCPIdentifier).toString() != serviceIdentifier())
        return;
    update();
    // A negative presets index means there is no such tab. It is tested first because the selected
    // index is negative too when no tab is marked, and the two would compare equal.
    if (presetsTabIndex() >= 0 && selectedTabIndex() == presetsTabIndex())
        requestPresets();
}

void ZQCPMServiceViewController::reloadPresetsError(const qm::Notification &notification)
{
    showErrorMessage(notification);
}

qint64 ZQCPMServiceViewController::rootTabNumber()
{
    auto browsing = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source());
    return browsing ? browsing->rootElement() : 0;
}

qint64 ZQCPMServiceViewController::listNumber(const qm::Notification &notification)
{
    // For services that follow the selected sub-menu, its index decides the tab, but only when the
    // selected speaker sent the list. In other cases the source's root element is used.
    if (tracksSelectedSubmenu()) {
        const auto selected = selectedSpeaker();
        if (selected && notification.object.get() == identityOf(selected)) {
            auto cpm = cpmSource();
            return cpm ? qint64(cpm->selectedSubmenuIndex()) : 0;
        }
    }
    return rootTabNumber();
}

ZQCPMServiceViewController::Page ZQCPMServiceViewController::stackAt(int index)
{
    const QList<Page> stacks = viewControllers();
    return index >= 0 && index < stacks.size() ? stacks.at(index) : nullptr;
}

int ZQCPMServiceViewController::selectedTabIndex() const
{
    return tabBarController() ? tabBarController()->selectedIndex() : -1;
}

ZQCPMServiceViewController::Page ZQCPMServiceViewController::selectTab(int index)
{
    tabBarController()->selectViewControllerWithIndex(index);
    // The page is looked up from the view the bar really shows, not from the requested index, so
    // the recorded page follows the bar even if the index was not taken.
    setSelectedViewController(pageForView(viewControllers(), tabBarController()->selectedViewController()));
    return stackAt(selectedTabIndex());
}

void ZQCPMServiceViewController::reloadContent(const qm::Notification &notification)
{
    // A clock browse is not meant for this page, so it must leave the loader, the tab and the
    // retry state untouched.
    if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() == clockBrowseMode())
        return;
    // A list ends the failure run, so the next error may again re-request once.
    m_errorRetried = false;
    m_firstListAwaited = false;
    ZQLoaderView::removeLoaderFromView(view());
    const int index = tabIndexForListNumber(listNumber(notification));
    selectTab(index);
    qm::log(QStringLiteral("controller value is %1")
                .arg(selectedViewController() ? selectedViewController()->className() : QStringLiteral("(null)")));
    // The tab is selected before this, so the list goes to the page it belongs to. The remembered
    // speaker is preferred and the selected one serves when nothing was selected at subscription.
    if (auto *receiving = dynamic_cast<ZQPageListReceiving *>(selectedViewController()))
        receiving->didReceiveMusicList(m_subscribedSpeaker ? m_subscribedSpeaker : selectedSpeaker());
    if (removesLoaderAtOnceAfterList()) {
        ZQLoaderView::removeLoaderFromView(view());
        return;
    }
    // A second removal on the next pass of the main queue also clears an overlay put up while the
    // page took in the list. The QPointer covers a view destroyed in between.
    QPointer<QWidget> rootView = view();
    qm::mainQueue().async([rootView] {
        if (rootView)
            ZQLoaderView::removeLoaderFromView(rootView);
    });
}

void ZQCPMServiceViewController::reloadContentError(const qm::Notification &notification)
{
    m_firstListAwaited = false;
    ZQLoaderView::removeLoaderFromView(view());
    // Errors are placed by the source's root element, without the sub-menu rule of listNumber.
    const qint64 number = rootTabNumber();
    const int index = tabIndexForListNumber(number);
    selectTab(index);
    // One re-request per failure run: a second error before a list or a user action only toasts.
    if (refreshesAfterError(number, index) && !m_errorRetried) {
        // Set before the new request goes out. A first error asks again, a second one in a row
        // just shows its message, and a list or a tab change clears the flag.
        m_errorRetried = true;
        if (auto *updating = dynamic_cast<ZQPageSpeakerUpdating *>(selectedViewController()))
            updating->updateContentFromSpeaker(selectedSpeaker());
    }
    showErrorMessage(notification);
}

void ZQCPMServiceViewController::showErrorMessage(const qm::Notification &notification)
{
    // The page can carry a loader of its own besides the root's, so it is removed here before the
    // message appears.
    if (ZQItemViewController *selected = selectedViewController())
        ZQLoaderView::removeLoaderFromView(selected->view());
    QWidget *host = view() ? view()->window() : nullptr;
    ZQToastPopup::showToastPopupWithMessage(notification.userInfo.value(kZQErrorMessageKey).toString(), host);
}

void ZQCPMServiceViewController::serviceWillLoad()
{
    ZQLoaderView::showLoaderOnView(view());
}

void ZQCPMServiceViewController::serviceDidLoad()
{
    update();
}

void ZQCPMServiceViewController::focusResponderOf(ZQItemViewController *page)
{
    if (!page)
        return;
    // Focus is given only when the window is on screen, so a page prepared in the background does
    // not claim it.
    if (QWidget *responder = page->responderView(); responder && responder->window()->isVisible())
        responder->setFocus(Qt::OtherFocusReason);
}

// Brings the screen in line with the sign-in state; it runs after loading, after sign-in, on a
// status change and as a retry. Signed in, it detaches the sign-in screen and either keeps the
// current tab or requests the first list. Otherwise it covers the view with the sign-in screen.
void ZQCPMServiceViewController::update()
{
    auto cpm = cpmSource();
    if (!cpm)
        return;
    // A service without a sign-in class has nothing to sign in to and goes the same way as a
    // signed-in one.
    if (cpm->isSignedIn() || registerSpeakerControllerClass().isEmpty()) {
        // The sign-in screen is detached, not deleted. Its controller keeps it, and
        // coverWithRegisterSpeakerController can put it back later.
        if (m_registerSpeakerController && m_registerSpeakerController->view())
            m_registerSpeakerController->view()->setParent(nullptr);
        cpm->cpSubMenu();
        // A tab marked only while its first list is awaited is no tab the user chose to keep.
        if (!m_firstListAwaited && keepsTabOnUpdate(selectedTabIndex())) {
            // The tab is kept as it is and no list is requested, so the loader from
            // serviceWillLoad has to go here.
            ZQLoaderView::removeLoaderFromView(view());
            focusResponderOf(selectedViewController());
            return;
        }
        requestFirstList();
        QPointer<ZQCPMServiceViewController> self(this);
        dismissNoAnswer();
        ZQLoaderView::showLoaderOnView(view(), [self] {
            if (!self)
                return;
            // Nobody answered: the tab whose list was asked for is marked under the words, as a
            // tab bar with no tab marked reads as a page that is not there.
            if (self->selectedTabIndex() < 0 && self->tabBarController()) {
                self->selectTab(self->tabIndexForListNumber(self->rootTabNumber()));
                // Set after selectTab, since a tab change reported during the selection clears it.
                // While it is set, the next update() requests the list again and does not treat
                // the marked tab as the user's choice.
                self->m_firstListAwaited = self->selectedTabIndex() >= 0;
            }
            self->showNoAnswer([self] {
                if (self)
                    self->update();
            });
        });
        return;
    }
    coverWithRegisterSpeakerController();
    if (!emptiesSignInFieldsOnUpdate())
        return;
    // Text left from an earlier attempt is removed from both fields. They are found by object
    // name, and a screen lacking either one is simply passed over.
    ZQShellComponent *screen = registerSpeakerController();
    if (QWidget *screenView = screen ? screen->view() : nullptr)
        for (const char *name : {"loginTextField", "passwordTextField"})
            if (auto *field = screenView->findChild<QLineEdit *>(QLatin1String(name)))
                field->setText(QString());
}

void ZQCPMServiceViewController::coverWithRegisterSpeakerController()
{
    ZQShellComponent *screen = registerSpeakerController();
    if (auto *cover = dynamic_cast<ZQSignInStandInController *>(screen))
        cover->standInView()->setSource(source());
    if (screen && screen->view() && view()) {
        // The cover fills the whole root view, tab strip included, and is raised last so that it
        // lies above it.
        qm::ui::fill(view(), screen->view());
        screen->view()->show();
        screen->view()->raise();
    }
}

bool ZQCPMServiceViewController::isFromSelectedSpeaker(const qm::Notification &notification)
{
    const auto selected = selectedSpeaker();
    // Without the test for a selected speaker, a notification that carries no sender would match,
    // since both sides would be null.
    return selected && notification.object.get() == identityOf(selected);
}

void ZQCPMServiceViewController::requestFirstList()
{
    if (auto cpm = cpmSource())
        cpm->getCurrentRadioListFromIndex(0, 40);
}

void ZQCPMServiceViewController::selectSubMenuWhenListed(quint64 index)
{
    auto cpm = cpmSource();
    if (!cpm)
        return;
    // With the sub-menus known, the selection goes out at once. Otherwise it waits for the
    // source's sub-menu list and is sent from the observer below.
    if (!cpm->submenus().isEmpty()) {
        cpm->setSelectCpSubMenuWithIndex(index, 0, 40);
        return;
    }
    // One wait is enough, and the first one wins: a call with another index during the wait is
    // ignored.
    if (m_subMenuWait.isActive())
        return;
    QPointer<ZQCPMServiceViewController> self(this);
    m_subMenuWait = qm::NotificationCenter::defaultCenter().addObserver(
        ZQCPMSubMenu::notificationKeyForSourceName(cpm->name(), false), nullptr, &qm::mainQueue(),
        [self, index](const qm::Notification &notification) {
            // A sub-menu list for another speaker leaves the wait in place.
            if (!self || !self->concernsRoot(notification))
                return;
            // The wait ends with the first list that fits, so later sub-menu lists do not change
            // the tab again.
            self->m_subMenuWait.reset();
            if (auto source = self->cpmSource())
                source->setSelectCpSubMenuWithIndex(index, 0, 40);
        });
}

void ZQCPMServiceViewController::didSavePreset(const qm::Notification &)
{
    // The presets are read again only while their tab is in front. As above, the sign test keeps
    // two negative indexes from matching.
    if (presetsTabIndex() >= 0 && selectedTabIndex() == presetsTabIndex())
        requestPresets();
}

void ZQCPMServiceViewController::didSavePresetError(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    showErrorMessage(notification);
}

void ZQCPMServiceViewController::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    const int index = controller ? controller->selectedIndex() : -1;
    qm::log(QStringLiteral("tabbar selectindex %1").arg(index < 0 ? 0 : index));
    // A tab change is a user action, so it restores the one re-request after an error and ends the
    // wait for the first list.
    m_errorRetried = false;
    m_firstListAwaited = false;
    dismissNoAnswer();
    bool asked = false;
    // Both values must be non-negative, also because the sub-menu number is cast to unsigned: -1
    // would become a huge index.
    if (const qint64 subMenu = subMenuForTab(index); index >= 0 && subMenu >= 0) {
        if (auto cpm = cpmSource())
            asked = cpm->setSelectCpSubMenuWithIndex(quint64(subMenu), 0, 40);
    }
    // Tells the page, during didSelectItemViewController, whether the sub-menu selection really
    // went out. It is set back to true right after, so the value holds for that one call.
    m_tabChangeAsked = asked;
    ZQItemViewController *page = pageForView(viewControllers(), selected);
    if (recordsStackOnTabChange())
        setSelectedViewController(page);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(page); selecting && selectsStackOnTabChange())
        selecting->didSelectItemViewController();
    m_tabChangeAsked = true;
    // No selection went out (no sub-menus listed yet, or none for this tab): no answer will take
    // an overlay away.
    if (asked && showsLoaderOnTabChange(page)) {
        // The retry holds weak pointers and repeats the change only if the same page is still
        // selected when the user asks.
        QPointer<ZQCPMServiceViewController> self(this);
        QPointer<ZQTabBarController> bar(controller);
        QPointer<QWidget> shown(selected);
        showLoaderUntilAnswer([self, bar, shown] {
            if (self && bar && shown && bar->selectedViewController() == shown)
                self->tabBarController(bar, shown);
        });
    }
    focusResponderOf(page);
}

qint64 ZQCPMServiceViewController::subMenuIndexStackedController(const QString &identificator)
{
    auto cpm = cpmSource();
    if (!cpm || identificator.isEmpty())
        return -1;
    const auto menus = cpm->submenus();
    // Null entries are skipped but still counted, so the result is the position in the source's
    // own list. For duplicate names the first one wins, and -1 means there is none.
    for (qsizetype i = 0; i < menus.size(); ++i)
        if (menus.at(i) && menus.at(i)->name() == identificator)
            return qint64(i);
    return -1;
}

void ZQCPMServiceViewController::registerSpeakerControllerDidSignIn(ZQShellComponent *)
{
    // With the source now signed in, update() takes the sign-in screen away and requests the
    // content.
    update();
}

std::shared_ptr<ZQServiceViewController> ZQServiceViewController::controllerNamed(const ZQShellClassRegistry &registry,
                                                                                const QString &className,
                                                                                const std::shared_ptr<ZQSource> &source)
{
    std::unique_ptr<ZQShellComponent> made = createShellComponent(registry, className);
    // A class that exists but is no service controller gives null, and the component just made is
    // destroyed with its unique pointer.
    auto *controller = dynamic_cast<ZQServiceViewController *>(made.get());
    if (!controller)
        return nullptr;
    // Ownership moves from the unique to the shared pointer. Without the release both would delete
    // the controller.
    made.release();
    std::shared_ptr<ZQServiceViewController> shared(controller);
    // The view is built first and the source set after, so the load-time sub-menu request is sent
    // from setSource.
    shared->initWithDefaultNib();
    if (source)
        shared->setSource(source);
    return shared;
}

std::shared_ptr<ZQServiceViewController> ZQServiceViewController::dormantControllerForSource(const ZQShellClassRegistry &registry,
                                                                                           const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return nullptr;
    std::unique_ptr<ZQShellComponent> made = createShellComponent(registry, source->rootControllerClass());
    auto *controller = dynamic_cast<ZQServiceViewController *>(made.get());
    if (!controller)
        return nullptr;
    made.release();
    std::shared_ptr<ZQServiceViewController> shared(controller);
    // No view is built and nothing is observed yet. The first setLive(true) does both, and the
    // sub-menu request then goes out from viewDidLoad, as the source is already set.
    shared->setSource(source);
    return shared;
}

std::shared_ptr<ZQServiceViewController> ZQServiceViewController::viewControllerForSource(const ZQShellClassRegistry &registry,
                                                                                        const std::shared_ptr<ZQSource> &source)
{
    if (!source)
        return nullptr;
    // Unlike the dormant variant, the controller returned here has its view and is already
    // subscribed.
    return controllerNamed(registry, source->rootControllerClass(), source);
}
