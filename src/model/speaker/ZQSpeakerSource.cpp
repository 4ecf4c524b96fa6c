/*
 * Models the inputs a speaker can play from, each as a source object carrying its localised title,
 * text, description and image names. The constructors fill these in through setTexts() and
 * setImages(), and the factory picks the class from a function-mode string. Afterwards the state
 * changes through setters, some of which rewrite the display fields: device name and type on AV
 * sources, the sound-bar flag on D-IN sources. Status lines are built on request from the current
 * title, connection status and device name. The source-list description is shared mutable state
 * behind its own lock, filled on first read unless set earlier.
 */
#include "model/speaker/ZQSpeakerSource.h"

#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "platform/Resources.h"

namespace {

QString latin(const char *text) { return QString::fromLatin1(text); }

const QString kOneSpace = QStringLiteral(" ");

// Fills the first "%@" of a localised format.
QString filled(const QString &format, const QString &value)
{
    // Without a placeholder the format comes back unchanged. The 2 is the length of "%@": "your %@
    // via" with "Den" becomes "your Den via". A "%@" inside the value is not expanded, as only one
    // replacement is made.
    QString out = format;
    const qsizetype at = out.indexOf(QLatin1String("%@"));
    if (at >= 0)
        out.replace(at, 2, value);
    return out;
}

QString deviceNameOr(const QString &deviceName, const char *fallbackKey)
{
    // The fallback is a localisation key, looked up only when the name is empty; a device name is
    // shown as it is.
    return deviceName.isEmpty() ? qm::localized(fallbackKey) : deviceName;
}

} // namespace

// ---- ZQSpeakerSource

ZQSpeakerSource::ZQSpeakerSource()
    : m_functionMode(QStringLiteral("")), m_subMode(QStringLiteral("")), m_title(QStringLiteral("")),
      m_text(QStringLiteral("")), m_descriptionText(QStringLiteral(""))
{
}

ZQSpeakerSource::~ZQSpeakerSource() = default;

QString ZQSpeakerSource::sourceListDescriptionText() const
{
    {
        // The first lock covers just the quick answer; it is released before descriptionText()
        // runs, so an override may take its time or call back into this object without deadlocking
        // on this mutex.
        std::lock_guard lock(m_sourceListLock);
        if (m_sourceListDescriptionText)
            return *m_sourceListDescriptionText;
    }
    // Read outside the lock: descriptionText() may be a subclass's.
    const QString description = descriptionText();
    std::lock_guard lock(m_sourceListLock);
    // Checked again because another thread may have stored a text while the lock was free. The
    // stored one wins, so an explicit setSourceListDescriptionText() in that gap is not
    // overwritten by the default computed here.
    if (!m_sourceListDescriptionText)
        m_sourceListDescriptionText = description;
    return *m_sourceListDescriptionText;
}

void ZQSpeakerSource::setSourceListDescriptionText(const QString &value)
{
    std::lock_guard lock(m_sourceListLock);
    // An empty string counts as set too: the getter then returns it and no longer falls back to
    // descriptionText().
    m_sourceListDescriptionText = value;
}

