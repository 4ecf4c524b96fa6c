#pragma once
// The record of one device as the application knows it: names, addresses and what kind of device
// it is. Discovery fills it and classifies it by its model name; every speaker owns the record it
// was made from.

#include "model/util/Property.h"
#include "platform/Settings.h"

#include <QString>

#include <optional>

// Speaker types (an absent type reads as 0).
inline constexpr int kZQSpeakerTypeUnclassified = 0; // handled as a speaker
inline constexpr int kZQSpeakerTypeSpeaker = 1;      // main speaker family, has a multichannel sub-type
inline constexpr int kZQSpeakerTypeSoundBar = 2;
inline constexpr int kZQSpeakerTypeSecondSpeaker = 3;
inline constexpr int kZQSpeakerTypeHub = 4;          // kept in the hub list, never connected
inline constexpr int kZQSpeakerTypeAVDevice = 5;     // reached through a speaker's HDMI chain

class ZQRemoteDeviceInfo
{
public:
    ZQRemoteDeviceInfo() = default;
    ZQRemoteDeviceInfo(const ZQRemoteDeviceInfo &) = delete;
    ZQRemoteDeviceInfo &operator=(const ZQRemoteDeviceInfo &) = delete;

    // The same device: both have a UPnP identifier and the two are equal (case-sensitive). An
    // empty identifier counts as none.
    bool isEqualTo(const ZQRemoteDeviceInfo &other) const;

    // Sets isSpeakerKestrix, speakerType and, for type 1, mxSpeakerType from modelName, with the
    // patterns of the settings or the given ones.
    void generateSpeakerTypeFromModelName();
    void generateSpeakerTypeFromModelName(const qm::settings::ModelNamePatterns &patterns);
    // Sets mxSpeakerType from the character right after the speaker-family prefix (index 7).
    void generateSpeakerMxTypeFromModelName();
    void generateSpeakerMxTypeFromModelName(const qm::settings::ModelNamePatterns &patterns);

    QString name() const { return m_name.get(); }
    void setName(const QString &value) { m_name.set(value); }
    QString modelName() const { return m_modelName.get(); }
    void setModelName(const QString &value) { m_modelName.set(value); }
    // IPv4 address, dotted decimal.
    QString ip() const { return m_ip.get(); }
    void setIp(const QString &value) { m_ip.set(value); }
    // The UPnP unique identifier, the device's identity in place of a hardware address.
    QString upnpFakeMacAddress() const { return m_upnpFakeMacAddress.get(); }
    void setUpnpFakeMacAddress(const QString &value) { m_upnpFakeMacAddress.set(value); }
    // The hardware address the speaker reports in its main information.
    QString realMacAddress() const { return m_realMacAddress.get(); }
    void setRealMacAddress(const QString &value) { m_realMacAddress.set(value); }
    int port() const { return m_port.get(); }
    void setPort(int value) { m_port.set(value); }
    // Model type of the discovery library's classification.
    int type() const { return m_type.get(); }
    void setType(int value) { m_type.set(value); }
    QString uPnPType() const { return m_uPnPType.get(); }
    void setUPnPType(const QString &value) { m_uPnPType.set(value); }
    int modelYear() const { return m_modelYear.get(); }
    void setModelYear(int value) { m_modelYear.set(value); }
    int deviceType() const { return m_deviceType.get(); }
    void setDeviceType(int value) { m_deviceType.set(value); }
    bool isSpeakerKestrix() const { return m_isSpeakerKestrix.get(); }
    void setIsSpeakerKestrix(bool value) { m_isSpeakerKestrix.set(value); }
    // Absent until classified; callers read an absent type as 0.
    std::optional<int> speakerType() const { return m_speakerType.get(); }
    void setSpeakerType(std::optional<int> value) { m_speakerType.set(value); }
    // Multichannel sub-type of a type 1 speaker: 1, 2 or 3.
    int mxSpeakerType() const { return m_mxSpeakerType.get(); }
    void setMxSpeakerType(int value) { m_mxSpeakerType.set(value); }

private:
    qm::Property<QString> m_name;
    qm::Property<QString> m_modelName;
    qm::Property<QString> m_ip;
    qm::Property<QString> m_upnpFakeMacAddress;
    qm::Property<QString> m_realMacAddress;
    qm::Property<int> m_port;
    qm::Property<int> m_type;
    qm::Property<QString> m_uPnPType;
    qm::Property<int> m_modelYear;
    qm::Property<int> m_deviceType;
    qm::Property<bool> m_isSpeakerKestrix;
    qm::Property<std::optional<int>> m_speakerType;
    qm::Property<int> m_mxSpeakerType;
};
