#pragma once
// The Napster browser, the twin of the Rhapsody browser (ZQRhapsodyViewController.h): the same
// four tabs (New, Popular, Playlists, Genres), rules and search stack, with the Napster pages and
// notifications and the source identifier "3". A track list opened from New uses the track table's
// interface file "ZQNapsterNewArtTrackArtistItemViewController", from the other tabs
// "ZQNapsterArtTrackArtistItemViewController". Main thread only.

#include "ui/services/ZQRhapsodyViewController.h"

class ZQNapsterStackedViewController : public ZQRhapsodyFamilyStackedViewController
{
    Q_OBJECT
public:
    using ZQRhapsodyFamilyStackedViewController::ZQRhapsodyFamilyStackedViewController;
    std::shared_ptr<ZQCPMItemViewController> makeCategoriesPage(const QString &nibName) const override;
    std::shared_ptr<ZQCPMItemViewController> makeBasePage(const QString &nibName) const override;
    QString tracksClass() const override { return QStringLiteral("ZQNapsterTracksItemViewController"); }
    QString tracksNib() const override { return QStringLiteral("ZQNapsterArtTrackArtistItemViewController"); }
};

class ZQNapsterNewStackedViewController : public ZQNapsterStackedViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterNewStackedViewController(QObject *parent = nullptr);
    QString tracksNib() const override { return QStringLiteral("ZQNapsterNewArtTrackArtistItemViewController"); }
};

#define QM_NAPSTER_STACK(Class, title)                                                              \
    class Class : public ZQNapsterStackedViewController                                             \
    {                                                                                               \
    public:                                                                                         \
        explicit Class(QObject *parent = nullptr)                                                   \
            : ZQNapsterStackedViewController(QStringLiteral(#Class), QStringLiteral(title), parent) \
        {                                                                                           \
        }                                                                                           \
    };

QM_NAPSTER_STACK(ZQNapsterPopularStackedViewController, "Popular")
QM_NAPSTER_STACK(ZQNapsterPlaylistsStackedViewController, "Playlists")
QM_NAPSTER_STACK(ZQNapsterGenresStackedViewController, "Genres")
#undef QM_NAPSTER_STACK

// The Napster search stack ("Search stations, shows, songs, artists"), its pages Napster search pages.
class ZQNapsterSearchStackedViewController : public ZQServiceSearchStackedViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterSearchStackedViewController(QObject *parent = nullptr);

protected:
    std::shared_ptr<ZQCPMItemViewController> makeResultsPage(const QString &nibName) override;
};

class ZQNapsterViewController : public ZQRhapsodyFamilyViewController
{
    Q_OBJECT
public:
    explicit ZQNapsterViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQNapsterViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    QList<Page> makeTabStacks() override;
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQNapsterNewStackedViewController> newVC();
    std::shared_ptr<ZQNapsterPopularStackedViewController> popularVC();
    std::shared_ptr<ZQNapsterPlaylistsStackedViewController> playlistsVC();
    std::shared_ptr<ZQNapsterGenresStackedViewController> genresVC();
    // Made on first read, with the root as parent; no tab holds it.
    std::shared_ptr<ZQNapsterSearchStackedViewController> searchVC();

private:
    std::shared_ptr<ZQNapsterNewStackedViewController> m_newVC;
    std::shared_ptr<ZQNapsterPopularStackedViewController> m_popularVC;
    std::shared_ptr<ZQNapsterPlaylistsStackedViewController> m_playlistsVC;
    std::shared_ptr<ZQNapsterGenresStackedViewController> m_genresVC;
    std::shared_ptr<ZQNapsterSearchStackedViewController> m_searchVC;
};
