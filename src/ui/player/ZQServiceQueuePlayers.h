#pragma once
// The players of the services whose only extras over the default player are the service's own
// transport, repeat, shuffle and queue: Rhapsody, Napster, Rdio, Bugs, Spotify and Murfie. Each is
// the service-player base with its identifier and a few differences at loading:
// - Rhapsody and Napster hide the more button at loading (the default shows it again per item);
//   Napster's opens only for a station stream (stream type 1);
// - Bugs, Spotify and Murfie disable it; Murfie has no repeat or shuffle of its own and plays
//   through the source the players manager set;
// - Rdio hides repeat, drops the time bar's knob and keeps the default's more, clean-up and
//   disappearing (no source of the running application names it; it is reachable by class name).

#include "ui/player/ZQServicePlayerViewController.h"

class ZQRhapsodyPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQRhapsodyPlayerViewController();

protected:
    explicit ZQRhapsodyPlayerViewController(Options options);
    void loadView() override;
};

class ZQNapsterPlayerViewController : public ZQRhapsodyPlayerViewController
{
    Q_OBJECT
public:
    ZQNapsterPlayerViewController();
    bool moreOpensForItem() const override;
};

class ZQBugsMusicPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQBugsMusicPlayerViewController();

protected:
    explicit ZQBugsMusicPlayerViewController(Options options);
    void loadView() override;
};

class ZQSpotifyPlayerViewController : public ZQBugsMusicPlayerViewController
{
    Q_OBJECT
public:
    ZQSpotifyPlayerViewController();
};

class ZQMurfiePlayerViewController : public ZQBugsMusicPlayerViewController
{
    Q_OBJECT
public:
    ZQMurfiePlayerViewController();
};

class ZQRdioPlayerViewController : public ZQServicePlayerViewController
{
    Q_OBJECT
public:
    ZQRdioPlayerViewController();
    void moreBtnAction() override {}
    void cleanUp() override { ZQDefaultPlayerViewController::cleanUp(); }
    void viewDidDisappear() override {}

protected:
    void loadView() override;
};
