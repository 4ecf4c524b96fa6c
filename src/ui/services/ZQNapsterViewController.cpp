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

namespace {
template<class T>
std::shared_ptr<T> &napsterStackMadeOnce(std::shared_ptr<T> &stack)
{
    if (!stack)
        stack = std::make_shared<T>();
    return stack;
}
} // namespace

std::shared_ptr<ZQNapsterNewStackedViewController> ZQNapsterViewController::newVC()
{
    return napsterStackMadeOnce(m_newVC);
}

std::shared_ptr<ZQNapsterPopularStackedViewController> ZQNapsterViewController::popularVC()
{
    return napsterStackMadeOnce(m_popularVC);
}

std::shared_ptr<ZQNapsterPlaylistsStackedViewController> ZQNapsterViewController::playlistsVC()
{
    return napsterStackMadeOnce(m_playlistsVC);
}

std::shared_ptr<ZQNapsterGenresStackedViewController> ZQNapsterViewController::genresVC()
{
    return napsterStackMadeOnce(m_genresVC);
}

std::shared_ptr<ZQNapsterSearchStackedViewController> ZQNapsterViewController::searchVC()
{
    if (!m_searchVC) {
        m_searchVC = std::make_shared<ZQNapsterSearchStackedViewController>();
        m_searchVC->setParentViewController(this);
        m_searchVC->setClassRegistry(&m_classes);
    }
    return m_searchVC;
}

QList<ZQCPMServiceViewController::Page> ZQNapsterViewController::makeTabStacks()
{
    return {newVC(), popularVC(), playlistsVC(), genresVC()};
}
