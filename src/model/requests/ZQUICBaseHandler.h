#pragma once
// Handler base of the speaker-control family ("UIC"). Created by the reply dispatch for a UIC
// answer whose method has no class of its own: it handles nothing itself except the media-server
// part of a global search ("UniversalSearchMusicList"), which it hands to the global-search reader.
// Every speaker-control handler derives from it and follows the threading rule of ZQBaseHandler.h:
// parse in the hooks, hand writes to applyOnMainQueue() and posts to postNotificationName().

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
    // to; installed by that reader (the hooks do nothing while none is installed). They get the
    // handler, so that their writes and posts join the answer's main-queue block like any other.
    using DMSForward = std::function<void(ZQBaseHandler &handler, const QString &method,
                                          const qm::XmlDocument &document, const Speaker &speaker)>;
    static void setGlobalSearchMusicList(DMSForward positive, DMSForward negative);
    // Installs the two only while none are installed; true when it did.
    static bool setGlobalSearchMusicListUnlessSet(DMSForward positive, DMSForward negative);
};
