#pragma once
// The input that is active on a speaker (network or one of its physical or wireless inputs), with
// the texts and images the views show for it. ZQSpeakerSourceFactory turns the speaker's
// function-mode text into the right kind; AV devices the speaker knows are ZQAVSpeakerSource.
//
// Titles, texts and descriptions are localised when they are set from their keys.

#include "model/util/Property.h"

#include <QImage>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class ZQRemoteDeviceInfo;

// Function modes.
inline constexpr const char *kZQWifiFunctionMode = "wifi";
inline constexpr const char *kZQBluetoothFunctionMode = "bt";
inline constexpr const char *kZQTvFunctionMode = "soundshare";
inline constexpr const char *kZQAuxFunctionMode = "aux";
inline constexpr const char *kZQUsbFunctionMode = "usb";
inline constexpr const char *kZQHdmiFunctionMode = "hdmi";
inline constexpr const char *kZQHdmi1FunctionMode = "hdmi1";
inline constexpr const char *kZQHdmi2FunctionMode = "hdmi2";
inline constexpr const char *kZQDinFunctionMode = "optical";
inline constexpr const char *kZQCoaxialFunctionMode = "coaxial";
inline constexpr const char *kZQAVFunctionMode = "ZQAVFunctionMode";
inline constexpr const char *kZQNoWiFiMode = "nowifi";

// Sub modes.
inline constexpr const char *kZQSpeakerSubModeCP = "cp";
inline constexpr const char *kZQSpeakerSubModeDevice = "device";
inline constexpr const char *kZQSpeakerSubModeDLNA = "dlna";

// The speaker's connection-status texts; the handlers map "on" to 1 and "nofile" to 2.
inline constexpr const char *kZQSpeakerConnectionStatusOn = "on";
inline constexpr const char *kZQSpeakerConnectionStatusOff = "off";
inline constexpr const char *kZQSpeakerConnectionStatusNoFile = "nofile";

inline constexpr int32_t kZQSourceNotConnected = 0;
inline constexpr int32_t kZQSourceConnected = 1;
inline constexpr int32_t kZQSourceConnectedNoFile = 2;

// Type texts of AV devices.
inline constexpr const char *kZQAVDeviceTypeStringTV = "tv";
inline constexpr const char *kZQAVDeviceTypeStringBDP = "bdp";
inline constexpr const char *kZQAVDeviceTypeStringPVR = "pvr";
inline constexpr const char *kZQAVDeviceTypeStringBDHTS = "bdhts";
inline constexpr const char *kZQAVDeviceTypeStringNone = "none";

// The now-playing view class that plays a speaker's USB input (built with the views).
inline constexpr const char *kZQUSBPlayerViewControllerClassName = "ZQUSBPlayerViewController";

class ZQSpeakerSource
{
public:
    // A plain source: every text empty, status 0, both flags off.
    ZQSpeakerSource();
    virtual ~ZQSpeakerSource();
    ZQSpeakerSource(const ZQSpeakerSource &) = delete;
    ZQSpeakerSource &operator=(const ZQSpeakerSource &) = delete;

    QString functionMode() const { return m_functionMode.get(); }
    void setFunctionMode(const QString &value) { m_functionMode.set(value); }
    QString subMode() const { return m_subMode.get(); }
    void setSubMode(const QString &value) { m_subMode.set(value); }
    // 0 not connected, 1 connected, 2 connected but nothing playable.
    int32_t connectionStatus() const { return m_connectionStatus.get(); }
    void setConnectionStatus(int32_t value) { m_connectionStatus.set(value); }
    // Name of the device connected to the input, as the speaker reports it.
    QString deviceName() const { return m_deviceName.get(); }
    virtual void setDeviceName(const QString &value) { m_deviceName.set(value); }
    // The one speaker model whose AUX input reports a connection state.
    bool isQuorvin() const { return m_isQuorvin.get(); }
    virtual void setZQQuorvin(bool value) { m_isQuorvin.set(value); }
    bool isSoundBar() const { return m_isSoundBar.get(); }
    virtual void setZQSoundBar(bool value) { m_isSoundBar.set(value); }

    QString title() const { return m_title.get(); }
    void setTitle(const QString &value) { m_title.set(value); }
    QString text() const { return m_text.get(); }
    void setText(const QString &value) { m_text.set(value); }
    virtual QString descriptionText() const { return m_descriptionText.get(); }
    void setDescriptionText(const QString &value) { m_descriptionText.set(value); }
    // When never set: the description at the first read, kept from then on.
    QString sourceListDescriptionText() const;
    void setSourceListDescriptionText(const QString &value);
    QString iconName() const { return m_iconName.get(); }
    void setIconName(const QString &value) { m_iconName.set(value); }
    QString bigImageName() const { return m_bigImageName.get(); }
    void setBigImageName(const QString &value) { m_bigImageName.set(value); }
    QVariantList availablSources() const { return m_availablSources.get(); }
    void setAvailablSources(const QVariantList &value) { m_availablSources.set(value); }

