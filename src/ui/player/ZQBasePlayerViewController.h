#pragma once
// The base of every now-playing view (player): artwork, service icon and name, the scrolling
// source, title and artist lines, the play/pause button with its busy indicator, and the volume
// slider and mute button of the selected speaker or group. It shows one music item and sends
// volume and mute changes at most once per half second through its delegate (the players
// manager); it never observes the model itself: the manager feeds it.
//
// Made by the players manager through the shell's class registry; setup() builds the view (the
// interface is built in code, its outlets named as objectName), then the manager sets the mode,
// the delegate and the volume range. Subclasses override the hooks below; every hook that is a
// no-op here is there to be replaced ("if it responds" in the manager's terms).
//
// Pending volume and mute sends hold the player weakly: cleanUp() sends what is pending at once,
// and a player destroyed with sends pending drops them. Main thread only.

#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQTrackedButton.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class ZQAlbumArtView;
class ZQBlurredView;
class ZQBasePlayerViewController;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class ZQMusicItem;
class ZQScrollingTextView;
class ZQSource;
class ZQSpeakerVolume;
class ZQThreePartImageView;
class ZQUserInteractionDisabledView;

// Keys of the repeat and shuffle update; the value is the mode as a number.
inline constexpr const char *kZQPlayerRepeatProperty = "ZQPlayerRepeatProperty";
inline constexpr const char *kZQPlayerShuffleProperty = "ZQPlayerShuffleProperty";

class ZQBasePlayerViewControllerDelegate
{
public:
    virtual ~ZQBasePlayerViewControllerDelegate() = default;
    virtual void updateSpeakerVolume(unsigned level) = 0;
    virtual void updateVolumeFromPlayer(ZQBasePlayerViewController *player) = 0;
    // Repeat and/or shuffle changed by the player.
    virtual void player(ZQBasePlayerViewController *player, const QVariantMap &properties) = 0;
};

// The player's root view; it takes drops only when given a handler (the default-family players).
class ZQPlayerRootView : public ZQCustomColorView
{
    Q_OBJECT
public:
    // Answers whether the drop was taken; `source` is the drag's source inside the process.
    using DropHandler = std::function<bool(const QMimeData *data, QObject *source)>;
    explicit ZQPlayerRootView(QWidget *parent = nullptr);
    void setDropHandler(DropHandler handler);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DropHandler m_dropHandler;
};

class ZQBasePlayerViewController : public ZQShellComponent, public ZQPlayerRole, public ZQTrackedButtonDelegate
{
    Q_OBJECT
public:
    static constexpr int kSendDelayMs = 500;
    // The player pane's height in the main window.
    static constexpr int kPlayerHeight = 96;
    // Play/pause image states.
    enum PlayImageState { PlayImage = 0, PauseImage = 1, StopImage = 2, PlayDisabled = 3 };

    ZQBasePlayerViewController();
    ~ZQBasePlayerViewController() override;

    // Builds the view once; called by the manager right after creation (and by tests).
    void setup();
    bool isSetUp() const { return m_setUp; }

