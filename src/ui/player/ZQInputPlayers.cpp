/*
 * Builds the screens shown while the selected speaker plays an input, or nothing at all, instead
 * of a queue. Each loadView first lets its parent class make the standard view, then takes parts
 * away and writes name, icon and status over what is left, so the parent call has to come first.
 * The input comes from the speaker selected at that moment and may be null, in which case fallback
 * texts or the parent's own remain. TV, HDMI and AUX share two hiding helpers; the no-music and
 * device screens arrange themselves.
 */
#include "ui/player/ZQInputPlayers.h"

#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Resources.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QPushButton>

namespace {

std::shared_ptr<ZQSpeaker> selectedSpeaker()
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// Null both when no speaker is selected and when the speaker has no connection source, so callers
// test one pointer for both cases.
std::shared_ptr<ZQSpeakerSource> selectedInput()
{
    const auto speaker = selectedSpeaker();
    return speaker ? speaker->connectionSource() : nullptr;
}

} // namespace

// ---- shared

void ZQInputPlayerBase::hideTransport(bool includingGroup)
{
    // The casts give the braced list one element type, QWidget pointer, whatever class each button
    // has.
    for (QWidget *button : {static_cast<QWidget *>(m_playPauseBtn), static_cast<QWidget *>(m_repeatBtn),
                            static_cast<QWidget *>(m_shuffleBtn), static_cast<QWidget *>(m_previousSongBtn),
                            static_cast<QWidget *>(m_nextSongBtn), static_cast<QWidget *>(m_playlistBtn),
                            static_cast<QWidget *>(m_moreBtn)})
        button->hide();
    if (includingGroup)
        m_groupBtn->hide();
}

// The base version runs first and the button is hidden after it, so whatever the base did to its
// visibility does not last. The no-music player answers false to keepsPlayButtonHidden and keeps
// its disabled button as the base leaves it.
void ZQInputPlayerBase::hideLoaderOnPlayPauseBtn()
{
    ZQBasePlayerViewController::hideLoaderOnPlayPauseBtn();
    if (keepsPlayButtonHidden() && m_playPauseBtn)
        m_playPauseBtn->hide();
}

// Works on widgets the default view has made, so it may run only after
// ZQDefaultPlayerViewController::loadView. It leaves the source name, the song title and the
// service image to the caller.
void ZQInputPlayerBase::showAsInput()
{
    m_playtime->hide();
    removeInlineQueue();
    setImageNamed(m_albumThumbnail, QStringLiteral("othermusicsources_bg"), true);
    setImageNamed(m_playerImage, QStringLiteral("othermusicsources_bg"), true);
    m_timeBar->hide();
    m_songLength->hide();
    m_playPauseBtn->hide();
}

// ---- TV, AV devices, Bluetooth

void ZQTvPlayerViewController::loadView()
{
    setDisableAdjustFrameMethod(true);
    ZQDefaultPlayerViewController::loadView();
    m_otherSourceThumbnail->show();
    // The group button goes too; further down, device type 4 is the one case that shows it again.
    hideTransport(true);
    const auto input = selectedInput();
    const QString text = input ? input->text() : QString();
    // A name that is a single space counts as no name, just like an empty one.
    m_sourcename->setText(text.isEmpty() || text == QLatin1String(" ") ? qm::localized("No Source") : text);
    // Casting a null input gives null, so without an input both tests fail and the name set above
    // stays. For TV and Bluetooth a fixed name replaces it.
    if (std::dynamic_pointer_cast<ZQTvSpeakerSource>(input)) {
        m_groupBtn->hide();
        m_surroundBtn->hide();
        m_sourcename->setText(qm::localized("COM_TV_SID_TV_SOUND_CONNECT"));
        setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_tv"), true);
    } else if (std::dynamic_pointer_cast<ZQBluetoothSpeakerSource>(input)) {
        m_groupBtn->hide();
        m_surroundBtn->hide();
        m_sourcename->setText(qm::localized("COM_SID_BLUETOOTH_KR_ENG"));
        setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_bluetooth"), true);
    }
    // True only when a cast succeeded, which also proves input is not null; the status test below
    // relies on that.
    const bool noFileStatus = std::dynamic_pointer_cast<ZQTvSpeakerSource>(input)
                              || std::dynamic_pointer_cast<ZQBluetoothSpeakerSource>(input);
    // The first match wins: the device's name, then "no file" for TV and Bluetooth, then "ready"
    // for a missing input or any status but 1. A Bluetooth input with a device name shows that
    // name even when it has no file. With status 1 and no name the title stays as the default view
    // left it.
    if (input && !input->deviceName().isEmpty())
        m_songsTitle->setText(input->deviceName());
    else if (noFileStatus && input->connectionStatus() == kZQSourceConnectedNoFile)
        // The words of the input's own status line, which the speaker's row shows beside.
        m_songsTitle->setText(qm::localized("HTS_SID_NO_FILE"));
    else if (!input || input->connectionStatus() != 1)
        m_songsTitle->setText(qm::localized("COM_SNDFILEDLG_READY"));
    // An AV device drops the title chosen above and shows none. Types outside 1 to 4 keep the
    // thumbnail and buttons they have at this point.
    if (const auto av = std::dynamic_pointer_cast<ZQAVSpeakerSource>(input)) {
        m_songsTitle->setText(QString());
        switch (av->deviceType()) {
        case 1: {
            const auto entry = ZQUICPlaybackMenuManager::speakersManager().selectedSpeakerListItem();
            if (!entry || !entry->group())
                m_groupBtn->hide();
            setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_tv"), true);
            break;
        }
        case 2:
        case 3: setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_BD"), true); break;
        case 4: {
            setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_HTS"), true);
            m_groupBtn->show();
            const auto speaker = selectedSpeaker();
            // Surround is offered in group mode 1 only; with no selected speaker the button is
            // hidden.
            m_surroundBtn->setVisible(speaker && speaker->groupMode() == 1);
            break;
        }
        default: break;
        }
    }
    showAsInput();
    setImageNamed(m_serviceImage, QStringLiteral("album_default_29x29_01"), true);
}

