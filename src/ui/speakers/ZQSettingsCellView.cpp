/*
 * Builds the settings rows from their interface forms and puts the owner's values into them. Each
 * row with a toggle passes its slider and its on and off labels to ZQSettingsToggle, so styling,
 * switching and reading work alike in all of them. The constructor creates the controls and styles
 * them once; fill() and setToggleOn() may then be called repeatedly, each call replacing what was
 * shown. No row keeps a copy of its state: isToggleOn() reads the slider's position. The
 * system-information row has no toggle and shares only the text colour.
 */
#include "ui/speakers/ZQSettingsCellView.h"

#include "ui_ZQQuillmeshCell.h"
#include "ui_ZQSettingsCellView.h"
#include "ui_ZQSettingsFrontLEDView.h"
#include "ui_ZQSettingsSoftwareVersionCellView.h"
#include "ui_ZQSettingsTethraCellView.h"

#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomSlider.h"

#include <QLabel>
#include <QPixmap>

// ---- the toggle

void ZQSettingsToggle::customize(ZQCustomSlider *slider)
{
    if (!slider)
        return;
    slider->setSliderImage(qm::ui::imageNamed(QStringLiteral("toggle_nor_01_m")));
    slider->setSliderImageSelected(qm::ui::imageNamed(QStringLiteral("toggle_sel_01_m")));
    slider->setSliderImageLeft(qm::ui::imageNamed(QStringLiteral("toggle_sel_01_l")));
    slider->setSliderImageRight(qm::ui::imageNamed(QStringLiteral("toggle_nor_01_r")));
    slider->setKnobImage(qm::ui::imageNamed(QStringLiteral("bar_control_02_nor")));
    // The track is drawn from its images.
    slider->setIsEqualizerSlider(true);
    slider->setTipEnabled(false);
    // setOn() and isOn() take the two ends from the slider, so this range is what makes off 0 and
    // on 1.
    slider->setRange(0, 1);
    slider->setTwoPositionMode();
}

// Slider and labels are each optional. The label colours follow the argument, not the slider's
// position, so after the user moves the slider the owner has to call this again to recolour them.
void ZQSettingsToggle::setOn(ZQCustomSlider *slider, QLabel *onLabel, QLabel *offLabel, bool on)
{
    if (slider)
        slider->setFloatValue(float(on ? slider->maxValue() : slider->minValue()));
    if (onLabel)
        qm::ui::setTextColor(onLabel, on ? kOnLabelColor : kOffLabelColor);
    if (offLabel)
        qm::ui::setTextColor(offLabel, on ? kOffLabelColor : kOnLabelColor);
}

bool ZQSettingsToggle::isOn(const ZQCustomSlider *slider)
{
    // The second test covers a slider whose range is empty: with minimum and maximum both 0, the
    // value 0 would otherwise count as on. In the range 0 to 1 only 1 is on, so a position of 0.5
    // during a drag reads as off, as does a null slider.
    return slider && slider->doubleValue() >= slider->maxValue() && slider->maxValue() > slider->minValue();
}

QImage settingsRowSpeakerImage(const QString &imageName)
{
    // An empty name gives a null image without a lookup.
    return imageName.isEmpty() ? QImage() : qm::ui::imageNamed(imageName);
}

namespace {

void settingsRowSetImage(QLabel *label, const QString &imageName)
{
    // A null image becomes a null pixmap, which clears the picture left by an earlier fill.
    label->setPixmap(QPixmap::fromImage(settingsRowSpeakerImage(imageName)));
}

void settingsRowStyleName(QLabel *name)
{
    // Shared by the three rows that show a speaker's name beside its picture, so their names match
    // in size and colour.
    name->setFont(qm::ui::regularGuiFont(13));
    qm::ui::setTextColor(name, ZQSettingsToggle::kTextColor);
}

} // namespace

// ---- audio-adapter output row

ZQSettingsTethraCellView::ZQSettingsTethraCellView(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQSettingsTethraCellView>())
{
    // Must come first: setupUi() creates the controls that the lines below use through m_ui.
    m_ui->setupUi(this);
    // Set after setupUi(), which may give the widget the form's object name; kIdentifier has to be
    // the one that remains.
    setObjectName(kIdentifier);
    settingsRowStyleName(m_ui->speakerName);
    ZQSettingsToggle::customize(m_ui->slider);
}

