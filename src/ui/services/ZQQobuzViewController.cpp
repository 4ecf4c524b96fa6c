/*
 * Builds the Qobuz browser's tab stacks and the pages inside them, and translates between tab
 * indexes and the service's own numbers. makeTabStacks() fixes the tab order, on which
 * tabIndexForListNumber() and subMenuForTab() depend. Failures are numbered differently and go
 * through tabIndexForFailureNumber(), called from reloadContentError(). Within a stack,
 * subControllerForCategoryName() picks the next page from the type of the first item.
 */
#include "ui/services/ZQQobuzViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQQobuzBaseItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QPointer>

#include <algorithm>

// ---- tab stacks

ZQQobuzStackedViewController::ZQQobuzStackedViewController(const QString &className, const QString &titleKey,
                                                           Kind kind, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_kind(kind)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQQobuzStackedViewController::makeRootPage()
{
    return std::make_shared<ZQQobuzBaseItemViewController>(QString(kZQContentTableView));
}

QString ZQQobuzStackedViewController::trackTableNibName(Kind kind, const QString &type)
{
    // Only a Library stack looks at the type: playlist and album tags get the time table there,
    // other tracks the artist table. Discover and Playlists use one interface file each, whatever
    // the type.
    const bool tags = type == kCPMMenuItemPlaylistTag || type == kCPMMenuItemAlbumTag;
    switch (kind) {
    case Kind::Discover:
        return kZQQobuzTracksTimeItemViewControllerNibName;
    case Kind::Playlists:
        return kZQQobuzArtTrackArtistItemViewControllerNibName;
    case Kind::Library:
        return tags ? kZQQobuzTracksTimeItemViewControllerNibName : kZQQobuzTracksArtistItemViewControllerNibName;
    }
    return {};
}

std::shared_ptr<ZQCPMItemViewController> ZQQobuzStackedViewController::subControllerForCategoryName(const QString &)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    // The first item stands for the whole list, so a mixed list opens the page of whatever comes
    // first. The category name plays no part in the choice.
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    if (*type == kContainerMusicItemType)
        return std::make_shared<ZQQobuzBaseItemViewController>(QString(kZQSubContentTableView));
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemTrack || *type == kCPMMenuItemPlaylistTag
        || *type == kCPMMenuItemAlbumTag)
        return pageNamed(QStringLiteral("ZQQobuzTracksItemViewController"), trackTableNibName(m_kind, *type), [] {
            return std::make_shared<ZQQobuzBaseItemViewController>(QString(kZQSubContentTableView));
        });
    return std::make_shared<ZQQobuzCategoriesItemViewController>(QString(kZQSubContentTableView));
}

// ---- search stack

ZQQobuzSearchStackedViewController::ZQQobuzSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQQobuzSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQQobuzSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQQobuzSearchItemViewController>(nibName);
}

// ---- root

ZQQobuzViewController::ZQQobuzViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQQobuzViewController"));
}

ZQQobuzViewController::~ZQQobuzViewController()
{
    // Done here while the object is still a ZQQobuzViewController: once the base destructor runs,
    // virtual calls such as serviceNotifications() no longer reach this class's overrides, and the
    // stacks held by the members are gone.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQQobuzViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMQobuzPresetListErrorNotification;
    names.list = kCPMQobuzRadioListNotification;
    names.listError = kCPMQobuzRadioListErrorNotification;
    names.searchList = kCPMQobuzQueryListNotification;
    names.searchListError = kCPMQobuzQueryListErrorNotification;
    names.savePreset = kCPMQobuzSavePresetNotification;
    names.savePresetError = kCPMQobuzSavePresetErrorNotification;
    return names;
}

QString ZQQobuzViewController::serviceIdentifier() const
{
    return ZQSourceIDQobuz;
}

QString ZQQobuzViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQQobuzRegisterSpeakerController");
}

int ZQQobuzViewController::tabIndexForListNumber(qint64 number) const
{
    // Sub-menu 2 has no tab, so numbers above 1 move down by one: 0, 1, 3 and 4 give tabs 0, 1, 2
    // and 3. A 2 lands on tab 1, and larger numbers stop at tab 3. The limit is applied in 64
    // bits, before the cast to int could cut the number.
    if (number < 0)
        return -1;
    return int(std::min<qint64>(number > 1 ? number - 1 : number, kQobuzTabCount - 1));
}

qint64 ZQQobuzViewController::subMenuForTab(int tab) const
{
    // The reverse of tabIndexForListNumber(): tabs 0, 1, 2 and 3 give 0, 1, 3 and 4. An index
    // outside the tabs gives -1.
    if (tab < 0 || tab >= kQobuzTabCount)
        return -1;
    return tab > 1 ? tab + 1 : tab;
}

int ZQQobuzViewController::tabIndexForFailureNumber(qint64 number)
{
    // There is no gap to close here: 2 stays 2, where the list rule would give 1, and 4 is held at
    // 3.
    if (number < 0)
        return -1;
    return int(std::min<qint64>(number, kQobuzTabCount - 1));
}

void ZQQobuzViewController::reloadContentError(const qm::Notification &notification)
{
    // A failure numbers its root by the tabs (0-3, search 4), not as a list does (0, 2, 3, 4);
    // the list rule would put a Favorites failure on Playlists. Nothing is asked for again.
    ZQLoaderView::removeLoaderFromView(view());
    selectTab(tabIndexForFailureNumber(rootTabNumber()));
    showErrorMessage(notification);
}

std::shared_ptr<ZQQobuzRecommendationStackedViewController> ZQQobuzViewController::recommendationVC()
{
    return tabStackMadeOnce(m_recommendationVC);
}
std::shared_ptr<ZQQobuzPlaylistsStackedViewController> ZQQobuzViewController::playlistVC()
{
    return tabStackMadeOnce(m_playlistsVC);
}
std::shared_ptr<ZQQobuzFavoritesStackedViewController> ZQQobuzViewController::favoritesVC()
{
    return tabStackMadeOnce(m_favoritesVC);
}
std::shared_ptr<ZQQobuzPurchasesStackedViewController> ZQQobuzViewController::purchaseVC()
{
    return tabStackMadeOnce(m_purchasesVC);
}
std::shared_ptr<ZQQobuzSearchStackedViewController> ZQQobuzViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQQobuzViewController::makeTabStacks()
{
    // The position in this list is the tab index, so a change of order or length must be matched
    // in the number rules and in kQobuzTabCount. The creating accessors are used because the
    // stored pointers may still be empty.
    return {recommendationVC(), playlistVC(), favoritesVC(), purchaseVC()};
}
