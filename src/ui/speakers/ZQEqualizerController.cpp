/*
 * Builds one window holding two equaliser panels and keeps the visible one in step with a speaker.
 * Construction prepares both panels and leaves them hidden; update then subscribes to the speaker,
 * picks a panel and fills it. The slider accessors read from the picked panel, so they give null
 * until update has run. Values arrive either as a full refresh or as single reports from the
 * speaker, and edits live only in the sliders until saveEQSettings reads them back and sends them.
 * The speaker is looked up anew at each use, not stored here, so every user of it copes with null.
 */
#include "ui/speakers/ZQEqualizerController.h"

#include "ui_ZQEqualizerController.h"
#include "ui_ZQEqualizerSoundbarPanel.h"
#include "ui_ZQEqualizerSpeakerPanel.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQEqualizerView.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Compared with speakerType, while the next constant is compared with mxSpeakerType; the two
// numberings are separate.
constexpr int kEqualizerSoundBarType = 2;
constexpr int kEqualizerMultichannelSoundBarType = 1;

} // namespace

ZQEqualizerController::ZQEqualizerController(QObject *parent)
    : ZQSpeakerListDialogController(parent), m_ui(std::make_unique<Ui::ZQEqualizerController>())
{
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("ZQEqualizerController"));
    // The application's window styling; the modal run ends when this window closes.
    m_window->customize();
    auto *content = new QWidget;
    m_ui->setupUi(content);
    m_window->setContentView(content);
    // The content's size leaves out the title bar, so its height is added to keep the content from
    // being cut short.
    m_window->resize(content->size().width(), content->size().height() + m_window->titleBarHeight());
    // The two panels, each from its own interface file.
    m_mxView = new ZQEqualizerView(m_ui->container);
    // The Ui object is a temporary: the widgets it creates belong to the panel and outlive it, and
    // are reached later through the panel's accessors or findChild.
    Ui::ZQEqualizerSpeakerPanel().setupUi(m_mxView);
    m_mxView->setObjectName(QStringLiteral("mxView"));
    m_soundbarView = new ZQEqualizerView(m_ui->container);
    Ui::ZQEqualizerSoundbarPanel().setupUi(m_soundbarView);
    m_soundbarView->setObjectName(QStringLiteral("soundbarView"));
    setupPanel(m_mxView);
    setupPanel(m_soundbarView);
    // Later siblings stack above earlier ones, so the label is lifted over the panels just
    // created.
    m_ui->drcLabel->raise();
    m_ui->drcLabel->setFont(qm::ui::regularGuiFont(13));
    m_ui->resetButton->setTitle(qm::localized("COM_SID_RESET"));
    m_ui->saveButton->setTitle(qm::localized("COM_SID_SAVE"));
    connect(m_ui->resetButton, &QPushButton::clicked, this, [this] { resetAll(); });
    connect(m_ui->saveButton, &QPushButton::clicked, this, [this] { saveEQSettings(); });
    setWindow(m_window);
}

ZQEqualizerController::~ZQEqualizerController()
{
    m_tokens.clear();
}

