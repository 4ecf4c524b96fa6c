/*
 * Builds the Bugs browser's tab stacks, picks the page for an opened entry and translates between
 * tab positions and the speaker's list numbers. The two translations and the order of the stacks
 * handed to the root describe the same layout, so they have to change together. The page choice
 * depends on the source's current list and not on the name of the entry opened.
 */
#include "ui/services/ZQBugsMusicViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQBugsMusicBaseItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"

// ---- tab stacks

ZQBugsMusicStackedViewController::ZQBugsMusicStackedViewController(const QString &className, const QString &titleKey,
                                                                   QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQBugsMusicStackedViewController::makeRootPage()
{
    return std::make_shared<ZQBugsMusicBaseItemViewController>(QString(kZQContentTableView));
}

std::shared_ptr<ZQCPMItemViewController> ZQBugsMusicStackedViewController::subControllerForCategoryName(const QString &)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    // The source is read again after the sub-menu request, so the checks below use the one
    // selected by then. No source or an empty list gives no page, before the first item's type is
    // looked at.
    auto cpm = cpmSource();
    if (!cpm || cpm->currentRadioList().isEmpty())
        return nullptr;
    // A missing type becomes an empty string and so matches none of the named kinds unless one of
    // them is empty too; the category page at the end takes whatever is left.
    const QString type = firstItemType().value_or(QString());
    const QString sub = kZQSubContentTableView;
    if (type == kRadioMusicItemType)
        return std::make_shared<ZQBugsMusicCategoriesItemViewController>(sub);
    if (type == kContainerMusicItemType)
        return std::make_shared<ZQBugsMusicBaseItemViewController>(sub);
    // The lambda copies the interface-file name, so the fallback page does not depend on this
    // function's local still being alive when it is made.
    if (type == kAudioMusicItemType || type == kCPMMenuItemAlbumTag || type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQBugsMusicTracksItemViewController"),
                         QString::fromLatin1(kZQBugsMusicArtTrackArtistItemViewControllerNibName),
                         [sub] { return std::make_shared<ZQBugsMusicBaseItemViewController>(sub); });
    return std::make_shared<ZQBugsMusicCategoriesItemViewController>(sub);
}

// ---- root

ZQBugsMusicViewController::ZQBugsMusicViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQBugsMusicViewController"));
}

ZQBugsMusicViewController::~ZQBugsMusicViewController()
{
    // Done here because virtual calls still reach this class's overrides; by the time the base
    // destructor runs they no longer do.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQBugsMusicViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMBugsMusicPresetListErrorNotification;
    names.list = kCPMBugsMusicRadioListNotification;
    names.listError = kCPMBugsMusicRadioListErrorNotification;
    names.searchList = kCPMBugsMusicQueryListNotification;
    names.searchListError = kCPMBugsMusicQueryListErrorNotification;
    names.savePreset = kCPMBugsMusicSavePresetNotification;
    names.savePresetError = kCPMBugsMusicSavePresetErrorNotification;
    return names;
}

QString ZQBugsMusicViewController::serviceIdentifier() const
{
    return ZQSourceIDBugsMusic;
}

QString ZQBugsMusicViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQBugsMusicRegisterSpeakerController");
}

// Numbers above 1 move down by one to close the gap of the tabless menu 2: 0 gives 0, 1 and 2 give
// 1, 3 gives 2. 4 becomes 3, which is outside the three tabs, and yields -1, as does a negative
// number.
int ZQBugsMusicViewController::tabIndexForListNumber(qint64 number) const
{
    // The search menu (4 -> 3) has no tab: the shown tab gets the list.
    const qint64 tab = number > 1 ? number - 1 : number;
    return tab >= 0 && tab < kBugsTabCount ? int(tab) : -1;
}

// The reverse for real tabs: 0, 1 and 2 give 0, 1 and 3, and feeding these to
// tabIndexForListNumber returns the same tab. Other positions give -1.
qint64 ZQBugsMusicViewController::subMenuForTab(int tab) const
{
    if (tab < 0 || tab >= kBugsTabCount)
        return -1;
    return tab > 1 ? tab + 1 : tab;
}

std::shared_ptr<ZQBugsMusicHomeStackedViewController> ZQBugsMusicViewController::homeVC()
{
    return tabStackMadeOnce(m_homeVC);
}
std::shared_ptr<ZQBugsMusicRecommendedStackedViewController> ZQBugsMusicViewController::recommendedVC()
{
    return tabStackMadeOnce(m_recommendedVC);
}
std::shared_ptr<ZQBugsMusicMyMusicStackedViewController> ZQBugsMusicViewController::myMusicVC()
{
    return tabStackMadeOnce(m_myMusicVC);
}
// makeTabStacks leaves this stack out, so it has no tab position. Use hasRadioVC() to test for it,
// since that does not call this getter.
std::shared_ptr<ZQBugsMusicRadioStackedViewController> ZQBugsMusicViewController::radioVC()
{
    return ownedStackMadeOnce(m_radioVC);
}

QList<ZQCPMServiceViewController::Page> ZQBugsMusicViewController::makeTabStacks()
{
    // A stack's position here is its tab index: presets rely on home being 0, and the index
    // arithmetic above on my music being 2. kBugsTabCount must equal the length of this list.
    return {homeVC(), recommendedVC(), myMusicVC()};
}
