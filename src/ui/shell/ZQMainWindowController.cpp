/*
 * Runs the main window: it builds the panes, fills them with views and swaps those views as the
 * selected speaker, its input and the network change. A static table maps notification names to
 * handlers that run on the main queue. The handlers rarely trust the notification for state: they
 * read the selected speaker again and let a few shared functions decide the browser view, the
 * player and the right-hand column. The first-launch functions form a chain, each going on to the
 * next step when its window cannot be made. The constructor subscribes and setWindow builds the
 * panes afterwards, so handlers may run before there are panes.
 */
#include "ui/shell/ZQMainWindowController.h"

#include "mediahost/QJDMSManagerLink.h"
#include "ui/mediaserver/QJDMSSettingsAppController.h"
#include "model/ZQRequestConstants.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSearchDeviceLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/util/ZQUtils.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "platform/WifiInterface.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/platform/WindowPlacement.h"
#include "ui/shell/ZQHardwareConnectionScreen.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/services/ZQNoAnswerView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// Notification names that are texts of their own rather than model constants.
const QString kShowMiniPlayer = QStringLiteral("ShowMiniPlayer");
const QString kGlobalSearchShowLoader = QStringLiteral("GlobalSearchShowLoader");
const QString kRemoveGlobalSearch = QStringLiteral("RemoveGlobalSearch");
const QString kSurroundExitWarning = QStringLiteral("Surroundexitwarning");
const QString kInitBrowserWindow = QStringLiteral("initBrowserWindow");

// The services whose queue the column never shows, and those whose queue it shows.
const QStringList kServicesWithoutQueue = {
    QStringLiteral("Spotify"),  QStringLiteral("iHeartRadio"), QStringLiteral("8tracks"),  QStringLiteral("TuneIn"),
    QStringLiteral("Pandora"),  QStringLiteral("Wisp Music"),  QStringLiteral("SiriusXM"), QStringLiteral("USB")};
// Names are compared whole and with their case against the playing item's cpname(). A name in
// neither list is not an error: queueColumnRule then shows this computer's queue, so a service
// added to neither list gets that column.
const QStringList kServicesWithQueue = {
    QStringLiteral("Rhapsody"), QStringLiteral("Napster"), QStringLiteral("Deezer"), QStringLiteral("BugsMusic"),
    QStringLiteral("7digital"), QStringLiteral("Murfie"),  QStringLiteral("Qobuz"),  QStringLiteral("MelOn"),
    QStringLiteral("Amazon"),   QStringLiteral("Tidal HiFi"), QStringLiteral("JUKE")};

// Takes a view out of its pane; it stays with whoever owns it.
void removeFromSuperview(QWidget *view)
{
    // A view without a parent is out of its pane already, so a second call does nothing. Hiding
    // comes before setParent(nullptr) because a widget without a parent is a window of its own and
    // must not stay on the screen as one.
    if (!view || !view->parentWidget())
        return;
    view->hide();
    view->setParent(nullptr);
}

// Null for a null component, which putIntoPane and removeFromSuperview both accept. Callers can
// therefore chain the three without asking whether a component was ever made.
QWidget *viewOf(const ZQShellComponent *component)
{
    return component ? component->view() : nullptr;
}

// Can be called again for a view already in the pane: it is then only shown and raised. Raising
// matters because a pane may hold two views for a moment, as callers often put the new one in
// before they take the old one out.
void putIntoPane(QWidget *pane, QWidget *view)
{
    if (!pane || !view)
        return;
    if (view->parentWidget() != pane)
        qm::ui::fillWithView(pane, view);
    view->show();
    view->raise();
}

// A title in white, the regular GUI font at 12 points.
void setWhiteTitle(QAbstractButton *button, const QString &key)
{
    if (!button)
        return;
    button->setText(qm::localized(key));
    button->setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(button, Qt::white);
}

// Null in three cases that callers do not tell apart: no speaker, no mixed item, or a mixed item
// that holds no music item.
std::shared_ptr<ZQMusicItem> nowPlayingItem(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto mixed = speaker ? speaker->mixedMusicItem() : nullptr;
    return mixed ? mixed->musicItem() : nullptr;
}

// Tests the class of the speaker's current input. No speaker and an input not known yet both give
// false, so a negated test such as !inputIs<ZQWifiSpeakerSource> is also true while the input is
// unknown.
template <class Kind>
bool inputIs(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    return dynamic_cast<const Kind *>(input.get()) != nullptr;
}

// An empty text means that the input is not known, which is different from any mode.
// updateBrowserViewContentFromSpeaker relies on this and leaves the browser area as it is for an
// empty mode.
QString functionModeOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    return input ? input->functionMode() : QString();
}

// The flag is set at the end of the first-launch chain, by dmsSettingsDidClose or
// termsWindowDidClose. Until then the chain's functions go on, and handleInterfaceNotification
// leaves dialogs alone.
bool isFirstLaunchDone()
{
    return qm::Defaults::standard().boolValue(kFirstLaunchKey);
}

} // namespace

// ---- the table of observed notifications