// Runs once for each panel. Rows whose slider the panel lacks are skipped, which lets the soundbar
// panel share this code without a balance slider.
void ZQEqualizerController::setupPanel(ZQEqualizerView *panel)
{
    panel->awakeFromNib();
    struct Row
    {
        ZQCustomSlider *slider;
        const char *caption;
        double minimum, maximum;
        void (ZQEqualizerController::*action)();
    };
    // QT_TRID_NOOP only marks the ids for translation tools; the text itself is looked up below by
    // qm::localized.
    const Row rows[] = {
        {panel->bassSlider(), QT_TRID_NOOP("COM_SID_BASS"), kToneMinimum, kToneMaximum,
         &ZQEqualizerController::bassValueUpdated},
        {panel->trebleSlider(), QT_TRID_NOOP("COM_SID_TREBLE"), kToneMinimum, kToneMaximum,
         &ZQEqualizerController::trebleValueUpdated},
        {panel->balanceSlider(), QT_TRID_NOOP("COM_SID_BALANCE"), kBalanceMinimum, kBalanceMaximum,
         &ZQEqualizerController::balanceValueUpdated},
    };
    for (const Row &row : rows) {
        if (!row.slider)
            continue;
        ZQEqualizerView::customizeSlider(row.slider);
        row.slider->setIsEqualizerSlider(true);
        row.slider->setTipEnabled(false);
        row.slider->setRange(row.minimum, row.maximum);
        // The labels are found by name: a slider named "bassSlider" loses its last six characters
        // and leads to "bassCaption", "bassMinLabel" and "bassMaxLabel". Slider names in the
        // interface files must therefore end in "Slider"; a label that is not found is left out.
        const QString name = row.slider->objectName().chopped(int(qstrlen("Slider")));
        if (auto *caption = panel->findChild<QLabel *>(name + QStringLiteral("Caption"))) {
            caption->setText(qm::localized(row.caption));
            caption->setFont(qm::ui::regularGuiFont(13));
        }
        if (auto *low = panel->findChild<QLabel *>(name + QStringLiteral("MinLabel")))
            low->setText(QString::number(row.minimum));
        // QString::number writes no sign for positive numbers, so the plus is added by hand: the
        // tone sliders read -6 and +6, balance -10 and +10.
        if (auto *high = panel->findChild<QLabel *>(name + QStringLiteral("MaxLabel")))
            high->setText(QStringLiteral("+") + QString::number(row.maximum));
        connect(row.slider, &ZQCustomSlider::action, this, row.action);
    }
    // The DRC switch is a slider with the values 0 and 1, its track hidden so that the panel's own
    // background shows the state.
    if (ZQCustomSlider *drc = panel->drcSlider()) {
        drc->setRange(0, 1);
        drc->setTwoPositionMode();
        drc->setTipEnabled(false);
        drc->setTrackHidden(true);
        drc->setKnobImage(qm::ui::imageNamed(QStringLiteral("switch_controller_nor")));
        connect(drc, &ZQCustomSlider::action, this, &ZQEqualizerController::drcValueUpdated);
    }
    panel->updateDrcBgToState(false);
    panel->hide();
}

void ZQEqualizerController::windowDidLoad()
{
    update();
}

// ---- outlets

QWidget *ZQEqualizerController::container() const { return m_ui->container; }
QLabel *ZQEqualizerController::drcLabel() const { return m_ui->drcLabel; }
ZQCommonButton *ZQEqualizerController::resetButton() const { return m_ui->resetButton; }
ZQCommonButton *ZQEqualizerController::saveButton() const { return m_ui->saveButton; }

// Null before the first showPanel and, for balance, on a panel without that slider; callers must
// test the result.
ZQCustomSlider *ZQEqualizerController::bassSlider() const
{
    return m_currentEqualizerView ? m_currentEqualizerView->bassSlider() : nullptr;
}

ZQCustomSlider *ZQEqualizerController::trebleSlider() const
{
    return m_currentEqualizerView ? m_currentEqualizerView->trebleSlider() : nullptr;
}

ZQCustomSlider *ZQEqualizerController::balanceSlider() const
{
    return m_currentEqualizerView ? m_currentEqualizerView->balanceSlider() : nullptr;
}

ZQCustomSlider *ZQEqualizerController::drcSlider() const
{
    return m_currentEqualizerView ? m_currentEqualizerView->drcSlider() : nullptr;
}

bool ZQEqualizerController::isDRCOn() const
{
    return m_currentEqualizerView && m_currentEqualizerView->isDrcOn();
}

// ---- opening

void ZQEqualizerController::update()
{
    const auto mine = speaker();
    // Moves the subscriptions even when the speaker is null, so that reports from the previous
    // opening's speaker stop.
    changeNotificationsObserver(mine);
    // The dialog is reused, so the caption is put back first; otherwise "Night Mode" would stay on
    // for the next speaker.
    m_ui->drcLabel->setText(QStringLiteral("DRC"));
    // The live speaker's info is preferred; the info given to the dialog serves when the speaker
    // is gone. With neither, both types are 0 and the speaker panel is chosen.
    const auto info = mine ? mine->remoteDeviceInfo() : speakerInfo();
    const int type = info ? info->speakerType().value_or(0) : 0;
    const int mxType = info ? info->mxSpeakerType() : 0;
    // Type 2 gives the soundbar panel with "Night Mode". Type 0 with multichannel type 1 gives the
    // same panel, but the caption stays "DRC".
    const bool soundbar = type == kEqualizerSoundBarType || mxType == kEqualizerMultichannelSoundBarType;
    // Must come before updateControls, which fills the sliders of the current panel only.
    showPanel(soundbar ? m_soundbarView : m_mxView);
    if (soundbar && type == kEqualizerSoundBarType)
        m_ui->drcLabel->setText(QStringLiteral("Night Mode"));
    updateTitle();
    updateControls();
}

