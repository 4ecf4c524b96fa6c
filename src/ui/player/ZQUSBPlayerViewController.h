#pragma once
// The player of the speaker's USB input (a storage stick in the speaker): the default player
// without time bar and time labels, on a light grey (249/255) ground, showing the input's state
// as text and driving the stick with the USB family of commands: play/pause, previous/next and a
// four-step repeat cycle off, one, all, random. It asks for the USB repeat mode and the shuffle
// mode when it loads; the shuffle button only shows what the speaker reports.
//
// The default player's texts and control images are white, which vanishes on the grey: this
// player draws its texts and control images in the dark colour textColor() (33, 34, 35).
//
// The input's state (connected, connected without a playable file, not connected) is read once,
// when the view loads; a change of input makes the manager build a fresh player. It follows the
// selected speaker's now-playing item itself (kMusicItemDidChangeNotification) as well as through
// the manager. Main thread only.

#include "ui/player/ZQDefaultPlayerViewController.h"

class ZQSpeaker;

class ZQUSBPlayerViewController : public ZQDefaultPlayerViewController
{
    Q_OBJECT
public:
    // The ground and the colour of texts and control images drawn on it.
    static QColor backgroundColor();
    static QColor textColor();

    ZQUSBPlayerViewController();
    ~ZQUSBPlayerViewController() override;

    void initialRequests() override;
    void repeatModeRequest();
    void shuffleModeRequest();
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    // 0 "status_ic_repeat", 1 "status_ic_auto_on", 2 "status_ic_once_on", 3 "status_ic_shuffle_on";
    // other modes keep the image.
    void updateRepeatButtonForMode(int mode) override;
    void updateShuffleButtonForMode(int mode) override;
    void setPlayPauseBtnImageForState(int state) override;
    // off -> one -> all -> random -> off, told to the manager at once, then "UICSetUsbRepeatMode".
    void repeatBtnAction() override;
    // The play mark, then "UICSetUsbPlaybackControl" "pause" while playing, else "play".
    void playPauseBtnAction() override;
    void previousSongBtnAction() override;
    void nextSongBtnAction() override;
    // The play mark, then "UICSetUsbTrickMode" with the word.
    void sendTrickMode(const QString &word);
    // The input's state as text and the controls it allows.
    void updateUI();
    // Repeat, previous, next and play/pause (shuffle is left as it is).
    void enableMusicControls(bool enable);
    void updatePlaylist(const QList<std::shared_ptr<ZQMusicItem>> &, unsigned, unsigned) override {}

    // ZQTrackedButtonDelegate: the hover images, drawn dark.
    void trackedButtonMouseEntered(ZQTrackedButton *button) override;
    void trackedButtonMouseExited(ZQTrackedButton *button) override;

    QLabel *deviceImage() const { return m_deviceImage; }
    QLabel *deviceName() const { return m_deviceName; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;

private:
    void musicItemDidChange(const qm::Notification &notification);
    // Redraws the control images named on the buttons in the dark colour.
    void tintControls();
    std::shared_ptr<ZQSpeaker> speaker() const;

    QLabel *m_deviceImage = nullptr;
    QLabel *m_deviceName = nullptr;
    qm::ObserverToken m_itemToken;
    bool m_controlsEnabled = true;
};