    // ---- what the players manager calls
    // The closed registry the player opens its dialogs from (the manager's); the shell's by default.
    const ZQShellClassRegistry &classRegistry() const { return m_classes ? *m_classes : sharedShellClassRegistry(); }
    void setClassRegistry(const ZQShellClassRegistry *classes) { m_classes = classes; }
    int playerMode() const { return m_playerMode; }
    void setPlayerMode(int mode) { m_playerMode = mode; }
    ZQBasePlayerViewControllerDelegate *playerDelegate() const { return m_delegate; }
    void setPlayerDelegate(ZQBasePlayerViewControllerDelegate *delegate) { m_delegate = delegate; }
    ZQCustomSlider *volumeControl() const { return m_volumeControl; }
    // Range 0..maximum in steps of one level, so every level is reachable.
    void setVolumeMaximum(int maximum);
    // With a volume: the slider's value and maximum; with an item: setCurrentMusicItem.
    void updatePlayerVolume(const std::shared_ptr<ZQSpeakerVolume> &volume, const std::shared_ptr<ZQMusicItem> &item);
    // The mute button takes the boolean value of the text ("Yes"/"NO"); an empty text keeps it.
    void updatePlayerMuteStatus(const QString &mute, const std::shared_ptr<ZQMusicItem> &item);
    virtual void showLoaderOnPlayPauseBtn();
    virtual void hideLoaderOnPlayPauseBtn();
    // The event-swallowing view laid over the player while a request waits; made on first use.
    ZQUserInteractionDisabledView *blockViewOnPlayer();
    QRect blockViewFrame() const;
    void resizeBlockViewAndAddItAsSubview();
    // Takes the block view off the player (the manager does when an answer arrives).
    void removeBlockView();
    std::shared_ptr<ZQMusicItem> currentMusicItem() const { return m_currentMusicItem; }
    virtual void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item);

    // ---- optional hooks: no-ops here
    virtual void initialRequests() {}
    virtual void setCurrentSource(const std::shared_ptr<ZQSource> &) {}
    virtual bool respondsToUpdatePlaylist() const { return false; }
    virtual void updatePlaylist(const QList<std::shared_ptr<ZQMusicItem>> &, unsigned, unsigned) {}
    virtual bool respondsToSetCurrentPlaylistName() const { return false; }
    virtual void setCurrentPlaylistName(const QString &) {}
    virtual bool respondsToUpdatePlaytime() const { return false; }
    virtual void updatePlaytime(double) {}
    // Like and favourite toasts of the service players; answer true when handled.
    virtual bool showToastPopupForLikeButton() { return false; }
    virtual bool showToastPopupForremoveLikeButton() { return false; }
    virtual bool showToastPopupForFavouriteButton() { return false; }
    virtual bool showToastPopupForremoveFavouriteButton() { return false; }
    virtual void playlistBtnAction() {}
    virtual void playPauseBtnAction() {}
    virtual void closePopOver() {}

    // ZQPlayerRole
    void cleanUp() override;
    void hideMorePopupOnMouseClick() override { closePopOver(); }

    // ---- images and actions
    // The play/pause button's image for an image state (PlayImage "status_ic_play", PauseImage
    // "status_ic_pause", StopImage "status_ic_stop", each with its pressed image; PlayDisabled
    // disables the button). Called by updatePlayButtonForState for the item's status, at loading
    // with PlayImage and by the default player's clock at the end of a song. Players whose
    // transport shows other images replace it and call the base for the states they keep.
    virtual void setPlayPauseBtnImageForState(int state);
    virtual void updatePlayButtonForState(int status);
    // "icon_play_<name>" in mode 0, "icon_player_<name>" otherwise, the name lower-cased.
    QString imageNameForService(const QString &serviceName) const;
    void changeVolumeAction();
    void muteBtnAction();
    bool volumeSendPending() const { return m_volumeGeneration != 0; }
    bool muteSendPending() const { return m_muteGeneration != 0; }
    // The image name shown by an image outlet (property "imageName"), for tests and probes.
    static QString imageNameOf(const QWidget *view);

    // ---- outlets
    QLabel *playerImage() const { return m_playerImage; }
    // The blurred backdrop over the stretched artwork, under every control.
    ZQBlurredView *blurview() const { return m_blurview; }
    QLabel *serviceImage() const { return m_serviceImage; }
    QLabel *serviceTitle() const { return m_serviceTitle; }
    ZQAlbumArtView *albumThumbnail() const { return m_albumThumbnail; }
    ZQAlbumArtView *otherSourceThumbnail() const { return m_otherSourceThumbnail; }
    ZQScrollingTextView *sourcename() const { return m_sourcename; }
    ZQScrollingTextView *songsTitle() const { return m_songsTitle; }
    ZQScrollingTextView *artist() const { return m_artist; }
    ZQTrackedButton *muteBtn() const { return m_muteBtn; }
    QPushButton *playPauseBtn() const { return m_playPauseBtn; }
    ZQCustomColorView *progressPlaceholderView() const { return m_progressPlaceholderView; }
    ZQThreePartImageView *backgroundImageView() const { return m_backgroundImageView; }
    ZQThreePartImageView *volumeView() const { return m_volumeView; }

    // Shows a named image in an image outlet (kept as its "imageName" property).
    static void setImageNamed(QLabel *view, const QString &name, bool stretched = false);

protected:
    // Builds the widgets; subclasses add theirs after calling the base.
    virtual void buildView(QWidget *root);
    // After the widgets exist: the base's loading steps; subclasses extend.
    virtual void loadView();
    // Places the widgets for the root's size.
    virtual void layoutView(const QSize &size);
    bool eventFilter(QObject *watched, QEvent *event) override;

    ZQPlayerRootView *rootView() const { return static_cast<ZQPlayerRootView *>(view()); }

    QLabel *m_playerImage = nullptr;
    ZQBlurredView *m_blurview = nullptr;
    QLabel *m_serviceImage = nullptr;
    QLabel *m_serviceTitle = nullptr;
    ZQAlbumArtView *m_albumThumbnail = nullptr;
    ZQAlbumArtView *m_otherSourceThumbnail = nullptr;
    ZQScrollingTextView *m_sourcename = nullptr;
    ZQScrollingTextView *m_songsTitle = nullptr;
    ZQScrollingTextView *m_artist = nullptr;
    ZQTrackedButton *m_muteBtn = nullptr;
    ZQCustomSlider *m_volumeControl = nullptr;
    QPushButton *m_playPauseBtn = nullptr;
    ZQCustomColorView *m_progressPlaceholderView = nullptr;
    ZQThreePartImageView *m_backgroundImageView = nullptr;
    ZQThreePartImageView *m_foveateMiddleView = nullptr;
    // Behind the volume bar; drawn only in the vertical layouts (modes 1 and 3).
    ZQThreePartImageView *m_volumeView = nullptr;
    QWidget *m_trackedVolumeView = nullptr;
    std::shared_ptr<ZQMusicItem> m_currentMusicItem;

private:
    void sendVolume();
    void sendMute();
    void requestArtwork(const std::shared_ptr<ZQMusicItem> &item);

    bool m_setUp = false;
    int m_playerMode = 0;
    ZQBasePlayerViewControllerDelegate *m_delegate = nullptr;
    const ZQShellClassRegistry *m_classes = nullptr;
    QPointer<ZQUserInteractionDisabledView> m_blockView;
    // Non-zero while a send is pending; a block scheduled for another generation does nothing.
    quint64 m_volumeGeneration = 0;
    quint64 m_muteGeneration = 0;
    static quint64 s_generation;
    // Guards the artwork completion against a player that went away.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
