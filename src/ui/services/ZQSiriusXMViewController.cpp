/*
 * Supplies what the shared service browser asks of SiriusXM: notification names, the service
 * identifier, the mapping from tabs to sub-menus, and three tab stacks. The stacks share one rule
 * for choosing the next page, based on the type of the first item in the list. They differ in
 * class name, title, list page class and what an empty list leads to.
 */
#include "ui/services/ZQSiriusXMViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceStationsItemViewController.h"

// ---- tab stacks

std::shared_ptr<ZQCPMItemViewController> ZQSiriusXMStackedViewController::subControllerForCategoryName(const QString &)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    // The name argument plays no part; the first item's type decides. No type stands for an empty
    // list: in Recent it gets past the next test because pageForEmptyList() is true, fails the
    // container test and ends at the category page, while Channel returns null.
    const std::optional<QString> type = firstItemType();
    if (!type && !pageForEmptyList())
        return nullptr;
    if (type && *type == kContainerMusicItemType)
        return makeListPage(QString(kZQSubContentTableView));
    return std::make_shared<ZQSiriusXMCategoriesItemViewController>(QString(kZQSubContentTableView));
}

ZQSiriusXMChannelsStackedViewController::ZQSiriusXMChannelsStackedViewController(QObject *parent)
    : ZQSiriusXMStackedViewController(QStringLiteral("ZQSiriusXMChannelsStackedViewController"),
                                      QStringLiteral("Channel"), parent)
{
}

// Serves both levels: makeRootPage() passes kZQContentTableView for the root list, and
// subControllerForCategoryName() passes kZQSubContentTableView for a list of containers below it.
std::shared_ptr<ZQCPMItemViewController> ZQSiriusXMChannelsStackedViewController::makeListPage(const QString &nibName)
{
    return std::make_shared<ZQSiriusXMBaseItemViewController>(nibName);
}

ZQSiriusXMRecentStackedViewController::ZQSiriusXMRecentStackedViewController(QObject *parent)
    : ZQSiriusXMStackedViewController(QStringLiteral("ZQSiriusXMRecentStackedViewController"),
                                      QStringLiteral("Recent"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQSiriusXMRecentStackedViewController::makeListPage(const QString &nibName)
{
    return std::make_shared<ZQSiriusXMRecentBaseItemViewController>(nibName);
}

ZQSiriusXMFavoritesStackedViewController::ZQSiriusXMFavoritesStackedViewController(QObject *parent)
    : ZQSiriusXMStackedViewController(QStringLiteral("ZQSiriusXMFavoritesStackedViewController"),
                                      QStringLiteral("Favorites"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQSiriusXMFavoritesStackedViewController::makeListPage(const QString &nibName)
{
    return std::make_shared<ZQSiriusXMBaseItemViewController>(nibName);
}

// ---- root

ZQSiriusXMViewController::ZQSiriusXMViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQSiriusXMViewController"));
}

ZQSiriusXMViewController::~ZQSiriusXMViewController()
{
    // Called here rather than left to the base destructor because virtual calls still reach this
    // class's overrides, such as serviceNotifications(), only while this body runs.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQSiriusXMViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMSiriusXMPresetListErrorNotification;
    names.list = kCPMSiriusXMRadioListNotification;
    names.listError = kCPMSiriusXMRadioListErrorNotification;
    names.searchList = kCPMSiriusXMQueryListNotification;
    names.searchListError = kCPMSiriusXMQueryListErrorNotification;
    names.savePreset = kCPMSiriusXMSavePresetNotification;
    names.savePresetError = kCPMSiriusXMSavePresetErrorNotification;
    return names;
}

QString ZQSiriusXMViewController::serviceIdentifier() const
{
    return ZQSourceIDSiriusXM;
}

QString ZQSiriusXMViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQSiriusXMRegisterSpeakerController");
}

qint64 ZQSiriusXMViewController::subMenuForTab(int tab) const
{
    // Tabs outside 0 to 2 give -1, so the line below only has to handle the gap: 0 and 1 map to
    // themselves and 2 becomes 3.
    if (tab < 0 || tab > 2)
        return -1;
    return tab == 2 ? 3 : tab;
}

void ZQSiriusXMViewController::requestFirstList()
{
    selectSubMenuWhenListed(0);
}

std::shared_ptr<ZQSiriusXMChannelsStackedViewController> ZQSiriusXMViewController::channelVC()
{
    return tabStackMadeOnce(m_channelVC);
}

std::shared_ptr<ZQSiriusXMRecentStackedViewController> ZQSiriusXMViewController::recentVC()
{
    return tabStackMadeOnce(m_recentVC);
}

std::shared_ptr<ZQSiriusXMFavoritesStackedViewController> ZQSiriusXMViewController::favoritesVC()
{
    return tabStackMadeOnce(m_favoritesVC);
}

QList<ZQCPMServiceViewController::Page> ZQSiriusXMViewController::makeTabStacks()
{
    // Position in this list is the tab number: Channel at 0 matches presetsTabIndex(), and
    // Favorites at 2 is the tab that subMenuForTab() turns into sub-menu 3.
    return {channelVC(), recentVC(), favoritesVC()};
}
