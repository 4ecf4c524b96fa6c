#pragma once
// What an outside service streams on the speaker, and the status of that stream. A new media id
// starts a new now-playing item; the same one refreshes it. Station-like services (and any station
// stream) leave the speaker's queue empty and flagged so; the others keep it. An answer naming no
// stream clears the service's part of the record, and the item only while the speaker records no
// playback of its own.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMRadioInfo : public ZQCPMBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

    // The services whose queue the speaker does not keep.
    static bool isStationLikeService(const QString &cpname);
};

// A refused command marks the playing item refused (6); Pandora's "are you still there?" time-out
// comes as its own error.
class ZQCPMPlaybackStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