void ZQEqualizerController::showPanel(ZQEqualizerView *panel)
{
    ZQEqualizerView *other = panel == m_mxView ? m_soundbarView : m_mxView;
    other->hide();
    // Fitted to the container at each showing, since the panels are not in a layout here.
    panel->setGeometry(QRect(QPoint(0, 0), m_ui->container->size()));
    panel->show();
    m_ui->drcLabel->raise();
    m_currentEqualizerView = panel;
}

void ZQEqualizerController::updateTitle()
{
    QPointer<ZQEqualizerController> self(this);
    // The speaker and its name are read when the queued block runs, not when it is posted, so the
    // title gets the name current at that time. The dialog may be destroyed in between, hence the
    // guarded pointer.
    qm::mainQueue().async([self] {
        if (!self)
            return;
        const auto mine = self->speaker();
        // Both parts as they stand: a name is never read as a format.
        self->m_window->setWindowTitle(qm::localized("COM_SID_EQUALIZER") + QStringLiteral(" (")
                                       + (mine ? mine->name() : QString()) + QStringLiteral(")"));
    });
}

// The range is worked out from the given limits on every call, so an earlier widening does not add
// up: a bass of 9 gives -6 to 9, and a later 3 gives -6 to 6 again. The range is set before the
// value so that the value already fits.
void ZQEqualizerController::setSliderValue(ZQCustomSlider *slider, int value, double minimum, double maximum)
{
    if (!slider)
        return;
    // A value beyond our range widens it, so that the slider shows (and Save sends) that value.
    slider->setRange(std::min<double>(minimum, value), std::max<double>(maximum, value));
    slider->setFloatValue(float(value));
}

// Overwrites all the controls, including positions the user has moved but not saved; this also
// happens when an equaliser mode report arrives.
void ZQEqualizerController::updateControls()
{
    const auto mine = speaker();
    const auto eq = mine ? mine->equalizer() : nullptr;
    setSliderValue(bassSlider(), eq ? eq->bass() : 0, kToneMinimum, kToneMaximum);
    setSliderValue(trebleSlider(), eq ? eq->treble() : 0, kToneMinimum, kToneMaximum);
    setSliderValue(balanceSlider(), eq ? eq->balance() : 0, kBalanceMinimum, kBalanceMaximum);
    const bool drc = eq && eq->drc();
    if (ZQCustomSlider *switchSlider = drcSlider())
        switchSlider->setFloatValue(drc ? 1 : 0);
    if (m_currentEqualizerView)
        m_currentEqualizerView->updateDrcBgToState(drc);
}

// ---- the controls

void ZQEqualizerController::snapToWhole(ZQCustomSlider *slider)
{
    // Gives 3 for 2.5 and -3 for -2.5, so the slider rests on the value that Save will send.
    if (slider)
        slider->setFloatValue(float(std::round(slider->doubleValue())));
}

void ZQEqualizerController::drcValueUpdated()
{
    if (m_currentEqualizerView)
        m_currentEqualizerView->updateDrcBgToState(isDRCOn());
}

void ZQEqualizerController::resetAll()
{
    // Zero fits any range setSliderValue can set, as it only ever widens limits that lie on both
    // sides of zero.
    for (ZQCustomSlider *slider : {bassSlider(), trebleSlider(), balanceSlider(), drcSlider()})
        if (slider)
            slider->setFloatValue(0);
    // The switch background is separate from the knob position, so whoever sets one in code sets
    // the other too.
    if (m_currentEqualizerView)
        m_currentEqualizerView->updateDrcBgToState(false);
}

void ZQEqualizerController::saveEQSettings()
{
    const auto mine = speaker();
    if (mine && mine->equalizer()) {
        // Truncation drops the fraction towards zero; positions are already whole after
        // snapToWhole or setSliderValue.
        auto whole = [](ZQCustomSlider *slider) { return slider ? int(std::trunc(slider->doubleValue())) : 0; };
        changeBassValue(whole(bassSlider()));
        changeTrebleValue(whole(trebleSlider()));
        // A missing slider would read as 0, so without this test a soundbar would be sent a
        // balance of 0.
        if (balanceSlider())
            changeBalanceValue(whole(balanceSlider()));
        changeDrcValue(isDRCOn());
    }
    // Closes even when there was nothing to send to.
    closeListDialog();
}

