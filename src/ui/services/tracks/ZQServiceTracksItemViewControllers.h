#pragma once
// The services' own track tables: each is the track table of ZQCPMTracksItemViewController with
// the album header, made by class name by its service's stacks (the interface file set before the
// view loads), and differs only in its menu key and in the columns it serves. The Qobuz table adds
// a third header label (the header item's track-number text) and the "Playtime" column.
// Main thread only.

#include "ui/services/tracks/ZQCPMTracksItemViewController.h"

class QPushButton;

#define QM_SERVICE_TRACKS_PAGE(Class, key, adult, artInText)                                                     \
    class Class : public ZQCPMTracksItemViewController                                                          \
    {                                                                                                          \
    public:                                                                                                    \
        explicit Class(const QString &nibName = QString(), QObject *parent = nullptr)                          \
            : ZQCPMTracksItemViewController(nibName, parent)                                                   \
        {                                                                                                      \
            setClassName(QStringLiteral(#Class));                                                              \
        }                                                                                                      \
        bool hasAlbumHeader() const override { return true; }                                                  \
        QString menuKey() const override { return QStringLiteral(key); }                                       \
        bool servesAdultMarker() const override { return adult; }                                              \
        bool showsArtInTextCells() const override { return artInText; }                                        \
    };

QM_SERVICE_TRACKS_PAGE(ZQDeezerTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQMelOnTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQMurfieTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQRhapsodyTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQiHeartRadioTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQWispMusicTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQAmazonTracksItemViewController, "Play song", false, false)
QM_SERVICE_TRACKS_PAGE(ZQTidalTracksItemViewController, "재생", true, false)
QM_SERVICE_TRACKS_PAGE(ZQBugsMusicTracksItemViewController, "재생", true, false)
QM_SERVICE_TRACKS_PAGE(ZQSiriusXMTracksItemViewController, "재생", true, false)
QM_SERVICE_TRACKS_PAGE(ZQNapsterTracksItemViewController, "Play song", false, true)
#undef QM_SERVICE_TRACKS_PAGE

class ZQQobuzTracksItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQQobuzTracksItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    bool hasAlbumHeader() const override { return true; }
    // Adds "Playtime": the length in seconds as m:ss, never highlighted.
    std::optional<QString> textForColumn(const QString &identifier, const ZQMusicItem &item,
                                         bool *highlighted) const override;
};

// The JUKE track table: "Play" in the context menu, and the two JUKE actions on the selected
// row's track (neither command names it: they act on the playing track and the user's playlists).
class ZQJUKETracksItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQJUKETracksItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    bool hasAlbumHeader() const override { return true; }
    QString menuKey() const override { return QStringLiteral("Play"); }
    // With a music item in the selected row: "CPMFavoriteAdded".
    void addToMyMusic();
    // With a music item in the selected row: "CPMGetMyPlaylists" "0" "30".
    void AddToMyPlaylists();
    QPushButton *addToMyMusicButton() const { return m_addToMyMusic; }
    QPushButton *addToMyPlaylistsButton() const { return m_addToMyPlaylists; }

protected:
    QWidget *makeActionBar() override;

private:
    bool selectedRowHasMusicItem() const;

    QPointer<QPushButton> m_addToMyMusic;
    QPointer<QPushButton> m_addToMyPlaylists;
};

inline constexpr char kZQJUKETracksItemViewControllerNibName[] = "ZQJUKETracksItemViewController";
inline constexpr char kZQJUKEArtTrackArtistItemViewControllerNibName[] = "ZQJUKEArtTrackArtistItemViewController";

// The interface files the stacks name (each constant holds its file's name).
inline constexpr char kZQDeezerArtTrackArtistItemViewControllerNibName[] = "ZQDeezerArtTrackArtistItemViewController";
inline constexpr char kZQTidalArtTrackArtistItemViewControllerNibName[] = "ZQTidalArtTrackArtistItemViewController";
inline constexpr char kZQBugsMusicArtTrackArtistItemViewControllerNibName[] = "ZQBugsMusicArtTrackArtistItemViewController";
inline constexpr char kZQNapsterArtTrackArtistItemViewControllerNibName[] = "ZQNapsterArtTrackArtistItemViewController";
inline constexpr char kZQRhapsodyArtTrackArtistItemViewControllerNibName[] = "ZQRhapsodyArtTrackArtistItemViewController";
inline constexpr char kZQMurfieArtTrackArtistItemViewControllerNibName[] = "ZQMurfieArtTrackArtistItemViewController";
inline constexpr char kZQiHeartRadioArtTrackArtistItemViewControllerNibName[] = "ZQiHeartRadioArtTrackArtistItemViewController";
inline constexpr char kZQWispMusicArtTrackArtistItemViewControllerNibName[] = "ZQWispMusicArtTrackArtistItemViewController";
inline constexpr char kRhapsodyArtistTracksItemViewControllerNibName[] = "ZQRhapsodyArtistTracksItemViewController";
inline constexpr char kZQMelOnNoArtTrackArtistItemViewControllerNibName[] = "ZQMelOnNoArtTrackArtistItemViewController";
inline constexpr char kZQQobuzTracksArtistItemViewControllerNibName[] = "ZQQobuzTracksArtistItemViewController";
inline constexpr char kZQQobuzTracksTimeItemViewControllerNibName[] = "ZQQobuzTracksTimeItemViewController";
inline constexpr char kZQQobuzArtTrackArtistItemViewControllerNibName[] = "ZQQobuzArtTrackArtistItemViewController";
