/*
 * Shows what the speaker's current input is, with its pictures, title and status lines, and offers
 * a button that switches the speaker back to Wi-Fi. setSpeaker swaps the observed speaker, and
 * from then on three of its notifications lead to updateContent, which reads the connection source
 * afresh and rewrites the widgets. The two buttons do not touch the display themselves: one
 * changes the source of the directory's selected speaker, the other posts a request for the list
 * of other sources. screenWithSpeaker builds the screen, fills it and then styles it.
 */
#include "ui/shell/ZQHardwareConnectionScreen.h"

#include "ui_ZQHardwareConnectionScreen.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/sources/ZQOtherSourcesLink.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"

#include <QPainter>

namespace {

// updateContent treats an AV input's text of one space like an empty one.
const QString kOneSpace = QStringLiteral(" ");

// A pattern image repeated over the view; the view's own colour where the image is missing.
void setPattern(QWidget *view, const QString &imageName)
{
    const QImage image = qm::ui::imageNamed(imageName);
    QPalette palette = view->palette();
    if (!image.isNull())
        palette.setBrush(QPalette::Window, QBrush(image));
    view->setPalette(palette);
    // Without this a plain child widget does not paint its palette's Window brush, and the pattern
    // would stay invisible.
    view->setAutoFillBackground(true);
}

// An empty name or a missing image gives a null pixmap. Setting that on a label clears it, so the
// picture of the previous input does not linger.
QPixmap pictureNamed(const QString &name, const QSize &size)
{
    const QImage image = name.isEmpty() ? QImage() : qm::ui::imageNamed(name, size);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// Returns null for any other nib name. The new screen has no parent, so the caller has to take
// ownership or place it in a layout or parent.
ZQHardwareConnectionScreen *ZQHardwareConnectionScreen::screenWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker,
                                                                         const QString &nibName)
{
    if (nibName != QLatin1String("ZQHardwareConnectionScreen")) {
        qm::log(QStringLiteral("No interface file %1").arg(nibName));
        return nullptr;
    }
    auto *screen = new ZQHardwareConnectionScreen;
    screen->setSpeaker(speaker);
    screen->style();
    return screen;
}

ZQHardwareConnectionScreen::ZQHardwareConnectionScreen(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ZQHardwareConnectionScreen>())
{
    m_ui->setupUi(this);
    m_ui->backButton->setTitle(qm::localized("COM_SID_BACK"));
    connect(m_ui->bluetoothDisconnectButton, &QPushButton::clicked, this, &ZQHardwareConnectionScreen::disconnectBluetooth);
    connect(m_ui->backButton, &QPushButton::clicked, this, &ZQHardwareConnectionScreen::backClicked);
    // Both start hidden because updateContent returns early while there is no input and would
    // leave their visibility as it is.
    m_ui->bluetoothDisconnectButton->hide();
    m_ui->centralLabel->hide();
}

ZQHardwareConnectionScreen::~ZQHardwareConnectionScreen() = default;

QLabel *ZQHardwareConnectionScreen::hardwareNameLabel() const { return m_ui->hardwareNameLabel; }
QLabel *ZQHardwareConnectionScreen::label1() const { return m_ui->label1; }
QLabel *ZQHardwareConnectionScreen::label2() const { return m_ui->label2; }
QLabel *ZQHardwareConnectionScreen::centralLabel() const { return m_ui->centralLabel; }
QLabel *ZQHardwareConnectionScreen::iconImageView() const { return m_ui->iconImageView; }
QLabel *ZQHardwareConnectionScreen::mainImageView() const { return m_ui->mainImageView; }
QPushButton *ZQHardwareConnectionScreen::bluetoothDisconnectButton() const { return m_ui->bluetoothDisconnectButton; }
QPushButton *ZQHardwareConnectionScreen::backButton() const { return m_ui->backButton; }
QWidget *ZQHardwareConnectionScreen::topView() const { return m_ui->topView; }
QWidget *ZQHardwareConnectionScreen::bottomView() const { return m_ui->bottomView; }

void ZQHardwareConnectionScreen::style()
{
    setBackgrounds();
    // The object name in the selector keeps the border to this one label. The shades become
    // #d9d9d9 (0.85 of 255) and #8c8c8c (0.55 of 255).
    m_ui->mainImageView->setStyleSheet(QStringLiteral("QLabel#mainImageView { background-color: %1; border: 1px solid %2; }")
                                           .arg(QColor::fromRgbF(0.85, 0.85, 0.85).name(), QColor::fromRgbF(0.55, 0.55, 0.55).name()));
    m_ui->hardwareNameLabel->setFont(qm::ui::regularGuiFont(20));
    m_ui->label2->setFont(qm::ui::regularGuiFont(14));
    const QColor white(Qt::white);
    const QColor secondary = qm::ui::rgb255(255, 255, 255, 0.6);
    qm::ui::setTextColor(m_ui->hardwareNameLabel, white);
    qm::ui::setTextColor(m_ui->label1, secondary);
    qm::ui::setTextColor(m_ui->label2, secondary);
    qm::ui::setTextColor(m_ui->centralLabel, white);
}

void ZQHardwareConnectionScreen::setBackgrounds()
{
    setPattern(m_ui->topView, QStringLiteral("content_bg_02"));
    setPattern(m_ui->bottomView, QStringLiteral("content_help_bg_01"));
}

void ZQHardwareConnectionScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), qm::ui::darkListColor());
}

// Setting the same speaker again refreshes only the back button. For a different one the old
// tokens go first, so m_tokens holds only those of the current speaker. A change to null leaves
// the last texts and pictures standing, since updateContent finds no input.
void ZQHardwareConnectionScreen::setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker != m_speaker) {
        m_tokens.clear();
        m_speaker = speaker;
        observeSpeaker();
        updateContent();
    }
    updateBackButton();
}

