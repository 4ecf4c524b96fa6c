#pragma once
// What the application needs of speaker discovery: start it once at start-up, refresh it when the
// computer's network changes. The discovery manager (ZQSearchDeviceManager) implements it and the
// start-up installs it; while nothing is installed discovery does not run, which the callers log.

#include "platform/Installed.h"

class ZQSearchDeviceLink
{
public:
    virtual ~ZQSearchDeviceLink() = default;

    // Registers the control point and searches for the speakers. Runs long; call off the main thread.
    virtual void startUPnP() = 0;
    // While discovery runs: forgets the found speakers silently and searches again; else starts it.
    virtual void refreshUPnP() = 0;

    static ZQSearchDeviceLink *shared() { return qm::Installed<ZQSearchDeviceLink>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(ZQSearchDeviceLink *link) { qm::Installed<ZQSearchDeviceLink>::set(link); }
};
