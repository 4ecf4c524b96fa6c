/*
 * Builds the library's tab stacks by class name, hands their views to the tab bar and records
 * which stack is shown. The constructor makes the stacks and loads their views; awakeFromNib later
 * turns those views into tabs and selects the first. A tab change and that first selection both go
 * through didSelectStack, which records the stack, gives it the focus and reloads it.
 * Notifications reload the recorded stack through needsUpdateContent.
 */
#include "ui/library/ZQMyMacViewController.h"

#include "mediahost/QJDMSManager.h"
#include "mediahost/QJDMSManagerDelegate.h"
#include "ui/mediaserver/QJDMSSettingsAppController.h"
#include "model/ZQRequestConstants.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

// The media-server manager's loader callbacks: the library browser shows no loader of its own.
class ZQMyMacViewController::LoaderDelegate : public DMSUILoaderDelegate
{
public:
    void showLoader() override {}
    void hideLoader() override {}
    void changeAddFolderButtonStatus(bool) override {}
};

ZQMyMacViewController::ZQMyMacViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQServiceViewController(classes, parent), m_loaderDelegate(std::make_shared<LoaderDelegate>())
{
    viewControllerInitialization();
    if (auto manager = QJDMSSettingsAppController::sharedInstance().dmsManager())
        manager->setLoaderDelegate(m_loaderDelegate);
}

ZQMyMacViewController::~ZQMyMacViewController()
{
    // The observers go first, so that no notification reloads a stack while the page is being
    // taken down. The views are then detached, since a Qt parent deletes the children it still
    // has.
    m_refreshToken.reset();
    m_statusToken.reset();
    for (const auto &stack : m_stacks)
        if (stack && stack->view())
            stack->view()->setParent(nullptr);
}

QStringList ZQMyMacViewController::tabStackClassNames()
{
    // viewControllerInitialization compares against the Songs name literally to fill m_songsVC, so
    // a rename has to be made in both places.
    return {QStringLiteral("ZQMyMacSongsStackedViewController"),  QStringLiteral("ZQMyMacAlbumsStackedViewController"),
            QStringLiteral("ZQMyMacArtistsStackedViewController"), QStringLiteral("ZQMyMacGenresStackedViewController"),
            QStringLiteral("ZQMyMacFoldersStackedViewController"), QStringLiteral("ZQPlaylistsStackedViewController"),
            QStringLiteral("ZQMyMacFavoritesStackedViewController")};
}

void ZQMyMacViewController::viewControllerInitialization()
{
    for (const QString &name : tabStackClassNames()) {
        std::unique_ptr<ZQShellComponent> made = createShellComponent(m_classes, name);
        auto *stack = dynamic_cast<ZQStackedViewController *>(made.get());
        // The cast gives null both for a name that made nothing and for a component of another
        // type; in the second case the unique_ptr still owns the component and destroys it.
        if (!stack) {
            qm::log(QStringLiteral("Library: no tab stack %1; its tab is left out").arg(name));
            continue;
        }
        // Ownership passes from the unique_ptr to the Page only after the cast has succeeded, so
        // the object has one owner at a time.
        made.release();
        ZQStackedViewController::Page page(stack);
        page->setParentViewController(this);
        // The view must exist by now, because awakeFromNib makes tabs only of stacks that already
        // have one.
        page->loadViewIfNeeded();
        m_stacks.append(page);
        if (name == QLatin1String("ZQMyMacSongsStackedViewController"))
            m_songsVC = page;
    }
    const auto keep = [this](const char *name) -> ZQStackedViewController::Page {
        std::unique_ptr<ZQShellComponent> made = createShellComponent(m_classes, QString::fromLatin1(name));
        auto *stack = dynamic_cast<ZQStackedViewController *>(made.get());
        if (!stack)
            return nullptr;
        made.release();
        ZQStackedViewController::Page page(stack);
        page->setParentViewController(this);
        return page;
    };
    m_artistYearsVC = keep("ZQMyMacArtistYearsStackedViewController");
    m_genresYearsVC = keep("ZQMyMacGenreYearsStackedViewController");
}

void ZQMyMacViewController::awakeFromNib()
{
    QList<QWidget *> views;
    for (const auto &stack : m_stacks)
        if (stack->view())
            views.append(stack->view());
    tabBarController()->setViewControllers(views);
    if (views.isEmpty())
        return;
    tabBarController()->selectViewControllerWithIndex(0);
    didSelectStack(m_stacks.first().get());
}

void ZQMyMacViewController::tabBarController(ZQTabBarController *, QWidget *selected)
{
    // A view that belongs to none of the stacks is expected to give null here, which
    // didSelectStack ignores.
    didSelectStack(pageForView(m_stacks, selected));
}

void ZQMyMacViewController::didSelectStack(ZQItemViewController *stack)
{
    if (!stack)
        return;
    // Recorded before the reload, since needsUpdateContent finds the stack to refresh through
    // selectedViewController.
    setSelectedViewController(stack);
    if (QWidget *responder = stack->responderView())
        responder->setFocus(Qt::OtherFocusReason);
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(stack))
        selecting->didSelectItemViewController();
}

void ZQMyMacViewController::subscribeNotifications()
{
    ZQServiceViewController::subscribeNotifications();
    QPointer<ZQMyMacViewController> self(this);
    const auto reload = [self](const qm::Notification &) {
        if (self)
            self->needsUpdateContent();
    };
    auto &center = qm::NotificationCenter::defaultCenter();
    m_refreshToken = center.addObserver(QString(kDMSRefreshContentsDone), nullptr, &qm::mainQueue(), reload);
    // A server that has just started (or stopped) serves other contents than the shown tab read:
    // the songs a start indexed appear without a change of tab.
    m_statusToken = center.addObserver(QString(kQJDMSStatusDidChange), nullptr, &qm::mainQueue(), reload);
}

void ZQMyMacViewController::unSubscribeNotifications()
{
    ZQServiceViewController::unSubscribeNotifications();
    m_refreshToken.reset();
    m_statusToken.reset();
}

void ZQMyMacViewController::needsUpdateContent()
{
    // Calls the reload directly rather than didSelectStack, so a refresh in the background does
    // not take the keyboard focus.
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(selectedViewController()))
        selecting->didSelectItemViewController();
}
