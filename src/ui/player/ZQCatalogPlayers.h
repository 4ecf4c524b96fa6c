#pragma once
// The players of the catalogue services, whose tracks the speaker plays on demand: 7digital,
// JUKE, Qobuz, Tidal, Deezer and Amazon. Each is the service-player base (own source, transport
// as content-provider commands, repeat and shuffle shown at once) plus its more menu:
// - 7digital: add to playlists (its chooser, which also creates playlists); repeat hidden at load;
// - JUKE: the My Music toggle, whose title follows the selected speaker's answers ("1" only), and
//   add to My Playlists (its chooser); no repeat of its own;
// - Qobuz: track, artist and album favourite toggles ("1", "3", "4") and more information;
// - Tidal: the favourite toggle and track radio; more enabled at load;
// - Deezer: the favourite toggle;
// - Amazon: no menu (more disabled), white texts, and its own images in the now-playing layout.
// JUKE, Qobuz, Tidal and Deezer show the item's flags on every item (their clock restarts then).

#include "ui/player/ZQServicePlayerViewController.h"
#include "ui/shell/ZQShellComponents.h"

#include <QList>

#include <memory>
#include <vector>

class QPushButton;
class ZQServicePlaylistChooser;

class ZQ7DigitalPlayerViewController : public ZQServicePlayerViewController, public ZQ7DigitalPlaylistChooserRole
{
    Q_OBJECT
public:
    ZQ7DigitalPlayerViewController();
    ~ZQ7DigitalPlayerViewController() override;

    // The more-menu action: the chooser for the playing track.
    void addtoplaylists();
    // ZQ7DigitalPlaylistChooserRole
    void performAddToPlaylist(bool fromMoreMenu, const QList<std::shared_ptr<ZQMusicItem>> &items) override;

    ZQServicePlaylistChooser *chooser() const { return m_chooser; }
    QPushButton *addtoplaylistsBtn() const { return m_addtoplaylistsBtn; }

protected:
    void loadView() override;

private:
    ZQServicePlaylistChooser *m_chooser = nullptr;
    QPushButton *m_addtoplaylistsBtn = nullptr;
};

class ZQJukePlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQJukePlayerViewController();
    ~ZQJukePlayerViewController() override;

    void addtomymusic();
    void addtomyplaylist();
    // An add or removal answer of the selected speaker.
    void addedtomymusicNotification(const QVariantMap &info);
    void showToastPopupForaddtomymusicButton();
    void showToastPopupForremovefrommymusicButton();

    ZQServicePlaylistChooser *chooser() const { return m_chooser; }
    QPushButton *addtomymusicBtn() const { return m_addtomymusic; }
    QPushButton *addtomyplaylistBtn() const { return m_addtomyplaylist; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    ZQServicePlaylistChooser *m_chooser = nullptr;
    QPushButton *m_addtomymusic = nullptr;
    QPushButton *m_addtomyplaylist = nullptr;
    std::vector<qm::ObserverToken> m_jukeTokens;
};

class ZQQobuzPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQQobuzPlayerViewController();

    void addtracktofavourite();
    void addartisttofavourite();
    void addalbumtofavourite();
    void moreinfo();

    QPushButton *addtracktofavouriteBtn() const { return m_track; }
    QPushButton *addartisttofavouriteBtn() const { return m_artist; }
    QPushButton *addalbumtofavouriteBtn() const { return m_album; }
    QPushButton *moreinfoBtn() const { return m_moreinfo; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    // Sends the add or removal of one kind ("1" track, "3" artist, "4" album) for the button's state.
    void favourite(QPushButton *button, const QString &kind, const QString &onKey, const QString &offKey);

    QPushButton *m_track = nullptr;
    QPushButton *m_artist = nullptr;
    QPushButton *m_album = nullptr;
    QPushButton *m_moreinfo = nullptr;
};

class ZQTidalPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQTidalPlayerViewController();

    void addtofavouritesBtn();
    void trackradioBtn();

    QPushButton *addtofavourites() const { return m_addtofavourites; }
    QPushButton *trackradio() const { return m_trackradio; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    QPushButton *m_addtofavourites = nullptr;
    QPushButton *m_trackradio = nullptr;
};

class ZQDeezerPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQDeezerPlayerViewController();

    void addtofavouritesBtn();
    QPushButton *addtofavourites() const { return m_addtofavouritesBtn; }

protected:
    void loadView() override;
    void showItemFlags(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    QPushButton *m_addtofavouritesBtn = nullptr;
};

class ZQAmazonPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQAmazonPlayerViewController();

    void setPlayPauseBtnImageForState(int state) override;
    void updateRepeatButtonForMode(int mode) override;
    void updateShuffleButtonForMode(int mode) override;
    // Every image the player names (its mode-1 set).
    static QStringList imageNames();

protected:
    void loadView() override;
};
