#pragma once
// The equaliser dialog: one speaker's bass, treble, balance and dynamic range compression (shown
// as "DRC", or "Night Mode" on soundbars). The speaker list opens it from a row's equaliser button
// (setSpeakerInfo, update, then a modal run); each opening starts from the speaker's current
// values and follows its equaliser reports while open. Moving a slider sends nothing: Save sends
// bass, treble, balance (only where the panel has a balance slider) and the DRC state, then
// closes; Reset only puts the controls at 0 and off.
//
// The panel: the soundbar panel (bass, treble, DRC) for speaker type 2 and for multichannel type 1,
// the speaker panel (bass, treble, balance, DRC) for every other speaker.
//
// Slider ranges: bass and treble -6 to 6, balance -10 to 10, whole steps. A value the speaker
// reports outside a range widens that range for this opening, so that Save sends back what the
// speaker holds unless the user moved it. Without a speaker (it left) or without its equaliser the
// controls show 0 and off and Save sends nothing.
//
// One dialog serves every opening; its subscriptions follow the speaker of the last opening and a
// disconnect of that speaker closes the window. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <memory>
#include <vector>

class QLabel;
class ZQCommonButton;
class ZQCustomSlider;
class ZQEqualizerView;
class ZQWindow;

namespace Ui {
class ZQEqualizerController;
}

class ZQEqualizerController : public ZQSpeakerListDialogController
{
    Q_OBJECT
public:
    static constexpr double kToneMinimum = -6;
    static constexpr double kToneMaximum = 6;
    static constexpr double kBalanceMinimum = -10;
    static constexpr double kBalanceMaximum = 10;

    explicit ZQEqualizerController(QObject *parent = nullptr);
    ~ZQEqualizerController() override;

    // Observes the speaker, chooses the panel and its caption, sets the title and the controls.
    void update() override;
    // "<COM_SID_EQUALIZER> (<name>)", on the main queue.
    void updateTitle() override;
    void updateControls();

    void resetAll();
    void saveEQSettings();
    // The slider actions: the value to the nearest whole number, halves away from zero.
    void bassValueUpdated() { snapToWhole(bassSlider()); }
    void trebleValueUpdated() { snapToWhole(trebleSlider()); }
    void balanceValueUpdated() { snapToWhole(balanceSlider()); }
    void drcValueUpdated();

    void changeBassValue(int value);
    void changeTrebleValue(int value);
    void changeBalanceValue(int value);
    void changeDrcValue(bool on);

    bool isDRCOn() const;

    QWidget *container() const;
    // The speaker panel (with balance) and the soundbar panel (without).
    ZQEqualizerView *mxView() const { return m_mxView; }
    ZQEqualizerView *soundbarView() const { return m_soundbarView; }
    ZQEqualizerView *currentEqualizerView() const { return m_currentEqualizerView; }
    QLabel *drcLabel() const;
    ZQCommonButton *resetButton() const;
    ZQCommonButton *saveButton() const;
    ZQWindow *equalizerWindow() const { return m_window; }
    // The sliders of the panel in use (balance may be null).
    ZQCustomSlider *bassSlider() const;
    ZQCustomSlider *trebleSlider() const;
    ZQCustomSlider *balanceSlider() const;
    ZQCustomSlider *drcSlider() const;

protected:
    void windowDidLoad() override;

private:
    void changeNotificationsObserver(const std::shared_ptr<ZQSpeaker> &speaker);
    void speakerDidDisconnect();
    void speakerEQBassDidChange();
    void speakerEQTrebleDidChange();
    void speakerEQBalanceDidChange();
    void speakerEQDrcDidChange();
    void setupPanel(ZQEqualizerView *panel);
    void showPanel(ZQEqualizerView *panel);
    static void snapToWhole(ZQCustomSlider *slider);
    static void setSliderValue(ZQCustomSlider *slider, int value, double minimum, double maximum);
    void sendValue(const QLatin1String &templateName, const QString &value);

    std::unique_ptr<Ui::ZQEqualizerController> m_ui;
    ZQWindow *m_window = nullptr;
    ZQEqualizerView *m_mxView = nullptr;
    ZQEqualizerView *m_soundbarView = nullptr;
    ZQEqualizerView *m_currentEqualizerView = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
};
