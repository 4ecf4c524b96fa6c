/*
 * Builds the Artist and Albums stacks, asks the source for the tab the user picks and chooses the
 * page that shows the answer. tabBarController matches the tapped view to its stack and the
 * stack's identificator to a sub-menu, then sends the request. When a list reaches a stack,
 * subControllerForCategoryName picks its page from the type of the first item. A preset error
 * takes its own path through reloadPresets, which can bring the browser back to Artist before the
 * message is shown.
 */
#include "ui/services/ZQMurfieViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQ8TracksBaseItemViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceStationsItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QtGlobal>

// ---- tab stacks

ZQMurfieStackedViewController::ZQMurfieStackedViewController(const QString &className, const QString &titleKey,
                                                             const QString &identificator, bool artist, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_identificator(identificator), m_artist(artist)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQMurfieStackedViewController::makeRootPage()
{
    return std::make_shared<ZQMurfieHomeItemViewController>(QString(kZQContentTableView));
}

void ZQMurfieStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (m_artist) {
        ZQServiceTabStackedViewController::updateContentFromSpeaker(speaker);
        return;
    }
    // Albums sends no request here; tabBarController sends the one for its sub-menu. A stack
    // without a page, or a page without a view, is left as it is.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
}

std::shared_ptr<ZQCPMItemViewController> ZQMurfieStackedViewController::subControllerForCategoryName(const QString &)
{
    auto cpm = cpmSource();
    // Comes before the empty test, so an empty list still asks for the sub-menus.
    if (cpm)
        cpm->cpSubMenu();
    if (!cpm || cpm->currentRadioList().isEmpty())
        return nullptr;
    // Only the first item counts: a container followed by tracks opens the list page, not the
    // track table. With no type to read, the list ends at the category page below.
    const QString type = firstItemType().value_or(QString());
    const QString sub = kZQSubContentTableView;
    if (type == kRadioMusicItemType)
        return std::make_shared<ZQMurfieCategoriesItemViewController>(sub);
    if (type == kContainerMusicItemType)
        return std::make_shared<ZQMurfieBaseItemViewController>(sub);
    // The track table is made by class name with an interface file of its own. The lambda keeps
    // its own copy of sub and makes the Murfie list page as the substitute.
    if (type == kAudioMusicItemType || type == kCPMMenuItemAlbumTag || type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQMurfieTracksItemViewController"),
                         QString::fromLatin1(kZQMurfieArtTrackArtistItemViewControllerNibName),
                         [sub] { return std::make_shared<ZQMurfieBaseItemViewController>(sub); });
    return std::make_shared<ZQMurfieCategoriesItemViewController>(sub);
}

// The true sends updateContentFromSpeaker down the base class's path. QT_TRID_NOOP only marks the
// title key for the translation tools and leaves the string unchanged.
ZQMurfieArtistStackedViewController::ZQMurfieArtistStackedViewController(QObject *parent)
    : ZQMurfieStackedViewController(QStringLiteral("ZQMurfieArtistStackedViewController"),
                                    QString::fromLatin1(QT_TRID_NOOP("Artist")), QStringLiteral("Artist"), true, parent)
{
}

ZQMurfieAlbumStackedViewController::ZQMurfieAlbumStackedViewController(QObject *parent)
    : ZQMurfieStackedViewController(QStringLiteral("ZQMurfieAlbumStackedViewController"),
                                    QString::fromLatin1(QT_TRID_NOOP("Albums")), QStringLiteral("Albums"), false, parent)
{
}

// ---- search stack

ZQMurfieSearchStackedViewController::ZQMurfieSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQMurfieSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQMurfieSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQMurfieSearchItemViewController>(nibName);
}

// ---- root

ZQMurfieViewController::ZQMurfieViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQMurfieViewController"));
}

