#pragma once
// The Amazon browser: five tabs, Playlists, Artists, Albums, Songs and Genres, matched to the
// speaker's sub-menus by name both ways (each stack's identificator): a list or a search result
// lands in the tab named as the source's current sub-menu, and picking a tab selects the sub-menu
// of its name, 40 items from the start (a name the speaker does not offer sends nothing and shows
// no overlay). The order of the speaker's sub-menus and their ids do not matter.
//
// Signed in, opening asks for the sub-menus only; the first 40 items of the current list are asked
// once the selected speaker's sub-menu answer has come. Signed out, the device-link screen (or the
// sign-in cover) fills the root on the next turn of the main queue, unless the root has gone or the
// source was signed in by then. Sign-in, sign-out and service-information answers naming Amazon run
// the gate again. A list error with a message toasts it; a sub-menu error and an empty error
// message leave the overlay to its watchdog.
//
// Albums, Artists and Songs search in their category ("album", "artist", "track") while their
// root list is on top: the field is disabled under the stack's overlay until the answer (the
// overlay's watchdog enables it again); no results put the no-results page over the tab, its
// message filled from its template with the search text (plain text) and a button that opens
// Amazon Music's home page; cancel asks for the tab's sub-menu again and clears the search. The
// play buttons are hidden on the Albums and Artists root lists and offered, with a song ticked,
// in a pushed song table and on the Songs tab.
//
// ZQAmazonNoMusicViewController, the empty-library page with a button to the cloud player, is
// built and shown by nothing. Both web addresses are settings. Main thread only.

#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQCPMStackedViewController.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDefaultButton.h"

#include <QLabel>
#include <QPointer>

#include <functional>

class QLineEdit;

// The two landing pages' shared look: grey 0.2 behind, a button on "amazon_btn_nor" (pressed
// "amazon_btn_sel"), stretched with caps of 2, its title white at 0.6.
class ZQAmazonLandingPage : public ZQShellComponent
{
    Q_OBJECT
public:
    static constexpr int kButtonCap = 2;

    ZQUserInteractionDisabledView *backView() const { return m_backView; }

protected:
    ZQAmazonLandingPage(const QString &className, QObject *parent);
    // Builds the page once: a centred message over a button titled by `buttonKey` that runs `action`.
    void buildPage(const QString &buttonKey, std::function<void()> action);
    QLabel *messageLabel() const { return m_message; }
    ZQDefaultButton *button() const { return m_button; }

private:
    QPointer<ZQUserInteractionDisabledView> m_backView;
    QPointer<QLabel> m_message;
    QPointer<ZQDefaultButton> m_button;
};

class ZQAmazonSearchResultsViewController : public ZQAmazonLandingPage
{
    Q_OBJECT
public:
    // The message's template; "%@" stands for the search text.
    static constexpr const char *kMessageKey =
        QT_TRID_NOOP("No music in your library matches %@. Search for it on Amazon Music.");

    explicit ZQAmazonSearchResultsViewController(QObject *parent = nullptr);

    QLabel *searchResultsText() const { return messageLabel(); }
    ZQDefaultButton *searchAmazonMusicBtn() const { return button(); }
    // The template with every "%@" replaced by `text` as it stands, in one pass.
    void showMessageForSearchText(const QString &text);
    void searchAmazonMusic();
};

class ZQAmazonNoMusicViewController : public ZQAmazonLandingPage
{
    Q_OBJECT
public:
    explicit ZQAmazonNoMusicViewController(QObject *parent = nullptr);

    ZQDefaultButton *shopAmazonMusicBtn() const { return button(); }
    void shopAmazonMusic();
};

// The name a tab is matched by.
class ZQAmazonIdentified
{
public:
    virtual ~ZQAmazonIdentified() = default;
    virtual QString identificator() const = 0;
};

// An Amazon tab: its root page made at creation; "Play" plays the ticked songs of a song table.
class ZQAmazonTabStackedViewController : public ZQCPMStackedViewController,
                                         public ZQCPMStackeViewControllerProtocol,
                                         public ZQAmazonIdentified
{
    Q_OBJECT
public:
    ZQAmazonTabStackedViewController(const QString &className, const QString &titleKey, const QString &identificator,
                                     QObject *parent = nullptr);
    QString identificator() const override { return m_identificator; }
    // The page for an opened entry: a song table from `nibName` whatever the entry.
    std::shared_ptr<ZQCPMItemViewController> subControllerForCategoryName(const QString &name) override;

protected:
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
    // The interface file of the song table an opened entry shows; empty: the stack opens nothing.
    QString m_subListNibName;

private:
    QString m_identificator;
};