const std::vector<ZQMainWindowController::Observation> &ZQMainWindowController::observers()
{
    using C = ZQMainWindowController;
    const QString reachability = QString::fromLatin1(qm::kNetworkReachabilityChangedNotification);
    const QString willClose = QString::fromLatin1(qm::ui::kWindowWillCloseNotification);
// Makes one row: the name observed, the handler's name as text for the trace, and a lambda that
// captures nothing. The controller comes in as the parameter c because the table is static and
// shared by all instances. Q_UNUSED keeps rows whose call ignores the notification free of
// warnings.
#define QM_OBSERVE(name, handler, call) {name, #handler, [](C *c, const qm::Notification &n) { Q_UNUSED(n); call; }}
    // One name may stand in several rows, and one handler under several names:
    // kZQSelectedSpeakerDidChange has three rows, and willSelectSpeaker is reached by four names.
    // A handler can thus run more than once for a single user action and has to bear repetition.
    static const std::vector<Observation> table = {
        QM_OBSERVE(kZQPlayerDidChange, playerDidChange, c->playerDidChange()),
        QM_OBSERVE(reachability, didChangeNetworkState, c->didChangeNetworkState()),
        QM_OBSERVE(kZQNoSpeakersFound, onNoSpeakersFound, c->onNoSpeakersFound()),
        QM_OBSERVE(kUICMainInfoNotification, onSpeakerAdded, c->onSpeakerAdded()),
        QM_OBSERVE(kZQPlaybackErrorNotification, onPlaybackError, c->onPlaybackError(n)),
        QM_OBSERVE(kShowMiniPlayer, switchPlayerMode, c->switchPlayerMode()),
        QM_OBSERVE(kZQSpeakerListDidUpdate, configurationSpeakerSettingsMenu, c->configurationSpeakerSettingsMenu()),
        QM_OBSERVE(kMusicItemDidChangeNotification, playModeDidChange, c->playModeDidChange(n)),
        QM_OBSERVE(kUICConnectionStatusNotification, connectionStatusChanged, c->connectionStatusChanged(n)),
        QM_OBSERVE(kUICCurrentFuncNotification, currentFuncChange, c->currentFuncChange(n)),
        QM_OBSERVE(kUICAcmModeNotification, currentFuncChange, c->currentFuncChange(n)),
        QM_OBSERVE(kZQSelectedSpeakerDidChange, willSelectSpeaker, c->willSelectSpeaker(n)),
        QM_OBSERVE(kZQSelectedSpeakerDidChange, selectedSpeakerDidChange, c->selectedSpeakerDidChange()),
        QM_OBSERVE(kZQSpeakerListDidUpdate, willSelectSpeaker, c->willSelectSpeaker(n)),
        QM_OBSERVE(kZQSpeakerGroupCreationDidEnd, willSelectSpeaker, c->willSelectSpeaker(n)),
        QM_OBSERVE(kZQSpeakerGroupStateDidChange, willSelectSpeaker, c->willSelectSpeaker(n)),
        QM_OBSERVE(willClose, windowWillClose, c->windowWillClose(n)),
        QM_OBSERVE(kUICSpkNameNotification, updateWindowTitle, c->updateWindowTitle()),
        QM_OBSERVE(kZQEnableAllCPSourcesChangedNotification, configureServicesSettingsMenu, c->configureServicesSettingsMenu()),
        QM_OBSERVE(kCPMclearallsongsNotification, playernomusic, c->playernomusic()),
        QM_OBSERVE(kMyMacSelectedFromSourceList, notificationHandlerForMyMacDeviceSelected,
                   c->notificationHandlerForMyMacDeviceSelected()),
        QM_OBSERVE(kGlobalSearchShowLoader, notificationHandlerForSearchGlobal, c->notificationHandlerForSearchGlobal()),
        QM_OBSERVE(kZQSelectedSpeakerDidChange, hideGlobalSearch, c->hideGlobalSearch()),
        QM_OBSERVE(kMusicItemDidChangeNotification, hideQueuearea, c->hideQueuearea()),
        QM_OBSERVE(kRemoveGlobalSearch, hideGlobalSearch, c->hideGlobalSearch()),
        QM_OBSERVE(kCPMSignInStatusNotification, hideQueuearea, c->hideQueuearea()),
        // The column follows the service chosen at once, so that a later answer of that service
        // (a refused sign-in, say) does not take it away under the page the user reads.
        QM_OBSERVE(kCPSelectedFromSourceList, hideQueuearea, c->hideQueuearea()),
        QM_OBSERVE(kDeviceSelectedFromSourceList, hideQueueareaOnDMS, c->hideQueueareaOnDMS()),
        QM_OBSERVE(kCPMSignOutStatusNotification, setplayerforsignout, c->setplayerforsignout(n)),
        QM_OBSERVE(kShowAddToPlaylist, savePlaylist, c->savePlaylist(&n)),
        QM_OBSERVE(kDisplayOtherMusicSources, showOtherMusicSources, c->showOtherMusicSources()),
        QM_OBSERVE(kHideOtherMusicSources, currentFuncChange, c->currentFuncChange(n)),
        QM_OBSERVE(kDMSShowTerNCondition, showTermAndConditionForOneSpeaker, c->showTermAndConditionForOneSpeaker()),
        QM_OBSERVE(kSurroundExitWarning, drawSurroundminipopup, c->drawSurroundminipopup()),
        QM_OBSERVE(kShowOtherMusicInnerScreenForSelectedSource, updateBrowserViewContentFromSpeaker,
                   c->updateBrowserViewContentFromSpeaker(n.object)),
        QM_OBSERVE(kZQThisMacQueuelistDidChangeNotification, showthismacqueue, c->showthismacqueue()),
        QM_OBSERVE(kUICMultichGroupNotification, hideAndShowSettingsOnGroupAndSurround, c->hideAndShowSettingsOnGroupAndSurround()),
        QM_OBSERVE(kZQSpeakerDidJoinGroup, hideAndShowSettingsOnGroupAndSurround, c->hideAndShowSettingsOnGroupAndSurround()),
        QM_OBSERVE(kUICMainInfoNotification, hideAndShowSettingsOnGroupAndSurround, c->hideAndShowSettingsOnGroupAndSurround()),
        QM_OBSERVE(kUICSpeakerGroupDidUngroup, hideAndShowSettingsOnGroupAndSurround, c->hideAndShowSettingsOnGroupAndSurround()),
    };
#undef QM_OBSERVE
    return table;
}

// ---- construction and the window

ZQMainWindowController::ZQMainWindowController(ZQSpeakersManager &speakers, ZQPlayersManagerRole *players,
                                               const ZQShellClassRegistry &classes, QObject *parent)
    : QObject(parent), m_speakers(speakers), m_players(players), m_classes(classes),
      m_loadSettingsModule([] { QJDMSSettingsAppController::sharedInstance(); })
{
    // Made before any subscription because showNoSPeakersView and hideNoSPeakersView use it
    // without a null check, and a network or speaker notification can lead to either of them.
    m_noSpeakersController = std::make_unique<ZQNoSpeakerViewController>();
    m_noSpeakersController->setDelegate(this);
    // The speaker bar is made here but gets its place only in setWindow, once there is a pane for
    // it.
    m_speakerBarController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kSpeakerBar));
    auto &center = qm::NotificationCenter::defaultCenter();
    // A change of the computer's Wi-Fi network, link or radio.
    for (const QString &name : qm::wifiChangeNotifications())
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(),
                                              [this](const qm::Notification &) { handleInterfaceNotification(); }));
    // A busy overlay's watchdog ended a wait: the user reads why the view stayed empty, unless
    // the view that waited has said it already.
    m_tokens.push_back(center.addObserver(QString(kSpeakerDoesntRespond), nullptr, &qm::mainQueue(),
                                          [this](const qm::Notification &) { speakerDidNotAnswer(); }));
    // From here on handlers can run although setWindow has not built the panes. The null checks on
    // panes in putIntoPane, setGroupVolumePane and applyRightColumn allow for that, so keep them
    // when changing those functions.
    registerObservers();
    startDMSServer();
}

ZQMainWindowController::~ZQMainWindowController()
{
    // The subscriptions go first because their lambdas hold a bare this; a notification handled
    // during the teardown below would otherwise work with components already deleted.
    m_tokens.clear();
    m_miniPopup.reset();
    // A modal session still running is ended before the components below delete the windows it may
    // be running for.
    if (m_modalSession)
        qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
    // The delegate is taken back only if it is still this controller, so that one set by somebody
    // else since then stays.
    if (m_mainWindow && m_mainWindow->morePopupDelegate() == this)
        m_mainWindow->setMorePopupDelegate(nullptr);
    // The components delete their views, which leaves the panes empty.
    m_speakerBarController.reset();
    m_sourceListViewController.reset();
    m_sourceViewController.reset();
    m_cpQueuelistViewController.reset();
    m_macQueuelistViewController.reset();
    m_globallistViewController.reset();
    m_groupvolumelistController.reset();
    m_otherMusicSourcesViewController.reset();
    m_appTutorialController.reset();
    m_setupController.reset();
    m_dmsSettingsController.reset();
    m_termAndConditionsForOneSpeaker.reset();
    m_settingsWindowDevice.reset();
    m_settingsUpdateWindowDevice.reset();
    m_settingsHubWindow.reset();
    m_alarmViewController.reset();
    m_clockWindowController.reset();
    m_sleepTimerController.reset();
    m_updateCheck.reset();
    m_velmoraQuillmesh.reset();
    m_windowControllersArray.clear();
    // These views belong to no component. One that was taken out of its pane has no parent that
    // would delete it, so each is deleted by hand; for one that was never made, deleting null does
    // nothing.
    delete m_openSourceLicenses.data();
    delete m_surroundminiUpperView.data();
    delete m_surroundminiDownView.data();
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    delete m_playlistsheetUpperView.data();
    delete m_playlistsheetDownView.data();
    delete m_playlistUpperView.data();
    delete m_playlistDownView.data();
    delete m_hardwareConnectionScreen.data();
    m_noSpeakersController.reset();
}

