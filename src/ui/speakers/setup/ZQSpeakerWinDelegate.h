#pragma once
// What the speaker set-up wizard tells the window that opened it (the main window): the speaker
// it put on the home network, the answer of its close confirmation, and a request to quit made
// by closing it during the first launch. The first-launch tutorial tells the same window its
// close confirmation's answer and its request to quit. Every operation is optional. Main thread
// only.

#include <memory>

class ZQSpeaker;

class ZQSpeakerWinDelegate
{
public:
    virtual ~ZQSpeakerWinDelegate() = default;
    // Set-up completed with this speaker; once per set-up.
    virtual void newSpeakeradded(const std::shared_ptr<ZQSpeaker> &speaker) { (void)speaker; }
    // The close confirmation's answer: true lets the wizard's window close.
    virtual void buttonPressedOnMiniPopup(bool answer) { (void)answer; }
    // The application is asked to quit (which runs its own exit confirmation).
    virtual void terminateApplication() {}
};
