// The main window's menus: their items and titles, which device settings show for the speakers
// present, the services menu of the selected speaker, and the commands that open the secondary
// windows (each as the one modal session, see ZQMainWindowSessions.cpp).

#include "ui/shell/ZQMainWindowController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/util/ZQUtils.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/Tag.h"
#include "ui/platform/UrlOpener.h"
#include "ui/settings/ZQSettingsPages.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// One row joins a service's name, the tag of its menu item and its source identifier.
// serviceTagForName scans the rows by name and sourceIdentifierForTag by tag; the first match
// wins, so names and tags must each stay unique.
struct ServiceTag
{
    const char *name;
    int tag;
    // Text rather than a number, since two services are identified by a word and the others by
    // digits.
    const char *identifier;
};

// The tags run without a gap from -1056 to -1078, but the identifiers do not: 18 and 20 are
// absent, so MelOn has "19" and Tidal HiFi has "21". An identifier therefore has to be looked up
// and cannot be computed from a tag.
const ServiceTag kServiceTags[] = {
    {"Amazon", -1056, "Amazon"},   {"TuneIn", -1057, "TuneIn"},    {"8tracks", -1058, "4"},
    {"Rdio", -1059, "6"},          {"Pandora", -1060, "0"},        {"Spotify", -1061, "1"},
    {"Deezer", -1062, "2"},        {"Napster", -1063, "3"},        {"iHeartRadio", -1064, "5"},
    {"BugsMusic", -1065, "7"},     {"JUKE", -1066, "8"},           {"7digital", -1067, "9"},
    {"Murfie", -1068, "10"},       {"JB HI-FI Now", -1069, "11"},  {"Rhapsody", -1070, "12"},
    {"Qobuz", -1071, "13"},        {"BeatsMusic", -1072, "14"},    {"Stitcher", -1073, "15"},
    {"MTV Music", -1074, "16"},    {"Wisp Music", -1075, "17"},    {"MelOn", -1076, "19"},
    {"Tidal HiFi", -1077, "21"},   {"SiriusXM", -1078, "22"},
};

// Changes only the text the user reads. Tags and identifiers are still found by the source's own
// name, so the result must not be passed to serviceTagForName: "TIDAL" is not in the table, "Tidal
// HiFi" is.
QString serviceTitle(const QString &name)
{
    if (name == QLatin1String("Wisp Music"))
        return QStringLiteral("Velmora Wisp Music");
    if (name == QLatin1String("Tidal HiFi"))
        return QStringLiteral("TIDAL");
    if (name == QLatin1String("Amazon"))
        return QStringLiteral("Amazon Music");
    return name;
}

QString bundleVersion()
{
    // The version set on the application object comes first; the one compiled in as
    // QM_PROJECT_VERSION is used only when that is empty.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(QM_PROJECT_VERSION) : version;
}

} // namespace

// The comparison is exact and case-sensitive: "Deezer" gives -1062, while "deezer" misses the
// table and falls through to the number conversion.
int ZQMainWindowController::serviceTagForName(const QString &name)
{
    for (const ServiceTag &entry : kServiceTags)
        if (name == QLatin1String(entry.name))
            return entry.tag;
    // A name made of digits becomes its own number, so "25" gives 25. Any other unknown name gives
    // 0, so several unknown services can share that tag.
    return name.toInt();
}

// The reverse lookup: -1062 gives "2". A tag outside the table comes back as its decimal text,
// which undoes the fallback of serviceTagForName for numeric names, as 25 gives "25" again.
QString ZQMainWindowController::sourceIdentifierForTag(int tag)
{
    for (const ServiceTag &entry : kServiceTags)
        if (tag == entry.tag)
            return QString::fromLatin1(entry.identifier);
    return QString::number(tag);
}

// addMenuItem asks this while it builds an item, so a window class has to be in m_classes before
// buildMenus runs for its item to start enabled.
bool ZQMainWindowController::isRegistered(const char *className) const
{
    return m_classes.contains(QString::fromLatin1(className));
}

