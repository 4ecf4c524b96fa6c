/*
 * Supplies the Rhapsody browser with its pages, its tab stacks and its root. The root hands four
 * stacks to the service base class through makeTabStacks() and names the notifications that belong
 * to the service. A stack gives a root page first, then a page for each sub-list opened below it:
 * the tab stacks choose it from the first item's type, the artist stack from the category name and
 * then from that type. Pages and the source may be absent, so both are tested before use.
 */
#include "ui/services/ZQRhapsodyViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQCPMCategoriesItemViewController.h"
#include "ui/services/ZQRhapsodyAlbumsItemViewController.h"
#include "ui/services/ZQRhapsodyBaseItemViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QSet>

// ---- the family's tab stacks

ZQRhapsodyFamilyStackedViewController::ZQRhapsodyFamilyStackedViewController(const QString &className,
                                                                             const QString &titleKey, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent)
{
}

// A page stored by a constructor wins, and repeated calls then return that same object. Without
// one, each call makes a new base page.
std::shared_ptr<ZQCPMItemViewController> ZQRhapsodyFamilyStackedViewController::makeRootPage()
{
    if (m_initialRootPage)
        return m_initialRootPage;
    return makeBasePage(QString(kZQContentTableView));
}

// The category name is ignored. The first item's type alone decides, so a mixed list gets the page
// that suits its first row.
std::shared_ptr<ZQCPMItemViewController> ZQRhapsodyFamilyStackedViewController::subControllerForCategoryName(const QString &)
{
    // Sent before the type is looked at, so the request goes out even when the list is empty and
    // no page results.
    if (auto cpm = cpmSource())
        cpm->cpSubMenu();
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    const QString sub = kZQSubContentTableView;
    if (*type == kRadioMusicItemType || *type == kCPMMenuItemRadio)
        return makeCategoriesPage(sub);
    if (*type == kContainerMusicItemType)
        return makeBasePage(sub);
    // The fallback goes through the virtual makeBasePage(), so each service of the family falls
    // back to its own base page. That is why the lambda captures this as well as the nib name.
    if (*type == kAudioMusicItemType || *type == kCPMMenuItemAlbumTag || *type == kCPMMenuItemPlaylistTag
        || *type == kCPMMenuItemTrack)
        return pageNamed(tracksClass(), tracksNib(), [this, sub] { return makeBasePage(sub); });
    // A type matched by no test above still gets a page here, unlike in the artist stack, which
    // answers null.
    return makeCategoriesPage(sub);
}

std::shared_ptr<ZQCPMItemViewController> ZQRhapsodyStackedViewController::makeCategoriesPage(const QString &nibName) const
{
    return std::make_shared<ZQRhapsodyCategoriesItemViewController>(nibName);
}

std::shared_ptr<ZQCPMItemViewController> ZQRhapsodyStackedViewController::makeBasePage(const QString &nibName) const
{
    return std::make_shared<ZQRhapsodyBaseItemViewController>(nibName);
}

ZQRhapsodyNewStackedViewController::ZQRhapsodyNewStackedViewController(QObject *parent)
    : ZQRhapsodyStackedViewController(QStringLiteral("ZQRhapsodyNewStackedViewController"), QStringLiteral("New"), parent)
{
    // A virtual call made in a constructor reaches no override of a class derived further. It
    // works here because makeCategoriesPage() is implemented in the direct base, which is already
    // constructed.
    m_initialRootPage = makeCategoriesPage(QString(kZQContentTableView));
}

// ---- search stack

ZQRhapsodySearchStackedViewController::ZQRhapsodySearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQRhapsodySearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQRhapsodySearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQRhapsodySearchItemViewController>(nibName);
}

// ---- artist and new-releases stacks

ZQRhapsodyBaseStackedViewController::ZQRhapsodyBaseStackedViewController(QObject *parent)
    : ZQRhapsodyBaseStackedViewController(QStringLiteral("ZQRhapsodyBaseStackedViewController"), QString(), parent)
{
}

