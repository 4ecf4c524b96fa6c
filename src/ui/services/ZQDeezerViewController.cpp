/*
 * Assembles the Deezer browser from its tab stacks and gives the shared service controller the
 * names it works with: notifications, source identifier and register-speaker class. The root
 * obtains its stacks through accessors that keep each one in a member, and passes three of them on
 * as tabs. Inside a tab, the root list and the lists below it are pages made here, the latter
 * chosen by the type of the first item. On destruction the notifications are dropped before the
 * stacks go.
 */
#include "ui/services/ZQDeezerViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQDeezerBaseItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQSearchItemViewControllers.h"

// ---- tab stacks

ZQDeezerStackedViewController::ZQDeezerStackedViewController(const QString &className, const QString &titleKey,
                                                             QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent)
{
}

// The root page uses the content table's name, while the pages opened below it use the sub-content
// table's.
std::shared_ptr<ZQCPMItemViewController> ZQDeezerStackedViewController::makeRootPage()
{
    return std::make_shared<ZQDeezerBaseItemViewController>(QString(kZQContentTableView));
}

// The category name plays no part. The first item's type decides the page for the whole list, so a
// mixed list gets the page that suits its first entry.
std::shared_ptr<ZQCPMItemViewController> ZQDeezerStackedViewController::subControllerForCategoryName(const QString &)
{
    // Sent before the type is looked at, so the request goes out even when the list proves empty
    // and no page is made.
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    if (*type == kContainerMusicItemType)
        return std::make_shared<ZQDeezerBaseItemViewController>(QString(kZQSubContentTableView));
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemAlbumTag || *type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQDeezerTracksItemViewController"),
                         QStringLiteral("ZQDeezerArtTrackArtistItemViewController"), [] {
                             return std::make_shared<ZQDeezerBaseItemViewController>(QString(kZQSubContentTableView));
                         });
    return std::make_shared<ZQDeezerCategoriesItemViewController>(QString(kZQSubContentTableView));
}

// ---- search stack

ZQDeezerSearchStackedViewController::ZQDeezerSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQDeezerSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

// The caller supplies the nib name; this override settles only which class of page shows the
// results.
std::shared_ptr<ZQCPMItemViewController> ZQDeezerSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQDeezerSearchItemViewController>(nibName);
}

// ---- root

ZQDeezerViewController::ZQDeezerViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQDeezerViewController"));
}

ZQDeezerViewController::~ZQDeezerViewController()
{
    // Done here and not left to the base destructor, since in this body virtual calls such as
    // serviceNotifications() still reach the Deezer overrides. Once the base destructor runs they
    // no longer do.
    unSubscribeNotifications();
    // A Qt parent widget deletes its children, so the search view is taken out of its parent to
    // keep the two lifetimes apart. The member is tested directly because searchVC() could build
    // the stack during destruction.
    if (m_searchVC && m_searchVC->view())
        m_searchVC->view()->setParent(nullptr);
}

ZQCPMServiceViewController::ServiceNotifications ZQDeezerViewController::serviceNotifications() const
{
    ServiceNotifications names;
    // For preset lists only the error name is filled in; no name is set for a list that arrives.
    names.presetListError = kCPMDeezerPresetListErrorNotification;
    names.list = kCPMDeezerRadioListNotification;
    names.listError = kCPMDeezerRadioListErrorNotification;
    names.searchList = kCPMDeezerQueryListNotification;
    names.searchListError = kCPMDeezerQueryListErrorNotification;
    names.savePreset = kCPMDeezerSavePresetNotification;
    names.savePresetError = kCPMDeezerSavePresetErrorNotification;
    return names;
}

QString ZQDeezerViewController::serviceIdentifier() const
{
    return ZQSourceIDDeezer;
}

QString ZQDeezerViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQDeezerRegisterSpeakerController");
}

void ZQDeezerViewController::subscribeNotifications()
{
    const auto speaker = selectedSpeaker();
    // The speaker may be null, hence the test before its name is read. Passing both texts to one
    // arg() call fills the two places in a single pass, so a "%2" inside a speaker's name is left
    // as it is.
    qm::log(speaker ? QStringLiteral("%1 (%2)").arg(speaker->name(), speaker->ipAddress()) : QStringLiteral("(null)"));
    ZQCPMServiceViewController::subscribeNotifications();
}

std::shared_ptr<ZQDeezerWhatsHotStackedViewController> ZQDeezerViewController::whatsHotVC()
{
    return tabStackMadeOnce(m_whatsHotVC);
}

std::shared_ptr<ZQDeezerMyLibraryStackedViewController> ZQDeezerViewController::myLibraryVC()
{
    return tabStackMadeOnce(m_myLibraryVC);
}

std::shared_ptr<ZQDeezerRadioStackedViewController> ZQDeezerViewController::radioVC()
{
    return tabStackMadeOnce(m_radioVC);
}

std::shared_ptr<ZQDeezerSearchStackedViewController> ZQDeezerViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQDeezerViewController::makeTabStacks()
{
    // The position in this list is the tab number. presetsTabIndex() returns 0 for What's Hot, and
    // Radio at 2 stands for sub-menu 3, so a change of order would break both.
    return {whatsHotVC(), myLibraryVC(), radioVC()};
}
