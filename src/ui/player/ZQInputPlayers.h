#pragma once
// The players of the speaker's inputs that have no transport (TV sound share, AV devices,
// Bluetooth, HDMI, optical, coaxial, AUX) and of "nothing to play": they show which input is
// active and whether something is connected to it. Their texts are set once when the view is
// built; a change of connection state makes the manager build a fresh player. They share the
// default player's view ("ZQDefaultPlayerViewController" interface): queue answers, transport and
// seeking do nothing. The device player (a base-player subclass nothing chooses) is here too.

#include "ui/player/ZQDefaultPlayerViewController.h"

class ZQSpeaker;

// What the four default-family input players share: no transport, no queue, no seeking.
class ZQInputPlayerBase : public ZQDefaultPlayerViewController
{
    Q_OBJECT
public:
    void updatePlaylist(const QList<std::shared_ptr<ZQMusicItem>> &, unsigned, unsigned) override {}
    void repeatBtnAction() override {}
    void shuffleBtnAction() override {}
    void playPauseBtnAction() override {}
    void changeTimeBarAction() override {}
    // The TV, HDMI and AUX players keep the play/pause button hidden after a busy indicator.
    void hideLoaderOnPlayPauseBtn() override;

protected:
    virtual bool keepsPlayButtonHidden() const { return true; }
    // Hides every transport and mode button named by the players.
    void hideTransport(bool includingGroup);
    // Artwork, play time, inline queue and time bar as every input shows them.
    void showAsInput();
};

class ZQTvPlayerViewController : public ZQInputPlayerBase
{
    Q_OBJECT
protected:
    void loadView() override;
};

class ZQHDMIPlayerController : public ZQInputPlayerBase
{
    Q_OBJECT
public:
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &) override {}

protected:
    void loadView() override;
};

class ZQAuxPlayerViewController : public ZQInputPlayerBase
{
    Q_OBJECT
public:
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &) override {}
    void updateUI();
    std::shared_ptr<ZQSpeaker> speaker() const;

protected:
    void loadView() override;
};

class ZQNoMusicPlayerViewController : public ZQInputPlayerBase
{
    Q_OBJECT
public:
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &) override {}

protected:
    bool keepsPlayButtonHidden() const override { return false; }
    void loadView() override;
};

// The connected device: its picture, the input's status line and "connected".
class ZQDevicePlayerViewController : public ZQBasePlayerViewController
{
    Q_OBJECT
public:
    void setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &) override {}
    void updateUI();
    std::shared_ptr<ZQSpeaker> speaker() const;
    QLabel *deviceImage() const { return m_deviceImage; }
    QLabel *deviceName() const { return m_deviceName; }

protected:
    void buildView(QWidget *root) override;
    void loadView() override;
    void layoutView(const QSize &size) override;

private:
    QLabel *m_deviceImage = nullptr;
    QLabel *m_deviceName = nullptr;
};
