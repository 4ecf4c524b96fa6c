#pragma once
// The root browser that fills the browsing area when the user chooses a content source: the base
// of every service root (TuneIn, Deezer, ...) and of the library and media-server browsers. The
// base keeps the source, the tab bar and the tab on show, shows and removes the busy overlay
// around loading and passes changes of the selected speaker's current item to the tab on show.
//
// Creation is two-phase: a root is made by class name through the shell's registry, then
// initWithDefaultNib() reads its view (awakeFromNib hands the tab stacks to the tab bar) and
// subscribes its notifications with the speaker selected at that moment; only then is its
// source set. The source menu then calls serviceWillLoad and serviceDidLoad.
//
// ZQCPMServiceViewController is the skeleton every outside-service root follows; a root fills in
// its hooks (tabs, notifications, list-to-tab and tab-to-sub-menu rules, presets tab, clock mode,
// sign-in screen, first request) and overrides the steps in which it differs. What the hooks
// settle for every root:
// - List number: a list notification names the tab by the source's root-tab number
//   (rootElement); a root that tracks its sub-menus (tracksSelectedSubmenu) takes the source's
//   selectedSubmenuIndex instead, but only when the notification's speaker is the selected one.
//   An error notification always goes by the root-tab number.
// - Sub-menus at load: the view loads before the source is set, so a root whose view load asks
//   for the sub-menus (asksSubMenusAtLoad) sends "CPMGetCpSubMenu" when its source is first set.
// - First request (requestFirstList, in update): the first 40 items of the current list, or for a
//   root that opens on a sub-menu, selectSubMenuWhenListed: when the source holds no sub-menus
//   yet, the selection waits once for the source's sub-menu answer (ZQCPMSubMenu's notification).
// - Sign-in gate: the class the root names (registerSpeakerControllerClass) is made by name; until
//   it is registered, ZQSignInStandInController covers the root (the service's name and a Sign in
//   button that opens the services menu's sign-in window) and a log line names the class.
// - Tab stacks made by makeTabStacks get the root as parent and, when they are content-provider
//   stacks, the root's class registry, before their views load.
// - A play of the root's source that the speaker does not answer (the player's watchdog ends its
//   wait) says so over the page; Retry sends the same play again. Another play, or the speaker's
//   now-playing answer, takes the message away.
// Main thread only.

#include "model/sources/ZQCPMSource.h"
#include "platform/NotificationCenter.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/widgets/ZQTabBarController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class ZQCPMSource;
class ZQNoAnswerView;

// What the source menu calls on the root of the active source.
class ZQServiceRootRole
{
public:
    virtual ~ZQServiceRootRole() = default;
    virtual void initWithDefaultNib() = 0;
    virtual void setSource(const std::shared_ptr<ZQSource> &source) = 0;
    virtual void serviceWillLoad() = 0;
    virtual void serviceDidLoad() = 0;
};

// The sign-in screens of the services call their delegate back after a successful sign-in.
class ZQRegisterSpeakerControllerDelegate
{
public:
    virtual ~ZQRegisterSpeakerControllerDelegate() = default;
    virtual void registerSpeakerControllerDidSignIn(ZQShellComponent *screen) = 0;
    // A code screen now shows a code; no root needs it.
    virtual void registerSpeakerControllerCodeRecieved(ZQShellComponent *screen) { (void)screen; }
};

// A sign-in screen, made by class name; its view() covers the root while signed out.
class ZQRegisterSpeakerRole
{
public:
    virtual ~ZQRegisterSpeakerRole() = default;
    // Held weakly.
    virtual void setDelegate(ZQRegisterSpeakerControllerDelegate *delegate) = 0;
};