// Creates an item and files it in m_menuItems under its name. Without a title key the name itself
// is the text until titleMenus replaces it, as with menuItemFAQ. A null action leaves the wiring
// to the caller, which suits commands that first close dialogs or need a page number.
QAction *ZQMainWindowController::addMenuItem(QMenu *menu, const QString &name, const QString &titleKey,
                                            void (ZQMainWindowController::*action)(), const char *windowClass)
{
    QAction *item = menu->addAction(titleKey.isEmpty() ? name : qm::localized(titleKey));
    item->setObjectName(name);
    if (action)
        connect(item, &QAction::triggered, this, action);
    // A window nobody registered cannot be opened.
    if (windowClass && !isRegistered(windowClass))
        item->setEnabled(false);
    // The other menu methods find their items through this map. A second insert under the same key
    // replaces the first, so the names must differ.
    m_menuItems.insert(name, item);
    return item;
}

void ZQMainWindowController::buildMenus(QWidget *content)
{
    // Under our title bar; the application delegate shows them once the main window is up.
    m_menuBar = new QMenuBar(content);
    // Keeps the bar a widget inside content on every platform; on macOS Qt would otherwise move
    // its menus to the system menu bar.
    m_menuBar->setNativeMenuBar(false);
    m_homeMenu = m_menuBar->addMenu(qm::localized("HTS_SID_HOME"));
    m_clockMenu = m_menuBar->addMenu(qm::localized("COM_TV_SID_CLOCK"));
    m_settingsMenu = m_menuBar->addMenu(qm::localized("OSD_HOME_SETTINGS"));
    // A submenu's text and enabled state are set through its menuAction, so filing that action
    // lets titleMenus treat submenus like ordinary items.
    m_menuItems.insert(QStringLiteral("menuItemVelmoraQuillmesh"), m_homeMenu->menuAction());
    m_menuItems.insert(QStringLiteral("menuItemClock"), m_clockMenu->menuAction());
    m_menuItems.insert(QStringLiteral("menuItemSettings"), m_settingsMenu->menuAction());
    using C = ZQMainWindowController;
    // Makes an item open the settings page of the given number. It can only disable the item, so
    // one that addMenuItem disabled for an unregistered window stays disabled even when its page
    // is built.
    auto page = [this](QAction *item, int number, bool closeFirst) {
        // A settings page not built yet keeps its item disabled.
        if (!ZQSettingsPages::isBuilt(number))
            item->setEnabled(false);
        // The number and the flag are copied into the handler, because the parameters are gone by
        // the time the item is chosen.
        connect(item, &QAction::triggered, this, [this, number, closeFirst] {
            if (closeFirst)
                closeModalDialogsUnlessFullScreen();
            showSettingsView(number);
        });
    };

    QMenu *home = m_homeMenu;
    addMenuItem(home, QStringLiteral("menuItemTutorial"), QString(), &C::appTutorial, ZQShellClassNames::kAppTutorial);
    addMenuItem(home, QStringLiteral("menuItemFAQ"), QString(), &C::faq);
    // Shows text only: it has no command, and titleMenus fills in the version. It stays enabled so
    // that the text is not drawn greyed out.
    QAction *version = addMenuItem(home, QStringLiteral("menuItemSoftwareVersion"), QString(), nullptr);
    version->setEnabled(true);
    addMenuItem(home, QStringLiteral("velmoraQuillmesh"), QStringLiteral(QT_TRID_NOOP("Velmora Quillmesh")),
                &C::velmoraQuillmesh, ZQShellClassNames::kSystemInformation);
    home->addSeparator();
    addMenuItem(home, QStringLiteral("menuItemAddSpeaker"), QString(), &C::runAddSpeakerWizard, ZQShellClassNames::kSetupWizard);
    QAction *library = addMenuItem(home, QStringLiteral("menuItemMusicLibrarySettings"), QString(), nullptr,
                                   ZQShellClassNames::kDMSSettingsWindow);
    // Open dialogs are closed before the window is dimmed and the wizard starts.
    // serviceSettingsMenuAction and the auto-update item keep the same order.
    connect(library, &QAction::triggered, this, [this] {
        closeModalDialogsUnlessFullScreen();
        dimMainWindowAnew();
        runDMSSetupWizard();
    });
    // Left empty here; configureServicesSettingsMenu fills it for the selected speaker. Its object
    // name differs from its key in m_menuItems, and lookups go by the key.
    m_servicesMenu = home->addMenu(QString());
    m_servicesMenu->setObjectName(QStringLiteral("servicesMenuItem"));
    m_menuItems.insert(QStringLiteral("menuItemServices"), m_servicesMenu->menuAction());
    QAction *all = home->addAction(QStringLiteral("Display All Services"));
    all->setObjectName(QStringLiteral("menuItemDisplayAllServices"));
    all->setCheckable(true);
    // Qt has already flipped the check mark when triggered arrives. enableCP then sets it again
    // from the stored setting, so the setting decides and the mark follows.
    connect(all, &QAction::triggered, this, [this, all] { enableCP(all); });
    m_menuItems.insert(all->objectName(), all);
    m_supportMenu = home->addMenu(QString());
    m_menuItems.insert(QStringLiteral("menuItemSupport"), m_supportMenu->menuAction());
    // This page and the device ID page below are the two opened without closing modal dialogs
    // first; the other items wired through page pass true.
    page(addMenuItem(m_supportMenu, QStringLiteral("termsAndCondition"), QStringLiteral("COM_TERMS_N_CONDITIONS"), nullptr,
                     ZQShellClassNames::kSettingsWindowDevice),
         10, false);
    page(addMenuItem(m_supportMenu, QStringLiteral("deviceID"), QStringLiteral("COM_TABLE_DEVICE_ID_P"), nullptr,
                     ZQShellClassNames::kSettingsWindowDevice),
         11, false);
    addMenuItem(m_supportMenu, QStringLiteral("contactVelmora"), QStringLiteral("COM_SID_WPRO_DEPTH2_CONTACT_VELMORA_TEXT_KR_SERVICE"),
                &C::contactVelmora, ZQShellClassNames::kSupportWindow);
    addMenuItem(m_supportMenu, QStringLiteral("showOpenSourceLicenses"), QStringLiteral("HTS_SID_OPEN_SOURCE_LICENSES"),
                &C::showOpenSourceLicenses);
    home->addSeparator();
    QAction *exit = addMenuItem(home, QStringLiteral("menuItemExitProgram"), QString(), nullptr);
    // Quit stands for the platform's own quit shortcut, where it defines one.
    exit->setShortcut(QKeySequence::Quit);
    // The application delegate asks for the exit confirmation.
    connect(exit, &QAction::triggered, this, &ZQMainWindowController::terminationRequested);

    m_deviceSettingsMenu = m_settingsMenu->addMenu(QString());
    m_menuItems.insert(QStringLiteral("menuItemDeviceSettings"), m_deviceSettingsMenu->menuAction());
    QMenu *device = m_deviceSettingsMenu;
    const char *settings = ZQShellClassNames::kSettingsWindowDevice;
    page(addMenuItem(device, QStringLiteral("editName"), QStringLiteral("COM_SID_EDIT_NAME_KR_EDIT_NAME"), nullptr, settings), 0, true);
    page(addMenuItem(device, QStringLiteral("Equalizer"), QStringLiteral("COM_SID_EQUALIZER"), nullptr, settings), 1, true);
    page(addMenuItem(device, QStringLiteral("frontLed"), QStringLiteral("HTS_FRONT_LED"), nullptr, settings), 2, true);
    page(addMenuItem(device, QStringLiteral("soundFeedback"), QStringLiteral("TV_SID_SOUND_FEEDBACK_KR_FEEDBACK"), nullptr, settings),
         3, true);
    // Wired by hand rather than through page, because it opens through softwareUpdate and has no
    // page number to test with isBuilt.
    QAction *update = addMenuItem(device, QStringLiteral("softwareUpdate"), QStringLiteral("COM_SOFTWARE_UPDATE"), nullptr,
                                  ZQShellClassNames::kSettingsWindowDeviceUpdate);
    connect(update, &QAction::triggered, this, [this] {
        closeModalDialogsUnlessFullScreen();
        softwareUpdate();
    });
    page(addMenuItem(device, QStringLiteral("tethraOutput"), QStringLiteral("HTS_SID_TETHRA_OUTPUT"), nullptr, settings), 8, true);
    page(addMenuItem(device, QStringLiteral("soundbarNetworkStandBy"), QStringLiteral("HTS_SID_SOUNDBAR_NEWTROK_STANDBY"), nullptr,
                     settings),
         9, true);
    QAction *hub = addMenuItem(device, QStringLiteral("showhubWirelessBand"), QStringLiteral("HTS_SID_HUB_WIRELESS_BAND"), nullptr,
                               ZQShellClassNames::kHubWirelessBand);
    connect(hub, &QAction::triggered, this, [this] {
        closeModalDialogsUnlessFullScreen();
        showhubWirelessBand();
    });
    // Shown only while a hub is listed: hubs come and go without a list notification, so the menu
    // looks again each time it opens.
    hub->setVisible(!m_speakers.vantors().isEmpty());
    // The menu owns hub, so the captured pointer is valid whenever this menu emits the signal.
    connect(m_deviceSettingsMenu, &QMenu::aboutToShow, this, [this, hub] { hub->setVisible(!m_speakers.vantors().isEmpty()); });
    page(addMenuItem(device, QStringLiteral("networkStatus"), QStringLiteral("COM_TV_SID_NETWORK_STATUS"), nullptr, settings), 7, true);
    page(addMenuItem(m_settingsMenu, QStringLiteral("cotinuousPlayback"), QStringLiteral(QT_TRID_NOOP("Continuous Playback")),
                     nullptr, settings),
         5, true);
    QAction *autoUpdate = addMenuItem(m_settingsMenu, QStringLiteral("softwareAutoUpdate"),
                                      QStringLiteral(QT_TRID_NOOP("Software Auto Update")), nullptr,
                                      ZQShellClassNames::kSettingsWindow);
    // Page 4 is opened directly instead of through showSettingsView, which is why this handler
    // does its own closing and dimming.
    connect(autoUpdate, &QAction::triggered, this, [this] {
        closeModalDialogsUnlessFullScreen();
        // As the other windows of the menus: the main window dims behind it.
        dimMainWindowAnew();
        initAndShowSettingsController(4);
    });
    // The outlets of the device-settings items whose visibility follows the speakers.
    m_menuItems.insert(QStringLiteral("menuItemEditName"), m_menuItems.value(QStringLiteral("editName")));
    // These inserts add a second key for an action already in the map; both keys then lead to the
    // same object. They must follow the addMenuItem calls above, since value() on a key not yet
    // present would file a null pointer.
    m_menuItems.insert(QStringLiteral("menuItemEqualizer"), m_menuItems.value(QStringLiteral("Equalizer")));
    // Map keys are case-sensitive, so "frontLED" and "frontLed" are two entries for one item.
    m_menuItems.insert(QStringLiteral("frontLED"), m_menuItems.value(QStringLiteral("frontLed")));
    // configurationSpeakerSettingsMenu asks for exactly this spelling. A key changed here must be
    // changed there as well.
    m_menuItems.insert(QStringLiteral("hubWirlessBand"), hub);
    m_menuItems.insert(QStringLiteral("soundbarNetworkStandby"), m_menuItems.value(QStringLiteral("soundbarNetworkStandBy")));

    addMenuItem(m_clockMenu, QStringLiteral("clock"), QStringLiteral("COM_TV_SID_CLOCK"), &C::clock, ZQShellClassNames::kClock);
    QAction *alarm = addMenuItem(m_clockMenu, QStringLiteral("showAlarmWindow"), QStringLiteral("COM_TV_SID_ALARM"), nullptr,
                                 ZQShellClassNames::kAlarm);
    connect(alarm, &QAction::triggered, this, [this] {
        closeModalDialogsUnlessFullScreen();
        showAlarmWindow();
    });
    page(addMenuItem(m_clockMenu, QStringLiteral("sleepTimer"), QStringLiteral("COM_SID_SLEEP_TIMER"), nullptr, settings), 12, true);
    addMenuItem(m_clockMenu, QStringLiteral("showSpeakersSleepTimer"), QStringLiteral(QT_TRID_NOOP("All Speakers Sleep Timer")),
                &C::showSpeakersSleepTimer, ZQShellClassNames::kSleepTimer);
}

