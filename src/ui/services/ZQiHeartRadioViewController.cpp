/*
 * Runs the iHeartRadio browser, from its two tab stacks to the pages each one opens. The root view
 * controller supplies the notification names, the service identifier and the mapping between list
 * numbers, tabs and sub-menus, which the base class asks for through overrides. The Discover stack
 * picks a page from the type of the first item in the source's current list, so that list has to
 * be in place before a page is requested. Pages and stacks made by name have a fallback for when
 * their class cannot be created.
 */
#include "ui/services/ZQiHeartRadioViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQiHeartRadioBaseItemViewController.h"
#include "ui/services/ZQiHeartRadioCategoriesItemViewController.h"

// ---- Discover

ZQiHeartRadioDiscoverStackedViewController::ZQiHeartRadioDiscoverStackedViewController(QObject *parent)
    : ZQServiceTabStackedViewController(QStringLiteral("ZQiHeartRadioDiscoverStackedViewController"),
                                        QStringLiteral("Discover"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQiHeartRadioDiscoverStackedViewController::makeRootPage()
{
    return std::make_shared<ZQiHeartRadioBaseItemViewController>(QString(kZQContentTableView));
}

std::shared_ptr<ZQCPMItemViewController> ZQiHeartRadioDiscoverStackedViewController::createStationPage()
{
    // The same nib name goes to the named page and to its fallback; the lambda holds its own copy
    // of the string.
    const QString nib = QString::fromLatin1(kZQiHeartRadioCreateStationItemViewControllerNibName);
    return pageNamed(QStringLiteral("ZQiHeartRadioCreateStationItemViewController"), nib,
                     [nib] { return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(nib); });
}

ZQItemViewController *ZQiHeartRadioDiscoverStackedViewController::createStationOnTop() const
{
    // The match is by class name, not by C++ type, so a page under another name leaves the search
    // field hidden. The returned pointer is borrowed: top is released on return, so use the
    // pointer at once and do not store it.
    Page top = topViewController();
    return top && top->className() == QLatin1String("ZQiHeartRadioCreateStationItemViewController") ? top.get() : nullptr;
}

ZQControlPanelViewController::Buttons ZQiHeartRadioDiscoverStackedViewController::controlPanelButtons() const
{
    return ZQServiceTabStackedViewController::controlPanelButtons() | ZQControlPanelViewController::Search;
}

bool ZQiHeartRadioDiscoverStackedViewController::shouldShowSearchControls()
{
    return createStationOnTop() != nullptr;
}

void ZQiHeartRadioDiscoverStackedViewController::didSearchWithText(const QString &text)
{
    // The page searches itself; it does not hand the search back to the stack.
    if (ZQItemViewController *page = createStationOnTop())
        page->didSearchWithText(text);
}

void ZQiHeartRadioDiscoverStackedViewController::didCancelSearch()
{
    if (ZQItemViewController *page = createStationOnTop())
        page->didCancelSearch();
}

std::shared_ptr<ZQCPMItemViewController> ZQiHeartRadioDiscoverStackedViewController::subControllerForCategoryName(const QString &name)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const QString sub = kZQSubContentTableView;
    const bool createStation = name == QLatin1String(kCreateStationName);
    auto cpm = cpmSource();
    // A missing source counts as an empty list. Past this block there is a source with at least
    // one item, which is what the type tests below rely on.
    if (!cpm || cpm->currentRadioList().isEmpty()) {
        if (createStation)
            return createStationPage();
        return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(sub);
    }
    // The item type outranks the name here. Opening "Create Station" on a list whose first item is
    // "5" gives the category page; the create-station page needs a first item that is a container,
    // or an empty list.
    const QString type = firstItemType().value_or(QString());
    if (type == kRadioMusicItemType || type == kCPMMenuItemCreateStation)
        return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(sub);
    if (type == kContainerMusicItemType) {
        if (createStation)
            return createStationPage();
        return std::make_shared<ZQiHeartRadioBaseItemViewController>(sub);
    }
    // The named track page gets its own nib name, while the fallback is built with the ordinary
    // sub-content one.
    if (type == kAudioMusicItemType || type == kCPMMenuItemAlbumTag || type == kCPMMenuItemPlaylistTag)
        return pageNamed(QStringLiteral("ZQiHeartRadioTracksItemViewController"),
                         QString::fromLatin1(kZQiHeartRadioArtTrackArtistItemViewControllerNibName),
                         [sub] { return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(sub); });
    return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(sub);
}

// ---- favourites stand-in

namespace {
// Stands in for the favourites stack until its class is registered: being chosen asks for the
// main list, which its root page lists.
class IHeartRadioFavoritesStandInStack : public ZQServiceTabStackedViewController
{
public:
    // Takes the class name of the stack it replaces, so code that looks at className sees the same
    // value either way.
    IHeartRadioFavoritesStandInStack()
        : ZQServiceTabStackedViewController(QStringLiteral("ZQiHeartRadioFavoritesStackedViewController"),
                                            QStringLiteral("COM_SID_FAVORITES"))
    {
    }
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &) override
    {
        return std::make_shared<ZQiHeartRadioCategoriesItemViewController>(QString(kZQSubContentTableView));
    }

protected:
    std::shared_ptr<ZQCPMItemViewController> makeRootPage() override
    {
        return std::make_shared<ZQiHeartRadioBaseItemViewController>(QString(kZQContentTableView));
    }
};
} // namespace

