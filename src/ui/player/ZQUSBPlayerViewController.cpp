/*
 * Adapts the default player to a USB input: a light background with dark text and icons, fixed USB
 * artwork, and transport commands of its own. The connection status of the input sets the texts
 * and enables the controls, while item notifications from the selected speaker set the repeat and
 * shuffle display. Overrides let the default player do its work first and then put the USB look
 * back, mostly through tintControls. Button actions send a command to the speaker selected at that
 * moment.
 */
#include "ui/player/ZQUSBPlayerViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQBlurredView.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// The white parts of a control image in `color`; coloured parts (the blue "on" states, the red
// mute) stay as they are.
QImage usbPlayerDarkened(const QImage &source, const QColor &color)
{
    // This format stores colour apart from alpha, which the test below relies on. In a
    // premultiplied format a half-transparent white pixel would hold about 128 in each channel and
    // be missed. It also makes each pixel one QRgb, as the cast of the scan line needs.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // All three channels must be above 200, so a blue such as (0, 120, 255) stays. White
            // at alpha 128 becomes (33, 34, 35) at alpha 128 with the player's text colour;
            // keeping the alpha preserves the smooth edges.
            if (qAlpha(pixel) > 0 && qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200)
                line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(pixel));
        }
    }
    return image;
}

QPixmap usbPlayerDarkPixmap(const QString &name)
{
    // The recolouring starts from the named image each time, not from an icon already shown, so
    // repeating it gives the same result.
    return QPixmap::fromImage(usbPlayerDarkened(qm::ui::imageNamed(name), ZQUSBPlayerViewController::textColor()));
}

} // namespace

QColor ZQUSBPlayerViewController::backgroundColor()
{
    return QColor::fromRgbF(249 / 255.f, 249 / 255.f, 249 / 255.f, 1.f);
}

QColor ZQUSBPlayerViewController::textColor()
{
    // Used for texts and icons alike, so a change here recolours both.
    return QColor(33, 34, 35);
}

ZQUSBPlayerViewController::ZQUSBPlayerViewController() = default;

ZQUSBPlayerViewController::~ZQUSBPlayerViewController() = default;

std::shared_ptr<ZQSpeaker> ZQUSBPlayerViewController::speaker() const
{
    // Looked up on each call and not stored, so a command goes to the speaker selected at that
    // moment. The result can be null and callers have to check it.
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

void ZQUSBPlayerViewController::buildView(QWidget *rootView)
{
    ZQDefaultPlayerViewController::buildView(rootView);
    // Outlets of the interface; nothing shows them.
    m_deviceImage = new QLabel(rootView);
    m_deviceImage->setObjectName(QStringLiteral("deviceImage"));
    m_deviceImage->hide();
    m_deviceName = new QLabel(rootView);
    m_deviceName->setObjectName(QStringLiteral("deviceName"));
    // A name is shown literally, so characters that look like markup are not interpreted.
    m_deviceName->setTextFormat(Qt::PlainText);
    m_deviceName->hide();
}

void ZQUSBPlayerViewController::loadView()
{
    // The base has to load first, since everything below restyles widgets that it provides.
    ZQDefaultPlayerViewController::loadView();
    rootView()->setBackgroundColor(backgroundColor());
    // The dark bar, the tinted backdrop and the song strip of the default look would cover the grey.
    m_backgroundImageView->hide();
    m_blurview->hide();
    m_foveateMiddleView->hide();
    const QColor dark = textColor();
    for (ZQScrollingTextView *line : {m_sourcename, m_songsTitle, m_artist})
        line->setTextColor(dark);
    for (QLabel *label : {m_serviceTitle, m_nomusic}) {
        // The palette is copied and changed in one role, so the label's other colours stay.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, dark);
        label->setPalette(palette);
    }
    for (QPushButton *button : {m_groupBtn, m_surroundBtn, m_equalizer}) {
        // The title is set again once the property holds the dark colour; a button without a
        // titleKey gets the property only.
        button->setProperty(kTitleColorProperty, dark);
        if (const QString key = button->property("titleKey").toString(); !key.isEmpty())
            setButtonTitle(button, key);
    }
    setImageNamed(m_albumThumbnail, QStringLiteral("othermusicsources_bg"), true);
    m_playtime->setText(QString());
    m_timeBar->hide();
    m_playtime->hide();
    m_songLength->hide();
    m_otherSourceThumbnail->show();
    setDisableAdjustFrameMethod(true);
    // Qt draws the On picture for a checked button and the Off picture otherwise, so one icon
    // covers both states. The mute button is not in tintControls' list, so both pictures are
    // darkened here.
    QIcon mute;
    mute.addPixmap(usbPlayerDarkPixmap(QStringLiteral("status_ic_volume")), QIcon::Normal, QIcon::Off);
    mute.addPixmap(usbPlayerDarkPixmap(QStringLiteral("status_ic_mute")), QIcon::Normal, QIcon::On);
    m_muteBtn->setIcon(mute);
    // The status texts and enabled states come first; tinting follows, so it works on the image
    // names the buttons have by then.
    updateUI();
    tintControls();
    QPointer<ZQUSBPlayerViewController> self(this);
    // The observer holds the player weakly, so a notification that arrives after the player is
    // gone is dropped.
    m_itemToken = qm::NotificationCenter::defaultCenter().addObserver(
        kMusicItemDidChangeNotification, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            if (self)
                self->musicItemDidChange(n);
        });
}

