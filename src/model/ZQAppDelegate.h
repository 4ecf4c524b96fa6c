#pragma once
// What the model needs of the application shell: the current main window, so that a change of
// selection can end any editing there. The shell installs itself; without it nothing happens.

class ZQMainWindowLink
{
public:
    virtual ~ZQMainWindowLink() = default;
    // Makes the window's first responder nil (ends editing in its fields).
    virtual void makeFirstResponderNil() = 0;
};

class ZQAppDelegate
{
public:
    virtual ~ZQAppDelegate() = default;
    // Null while there is no main window.
    virtual ZQMainWindowLink *currentMainWindow() const = 0;

    // The shell of the process; null before it installs itself. Read on the main thread.
    static ZQAppDelegate *shared();
    static void setShared(ZQAppDelegate *delegate);
};