// Sets the texts that buildMenus left as bare names and brings the check mark and the enabled
// menus in line with the current state. It has to run after buildMenus, because it uses the clock
// and settings menus directly.
void ZQMainWindowController::titleMenus()
{
    // A name that is not in the map is skipped.
    auto title = [this](const char *name, const char *key) {
        if (QAction *item = m_menuItems.value(QString::fromLatin1(name)))
            item->setText(qm::localized(key));
    };
    title("menuItemTutorial", "COM_TV_SID_TUTORIAL_KR_BLANK");
    title("menuItemFAQ", "HTS_SID_FAQ");
    title("menuItemExitProgram", "HTS_SID_EXIT_PROGRAM");
    title("menuItemAddSpeaker", "HTS_ADD_SPEAKER");
    title("menuItemMusicLibrarySettings", "HTS_SID_MUSIC_LIBRARY_SETTINGS");
    title("menuItemServices", "COM_SID_SERVICES_KR_MUSIC");
    title("menuItemDeviceSettings", "COM_TV_SID_DEVICE_SETTINGS");
    title("menuItemSupport", "COM_SID_SUPPORT");
    // Title and version go in through one arg call, so a percent sequence inside the translated
    // title is not taken for a placeholder.
    if (QAction *version = m_menuItems.value(QStringLiteral("menuItemSoftwareVersion"))) {
        // Once: a copy in the shortcut column runs into the title where the style draws no gap.
        version->setText(QStringLiteral("%1 %2").arg(qm::localized("COM_TV_SID_SW_VERSION_KR_QUILLMESH"), bundleVersion()));
        version->setEnabled(true);
    }
    // setChecked emits toggled but not triggered, so matching the mark to the stored setting does
    // not run enableCP and flip that setting.
    if (QAction *all = m_menuItems.value(QStringLiteral("menuItemDisplayAllServices")))
        all->setChecked(qm::Defaults::standard().boolValue(kZQEnableAllCPSourcesKey));
    // Without a speaker the clock and settings menus are disabled as a whole. The home menu stays
    // usable, as it holds the item that adds a speaker.
    const bool anySpeaker = !m_speakers.speakersList().isEmpty();
    m_clockMenu->menuAction()->setEnabled(anySpeaker);
    m_settingsMenu->menuAction()->setEnabled(anySpeaker);
}