// Rebuilds each icon in the dark colour from the image name the button carries. It has to run
// again after base code that may set a plain icon, which would otherwise stay white on the light
// background. Null buttons and buttons without a name are skipped.
void ZQUSBPlayerViewController::tintControls()
{
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(m_previousSongBtn), static_cast<QAbstractButton *>(m_nextSongBtn),
          static_cast<QAbstractButton *>(m_repeatBtn), static_cast<QAbstractButton *>(m_shuffleBtn),
          static_cast<QAbstractButton *>(m_moreBtn), static_cast<QAbstractButton *>(m_playlistBtn),
          static_cast<QAbstractButton *>(m_playPauseBtn)}) {
        const QString name = button ? imageNameOf(button) : QString();
        if (!name.isEmpty())
            button->setIcon(QIcon(usbPlayerDarkPixmap(name)));
    }
}

// ---- requests

void ZQUSBPlayerViewController::initialRequests()
{
    ZQDefaultPlayerViewController::initialRequests();
    repeatModeRequest();
    shuffleModeRequest();
}

void ZQUSBPlayerViewController::repeatModeRequest()
{
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICGetUsbRepeatMode);
}

void ZQUSBPlayerViewController::shuffleModeRequest()
{
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICGetShuffleMode);
}

// ---- showing

void ZQUSBPlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // The base gets the item even when it is null or the view is not set up; only the display work
    // below needs both an item and a loaded view.
    ZQDefaultPlayerViewController::setCurrentMusicItem(item);
    if (!item || !isSetUp())
        return;
    updateRepeatButtonForMode(item->repeatMode());
    updateShuffleButtonForMode(item->shuffleMode());
    // These lines follow the base call so that the USB name and artwork replace whatever it set
    // from the item, and the player image is left blank.
    m_sourcename->setText(qm::localized("USB"));
    setImageNamed(m_albumThumbnail, QStringLiteral("othermusicsources_bg"), true);
    m_playerImage->setProperty("imageName", QString());
    m_playerImage->setPixmap(QPixmap());
    tintControls();
}

void ZQUSBPlayerViewController::updateRepeatButtonForMode(int mode)
{
    // Mode 3 is the random step of the repeat cycle, so the repeat button shows the shuffle
    // picture. The image name is recorded with the icon to keep the two in step for code that
    // rebuilds icons from names. The base is not called for this mode.
    if (mode == 3) {
        m_repeatBtn->setIcon(QIcon(usbPlayerDarkPixmap(QStringLiteral("status_ic_shuffle_on"))));
        m_repeatBtn->setProperty("imageName", QStringLiteral("status_ic_shuffle_on"));
        return;
    }
    ZQDefaultPlayerViewController::updateRepeatButtonForMode(mode);
    tintControls();
}

void ZQUSBPlayerViewController::updateShuffleButtonForMode(int mode)
{
    ZQDefaultPlayerViewController::updateShuffleButtonForMode(mode);
    tintControls();
}

void ZQUSBPlayerViewController::setPlayPauseBtnImageForState(int state)
{
    ZQDefaultPlayerViewController::setPlayPauseBtnImageForState(state);
    // The input's state decides, not the item's: the base enables the button for every image.
    m_playPauseBtn->setEnabled(m_controlsEnabled && state != PlayDisabled);
    tintControls();
}

void ZQUSBPlayerViewController::trackedButtonMouseEntered(ZQTrackedButton *button)
{
    // Tinting comes after the base call here and on exit, because a hover picture set by the base
    // would not be darkened.
    ZQDefaultPlayerViewController::trackedButtonMouseEntered(button);
    tintControls();
}

