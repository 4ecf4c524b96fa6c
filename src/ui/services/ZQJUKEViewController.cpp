/*
 * Builds the JUKE browser's stacks and decides which page shows a list. The root makes its three
 * tab stacks and the search stack on first request and keeps them. A tab stack starts with a list
 * page, and for a list it picks the page in subControllerForCategoryName() from the category name
 * and the first item's type. Tab positions are a shared contract: makeTabStacks(), subMenuForTab()
 * and the index methods in the header have to agree.
 */
#include "ui/services/ZQJUKEViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQJUKECategoriesItemViewController.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QtGlobal>

// ---- tab stacks

ZQJUKEStackedViewController::ZQJUKEStackedViewController(const QString &className, const QString &titleKey, bool home,
                                                         QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_home(home)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQJUKEStackedViewController::makeRootPage()
{
    return std::make_shared<ZQJUKEBaseItemViewController>(QString(kZQContentTableView));
}

void ZQJUKEStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!m_home) {
        ZQServiceTabStackedViewController::updateContentFromSpeaker(speaker);
        return;
    }
    // Home's list comes with the sub-menu selection of the tab change; until then its page waits
    // under the stack's overlay.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
    // Shown even when there was no page to hide, so an empty stack waits visibly as well.
    ZQLoaderView::showLoaderOnView(view());
}

std::shared_ptr<ZQCPMItemViewController> ZQJUKEStackedViewController::subControllerForCategoryName(const QString &name)
{
    // Asked before the list is looked at, so the request goes out whichever page is chosen below.
    auto cpm = cpmSource();
    if (cpm)
        cpm->cpSubMenu();
    const QString sub = kZQSubContentTableView;
    // A missing source or an empty list ends here, ahead of the name test: an empty "Track Charts"
    // on Home gets the category page, not the track table.
    if (!cpm || cpm->currentRadioList().isEmpty())
        return std::make_shared<ZQJUKECategoriesItemViewController>(sub);
    const QString tracks = QStringLiteral("ZQJUKETracksItemViewController");
    // Holds its own copy of sub, so the maker does not depend on this call's locals.
    auto standIn = [sub] { return std::make_shared<ZQJUKEBaseItemViewController>(sub); };
    // Tested before the type, so on Home this name wins even when the first item is a station. In
    // the other two stacks the same name goes by type.
    if (m_home && name == QLatin1String("Track Charts"))
        return pageNamed(tracks, QString::fromLatin1(kZQJUKEArtTrackArtistItemViewControllerNibName), standIn);
    // A missing type becomes an empty string, so the comparisons below need no separate check for
    // it.
    const QString type = firstItemType().value_or(QString());
    if (type == kRadioMusicItemType)
        return std::make_shared<ZQJUKECategoriesItemViewController>(sub);
    if (type == kContainerMusicItemType)
        return std::make_shared<ZQJUKEBaseItemViewController>(sub);
    if (type == kAudioMusicItemType || type == kCPMMenuItemAlbumTag || type == kCPMMenuItemPlaylistTag)
        return pageNamed(tracks, QString::fromLatin1(kZQJUKETracksItemViewControllerNibName), standIn);
    return std::make_shared<ZQJUKECategoriesItemViewController>(sub);
}

// QT_TRID_NOOP marks the id for translation tools and leaves the string unchanged, so the stack
// receives a key, not translated text. The same holds for the two stacks below.
ZQJUKEHomeStackedViewController::ZQJUKEHomeStackedViewController(QObject *parent)
    : ZQJUKEStackedViewController(QStringLiteral("ZQJUKEHomeStackedViewController"),
                                  QString::fromLatin1(QT_TRID_NOOP("Home")), true, parent)
{
}

ZQJUKEMyJUKEStackedViewController::ZQJUKEMyJUKEStackedViewController(QObject *parent)
    : ZQJUKEStackedViewController(QStringLiteral("ZQJUKEMyJUKEStackedViewController"),
                                  QString::fromLatin1(QT_TRID_NOOP("MYJUKE")), false, parent)
{
}

ZQJUKEWorldStackedViewController::ZQJUKEWorldStackedViewController(QObject *parent)
    : ZQJUKEStackedViewController(QStringLiteral("ZQJUKEWorldStackedViewController"),
                                  QString::fromLatin1(QT_TRID_NOOP("JUKE World")), false, parent)
{
}

// ---- search stack

ZQJUKESearchStackedViewController::ZQJUKESearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQJUKESearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQJUKESearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQJUKESearchItemViewController>(nibName);
}

// ---- root

ZQJUKEViewController::ZQJUKEViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQJUKEViewController"));
}

// Unsubscribes here, while serviceNotifications() still resolves to this class; by the time the
// base destructor runs, a virtual call would no longer reach it.
ZQJUKEViewController::~ZQJUKEViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQJUKEViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMJUKEPresetListErrorNotification;
    names.list = kCPMJUKERadioListNotification;
    names.listError = kCPMJUKERadioListErrorNotification;
    names.searchList = kCPMJUKEQueryListNotification;
    names.searchListError = kCPMJUKEQueryListErrorNotification;
    names.savePreset = kCPMJUKESavePresetNotification;
    names.savePresetError = kCPMJUKESavePresetErrorNotification;
    return names;
}

QString ZQJUKEViewController::serviceIdentifier() const
{
    return ZQSourceIDJuke;
}

QString ZQJUKEViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQJUKERegisterSpeakerController");
}

qint64 ZQJUKEViewController::subMenuForTab(int tab) const
{
    // Sub-menu 1 is the search, which has no tab.
    if (tab < 0 || tab >= 4)
        return -1;
    // Undoes tabIndexForListNumber(): MYJUKE, tab 1, gives 2, and list number 2 gives tab 1 back;
    // JUKE World, tab 2, gives 3.
    return tab == 0 ? 0 : tab + 1;
}

std::shared_ptr<ZQJUKEHomeStackedViewController> ZQJUKEViewController::JukeHomeVC()
{
    return tabStackMadeOnce(m_homeVC);
}

std::shared_ptr<ZQJUKEMyJUKEStackedViewController> ZQJUKEViewController::myJukeVC()
{
    return tabStackMadeOnce(m_myJukeVC);
}

std::shared_ptr<ZQJUKEWorldStackedViewController> ZQJUKEViewController::jukeWorldVC()
{
    return tabStackMadeOnce(m_worldVC);
}

// Left out of makeTabStacks(), so it gets no tab. hasSearchVC() tells whether the stack exists
// without making it.
std::shared_ptr<ZQJUKESearchStackedViewController> ZQJUKEViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQJUKEViewController::makeTabStacks()
{
    // The order sets the tab numbers: errorRefreshTab() returns 1 for MYJUKE and presetsTabIndex()
    // 0 for Home, so moving a stack means changing those and the sub-menu mapping too.
    return {JukeHomeVC(), myJukeVC(), jukeWorldVC()};
}