class ZQServiceViewController : public ZQShellComponent,
                                public ZQServiceRootRole,
                                public ZQItemViewControllerParent,
                                public ZQTabBarControllerDelegate
{
    Q_OBJECT
public:
    // Classes the root makes by name (sign-in screens, pages) come from `classes`, else the process's table.
    explicit ZQServiceViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQServiceViewController() override;

    void initWithDefaultNib() override;
    bool isViewLoaded() const { return m_viewLoaded; }
    // The root's class name; service roots answer "ZQCPMViewController".
    virtual QString defaultNibName() const;

    std::shared_ptr<ZQSource> source() override { return m_source; }
    void setSource(const std::shared_ptr<ZQSource> &source) override { m_source = source; }
    QWidget *parentView() const override { return view(); }

    ZQTabBarController *tabBarController() const { return m_tabBarController; }
    ZQItemViewController *selectedViewController() const { return m_selectedViewController; }
    void setSelectedViewController(ZQItemViewController *page) { m_selectedViewController = page; }

    virtual void subscribeNotifications();
    virtual void unSubscribeNotifications();
    void didChangeCurrentMusicItem(const qm::Notification &notification);

    void serviceWillLoad() override;
    void serviceDidLoad() override;
    void reloadCurrentData() {}
    // The media-server browser: opens that server's folders.
    virtual void jumpFromDeviceListTofolderStructure(const std::shared_ptr<ZQSource> &source) { Q_UNUSED(source); }

    // A new root of `className` from `registry`, its view loaded, then its source set when one is
    // given; null for a name without a root.
    static std::shared_ptr<ZQServiceViewController> controllerNamed(const ZQShellClassRegistry &registry,
                                                                    const QString &className,
                                                                    const std::shared_ptr<ZQSource> &source = nullptr);
    // The root of `source`, by its rootControllerClass; null for none.
    static std::shared_ptr<ZQServiceViewController> viewControllerForSource(const ZQShellClassRegistry &registry,
                                                                            const std::shared_ptr<ZQSource> &source);
    // The same root, its source set but its view not loaded: it observes and asks nothing until
    // setLive(true) (or initWithDefaultNib) wakes it.
    static std::shared_ptr<ZQServiceViewController> dormantControllerForSource(const ZQShellClassRegistry &registry,
                                                                               const std::shared_ptr<ZQSource> &source);
    // Live: its view loaded and its notifications observed (with the speaker selected now).
    // Asleep: it observes nothing, so a root kept but not shown neither answers nor asks.
    void setLive(bool live);
    bool isLive() const { return m_live; }

    // The selected speaker, asked anew.
    static std::shared_ptr<ZQSpeaker> selectedSpeaker();

    // ZQTabBarControllerDelegate: a tab the user picked.
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    // The "No answer from the speaker" view with its Retry, once a watchdog ended a wait; null
    // before. Shown only while no answer has come since.
    ZQNoAnswerView *noAnswerView() const;
    bool isShowingNoAnswer() const;
    // Says so over the page once a watchdog ended a wait (also one a tab's stack showed); Retry
    // runs `retry`.
    void showNoAnswer(std::function<void()> retry);
    // A retry that selects the tab of `selected` again, while it is still the tab shown.
    std::function<void()> tabRetry(QWidget *selected);

protected:
    // Covers the root with the busy overlay while the answer to a request just sent is awaited.
    // When the watchdog ends the wait, the root says no answer came and offers Retry, which runs
    // `retry` (the same request again).
    void showLoaderUntilAnswer(std::function<void()> retry);
    // An answer came, or the user moved on: the no-answer view goes.
    void dismissNoAnswer();
    // The no-answer view for a play nobody answered; a now-playing answer or another play
    // dismisses only this one (dismissPlayNoAnswer).
    void showPlayNoAnswer(std::function<void()> retry);
    void dismissPlayNoAnswer();
    // Reads the view; the base's is a tab strip over a content area.
    virtual void loadView();
    // The tab stacks go to the tab bar here.
    virtual void awakeFromNib() {}
    // After the view and the subscriptions exist.
    virtual void viewDidLoad() {}
    // Keeps an observation until unSubscribeNotifications.
    void observe(const QString &name, const std::shared_ptr<ZQSpeaker> &speaker,
                 std::function<void(const qm::Notification &)> handler);
    // The page whose view is `view` among `pages`.
    static ZQItemViewController *pageForView(const QList<ZQStackedViewController::Page> &pages, QWidget *view);

    const ZQShellClassRegistry &m_classes;

private:
    std::shared_ptr<ZQSource> m_source;
    QPointer<ZQTabBarController> m_tabBarController;
    QPointer<ZQItemViewController> m_selectedViewController;

    // Clicks on the tab bar reach the root through it, so a picked tab first drops the no-answer view.
    class TabRelay : public ZQTabBarControllerDelegate
    {
    public:
        explicit TabRelay(ZQServiceViewController *root) : m_root(root) {}
        void tabBarController(ZQTabBarController *controller, QWidget *selected) override;
        bool tabBarControllerShouldSelect(ZQTabBarController *controller, QWidget *page) override;

    private:
        ZQServiceViewController *m_root;
    };

    std::vector<qm::ObserverToken> m_observers;
    bool m_viewLoaded = false;
    bool m_live = false;
    TabRelay m_tabRelay{this};
    QPointer<ZQNoAnswerView> m_noAnswerView;
    bool m_noAnswerForPlay = false;
};

// The skeleton of an outside-service root.
class ZQCPMServiceViewController : public ZQServiceViewController, public ZQRegisterSpeakerControllerDelegate
{
    Q_OBJECT
public:
    using Page = ZQStackedViewController::Page;

    // The notifications a root observes (empty names are not observed).
    struct ServiceNotifications
    {
        QString list, listError;
        QString searchList, searchListError;
        QString presetList, presetListError;
        QString savePreset, savePresetError;
    };

