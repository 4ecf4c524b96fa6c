/*
 * Runs the browser of the Wisp music service: four tab stacks, the list pages they open and a root
 * that turns the speaker's notifications into page updates. A stack makes its first page with the
 * maker it was given and picks each sub-page from the type of the first item in the list. The root
 * adds library and sign-in notifications to those the base observes, shows a short message when a
 * station was added or removed, and leaves the list handling to the base. List numbers, submenu
 * numbers and tab positions are the same numbers, so the tab order must match them.
 */
#include "ui/services/ZQWispMusicViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

// ---- list pages

ZQWIspMusicBaseItemViewController::ZQWIspMusicBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceStationsItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQWIspMusicBaseItemViewController"));
}

QList<QLatin1String> ZQWIspMusicBaseItemViewController::cellIdentifiers() const
{
    // The category cells with a picture are drawn too, so they are made here as well.
    return {kZQCategoryCell, kZQItemCell, kZQItemWithNumberAndDescriptionsCell, kZQItemWithDescriptionCell,
            kZQCategoryWithDescriptionCell, kZQCategoryImageCell};
}

ZQServiceRow ZQWIspMusicBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    // The station rows are the favourites page's.
    return ZQWIspMusicFavoritesBaseItemViewController::row(item, nowPlaying);
}

QString ZQWIspMusicBaseItemViewController::menuKey() const
{
    // Returned as a bare key, without translating it here.
    return QStringLiteral("Play Station");
}

ZQWIspMusicHistoryBaseItemViewController::ZQWIspMusicHistoryBaseItemViewController(const QString &nibName,
                                                                                   QObject *parent)
    : ZQWIspMusicBaseItemViewController(nibName, parent)
{
    // Replaces the name that the base constructor has just set.
    setClassName(QStringLiteral("ZQWIspMusicHistoryBaseItemViewController"));
}

QList<QLatin1String> ZQWIspMusicHistoryBaseItemViewController::cellIdentifiers() const
{
    // The base page's identifiers plus kZQItemWithDescriptionWithOptionCell. The list is written
    // out in full, so a cell added to the base list has to be added here too if history rows use
    // it.
    return {kZQCategoryCell,
            kZQItemCell,
            kZQItemWithNumberAndDescriptionsCell,
            kZQItemWithDescriptionWithOptionCell,
            kZQItemWithDescriptionCell,
            kZQCategoryWithDescriptionCell,
            kZQCategoryImageCell};
}

bool ZQWIspMusicHistoryBaseItemViewController::refusesRow(int) const
{
    // The index is ignored: each row of a history page is refused.
    return true;
}

ZQWispMusicCategoriesItemViewController::ZQWispMusicCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQWispMusicCategoriesItemViewController"));
}

// ---- stacks

ZQWispMusicStackedViewController::ZQWispMusicStackedViewController(const QString &className, const QString &titleKey,
                                                                   PageMaker rootPage, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_rootPage(rootPage)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQWispMusicStackedViewController::makeRootPage()
{
    // The same maker serves the root page and the container sub-pages; only the nib name passed to
    // it differs.
    return m_rootPage(QString(kZQContentTableView));
}

std::shared_ptr<ZQCPMItemViewController> ZQWispMusicStackedViewController::subControllerForCategoryName(const QString &)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    // The choice of page rests on the first item alone, and the category name is ignored. With no
    // first item there is no type to go by, so the result is null and callers must expect that.
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    if (*type == kRadioMusicItemType)
        return std::make_shared<ZQWispMusicCategoriesItemViewController>(QString(kZQSubContentTableView));
    // A container opens another page of the stack's own root kind, so nested containers can be
    // followed to any depth with the same page class.
    if (*type == kContainerMusicItemType)
        return m_rootPage(QString(kZQSubContentTableView));
    // Audio items, albums and playlists share the tracks page. pageNamed receives the class name,
    // the nib name and a maker that builds the plain base list page on the sub-content nib.
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemAlbumTag || *type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQWispMusicTracksItemViewController"),
                         kZQWispMusicArtTrackArtistItemViewControllerNibName, [] {
                             return std::make_shared<ZQWIspMusicBaseItemViewController>(QString(kZQSubContentTableView));
                         });
    // A type not matched above gets the categories page, the same as the radio type, so an
    // unfamiliar type still opens something.
    return std::make_shared<ZQWispMusicCategoriesItemViewController>(QString(kZQSubContentTableView));
}

// ---- root

ZQWispMusicViewController::ZQWispMusicViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQWispMusicViewController"));
}