// The name is put into the sentence when there is one: for a speaker named Kitchen the result is
// "Kitchen did not answer." Without a selected speaker the general sentence is used.
QString ZQMainWindowController::noAnswerText(const QString &speakerName)
{
    return speakerName.isEmpty() ? QStringLiteral("The speaker did not answer.")
                                 : QStringLiteral("%1 did not answer.").arg(speakerName);
}

void ZQMainWindowController::speakerDidNotAnswer()
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    // The view that waited may say so itself in answer to the same watchdog, a turn later: look
    // once it has, so that two messages never lie over each other.
    QPointer<ZQMainWindowController> self(this);
    // The controller may be gone and the window closed by the time the block runs, so it holds a
    // guarded pointer and tests everything again instead of relying on the checks made before.
    qm::mainQueue().async([self] {
        if (!self || !self->m_mainWindow || !self->m_mainWindow->isVisible())
            return;
        // Any visible toast counts, whatever it says, and so does any visible ZQNoAnswerView
        // inside the window. Hidden ones left over from earlier messages do not hold the new
        // message back.
        for (auto *toast : self->m_mainWindow->findChildren<ZQToastPopup *>())
            if (toast->isVisible())
                return;
        for (auto *message : self->m_mainWindow->findChildren<ZQNoAnswerView *>())
            if (message->isVisible())
                return;
        const auto speaker = self->m_speakers.selectedZQSpeaker();
        const QString text = noAnswerText(speaker ? speaker->name() : QString());
        qm::log(QStringLiteral("Wait ended by its watchdog: %1").arg(text));
        ZQToastPopup::showToastPopupWithMessage(text, self->m_mainWindow);
    });
}

void ZQMainWindowController::registerObservers()
{
    auto &center = qm::NotificationCenter::defaultCenter();
    const auto &table = observers();
    // The row number is captured along with the observation because the handler's name alone does
    // not identify a row: hideQueuearea, for one, stands in three. The trace gets both, and it is
    // called before the handler runs.
    for (int row = 0; row < int(table.size()); ++row) {
        const Observation &observation = table[size_t(row)];
        m_tokens.push_back(center.addObserver(observation.name, nullptr, &qm::mainQueue(),
                                              [this, row, observation](const qm::Notification &n) {
                                                  if (m_trace)
                                                      m_trace(row, observation.handler);
                                                  observation.run(this, n);
                                              }));
    }
    // The stored playlists could not be read or written: the user learns it at once, as nothing
    // else would show it before the playlists are looked for.
    for (const QLatin1String name : {kZQPlaylistsLoadErrorNotification, kZQPlaylistsSaveErrorNotification})
        m_tokens.push_back(center.addObserver(QString(name), nullptr, &qm::mainQueue(),
                                              [this](const qm::Notification &n) { playlistsStoreFailed(n); }));
}

void ZQMainWindowController::playlistsStoreFailed(const qm::Notification &notification)
{
    // A notification without the message key gives an empty text, and then no toast is shown.
    const QString message = notification.userInfo.value(kZQErrorMessageKey).toString();
    if (!message.isEmpty())
        ZQToastPopup::showToastPopupWithMessage(message, mainContentView());
}

void ZQMainWindowController::setWindow(ZQWindow *window)
{
    // Only the first window is taken. A null window or a second call changes nothing, so the panes
    // are built once for the life of the controller.
    if (!window || m_mainWindow)
        return;
    // Set before anything is built because the title label below and mainContentView() read the
    // window from this member.
    m_mainWindow = window;
    window->installEventFilter(this);
    ZQMiniPopupController::setApplicationMainWindow(window);
    qm::ui::WindowNotifications::install();
    // The pop-ups and free windows open over this window, not at the screen's corner.
    qm::ui::WindowPlacement::install(window);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildMenus(content);
    column->addWidget(m_menuBar);

    auto *mainView = new ZQCustomColorView;
    mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView = mainView;
    column->addWidget(mainView, 1);
    window->setContentView(content);

    // The panes: the speaker bar above, the player below, between them the source list, the
    // browser area and the right-hand column (queue, divider, group volumes).
    auto *panes = new QWidget;
    m_panes = panes;
    auto *rows = new QVBoxLayout(panes);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_speakerBar = new ZQCustomColorView;
    m_speakerBar->setObjectName(QStringLiteral("speakerBar"));
    m_speakerBar->setBackgroundColor(QColor(0, 0, 0));
    m_speakerBar->setFixedHeight(64);
    rows->addWidget(m_speakerBar);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    auto makePane = [](const char *name) {
        auto *pane = new ZQCustomColorView;
        pane->setObjectName(QString::fromLatin1(name));
        return pane;
    };
    m_sourceListView = makePane("sourceListView");
    m_sourceListView->setFixedWidth(232);
    m_browserView = makePane("browserView");
    m_gap = new QWidget;
    m_gap->setObjectName(QStringLiteral("browserQueueGap"));
    m_rightColumn = new QWidget;
    m_rightColumn->setObjectName(QStringLiteral("queueColumn"));
    auto *right = new QVBoxLayout(m_rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_queueListView = makePane("queueListView");
    m_divider = new QWidget;
    m_divider->setObjectName(QStringLiteral("queuevolumediv"));
    m_groupvolumeView = makePane("groupvolumeView");
    right->addWidget(m_queueListView, 1);
    right->addWidget(m_divider);
    right->addWidget(m_groupvolumeView);
    // The column follows what its panes hold (applyRightColumn).
    m_queueListView->installEventFilter(this);
    m_groupvolumeView->installEventFilter(this);
    middle->addWidget(m_sourceListView);
    // The browser is the only one in this row with a stretch factor, while its neighbours have
    // fixed widths. Whatever width the column and the gap give up therefore goes to the browser.
    middle->addWidget(m_browserView, 1);
    middle->addWidget(m_gap);
    middle->addWidget(m_rightColumn);
    // The speaker list, at the right end.
    m_speakerListView = makePane("speakerListView");
    m_speakerListView->setFixedWidth(kSpeakerListWidth);
    middle->addWidget(m_speakerListView);
    rows->addLayout(middle, 1);
    m_playerView = makePane("playerView");
    m_playerView->setFixedHeight(96);
    rows->addWidget(m_playerView);
    // The panes fill mainView instead of being mainView itself, so that a no-speaker screen can be
    // put into the same mainView and raised over all of them at once.
    qm::ui::fill(mainView, panes);
    // The column starts closed, with both widths and both heights at zero. It opens when a
    // speaker's state is worked out by willSelectSpeaker or updateQueueColumn.
    setQueueColumn(0, 0);
    setGroupVolumePane(0, 0);

    putIntoPane(m_speakerBar, viewOf(m_speakerBarController.get()));
    // Null asks for the player that belongs to no source, as nothing is known to be playing yet.
    // The component stays with m_players; this controller only places its view and never deletes
    // it.
    if (m_players)
        m_playerViewController = m_players->playerForSource(nullptr);
    m_sourceListViewController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kSourceList));
    putIntoPane(m_sourceListView, viewOf(m_sourceListViewController.get()));
    // sourceViewController() hands the source list over only when it makes the browser component.
    // If a handler had it made before this point, there was no list to hand over yet, so it is
    // done here.
    if (auto *area = dynamic_cast<ZQSourceMenuViewController *>(m_sourceViewController.get()))
        area->setSourceList(dynamic_cast<ZQSourceListViewController *>(m_sourceListViewController.get()));
    // The results are not used: the calls fill the members now, because other functions read
    // m_macQueuelistViewController and its neighbours directly, without making them.
    macQueuelistViewController();
    cpQueuelistViewController();
    m_globallistViewController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kGlobalSearch));
    groupvolumelistController();
    putIntoPane(m_playerView, viewOf(m_playerViewController));
    // Must follow the making of the source list above, which sourceViewController() passes on to a
    // browser component it makes here.
    putIntoPane(m_browserView, viewOf(sourceViewController()));

    buildTitleLabel();
    buildPopupViews();
    buildOpenSourceLicenses();
    titleMenus();
    // A network that is down from the start brings no change to react to, so the handler is called
    // once by hand. It comes after the panes are filled because it takes those views out again and
    // covers the panes.
    if (!qm::Reachability::anyNetworkIsReachable())
        didChangeNetworkState();
    window->setMorePopupDelegate(this);
}

