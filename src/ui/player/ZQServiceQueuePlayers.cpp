/*
 * Builds the options each service player starts from and adjusts the shared view once it is
 * loaded. A public constructor makes the Options, which pass through a parent's protected
 * constructor or go straight to ZQServicePlayerViewController, so a derived player gets its
 * parent's loading behaviour under its own identifier. Each loadView runs the base first and
 * touches its controls only afterwards.
 */
#include "ui/player/ZQServiceQueuePlayers.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQTrackedButton.h"

#include <QImage>

namespace {

ZQServicePlayerViewController::Options serviceQueuePlayerOptions(QLatin1String identifier)
{
    ZQServicePlayerViewController::Options options;
    options.identifier = identifier;
    return options;
}

ZQServicePlayerViewController::Options serviceQueueMurfieOptions()
{
    // Starts from the common options, so only the three flags set below differ from what the other
    // players pass.
    ZQServicePlayerViewController::Options options = serviceQueuePlayerOptions(ZQSourceIDMurfie);
    options.usesStoredSource = true;
    options.repeatActs = false;
    options.shuffleActs = false;
    return options;
}

} // namespace

ZQRhapsodyPlayerViewController::ZQRhapsodyPlayerViewController()
    : ZQRhapsodyPlayerViewController(serviceQueuePlayerOptions(ZQSourceIDRhapsody))
{
}

ZQRhapsodyPlayerViewController::ZQRhapsodyPlayerViewController(Options options)
    : ZQServicePlayerViewController(std::move(options))
{
}

void ZQRhapsodyPlayerViewController::loadView()
{
    // The base call has to come first: the button used on the next line belongs to the view it
    // loads.
    ZQServicePlayerViewController::loadView();
    moreBtn()->hide();
}

ZQNapsterPlayerViewController::ZQNapsterPlayerViewController()
    : ZQRhapsodyPlayerViewController(serviceQueuePlayerOptions(ZQSourceIDNapster))
{
}

bool ZQNapsterPlayerViewController::moreOpensForItem() const
{
    // With no current item the test stops at the null check and the answer is false.
    return m_currentMusicItem && m_currentMusicItem->streamType() == 1;
}

ZQBugsMusicPlayerViewController::ZQBugsMusicPlayerViewController()
    : ZQBugsMusicPlayerViewController(serviceQueuePlayerOptions(ZQSourceIDBugsMusic))
{
}

ZQBugsMusicPlayerViewController::ZQBugsMusicPlayerViewController(Options options)
    : ZQServicePlayerViewController(std::move(options))
{
}

void ZQBugsMusicPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    moreBtn()->setEnabled(false);
}

ZQSpotifyPlayerViewController::ZQSpotifyPlayerViewController()
    : ZQBugsMusicPlayerViewController(serviceQueuePlayerOptions(ZQSourceIDSpotify))
{
}

ZQMurfiePlayerViewController::ZQMurfiePlayerViewController() : ZQBugsMusicPlayerViewController(serviceQueueMurfieOptions())
{
}

ZQRdioPlayerViewController::ZQRdioPlayerViewController() : ZQServicePlayerViewController(serviceQueuePlayerOptions(ZQSourceIDRdio))
{
}

void ZQRdioPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    timeBar()->setKnobImage(QImage());
    repeatBtn()->hide();
}
