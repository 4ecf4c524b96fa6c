#pragma once
// What the application shell needs of the media-server manager (QJDMSManager, reached through
// QJDMSSettingsAppController::sharedInstance()->dmsManager()): start the server at start-up and
// restart it on activation when its settings ask for it. The manager implements it and the
// start-up installs it; while nothing is installed the media server does not run, which the
// callers log.

#include "platform/Installed.h"

class QJDMSManagerLink
{
public:
    virtual ~QJDMSManagerLink() = default;

    // Decides the start-up mode and queues the start; returns at once.
    virtual bool startDMS() = 0;
    // YES when the last start-up decision found the library out of date or the content type changed.
    virtual bool dmsRestartRequired() const = 0;
    // NO: decide again and restart only when required; YES: always stop and start.
    virtual void restartEngineWithForceFlag(bool force) = 0;

    static QJDMSManagerLink *shared() { return qm::Installed<QJDMSManagerLink>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(QJDMSManagerLink *link) { qm::Installed<QJDMSManagerLink>::set(link); }
};