ZQMurfieViewController::~ZQMurfieViewController()
{
    // The destructor body runs before the members are destroyed, so the subscriptions end while
    // the stacks still exist.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQMurfieViewController::serviceNotifications() const
{
    // The preset list itself is observed by no one: reloadPresets runs for a preset error only.
    ServiceNotifications names;
    names.presetListError = kCPMMurphiePresetListErrorNotification;
    names.list = kCPMMurphieRadioListNotification;
    names.listError = kCPMMurphieRadioListErrorNotification;
    names.searchList = kCPMMurphieQueryListNotification;
    names.searchListError = kCPMMurphieQueryListErrorNotification;
    names.savePreset = kCPMMurphieSavePresetNotification;
    names.savePresetError = kCPMMurphieSavePresetErrorNotification;
    return names;
}

QString ZQMurfieViewController::serviceIdentifier() const
{
    return ZQSourceIDMurfie;
}

QString ZQMurfieViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQMurfieRegisterSpeakerController");
}

void ZQMurfieViewController::reloadPresets(const qm::Notification &notification)
{
    // A notification without a list type reads as 0 and therefore always passes the test below.
    // With Albums shown, type 2 leaves the tab alone while type 0 switches to Artist; with Artist
    // shown, both go on.
    const int listType = notification.userInfo.value(kZQCPMTuneInPresetListTypeMessageKey).toInt();
    if (listType != 0 && selectedTabIndex() != kArtistTab)
        return;
    selectTab(kArtistTab);
    // The overlay may lie on the root or on the shown stack, so both are cleared. The stack is
    // read after selectTab, so that it is the newly selected one.
    ZQLoaderView::removeLoaderFromView(view());
    if (ZQItemViewController *selected = selectedViewController())
        ZQLoaderView::removeLoaderFromView(selected->view());
    browserVC()->didReceiveMusicList(selectedSpeaker());
}

void ZQMurfieViewController::reloadPresetsError(const qm::Notification &notification)
{
    // The message follows even when reloadPresets returns early and leaves the tab as it was.
    reloadPresets(notification);
    showErrorMessage(notification);
}

void ZQMurfieViewController::tabBarController(ZQTabBarController *, QWidget *selected)
{
    // A view that belongs to no Murfie stack ends the call before the selection, the retry flag or
    // the source is touched.
    ZQItemViewController *page = pageForView(viewControllers(), selected);
    auto *stack = dynamic_cast<ZQMurfieStackedViewController *>(page);
    if (!stack)
        return;
    // Each tab choice clears the mark of an earlier retry, so the new tab starts with its own.
    m_errorRetried = false;
    const qint64 subMenu = subMenuIndexStackedController(stack->identificator());
    // Selected before the source is checked, so the tab changes even when there is no source to
    // ask.
    setSelectedViewController(page);
    auto cpm = cpmSource();
    if (!cpm)
        return;
    cpm->setSearchQueryText(QString());
    // No sub-menu of the tab's name (or none listed yet): nothing to ask, nothing to wait for.
    if (subMenu < 0)
        return;
    // The index is known not to be negative here; cast unsigned, -1 would become
    // 18446744073709551615. The overlay goes up only if the source accepts the request, and its
    // retry is tied to the tapped view.
    if (cpm->setSelectCpSubMenuWithIndex(quint64(subMenu), 0, 40))
        showLoaderUntilAnswer(tabRetry(selected));
}

std::shared_ptr<ZQMurfieArtistStackedViewController> ZQMurfieViewController::browserVC()
{
    // The stack is kept in the member, so makeTabStacks and reloadPresets work on the same one.
    return tabStackMadeOnce(m_artistVC);
}

std::shared_ptr<ZQMurfieAlbumStackedViewController> ZQMurfieViewController::favoritesVC()
{
    return tabStackMadeOnce(m_albumVC);
}

std::shared_ptr<ZQMurfieSearchStackedViewController> ZQMurfieViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQMurfieViewController::makeTabStacks()
{
    // The order is binding: kArtistTab is 0 and tabIndexForListNumber returns its number
    // unadjusted, so number 0 means Artist and number 1 means Albums.
    return {browserVC(), favoritesVC()};
}