// ---- root

ZQiHeartRadioViewController::ZQiHeartRadioViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQiHeartRadioViewController"));
}

ZQiHeartRadioViewController::~ZQiHeartRadioViewController()
{
    // Done in this destructor, while the tab stacks and this class's overrides still exist; once
    // the body ends, virtual calls reach only the base versions.
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQiHeartRadioViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMiHeartRadioPresetListErrorNotification;
    names.list = kCPMiHeartRadioRadioListNotification;
    names.listError = kCPMiHeartRadioRadioListErrorNotification;
    names.searchList = kCPMiHeartRadioQueryListNotification;
    names.searchListError = kCPMiHeartRadioQueryListErrorNotification;
    names.savePreset = kCPMiHeartRadioSavePresetNotification;
    names.savePresetError = kCPMiHeartRadioSavePresetErrorNotification;
    return names;
}

QString ZQiHeartRadioViewController::serviceIdentifier() const
{
    return ZQSourceIDiHeart;
}

QString ZQiHeartRadioViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQiHeartRadioRegisterSpeakerController");
}

int ZQiHeartRadioViewController::tabIndexForListNumber(qint64 number) const
{
    // Numbers 0 and 1 are their own tabs and higher ones move down by one: 0 gives 0, 1 gives 1, 2
    // gives 1. Number 3 gives 2, which is past the last tab, so the result is -1, as it is for
    // negative numbers.
    const qint64 tab = number > 1 ? number - 1 : number;
    return tab >= 0 && tab < kiHeartRadioTabCount ? int(tab) : -1;
}

qint64 ZQiHeartRadioViewController::subMenuForTab(int tab) const
{
    // Not a full inverse of tabIndexForListNumber: tab 1 always yields sub-menu 1, though list
    // numbers 1 and 2 both lead to tab 1.
    return tab >= 0 && tab < kiHeartRadioTabCount ? tab : -1;
}

std::shared_ptr<ZQiHeartRadioDiscoverStackedViewController> ZQiHeartRadioViewController::discoverVC()
{
    return tabStackMadeOnce(m_discoverVC);
}

ZQCPMServiceViewController::Page ZQiHeartRadioViewController::favoritesVC()
{
    // Built on first use and kept, so later calls return the same stack.
    if (!m_favoritesVC) {
        const QString className = QStringLiteral("ZQiHeartRadioFavoritesStackedViewController");
        std::unique_ptr<ZQShellComponent> made = createShellComponent(m_classes, className);
        if (auto *stack = dynamic_cast<ZQItemViewController *>(made.get())) {
            made.release();
            m_favoritesVC = Page(stack);
        } else {
            qm::log(QStringLiteral("%1 is not registered; a stand-in lists the favourites").arg(className));
            m_favoritesVC = std::make_shared<IHeartRadioFavoritesStandInStack>();
        }
    }
    return m_favoritesVC;
}

QList<ZQCPMServiceViewController::Page> ZQiHeartRadioViewController::makeTabStacks()
{
    // The order is the tab numbering that subMenuForTab, tabIndexForListNumber and presetsTabIndex
    // rely on, and the length must match kiHeartRadioTabCount.
    return {discoverVC(), favoritesVC()};
}