void ZQHardwareConnectionScreen::observeSpeaker()
{
    if (!m_speaker)
        return;
    // Observes this speaker object only, and on the main queue, because widgets may be touched
    // only from the GUI thread. The payload is ignored, as updateContent reads everything again.
    auto &center = qm::NotificationCenter::defaultCenter();
    for (const QLatin1String name : {kUICCurrentFuncNotification, kUICConnectionStatusNotification, kUICAcmModeNotification})
        m_tokens.push_back(center.addObserver(name, m_speaker, &qm::mainQueue(),
                                              [this](const qm::Notification &) { currentFuncChange(); }));
}

void ZQHardwareConnectionScreen::currentFuncChange()
{
    updateContent();
}

// The order of the blocks matters, since later ones override earlier ones. An AV input with the
// text "Phone" and a device name first puts "Phone" in label1, then hides label1 and shows the
// button, and label2 ends with the device-connected text.
void ZQHardwareConnectionScreen::updateContent()
{
    const std::shared_ptr<ZQSpeakerSource> input = m_speaker ? m_speaker->connectionSource() : nullptr;
    if (!input) {
        updateBackButton();
        return;
    }
    setBackgrounds();
    m_ui->iconImageView->setPixmap(pictureNamed(input->bigImageName(), m_ui->iconImageView->size()));
    m_ui->mainImageView->setPixmap(pictureNamed(input->bigImageName(), m_ui->mainImageView->size()));

    m_ui->label1->setText(input->text());
    m_ui->label2->setText(input->descriptionText());
    m_ui->hardwareNameLabel->setText(input->title());
    const bool connected = input->connectionStatus() == kZQSourceConnected;
    m_ui->label1->setVisible(!connected);

    // An aux input for which isQuorvin is false shows the central label whatever its connection
    // status; the others show it only when connected.
    const auto *aux = dynamic_cast<const ZQAuxSpeakerSource *>(input.get());
    if (aux && !aux->isQuorvin()) {
        m_ui->centralLabel->setText(qm::localized("COM_BDP_SID_FUNCTION_AUX_TEXT"));
        m_ui->centralLabel->setVisible(true);
    } else {
        m_ui->centralLabel->setVisible(connected);
    }

    // The cast is unchecked, so the form must keep creating this button as a ZQCommonButton.
    auto *button = static_cast<ZQCommonButton *>(m_ui->bluetoothDisconnectButton);
    if (dynamic_cast<const ZQBluetoothSpeakerSource *>(input.get())) {
        button->setTitle(qm::localized("HTS_SID_DISCONNECT_BLUETOOTH"));
        button->setVisible(true);
    } else {
        button->setVisible(false);
    }
    const bool av = dynamic_cast<const ZQAVSpeakerSource *>(input.get()) != nullptr;
    // Must come after the Bluetooth block, which has just hidden the button for an AV input.
    if (av && !input->text().isEmpty() && input->text() != kOneSpace) {
        m_ui->label2->setText(qm::localized("HTS_SID_DISCONNECT_SPEAEKR_MOBILE_DISCONNET_NEW"));
        m_ui->label2->setVisible(true);
        m_ui->label1->setVisible(false);
        button->setTitle(qm::localized("COM_TV_SID_DISCONNECT"));
        button->setVisible(true);
    }
    // Has the last word on label2: a device name replaces the description or the AV text set
    // above. The name itself is only tested, not displayed here.
    const bool namedDevice = dynamic_cast<const ZQBluetoothSpeakerSource *>(input.get()) || av
                             || dynamic_cast<const ZQTvSpeakerSource *>(input.get()) || aux;
    if (namedDevice && !input->deviceName().isEmpty())
        m_ui->label2->setText(qm::localized("HTS_SID_DEVICE_CONNECTED"));
    updateBackButton();
}

// Called on each path of updateContent and by setSpeaker even for an unchanged speaker, because
// the count does not come from m_speaker.
void ZQHardwareConnectionScreen::updateBackButton()
{
    m_ui->backButton->setVisible(ZQOtherSourcesLink::speakerOtherSourcesCount() > 0);
}

// Also serves the AV input, which shares the button. The flag is cleared before the source
// changes, so handlers of the notification posted at the end already find it false.
void ZQHardwareConnectionScreen::disconnectBluetooth()
{
    const std::shared_ptr<ZQSpeakerSource> wifi = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(kZQWifiFunctionMode));
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    if (const auto selected = std::dynamic_pointer_cast<ZQSpeaker>(directory ? directory->selectedSpeaker() : nullptr))
        selected->setIsOtherSourceScreenDisplayed(false);
    changeSpeakerOtherSource(wifi);
}

void ZQHardwareConnectionScreen::backClicked()
{
    qm::NotificationCenter::defaultCenter().post(kDisplayOtherMusicSources);
}

// Acts on the directory's selected speaker, not on m_speaker. With no such speaker or a null
// source, nothing is sent or posted. An AV source goes through setAVSource as an object, while the
// others need just their function mode in a kUICSetFunc action.
void ZQHardwareConnectionScreen::changeSpeakerOtherSource(const std::shared_ptr<ZQSpeakerSource> &source)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    const auto selected = std::dynamic_pointer_cast<ZQSpeaker>(directory ? directory->selectedSpeaker() : nullptr);
    if (!selected || !source)
        return;
    if (source->functionMode() == QLatin1String(kZQAVFunctionMode))
        selected->setAVSource(std::dynamic_pointer_cast<ZQAVSpeakerSource>(source));
    else
        selected->performActionWithTemplateAndParams(kUICSetFunc, {source->functionMode()});
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(selected));
}