// Hides the items that depend on the speakers present, then shows those that some speaker calls
// for. With one speaker of type 2, the front LED and standby items show and the Tethra item does
// not; adding one of type 3 brings that in too. With no speakers, both top menus are disabled.
void ZQMainWindowController::configurationSpeakerSettingsMenu()
{
    QAction *front = m_menuItems.value(QStringLiteral("frontLED"));
    QAction *tethra = m_menuItems.value(QStringLiteral("tethraOutput"));
    QAction *standby = m_menuItems.value(QStringLiteral("soundbarNetworkStandby"));
    QAction *hub = m_menuItems.value(QStringLiteral("hubWirlessBand"));
    // buildMenus files all four items, so a missing front item means the menus do not exist yet
    // and the others need no test of their own.
    if (!front)
        return;
    // Starting from hidden keeps an item from lingering after the last speaker that needed it has
    // gone.
    for (QAction *item : {front, tethra, standby, hub})
        item->setVisible(false);
    hub->setVisible(!m_speakers.vantors().isEmpty());
    const auto speakers = m_speakers.speakersList();
    front->setVisible(!speakers.isEmpty());
    for (const auto &speaker : speakers) {
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        // A null speaker, missing device info and an unset type all end as an empty optional,
        // which equals neither 3 nor 2.
        const std::optional<int> type = info ? info->speakerType() : std::nullopt;
        // One matching speaker is enough, and later speakers in the loop never hide the item
        // again.
        if (type == 3)
            tethra->setVisible(true);
        if (type == 2)
            standby->setVisible(true);
    }
    m_clockMenu->menuAction()->setEnabled(!speakers.isEmpty());
    m_settingsMenu->menuAction()->setEnabled(!speakers.isEmpty());
}

