/*
 * Runs the 8tracks browser on two tab stacks that share one class and differ by a home flag, which
 * decides how a stack updates and what an empty list or the favourite tracks lead to. The root
 * controller ties tabs to sub-menus and answers list errors with a single retry. The mark for that
 * retry is kept on the selected speaker, not in the controller, so it has to be cleared explicitly
 * at each fresh start.
 */
#include "ui/services/ZQ8TracksViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "ui/services/ZQ8TracksBaseItemViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QtGlobal>

// ---- tab stacks

ZQ8TracksStackedViewController::ZQ8TracksStackedViewController(const QString &className, const QString &titleKey,
                                                               bool home, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_home(home)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQ8TracksStackedViewController::makeRootPage()
{
    return std::make_shared<ZQ8TracksBaseItemViewController>(QString(kZQContentTableView));
}

// Only the top page is hidden; an empty stack or a page without a view is left alone.
void ZQ8TracksStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (m_home) {
        ZQServiceTabStackedViewController::updateContentFromSpeaker(speaker);
        return;
    }
    // Explore's list comes with the sub-menu selection of the tab change.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
}

// The tests run from special to general, and the first match wins. Callers must accept a null
// result, which Explore gives for an empty list.
std::shared_ptr<ZQCPMItemViewController> ZQ8TracksStackedViewController::subControllerForCategoryName(const QString &name)
{
    auto cpm = cpmSource();
    if (cpm)
        cpm->cpSubMenu();
    const QString sub = kZQSubContentTableView;
    const std::optional<QString> first = firstItemType();
    // A missing source is treated like an empty list, so the code below can rely on having a list
    // with entries.
    if (!cpm || cpm->currentRadioList().isEmpty())
        return m_home ? std::make_shared<ZQ8TracksCategoriesItemViewController>(sub) : nullptr;
    const QString type = first.value_or(QString());
    const QString tracks = QStringLiteral("ZQ8TracksTracksItemViewController");
    // Captures the nib name by value, so the factory does not depend on this function's locals.
    auto standIn = [sub] { return std::make_shared<ZQ8TracksBaseItemViewController>(sub); };
    // Must stay ahead of the general track test below, which also accepts this type and would
    // choose the nib without the buy column. On Explore the same name gets the ordinary track
    // table.
    if (m_home && name == QLatin1String("Favorite Tracks") && type == kAudioMusicItemType)
        return pageNamed(tracks, QString::fromLatin1(kZQ8TracksBuyTrackItemViewControllerNibName), standIn);
    if (type == kRadioMusicItemType)
        return std::make_shared<ZQ8TracksCategoriesItemViewController>(sub);
    if (type == kContainerMusicItemType)
        return std::make_shared<ZQ8TracksBaseItemViewController>(sub);
    if (type == kAudioMusicItemType || type == kCPMMenuItemAlbumTag || type == kCPMMenuItemPlaylistTag)
        return pageNamed(tracks, QString::fromLatin1(kZQ8TracksTrackItemViewControllerNibName), standIn);
    return std::make_shared<ZQ8TracksCategoriesItemViewController>(sub);
}

// QT_TRID_NOOP only marks the text for the translation tools; the key itself is passed on
// untranslated.
ZQ8TracksHomeStackedViewController::ZQ8TracksHomeStackedViewController(QObject *parent)
    : ZQ8TracksStackedViewController(QStringLiteral("ZQ8TracksHomeStackedViewController"), QString::fromLatin1(QT_TRID_NOOP("Home")), true,
                                     parent)
{
}

ZQ8TracksExploreStackedViewController::ZQ8TracksExploreStackedViewController(QObject *parent)
    : ZQ8TracksStackedViewController(QStringLiteral("ZQ8TracksExploreStackedViewController"), QString::fromLatin1(QT_TRID_NOOP("Explore")),
                                     false, parent)
{
}

// ---- search stack

ZQ8TracksSearchStackedViewController::ZQ8TracksSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQ8TracksSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQ8TracksSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQ8TracksSearchItemViewController>(nibName);
}

// ---- root