// ---- HDMI, optical, coaxial

void ZQHDMIPlayerController::loadView()
{
    ZQDefaultPlayerViewController::loadView();
    setDisableAdjustFrameMethod(true);
    // Unlike the TV player, this one leaves the group button as the default view set it.
    hideTransport(false);
    m_otherSourceThumbnail->show();
    const auto input = selectedInput();
    // A mode that matches no branch leaves key and icon empty, and the default view's source name
    // and thumbnail then stay.
    const QString mode = input ? input->functionMode() : QString();
    QString key, icon;
    bool hideSurround = false;
    if (mode == QLatin1String(kZQHdmiFunctionMode)) {
        key = QStringLiteral("COM_SID_HDMI");
        icon = QStringLiteral("icon_s_others_hdmi");
    } else if (mode == QLatin1String(kZQHdmi1FunctionMode)) {
        key = QStringLiteral("HDMI1");
        icon = QStringLiteral("icon_s_others_hdmi");
    } else if (mode == QLatin1String(kZQHdmi2FunctionMode)) {
        key = QStringLiteral("HDMI2");
        icon = QStringLiteral("icon_s_others_hdmi");
    } else if (mode == QLatin1String(kZQCoaxialFunctionMode)) {
        key = QStringLiteral("HTS_SID_NON_COAXIAL");
        icon = QStringLiteral("icon_s_others_coaxial");
        // Coaxial and the plain optical input are the two cases that lose the surround button. The
        // flag can only hide it, so in the other modes the default view's choice stands.
        hideSurround = true;
    } else if (mode == QLatin1String(kZQDinFunctionMode) && input->isSoundBar()) {
        // The same function mode serves two inputs. The soundbar test must come before the plain
        // one, or a soundbar would be titled optical and lose its surround button.
        key = QStringLiteral("HTS_SID_NON_D_IN");
        icon = QStringLiteral("icon_s_others_din");
    } else if (mode == QLatin1String(kZQDinFunctionMode)) {
        key = QStringLiteral("HTS_SID_NON_OPTICAL");
        icon = QStringLiteral("icon_s_others_optical");
        hideSurround = true;
    }
    if (!key.isEmpty())
        m_sourcename->setText(qm::localized(key));
    if (!icon.isEmpty())
        setImageNamed(m_otherSourceThumbnail, icon, true);
    if (hideSurround)
        m_surroundBtn->hide();
    showAsInput();
}

// ---- AUX

std::shared_ptr<ZQSpeaker> ZQAuxPlayerViewController::speaker() const
{
    return selectedSpeaker();
}

void ZQAuxPlayerViewController::loadView()
{
    ZQDefaultPlayerViewController::loadView();
    setDisableAdjustFrameMethod(true);
    hideTransport(false);
    showAsInput();
    setImageNamed(m_otherSourceThumbnail, QStringLiteral("icon_s_others_aux"), true);
    updateUI();
}

