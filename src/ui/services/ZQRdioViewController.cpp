/*
 * Builds the Rdio browser root with its tab stacks and one separate base stack, and routes the
 * service's answers to them. The accessors hand out the stacks from three shared pointers, and
 * makeTabStacks puts them in the order that the index methods rely on. An incoming list or error
 * is placed by the root element's number, which tabIndexForListNumber turns into a tab index or
 * -1. Sign-in and service-information notifications pass concernsRoot and then an identifier check
 * before the root updates itself.
 */
#include "ui/services/ZQRdioViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQRdioBaseItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

// ---- tabs

ZQRdioBrowseStackedViewController::ZQRdioBrowseStackedViewController(QObject *parent)
    : ZQServiceTabStackedViewController(QStringLiteral("ZQRdioBrowseStackedViewController"), QStringLiteral("Browse"),
                                        parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioBrowseStackedViewController::makeRootPage()
{
    return std::make_shared<ZQRdioBrowserBaseItemViewController>(QString(kZQContentTableView));
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioBrowseStackedViewController::subControllerForCategoryName(const QString &)
{
    // The category name is ignored, so every opened entry gets the same page type on the sub-list
    // table.
    return std::make_shared<ZQRdioBrowserBaseItemViewController>(QString(kZQSubContentTableView));
}

ZQRdioMusicStackedViewController::ZQRdioMusicStackedViewController(QObject *parent)
    : ZQServiceTabStackedViewController(QStringLiteral("ZQRdioMusicStackedViewController"), QStringLiteral("Your Music"),
                                        parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioMusicStackedViewController::makeRootPage()
{
    return std::make_shared<ZQRdioMusicBaseItemViewController>(QString(kZQContentTableView));
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioMusicStackedViewController::subControllerForCategoryName(const QString &)
{
    return std::make_shared<ZQRdioMusicBaseItemViewController>(QString(kZQSubContentTableView));
}

ZQRdioSearchStackedViewController::ZQRdioSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQRdioSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return pageNamed(QStringLiteral("ZQRdioSearchItemViewController"), nibName,
                     [nibName] { return std::make_shared<ZQRdioBrowserBaseItemViewController>(nibName); });
}

// ---- the base stack

ZQRdioBaseStackedViewController::ZQRdioBaseStackedViewController(QObject *parent) : ZQCPMStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQRdioBaseStackedViewController"));
    setDelegate(this);
    // The page has to be set before the next statement, which reads it back through browserList()
    // to give it its delegate.
    setBrowserList(std::make_shared<ZQRdioBaseItemViewController>(QString(kZQContentTableView)));
    browserList()->setDelegate(this);
}

void ZQRdioBaseStackedViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQRdioBaseStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // The stack may have no top page, or a page without a view, so both are tested before hiding.
    // The loader goes on the stack's own view, which stays visible while the page is hidden.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
    ZQLoaderView::showLoaderOnView(view());
}

void ZQRdioBaseStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The base takes the list first; the top page is looked up only afterwards, so the page shown
    // is the one on top by then.
    ZQCPMStackedViewController::didReceiveMusicList(speaker);
    if (Page top = topViewController(); top && top->view())
        top->view()->show();
}

std::shared_ptr<ZQCPMItemViewController> ZQRdioBaseStackedViewController::subControllerForCategoryName(const QString &)
{
    return nullptr;
}

// ---- root

ZQRdioViewController::ZQRdioViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQRdioViewController"));
}

ZQRdioViewController::~ZQRdioViewController()
{
    // The callbacks registered in subscribeNotifications capture this, so they are dropped here,
    // while the members still exist and virtual calls still reach this class.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQRdioViewController::serviceNotifications() const
{
    ServiceNotifications names;
    // Only the fields assigned here get Rdio names; any other field keeps its default.
    names.presetListError = kCPMRdioPresetListErrorNotification;
    names.list = kCPMRdioRadioListNotification;
    names.listError = kCPMRdioRadioListErrorNotification;
    names.searchList = kCPMRdioQueryListNotification;
    names.searchListError = kCPMRdioQueryListErrorNotification;
    names.savePreset = kCPMRdioSavePresetNotification;
    names.savePresetError = kCPMRdioSavePresetErrorNotification;
    return names;
}

QString ZQRdioViewController::serviceIdentifier() const
{
    return ZQSourceIDRdio;
}

QString ZQRdioViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQRdioRegisterSpeakerController");
}