ZQ8TracksViewController::ZQ8TracksViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQ8TracksViewController"));
}

// Done in this destructor, while the overrides of this class can still be reached by virtual
// calls.
ZQ8TracksViewController::~ZQ8TracksViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQ8TracksViewController::serviceNotifications() const
{
    // No search-list error: a failed search changes nothing here.
    ServiceNotifications names;
    names.presetListError = kCPM8TracksPresetListErrorNotification;
    names.list = kCPM8TracksRadioListNotification;
    names.listError = kCPM8TracksRadioListErrorNotification;
    names.searchList = kCPM8TracksQueryListNotification;
    names.savePreset = kCPM8TracksSavePresetNotification;
    names.savePresetError = kCPM8TracksSavePresetErrorNotification;
    return names;
}

QString ZQ8TracksViewController::serviceIdentifier() const
{
    return ZQSourceID8Tracks;
}

QString ZQ8TracksViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQ8tracksRegisterSpeakerController");
}

// Tabs 0 and 1 select the sub-menu of the same number; -1, 2 and above give -1.
qint64 ZQ8TracksViewController::subMenuForTab(int tab) const
{
    return tab >= 0 && tab < 2 ? tab : -1;
}

// Acts on the speaker selected at the time of the call and does nothing when there is none.
void ZQ8TracksViewController::setRetryFlag(bool retried)
{
    if (const auto speaker = selectedSpeaker())
        speaker->setCurrentRadioListStatus(retried);
}

// The mark lives on the speaker and can outlast an earlier view, so a new view clears it to have
// its own retry.
void ZQ8TracksViewController::viewDidLoad()
{
    ZQCPMServiceViewController::viewDidLoad();
    setRetryFlag(false);
}

// Does not call the base version, so this is the whole reaction to a list error. The loader goes
// and the tab is selected even when no speaker is selected.
void ZQ8TracksViewController::reloadContentError(const qm::Notification &notification)
{
    ZQLoaderView::removeLoaderFromView(view());
    selectTab(tabIndexForListNumber(rootTabNumber()));
    const auto speaker = selectedSpeaker();
    if (!speaker)
        return;
    // A missing or non-numeric code reads as 0 and so falls to the default, which does nothing.
    switch (notification.userInfo.value(kZQErrorCodeKey).toInt()) {
    case kClearRetryErrorCode:
        speaker->setCurrentRadioListStatus(false);
        break;
    // A first 6003 finds the mark unset, asks for 40 items from index 0 and sets it; a second 6003
    // then asks for nothing. After a 58 or a tab change the next 6003 asks again. Without the
    // mark, a list that keeps failing would be requested endlessly.
    case kRetryErrorCode:
        // Once: the top list again, until a view load, a tab change or the upper list clears the mark.
        if (!speaker->currentRadioListStatus()) {
            if (auto cpm = cpmSource())
                cpm->selectRadioListWithContentId(QStringLiteral("0"), 0, 40);
            speaker->setCurrentRadioListStatus(true);
        }
        break;
    default:
        break;
    }
}

// The mark is cleared before the base handles the change, so an error answering the new tab's
// request finds its retry unused.
void ZQ8TracksViewController::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    setRetryFlag(false);
    ZQCPMServiceViewController::tabBarController(controller, selected);
}

std::shared_ptr<ZQ8TracksHomeStackedViewController> ZQ8TracksViewController::favoritesVC()
{
    return tabStackMadeOnce(m_homeVC);
}

std::shared_ptr<ZQ8TracksExploreStackedViewController> ZQ8TracksViewController::browserVC()
{
    return tabStackMadeOnce(m_exploreVC);
}

// This stack is not among makeTabStacks(), so it gets no tab. Calling this makes it; hasSearchVC()
// tells whether it exists without doing so.
std::shared_ptr<ZQ8TracksSearchStackedViewController> ZQ8TracksViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

// The order gives Home index 0 and Explore index 1, which subMenuForTab() and presetsTabIndex()
// rely on.
QList<ZQCPMServiceViewController::Page> ZQ8TracksViewController::makeTabStacks()
{
    return {favoritesVC(), browserVC()};
}
