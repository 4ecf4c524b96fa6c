#pragma once
// The panel of equaliser controls that two windows embed from their interface files: the
// equaliser dialog (ZQEqualizerController: bass, treble, balance and the DRC switch; a panel may
// have no balance slider) and the equaliser page of the per-speaker settings window (the seven
// band sliders, lowest first). The panel only holds and styles its controls and shows the DRC
// switch's state; it reads no model and sends nothing. The embedding window sets the values from
// the speaker, reads them back and sends the commands.
//
// How an embedding interface file uses it: promote a QWidget to ZQEqualizerView and put inside it
// the controls it needs under these object names (each optional):
//   bassSlider, trebleSlider, balanceSlider, drcSlider    ZQCustomSlider, horizontal
//   deviceEq1Slider ... deviceEq7Slider                   ZQCustomSlider, vertical
//   okButton                                              a QAbstractButton
//   sliderStateBackgroundView                             a QLabel behind the DRC switch
// then call awakeFromNib() once after setupUi(). It finds the controls, styles the band sliders
// (customizeEQSlider, 1 to 7) and captions the OK button "COM_TV_SID_OK". The sliders' ranges and
// steps are the embedding window's.
//
// The DRC switch: 0 off, 1 on, on above 0.5. The window sets it from the speaker's state and calls
// updateDrcBgToState() with that state, and again with isDrcOn() whenever the user moves it.
//
// Main thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;
class QLabel;
class ZQCustomButton;
class ZQCustomSlider;

class ZQEqualizerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBandCount = 7;

    explicit ZQEqualizerView(QWidget *parent = nullptr);
    ~ZQEqualizerView() override;

    // Finds the controls by their object names and styles them; once, after the form is set up.
    void awakeFromNib();

    ZQCustomButton *customButton() const { return m_customButton.get(); }
    ZQCustomSlider *bassSlider() const { return m_bassSlider; }
    ZQCustomSlider *trebleSlider() const { return m_trebleSlider; }
    ZQCustomSlider *balanceSlider() const { return m_balanceSlider; }
    ZQCustomSlider *drcSlider() const { return m_drcSlider; }
    // Band 1 to 7; null outside or where the panel has none.
    ZQCustomSlider *deviceEqSlider(int band) const;
    QAbstractButton *okButton() const { return m_okButton; }
    QLabel *sliderStateBackgroundView() const { return m_sliderStateBackgroundView; }

    // A vertical band slider: filled part at the bottom, equaliser drawing.
    static void customizeEQSlider(ZQCustomSlider *slider);
    // A horizontal slider in the same images; the panel applies it to none of its own.
    static void customizeSlider(ZQCustomSlider *slider);

    // Shows "switch_on" or "switch_off" behind the DRC switch, whatever the switch's value.
    void updateDrcBgToState(bool on);
    QString drcBackgroundImageName() const { return m_drcBackgroundImageName; }
    // The DRC switch's value is above 0.5 (false without a switch).
    bool isDrcOn() const;

    // The first band slider's action; nothing.
    void deviceEq1Slider(QObject *sender = nullptr) { Q_UNUSED(sender); }

private:
    std::unique_ptr<ZQCustomButton> m_customButton;
    QPointer<ZQCustomSlider> m_bassSlider, m_trebleSlider, m_balanceSlider, m_drcSlider;
    std::array<QPointer<ZQCustomSlider>, kBandCount> m_bandSliders;
    QPointer<QAbstractButton> m_okButton;
    QPointer<QLabel> m_sliderStateBackgroundView;
    QString m_drcBackgroundImageName;
};