    explicit ZQCPMServiceViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQCPMServiceViewController() override;

    using ZQServiceViewController::tabBarController;

    QString defaultNibName() const override;
    std::shared_ptr<ZQCPMSource> cpmSource();

    // ---- the per-root hooks
    virtual ServiceNotifications serviceNotifications() const = 0;
    // The service's source identifier (sign-out notifications are matched against it).
    virtual QString serviceIdentifier() const = 0;
    // The tab stacks in tab order, made once.
    virtual QList<Page> makeTabStacks() = 0;
    // Browse mode of a list browsed for the alarm clock: such lists are ignored.
    virtual QString clockBrowseMode() const { return QStringLiteral("1"); }
    // List number (root-tab number, or the selected sub-menu) to tab index: n - 1 when n > 1.
    virtual int tabIndexForListNumber(qint64 number) const { return int(number > 1 ? number - 1 : number); }
    // Whether a list from the selected speaker is numbered by the source's selected sub-menu
    // rather than its root-tab number.
    virtual bool tracksSelectedSubmenu() const { return false; }
    // Whether the root asks for the sub-menus when its view loads (sent at the first setSource).
    virtual bool asksSubMenusAtLoad() const { return false; }
    // Whether a tab change lets the stack send its own request (didSelectItemViewController).
    virtual bool selectsStackOnTabChange() const { return true; }
    // Whether a tab change records the picked stack as the selected one at once; when not, the
    // next list answer records it.
    virtual bool recordsStackOnTabChange() const { return true; }
    // Whether a tab change to `page` covers the root with the busy overlay (a landing page that
    // asks for nothing does not).
    virtual bool showsLoaderOnTabChange(ZQItemViewController *page) const
    {
        Q_UNUSED(page);
        return true;
    }
    // Whether a list error for root-tab number `number` (whose tab is `tab`, -1 for none) makes
    // the stack then shown re-request (once per failure run): by default when the tab is
    // errorRefreshTab().
    virtual bool refreshesAfterError(qint64 number, int tab) const
    {
        Q_UNUSED(number);
        return tab == errorRefreshTab();
    }
    // The sub-menu a tab selects (step 17), or -1 for none: tabs below 4, i + 1 when i > 1.
    virtual qint64 subMenuForTab(int tab) const { return tab < 4 ? (tab > 1 ? tab + 1 : tab) : -1; }
    // The tab the preset answers refresh; -1 for none.
    virtual int presetsTabIndex() const { return -1; }
    // The tab a list error re-requests (step 10).
    virtual int errorRefreshTab() const { return 2; }
    // Whether update, signed in, only refocuses the tab `tab` shown (no list request): by default
    // any tab but the first, which the first request refreshes.
    virtual bool keepsTabOnUpdate(int tab) const { return tab > 0; }
    // The sign-in screen's class; empty: no sign-in gate.
    virtual QString registerSpeakerControllerClass() const { return {}; }
    // Whether the sign-in screen's login and password fields are emptied each time update shows
    // it, so that nothing typed before shows again.
    virtual bool emptiesSignInFieldsOnUpdate() const { return false; }
    // Whether a shown list takes the busy overlay off the root at once rather than on the next
    // turn of the main queue.
    virtual bool removesLoaderAtOnceAfterList() const { return false; }

    // ---- the skeleton's steps
    void setSource(const std::shared_ptr<ZQSource> &source) override;
    QList<Page> viewControllers();
    ZQShellComponent *registerSpeakerController();
    void subscribeNotifications() override;
    void unSubscribeNotifications() override;
    virtual void signStatusChanged(const qm::Notification &notification);
    // Roots that show presets observe the preset list too (none by default).
    virtual void reloadPresets(const qm::Notification &notification) { Q_UNUSED(notification); }
    virtual void reloadPresetsError(const qm::Notification &notification);
    virtual void reloadContent(const qm::Notification &notification);
    virtual void reloadContentError(const qm::Notification &notification);
    virtual void showErrorMessage(const qm::Notification &notification);
    void serviceWillLoad() override;
    void serviceDidLoad() override;
    // The sign-in gate.
    virtual void update();
    // The request of a signed-in opening with no tab (or the first) selected: the first 40 items
    // of the current list.
    virtual void requestFirstList();
    // Selects sub-menu `index` from 0 with 40 items; with no sub-menus in the source yet, once the
    // source's sub-menu answer has come (one wait at a time).
    void selectSubMenuWhenListed(quint64 index);
    bool isWaitingForSubMenus() const { return m_subMenuWait.isActive(); }
    // False only while a tab change that sent no sub-menu selection lets its stack select:
    // stacks that wait for the root's selection then show no overlay.
    bool tabChangeAsked() const { return m_tabChangeAsked; }
    virtual void didSavePreset(const qm::Notification &notification);
    virtual void didSavePresetError(const qm::Notification &notification);
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;
    // The position among the source's sub-menus of the first one named as the stack's
    // identificator; -1 when none matches or the stack has none.
    qint64 subMenuIndexStackedController(const QString &identificator);
    void registerSpeakerControllerDidSignIn(ZQShellComponent *screen) override;