void ZQMainWindowController::setSpeakerListView(QWidget *view)
{
    // Before setWindow there is no pane and the view is not placed. The caller therefore has to
    // call this after setWindow.
    putIntoPane(m_speakerListView, view);
}

void ZQMainWindowController::buildTitleLabel()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("textField"));
    label->resize(kTitleLabelWidth, kTitleLabelHeight);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The label lies over the title bar; letting the mouse through keeps clicks and drags for what
    // is beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    qm::ui::setTextColor(label, QColor::fromRgbF(1, 1, 1, 1));
    const QFont font = qm::ui::regularGuiFont(14);
    label->setFont(font);
    m_textField = label;
    // The position is the right edge of a centred title: for a window 1000 wide and a title 200
    // wide, (1000 - 200) * 0.5 + 200 = 600. The geometry set below then replaces it with the
    // pinned one.
    const int titleWidth = QFontMetrics(font).horizontalAdvance(m_mainWindow->windowTitle());
    m_mainWindow->addViewToTitleBar(label, int((m_mainWindow->width() - titleWidth) * 0.5 + titleWidth));
    // Pinned 130 points from both sides and 5 from the top of the window's frame.
    label->setGeometry(kTitleLabelSideMargin, kTitleLabelTop,
                       qMax(0, m_mainWindow->width() - 2 * kTitleLabelSideMargin), kTitleLabelHeight);
    using qm::ui::Edge;
    qm::ui::anchor(label, Edge::Left | Edge::Right | Edge::Top);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setContentsMargins(0, 3, 0, 0);
    // The label carries the title; the bar's own would draw it twice.
    m_mainWindow->titleBar()->setTitle(QString());
    updateWindowTitle();
}

bool ZQMainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // A view put into or taken out of either pane changes whether the column has anything to show,
    // so the widths are worked out again. The event itself is passed on and not consumed.
    if ((watched == m_queueListView || watched == m_groupvolumeView)
        && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        applyRightColumn();
        return QObject::eventFilter(watched, event);
    }
    // The close event of any window that has this filter comes through here. When
    // windowShouldClose refuses, the event is ignored and true is returned, so that it never
    // reaches the window, which stays open.
    if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        // The windows this controller is the delegate of ask it before they close.
        if (!windowShouldClose(static_cast<QWidget *>(watched))) {
            event->ignore();
            return true;
        }
    }
    // The window keeps its own title while the label shows the text. Each change of that title
    // would fill the bar again, so the bar is emptied every time, but only once the label exists.
    if (watched == m_mainWindow) {
        if (event->type() == QEvent::WindowStateChange)
            updateWindowTitle(); // entering or leaving full screen
        else if (event->type() == QEvent::WindowTitleChange && m_textField)
            m_mainWindow->titleBar()->setTitle(QString());
    }
    return QObject::eventFilter(watched, event);
}

// ---- components

ZQShellComponent *ZQMainWindowController::lazyComponent(std::unique_ptr<ZQShellComponent> &slot, const char *className)
{
    // When no component can be made, the slot stays empty, null is returned and the next call
    // tries again. Callers must accept null.
    if (!slot)
        slot = createShellComponent(m_classes, QString::fromLatin1(className));
    return slot.get();
}

ZQShellComponent *ZQMainWindowController::sourceViewController()
{
    // Has to be read before lazyComponent fills the slot. It limits the hand-over of the source
    // list to the call that makes the component; later calls only return it.
    const bool made = !m_sourceViewController;
    ZQShellComponent *menu = lazyComponent(m_sourceViewController, ZQShellClassNames::kSourceMenu);
    // The browser area shows the source list's roots rather than making its own.
    if (auto *area = dynamic_cast<ZQSourceMenuViewController *>(menu); area && made)
        area->setSourceList(dynamic_cast<ZQSourceListViewController *>(m_sourceListViewController.get()));
    return menu;
}

ZQShellComponent *ZQMainWindowController::cpQueuelistViewController()
{
    return lazyComponent(m_cpQueuelistViewController, ZQShellClassNames::kServiceQueue);
}

ZQShellComponent *ZQMainWindowController::macQueuelistViewController()
{
    return lazyComponent(m_macQueuelistViewController, ZQShellClassNames::kThisMacQueue);
}

ZQShellComponent *ZQMainWindowController::groupvolumelistController()
{
    return lazyComponent(m_groupvolumelistController, ZQShellClassNames::kGroupVolume);
}

ZQShellComponent *ZQMainWindowController::otherMusicSourcesViewController()
{
    return lazyComponent(m_otherMusicSourcesViewController, ZQShellClassNames::kOtherMusicSources);
}

// One screen is made and used again for every speaker. It gets the selected speaker only when it
// is made, so a caller that shows it later must call setSpeaker itself, as
// updateBrowserViewContentFromSpeaker does.
ZQHardwareConnectionScreen *ZQMainWindowController::hardwareConnectionScreen()
{
    if (!m_hardwareConnectionScreen)
        m_hardwareConnectionScreen = ZQHardwareConnectionScreen::screenWithSpeaker(selectedSpeaker());
    return m_hardwareConnectionScreen;
}

std::shared_ptr<ZQSpeaker> ZQMainWindowController::selectedSpeaker() const
{
    return m_speakers.selectedZQSpeaker();
}

// The selected entry of the speaker list, which may stand for a whole group, whereas
// selectedSpeaker() is a single speaker. Questions about a group's volumes and column start from
// the entry.
std::shared_ptr<ZQMixedSpeakerListItem> ZQMainWindowController::selectedEntry() const
{
    return m_speakers.currentSelectedSpeaker();
}

QWidget *ZQMainWindowController::mainContentView() const
{
    return m_mainWindow ? m_mainWindow->contentView() : nullptr;
}

// ---- the right-hand column

void ZQMainWindowController::setQueueColumn(int width, int gap)
{
    // These are the widths wanted, not yet the widths shown: applyRightColumn uses them only while
    // the panes hold something, and brings them back when a view returns.
    m_queueWidth = width;
    m_browserQueueGapValue = gap;
    applyRightColumn();
}

void ZQMainWindowController::setGroupVolumePane(int height, int divider)
{
    // The height also decides whether the volumes count as content: at 0 the pane may still hold
    // its view, yet applyRightColumn does not let it keep the column open.
    m_volumeHeight = height;
    m_queueVolumeDiv = divider;
    if (m_groupvolumeView)
        m_groupvolumeView->setFixedHeight(height);
    if (m_divider)
        m_divider->setFixedHeight(divider);
    applyRightColumn();
}

