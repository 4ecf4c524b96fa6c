#pragma once
// The 7digital track table: the track table with the album header and two actions on the checked
// tracks, only one of which ever shows: Add to playlist (the playlist chooser of a 7digital player
// made by class name) or, while the tracks are those of one of the user's playlists (the 7digital
// source's parent category is "Playlists"), Delete, which removes them from it after a
// confirmation. The button is decided whenever a list arrives or the checks change; with nothing
// checked neither shows. A small cover (under 29 points both ways) is shown at its pixel size.
// Main thread only.

#include "ui/platform/ModalRunner.h"
#include "ui/services/tracks/ZQCPMTracksItemViewController.h"
#include "ui/shell/ZQShellComponents.h"

#include <memory>

class QPushButton;
class ZQMiniPopupController;
class ZQ7digitalCPMSource;

inline constexpr char kZQ7DigitalArtTrackArtistItemViewControllerNibName[] = "ZQ7DigitalArtTrackArtistItemViewController";

class ZQ7DigitalTracksItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQ7DigitalTracksItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    // Closes a confirmation still open and lets the player go.
    ~ZQ7DigitalTracksItemViewController() override;

    bool hasAlbumHeader() const override { return true; }

    // The selected speaker's 7digital source.
    static std::shared_ptr<ZQ7digitalCPMSource> currentSource();
    // Whether the list shown is one of the user's playlists.
    static bool isPlaylistMode();
    // Shows the button of the mode unless `hide`; the other one is always hidden.
    void checkPlaylistAndDeleteButtonVisibility(bool hide);

    // Hands the checked tracks to a new 7digital player's playlist chooser; nothing when none is checked.
    void addToPlaylist();
    void deleteButtonClicked();
    void drawDeleteMiniPopup(QWidget *upper, QWidget *lower, const QString &title);
    void deletePlaylistYesClicked();
    void deletePlaylistNoClicked();

    // Where the player class is looked up; null: the stack's, else the application's.
    void setClassRegistry(const ZQShellClassRegistry *registry) { m_classes = registry; }
    ZQShellComponent *sevenDigitalPlayer() const { return m_sevenDigitalPlayer.get(); }

    QPushButton *addToPlaylistButton() const { return m_addToPlaylistButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *deletePlaylistYesButton() const { return m_deletePlaylistYesButton; }
    QPushButton *deletePlaylistNoButton() const { return m_deletePlaylistNoButton; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }

    QImage storedCover(const QImage &image) const override;

protected:
    QWidget *makeActionBar() override;
    void checksDidChange() override;

private:
    const ZQShellClassRegistry &playerRegistry() const;
    void closeDeletePopup();

    const ZQShellClassRegistry *m_classes = nullptr;
    QPointer<QPushButton> m_addToPlaylistButton;
    QPointer<QPushButton> m_deleteButton;
    QPointer<QWidget> m_deletePlaylistUpperView;
    QPointer<QWidget> m_deletePlaylistDownView;
    QPointer<QLabel> m_deleteConfirmationText;
    QPointer<QPushButton> m_deletePlaylistYesButton;
    QPointer<QPushButton> m_deletePlaylistNoButton;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    std::unique_ptr<ZQShellComponent> m_sevenDigitalPlayer;
};