    // The stack of a tab index; null when out of range.
    Page stackAt(int index);
    int selectedTabIndex() const;
    // The speaker the notifications were subscribed with (null when none was selected).
    std::shared_ptr<ZQSpeaker> subscribedSpeaker() const { return m_subscribedSpeaker; }

protected:
    void awakeFromNib() override;
    void viewDidLoad() override;
    // Whether a notification concerns this root: from the speaker subscribed with, or with none
    // selected then, from the source's own speaker.
    bool concernsRoot(const qm::Notification &notification);
    // Whether `notification` comes from the speaker selected now.
    static bool isFromSelectedSpeaker(const qm::Notification &notification);
    // Fills the root with the sign-in screen (made on first use), over everything else.
    void coverWithRegisterSpeakerController();
    // The number that places the list of `notification` (see the list number above).
    qint64 listNumber(const qm::Notification &notification);
    // The source's root-tab number.
    qint64 rootTabNumber();
    // Selects the tab and records it; the stack shown then.
    Page selectTab(int index);
    void focusResponderOf(ZQItemViewController *page);
    void requestPresets();

    // A tab stack, made on first use; makeTabStacks' caller parents it.
    template<class Stack>
    static std::shared_ptr<Stack> &tabStackMadeOnce(std::shared_ptr<Stack> &stack)
    {
        if (!stack)
            stack = std::make_shared<Stack>();
        return stack;
    }
    // A stack kept outside the tab list (search, ...), made on first use with the root as its
    // parent and the root's class registry.
    template<class Stack>
    std::shared_ptr<Stack> &ownedStackMadeOnce(std::shared_ptr<Stack> &stack)
    {
        if (!stack) {
            stack = std::make_shared<Stack>();
            stack->setParentViewController(this);
            stack->setClassRegistry(&m_classes);
        }
        return stack;
    }

    bool m_errorRetried = false;

private:
    QList<Page> m_viewControllers;
    bool m_stacksMade = false;
    std::unique_ptr<ZQShellComponent> m_registerSpeakerController;
    std::shared_ptr<ZQSpeaker> m_subscribedSpeaker;
    void askSubMenusAtLoad();

    // The player's watchdog ended the wait for a play: say so when it was this root's last one.
    void playDidTimeOut();

    qm::ObserverToken m_subMenuWait;
    // This root's source's play the speaker was last asked for (none once another play went out).
    std::optional<ZQCPMSource::PlayRequest> m_sentPlay;
    bool m_sourceSet = false;
    bool m_askedAtLoad = false;
    bool m_tabChangeAsked = true;
    // The tab marked by update while the first list it asked for has not come.
    bool m_firstListAwaited = false;
};

using ZQServiceViewControllers = QList<std::shared_ptr<ZQServiceViewController>>;

// The sign-in window of a service (ZQSignInOutWindowController, made by name), as the browser
// area drives it.
class ZQSignInOutWindowRole;

class ZQSignInOutWindowDelegate
{
public:
    virtual ~ZQSignInOutWindowDelegate() = default;
    // The window closed.
    virtual void signInOutViewControllerOnClose() = 0;
    // The user asked to sign out: the confirmation runs modally in place of the window's session.
    virtual void stopModalSession(ZQSignInOutWindowRole *controller) = 0;
    virtual void signInOutViewControllerStateChanged(ZQSignInOutWindowRole *controller) = 0;
};

class ZQSignInOutWindowRole
{
public:
    virtual ~ZQSignInOutWindowRole() = default;
    // controllerForSource: the service and the speaker it signs in.
    virtual void setSourceAndSpeaker(const std::shared_ptr<ZQSource> &source, const std::shared_ptr<ZQSpeaker> &speaker) = 0;
    // Not owned; reset before the delegate goes.
    virtual void setDelegate(ZQSignInOutWindowDelegate *delegate) = 0;
    // Prepares the sign-out confirmation; minipopupwindowobj is its window.
    virtual void drawMiniPopup() = 0;
    virtual QWidget *minipopupwindowobj() = 0;
};

namespace ZQShellClassNames {
inline constexpr const char *kMyMacViewController = "ZQMyMacViewController";
inline constexpr const char *kDevicesViewController = "ZQDevicesViewController";
inline constexpr const char *kSignInOutWindow = "ZQSignInOutWindowController";
} // namespace ZQShellClassNames
