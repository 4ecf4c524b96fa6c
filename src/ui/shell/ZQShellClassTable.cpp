// The classes the shell creates by name. Each later pane, window and manager adds its line here:
//   registry.add<ZQSpeakerBarController>(QString::fromLatin1(ZQShellClassNames::kSpeakerBar));

#include "ui/shell/ZQShellComponents.h"
#include "ui/shell/ZQGlobalSearchController.h"
#include "ui/shell/ZQOtherMusicSourcesController.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/shell/ZQSpeakerBarController.h"
#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"
#include "ui/speakers/ZQCreateGroupController.h"
#include "ui/speakers/ZQEqualizerController.h"
#include "ui/speakers/ZQGroupVolumeViewController.h"
#include "ui/speakers/ZQSpeakerSourceController.h"
#include "ui/speakers/ZQSpeakerTabPanel.h"

#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQInputPlayers.h"
#include "ui/player/ZQMyMacPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQQueueListViewController.h"
#include "ui/player/ZQThisMacQueueListViewController.h"
#include "ui/player/ZQUSBPlayerViewController.h"

#include "ui/mediaserver/QJDMSSettingsWindowController.h"
#include "ui/services/ZQSiriusXMViewController.h"
#include "ui/services/ZQTidalViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/library/ZQDevicesViewController.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQMyMacViewController.h"

void registerShellClasses(ZQShellClassRegistry &registry)
{
    // The players manager and the players it makes by name.
    registry.add<ZQPlayersManager>(QString::fromLatin1(ZQShellClassNames::kPlayersManager));
    registry.add<ZQDefaultPlayerViewController>(QStringLiteral("ZQDefaultPlayerViewController"));
    registry.add<ZQTvPlayerViewController>(QStringLiteral("ZQTvPlayerViewController"));
    registry.add<ZQHDMIPlayerController>(QStringLiteral("ZQHDMIPlayerController"));
    registry.add<ZQAuxPlayerViewController>(QStringLiteral("ZQAuxPlayerViewController"));
    registry.add<ZQNoMusicPlayerViewController>(QString::fromLatin1(ZQShellClassNames::kNoMusicPlayer));
    registry.add<ZQDevicePlayerViewController>(QStringLiteral("ZQDevicePlayerViewController"));
    registry.add<ZQUSBPlayerViewController>(QStringLiteral("ZQUSBPlayerViewController"));
    registry.add<ZQMyMacPlayerViewController>(QStringLiteral("ZQMyMacPlayerViewController"));
    // The two queue panels of the main window's queue column.
    registry.add<ZQThisMacQueueListViewController>(QString::fromLatin1(ZQShellClassNames::kThisMacQueue));
    registry.add<ZQQueueListViewController>(QString::fromLatin1(ZQShellClassNames::kServiceQueue));
    registry.add(QString::fromLatin1(ZQShellClassNames::kSpeakerBar),
                 [] { return std::make_unique<ZQSpeakerBarController>(); });
    registry.add<ZQSpeakerTabPanel>(QString::fromLatin1(ZQShellClassNames::kSpeakerTabPanel));
    // The speaker dialogs the speaker list and the player open by name.
    registry.add<ZQCreateGroupController>(QString::fromLatin1(ZQShellClassNames::kCreateGroupController));
    registry.add<ZQSpeakerSourceController>(QStringLiteral("ZQSpeakerSourceController"));
    registry.add<ZQEqualizerController>(QStringLiteral("ZQEqualizerController"));
    // The group volume pane of the main window: the speaker list's panel subclass.
    registry.add<ZQGroupVolumeViewController>(QString::fromLatin1(ZQShellClassNames::kGroupVolume));
    // The source list and the browser area.
    registry.add(QString::fromLatin1(ZQShellClassNames::kSourceList),
                 [] { return std::make_unique<ZQSourceListViewController>(); });
    registry.add(QString::fromLatin1(ZQShellClassNames::kSourceMenu),
                 [] { return std::make_unique<ZQSourceMenuViewController>(); });
    registry.add(QString::fromLatin1(ZQShellClassNames::kOtherMusicSources),
                 [] { return std::make_unique<ZQOtherMusicSourcesController>(); });
    registry.add(QString::fromLatin1(ZQShellClassNames::kGlobalSearch),
                 [] { return std::make_unique<ZQGlobalSearchController>(); });
    registry.add<ZQTermAndConditionsForOneSpeaker>(QString::fromLatin1(ZQShellClassNames::kTermsWindow));

    // The media-server settings window (one per process; the component shows it).
    registry.add<QJDMSSettingsWindowComponent>(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow));
    // Service roots, made by their source's rootControllerClass.
    registry.add<ZQTuneInViewController>(QStringLiteral("ZQTuneInViewController"));
    // A root made from this table makes its pages and sign-in screen from it too.
    registry.add(QStringLiteral("ZQTidalViewController"),
                 [&registry] { return std::make_unique<ZQTidalViewController>(&registry); });
    registry.add(QStringLiteral("ZQSiriusXMViewController"),
                 [&registry] { return std::make_unique<ZQSiriusXMViewController>(&registry); });
    // This computer's library: its root and the tab stacks it makes by name.
    registry.add(QStringLiteral("ZQMyMacViewController"), [] { return std::make_unique<ZQMyMacViewController>(); });
    registry.add<ZQMyMacSongsStackedViewController>(QStringLiteral("ZQMyMacSongsStackedViewController"));
    // The browser of the other media servers the selected speaker sees.
    registry.add(QString::fromLatin1(ZQShellClassNames::kDevicesViewController),
                 [] { return std::make_unique<ZQDevicesViewController>(); });
}