void ZQUSBPlayerViewController::trackedButtonMouseExited(ZQTrackedButton *button)
{
    ZQDefaultPlayerViewController::trackedButtonMouseExited(button);
    tintControls();
}

// ---- actions

void ZQUSBPlayerViewController::repeatBtnAction()
{
    resizeBlockViewAndAddItAsSubview();
    const int current = m_currentMusicItem ? m_currentMusicItem->repeatMode() : 0;
    unsigned next = 0;
    QString word = QStringLiteral("off");
    switch (current) {
    case 0: next = 2, word = QStringLiteral("one"); break;
    case 2: next = 1, word = QStringLiteral("all"); break;
    case 1: next = 3, word = QStringLiteral("random"); break;
    default: break;
    }
    if (ZQBasePlayerViewControllerDelegate *manager = playerDelegate())
        manager->player(this, {{QString::fromLatin1(kZQPlayerRepeatProperty), QVariant::fromValue(next)}});
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICSetUsbRepeatMode, {word});
}

void ZQUSBPlayerViewController::playPauseBtnAction()
{
    // Status 0 or 1 sends pause and any other sends play. A missing item counts as 3 and so sends
    // play.
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : 3;
    const QString word = QLatin1String(status == 0 || status == 1 ? kStatePause : kStatePlay);
    const auto s = speaker();
    if (!s)
        return;
    // The play request is marked before the command is sent, and neither happens without a
    // speaker; sendTrickMode keeps the same order.
    s->sendPlayPauseAction();
    s->performActionWithTemplateAndParams(kUICSetUsbPlaybackControl, {word});
}

void ZQUSBPlayerViewController::previousSongBtnAction()
{
    sendTrickMode(QStringLiteral("previous"));
}

void ZQUSBPlayerViewController::nextSongBtnAction()
{
    sendTrickMode(QStringLiteral("next"));
}

void ZQUSBPlayerViewController::sendTrickMode(const QString &word)
{
    const auto s = speaker();
    if (!s)
        return;
    s->sendPlayPauseAction();
    s->performActionWithTemplateAndParams(kUICSetUsbTrickMode, {word});
}

// ---- the input's state

void ZQUSBPlayerViewController::updateUI()
{
    m_otherSourceThumbnail->show();
    const auto s = speaker();
    const auto input = s ? s->connectionSource() : nullptr;
    m_serviceTitle->setText(input ? input->connectionStatusString() : QString());
    // A missing speaker or input counts as 0 and takes the last branch, so the player shows "not
    // connected" with its controls off. Status 2 means connected without a playable file, and also
    // leaves them off.
    const int status = input ? input->connectionStatus() : 0;
    if (status == 1) {
        enableMusicControls(true);
        m_songsTitle->setText(qm::localized("COM_SID_CONNECTED"));
    } else if (status == 2) {
        m_songsTitle->setText(qm::localized("HTS_SID_NO_FILE"));
        enableMusicControls(false);
    } else {
        m_songsTitle->setText(qm::localized("COM_SID_NOT_CONNECTED_KR_NOT"));
        enableMusicControls(false);
    }
    m_sourcename->setText(qm::localized("USB"));
    setImageNamed(m_albumThumbnail, QStringLiteral("othermusicsources_bg"), true);
    setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_USB"), true);
}

void ZQUSBPlayerViewController::enableMusicControls(bool enable)
{
    // The flag is kept because setPlayPauseBtnImageForState needs it later, when the play state
    // changes while the input's status does not. Shuffle, more and playlist are not switched here.
    m_controlsEnabled = enable;
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(m_repeatBtn), static_cast<QAbstractButton *>(m_previousSongBtn),
          static_cast<QAbstractButton *>(m_nextSongBtn), static_cast<QAbstractButton *>(m_playPauseBtn)})
        button->setEnabled(enable);
}

void ZQUSBPlayerViewController::musicItemDidChange(const qm::Notification &notification)
{
    const auto s = speaker();
    // Only a notification that names the selected speaker counts; one without an object is
    // ignored.
    if (!s || !notification.object || notification.object.get() != speakerObject(s).get())
        return;
    const auto mixed = s->mixedMusicItem();
    // When the speaker has no item to give, the last one shown stays in place.
    if (const auto item = mixed ? mixed->musicItem() : nullptr)
        setCurrentMusicItem(item);
}