// Lets a derived stack pass its own class name and title. The generic root page made here is a
// default that a derived constructor may replace in its body, before makeRootPage() hands it out.
ZQRhapsodyBaseStackedViewController::ZQRhapsodyBaseStackedViewController(const QString &className,
                                                                         const QString &titleKey, QObject *parent)
    : ZQServiceTabStackedViewController(className, titleKey, parent)
{
    m_rootPage = std::make_shared<ZQCPMCategoriesItemViewController>(QString(kZQContentTableView));
}

// The top page stays hidden until didReceiveMusicList() shows it again, so rows of the earlier
// list are not seen while waiting. The speaker argument is not used.
void ZQRhapsodyBaseStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
    ZQLoaderView::showLoaderOnView(view());
}

// The base handles the list first, and the top page is read only afterwards, so the page shown is
// the one on top once the base is done.
void ZQRhapsodyBaseStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQServiceTabStackedViewController::didReceiveMusicList(speaker);
    if (Page top = topViewController(); top && top->view())
        top->view()->show();
}

// Names are tested before types: "Albums" opens the albums page even if the first item's type is
// "1", which would otherwise give tracks. Matching is exact and case-sensitive, so "albums" is
// decided by the type.
std::shared_ptr<ZQCPMItemViewController> ZQRhapsodyBaseStackedViewController::subControllerForCategoryName(const QString &name)
{
    const QString sub = kZQSubContentTableView;
    const QString tracksNib = QStringLiteral("ZQRhapsodyArtistTracksItemViewController");
    // Shared by the name route and the type route below, so both open the same track page. Nothing
    // is built until it is called.
    auto tracks = [this, sub, tracksNib] {
        return pageNamed(QStringLiteral("ZQCPMTracksItemViewController"), tracksNib,
                         [sub] { return std::make_shared<ZQRhapsodyBaseItemViewController>(sub); });
    };
    // The four sets are static: they are built on the first call and then shared by all stacks of
    // this class, so they must hold nothing that depends on one stack.
    static const QSet<QString> albums = {QStringLiteral("Albums"), QStringLiteral("Popular Albums"),
                                         QString::fromLatin1(kArtistAlbumsName)};
    static const QSet<QString> trackNames = {QStringLiteral("Tracks"), QStringLiteral("Top Tracks"),
                                             QString::fromLatin1(kArtistTopTracksName)};
    static const QSet<QString> artists = {QStringLiteral("Artists"), QStringLiteral("Similar Artists"),
                                          QStringLiteral("Essential Artists")};
    static const QSet<QString> playlists = {QStringLiteral("My Playlists"), QStringLiteral("Featured Playlists")};
    if (albums.contains(name))
        return std::make_shared<ZQRhapsodyAlbumsItemViewController>(sub);
    if (trackNames.contains(name))
        return tracks();
    if (artists.contains(name))
        return std::make_shared<ZQRhapsodyArtistsItemViewController>(sub);
    if (playlists.contains(name))
        return std::make_shared<ZQCPMCategoriesItemViewController>(sub);
    if (name == QLatin1String("Radio"))
        return std::make_shared<ZQRhapsodyRadioListItemViewController>(sub);
    // Reached only when the name is in none of the lists above. An empty list therefore still
    // opens a page for a known name, but none for an unknown one.
    const std::optional<QString> type = firstItemType();
    if (!type)
        return nullptr;
    if (*type == kCPMMenuItemTrack)
        return tracks();
    if (*type == kCPMMenuItemRadio)
        return std::make_shared<ZQRhapsodyArtistCategoriesItemViewController>(sub);
    if (*type == kCPMMenuItemArtist)
        return std::make_shared<ZQRhapsodyArtistsItemViewController>(sub);
    return nullptr;
}

ZQRhapsodyNewReleasesStackedViewController::ZQRhapsodyNewReleasesStackedViewController(QObject *parent)
    : ZQRhapsodyBaseStackedViewController(QStringLiteral("ZQRhapsodyNewReleasesStackedViewController"),
                                          QStringLiteral("New Releases"), parent)
{
    // Replaces the category page that the base constructor has just stored.
    m_rootPage = std::make_shared<ZQRhapsodyAlbumsItemViewController>(QString(kZQContentTableView));
}

