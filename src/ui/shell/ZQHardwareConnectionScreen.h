#pragma once
// The browser area's screen for a speaker playing from one of its non-network inputs (AUX,
// Bluetooth, TV sound share, an AV device, USB, HDMI, optical, coaxial): the input's name, texts,
// image and state, a button that switches a Bluetooth or AV device back to Wi-Fi, and Back to the
// grid of the speaker's inputs. It follows the input, connection-status and AV-mode reports of the
// speaker it is given. Main thread only.

#include "platform/NotificationCenter.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class ZQSpeaker;
class ZQSpeakerSource;

namespace Ui {
class ZQHardwareConnectionScreen;
}

class ZQHardwareConnectionScreen : public QWidget
{
    Q_OBJECT
public:
    // The screen from the interface file `nibName` ("ZQHardwareConnectionScreen", the one there
    // is), styled, showing `speaker`.
    static ZQHardwareConnectionScreen *screenWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker,
                                                         const QString &nibName = QStringLiteral("ZQHardwareConnectionScreen"));

    explicit ZQHardwareConnectionScreen(QWidget *parent = nullptr);
    // Removes every subscription.
    ~ZQHardwareConnectionScreen() override;

    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker; }
    // Another speaker: follows it instead and refreshes; the same one: only the Back button.
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);

    void observeSpeaker();
    void currentFuncChange();
    void updateContent();
    void updateBackButton();
    // The disconnect button (Bluetooth and AV alike): back to Wi-Fi.
    void disconnectBluetooth();
    // Posts kDisplayOtherMusicSources; the main window shows the inputs grid.
    void backClicked();
    // On the selected speaker: the AV source for the AV mode, else "UICSetFunc" with the mode.
    void changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source);

    QLabel *hardwareNameLabel() const;
    QLabel *label1() const;
    QLabel *label2() const;
    QLabel *centralLabel() const;
    QLabel *iconImageView() const;
    QLabel *mainImageView() const;
    QPushButton *bluetoothDisconnectButton() const;
    QPushButton *backButton() const;
    QWidget *topView() const;
    QWidget *bottomView() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void style();
    void setBackgrounds();

    std::unique_ptr<Ui::ZQHardwareConnectionScreen> m_ui;
    std::shared_ptr<ZQSpeaker> m_speaker;
    std::vector<qm::ObserverToken> m_tokens;
};