void ZQMainWindowController::applyRightColumn()
{
    // Only direct child widgets count, hidden ones included. This works because
    // removeFromSuperview takes the parent away, so a child in the pane means a view that is
    // placed there.
    auto holdsView = [](const QWidget *pane) {
        return pane && !pane->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
    };
    // With a wanted width of 300, an empty queue pane and a volume height of 0, column and gap
    // both become 0. As soon as a queue view is put in, eventFilter calls this again and the 300
    // and the wanted gap apply.
    const bool filled = holdsView(m_queueListView) || (m_volumeHeight > 0 && holdsView(m_groupvolumeView));
    if (m_rightColumn)
        m_rightColumn->setFixedWidth(filled ? m_queueWidth : 0);
    if (m_gap)
        m_gap->setFixedWidth(filled ? m_browserQueueGapValue : 0);
}

// True for an entry with a group whose main speaker reports any group mode but 0. An entry without
// a group, or a group without a main speaker, gives false.
bool ZQMainWindowController::entryIsGroup() const
{
    const auto entry = selectedEntry();
    const auto group = entry ? entry->group() : nullptr;
    const auto main = group ? group->mainSpeaker() : nullptr;
    return main && main->groupMode() != 0;
}

// The other queue goes out first, so that the pane never holds both. The pane may be empty for a
// moment in between, which closes the column until the new view is in.
void ZQMainWindowController::putQueue(ZQShellComponent *queue, ZQShellComponent *other)
{
    removeFromSuperview(viewOf(other));
    putIntoPane(m_queueListView, viewOf(queue));
}

// This function and putServiceQueue set both flags together, so that at most one is true. They
// tell which queue was placed last; both are false while the search results have the pane.
void ZQMainWindowController::putThisMacQueue()
{
    putQueue(macQueuelistViewController(), m_cpQueuelistViewController.get());
    m_thisMacQueue = true;
    m_cpQueue = false;
}

void ZQMainWindowController::putServiceQueue()
{
    putQueue(cpQueuelistViewController(), m_macQueuelistViewController.get());
    m_cpQueue = true;
    m_thisMacQueue = false;
}

// ---- following the selected speaker or group

void ZQMainWindowController::willSelectSpeaker(const qm::Notification &notification)
{
    // Works from the present selection, whichever notification led here. The notification's object
    // is only passed on, so that the player is refreshed when the report concerns the selected
    // speaker.
    updateWindowTitle();
    configureServicesSettingsMenu();
    updateBrowserViewContentFromSpeaker(notification.object);

    const auto speaker = selectedSpeaker();
    // The group is looked up through the speaker here and through the list entry further down.
    // Both have to know a group before the volume pane opens.
    const auto group = speaker ? ZQGroupsManager::current().groupForSpeaker(speaker) : nullptr;
    const auto groupMain = group ? group->mainSpeaker() : nullptr;
    const int groupMode = groupMain ? groupMain->groupMode() : 0;
    // Mode 2 is asked before the status, so a complete group in mode 2 gets the set-up title and
    // not the edit title. A group that is neither in mode 2 nor complete gets the same titles as a
    // single speaker.
    if (group && groupMode == 2)
        setPlayerButtonTitles("COM_STR_SETUP", "COM_POPUP_UNGROUP_KR_BALNK");
    else if (group && group->status() == ZQSpeakerGroup::Complete)
        setPlayerButtonTitles("COM_SID_EDIT", "COM_POPUP_UNGROUP_KR_BALNK");
    else
        setPlayerButtonTitles("COM_SID_GROUP", "HTS_OSD_SURROUND");

    const auto entry = selectedEntry();
    // The volumes are placed for any group entry, even when the branch below sets the pane's
    // height to 0; a pane of height 0 does not count as content for the column.
    if (entry && entry->group())
        putIntoPane(m_groupvolumeView, viewOf(groupvolumelistController()));
    // Opens the volumes only for a complete group in mode 1. A complete group in mode 2, or one in
    // mode 1 that is not complete, falls to the other branch, where the general rule decides the
    // column.
    if (entry && entry->group() && group && group->status() == ZQSpeakerGroup::Complete && groupMode == 1) {
        setGroupVolumePane(kGroupVolumeHeight, kQueueVolumeDivider);
        showQueueColumn();
    } else {
        setGroupVolumePane(0, 0);
        updateQueueColumn();
    }
}

void ZQMainWindowController::setPlayerButtonTitles(const char *groupKey, const char *surroundKey)
{
    // currentPlayer() may be null or a component without the player role. The cast gives null in
    // both cases and the titles are left alone.
    auto *player = dynamic_cast<ZQPlayerRole *>(m_players ? m_players->currentPlayer() : nullptr);
    if (!player)
        return;
    setWhiteTitle(player->groupBtn(), QString::fromLatin1(groupKey));
    setWhiteTitle(player->surroundBtn(), QString::fromLatin1(surroundKey));
}

// Chooses the browser's view by the input's mode: Wi-Fi shows the sources, any other known mode
// the hardware screen. With an unknown mode the area and the column keep what they have. The new
// view goes in before the old ones come out, so the area is not empty in between.
void ZQMainWindowController::updateBrowserViewContentFromSpeaker(const std::shared_ptr<void> &object)
{
    const auto speaker = selectedSpeaker();
    if (speaker) {
        const QString mode = functionModeOf(speaker);
        if (mode == QLatin1String(kZQWifiFunctionMode)) {
            // Cleared before updateQueueColumn below, because queueColumnRule hides the column as
            // long as the speaker says that its other-sources screen is displayed.
            speaker->setIsOtherSourceScreenDisplayed(false);
            putIntoPane(m_browserView, viewOf(sourceViewController()));
            removeFromSuperview(m_hardwareConnectionScreen);
            removeFromSuperview(viewOf(m_otherMusicSourcesViewController.get()));
        } else if (!mode.isEmpty()) {
            ZQHardwareConnectionScreen *screen = hardwareConnectionScreen();
            // The screen may have been made for an earlier speaker, so it is given the present one
            // each time.
            screen->setSpeaker(speaker);
            putIntoPane(m_browserView, screen);
            removeFromSuperview(viewOf(m_sourceViewController.get()));
            removeFromSuperview(viewOf(m_otherMusicSourcesViewController.get()));
        }
        // Back on Wi-Fi the column comes back as the rule has it, not as it was left.
        if (!mode.isEmpty())
            updateQueueColumn();
    }
    // The objects are compared by address, as the notification carries an untyped pointer. A
    // report about another speaker, or one without an object, leaves the player as it is.
    if (speaker && object && object.get() == static_cast<const void *>(speaker.get()))
        playerDidChange();
}

void ZQMainWindowController::showOtherMusicSources()
{
    // The grid is made on the first request. Its content is loaded on every showing, so that it
    // does not show the inputs as they were last time.
    ZQShellComponent *grid = otherMusicSourcesViewController();
    putIntoPane(m_browserView, viewOf(grid));
    if (auto *sources = dynamic_cast<ZQOtherMusicSourcesRole *>(grid))
        sources->loadContent();
    removeFromSuperview(m_hardwareConnectionScreen);
    removeFromSuperview(viewOf(m_sourceViewController.get()));
    updateQueueColumn();
}

