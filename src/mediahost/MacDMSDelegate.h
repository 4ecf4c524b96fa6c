#pragma once
// What the media-server facade reports to its driver. Calls may come from any thread: the
// start's or the registration's thread, or the UPnP stack's pool threads.

#include <QString>

class MacDMSDelegate
{
public:
    virtual ~MacDMSDelegate() = default;
    // Content registration or a refresh has finished (always 0).
    virtual void methodCallResponse(int result) = 0;
    // A file was not registered: -2001 its path, -2002 its name has 256 characters or more.
    virtual void processErrorResponse(int /*errorCode*/) {}
    // A client asked for content; the server asks whether it may.
    virtual void notifiedAllowDeviceInfo(const QString & /*ip*/, const QString & /*agent*/) {}
};
