#pragma once
// Answers about the speaker's network link, device switches, firmware and playback errors: the
// access point it uses and the ones it sees in set-up mode, the connection state of the current
// input, network standby, front LED, automatic update, the terms consent, upgrade progress and
// events, and the playback error event.
//
// The access-point list goes out as user info kApListTagName = a ZQWiFiApList (QVariant).

#include "model/requests/ZQUICBaseHandler.h"

#define QM_NETWORK_HANDLER(Class)                                                                                      \
    class Class : public ZQUICBaseHandler                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
        void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
    };

QM_NETWORK_HANDLER(ZQUICApInfo)
QM_NETWORK_HANDLER(ZQUICUnregisterDevice)
QM_NETWORK_HANDLER(ZQUICNetworkStandByMode)
QM_NETWORK_HANDLER(ZQUICLedStatus)
QM_NETWORK_HANDLER(ZQUICAutoUpdate)
QM_NETWORK_HANDLER(ZQUICKPIValue)
QM_NETWORK_HANDLER(ZQUICManualSpeakerUpgrade)

#undef QM_NETWORK_HANDLER

#define QM_POSITIVE_ONLY_HANDLER(Class)                                                                                \
    class Class : public ZQUICBaseHandler                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
    };

// An entry without a name or lock status drops the whole list.
QM_POSITIVE_ONLY_HANDLER(ZQUICApList)
QM_POSITIVE_ONLY_HANDLER(ZQUICConnectionStatus)
QM_POSITIVE_ONLY_HANDLER(ZQUICSpeakerUpgradeStatus)
QM_POSITIVE_ONLY_HANDLER(ZQUICSpeakerUpgradeEvent)
QM_POSITIVE_ONLY_HANDLER(ZQUICManualSpeakerUpgradeErrorEvent)

#undef QM_POSITIVE_ONLY_HANDLER

// Acknowledgements the application reads nothing from.
class ZQUICSetApSecured : public ZQUICBaseHandler
{
};
class ZQUICSetApUnsecured : public ZQUICBaseHandler
{
};
class ZQUICValidAppVersion : public ZQUICBaseHandler
{
};

class ZQUICErrorEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Logs and posts what the speaker's error code means for playback; other codes are ignored.
    void failedResponseNode(const QString &code, const Speaker &speaker);
};
