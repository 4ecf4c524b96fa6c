#pragma once
// The root of the browser of this computer's library: a tab bar of the seven library stacks
// (Songs, Albums, Artists, Genres, Folders, Playlists, Favourites), made by class name through
// the shell's registry (a stack nobody registered yet is left out), Songs first and focused. It
// also makes the two two-key stacks and keeps them without a tab (their views load only when
// something shows them). When the media server has refreshed its contents, or has started or
// stopped, only the shown tab reloads; the others reload when next selected. It stands as the media-server manager's loader delegate, which shows nothing.
// Main thread only.

#include "ui/services/ZQServiceViewController.h"

#include <QStringList>

class ZQMyMacViewController : public ZQServiceViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQMyMacViewController() override;

    // The stacks' class names in tab order.
    static QStringList tabStackClassNames();

    QString defaultNibName() const override { return QStringLiteral("ZQMyMacViewController"); }
    // The tab stacks that could be made, in tab order.
    QList<ZQStackedViewController::Page> viewControllers() const { return m_stacks; }
    ZQStackedViewController::Page songsVC() const { return m_songsVC; }
    // The two two-key stacks (artist and year, genre and year): made and kept, given no tab.
    ZQStackedViewController::Page artistYearsVC() const { return m_artistYearsVC; }
    ZQStackedViewController::Page genresYearsVC() const { return m_genresYearsVC; }

    using ZQServiceViewController::tabBarController;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;
    void subscribeNotifications() override;
    void unSubscribeNotifications() override;
    // The shown tab's stack reloads.
    void needsUpdateContent();
    void serviceWillLoad() override {}
    void serviceDidLoad() override {}

protected:
    void awakeFromNib() override;

private:
    void viewControllerInitialization();
    void didSelectStack(ZQItemViewController *stack);

    class LoaderDelegate;
    std::shared_ptr<LoaderDelegate> m_loaderDelegate;
    QList<ZQStackedViewController::Page> m_stacks;
    ZQStackedViewController::Page m_songsVC;
    ZQStackedViewController::Page m_artistYearsVC;
    ZQStackedViewController::Page m_genresYearsVC;
    qm::ObserverToken m_refreshToken;
    qm::ObserverToken m_statusToken;
};
