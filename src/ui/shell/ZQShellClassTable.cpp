// The classes the shell creates by name. Each later pane, window and manager adds its line here:
//   registry.add<ZQSpeakerBarController>(QString::fromLatin1(ZQShellClassNames::kSpeakerBar));

#include "ui/shell/ZQShellComponents.h"
#include "ui/shell/ZQGlobalSearchController.h"
#include "ui/shell/ZQOtherMusicSourcesController.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/shell/ZQSpeakerBarController.h"
#include "ui/shell/ZQTermAndConditionsForOneSpeaker.h"
#include "ui/settings/ZQManualSpeakerUpdate.h"
#include "ui/settings/ZQSettingsWindowController.h"
#include "ui/settings/ZQAlarmStationsController.h"
#include "ui/settings/ZQAlarmViewController.h"
#include "ui/settings/ZQAppTutorialWindowController.h"
#include "ui/settings/ZQClockWindowController.h"
#include "ui/settings/ZQHUBWirelessBand.h"
#include "ui/settings/ZQSettingsWindowDevice.h"
#include "ui/settings/ZQSupportWindowController.h"
#include "ui/settings/ZQSpeakerSleepTimerWindowController.h"
#include "ui/settings/ZQEditAlarmViewController.h"
#include "ui/settings/ZQVelmoraQuillmesh.h"
#include "ui/speakers/ZQCreateGroupController.h"
#include "ui/speakers/ZQEqualizerController.h"
#include "ui/speakers/ZQGroupVolumeViewController.h"
#include "ui/speakers/ZQSpeakerSourceController.h"
#include "ui/speakers/ZQSpeakerTabPanel.h"
#include "ui/speakers/ZQSurroundSetup.h"
#include "ui/speakers/setup/ZQSpeakerWinController.h"

#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQInputPlayers.h"
#include "ui/player/ZQMyMacPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQQueueListViewController.h"
#include "ui/player/ZQThisMacQueueListViewController.h"
#include "ui/player/ZQUSBPlayerViewController.h"
#include "ui/player/ZQCatalogPlayers.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/player/ZQServiceQueuePlayers.h"

#include "ui/mediaserver/QJDMSSettingsWindowController.h"
#include "ui/services/ZQ7DigitalViewController.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQDeezerViewController.h"
#include "ui/services/ZQPandoraSearchStackedViewController.h"
#include "ui/services/ZQPandoraStationsStackedViewController.h"
#include "ui/services/ZQPandoraViewController.h"
#include "ui/services/ZQQobuzViewController.h"
#include "ui/services/ZQRdioViewController.h"
#include "ui/services/ZQNapsterViewController.h"
#include "ui/services/ZQRhapsodyViewController.h"
#include "ui/services/ZQSiriusXMViewController.h"
#include "ui/services/ZQSpotifyViewController.h"
#include "ui/services/ZQTidalViewController.h"
#include "ui/services/ZQRdioBaseItemViewController.h"
#include "ui/services/ZQTuneInFavoritesStackedViewController.h"
#include "ui/services/ZQiHeartRadioCreateStationItemViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/services/ZQWispMusicViewController.h"
#include "ui/services/ZQBugsMusicViewController.h"
#include "ui/services/ZQMelOnViewController.h"
#include "ui/services/ZQiHeartRadioViewController.h"
#include "ui/services/ZQ8TracksViewController.h"
#include "ui/services/ZQJUKEViewController.h"
#include "ui/services/ZQMurfieViewController.h"
#include "ui/services/ZQSearchItemViewControllers.h"
#include "ui/services/tracks/ZQ7DigitalPlayListsViewController.h"
#include "ui/services/tracks/ZQ7DigitalTracksItemViewController.h"
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"
#include "ui/services/tracks/ZQAmazonSongsItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/library/ZQDevicesViewController.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQMyMacViewController.h"
#include "ui/library/ZQCreatePlaylistViewController.h"
#include "ui/library/ZQPlaylistsStackedViewController.h"
#include "ui/library/ZQMyMacAlbumsStackedViewController.h"
#include "ui/library/ZQMyMacContainerListViewControllers.h"
#include "ui/library/ZQMyMacFavoritesViewControllers.h"
#include "ui/library/ZQMyMacMultiContentViewControllers.h"

