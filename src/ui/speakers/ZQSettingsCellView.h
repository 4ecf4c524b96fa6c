#pragma once
// The settings rows that show one on/off toggle, and the system-information row. The settings
// windows load them from the interface files named after their classes and fill them; the rows
// hold and style their controls, and the fill operations below are the one place where the
// owners' rules for what a row shows live:
//
//   ZQSettingsTethraCellView            row "kCellTethra" of the all-speakers settings window
//                                       (audio-adapter output): fill(name, icon, on)
//   ZQSettingsCellView                  toggle row of the all-speakers settings window:
//                                       fill(name, icon, on)
//   ZQSettingsSoftwareVersionCellView   software-version row of that window:
//                                       fill(name, icon, version, on)
//   ZQSettingsFrontLEDView              the front-LED page of the per-speaker settings window:
//                                       setToggleOn(on)
//   ZQQuillmeshCell                     row of the system-information window: fill(texts)
//
// The toggle (ZQSettingsToggle) is a ZQCustomSlider from 0 (off) to 1 (on) that rests only at its
// two ends (a release midway snaps to the nearer end; wheel and arrow keys move between them);
// on, it stands at its maximum with the on label black and the off label grey, off the reverse.
// Its action is the owner's: connect to toggle()'s ZQCustomSlider::action and read isToggleOn().
//
// Every text a row shows is plain text (names and versions come from the network). Main thread
// only.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class ZQCustomSlider;

namespace Ui {
class ZQSettingsTethraCellView;
class ZQSettingsCellView;
class ZQSettingsSoftwareVersionCellView;
class ZQSettingsFrontLEDView;
class ZQQuillmeshCell;
}

// The shared on/off toggle of the settings rows.
struct ZQSettingsToggle
{
    static inline const QColor kOnLabelColor = QColor(0, 0, 0);
    static inline const QColor kOffLabelColor = QColor(150, 150, 150);
    // The rows' other texts, on the settings windows' light pages.
    static inline const QColor kTextColor = QColor(41, 41, 41);
    // Track "toggle_nor_01_m", filled "toggle_sel_01_m", caps "toggle_sel_01_l" and
    // "toggle_nor_01_r", knob "bar_control_02_nor"; range 0 to 1, two positions.
    static void customize(ZQCustomSlider *slider);
    // The slider at its maximum and the on label black (off label grey) when on, the reverse off.
    static void setOn(ZQCustomSlider *slider, QLabel *onLabel, QLabel *offLabel, bool on);
    // The slider stands at its maximum.
    static bool isOn(const ZQCustomSlider *slider);
};

// What the rows with a speaker's name show beside it: the name's picture (ZQDefaultSpeakerName).
QImage settingsRowSpeakerImage(const QString &imageName);

class ZQSettingsTethraCellView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("kCellTethra");

    explicit ZQSettingsTethraCellView(QWidget *parent = nullptr);
    ~ZQSettingsTethraCellView() override;

    // Name, name picture (an image name) and whether the speaker's adapter output is on.
    void fill(const QString &name, const QString &imageName, bool adapterOutputOn);
    void setToggleOn(bool on);
    bool isToggleOn() const;

    QLabel *speakerName() const;
    QLabel *speakerImage() const;
    ZQCustomSlider *slider() const;
    QLabel *onLabel() const;
    QLabel *offLabel() const;

private:
    std::unique_ptr<Ui::ZQSettingsTethraCellView> m_ui;
};

class ZQSettingsCellView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSettingsCellView(QWidget *parent = nullptr);
    ~ZQSettingsCellView() override;

    void fill(const QString &name, const QString &imageName, bool on);
    void setToggleOn(bool on);
    bool isToggleOn() const;

    QLabel *speakerName() const;
    QLabel *speakerImage() const;
    ZQCustomSlider *slider() const;
    QLabel *onLabel() const;
    QLabel *offLabel() const;

private:
    std::unique_ptr<Ui::ZQSettingsCellView> m_ui;
};

class ZQSettingsSoftwareVersionCellView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSettingsSoftwareVersionCellView(QWidget *parent = nullptr);
    ~ZQSettingsSoftwareVersionCellView() override;

    void fill(const QString &name, const QString &imageName, const QString &version, bool on);
    void setToggleOn(bool on);
    bool isToggleOn() const;

    QLabel *speakerName() const;
    QLabel *speakerImage() const;
    QLabel *softwareVersion() const;
    // Declared for the owners; none fills it.
    QLabel *sliderImageState() const;
    ZQCustomSlider *slider() const;
    QLabel *onLabel() const;
    QLabel *offLabel() const;

private:
    std::unique_ptr<Ui::ZQSettingsSoftwareVersionCellView> m_ui;
};

class ZQSettingsFrontLEDView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSettingsFrontLEDView(QWidget *parent = nullptr);
    ~ZQSettingsFrontLEDView() override;

    void setToggleOn(bool on);
    bool isToggleOn() const;

    ZQCustomSlider *slider() const;
    QLabel *onLabel() const;
    QLabel *offLabel() const;

private:
    std::unique_ptr<Ui::ZQSettingsFrontLEDView> m_ui;
};

class ZQQuillmeshCell : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        QString speakerName, softVersion, modelNameAndBuyer, wifiRegion;
    };

    explicit ZQQuillmeshCell(QWidget *parent = nullptr);
    ~ZQQuillmeshCell() override;

    // The four texts as plain text; which show is the owner's choice (the labels).
    void fill(const Texts &texts);

    QLabel *speakerName() const;
    QLabel *softVersion() const;
    QLabel *modelNameAndBuyer() const;
    QLabel *wifiRegion() const;

private:
    std::unique_ptr<Ui::ZQQuillmeshCell> m_ui;
};