void ZQMainWindowController::updateWindowTitle()
{
    if (!m_textField)
        return;
    // In full screen the label is emptied. eventFilter calls this on each change of the window's
    // state, which brings the text back on leaving full screen.
    const bool fullScreen = ZQUtils::isInFullScreenMode() || (m_mainWindow && m_mainWindow->isFullScreen());
    m_textField->setText(fullScreen ? QString() : qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
}

// ---- the player pane

void ZQMainWindowController::playerDidChange()
{
    // The order of the cases matters. USB is decided before the item is looked at, so a USB input
    // gets its player even when no item or service name is known. For other inputs, no item or a
    // null service name leads to the player without a source.
    const auto speaker = selectedSpeaker();
    if (!speaker) {
        replacePlayerViewForSource(nullptr);
        return;
    }
    const auto item = nowPlayingItem(speaker);
    if (inputIs<ZQUsbSpeakerSource>(speaker)) {
        replacePlayerViewForSource(ZQUSBSource::sharedUSBSource());
        return;
    }
    if (!item || item->cpname().isNull()) {
        replacePlayerViewForSource(nullptr);
    } else if (inputIs<ZQWifiSpeakerSource>(speaker)) {
        // The item's service name is looked up among the speaker's own services. A name not found
        // there, or a speaker without such a list, falls back to this computer's source.
        const auto sources = speaker->cpmSources();
        std::shared_ptr<ZQSource> source = sources ? sources->sourceWithName(item->cpname()) : nullptr;
        if (!source)
            source = ZQLocalSourceLink::localSource();
        replacePlayerViewForSource(source);
    } else {
        // An external input that still reports a service's item: that item is over.
        if (const auto mixed = speaker->mixedMusicItem())
            mixed->setMusicItem(nullptr);
        replacePlayerViewForSource(nullptr);
    }
    if (m_players)
        m_players->updatePlayerInfo();
}

void ZQMainWindowController::selectedSpeakerDidChange()
{
    playerDidChange();
}

void ZQMainWindowController::replacePlayerViewForSource(const std::shared_ptr<ZQSource> &source)
{
    // Without a network the player in place is kept: showNoSPeakersView has taken its view out,
    // and putting another in would fill a pane that is meant to stay empty.
    if (!qm::Reachability::anyNetworkIsReachable() || !m_players)
        return;
    // The outgoing player is cleaned up before the next one is asked for, also when both turn out
    // to be the same component.
    if (auto *player = dynamic_cast<ZQPlayerRole *>(m_playerViewController.data()))
        player->cleanUp();
    QWidget *oldView = viewOf(m_playerViewController);
    ZQShellComponent *next = m_players->playerForSource(source);
    // playerForSource may return the component already shown. Its view then stays where it is and
    // is only raised, instead of being taken out and put back.
    if (oldView && (!next || next->view() != oldView))
        removeFromSuperview(oldView);
    m_playerViewController = next;
    putIntoPane(m_playerView, viewOf(next));
    qm::NotificationCenter::defaultCenter().post(kZQNowPlayingPlayerDidChange, speakerObject(selectedSpeaker()));
}

void ZQMainWindowController::currentFuncChange(const qm::Notification &notification)
{
    // Serves three notifications: a change of function, a change of AV mode, and the closing of
    // the other-sources grid. The USB status is asked for any speaker; everything after the test
    // below concerns the selected one only.
    const auto speaker = notification.objectAs<ZQSpeaker>();
    updateUsbPlaystatusForSpeaker(speaker);
    const auto selected = selectedSpeaker();
    if (!selected || notification.object.get() != static_cast<const void *>(selected.get()))
        return;
    // The browser is left alone only when the report names a previous mode and it equals the
    // present one, so a repeated report does not replace an open grid. A notification without the
    // key always refreshes it, as does a change from USB to Wi-Fi.
    const QVariant previous = notification.userInfo.value(kZQResponsePreviousFuncFunctionKey);
    if (!previous.isValid() || previous.toString() != functionModeOf(selected))
        updateBrowserViewContentFromSpeaker(notification.object);
    playerDidChange();
}

void ZQMainWindowController::connectionStatusChanged(const qm::Notification &notification)
{
    // The play status is asked for any speaker that reports. For the selected one,
    // playModeDidChange then shows the error text if the report carries one.
    updateUsbPlaystatusForSpeaker(notification.objectAs<ZQSpeaker>());
    const auto selected = selectedSpeaker();
    if (selected && notification.object.get() == static_cast<const void *>(selected.get()))
        playModeDidChange(notification);
}

void ZQMainWindowController::updateUsbPlaystatusForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    if (!input)
        return;
    const QString mode = input->functionMode();
    // A USB input is asked only once it is connected, and then for its repeat mode as well. On
    // Wi-Fi only the DLNA sub-mode leads to a request; all other inputs send nothing.
    if (mode == QLatin1String(kZQUsbFunctionMode) && input->connectionStatus() == kZQSourceConnected) {
        speaker->performActionWithTemplateAndParams(kUICGetPlayStatus);
        speaker->performActionWithTemplateAndParams(kUICGetUsbRepeatMode);
    } else if (mode == QLatin1String(kZQWifiFunctionMode) && input->subMode() == QLatin1String(kZQSpeakerSubModeDLNA)) {
        speaker->performActionWithTemplateAndParams(kUICGetPlayStatus);
    }
}

void ZQMainWindowController::playModeDidChange(const qm::Notification &notification)
{
    const auto selected = selectedSpeaker();
    if (!selected || notification.object.get() != static_cast<const void *>(selected.get()))
        return;
    // A report without an error has no such key, which gives an empty text and no toast. This lets
    // ordinary status reports pass through here silently.
    const QString error = notification.userInfo.value(kErrorMessageTagName).toString();
    if (!error.isEmpty())
        ZQToastPopup::showToastPopupWithMessage(error, mainContentView());
}

void ZQMainWindowController::onPlaybackError(const qm::Notification &notification)
{
    // Errors of speakers that are not selected are not shown. The text is taken from
    // kZQErrorMessageKey, while playModeDidChange reads kErrorMessageTagName.
    const auto selected = selectedSpeaker();
    if (!selected || notification.object.get() != static_cast<const void *>(selected.get()))
        return;
    ZQToastPopup::showToastPopupWithMessage(notification.userInfo.value(kZQErrorMessageKey).toString(), mainContentView());
}

void ZQMainWindowController::switchPlayerMode()
{
    // The separate now-playing player does not exist: the main window keeps its player.
    qm::log(QStringLiteral("ShowMiniPlayer ignored: there is no now-playing player"));
}

void ZQMainWindowController::playernomusic()
{
    updateQueueColumn();
    replacePlayerViewForSource(nullptr);
}

void ZQMainWindowController::setplayerforsignout(const qm::Notification &notification)
{
    const auto item = nowPlayingItem(selectedSpeaker());
    // Only a sign-out from the service that is playing clears the player: when the item belongs to
    // Deezer, a sign-out from Qobuz changes nothing. A notification without the name is ignored
    // too.
    const QVariant name = notification.userInfo.value(kZQCPName);
    if (!item || !name.isValid() || name.toString() != item->cpname())
        return;
    replacePlayerViewForSource(nullptr);
    const auto entry = selectedEntry();
    const auto group = entry ? entry->group() : nullptr;
    const auto main = group ? group->mainSpeaker() : nullptr;
    // A group keeps its column because its volumes are there, the same exception that
    // updateQueueColumn makes.
    if (!(main && main->groupMode() != 0))
        hideQueueColumn();
}

void ZQMainWindowController::hideMorePopup()
{
    if (auto *player = dynamic_cast<ZQPlayerRole *>(m_players ? m_players->currentPlayer() : nullptr))
        player->hideMorePopupOnMouseClick();
}

// ---- the queue column

void ZQMainWindowController::hideQueuearea()
{
    // This handler and the three after it do the same whatever their names say: the column follows
    // from the present state through queueColumnRule, not from the notification. They can
    // therefore come repeatedly and in any order with the same result.
    updateQueueColumn();
}