// Shows the equalizer and edit-name items if at least one listed speaker or group allows them.
// Both stay hidden until the list has been examined.
void ZQMainWindowController::hideAndShowSettingsOnGroupAndSurround()
{
    QAction *equalizer = m_menuItems.value(QStringLiteral("menuItemEqualizer"));
    QAction *editName = m_menuItems.value(QStringLiteral("menuItemEditName"));
    if (!equalizer)
        return;
    equalizer->setVisible(false);
    editName->setVisible(false);
    // No list is not the same as an empty one: without a list the method tries again later, while
    // an empty list simply leaves both items hidden.
    const auto items = m_speakers.speakerItemsList();
    if (!items) {
        QPointer<ZQMainWindowController> self(this);
        // The retry repeats every two seconds until a list exists. The QPointer turns a pending
        // call into nothing once the controller is destroyed.
        qm::mainQueue().after(std::chrono::seconds(2), [self] {
            if (self)
                self->hideAndShowSettingsOnGroupAndSurround();
        });
        return;
    }
    // An unknown type counts as 0, so it passes the "not 3" tests below and the equalizer is
    // offered.
    auto typeOf = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        return info ? info->speakerType().value_or(0) : 0;
    };
    for (const auto &item : *items) {
        if (!item)
            continue;
        // A group is judged by its main speaker alone. Mode 1 allows the equalizer unless that
        // speaker is of type 3, and mode 2 allows editing the name. A mode 1 group led by type 3
        // therefore shows neither.
        if (const auto group = item->group()) {
            const auto main = group->mainSpeaker();
            if (!main)
                continue;
            if (typeOf(main) != 3 && main->groupMode() == 1)
                equalizer->setVisible(true);
            if (main->groupMode() == 2)
                editName->setVisible(true);
        } else if (const auto speaker = item->speaker()) {
            // A single speaker always allows editing its name, and the equalizer too unless its
            // type is 3.
            if (typeOf(speaker) != 3)
                equalizer->setVisible(true);
            editName->setVisible(true);
        }
    }
}

