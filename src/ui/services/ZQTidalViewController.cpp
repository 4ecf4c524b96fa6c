/*
 * Gives the shared service browser its Tidal answers: which notifications to follow, which stack
 * sits behind each tab and how lists are numbered. Tab index, sub-menu and list number are one
 * value from 0 to 5, which ties the order in makeTabStacks to the two conversion methods. Inside a
 * tab, makeRootPage gives the first page and subControllerForCategoryName picks each deeper one by
 * the type of the listed items.
 */
#include "ui/services/ZQTidalViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"

namespace {
// Must equal the number of stacks in makeTabStacks; both number conversions check against it.
constexpr int kTidalTabs = 6;
} // namespace

// ---- tab stacks

ZQTidalStackedViewController::ZQTidalStackedViewController(const QString &className, const QString &titleKey,
                                                           QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQTidalStackedViewController::makeRootPage()
{
    return std::make_shared<ZQTidalBaseItemViewController>(QString(kZQContentTableView));
}

// The name is ignored: the type from firstItemType() decides for the whole list, so one that
// starts with a container opens the base page even if tracks follow. Without a type the result is
// null and no page opens.
std::shared_ptr<ZQCPMItemViewController> ZQTidalStackedViewController::subControllerForCategoryName(const QString &)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    if (*type == kContainerMusicItemType)
        return std::make_shared<ZQTidalBaseItemViewController>(QString(kZQSubContentTableView));
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemAlbumTag || *type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQTidalTracksItemViewController"),
                         QStringLiteral("ZQTidalArtTrackArtistItemViewController"), [] {
                             return std::make_shared<ZQTidalBaseItemViewController>(QString(kZQSubContentTableView));
                         });
    return std::make_shared<ZQTidalCategoriesItemViewController>(QString(kZQSubContentTableView));
}

// ---- root

ZQTidalViewController::ZQTidalViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQTidalViewController"));
}

// Done here because virtual calls still reach this class while its destructor body runs; in the
// base destructor, serviceNotifications() would no longer give the Tidal names.
ZQTidalViewController::~ZQTidalViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQTidalViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMTidalHiFiPresetListErrorNotification;
    names.list = kCPMTidalHiFiRadioListNotification;
    names.listError = kCPMTidalHiFiRadioListErrorNotification;
    names.searchList = kCPMTidalHiFiQueryListNotification;
    names.searchListError = kCPMTidalHiFiQueryListErrorNotification;
    names.savePreset = kCPMTidalHiFiSavePresetNotification;
    names.savePresetError = kCPMTidalHiFiSavePresetErrorNotification;
    return names;
}

QString ZQTidalViewController::serviceIdentifier() const
{
    return ZQSourceIDTidalHiFi;
}

QString ZQTidalViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQTidalRegisterSpeakerController");
}

int ZQTidalViewController::tabIndexForListNumber(qint64 number) const
{
    // Tab, sub-menu and root-tab number are one number; search (6) has no tab.
    return number >= 0 && number < kTidalTabs ? int(number) : -1;
}

// Reverse of tabIndexForListNumber: tab 3 gives 3, while 6 or -1 gives -1.
qint64 ZQTidalViewController::subMenuForTab(int tab) const
{
    return tab >= 0 && tab < kTidalTabs ? tab : -1;
}

bool ZQTidalViewController::refreshesAfterError(qint64 number, int) const
{
    return number == kSearchRootNumber;
}

void ZQTidalViewController::requestFirstList()
{
    // 0 is the sub-menu of the first tab, newVC().
    selectSubMenuWhenListed(0);
}

// Each accessor hands over its own member as the place where the stack is kept, so makeTabStacks
// and other callers get the same one.
std::shared_ptr<ZQTidalNewStackedViewController> ZQTidalViewController::newVC() { return tabStackMadeOnce(m_newVC); }
std::shared_ptr<ZQTidalRisingStackedViewController> ZQTidalViewController::risingVC() { return tabStackMadeOnce(m_risingVC); }
std::shared_ptr<ZQTidalDiscoveryStackedViewController> ZQTidalViewController::discoveryVC()
{
    return tabStackMadeOnce(m_discoveryVC);
}
std::shared_ptr<ZQTidalPlaylistsStackedViewController> ZQTidalViewController::playlistsVC()
{
    return tabStackMadeOnce(m_playlistsVC);
}
std::shared_ptr<ZQTidalGenresStackedViewController> ZQTidalViewController::genresVC() { return tabStackMadeOnce(m_genresVC); }
std::shared_ptr<ZQTidalMyMusicStackedViewController> ZQTidalViewController::myMusicVC() { return tabStackMadeOnce(m_myMusicVC); }

QList<ZQCPMServiceViewController::Page> ZQTidalViewController::makeTabStacks()
{
    // The position is the tab number: playlistsVC() at 3 receives list 3. Reordering the entries
    // would send lists to the wrong tab.
    return {newVC(), risingVC(), discoveryVC(), playlistsVC(), genresVC(), myMusicVC()};
}
