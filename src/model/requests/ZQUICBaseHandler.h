#pragma once
// Handler base of the speaker-control family ("UIC"). Created by the reply dispatch for a UIC
// answer whose method has no class of its own: it handles nothing itself except the media-server
// part of a global search ("UniversalSearchMusicList"), which it hands to the global-search reader.

#include "model/requests/ZQBaseHandler.h"

#include <functional>

class ZQUICBaseHandler : public ZQBaseHandler
{
public:
    // "UIC" + method + "Notification".
    QString notificationKeyFromMethodName(const QString &method) const override;
    void positiveResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                           const Speaker &speaker) override;
    void negativeResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                           const Speaker &speaker) override;

    // The class operations of the global-search music-list reader that the two DMS hooks forward
    // to; installed by that reader (the hooks do nothing while none is installed).
    using DMSForward = std::function<void(const QString &method, const qm::XmlDocument &document, const Speaker &speaker)>;
    static void setGlobalSearchMusicList(DMSForward positive, DMSForward negative);
};