void ZQAuxPlayerViewController::updateUI()
{
    m_otherSourceThumbnail->show();
    m_sourcename->setText(qm::localized("COM_BDP_SID_FUNCTION_AUX_TEXT"));
    // Only status 1 reads as connected; no speaker, no input and any other status all give "not
    // connected".
    const auto input = speaker() ? speaker()->connectionSource() : nullptr;
    m_songsTitle->setText(input && input->connectionStatus() == 1 ? qm::localized("COM_SID_CONNECTED")
                                                                  : qm::localized("COM_SID_NOT_CONNECTED_KR_NOT"));
}

// ---- nothing to play

void ZQNoMusicPlayerViewController::loadView()
{
    ZQDefaultPlayerViewController::loadView();
    // These buttons are disabled but stay in view, while the playlist button is hidden.
    for (QWidget *button : {static_cast<QWidget *>(m_playPauseBtn), static_cast<QWidget *>(m_repeatBtn),
                            static_cast<QWidget *>(m_shuffleBtn), static_cast<QWidget *>(m_previousSongBtn),
                            static_cast<QWidget *>(m_nextSongBtn), static_cast<QWidget *>(m_moreBtn)})
        button->setEnabled(false);
    m_playlistBtn->hide();
    m_artist->setText(qm::localized("No Artist"));
    m_songsTitle->setText(qm::localized("HTS_SID_NO_MUSIC_LOWER"));
    m_sourcename->setText(qm::localized("No Source"));
    m_playtime->hide();
    m_songLength->hide();
    setLayoutConstraints(12, 11, 13);
    // The queue, time labels and bar are removed one by one here because showAsInput would also
    // hide the play button and put up the input artwork.
    removeInlineQueue();
    setImageNamed(m_albumThumbnail, QStringLiteral("albumcover_default_310x310_01"), true);
    setImageNamed(m_serviceImage, QStringLiteral("album_default_29x29_01"), true);
    setImageNamed(m_playerImage, QStringLiteral("album_default_29x29_01"), true);
    m_timeBar->hide();
}

// ---- the connected device

std::shared_ptr<ZQSpeaker> ZQDevicePlayerViewController::speaker() const
{
    return selectedSpeaker();
}

void ZQDevicePlayerViewController::buildView(QWidget *rootView)
{
    ZQBasePlayerViewController::buildView(rootView);
    // Both labels are children of rootView, so Qt deletes them together with it.
    m_deviceImage = new QLabel(rootView);
    m_deviceImage->setObjectName(QStringLiteral("deviceImage"));
    m_deviceImage->setScaledContents(true);
    m_deviceName = new QLabel(rootView);
    m_deviceName->setObjectName(QStringLiteral("deviceName"));
    m_deviceName->setTextFormat(Qt::PlainText);
}

void ZQDevicePlayerViewController::loadView()
{
    ZQBasePlayerViewController::loadView();
    rootView()->setBackgroundColor(QColor::fromRgbF(0.976f, 0.976f, 0.976f, 1.0f));
    updateUI();
}

void ZQDevicePlayerViewController::layoutView(const QSize &size)
{
    // Both labels start 300 pixels right of the view's height: at a height of 90, x is 390. The
    // picture then covers y 8 to 68 and the name y 70 to 88. The members are null until buildView
    // has run, hence the tests.
    ZQBasePlayerViewController::layoutView(size);
    if (m_deviceImage)
        m_deviceImage->setGeometry(size.height() + 300, 8, 80, 60);
    if (m_deviceName)
        m_deviceName->setGeometry(size.height() + 300, 70, 240, 18);
}

void ZQDevicePlayerViewController::updateUI()
{
    const auto input = speaker() ? speaker()->connectionSource() : nullptr;
    // Without an input the pictures and texts of the last update stay as they are.
    if (!input)
        return;
    setImageNamed(m_serviceImage, input->bigImageName(), true);
    setImageNamed(m_deviceImage, input->bigImageName(), true);
    m_serviceTitle->setText(input->connectionStatusString());
    m_deviceName->setText(input->connectionStatus() == 1 ? qm::localized("HTS_SID_DEVICE_CONNECTED") : QString());
    // For such an AUX input the name replaces the text set just above and shows whatever the
    // status. For other inputs the label appears only with status 1, the same condition that gave
    // it a text.
    if (std::dynamic_pointer_cast<ZQAuxSpeakerSource>(input) && !input->isQuorvin()) {
        m_deviceName->setText(qm::localized("COM_BDP_SID_FUNCTION_AUX_TEXT"));
        m_deviceName->show();
    } else {
        m_deviceName->setVisible(input->connectionStatus() == 1);
    }
}