// Defaulted here and not in the header, where the Ui class is only forward-declared: unique_ptr
// needs the complete type to delete it. The other rows do the same.
ZQSettingsTethraCellView::~ZQSettingsTethraCellView() = default;

void ZQSettingsTethraCellView::fill(const QString &name, const QString &imageName, bool adapterOutputOn)
{
    // Every part is written on each call, so a row filled for another speaker keeps nothing of the
    // previous one.
    m_ui->speakerName->setText(name);
    settingsRowSetImage(m_ui->speakerImage, imageName);
    setToggleOn(adapterOutputOn);
}

void ZQSettingsTethraCellView::setToggleOn(bool on)
{
    // Separate from fill() so that an owner can change the state alone, leaving name and picture
    // as they are.
    ZQSettingsToggle::setOn(m_ui->slider, m_ui->onLabel, m_ui->offLabel, on);
}

// Follows the slider itself, so it gives the new state as soon as the user has moved the toggle,
// without a setToggleOn() call.
bool ZQSettingsTethraCellView::isToggleOn() const { return ZQSettingsToggle::isOn(m_ui->slider); }
QLabel *ZQSettingsTethraCellView::speakerName() const { return m_ui->speakerName; }
QLabel *ZQSettingsTethraCellView::speakerImage() const { return m_ui->speakerImage; }
// The controls are children of the row, so pointers from these accessors are valid only as long as
// the row lives.
ZQCustomSlider *ZQSettingsTethraCellView::slider() const { return m_ui->slider; }
QLabel *ZQSettingsTethraCellView::onLabel() const { return m_ui->onLabel; }
QLabel *ZQSettingsTethraCellView::offLabel() const { return m_ui->offLabel; }

// ---- toggle row

ZQSettingsCellView::ZQSettingsCellView(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::ZQSettingsCellView>())
{
    // Unlike the adapter row, this one sets no identifier of its own after setupUi().
    m_ui->setupUi(this);
    settingsRowStyleName(m_ui->speakerName);
    ZQSettingsToggle::customize(m_ui->slider);
}

ZQSettingsCellView::~ZQSettingsCellView() = default;

void ZQSettingsCellView::fill(const QString &name, const QString &imageName, bool on)
{
    m_ui->speakerName->setText(name);
    settingsRowSetImage(m_ui->speakerImage, imageName);
    setToggleOn(on);
}

void ZQSettingsCellView::setToggleOn(bool on)
{
    ZQSettingsToggle::setOn(m_ui->slider, m_ui->onLabel, m_ui->offLabel, on);
}

bool ZQSettingsCellView::isToggleOn() const { return ZQSettingsToggle::isOn(m_ui->slider); }
QLabel *ZQSettingsCellView::speakerName() const { return m_ui->speakerName; }
QLabel *ZQSettingsCellView::speakerImage() const { return m_ui->speakerImage; }
ZQCustomSlider *ZQSettingsCellView::slider() const { return m_ui->slider; }
QLabel *ZQSettingsCellView::onLabel() const { return m_ui->onLabel; }
QLabel *ZQSettingsCellView::offLabel() const { return m_ui->offLabel; }

// ---- software-version row

ZQSettingsSoftwareVersionCellView::ZQSettingsSoftwareVersionCellView(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQSettingsSoftwareVersionCellView>())
{
    m_ui->setupUi(this);
    settingsRowStyleName(m_ui->speakerName);
    // The version is two points smaller than the 13-point name but has the same colour.
    m_ui->softwareVersion->setFont(qm::ui::regularGuiFont(11));
    qm::ui::setTextColor(m_ui->softwareVersion, ZQSettingsToggle::kTextColor);
    ZQSettingsToggle::customize(m_ui->slider);
}

ZQSettingsSoftwareVersionCellView::~ZQSettingsSoftwareVersionCellView() = default;