QImage ZQSpeakerSource::iconNormalImage() const
{
    const QString name = iconName();
    if (name.isEmpty()) {
        // No icon name gives a transparent 26 x 26 image, so a caller still has something of icon
        // size to draw. The fill is needed because a new QImage's pixels are uninitialised.
        QImage blank(26, 26, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    // The name is tried as a png first, then without a type, which lets a name carry its own
    // extension. If neither is found the result is a null QImage, unlike the blank one above, so
    // callers should be ready for isNull().
    QString path = qm::Resources::path(QStringLiteral("images"), name, QStringLiteral("png"));
    if (path.isEmpty())
        path = qm::Resources::path(QStringLiteral("images"), name);
    return path.isEmpty() ? QImage() : QImage(path);
}

QImage ZQSpeakerSource::iconSelectedImage() const
{
    return iconNormalImage();
}

QString ZQSpeakerSource::connectionStatusString() const
{
    // The plain source reports no status, just its title; the kinds that have one override this
    // and append it with titleWithStatus().
    return title();
}

void ZQSpeakerSource::setTexts(const char *titleKey, const QString &text, const char *descriptionKey)
{
    // The title and description are keys and are localised once, here, so the stored strings keep
    // the language of that moment. The text is stored as given; a caller wanting it localised must
    // do so first.
    setTitle(qm::localized(titleKey));
    setText(text);
    setDescriptionText(qm::localized(descriptionKey));
}

void ZQSpeakerSource::setImages(const char *iconName, const char *bigImageName)
{
    setIconName(latin(iconName));
    setBigImageName(latin(bigImageName));
}

QString ZQSpeakerSource::titleWithStatus(const QString &status) const
{
    // Both values go in with one arg() call, so a "%2" inside a title is not taken for a
    // placeholder. Title "USB" with status "Stick" gives "USB: Stick".
    return QStringLiteral("%1: %2").arg(title(), status);
}

// ---- the input kinds

ZQWifiSpeakerSource::ZQWifiSpeakerSource()
{
    setFunctionMode(latin(kZQWifiFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("Wi-Fi"), QStringLiteral(""),
             QT_TRID_NOOP("Listen to stored music from other devices and online streams."));
    setIconName(QStringLiteral("popup_icon_wifi_"));
}

ZQBluetoothSpeakerSource::ZQBluetoothSpeakerSource()
{
    setFunctionMode(latin(kZQBluetoothFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("COM_SID_BLUETOOTH_KR_ENG"), kOneSpace,
             QT_TRID_NOOP("HTS_SID_LISTEN_STORED_MUSIC_BLUETOOTH"));
    // Stores the list text at construction, so sourceListDescriptionText() finds it set and does
    // not derive it on first read.
    setSourceListDescriptionText(descriptionText());
    setImages("icon_s_devices_bluetooth", "icon_s_others_bluetooth");
}

QString ZQBluetoothSpeakerSource::connectionStatusString() const
{
    // When connected, the device's name is the status, or the localised fallback if it has none.
    // Every status other than the two connected ones, not connected included, reads as ready.
    switch (connectionStatus()) {
    case kZQSourceConnected: return titleWithStatus(deviceNameOr(deviceName(), QT_TRID_NOOP("Connected")));
    case kZQSourceConnectedNoFile: return titleWithStatus(qm::localized("HTS_SID_NO_FILE"));
    default: return titleWithStatus(qm::localized("COM_SNDFILEDLG_READY"));
    }
}

ZQTvSpeakerSource::ZQTvSpeakerSource()
{
    setFunctionMode(latin(kZQTvFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("COM_TV_SID_TV_SOUND_CONNECT"), kOneSpace,
             QT_TRID_NOOP("HTS_SID_BOOST_SOUND_SPEAKER_VELMORA_TV"));
    setImages("icon_s_devices_tv", "icon_s_others_tv");
}

QString ZQTvSpeakerSource::connectionStatusString() const
{
    switch (connectionStatus()) {
    case kZQSourceConnected: return titleWithStatus(deviceNameOr(deviceName(), QT_TRID_NOOP("COM_SID_CONNECTED")));
    case kZQSourceConnectedNoFile: return titleWithStatus(qm::localized("HTS_SID_NO_FILE"));
    default: return titleWithStatus(qm::localized("COM_SNDFILEDLG_READY"));
    }
}

ZQAuxSpeakerSource::ZQAuxSpeakerSource()
{
    setFunctionMode(latin(kZQAuxFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("COM_BDP_SID_FUNCTION_AUX_TEXT"), QStringLiteral(""),
             QT_TRID_NOOP("HTS_SID_LISTEN_MUSIC_FROM_AUDIO_AUX_CABLE"));
    setImages("icon_s_devices_aux", "icon_s_others_aux");
}

void ZQAuxSpeakerSource::setZQQuorvin(bool value)
{
    // The base setter runs first so that the flag is stored before the text that depends on it
    // changes.
    ZQSpeakerSource::setZQQuorvin(value);
    setText(value ? kOneSpace : QStringLiteral(""));
}

QString ZQAuxSpeakerSource::connectionStatusString() const
{
    // Only a Quorvin source shows a status. There, connected without a file is not told apart and
    // falls through to the not-connected text.
    if (!isQuorvin())
        return title();
    if (connectionStatus() == kZQSourceConnected)
        return titleWithStatus(deviceNameOr(deviceName(), QT_TRID_NOOP("COM_SID_CONNECTED")));
    return titleWithStatus(qm::localized("COM_SID_NOT_CONNECTED_KR_NOT"));
}

ZQUsbSpeakerSource::ZQUsbSpeakerSource()
{
    setFunctionMode(latin(kZQUsbFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("USB"), QStringLiteral(""),
             QT_TRID_NOOP("Play audio from a USB storage device by connecting it directly to a speaker."));
    setImages("icon_s_devices_USB", "icon_s_others_USB");
}

QString ZQUsbSpeakerSource::descriptionText() const
{
    // Worked out on each call, so the answer follows the connection status while the description
    // stored by the constructor stays intact for when the device goes.
    const int32_t status = connectionStatus();
    if (status == kZQSourceConnected || status == kZQSourceConnectedNoFile)
        return qm::localized("HTS_SID_DEVICE_CONNECTED");
    return ZQSpeakerSource::descriptionText();
}

QString ZQUsbSpeakerSource::connectionStatusString() const
{
    switch (connectionStatus()) {
    case kZQSourceConnected: return titleWithStatus(deviceNameOr(deviceName(), QT_TRID_NOOP("Connected")));
    case kZQSourceConnectedNoFile: return titleWithStatus(qm::localized("HTS_SID_NO_FILE"));
    default: return titleWithStatus(qm::localized("COM_SID_NOT_CONNECTED_KR_NOT"));
    }
}

QString ZQUsbSpeakerSource::playerClass()
{
    return latin(kZQUSBPlayerViewControllerClassName);
}

ZQHdmiSpeakerSource::ZQHdmiSpeakerSource(const QString &functionMode)
{
    // Any mode other than the two numbered ones, an unknown string included, ends up as plain
    // HDMI. The same key then serves as title and text, so the two always match at construction.
    const char *mode = kZQHdmiFunctionMode;
    const char *key = QT_TRID_NOOP("COM_SID_HDMI");
    if (functionMode == QLatin1String(kZQHdmi1FunctionMode)) {
        mode = kZQHdmi1FunctionMode;
        key = QT_TRID_NOOP("HDMI1");
    } else if (functionMode == QLatin1String(kZQHdmi2FunctionMode)) {
        mode = kZQHdmi2FunctionMode;
        key = QT_TRID_NOOP("HDMI2");
    }
    setFunctionMode(latin(mode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(key, qm::localized(key), QT_TRID_NOOP("HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SPEAKER_HDMI_CBLE"));
    setSourceListDescriptionText(descriptionText());
    setImages("icon_s_devices_hdmi", "icon_s_others_hdmi");
}

ZQCoaxialSpeakerSource::ZQCoaxialSpeakerSource()
{
    setFunctionMode(latin(kZQCoaxialFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeCP));
    setTexts(QT_TRID_NOOP("HTS_SID_NON_COAXIAL"), QStringLiteral(""),
             QT_TRID_NOOP("HTS_SID_PLAY_AUDIO_FORM_EXTERNAL_DEVICE_COAXIAL_CABLE"));
    setImages("icon_s_devices_coaxial", "icon_s_others_coaxial");
}

namespace {

// Rewrites the whole set, not just what differs between the optical and D-IN forms. The connection
// status goes back to not connected on every call, so a caller changing the sound-bar flag must
// set the status afterwards.
void applyDinSet(ZQSpeakerSource &source, bool soundBar)
{
    source.setFunctionMode(latin(kZQDinFunctionMode));
    source.setSubMode(latin(kZQSpeakerSubModeCP));
    source.setConnectionStatus(kZQSourceNotConnected);
    const char *titleKey = soundBar ? QT_TRID_NOOP("HTS_SID_NON_D_IN") : QT_TRID_NOOP("HTS_SID_NON_OPTICAL");
    source.setTitle(qm::localized(titleKey));
    source.setText(qm::localized(titleKey));
    source.setDescriptionText(qm::localized(soundBar ? "HTS_SID_PLAY_AUDIO_FORM_EXTERNAL_DEVICE_DIN_CABLE"
                                                     : "HTS_SID_PLAY_AUDIO_FROM_EXTERNAL_SHOW_ABOVE"));
    source.setIconName(latin(soundBar ? "icon_s_devices_din" : "icon_s_devices_optical"));
    source.setBigImageName(latin(soundBar ? "icon_s_others_din" : "icon_s_others_optical"));
}

} // namespace

ZQDinSpeakerSource::ZQDinSpeakerSource()
{
    applyDinSet(*this, false);
}

void ZQDinSpeakerSource::setZQSoundBar(bool value)
{
    ZQSpeakerSource::setZQSoundBar(value);
    applyDinSet(*this, value);
}

// ---- AV devices

namespace {

struct AVDeviceKind
{
    const char *typeString;
    const char *iconName;
    const char *bigImageName;
    const char *titleTypeKey;
};

// The one place where a device type becomes strings and images. Types 2 and 3 share their images.
// Type 0 and any unlisted value give empty image names and the "none" type string, yet still the
// "TV" title key.
AVDeviceKind avDeviceKind(uint64_t deviceType)
{
    switch (deviceType) {
    case 1: return {kZQAVDeviceTypeStringTV, "icon_s_devices_tv", "icon_s_others_tv", QT_TRID_NOOP("TV")};
    case 2: return {kZQAVDeviceTypeStringBDP, "icon_s_devices_BD", "icon_s_others_BD", QT_TRID_NOOP("BD Player")};
    case 3: return {kZQAVDeviceTypeStringPVR, "icon_s_devices_BD", "icon_s_others_BD", QT_TRID_NOOP("PVR")};
    case 4: return {kZQAVDeviceTypeStringBDHTS, "icon_s_devices_HTS", "icon_s_others_HTS", QT_TRID_NOOP("HTS")};
    default: return {kZQAVDeviceTypeStringNone, "", "", QT_TRID_NOOP("TV")};
    }
}

} // namespace

ZQAVSpeakerSource::ZQAVSpeakerSource()
{
    setFunctionMode(latin(kZQAVFunctionMode));
    setSubMode(latin(kZQSpeakerSubModeDevice));
    setDescriptionText(qm::localized("HTS_SID_DEVICE_CONNECTED"));
    // Calls made in a constructor reach this class's own setters, so these two lines also set the
    // title, text, list description and image names to match an unnamed device of type 0.
    setDeviceName(QStringLiteral(""));
    setDeviceType(0);
}

void ZQAVSpeakerSource::setDeviceName(const QString &value)
{
    // The device name drives the title, text and list description, so a value set on those
    // directly lasts only until the next rename.
    ZQSpeakerSource::setDeviceName(value);
    setTitle(value);
    setText(value);
    setSourceListDescriptionText(
        filled(qm::localized("Connect your speakers and your %@ via Wi-Fi to enjoy surround sound."), value));
}

void ZQAVSpeakerSource::setDeviceType(uint64_t value)
{
    // Storing the type and choosing the images together keeps them in step: type 4 selects the HTS
    // pair, and going back to 0 clears both names.
    m_deviceType.set(value);
    const AVDeviceKind kind = avDeviceKind(value);
    setImages(kind.iconName, kind.bigImageName);
}

QString ZQAVSpeakerSource::deviceTypeString() const
{
    return latin(avDeviceKind(deviceType()).typeString);
}

QString ZQAVSpeakerSource::deviceTitleTypeString() const
{
    return qm::localized(avDeviceKind(deviceType()).titleTypeKey);
}

std::shared_ptr<ZQRemoteDeviceInfo> ZQAVSpeakerSource::remoteDeviceInfo() const
{
    // A new object on each call, holding a snapshot: later changes to this source do not reach it.
    // The device name fills both the name and the model name.
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    const QString name = deviceName();
    info->setName(name);
    info->setModelName(name);
    info->setIp(deviceIP());
    info->setRealMacAddress(deviceMACAddr());
    info->setDeviceType(static_cast<int>(deviceType()));
    info->setSpeakerType(kZQSpeakerTypeAVDevice);
    return info;
}

// ---- factory

std::shared_ptr<ZQSpeakerSource> ZQSpeakerSourceFactory::sourceFromString(const QString &functionMode)
{
    // Matching is exact and case-sensitive, and each call creates a separate object.
    if (functionMode == QLatin1String(kZQWifiFunctionMode))
        return std::make_shared<ZQWifiSpeakerSource>();
    if (functionMode == QLatin1String(kZQAuxFunctionMode))
        return std::make_shared<ZQAuxSpeakerSource>();
    if (functionMode == QLatin1String(kZQTvFunctionMode))
        return std::make_shared<ZQTvSpeakerSource>();
    if (functionMode == QLatin1String(kZQBluetoothFunctionMode))
        return std::make_shared<ZQBluetoothSpeakerSource>();
    if (functionMode == QLatin1String(kZQUsbFunctionMode))
        return std::make_shared<ZQUsbSpeakerSource>();
    if (functionMode == QLatin1String(kZQHdmiFunctionMode))
        return std::make_shared<ZQHdmiSpeakerSource>(functionMode);
    if (functionMode == QLatin1String(kZQCoaxialFunctionMode))
        return std::make_shared<ZQCoaxialSpeakerSource>();
    if (functionMode == QLatin1String(kZQDinFunctionMode))
        return std::make_shared<ZQDinSpeakerSource>();
    // The numbered modes are passed on, as the HDMI constructor uses the string to choose its mode
    // and title.
    if (functionMode == QLatin1String(kZQHdmi1FunctionMode) || functionMode == QLatin1String(kZQHdmi2FunctionMode))
        return std::make_shared<ZQHdmiSpeakerSource>(functionMode);
    // An unmatched or empty string still gives an object, never null: a plain source with an empty
    // function mode. AV sources are not created by this factory.
    return std::make_shared<ZQSpeakerSource>();
}
