/*
 * Supplies the Napster pages, notification names and stacks to the browser rules inherited from
 * the Rhapsody family. The family's stack code obtains its pages through makeCategoriesPage and
 * makeBasePage, overridden here to return the Napster kinds. Each accessor makes its stack on
 * first use and keeps it in a member; makeTabStacks calls four of them to fill the tabs, while the
 * search stack stays apart and has its view detached when the browser is destroyed.
 */
#include "ui/services/ZQNapsterViewController.h"

#include "model/ZQRequestConstants.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQRhapsodyBaseItemViewController.h"

// ---- tab stacks

std::shared_ptr<ZQCPMItemViewController> ZQNapsterStackedViewController::makeCategoriesPage(const QString &nibName) const
{
    return std::make_shared<ZQNapsterCategoriesItemViewController>(nibName);
}

std::shared_ptr<ZQCPMItemViewController> ZQNapsterStackedViewController::makeBasePage(const QString &nibName) const
{
    return std::make_shared<ZQNapsterBaseItemViewController>(nibName);
}

ZQNapsterNewStackedViewController::ZQNapsterNewStackedViewController(QObject *parent)
    : ZQNapsterStackedViewController(QStringLiteral("ZQNapsterNewStackedViewController"), QStringLiteral("New"), parent)
{
    // New gets its first page here, a category page. The call works in this constructor because
    // the Napster base is already complete; made from the family's own constructor, it would not
    // reach the Napster override.
    m_initialRootPage = makeCategoriesPage(QString(kZQContentTableView));
}

// ---- search stack

ZQNapsterSearchStackedViewController::ZQNapsterSearchStackedViewController(QObject *parent)
    : ZQServiceSearchStackedViewController(QStringLiteral("ZQNapsterSearchStackedViewController"),
                                           QStringLiteral("Search stations, shows, songs, artists"), parent)
{
}

std::shared_ptr<ZQCPMItemViewController> ZQNapsterSearchStackedViewController::makeResultsPage(const QString &nibName)
{
    return std::make_shared<ZQNapsterSearchItemViewController>(nibName);
}

// ---- root

ZQNapsterViewController::ZQNapsterViewController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQRhapsodyFamilyViewController(classes, parent)
{
    setClassName(QStringLiteral("ZQNapsterViewController"));
}

ZQNapsterViewController::~ZQNapsterViewController()
{
    unSubscribeNotifications();
    // Tests the member rather than calling searchVC(), which would build a stack only to tear it
    // down. A Qt parent deletes its child widgets, so the view is taken out of its parent and is
    // not deleted along with it.
    if (m_searchVC && m_searchVC->view())
        m_searchVC->view()->setParent(nullptr);
}

ZQCPMServiceViewController::ServiceNotifications ZQNapsterViewController::serviceNotifications() const
{
    ServiceNotifications names;
    names.presetListError = kCPMNapsterPresetListErrorNotification;
    names.list = kCPMNapsterRadioListNotification;
    names.listError = kCPMNapsterRadioListErrorNotification;
    names.searchList = kCPMNapsterQueryListNotification;
    names.searchListError = kCPMNapsterQueryListErrorNotification;
    names.savePreset = kCPMNapsterSavePresetNotification;
    names.savePresetError = kCPMNapsterSavePresetErrorNotification;
    return names;
}

QString ZQNapsterViewController::serviceIdentifier() const
{
    return ZQSourceIDNapster;
}

QString ZQNapsterViewController::registerSpeakerControllerClass() const
{
    return QStringLiteral("ZQNapsterRegisterSpeakerController");
}

std::shared_ptr<ZQNapsterNewStackedViewController> ZQNapsterViewController::newVC()
{
    return tabStackMadeOnce(m_newVC);
}

std::shared_ptr<ZQNapsterPopularStackedViewController> ZQNapsterViewController::popularVC()
{
    return tabStackMadeOnce(m_popularVC);
}

std::shared_ptr<ZQNapsterPlaylistsStackedViewController> ZQNapsterViewController::playlistsVC()
{
    return tabStackMadeOnce(m_playlistsVC);
}

std::shared_ptr<ZQNapsterGenresStackedViewController> ZQNapsterViewController::genresVC()
{
    return tabStackMadeOnce(m_genresVC);
}

std::shared_ptr<ZQNapsterSearchStackedViewController> ZQNapsterViewController::searchVC()
{
    // Uses the helper for owned stacks, unlike the four accessors above, because this stack is not
    // among the tabs.
    return ownedStackMadeOnce(m_searchVC);
}

QList<ZQCPMServiceViewController::Page> ZQNapsterViewController::makeTabStacks()
{
    // The order sets the tab positions: New 0, Popular 1, Playlists 2, Genres 3.
    return {newVC(), popularVC(), playlistsVC(), genresVC()};
}