void ZQSettingsSoftwareVersionCellView::fill(const QString &name, const QString &imageName, const QString &version,
                                             bool on)
{
    m_ui->speakerName->setText(name);
    settingsRowSetImage(m_ui->speakerImage, imageName);
    // An empty version blanks the label; it does not keep the earlier text.
    m_ui->softwareVersion->setText(version);
    setToggleOn(on);
}

void ZQSettingsSoftwareVersionCellView::setToggleOn(bool on)
{
    ZQSettingsToggle::setOn(m_ui->slider, m_ui->onLabel, m_ui->offLabel, on);
}

bool ZQSettingsSoftwareVersionCellView::isToggleOn() const { return ZQSettingsToggle::isOn(m_ui->slider); }
QLabel *ZQSettingsSoftwareVersionCellView::speakerName() const { return m_ui->speakerName; }
QLabel *ZQSettingsSoftwareVersionCellView::speakerImage() const { return m_ui->speakerImage; }
QLabel *ZQSettingsSoftwareVersionCellView::softwareVersion() const { return m_ui->softwareVersion; }
QLabel *ZQSettingsSoftwareVersionCellView::sliderImageState() const { return m_ui->sliderImageState; }
ZQCustomSlider *ZQSettingsSoftwareVersionCellView::slider() const { return m_ui->slider; }
QLabel *ZQSettingsSoftwareVersionCellView::onLabel() const { return m_ui->onLabel; }
QLabel *ZQSettingsSoftwareVersionCellView::offLabel() const { return m_ui->offLabel; }

// ---- front-LED page

ZQSettingsFrontLEDView::ZQSettingsFrontLEDView(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQSettingsFrontLEDView>())
{
    m_ui->setupUi(this);
    // This page has no name or picture to style, and so no fill(): setToggleOn() is its whole
    // input.
    ZQSettingsToggle::customize(m_ui->slider);
}

ZQSettingsFrontLEDView::~ZQSettingsFrontLEDView() = default;

void ZQSettingsFrontLEDView::setToggleOn(bool on)
{
    ZQSettingsToggle::setOn(m_ui->slider, m_ui->onLabel, m_ui->offLabel, on);
}

bool ZQSettingsFrontLEDView::isToggleOn() const { return ZQSettingsToggle::isOn(m_ui->slider); }
ZQCustomSlider *ZQSettingsFrontLEDView::slider() const { return m_ui->slider; }
QLabel *ZQSettingsFrontLEDView::onLabel() const { return m_ui->onLabel; }
QLabel *ZQSettingsFrontLEDView::offLabel() const { return m_ui->offLabel; }

// ---- system-information row

ZQQuillmeshCell::ZQQuillmeshCell(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::ZQQuillmeshCell>())
{
    m_ui->setupUi(this);
    // Only the name is set in bold 13; the other three labels keep the form's font and take just
    // the colour below.
    m_ui->speakerName->setFont(qm::ui::boldGuiFont(13));
    for (QLabel *label : {m_ui->speakerName, m_ui->softVersion, m_ui->modelNameAndBuyer, m_ui->wifiRegion})
        qm::ui::setTextColor(label, ZQSettingsToggle::kTextColor);
}

ZQQuillmeshCell::~ZQQuillmeshCell() = default;

void ZQQuillmeshCell::fill(const Texts &texts)
{
    // All four texts are replaced together, so an empty one clears its label. Visibility is not
    // touched here; the owner hides labels through the accessors.
    m_ui->speakerName->setText(texts.speakerName);
    m_ui->softVersion->setText(texts.softVersion);
    m_ui->modelNameAndBuyer->setText(texts.modelNameAndBuyer);
    m_ui->wifiRegion->setText(texts.wifiRegion);
}

QLabel *ZQQuillmeshCell::speakerName() const { return m_ui->speakerName; }
QLabel *ZQQuillmeshCell::softVersion() const { return m_ui->softVersion; }
QLabel *ZQQuillmeshCell::modelNameAndBuyer() const { return m_ui->modelNameAndBuyer; }
QLabel *ZQQuillmeshCell::wifiRegion() const { return m_ui->wifiRegion; }