ZQWispMusicViewController::~ZQWispMusicViewController()
{
    // The observers registered in subscribeNotifications hold a bare pointer to this object, so
    // they must be gone before its members are destroyed.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQWispMusicViewController::serviceNotifications() const
{
    // presetList is not assigned and keeps its default, unlike in the TuneIn root; the save error,
    // which TuneIn leaves out, is named here.
    ServiceNotifications names;
    names.presetListError = kCPMWispMusicPresetListErrorNotification;
    names.list = kCPMWispMusicRadioListNotification;
    names.listError = kCPMWispMusicRadioListErrorNotification;
    names.searchList = kCPMWispMusicQueryListNotification;
    names.searchListError = kCPMWispMusicQueryListErrorNotification;
    names.savePreset = kCPMWispMusicSavePresetNotification;
    names.savePresetError = kCPMWispMusicSavePresetErrorNotification;
    return names;
}

QString ZQWispMusicViewController::serviceIdentifier() const
{
    return ZQSourceIDWispMusic;
}

void ZQWispMusicViewController::subscribeNotifications()
{
    // The base observes the lists, errors, presets and sign-out answers.
    ZQCPMServiceViewController::subscribeNotifications();
    const auto speaker = subscribedSpeaker();
    // Wraps a handler so that it runs only for notifications that concernsRoot accepts. The call
    // goes through a member pointer, so an override in a derived class is still reached.
    auto guarded = [this](void (ZQWispMusicViewController::*handler)(const qm::Notification &)) {
        return [this, handler](const qm::Notification &notification) {
            if (concernsRoot(notification))
                (this->*handler)(notification);
        };
    };
    // Library changes go to reloadContent because that is where the station status is read and the
    // message chosen; the list update then follows in the same call.
    observe(kCPMRemovedFromLibraryNotification, speaker, guarded(&ZQWispMusicViewController::reloadContent));
    observe(kCPMAddToLibraryNotification, speaker, guarded(&ZQWispMusicViewController::reloadContent));
    // Both kinds of answer share one handler, which does not look at what the notification
    // carries.
    observe(kCPMSignInStatusNotification, speaker, guarded(&ZQWispMusicViewController::signStatusChanged));
    observe(kCPMCpInfoNotification, speaker, guarded(&ZQWispMusicViewController::signStatusChanged));
}

int ZQWispMusicViewController::tabIndexForListNumber(qint64 number) const
{
    // The range is checked on the 64-bit value before the cast, so a huge number cannot wrap into
    // a valid tab. 0 gives tab 0, while -1 and kWispTabCount both give -1.
    return number >= 0 && number < kWispTabCount ? int(number) : -1;
}

qint64 ZQWispMusicViewController::subMenuForTab(int tab) const
{
    // The reverse of tabIndexForListNumber, with the same range: tab 2 asks for submenu 2, and a
    // tab outside the range gives -1.
    return tab >= 0 && tab < kWispTabCount ? tab : -1;
}

void ZQWispMusicViewController::reloadContent(const qm::Notification &notification)
{
    // Leaves before the message as well, so an answer in this mode neither shows a toast nor
    // changes the lists.
    if (notification.userInfo.value(kZQCPMTuneInBrowseModeMessageKey).toString() == clockBrowseMode())
        return;
    const QVariant status = notification.userInfo.value(kZQCPMWispMusicStationStatusMessageKey);
    QWidget *host = view() ? view()->window() : nullptr;
    // Compared as text on purpose of the empty case: a notification without a status gives an
    // empty string and shows no message, whereas a conversion to a number would read it as 0 and
    // announce a removal.
    if (status.toString() == QLatin1String("1"))
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Added to My Stations."), host);
    else if (status.toString() == QLatin1String("0"))
        ZQToastPopup::showToastPopupWithMessage(qm::localized("Removed from My Stations."), host);
    // Runs for each answer that gets this far, with or without a message, so an added or removed
    // station also refreshes the content.
    ZQCPMServiceViewController::reloadContent(notification);
}

void ZQWispMusicViewController::signStatusChanged(const qm::Notification &)
{
    // Whatever the answer and the service: the speaker's sign-in states may have moved.
    ZQLoaderView::removeLoaderFromView(view());
    update();
    // The presets are requested again only while their tab is open; the update above happens on
    // each tab.
    if (selectedTabIndex() == presetsTabIndex())
        requestPresets();
}

std::shared_ptr<ZQWIspMusicStationsStackedViewController> ZQWispMusicViewController::stationsVC()
{
    return tabStackMadeOnce(m_stationsVC);
}
std::shared_ptr<ZQWIspMusicMyStationsStackedViewController> ZQWispMusicViewController::myStationsVC()
{
    return tabStackMadeOnce(m_myStationsVC);
}
std::shared_ptr<ZQWIspMusicFavoritesStackedViewController> ZQWispMusicViewController::favoritesVC()
{
    return tabStackMadeOnce(m_favoritesVC);
}
std::shared_ptr<ZQWIspMusicHistoryStackedViewController> ZQWispMusicViewController::historyVC()
{
    return tabStackMadeOnce(m_historyVC);
}
std::shared_ptr<ZQWispMusicCustomizeDialStackedViewController> ZQWispMusicViewController::customizeDialVC()
{
    // Uses a different helper from the four stacks above, because this stack is not one of the
    // tabs.
    return ownedStackMadeOnce(m_customizeDialVC);
}

QList<ZQCPMServiceViewController::Page> ZQWispMusicViewController::makeTabStacks()
{
    // The Customize Dial stack is built with them and never shown.
    customizeDialVC();
    // The position is the tab number and also the list number: stations 0, my stations 1,
    // favourites 2, history 3. Reordering the stacks would send lists to the wrong tab, and adding
    // one also means adjusting kWispTabCount.
    return {stationsVC(), myStationsVC(), favoritesVC(), historyVC()};
}