// Fills `registry` with pairs of a name and a way to make the class; the making itself happens
// later, when createShellComponent() asks for a name. The order of the lines is therefore free,
// and a class may be registered after the one that asks for it. The add<T>(name) form passes
// nothing to the new object, while the form with a lambda spells out the construction and can hand
// over the registry's address. For the shared registry this runs once per process.
void registerShellClasses(ZQShellClassRegistry &registry)
{
    // The players manager and the players it makes by name.
    registry.add<ZQPlayersManager>(QString::fromLatin1(ZQShellClassNames::kPlayersManager));
    // The compiler checks the type between the angle brackets but not the text beside it. A
    // misspelt key still builds, and the lookup by the right name then gives null at run time, so
    // a class, its key and the places that ask for the string have to be renamed together.
    registry.add<ZQDefaultPlayerViewController>(QStringLiteral("ZQDefaultPlayerViewController"));
    registry.add<ZQTvPlayerViewController>(QStringLiteral("ZQTvPlayerViewController"));
    registry.add<ZQHDMIPlayerController>(QStringLiteral("ZQHDMIPlayerController"));
    registry.add<ZQAuxPlayerViewController>(QStringLiteral("ZQAuxPlayerViewController"));
    // Constants go through QString::fromLatin1 because QStringLiteral takes only a literal. Both
    // give equal strings for equal text, so this entry is found by the constant or by
    // "ZQNoMusicPlayerViewController" written out.
    registry.add<ZQNoMusicPlayerViewController>(QString::fromLatin1(ZQShellClassNames::kNoMusicPlayer));
    registry.add<ZQDevicePlayerViewController>(QStringLiteral("ZQDevicePlayerViewController"));
    registry.add<ZQUSBPlayerViewController>(QStringLiteral("ZQUSBPlayerViewController"));
    registry.add<ZQMyMacPlayerViewController>(QStringLiteral("ZQMyMacPlayerViewController"));
    // The players of the services with a queue and of the catalogue services.
    registry.add<ZQRhapsodyPlayerViewController>(QStringLiteral("ZQRhapsodyPlayerViewController"));
    // A player that is not in the table can't be made by name.
    // ZQPlayersManagerRole::playerForSource() has null as its answer when no player could be made,
    // so its callers must be ready for that.
    registry.add<ZQNapsterPlayerViewController>(QStringLiteral("ZQNapsterPlayerViewController"));
    registry.add<ZQRdioPlayerViewController>(QStringLiteral("ZQRdioPlayerViewController"));
    registry.add<ZQBugsMusicPlayerViewController>(QStringLiteral("ZQBugsMusicPlayerViewController"));
    registry.add<ZQSpotifyPlayerViewController>(QStringLiteral("ZQSpotifyPlayerViewController"));
    registry.add<ZQMurfiePlayerViewController>(QStringLiteral("ZQMurfiePlayerViewController"));
    // This player is also asked for outside the players manager: the 7digital track table makes it
    // by this name to reach ZQ7DigitalPlaylistChooserRole. Changing the key or dropping the role
    // affects adding songs to a playlist there as well as playback.
    registry.add<ZQ7DigitalPlayerViewController>(QStringLiteral("ZQ7DigitalPlayerViewController"));
    // The spelling here is "Juke", while the root and the track table of the same service are
    // registered with "JUKE". A key can't be built by swapping the ending of another one.
    registry.add<ZQJukePlayerViewController>(QStringLiteral("ZQJukePlayerViewController"));
    registry.add<ZQQobuzPlayerViewController>(QStringLiteral("ZQQobuzPlayerViewController"));
    registry.add<ZQTidalPlayerViewController>(QStringLiteral("ZQTidalPlayerViewController"));
    registry.add<ZQDeezerPlayerViewController>(QStringLiteral("ZQDeezerPlayerViewController"));
    registry.add<ZQAmazonPlayerViewController>(QStringLiteral("ZQAmazonPlayerViewController"));
    // The players of the radio-style services.
    registry.add<ZQTuneInPlayerViewController>(QStringLiteral("ZQTuneInPlayerViewController"));
    registry.add<ZQPandoraPlayerViewController>(QStringLiteral("ZQPandoraPlayerViewController"));
    // The player's key says "iHeart" where the browser classes say "iHeartRadio". The next line
    // differs in the same way, with "Sirius" for the player and "SiriusXM" for the root.
    registry.add<ZQiHeartPlayerViewController>(QStringLiteral("ZQiHeartPlayerViewController"));
    registry.add<ZQSiriusPlayerViewController>(QStringLiteral("ZQSiriusPlayerViewController"));
    // Lower-case "tracks" belongs to the player only; the root and the track table are registered
    // with "8Tracks".
    registry.add<ZQ8tracksPlayerViewController>(QStringLiteral("ZQ8tracksPlayerViewController"));
    // "Melon" here, but "MelOn" with a capital O in the root and the track table.
    registry.add<ZQMelonPlayerViewController>(QStringLiteral("ZQMelonPlayerViewController"));
    registry.add<ZQWispPlayerViewController>(QStringLiteral("ZQWispPlayerViewController"));
    // The two queue panels of the main window's queue column.
    registry.add<ZQThisMacQueueListViewController>(QString::fromLatin1(ZQShellClassNames::kThisMacQueue));
    // The constant's own name is not the key: kServiceQueue holds "ZQQueueListViewController", and
    // that text is what className() reports for the panel.
    registry.add<ZQQueueListViewController>(QString::fromLatin1(ZQShellClassNames::kServiceQueue));
    // The lambda returns a pointer to the concrete controller, which converts to the
    // std::unique_ptr<ZQShellComponent> that callers receive. Deleting through that base is
    // correct because ZQShellComponent has a virtual destructor, which also deletes the view.
    registry.add(QString::fromLatin1(ZQShellClassNames::kSpeakerBar),
                 [] { return std::make_unique<ZQSpeakerBarController>(); });
    // The strip is a component of its own, so whoever makes it also connects it. setDelegate() has
    // to come before update(), because the buttons are built from the delegate's
    // visibleSpeakers().
    registry.add<ZQSpeakerTabPanel>(QString::fromLatin1(ZQShellClassNames::kSpeakerTabPanel));
    // The speaker dialogs the speaker list and the player open by name.
    registry.add<ZQCreateGroupController>(QString::fromLatin1(ZQShellClassNames::kCreateGroupController));
    registry.add<ZQSpeakerSourceController>(QStringLiteral("ZQSpeakerSourceController"));
    // This key makes a separate controller; the equaliser page of the per-speaker settings window
    // is reached through that window's own entry and showEqualizerDeviceSettings().
    registry.add<ZQEqualizerController>(QStringLiteral("ZQEqualizerController"));
    // The per-speaker settings window the settings menus and the players' Equalizer buttons open.
    registry.add<ZQSettingsWindowDevice>(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice));
    // The same window as the software-update window, which hands over to the manual upgrade.
    registry.add<ZQSettingsWindowDevice>(QString::fromLatin1(ZQShellClassNames::kSettingsWindowDeviceUpdate));
    // The two entries above make the same type, and the name is what this table gives to tell them
    // apart. createShellComponent() sets className() after construction, so a constructor can't
    // read it yet. The settings window and the upgrade window don't need each other's names: each
    // asks its opener through a delegate, launchZQManualSpeakerUpdateWindow() in one direction and
    // softwareUpdate() in the other.
    registry.add<ZQManualSpeakerUpdate>(QString::fromLatin1(ZQShellClassNames::kManualSpeakerUpdate));
    // The all-speakers settings window (Software Auto Update) and the support window (Contact).
    registry.add<ZQSettingsWindowController>(QString::fromLatin1(ZQShellClassNames::kSettingsWindow));
    // This window and the one above are told what to show after they are made, through
    // showWindowWithType(); the key alone doesn't select a type.
    registry.add<ZQSupportWindowController>(QString::fromLatin1(ZQShellClassNames::kSupportWindow));
    // The Clock menu's all-speakers sleep timer, alarm list and clock window; the alarm editor the
    // list makes from this table, and the station chooser the editor makes from it.
    registry.add<ZQSpeakerSleepTimerWindowController>(QString::fromLatin1(ZQShellClassNames::kSleepTimer));
    registry.add(QString::fromLatin1(ZQShellClassNames::kAlarm),
                 [&registry] { return std::make_unique<ZQAlarmViewController>(&registry); });
    // The alarm entry above captures the registry by reference. That reference is bound to the
    // registry object and not to this function's parameter, so it stays valid after the return,
    // but only while the object lives at the same address. A copied registry would hold factories
    // that still point at the first one. The shared registry meets this as a function-local
    // static; a registry made elsewhere must outlive its factories and the components that keep
    // its address.
    registry.add<ZQClockWindowController>(QString::fromLatin1(ZQShellClassNames::kClock));
    // The alarm list finds this editor through the pointer it was given, and the editor receives
    // the same pointer to find the station chooser. All three therefore come from one table, even
    // when it is not the shared one.
    registry.add(QString::fromLatin1(ZQAlarmClassNames::kEditAlarm),
                 [&registry] { return std::make_unique<ZQEditAlarmViewController>(&registry); });
    // The chooser is the end of that chain and gets no registry.
    registry.add<ZQAlarmStationsController>(QString::fromLatin1(ZQAlarmClassNames::kAlarmStations));
    // Settings > Device settings > Hub wireless band, Home > Velmora Quillmesh, and the tutorial of the
    // first launch and Home > Tutorial.
    registry.add<ZQHUBWirelessBand>(QString::fromLatin1(ZQShellClassNames::kHubWirelessBand));
    // kSystemInformation stands for the text "ZQVelmoraQuillmesh", so a lookup by a string that
    // resembles the constant's name finds nothing.
    registry.add<ZQVelmoraQuillmesh>(QString::fromLatin1(ZQShellClassNames::kSystemInformation));
    // The tutorial asks for confirmation before it closes. Callers use drawMiniPopup() first and
    // minipopupwindowobj() second, since the latter is null while no confirmation is shown.
    registry.add<ZQAppTutorialWindowController>(QString::fromLatin1(ZQShellClassNames::kAppTutorial));
    // As a speaker dialog this one is finished after update(); the showWindow() step of the
    // opening order is for the create-group dialog.
    registry.add<ZQSurroundSetup>(QString::fromLatin1(ZQShellClassNames::kSurroundSetup));
    // The group volume pane of the main window: the speaker list's panel subclass.
    registry.add<ZQGroupVolumeViewController>(QString::fromLatin1(ZQShellClassNames::kGroupVolume));
    // The source list and the browser area.
    registry.add(QString::fromLatin1(ZQShellClassNames::kSourceList),
                 [] { return std::make_unique<ZQSourceListViewController>(); });
    // Callers get a ZQShellComponent back, and the role interfaces don't derive from it, so a role
    // is reached by a dynamic_cast across the object. A class that stopped deriving from its role
    // would still register here, and that cast would then give null.
    registry.add(QString::fromLatin1(ZQShellClassNames::kSourceMenu),
                 [] { return std::make_unique<ZQSourceMenuViewController>(); });
    // The inputs grid is made without content. It is filled by loadContent(), which reads the
    // speaker selected at that moment, so a later change of speaker needs another call.
    registry.add(QString::fromLatin1(ZQShellClassNames::kOtherMusicSources),
                 [] { return std::make_unique<ZQOtherMusicSourcesController>(); });
    // The search page takes nothing from this table at construction; the shell drives it
    // afterwards through ZQGlobalSearchRole.
    registry.add(QString::fromLatin1(ZQShellClassNames::kGlobalSearch),
                 [] { return std::make_unique<ZQGlobalSearchController>(); });
    // The shell treats a first-launch window it can't make as closed. Without this line the launch
    // would go on without showing the speaker's terms, and no error would stop it.
    registry.add<ZQTermAndConditionsForOneSpeaker>(QString::fromLatin1(ZQShellClassNames::kTermsWindow));
    // The new-speaker set-up wizard (Home > Add Speaker, the no-speaker screen, the first launch).
    registry.add<ZQSpeakerWinController>(QString::fromLatin1(ZQShellClassNames::kSetupWizard));

    // The media-server settings window (one per process; the component shows it).
    registry.add<QJDMSSettingsWindowComponent>(QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow));
    // Service roots, made by their source's rootControllerClass.
    registry.add(QStringLiteral("ZQTuneInViewController"),
                 [&registry] { return std::make_unique<ZQTuneInViewController>(&registry); });
    // A root made from this table makes its pages and sign-in screen from it too.
    registry.add(QStringLiteral("ZQTidalViewController"),
                 [&registry] { return std::make_unique<ZQTidalViewController>(&registry); });
    // ZQServiceViewController::viewControllerForSource() looks up the text the source returns and
    // then casts the result to ZQServiceViewController. A root has to derive from that class, or
    // the caller gets null although the name is registered. The source is set after the factory
    // returns, so source() is still null inside the constructor.
    registry.add(QStringLiteral("ZQSiriusXMViewController"),
                 [&registry] { return std::make_unique<ZQSiriusXMViewController>(&registry); });
    // A factory makes a new object on each call. Two requests for this root give two controllers
    // with separate state, and keeping one for reuse is up to the caller.
    registry.add(QStringLiteral("ZQDeezerViewController"),
                 [&registry] { return std::make_unique<ZQDeezerViewController>(&registry); });
    // Four lines of this function serve 7digital: its player, this root, the track table and the
    // playlists page. They are looked up separately, so losing one key leaves the others working
    // and only that piece missing.
    registry.add(QStringLiteral("ZQ7DigitalViewController"),
                 [&registry] { return std::make_unique<ZQ7DigitalViewController>(&registry); });
    registry.add(QStringLiteral("ZQSpotifyViewController"),
                 [&registry] { return std::make_unique<ZQSpotifyViewController>(&registry); });
    // The typed add has no place for an argument, so a root that needs the registry's address is
    // registered with a lambda. Shortening this to add<T>(name) would drop the pointer from which
    // the root makes its pages.
    registry.add(QStringLiteral("ZQQobuzViewController"),
                 [&registry] { return std::make_unique<ZQQobuzViewController>(&registry); });
    // The root's key contains "WispMusic", as does the track table's, while the player's has just
    // "Wisp".
    registry.add(QStringLiteral("ZQWispMusicViewController"),
                 [&registry] { return std::make_unique<ZQWispMusicViewController>(&registry); });
    registry.add(QStringLiteral("ZQPandoraViewController"),
                 [&registry] { return std::make_unique<ZQPandoraViewController>(&registry); });
    registry.add(QStringLiteral("ZQRhapsodyViewController"),
                 [&registry] { return std::make_unique<ZQRhapsodyViewController>(&registry); });
    // Napster and Rhapsody are not two names for one class: each has its own player, root and
    // track table here, so a change to one service's entries doesn't carry over to the other.
    registry.add(QStringLiteral("ZQNapsterViewController"),
                 [&registry] { return std::make_unique<ZQNapsterViewController>(&registry); });
    registry.add(QStringLiteral("ZQMelOnViewController"),
                 [&registry] { return std::make_unique<ZQMelOnViewController>(&registry); });
    registry.add(QStringLiteral("ZQBugsMusicViewController"),
                 [&registry] { return std::make_unique<ZQBugsMusicViewController>(&registry); });
    // The root finds its favourites tab, its create-station page and its track table by the keys
    // further down, which are looked up when asked for and so may follow it.
    registry.add(QStringLiteral("ZQiHeartRadioViewController"),
                 [&registry] { return std::make_unique<ZQiHeartRadioViewController>(&registry); });
    registry.add(QStringLiteral("ZQ8TracksViewController"),
                 [&registry] { return std::make_unique<ZQ8TracksViewController>(&registry); });
    registry.add(QStringLiteral("ZQMurfieViewController"),
                 [&registry] { return std::make_unique<ZQMurfieViewController>(&registry); });
    registry.add(QStringLiteral("ZQJUKEViewController"),
                 [&registry] { return std::make_unique<ZQJUKEViewController>(&registry); });
    // Two track pages further down belong to this service, ZQAmazonTracksItemViewController and
    // ZQAmazonSongsItemViewController. They are different classes, and the keys can't be
    // exchanged.
    registry.add(QStringLiteral("ZQAmazonViewController"),
                 [&registry] { return std::make_unique<ZQAmazonViewController>(&registry); });
    // Rdio's root and stacks: no source of the application names them yet.
    registry.add(QStringLiteral("ZQRdioViewController"),
                 [&registry] { return std::make_unique<ZQRdioViewController>(&registry); });
    // Of the Rdio classes the root above is given the registry; the stacks and the item page are
    // made without it.
    registry.add<ZQRdioBrowseStackedViewController>(QStringLiteral("ZQRdioBrowseStackedViewController"));
    registry.add<ZQRdioMusicStackedViewController>(QStringLiteral("ZQRdioMusicStackedViewController"));
    registry.add<ZQRdioSearchStackedViewController>(QStringLiteral("ZQRdioSearchStackedViewController"));
    registry.add<ZQRdioBaseStackedViewController>(QStringLiteral("ZQRdioBaseStackedViewController"));
    registry.add<ZQRdioBaseItemViewController>(QStringLiteral("ZQRdioBaseItemViewController"));
    // The track tables the service stacks make by name, their interface file set before loading.
    registry.add<ZQCPMTracksItemViewController>(QStringLiteral("ZQCPMTracksItemViewController"));
    // Creation and loading are separate steps for these tables. The stack gets the object first,
    // then sets its interface file, and only then may the view load, so a constructor must not
    // rely on the interface file or build the view early.
    registry.add<ZQDeezerTracksItemViewController>(QStringLiteral("ZQDeezerTracksItemViewController"));
    registry.add<ZQMelOnTracksItemViewController>(QStringLiteral("ZQMelOnTracksItemViewController"));
    registry.add<ZQMurfieTracksItemViewController>(QStringLiteral("ZQMurfieTracksItemViewController"));
    registry.add<ZQRhapsodyTracksItemViewController>(QStringLiteral("ZQRhapsodyTracksItemViewController"));
    registry.add<ZQiHeartRadioTracksItemViewController>(QStringLiteral("ZQiHeartRadioTracksItemViewController"));
    registry.add<ZQWispMusicTracksItemViewController>(QStringLiteral("ZQWispMusicTracksItemViewController"));
    registry.add<ZQAmazonTracksItemViewController>(QStringLiteral("ZQAmazonTracksItemViewController"));
    registry.add<ZQTidalTracksItemViewController>(QStringLiteral("ZQTidalTracksItemViewController"));
    registry.add<ZQBugsMusicTracksItemViewController>(QStringLiteral("ZQBugsMusicTracksItemViewController"));
    registry.add<ZQSiriusXMTracksItemViewController>(QStringLiteral("ZQSiriusXMTracksItemViewController"));
    registry.add<ZQNapsterTracksItemViewController>(QStringLiteral("ZQNapsterTracksItemViewController"));
    registry.add<ZQQobuzTracksItemViewController>(QStringLiteral("ZQQobuzTracksItemViewController"));
    registry.add<ZQJUKETracksItemViewController>(QStringLiteral("ZQJUKETracksItemViewController"));
    registry.add<ZQAmazonSongsItemViewController>(QStringLiteral("ZQAmazonSongsItemViewController"));
    registry.add<ZQ8TracksTracksItemViewController>(QStringLiteral("ZQ8TracksTracksItemViewController"));
    registry.add<ZQ7DigitalTracksItemViewController>(QStringLiteral("ZQ7DigitalTracksItemViewController"));
    // The key has a capital L in "PlayLists", unlike "ZQPlaylistsStackedViewController" for the
    // local library's tab.
    registry.add<ZQ7DigitalPlayListsViewController>(QStringLiteral("ZQ7DigitalPlayListsViewController"));
    // The radio browsers' favourites tabs, made by name by their roots.
    registry.add<ZQTuneInFavoritesStackedViewController>(QStringLiteral("ZQTuneInFavoritesStackedViewController"));
    // The keys use the spelling "Favorites", here as in the TuneIn and local library entries.
    registry.add<ZQiHeartRadioFavoritesStackedViewController>(QStringLiteral("ZQiHeartRadioFavoritesStackedViewController"));
    registry.add<ZQiHeartRadioCreateStationItemViewController>(QStringLiteral("ZQiHeartRadioCreateStationItemViewController"));
    // The Rdio search page, which the Rdio browser's Search tab makes by name.
    registry.add<ZQRdioSearchItemViewController>(QStringLiteral("ZQRdioSearchItemViewController"));
    // Pandora's two tabs, made by name by the Pandora root.
    registry.add<ZQPandoraStationsStackedViewController>(QStringLiteral("ZQPandoraStationsStackedViewController"));
    // The Pandora root holds the registry pointer and asks it for both tabs. A missing entry would
    // cost that tab, while the root itself would still be made.
    registry.add<ZQPandoraSearchStackedViewController>(QStringLiteral("ZQPandoraSearchStackedViewController"));
    // This computer's library: its root and the tab stacks it makes by name.
    registry.add(QStringLiteral("ZQMyMacViewController"), [] { return std::make_unique<ZQMyMacViewController>(); });
    // The root's key above is written as a literal, and kMyMacViewController holds the same text
    // for callers that use the constant. The two must stay equal. Unlike the service roots, this
    // root gets no registry address from its factory.
    registry.add<ZQMyMacSongsStackedViewController>(QStringLiteral("ZQMyMacSongsStackedViewController"));
    registry.add<ZQMyMacAlbumsStackedViewController>(QStringLiteral("ZQMyMacAlbumsStackedViewController"));
    registry.add<ZQMyMacArtistsStackedViewController>(QStringLiteral("ZQMyMacArtistsStackedViewController"));
    registry.add<ZQMyMacGenresStackedViewController>(QStringLiteral("ZQMyMacGenresStackedViewController"));
    registry.add<ZQMyMacFoldersStackedViewController>(QStringLiteral("ZQMyMacFoldersStackedViewController"));
    // This stack is for the local library; the radio services' favourites have separate classes
    // and keys.
    registry.add<ZQMyMacFavoritesStackedViewController>(QStringLiteral("ZQMyMacFavoritesStackedViewController"));
    // The Playlists tab, and the dialog the add-to-playlist menus open to name a new playlist.
    registry.add<ZQPlaylistsStackedViewController>(QStringLiteral("ZQPlaylistsStackedViewController"));
    registry.add<ZQCreatePlaylistViewController>(QString::fromLatin1(ZQLibraryClassNames::kCreatePlaylistDialog));
    // The two-key stacks the root keeps and no tab shows.
    registry.add<ZQMyMacArtistYearsStackedViewController>(QStringLiteral("ZQMyMacArtistYearsStackedViewController"));
    // Although no tab shows them, these two entries are needed as long as the root asks for the
    // stacks by name; without them it would get null.
    registry.add<ZQMyMacGenreYearsStackedViewController>(QStringLiteral("ZQMyMacGenreYearsStackedViewController"));
    // The services' sign-in screens (made by their roots) and sign-in windows (by the source menu).
    registerSignInClasses(registry);
    // The browser of the other media servers the selected speaker sees.
    registry.add(QString::fromLatin1(ZQShellClassNames::kDevicesViewController),
                 [] { return std::make_unique<ZQDevicesViewController>(); });
}
