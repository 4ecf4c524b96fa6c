/*
 * Builds the MelOn browser: a root with four tab stacks, plus a search stack outside the tabs.
 * Choosing a tab makes its stack hide the page and wait under a loader, while the list is brought
 * by the root's sub-menu selection, which the latest-music stack supplements with a request of its
 * own. For a list, the stack's subControllerForCategoryName() picks a track page or a category
 * page; the four stacks first apply their own rule for empty lists and then fall back on the
 * shared base. List numbers, sub-menus and tab order have to stay in step.
 */
#include "ui/services/ZQMelOnViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "platform/Resources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQMelOnCategoriesItemViewController.h"
#include "ui/services/ZQSearchItemViewControllers.h"
#include "ui/widgets/ZQLoaderView.h"


// ---- tab stacks

const QStringList &ZQMelonBaseStackedViewController::trackListNames()
{
    // Built on the first call and shared afterwards. Names are compared whole, so a label that
    // differs by one character does not match and its list goes by item type instead.
    static const QStringList names = {QStringLiteral("실시간 차트"), QStringLiteral("일간 차트"),
                                      QStringLiteral("가요 차트"),   QStringLiteral("최신곡"),
                                      QStringLiteral("좋아요"),      QStringLiteral("최근 들은")};
    return names;
}

ZQMelonBaseStackedViewController::ZQMelonBaseStackedViewController(const QString &className, const QString &titleKey,
                                                                   QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent), m_nibName(kZQEmptyView)
{
    // Made with the stack, not when its view loads.
    m_rootPage = std::make_shared<ZQMelOnCategoriesItemViewController>(QString(kZQContentTableView));
}

// Hands out the page made in the constructor, so repeated calls return the same object.
std::shared_ptr<ZQCPMItemViewController> ZQMelonBaseStackedViewController::makeRootPage()
{
    return m_rootPage;
}

void ZQMelonBaseStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    // The root's sub-menu selection brings the list; when none went out, nothing will.
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
    // A parent that is not a service root gives null here. The loader is then still shown, but its
    // callback does nothing.
    auto *root = dynamic_cast<ZQCPMServiceViewController *>(parentViewController());
    if (root && !root->tabChangeAsked())
        return;
    // The wait is the root's tab selection: no answer in time, the root says so and retries it.
    QPointer<ZQCPMServiceViewController> owner(root);
    // Captures the QPointer and not root, because the root may be gone when the callback runs. The
    // selected tab is read at that moment, so the retry concerns the tab selected then, not the
    // one selected when the wait began.
    ZQLoaderView::showLoaderOnView(view(), [owner] {
        if (owner && owner->tabBarController())
            owner->showNoAnswer(owner->tabRetry(owner->tabBarController()->selectedViewController()));
    });
}

// Shared by the four stacks for their early choice of a track page. It uses the general sub-list
// nib, whereas the base's own track choice below uses the nib without art.
std::shared_ptr<ZQCPMItemViewController> ZQMelonBaseStackedViewController::subListTracks(const QString &className)
{
    return pageNamed(className, QString(kZQSubContentTableView), [] {
        return std::make_shared<ZQMelOnCategoriesItemViewController>(QString(kZQSubContentTableView));
    });
}

std::shared_ptr<ZQCPMItemViewController> ZQMelonBaseStackedViewController::subControllerForCategoryName(const QString &name)
{
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const std::optional<QString> type = firstItemType();
    // Either test is enough: a listed chart name gets the track page whatever its first item is,
    // and an unlisted name gets it when the first item is audio. The optional is checked before it
    // is read, since a list may yield no type.
    if (trackListNames().contains(name) || (type && *type == kAudioMusicItemType))
        return pageNamed(QStringLiteral("ZQCPMTracksItemViewController"),
                         QString::fromLatin1(kZQMelOnNoArtTrackArtistItemViewControllerNibName), [] {
                             return std::make_shared<ZQMelOnCategoriesItemViewController>(QString(kZQSubContentTableView));
                         });
    return std::make_shared<ZQMelOnCategoriesItemViewController>(QString(kZQSubContentTableView));
}

namespace {
// A missing source counts as empty, so a stack without one takes the same branch as a stack whose
// list has no items.
bool melOnListIsEmpty(ZQCPMStackedViewController &stack)
{
    auto cpm = stack.cpmSource();
    return !cpm || cpm->currentRadioList().isEmpty();
}
} // namespace

ZQMelOnLatestMusicStackedViewController::ZQMelOnLatestMusicStackedViewController(QObject *parent)
    : ZQMelonBaseStackedViewController(QStringLiteral("ZQMelOnLatestMusicStackedViewController"),
                                       QStringLiteral("최신음악"), parent)
{
}

void ZQMelOnLatestMusicStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Sent before the base call, which can return early when the root asked for no tab change; the
    // request goes out in that case too.
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 40);
    ZQMelonBaseStackedViewController::updateContentFromSpeaker(speaker);
}

std::shared_ptr<ZQCPMItemViewController> ZQMelOnLatestMusicStackedViewController::subControllerForCategoryName(const QString &name)
{
    const std::optional<QString> type = firstItemType();
    // Returning here bypasses the base, and with it the cpSubMenu() request and the test of the
    // name. An empty list therefore gets the track page, where the base alone would give an
    // unlisted name the category page.
    if (melOnListIsEmpty(*this) || (type && *type == kCPMMenuItemTrack))
        return subListTracks(QStringLiteral("ZQCPMTracksItemViewController"));
    return ZQMelonBaseStackedViewController::subControllerForCategoryName(name);
}