    // The image resource named by iconName (both states show the same one); a blank 26 x 26 image
    // when there is no icon name, a null image when the resource is missing.
    QImage iconNormalImage() const;
    QImage iconSelectedImage() const;

    // The status line under the input: the title, or for some inputs "title: status".
    virtual QString connectionStatusString() const;

protected:
    // Sets the title, text and description from localisation keys.
    void setTexts(const char *titleKey, const QString &text, const char *descriptionKey);
    void setImages(const char *iconName, const char *bigImageName);
    // "title: status", the status a localisation key or a device name.
    QString titleWithStatus(const QString &status) const;

private:
    qm::Property<QString> m_functionMode;
    qm::Property<QString> m_subMode;
    qm::Property<int32_t> m_connectionStatus;
    qm::Property<QString> m_deviceName;
    qm::Property<bool> m_isQuorvin;
    qm::Property<bool> m_isSoundBar;
    qm::Property<QString> m_title;
    qm::Property<QString> m_text;
    qm::Property<QString> m_descriptionText;
    mutable std::mutex m_sourceListLock; // guards m_sourceListDescriptionText
    mutable std::optional<QString> m_sourceListDescriptionText;
    qm::Property<QString> m_iconName;
    qm::Property<QString> m_bigImageName;
    qm::Property<QVariantList> m_availablSources;
};

class ZQWifiSpeakerSource : public ZQSpeakerSource
{
public:
    ZQWifiSpeakerSource();
};

class ZQBluetoothSpeakerSource : public ZQSpeakerSource
{
public:
    ZQBluetoothSpeakerSource();
    QString connectionStatusString() const override;
};

class ZQTvSpeakerSource : public ZQSpeakerSource
{
public:
    ZQTvSpeakerSource();
    QString connectionStatusString() const override;
};

class ZQAuxSpeakerSource : public ZQSpeakerSource
{
public:
    ZQAuxSpeakerSource();
    void setZQQuorvin(bool value) override;
    QString connectionStatusString() const override;
};

class ZQUsbSpeakerSource : public ZQSpeakerSource
{
public:
    ZQUsbSpeakerSource();
    // While something is connected: "HTS_SID_DEVICE_CONNECTED".
    QString descriptionText() const override;
    QString connectionStatusString() const override;
    // Name of the now-playing view class for USB playback.
    static QString playerClass();
};

class ZQHdmiSpeakerSource : public ZQSpeakerSource
{
public:
    ZQHdmiSpeakerSource() : ZQHdmiSpeakerSource(QString::fromLatin1(kZQHdmiFunctionMode)) {}
    // "hdmi1" and "hdmi2" keep their mode; any other text gives "hdmi".
    explicit ZQHdmiSpeakerSource(const QString &functionMode);
};

class ZQCoaxialSpeakerSource : public ZQSpeakerSource
{
public:
    ZQCoaxialSpeakerSource();
};

class ZQDinSpeakerSource : public ZQSpeakerSource
{
public:
    ZQDinSpeakerSource();
    // Stores the flag and resets the source to the soundbar's (D.IN) or the optical set, status 0.
    void setZQSoundBar(bool value) override;
};

class ZQAVSpeakerSource : public ZQSpeakerSource
{
public:
    ZQAVSpeakerSource();

    // Also the title and text, and fills the source-list description.
    void setDeviceName(const QString &value) override;

    // 1 TV, 2 Blu-ray player, 3 recorder, 4 Blu-ray home theatre; anything else is no known type.
    uint64_t deviceType() const { return m_deviceType.get(); }
    void setDeviceType(uint64_t value);
    QString deviceIP() const { return m_deviceIP.get(); }
    void setDeviceIP(const QString &value) { m_deviceIP.set(value); }
    QString deviceMACAddr() const { return m_deviceMACAddr.get(); }
    void setDeviceMACAddr(const QString &value) { m_deviceMACAddr.set(value); }
    bool isMultichCapable() const { return m_multichCapable.get(); }
    void setMultichCapable(bool value) { m_multichCapable.set(value); }

    QString deviceTypeString() const;
    // Localised.
    QString deviceTitleTypeString() const;

    // A new device record for the AV device, speaker type 5: how a home-theatre unit becomes a
    // speaker object.
    std::shared_ptr<ZQRemoteDeviceInfo> remoteDeviceInfo() const;

private:
    qm::Property<uint64_t> m_deviceType;
    qm::Property<QString> m_deviceIP;
    qm::Property<QString> m_deviceMACAddr;
    qm::Property<bool> m_multichCapable;
};

class ZQSpeakerSourceFactory
{
public:
    // A new source of the kind the function-mode text names (exact comparison); a plain source for
    // any other text.
    static std::shared_ptr<ZQSpeakerSource> sourceFromString(const QString &functionMode);
};