// Shared by the four change methods; each command takes its one value as text. The value is
// dropped when the speaker has gone.
void ZQEqualizerController::sendValue(const QLatin1String &templateName, const QString &value)
{
    if (const auto mine = speaker())
        mine->performActionWithTemplateAndParams(QString(templateName), {value});
}

void ZQEqualizerController::changeBassValue(int value)
{
    sendValue(kUICSetEQBass, QString::number(value));
}

void ZQEqualizerController::changeTrebleValue(int value)
{
    sendValue(kUICSetEQTreble, QString::number(value));
}

void ZQEqualizerController::changeBalanceValue(int value)
{
    sendValue(kUICSetEQBalance, QString::number(value));
}

void ZQEqualizerController::changeDrcValue(bool on)
{
    sendValue(kUICSetEQDrc, on ? QStringLiteral("on") : QStringLiteral("off"));
}

// ---- the speaker's reports

void ZQEqualizerController::changeNotificationsObserver(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Cleared first, so reopening for the same speaker does not handle each report twice.
    m_tokens.clear();
    if (!speaker)
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQEqualizerController> self(this);
    // Ties one notification, from this speaker only, to a member function. The inner lambda copies
    // the guarded pointer and the handler because it runs after this function has returned.
    auto observe = [&](const QLatin1String &name, void (ZQEqualizerController::*handler)()) {
        m_tokens.push_back(center.addObserver(QString(name), speaker.get(), &qm::mainQueue(),
                                              [self, handler](const qm::Notification &) {
                                                  if (self)
                                                      (self.data()->*handler)();
                                              }));
    };
    observe(kZQSpeakerDidDisconnect, &ZQEqualizerController::speakerDidDisconnect);
    observe(kUICSpkNameNotification, &ZQEqualizerController::updateTitle);
    observe(kUICEQModeNotification, &ZQEqualizerController::updateControls);
    observe(kUICEQBassNotification, &ZQEqualizerController::speakerEQBassDidChange);
    observe(kUICEQTrebleNotification, &ZQEqualizerController::speakerEQTrebleDidChange);
    observe(kUICEQBalanceNotification, &ZQEqualizerController::speakerEQBalanceDidChange);
    observe(kUICEQDrcNotification, &ZQEqualizerController::speakerEQDrcDidChange);
}

void ZQEqualizerController::speakerDidDisconnect()
{
    // Ends the subscriptions before closing; the next update subscribes again.
    m_tokens.clear();
    closeListDialog();
}

// Unlike updateControls, a report without an equaliser leaves the slider where it is instead of
// setting 0.
void ZQEqualizerController::speakerEQBassDidChange()
{
    const auto mine = speaker();
    if (const auto eq = mine ? mine->equalizer() : nullptr)
        setSliderValue(bassSlider(), eq->bass(), kToneMinimum, kToneMaximum);
}

void ZQEqualizerController::speakerEQTrebleDidChange()
{
    const auto mine = speaker();
    if (const auto eq = mine ? mine->equalizer() : nullptr)
        setSliderValue(trebleSlider(), eq->treble(), kToneMinimum, kToneMaximum);
}

// On the soundbar panel the slider is null and setSliderValue ignores the report.
void ZQEqualizerController::speakerEQBalanceDidChange()
{
    const auto mine = speaker();
    if (const auto eq = mine ? mine->equalizer() : nullptr)
        setSliderValue(balanceSlider(), eq->balance(), kBalanceMinimum, kBalanceMaximum);
}

void ZQEqualizerController::speakerEQDrcDidChange()
{
    const auto mine = speaker();
    const auto eq = mine ? mine->equalizer() : nullptr;
    if (!eq)
        return;
    if (ZQCustomSlider *switchSlider = drcSlider())
        switchSlider->setFloatValue(eq->drc() ? 1 : 0);
    if (m_currentEqualizerView)
        m_currentEqualizerView->updateDrcBgToState(eq->drc());
}