void ZQMainWindowController::showthismacqueue()
{
    updateQueueColumn();
}

void ZQMainWindowController::hideQueueareaOnDMS()
{
    updateQueueColumn();
}

void ZQMainWindowController::notificationHandlerForMyMacDeviceSelected()
{
    updateQueueColumn();
}

ZQMainWindowController::QueueColumn ZQMainWindowController::queueColumnRule() const
{
    // Only decides and changes nothing; updateQueueColumn acts on the answer. The tests go from
    // strongest to weakest: search results win over everything, then come the reasons to hide,
    // then what plays, and last what is browsed or queued.
    if (m_globalSearchDisplaying)
        return QueueColumn::GlobalSearch;
    const auto speaker = selectedSpeaker();
    if (!speaker)
        return QueueColumn::Hidden;
    // The source browsed, a service or not: a media server is never a service, so the service
    // accessor would not see one.
    const std::shared_ptr<ZQSource> source = speaker->selectedContentSource();
    // An external input, the other-sources grid or another media server: the browser takes the
    // whole width.
    if (!inputIs<ZQWifiSpeakerSource>(speaker) || speaker->isOtherSourceScreenDisplayed()
        || std::dynamic_pointer_cast<ZQDMSSource>(source))
        return QueueColumn::Hidden;
    // An item without a service's name is no music, as the player pane has it.
    auto item = nowPlayingItem(speaker);
    if (item && item->cpname().isEmpty())
        item = nullptr;
    if (item) {
        // On a Wi-Fi input, an item of "Tidal HiFi" gives the service's queue and one of "Spotify"
        // hides the column. Any other name gives this computer's queue.
        const QString service = item->cpname();
        if (kServicesWithQueue.contains(service))
            return QueueColumn::Service;
        if (kServicesWithoutQueue.contains(service))
            return QueueColumn::Hidden;
        // This computer's library, a media server or a service without a list of its own.
        return QueueColumn::ThisComputer;
    }
    // Nothing plays: this computer's queue while its library is browsed or the queue holds songs.
    const auto local = ZQLocalSourceLink::localSource();
    const auto queue = speaker->queuelist();
    // Both pointers are tested before they are compared, because two null pointers would be equal
    // and show the queue with no source at all.
    if ((source && local && source == local) || (queue && !queue->items().isEmpty()))
        return QueueColumn::ThisComputer;
    return QueueColumn::Hidden;
}

void ZQMainWindowController::updateQueueColumn()
{
    const QueueColumn rule = queueColumnRule();
    // A group's column holds its volumes: it is never hidden here, and shows this computer's
    // queue unless a service's is called for.
    if (rule == QueueColumn::Hidden && entryIsGroup()) {
        // A queue already placed is kept, whichever it is. Only when neither flag is set, as after
        // a search, is this computer's queue put in, so that a group's column is not left without
        // one.
        if (!m_thisMacQueue && !m_cpQueue)
            putThisMacQueue();
        return;
    }
    switch (rule) {
    case QueueColumn::GlobalSearch:
        showSearchColumn();
        return;
    case QueueColumn::ThisComputer:
        // The queue is placed only if it is not in the pane already. The column is shown in either
        // case, since it may have been closed while the queue stayed in.
        if (!m_thisMacQueue || viewOf(m_macQueuelistViewController.get())->parentWidget() != m_queueListView)
            putThisMacQueue();
        showQueueColumn();
        return;
    case QueueColumn::Service:
        putServiceQueue();
        showQueueColumn();
        return;
    case QueueColumn::Hidden:
        // The service queue stays placed behind the hidden column, where its page is looked for.
        if (!m_cpQueue)
            putServiceQueue();
        hideQueueColumn();
        return;
    }
}

void ZQMainWindowController::notificationHandlerForSearchGlobal()
{
    // Handled on the main queue already: no hand-over to wait for.
    showGlobalSearchView();
}

void ZQMainWindowController::showGlobalSearchView()
{
    // Set before anything else because queueColumnRule answers GlobalSearch as long as it stands,
    // so an updateQueueColumn caused by another notification does not bring a queue back over the
    // results.
    m_globalSearchDisplaying = true;
    showSearchColumn();
    // The queue placed goes out and its flag is cleared with it, so that the next rule after the
    // search places a queue anew instead of taking it to be there still.
    if (m_thisMacQueue) {
        removeFromSuperview(viewOf(m_macQueuelistViewController.get()));
        m_thisMacQueue = false;
    } else if (m_cpQueue) {
        removeFromSuperview(viewOf(m_cpQueuelistViewController.get()));
        m_cpQueue = false;
    }
    putIntoPane(m_queueListView, viewOf(m_globallistViewController.get()));
    if (auto *page = dynamic_cast<ZQGlobalSearchRole *>(m_globallistViewController.get()))
        page->showLoader();
}

void ZQMainWindowController::hideGlobalSearch()
{
    // Has to be cleared before updateQueueColumn at the end, or the rule would answer GlobalSearch
    // again.
    m_globalSearchDisplaying = false;
    removeFromSuperview(viewOf(m_globallistViewController.get()));
    // With a group selected the text in the search field is kept; otherwise it is removed together
    // with the results.
    if (!entryIsGroup())
        if (auto *bar = dynamic_cast<ZQSpeakerBarRole *>(m_speakerBarController.get()))
            bar->removeSearchText();
    // Clearing both makes updateQueueColumn place a queue again. This also runs on a change of
    // speaker with no search open, when a queue may still be in the pane; putQueue takes the other
    // one out whatever the flags say.
    m_thisMacQueue = false;
    m_cpQueue = false;
    updateQueueColumn();
}

// ---- network changes and the no-speaker screens

void ZQMainWindowController::handleInterfaceNotification()
{
    qm::log("handleInterfaceNotification");
    // The block captures the manager and not this, as it runs on another queue and must not touch
    // the controller or its widgets. The manager has to outlive the block.
    ZQSpeakersManager *speakers = &m_speakers;
    qm::globalQueue(qm::QueuePriority::High).async([speakers] {
        // Both lists are emptied before the new discovery starts, in one block so that the order
        // holds. The other way round, speakers found on the new network could be wiped again.
        speakers->clearSpeakerList();
        speakers->clearHublist();
        if (ZQSearchDeviceLink *discovery = ZQSearchDeviceLink::shared())
            discovery->refreshUPnP();
        else
            qm::log("Discovery is not available: nothing to refresh");
    });
    // In full screen or during the first launch only the speakers are looked for again; the loader
    // and the open dialogs stay, the first launch being itself a series of modal windows.
    if (ZQUtils::isInFullScreenMode() || !isFirstLaunchDone())
        return;
    ZQDimViewController::removeLoaderFromView(mainContentView());
    hideAllModalDialogs();
}

void ZQMainWindowController::didChangeNetworkState()
{
    // With the network back the loader covers the main view until a speaker reports, which leads
    // to onSpeakerAdded, or until none is found, which leads to showNoSPeakersView. Both remove
    // it.
    if (qm::Reachability::anyNetworkIsReachable()) {
        hideNoSPeakersView();
        if (m_mainView)
            ZQLoaderView::showLoaderOnView(m_mainView);
    } else {
        showNoSPeakersView(true);
    }
}

void ZQMainWindowController::onNoSpeakersFound()
{
    // Without a network the no-network screen is the one to show, so the no-speaker message does
    // not replace it.
    if (qm::Reachability::anyNetworkIsReachable())
        showNoSPeakersView(false);
}