std::shared_ptr<ZQRdioBrowseStackedViewController> ZQRdioViewController::browserVC()
{
    // The Browse stack is held in m_exploreVC and, below, the Your Music stack in m_homeVC; the
    // member names differ from the tab titles.
    return tabStackMadeOnce(m_exploreVC);
}

std::shared_ptr<ZQRdioMusicStackedViewController> ZQRdioViewController::favoritesVC()
{
    return tabStackMadeOnce(m_homeVC);
}

std::shared_ptr<ZQRdioSearchStackedViewController> ZQRdioViewController::searchVC()
{
    return tabStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQRdioViewController::makeTabStacks()
{
    // The position in this list is the tab index. It must agree with kRdioSearchTab (2),
    // kRdioTabCount (3) and presetsTabIndex() (0), so a reordered or added tab means changing
    // those too.
    return {browserVC(), favoritesVC(), searchVC()};
}

int ZQRdioViewController::tabIndexForListNumber(qint64 number) const
{
    // The range is tested in 64 bits before narrowing: 2 gives 2 and 3 gives -1, while 4294967296
    // also gives -1 instead of being cut down to 0.
    return number >= 0 && number < kRdioTabCount ? int(number) : -1;
}

qint64 ZQRdioViewController::subMenuForTab(int tab) const
{
    // Tabs 0 and 1 are their own sub-menu numbers; Search (2) and a negative tab give -1, meaning
    // no sub-menu.
    return tab >= 0 && tab < kRdioSearchTab ? tab : -1;
}

bool ZQRdioViewController::showsLoaderOnTabChange(ZQItemViewController *page) const
{
    // Reads the member instead of calling searchVC(), because a const query must not create the
    // stack. Until the Search stack exists, the answer is true for every page.
    return !m_searchVC || page != m_searchVC.get();
}

void ZQRdioViewController::subscribeNotifications()
{
    // The base observes the lists, searches, errors, presets and sign-out answers.
    ZQCPMServiceViewController::subscribeNotifications();
    // There may be no subscribed speaker, which is why the log line has a fallback name. The same
    // guarded callback serves both notifications below.
    const auto speaker = subscribedSpeaker();
    qm::log(QStringLiteral("Rdio browser subscribed for speaker %1").arg(speaker ? speaker->name() : QStringLiteral("(none)")));
    auto guarded = [this](const qm::Notification &notification) {
        if (concernsRoot(notification))
            signStatusChanged(notification);
    };
    observe(kCPMSignInStatusNotification, speaker, guarded);
    observe(kCPMCpInfoNotification, speaker, guarded);
}

void ZQRdioViewController::signStatusChanged(const qm::Notification &notification)
{
    // Sign-in, sign-out and service-information answers alike, when they name Rdio.
    if (notification.userInfo.value(kZQCPIdentifier).toString() == serviceIdentifier())
        update();
}

void ZQRdioViewController::reloadContent(const qm::Notification &notification)
{
    // Tested before anything else, so an alarm-clock list touches neither the tabs nor the loader.
    if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() == clockBrowseMode())
        return;
    if (tabIndexForListNumber(rootTabNumber()) < 0) {
        // A root element of no tab: the list goes to nobody.
        ZQLoaderView::removeLoaderFromView(view());
        return;
    }
    // Reached only with a root number of 0, 1 or 2, so the base always has a tab to deliver to.
    ZQCPMServiceViewController::reloadContent(notification);
}

void ZQRdioViewController::reloadContentError(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    // Read once so that the tab selection and the Search test use the same number. Unlike
    // reloadContent, a number of no tab does not end the method: selectTab gets -1 and the message
    // is still shown.
    const qint64 number = rootTabNumber();
    selectTab(tabIndexForListNumber(number));
    if (number == kRdioSearchTab)
        searchVC()->updateContentFromSpeaker(selectedSpeaker());
    showErrorMessage(notification);
}