class ZQAmazonPlaylistsStackedViewController : public ZQAmazonTabStackedViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonPlaylistsStackedViewController(QObject *parent = nullptr);
};

class ZQAmazonGenresStackedViewController : public ZQAmazonTabStackedViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonGenresStackedViewController(QObject *parent = nullptr);
};

// The three searching tabs.
class ZQAmazonBaseStackedViewController : public ZQAmazonTabStackedViewController
{
    Q_OBJECT
public:
    ZQAmazonBaseStackedViewController(const QString &className, const QString &titleKey, const QString &identificator,
                                      QObject *parent = nullptr);
    ~ZQAmazonBaseStackedViewController() override;

    // The search category; none here.
    virtual QString categoryName() const { return {}; }
    // The no-results page, made on first read.
    ZQAmazonSearchResultsViewController *searchResultsVC();
    bool hasSearchResultsVC() const { return bool(m_searchResultsVC); }
    QLineEdit *searchField();

    QWidget *responderView() const override;
    bool shouldShowSearchControls() override;
    unsigned playControlButtonsState() override;
    void didSearchWithText(const QString &text) override;
    void didCancelSearch() override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void noSearchResults();
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void didSelectItemViewController() override;

protected:
    ZQControlPanelViewController::Buttons controlPanelButtons() const override;
    // Whether the tab's own root list is on top.
    bool rootListOnTop() const;

private:
    void dropSearchResults();

    std::unique_ptr<ZQAmazonSearchResultsViewController> m_searchResultsVC;
};

class ZQAmazonAlbumsStackedViewController : public ZQAmazonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonAlbumsStackedViewController(QObject *parent = nullptr);
    QString categoryName() const override { return QStringLiteral("album"); }
};

class ZQAmazonArtistsStackedViewController : public ZQAmazonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonArtistsStackedViewController(QObject *parent = nullptr);
    QString categoryName() const override { return QStringLiteral("artist"); }
};

// Its root page is the song table; it opens nothing (no stack delegate).
class ZQAmazonSongsStackedViewController : public ZQAmazonBaseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonSongsStackedViewController(QObject *parent = nullptr);
    QString categoryName() const override { return QStringLiteral("track"); }
    unsigned playControlButtonsState() override;
};

class ZQAmazonViewController : public ZQCPMServiceViewController
{
    Q_OBJECT
public:
    explicit ZQAmazonViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQAmazonViewController() override;

    ServiceNotifications serviceNotifications() const override;
    QString serviceIdentifier() const override;
    // Playlists, Artists, Albums, Songs, Genres (made in the order Playlists, Albums, Artists,
    // Songs, Genres when the root is).
    QList<Page> makeTabStacks() override;
    QString registerSpeakerControllerClass() const override;

    std::shared_ptr<ZQAmazonPlaylistsStackedViewController> amazonPlaylistStackedViewController() const { return m_playlists; }
    std::shared_ptr<ZQAmazonAlbumsStackedViewController> amazonAlbumsStackedViewController() const { return m_albums; }
    std::shared_ptr<ZQAmazonArtistsStackedViewController> amazonArtistsStackedViewController() const { return m_artists; }
    std::shared_ptr<ZQAmazonSongsStackedViewController> amazonSongsStackedViewController() const { return m_songs; }
    std::shared_ptr<ZQAmazonGenresStackedViewController> amazonGenresStackedViewController() const { return m_genres; }

    void subscribeNotifications() override;
    void update() override;
    void signStatusChanged(const qm::Notification &notification) override;
    void amazonDidSignStatusChanged(const qm::Notification &notification) { signStatusChanged(notification); }
    void didReceiveSubMenu(const qm::Notification &notification);
    // The list or search answer to the tab of the current sub-menu's name.
    void reloadContent(const qm::Notification &notification) override;
    void didReceiveMusicList(const qm::Notification &notification) { reloadContent(notification); }
    void reloadContentError(const qm::Notification &notification) override;
    void radioListError(const qm::Notification &notification) { reloadContentError(notification); }
    void noSearchResultsFound();
    using ZQCPMServiceViewController::tabBarController;
    void tabBarController(ZQTabBarController *controller, QWidget *selected) override;

    // The tab position of the first stack whose identificator is `name`; -1 for none.
    int stackedControllerIndexWithIdenificator(const QString &name);

private:
    std::shared_ptr<ZQAmazonPlaylistsStackedViewController> m_playlists;
    std::shared_ptr<ZQAmazonAlbumsStackedViewController> m_albums;
    std::shared_ptr<ZQAmazonArtistsStackedViewController> m_artists;
    std::shared_ptr<ZQAmazonSongsStackedViewController> m_songs;
    std::shared_ptr<ZQAmazonGenresStackedViewController> m_genres;
};
