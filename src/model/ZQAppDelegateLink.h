#pragma once
// What the model needs of the application shell: the current main window, so that a change of
// selection can end any editing there. The shell's application delegate installs itself; without
// it nothing happens.

#include "platform/Installed.h"

class ZQMainWindowLink
{
public:
    virtual ~ZQMainWindowLink() = default;
    // Makes the window's first responder nil (ends editing in its fields).
    virtual void makeFirstResponderNil() = 0;
};

class ZQAppDelegateLink
{
public:
    virtual ~ZQAppDelegateLink() = default;
    // Null while there is no main window.
    virtual ZQMainWindowLink *currentMainWindow() const = 0;

    // The shell of the process; null before it installs itself. Read on the main thread.
    static ZQAppDelegateLink *shared() { return qm::Installed<ZQAppDelegateLink>::get(); }
    static void setShared(ZQAppDelegateLink *delegate) { qm::Installed<ZQAppDelegateLink>::set(delegate); }
};