ZQMelonChartStackedViewController::ZQMelonChartStackedViewController(QObject *parent)
    : ZQMelonBaseStackedViewController(QStringLiteral("ZQMelonChartStackedViewController"), QStringLiteral("멜론차트"),
                                       parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQMelonChartStackedViewController::subControllerForCategoryName(const QString &name)
{
    // Only emptiness is tested here, not the track type as in the latest-music stack; a list with
    // items goes by the base's name and audio rules.
    if (melOnListIsEmpty(*this))
        return subListTracks(QStringLiteral("ZQCPMTracksItemViewController"));
    return ZQMelonBaseStackedViewController::subControllerForCategoryName(name);
}

ZQDJMelonsStackedViewController::ZQDJMelonsStackedViewController(QObject *parent)
    : ZQMelonBaseStackedViewController(QStringLiteral("ZQDJMelonsStackedViewController"), QStringLiteral("멜론DJ"),
                                       parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQDJMelonsStackedViewController::subControllerForCategoryName(const QString &name)
{
    // Same rule as the chart stack: an empty list gets the track page, anything else is left to
    // the base.
    if (melOnListIsEmpty(*this))
        return subListTracks(QStringLiteral("ZQCPMTracksItemViewController"));
    return ZQMelonBaseStackedViewController::subControllerForCategoryName(name);
}

ZQMelonMyMusicStackedViewController::ZQMelonMyMusicStackedViewController(QObject *parent)
    : ZQMelonBaseStackedViewController(QStringLiteral("ZQMelonMyMusicStackedViewController"), QStringLiteral("마이뮤직"),
                                       parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQMelonMyMusicStackedViewController::subControllerForCategoryName(const QString &name)
{
    const std::optional<QString> type = firstItemType();
    // Same conditions as the latest-music stack, but with a different track page class, so the two
    // cannot simply be merged.
    if (melOnListIsEmpty(*this) || (type && *type == kCPMMenuItemTrack))
        return subListTracks(QStringLiteral("ZQMelOnTracksItemViewController"));
    return ZQMelonBaseStackedViewController::subControllerForCategoryName(name);
}

// ---- search stack

ZQMelOnSearchStackedViewController::ZQMelOnSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQMelOnSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
    // Runs after the base constructor, so it replaces any title set there. The text is looked up
    // once, when the stack is made.
    setTitle(qm::localized("검색"));
}

std::shared_ptr<ZQCPMItemViewController> ZQMelOnSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQMelOnSearchItemViewController>(nibName);
}

// ---- root

ZQMelOnViewController::ZQMelOnViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMServiceViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQMelOnViewController"));
}

// Has to happen in this destructor: once the base destructor runs, a virtual call no longer
// reaches this class's serviceNotifications().
ZQMelOnViewController::~ZQMelOnViewController()
{
    unSubscribeNotifications();
}

ZQCPMServiceViewController::ServiceNotifications ZQMelOnViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMMelOnPresetListErrorNotification;
    names.list = kCPMMelOnRadioListNotification;
    names.listError = kCPMMelOnRadioListErrorNotification;
    names.searchList = kCPMMelOnQueryListNotification;
    names.searchListError = kCPMMelOnQueryListErrorNotification;
    names.savePreset = kCPMMelOnSavePresetNotification;
    names.savePresetError = kCPMMelOnSavePresetErrorNotification;
    return names;
}

QString ZQMelOnViewController::serviceIdentifier() const
{
    return ZQSourceIDMelon;
}

QString ZQMelOnViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQMelOnRegisterSpeakerController");
}

int ZQMelOnViewController::tabIndexForListNumber(qint64 number) const
{
    // A number with no tab (below 0, or 5 and more) selects none: the shown tab gets the list.
    const qint64 tab = number > 3 ? number - 1 : number;
    // Numbers 0 to 3 keep their value and 4 becomes 3, so 3 and 4 share the last tab; 5 becomes 4,
    // which is past the end and gives -1. The range is checked before narrowing to int, so a huge
    // number cannot wrap round to a valid tab.
    return tab >= 0 && tab < kMelOnTabCount ? int(tab) : -1;
}

qint64 ZQMelOnViewController::subMenuForTab(int tab) const
{
    // Tab and sub-menu numbers are equal here, with no gap to skip; a tab out of range gives -1.
    return tab >= 0 && tab < kMelOnTabCount ? tab : -1;
}

void ZQMelOnViewController::tabBarController(ZQTabBarController *controller, QWidget *selected)
{
    // The search stack is made the first time a tab is picked, though no tab holds it.
    searchVC();
    // The base still does the actual tab change; later picks reuse the search stack already made.
    ZQCPMServiceViewController::tabBarController(controller, selected);
}

// The member keeps the stack, so this getter and makeTabStacks() share one instance. The getters
// below work the same way.
std::shared_ptr<ZQMelOnLatestMusicStackedViewController> ZQMelOnViewController::letestMusicVC()
{
    return tabStackMadeOnce(m_letestMusicVC);
}
std::shared_ptr<ZQMelonChartStackedViewController> ZQMelOnViewController::melonChartVC()
{
    return tabStackMadeOnce(m_melonChartVC);
}
std::shared_ptr<ZQDJMelonsStackedViewController> ZQMelOnViewController::djMelonsVC()
{
    return tabStackMadeOnce(m_djMelonsVC);
}
std::shared_ptr<ZQMelonMyMusicStackedViewController> ZQMelOnViewController::myMusicVC()
{
    return tabStackMadeOnce(m_myMusicVC);
}
std::shared_ptr<ZQMelOnSearchStackedViewController> ZQMelOnViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQMelOnViewController::makeTabStacks()
{
    // The position in this list is the tab number that tabIndexForListNumber() and subMenuForTab()
    // work with, so reordering the stacks would send lists to the wrong tab.
    return {letestMusicVC(), melonChartVC(), djMelonsVC(), myMusicVC()};
}