// Rebuilds the services menu from the sources supported for the selected speaker, so it has to run
// again when the selection changes.
void ZQMainWindowController::configureServicesSettingsMenu()
{
    if (!m_servicesMenu)
        return;
    // clear() deletes the actions the menu owns, and their connections go with them, so rebuilding
    // does not pile up handlers.
    m_servicesMenu->clear();
    const auto speaker = selectedSpeaker();
    const auto sources = ZQSourceFactory::sharedInstance().supportedCPMSourcesForSpeaker(speaker);
    for (const auto &source : sources) {
        if (!source || source->name().isEmpty())
            continue;
        const QString name = source->name();
        if (name == QLatin1String("Wisp Music")) {
            // Writes the sign-in state only when none is stored, so rebuilding the menu does not
            // reset an existing one.
            auto &defaults = qm::Defaults::standard();
            if (!defaults.contains(kWispSignInState))
                defaults.setBool(kWispSignInState, false);
        }
        if (name == QLatin1String("Spotify"))
            continue; // Spotify has no entry in the services menu
        // The item shows the display title, while the tag below is looked up by the unchanged
        // source name.
        QAction *item = m_servicesMenu->addAction(serviceTitle(name));
        item->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(source->iconName()))));
        const int tag = serviceTagForName(name);
        qm::ui::setTag(item, tag);
        // The source itself rides along: a name outside the table still finds its own source.
        item->setData(source->identifier());
        connect(item, &QAction::triggered, this, [this, item] { serviceSettingsMenuAction(item); });
    }
}

// Finds the chosen source among those of the speaker selected now, by the identifier kept on the
// item, and posts it for the settings to open.
void ZQMainWindowController::serviceSettingsMenuAction(QAction *item)
{
    if (!item)
        return;
    closeModalDialogsUnlessFullScreen();
    dimMainWindowAnew();
    const QString identifier = item->data().toString();
    const auto speaker = selectedSpeaker();
    const auto set = speaker ? speaker->cpmSources() : nullptr;
    // Without a speaker, a source set or an identifier the source is null, and the notification is
    // still posted with it.
    const auto source = set && !identifier.isEmpty() ? set->sourceWithIdentifier(identifier) : nullptr;
    qm::NotificationCenter::defaultCenter().post(kZQServicesMenuSettingsNotification, source);
}

// Inverts the stored setting and ignores the item's own mark: stored false becomes true, the item
// is checked and the change is announced. A null item still switches the setting.
void ZQMainWindowController::enableCP(QAction *item)
{
    auto &defaults = qm::Defaults::standard();
    const bool enabled = !defaults.boolValue(kZQEnableAllCPSourcesKey);
    // Stored before the notification is posted, so an observer that reads the setting sees the new
    // value.
    defaults.setValue(kZQEnableAllCPSourcesKey, enabled);
    if (item)
        item->setChecked(enabled);
    qm::NotificationCenter::defaultCenter().post(kZQEnableAllCPSourcesChangedNotification);
}