// Differs from the base version by the request it sends. The hidden page is shown again by the
// inherited didReceiveMusicList().
void ZQRhapsodyNewReleasesStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    if (auto cpm = cpmSource())
        cpm->browseMainFromIndex(0, 40);
    if (Page top = topViewController(); top && top->view())
        top->view()->hide();
    ZQLoaderView::showLoaderOnView(view());
}

// ---- the family's root

void ZQRhapsodyFamilyViewController::subscribeNotifications()
{
    const auto speaker = selectedSpeaker();
    // The form of arg() with two arguments fills both markers in one pass, so a "%2" inside a
    // speaker's name stays plain text.
    qm::log(speaker ? QStringLiteral("%1 (%2)").arg(speaker->name(), speaker->ipAddress()) : QStringLiteral("(null)"));
    ZQCPMServiceViewController::subscribeNotifications();
}

// ---- Rhapsody root

ZQRhapsodyViewController::ZQRhapsodyViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQRhapsodyFamilyViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQRhapsodyViewController"));
}

ZQRhapsodyViewController::~ZQRhapsodyViewController()
{
    // Done in this destructor because virtual calls still reach this class's overrides here; in a
    // base destructor they no longer would.
    unSubscribeNotifications();
    // A Qt parent widget deletes its children, so the view is detached to leave its lifetime to
    // the search stack. The member is read directly because searchVC() would build a stack just to
    // destroy it.
    if (m_searchVC && m_searchVC->view())
        m_searchVC->view()->setParent(nullptr);
}

// Starts from a default value, so a field not assigned here keeps its default. Ordinary lists use
// the radio-list names and searches the query-list names, which keeps the two kinds of answer
// apart.
ZQCPMServiceViewController::ServiceNotifications ZQRhapsodyViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMRhapsodyPresetListErrorNotification;
    names.list = kCPMRhapsodyRadioListNotification;
    names.listError = kCPMRhapsodyRadioListErrorNotification;
    names.searchList = kCPMRhapsodyQueryListNotification;
    names.searchListError = kCPMRhapsodyQueryListErrorNotification;
    names.savePreset = kCPMRhapsodySavePresetNotification;
    names.savePresetError = kCPMRhapsodySavePresetErrorNotification;
    return names;
}

QString ZQRhapsodyViewController::serviceIdentifier() const
{
    return ZQSourceIDRhapsody;
}

QString ZQRhapsodyViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQRhapsodyRegisterSpeakerController");
}

std::shared_ptr<ZQRhapsodyNewStackedViewController> ZQRhapsodyViewController::newVC()
{
    return tabStackMadeOnce(m_newVC);
}

std::shared_ptr<ZQRhapsodyPopularStackedViewController> ZQRhapsodyViewController::popularVC()
{
    return tabStackMadeOnce(m_popularVC);
}

std::shared_ptr<ZQRhapsodyPlaylistsStackedViewController> ZQRhapsodyViewController::playlistsVC()
{
    return tabStackMadeOnce(m_playlistsVC);
}

std::shared_ptr<ZQRhapsodyGenresStackedViewController> ZQRhapsodyViewController::genresVC()
{
    return tabStackMadeOnce(m_genresVC);
}

// Goes through a different helper from the four tab getters, as this stack is not part of
// makeTabStacks().
std::shared_ptr<ZQRhapsodySearchStackedViewController> ZQRhapsodyViewController::searchVC()
{
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQRhapsodyViewController::makeTabStacks()
{
    // The order is tied to subMenuForTab() and presetsTabIndex(): Playlists at index 2 maps to
    // sub-menu 3, and New must stay at index 0 for the presets. Moving an entry means changing
    // those too.
    return {newVC(), popularVC(), playlistsVC(), genresVC()};
}