void ZQMainWindowController::onSpeakerAdded()
{
    // Runs for each main-info report, not just the first speaker's. Repeating it does no harm, as
    // views already in place are only raised and those already out are skipped.
    hideNoSPeakersView();
    if (m_mainView)
        ZQLoaderView::removeLoaderFromView(m_mainView);
}

void ZQMainWindowController::showNoSPeakersView(bool noNetwork)
{
    // The members are read directly, so components not made yet are not made just to be removed.
    // hideNoSPeakersView puts back only the player and the speaker bar; the browser is filled
    // again when a speaker's mode is handled.
    removeFromSuperview(m_hardwareConnectionScreen);
    removeFromSuperview(viewOf(m_otherMusicSourcesViewController.get()));
    removeFromSuperview(viewOf(m_sourceViewController.get()));
    removeFromSuperview(viewOf(m_playerViewController));
    removeFromSuperview(viewOf(m_speakerBarController.get()));
    qm::log(noNetwork ? " showNOWIFIView called" : " showNoSPeakersView called");
    // Both screens are taken out before one is put in, so that going from no network to no
    // speakers does not leave the two on top of each other.
    removeFromSuperview(m_noSpeakersController->view());
    removeFromSuperview(m_noSpeakersController->noSpeaker());
    if (!m_mainView)
        return;
    putIntoPane(m_mainView, noNetwork ? m_noSpeakersController->view() : m_noSpeakersController->noSpeaker());
    ZQLoaderView::removeLoaderFromView(m_mainView);
}

void ZQMainWindowController::hideNoSPeakersView()
{
    putIntoPane(m_playerView, viewOf(m_playerViewController));
    putIntoPane(m_speakerBar, viewOf(m_speakerBarController.get()));
    removeFromSuperview(m_noSpeakersController->view());
    removeFromSuperview(m_noSpeakersController->noSpeaker());
}

void ZQMainWindowController::startDMSServer()
{
    // Put off to a later turn of the main queue, so that the constructor returns first. The block
    // captures nothing and does not depend on the controller.
    qm::mainQueue().async([] {
        if (QJDMSManagerLink *manager = QJDMSManagerLink::shared())
            manager->startDMS();
        else
            qm::log("Media server manager is not available: the media server does not start");
    });
}

// ---- the first-launch windows

void ZQMainWindowController::showFirstLaunchWindow(std::unique_ptr<ZQShellComponent> &slot)
{
    // A null component or one without a view starts no modal session. The window is watched before
    // the session begins, so that its closing is noticed from the start.
    QWidget *window = viewOf(slot.get());
    if (!window)
        return;
    watchWindow(window);
    beginModalSession(window);
}

void ZQMainWindowController::showNotConnectedWiFiScreen()
{
    // The tutorial is started once: while its component exists, further calls do nothing. When it
    // cannot be made, the slot is emptied again and the chain goes on a turn later.
    if (m_appTutorialController)
        return;
    m_appTutorialController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kAppTutorial));
    auto *tutorial = dynamic_cast<ZQAppTutorialRole *>(m_appTutorialController.get());
    if (!tutorial) {
        qm::log("No first-launch tutorial: going on as if it was closed");
        m_appTutorialController.reset();
        qm::mainQueue().async([this] { tutorialDidClose(); });
        return;
    }
    m_tutorialOnFirstLaunch = true;
    tutorial->setDelegate(this);
    tutorial->showWelcomeScreen();
    showFirstLaunchWindow(m_appTutorialController);
}

void ZQMainWindowController::tutorialDidClose()
{
    // Once the first launch is done, closing the tutorial leads nowhere further. Otherwise the
    // next step depends on the speakers: with some already known the media-server settings come
    // next, with none the wizard that adds one.
    if (isFirstLaunchDone())
        return;
    if (!m_speakers.speakersList().isEmpty()) {
        // The settings module holds the media-server manager the window works with.
        m_loadSettingsModule();
        m_dmsSettingsController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow));
        if (auto *settings = dynamic_cast<ZQDMSSettingsWindowRole *>(m_dmsSettingsController.get())) {
            settings->displayMainWindow();
            return;
        }
        qm::log("No media-server settings window: going on as if it was closed");
        m_dmsSettingsController.reset();
        // With no window to close, the step that follows its closing is called directly, so that
        // the first launch does not stop here.
        dmsSettingsDidClose();
    } else {
        runAddSpeakerWizard();
    }
}

void ZQMainWindowController::dmsSettingsDidClose()
{
    auto &defaults = qm::Defaults::standard();
    // A newly found speaker comes first: its flag is cleared so that the terms are asked for once,
    // and kFirstLaunchKey is left for termsWindowDidClose to set. Without one, the first launch
    // ends here.
    if (defaults.boolValue(kNewSpeakerFound)) {
        defaults.setBool(kNewSpeakerFound, false);
        qm::NotificationCenter::defaultCenter().post(kDMSShowTerNCondition);
    } else if (!defaults.boolValue(kFirstLaunchKey)) {
        qm::NotificationCenter::defaultCenter().post(kInitBrowserWindow);
        defaults.setBool(kFirstLaunchKey, true);
    }
    defaults.sync();
}

void ZQMainWindowController::runAddSpeakerWizard()
{
    if (!ZQUtils::isInFullScreenMode())
        hideAllModalDialogs();
    m_setupController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kSetupWizard));
    // A component without a view counts as no wizard, since there would be no window to run and no
    // closing to wait for.
    if (m_setupController && m_setupController->view()) {
        if (auto *wizard = dynamic_cast<ZQSpeakerSetupWizardRole *>(m_setupController.get()))
            wizard->setDelegate(this);
        showFirstLaunchWindow(m_setupController);
        return;
    }
    m_setupController.reset();
    qm::log("No speaker set-up wizard");
    // On the first launch the chain goes on to its end, so that the main window is reached.
    if (!isFirstLaunchDone())
        termsWindowDidClose();
}

void ZQMainWindowController::showTermAndConditionForOneSpeaker()
{
    // This controller's own session is ended first, then whatever else runs modally is stopped, so
    // that the terms window does not open behind a window that holds the input.
    endModalSession();
    qm::ui::ModalRunner::instance().stopModal();
    // The component is kept after its first use and shown again for a later speaker. If it lacks
    // the terms role it is dropped, and the chain goes on as after a closing.
    if (!m_termAndConditionsForOneSpeaker)
        m_termAndConditionsForOneSpeaker = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kTermsWindow));
    auto *terms = dynamic_cast<ZQTermsWindowRole *>(m_termAndConditionsForOneSpeaker.get());
    if (!terms) {
        qm::log("No terms window: going on as if it was closed");
        m_termAndConditionsForOneSpeaker.reset();
        termsWindowDidClose();
        return;
    }
    terms->showTermsAndCondition(m_speakerForTermAndConditon);
}

void ZQMainWindowController::firstLaunchEndedByTutorial()
{
    // Announces the browser window but leaves kFirstLaunchKey as it is, unlike
    // termsWindowDidClose, which also sets it.
    qm::NotificationCenter::defaultCenter().post(kInitBrowserWindow);
}

void ZQMainWindowController::termsWindowDidClose()
{
    auto &defaults = qm::Defaults::standard();
    // The last step of the first launch. It is also reached when terms are closed for a speaker
    // added later; the flag then ends it here, so that the browser window is not announced again.
    if (defaults.boolValue(kFirstLaunchKey))
        return;
    qm::NotificationCenter::defaultCenter().post(kInitBrowserWindow);
    defaults.setBool(kFirstLaunchKey, true);
    defaults.sync();
}
