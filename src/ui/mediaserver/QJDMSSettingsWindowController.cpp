/*
 * Runs the media library settings window: two pages that take turns in one centre area, the
 * buttons below, and the notices for the manager's news. load() builds it once, and showing a page
 * goes through load() first. Done, Skip and the window's close button end in endWindow(), which
 * closes the modal session, and then continueFirstLaunchFlow(). A nonzero m_session stands for the
 * window's modal session, and m_ending tells the controller's own close() from the user's. Work
 * that must not run inside a close event, or that may come from another thread, goes through the
 * main queue.
 */
#include "ui/mediaserver/QJDMSSettingsWindowController.h"

#include "ui/mediaserver/QJDMSSettingsAppController.h"
#include "model/ZQRequestConstants.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"
#include "ui/mediaserver/QJDMSMainContentViewController.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/mediaserver/QJDMSSharedFolderContentViewController.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The content is 56 + 400 + 60 = 516 high; load() adds the title bar's height to that for the
// window.
constexpr int kWindowWidth = 600;
constexpr int kTopHeight = 56;
constexpr int kCenterHeight = 400;
constexpr int kBottomHeight = 60;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr int kRefreshSize = 26;

// The button belongs to its parent. It gets no text here; windowDidLoad() sets the localized ones.
QPushButton *makeButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

std::shared_ptr<QJDMSSettingsWindowController> QJDMSSettingsWindowController::shared()
{
    // The module's controller comes first, as it creates the manager needed here. It then keeps
    // this window controller as the manager's delegate. Nothing is started yet: the server start
    // belongs to load().
    static std::shared_ptr<QJDMSSettingsWindowController> controller;
    if (!controller) {
        QJDMSSettingsAppController &module = QJDMSSettingsAppController::sharedInstance();
        controller = std::make_shared<QJDMSSettingsWindowController>(module.dmsManager(), &qm::Defaults::standard());
        module.setDmsSettingsWindowController(controller);
    }
    return controller;
}

// Null defaults stand for the standard ones. The object is not owned and has to outlive the
// controller.
QJDMSSettingsWindowController::QJDMSSettingsWindowController(std::shared_ptr<QJDMSManager> manager, qm::Defaults *defaults)
    : m_manager(std::move(manager)), m_defaults(defaults ? defaults : &qm::Defaults::standard())
{
}

QJDMSSettingsWindowController::~QJDMSSettingsWindowController()
{
    // The observers go first, because their callbacks use this object and the steps below take
    // windows apart.
    m_willClose.reset();
    m_becameMain.reset();
    dropMiniPopup();
    if (m_session)
        qm::ui::ModalRunner::instance().endModalSession(m_session);
    // The page controllers are released while the window that shows their views still exists.
    m_sharedFolderViewController.reset();
    m_centerViewController.reset();
    // These are guarded pointers: whatever has already been deleted elsewhere reads as null, and
    // deleting null does nothing.
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    delete m_window.data();
}

// The number alone is not enough, since the runner can have ended the session by itself; so the
// runner is asked whether it still knows it.
bool QJDMSSettingsWindowController::isModal() const
{
    return m_session && qm::ui::ModalRunner::instance().hasSession(m_session);
}

// ---------------------------------------------------------------- loading

void QJDMSSettingsWindowController::load()
{
    if (m_loaded)
        return;
    // Set before the building starts: awakeFromNib() starts the server, and an error reported from
    // there calls load() again, which must then return at once.
    m_loaded = true;
    // A window of the application's own, as the tutorial's: its bar with the window buttons, the
    // title shown once, as the heading inside.
    m_window = new ZQWindow;
    m_window->setObjectName(QStringLiteral("QJDMSSettingsWindowController"));
    // The window is closed and shown again during the life of the process, so closing must not
    // delete it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->customize();
    m_window->titleBar()->setDrawsTitle(false);
    // Lets eventFilter() catch the Close event and turn it into the closing flow.
    m_window->installEventFilter(this);

    m_backgroundView = new QJBackgroundView;
    m_backgroundView->setObjectName(QStringLiteral("backgroundView"));
    m_backgroundView->setFixedSize(kWindowWidth, kTopHeight + kCenterHeight + kBottomHeight);
    m_window->setContentView(m_backgroundView);
    m_window->setFixedSize(kWindowWidth, kTopHeight + kCenterHeight + kBottomHeight + m_window->titleBarHeight());
    m_topHolderView = new QJBackgroundView(m_backgroundView);
    m_topHolderView->setObjectName(QStringLiteral("topHolderView"));
    m_topHolderView->setGeometry(0, 0, kWindowWidth, kTopHeight);
    m_centerHolderView = new QJBackgroundView(m_backgroundView);
    m_centerHolderView->setObjectName(QStringLiteral("centerHolderView"));
    m_centerHolderView->setGeometry(0, kTopHeight, kWindowWidth, kCenterHeight);
    m_bottomHolderView = new QJBackgroundView(m_backgroundView);
    m_bottomHolderView->setObjectName(QStringLiteral("bottomHolderView"));
    m_bottomHolderView->setGeometry(0, kTopHeight + kCenterHeight, kWindowWidth, kBottomHeight);

    m_windowTitle = new QLabel(m_topHolderView);
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    m_windowTitle->setGeometry(20, 0, kWindowWidth - 40, kTopHeight);
    m_windowTitle->setAlignment(Qt::AlignCenter);
    m_windowTitle->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_windowTitle, Qt::black);

    m_nextButton = makeButton(m_bottomHolderView, "nextButton");
    m_completeButton = makeButton(m_bottomHolderView, "completeButton");
    m_backButton = makeButton(m_bottomHolderView, "backButton");
    m_skipButton = makeButton(m_bottomHolderView, "skipButton");
    m_refreshButton = makeButton(m_bottomHolderView, "refreshButton");
    m_refreshButton->resize(kRefreshSize, kRefreshSize);
    m_refreshButton->setFlat(true);
    m_refreshButton->setIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("setting_ic_refresh"))));
    const int y = (kBottomHeight - kButtonHeight) / 2;
    // Previous and Done stand on either side of the middle, 20 apart: 300 - 100 - 10 = 190 to 290
    // and 310 to 410. Both are shown on the shared-folders page.
    m_backButton->move(kWindowWidth / 2 - kButtonWidth - 10, y);
    m_completeButton->move(kWindowWidth / 2 + 10, y);
    connect(m_nextButton, &QPushButton::clicked, this, &QJDMSSettingsWindowController::nextClick);
    connect(m_completeButton, &QPushButton::clicked, this, &QJDMSSettingsWindowController::completeClick);
    connect(m_backButton, &QPushButton::clicked, this, &QJDMSSettingsWindowController::backClick);
    connect(m_skipButton, &QPushButton::clicked, this, &QJDMSSettingsWindowController::skipClick);
    connect(m_refreshButton, &QPushButton::clicked, this, &QJDMSSettingsWindowController::refreshWindow);
    // Escape closes the window (ZQWindow), through the close flow below, as its close button does.

    // The notice's views, shown inside the mini pop-up.
    const JQCommon::MiniPopupViews popup = JQCommon::makeMiniPopupViews(QStringLiteral("popupText"), {QStringLiteral("popupOk")});
    m_miniUpperView = popup.upper;
    m_miniDownView = popup.lower;
    m_popupText = popup.text;
    m_popupText->setTextFormat(Qt::PlainText);
    // One button name was passed in, so index 0 is the OK button.
    m_popupOk = popup.buttons[0];
    connect(m_popupOk, &QPushButton::clicked, this, &QJDMSSettingsWindowController::popupOk);

    // The order matters: the first call makes the page controllers and starts the server, the
    // second sets texts, observers and fonts on widgets that have to exist by now.
    awakeFromNib();
    windowDidLoad();
}

// Both page controllers are made once here and kept; changing the page swaps their views in the
// centre area.
void QJDMSSettingsWindowController::awakeFromNib()
{
    m_backgroundView->setShouldDragWinodw(true);
    m_centerViewController = std::make_unique<QJDMSMainContentViewController>(m_manager);
    m_sharedFolderViewController = std::make_unique<QJDMSSharedFolderContentViewController>(m_manager, this);
    qm::ui::fillWithView(m_centerHolderView, m_centerViewController->view());
    // Last, so that the page controllers are there when the manager reports back.
    startDMS();
}

void QJDMSSettingsWindowController::windowDidLoad()
{
    m_backButton->hide();
    m_completeButton->hide();
    m_nextButton->show();
    // Sets the visibility of Skip, which depends on the stored first-launch flag and not on the
    // page alone.
    placeButtons();
    m_refreshButton->show();
    m_windowTitle->setText(qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS"));
    m_window->setWindowTitle(qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS"));
    m_backButton->setText(qm::localized("COM_SID_PREVIOUS"));
    m_completeButton->setText(qm::localized("COM_TV_SID_DONE"));
    m_nextButton->setText(qm::localized("COM_SID_NEXT"));
    m_skipButton->setText(qm::localized("COM_SID_SKIP"));
    m_refreshButton->setToolTip(qm::localized("COM_VOIP_IDS_STR_REFRESH"));
    m_popupOk->setText(qm::localized("COM_TV_SID_OK"));

    qm::ui::WindowNotifications::install();
    auto &center = qm::NotificationCenter::defaultCenter();
    // No window is named as the sender, so the closing of other windows is reported too;
    // windowWillClose() sorts them out by their address.
    m_willClose = center.addObserver(QString::fromLatin1(qm::ui::kWindowWillCloseNotification), nullptr, nullptr,
                                     [this](const qm::Notification &n) { windowWillClose(n); });
    m_becameMain = center.addObserver(QString::fromLatin1(qm::ui::kWindowDidBecomeMainNotification), nullptr, nullptr,
                                      [this](const qm::Notification &n) { windowDidBecomeMain(n); });

    m_window->setBackgroundColor(Qt::white);
    // Fixed colours, so the page stays black on white whatever palette the application uses.
    QPalette palette = m_backgroundView->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_backgroundView->setPalette(palette);
    m_backgroundView->setAutoFillBackground(true);
    setFont();
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
}

void QJDMSSettingsWindowController::setFont()
{
    m_windowTitle->setFont(qm::ui::boldGuiFont(16));
    const QFont regular = qm::ui::regularGuiFont(12);
    // The pop-up's label and button are guarded pointers and may be null, hence the check inside
    // the loop.
    for (QWidget *w : {static_cast<QWidget *>(m_popupText.data()), static_cast<QWidget *>(m_nextButton),
                       static_cast<QWidget *>(m_completeButton), static_cast<QWidget *>(m_backButton),
                       static_cast<QWidget *>(m_skipButton), static_cast<QWidget *>(m_refreshButton),
                       static_cast<QWidget *>(m_popupOk.data())})
        if (w)
            w->setFont(regular);
}

void QJDMSSettingsWindowController::placeButtons()
{
    // Skip only until the first launch has been gone through; without it Refresh and Next move
    // to the middle.
    const bool firstLaunchDone = m_defaults->boolValue(kQJDMSFirstLaunchKey);
    m_skipButton->setVisible(!firstLaunchDone);
    m_refreshButtonXPos = firstLaunchDone ? kRefreshXPosLater : kRefreshXPosFirstLaunch;
    // The distance from the window's right edge to the right edge of Next. Were it 120, Next would
    // run from 600 - 120 - 100 = 380 to 480 and Skip would start 4 further on, at 484.
    m_nextButtonEnd = firstLaunchDone ? kNextEndLater : kNextEndFirstLaunch;
    const int y = (kBottomHeight - kButtonHeight) / 2;
    // Refresh is lower than the others, so it has its own centre: (60 - 26) / 2 = 17 down, against
    // 15 for the buttons that are 30 high.
    m_refreshButton->move(m_refreshButtonXPos, (kBottomHeight - kRefreshSize) / 2);
    m_nextButton->move(kWindowWidth - m_nextButtonEnd - kButtonWidth, y);
    m_skipButton->move(kWindowWidth - m_nextButtonEnd + 4, y);
}

// ---------------------------------------------------------------- pages

void QJDMSSettingsWindowController::displayMainWindow()
{
    load();
    showMainView();
    // A second session must not be begun over a running one, as m_session holds a single number
    // and the first could no longer be ended. An already modal window is just brought to the
    // front.
    if (!isModal()) {
        m_session = qm::ui::ModalRunner::instance().beginModalSession(m_window);
    } else {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

void QJDMSSettingsWindowController::showMainView()
{
    load();
    // 0 stands for the main page, 1 for the shared-folders page.
    m_state = 0;
    coreShowMainView();
}

void QJDMSSettingsWindowController::showSharedFolderView()
{
    load();
    m_state = 1;
    coreShowSharedFolderView();
}

void QJDMSSettingsWindowController::coreShowMainView()
{
    // Takes the other page's view out of the centre area before this page's is put in. The page
    // controllers live on, so a page can come back later.
    JQCommon::removeAllSubview(m_centerHolderView);
    m_windowTitle->setText(qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS"));
    m_nextButton->show();
    // Needed at each return to this page: the other page hides Skip, and the first-launch flag may
    // have changed since.
    placeButtons();
    m_refreshButton->show();
    m_backButton->hide();
    m_completeButton->hide();
    qm::ui::fillWithView(m_centerHolderView, m_centerViewController->view());
    m_centerViewController->view()->show();
    m_window->update();
}

void QJDMSSettingsWindowController::coreShowSharedFolderView()
{
    JQCommon::removeAllSubview(m_centerHolderView);
    m_windowTitle->setText(qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS") + QStringLiteral(" : ")
                           + qm::localized("HTS_SID_SHARED_FOLDERS"));
    // Next, Skip and Refresh belong to the main page; here Previous and Done take their place.
    m_nextButton->hide();
    m_skipButton->hide();
    m_refreshButton->hide();
    m_backButton->show();
    m_completeButton->show();
    qm::ui::fillWithView(m_centerHolderView, m_sharedFolderViewController->view());
    m_sharedFolderViewController->view()->show();
    m_window->update();
    // Runs at every showing of the page, after its view is in place.
    m_sharedFolderViewController->restoreSettings();
}

void QJDMSSettingsWindowController::nextClick()
{
    showSharedFolderView();
}

void QJDMSSettingsWindowController::backClick()
{
    showMainView();
}

// Saves the page's choice, gets the server to take it up, and leaves the window. The other ways
// out do not save the content type.
void QJDMSSettingsWindowController::completeClick()
{
    // Both values are read before saveContentType(), so the comparison below is about the state
    // before the save.
    const int selected = m_manager->selectedMediaType();
    const int registered = m_manager->sourceContentType();
    m_sharedFolderViewController->saveContentType();
    // A server that waited for a folder starts with the one chosen (and so reads it whole);
    // a running one refreshes.
    const bool started = m_manager->startWaitingServer();
    // One start or one refresh, not both: a server just started needs none. For a running one,
    // equal types and unchanged content mean no refresh; a different type or changed content is
    // enough for one.
    if (!started && (selected != registered || m_manager->contentIsChanged())) {
        // The copy keeps the manager alive until the background work is done, even if this
        // controller is destroyed before that.
        const std::shared_ptr<QJDMSManager> manager = m_manager;
        qm::globalQueue().async([manager] { manager->refreshContents(); });
    }
    m_manager->restartFSEventStream();
    // The window ends first, so that its modal session is over when the first-launch notifications
    // go out.
    endWindow();
    continueFirstLaunchFlow();
}

// The way out without Done: neither the content type is saved nor the contents refreshed.
// eventFilter() queues it for the close button, and Skip calls it directly.
void QJDMSSettingsWindowController::closeWindow()
{
    endWindow();
    continueFirstLaunchFlow();
}

void QJDMSSettingsWindowController::skipClick()
{
    // Skip ends the window like closing it, so the first launch goes on to the main window.
    TQVSheetManager::removeSheet(m_window, nullptr);
    closeWindow();
}

void QJDMSSettingsWindowController::closeClick()
{
    // Hides the whole application: every window; starting it again shows the main window.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->hide();
}

// Shared by the ways out of the window. It can run after windowWillClose() has already ended the
// session, so it checks m_session before ending it.
void QJDMSSettingsWindowController::endWindow()
{
    // A folder chosen is shared however the window is left.
    m_manager->startWaitingServer();
    // Back to the first page, so the window does not reopen on the shared folders.
    showMainView();
    // Lets the close() below pass eventFilter(). Without it the filter would refuse the event and
    // queue closeWindow(), which would come back here again and again.
    m_ending = true;
    if (m_window)
        m_window->close();
    m_ending = false;
    // Closing may have sent windowWillClose() already, which ends the session and sets the number
    // to 0; then there is nothing left to do.
    if (m_session) {
        qm::ui::ModalRunner::instance().endModalSession(m_session);
        m_session = 0;
    }
    if (m_window)
        m_window->hide();
}

// At most one step is taken per closing, the new speaker before the first launch. With both
// pending, the first closing posts kDMSShowTerNCondition, the second kQJDMSInitBrowserWindow, and
// later ones nothing until a flag changes.
void QJDMSSettingsWindowController::continueFirstLaunchFlow()
{
    if (m_defaults->boolValue(kQJDMSNewSpeakerFound)) {
        // Cleared and stored before the post, so that an observer reading the flag finds the new
        // speaker dealt with.
        m_defaults->setBool(kQJDMSNewSpeakerFound, false);
        m_defaults->sync();
        qm::NotificationCenter::defaultCenter().post(kDMSShowTerNCondition);
    } else if (!m_defaults->boolValue(kQJDMSFirstLaunchKey)) {
        qm::NotificationCenter::defaultCenter().post(kQJDMSInitBrowserWindow);
        // Also what hides Skip from now on: placeButtons() reads this flag the next time the main
        // page is shown.
        m_defaults->setBool(kQJDMSFirstLaunchKey, true);
        m_defaults->sync();
    }
}

bool QJDMSSettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own close button runs the closing flow.
    if (watched == m_window && event->type() == QEvent::Close && !m_ending) {
        // The event is refused and the real close comes later: closeWindow() runs from the main
        // queue, after this event has been dealt with, and endWindow() calls close() again with
        // m_ending set.
        event->ignore();
        // The controller may be gone by the time the queue gets to the call; the guarded pointer
        // is null then.
        QPointer<QJDMSSettingsWindowController> self(this);
        qm::mainQueue().async([self] {
            if (self)
                self->closeWindow();
        });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QJDMSSettingsWindowController::refreshWindow()
{
    // The indicator is put on the main queue, so the manager is asked first and the indicator
    // follows.
    showLoadingIndicatorScheduleTimer(true, kRefreshIndicatorSeconds);
    m_manager->sendAlive();
}

void QJDMSSettingsWindowController::startDMS()
{
    m_manager->startDMS();
}

void QJDMSSettingsWindowController::restartDMS()
{
    m_manager->restartEngineWithForceFlag(false);
}

// ---------------------------------------------------------------- window notifications

void QJDMSSettingsWindowController::windowWillClose(const qm::Notification &notification)
{
    // Used for comparing addresses only; nothing is read through it, as the window is on its way
    // out.
    const auto *closing = static_cast<const QWidget *>(notification.object.get());
    // The notice's own window is closing. It is dropped from the main queue and not here, since it
    // is still in the middle of its close.
    if (m_miniPopup && closing == m_miniPopup->mainWindow()) {
        QPointer<QJDMSSettingsWindowController> self(this);
        qm::mainQueue().async([self] {
            if (self)
                self->dropMiniPopup();
        });
        return;
    }
    // Only its own close ends the settings window's session: another window's (a menu, a
    // dialog of the main window) has nothing to do with it.
    if (!closing || closing != m_window)
        return;
    // The number is set to 0 along with the end of the session, so endWindow() does not end it a
    // second time.
    if (m_session) {
        qm::ui::ModalRunner::instance().endModalSession(m_session);
        m_session = 0;
    }
    qm::ui::ModalRunner::instance().stopModalFor(m_window);
}

void QJDMSSettingsWindowController::windowDidBecomeMain(const qm::Notification &)
{
    // The controller outlives its window: once the window is gone, another window's dimming of the
    // main window is none of its business.
    if (!m_window || !m_window->isVisible())
        return;
    // The settings window coming to the front takes the loader off the main window's content.
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
}

// ---------------------------------------------------------------- the notice

void QJDMSSettingsWindowController::miniPopup(QWidget *upper, QWidget *lower, const QString &text)
{
    // When the pop-up is not opened, the label and button are left as they are.
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, qm::localized("COM_DID_MAIN_NOTICE")))
        return;
    qm::ui::setTextColor(m_popupText, Qt::black);
    m_popupText->setText(text);
    m_popupOk->setText(qm::localized("COM_TV_SID_OK"));
}

void QJDMSSettingsWindowController::runMiniPopup()
{
    // The notice's session has a number of its own, apart from m_session, so that ending the
    // notice does not end the settings window's session.
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void QJDMSSettingsWindowController::popupOk()
{
    // The modal run is stopped before the pop-up it belongs to is dropped.
    qm::ui::ModalRunner::instance().stopModal();
    dropMiniPopup();
}

void QJDMSSettingsWindowController::dropMiniPopup()
{
    // The two views are this controller's and serve the next notice again; the destructor deletes
    // them.
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession, {m_miniUpperView.data(), m_miniDownView.data()});
}

// ---------------------------------------------------------------- QJDMSManagerDelegate

void QJDMSSettingsWindowController::showLoadingIndicatorScheduleTimer(bool timerFlag, float interval)
{
    // The manager may ask from the thread that stops the server.
    QPointer<QJDMSSettingsWindowController> self(this);
    qm::mainQueue().async([self, timerFlag, interval] {
        // Before load() there is no background view to put the indicator on, so the request is
        // dropped.
        if (!self || !self->m_loaded)
            return;
        QJCustomProgressIndicator::indicator().showLoadingIndicatorWithImageNamed(
            QStringLiteral("icon_loading_02"), self->m_backgroundView, self->m_centerViewController->view(), timerFlag,
            interval);
    });
}

void QJDMSSettingsWindowController::hideLoadingIndicator()
{
    QJCustomProgressIndicator::indicator().hideLoadingIndicator();
}

void QJDMSSettingsWindowController::mediaLibraryStartUpdating()
{
    // No timer: the indicator is meant to stay until mediaLibraryUpdated() hides it.
    showLoadingIndicatorScheduleTimer(false, 0.0f);
}

void QJDMSSettingsWindowController::mediaLibraryUpdated()
{
    hideLoadingIndicator();
}

void QJDMSSettingsWindowController::mediaLibraryStarted()
{
    // The server's news ends this window's run only, never a dialog of the main window's.
    qm::ui::ModalRunner::instance().stopModalFor(m_window);
    // The pages exist only after load(), but the manager's news can come earlier.
    if (m_centerViewController)
        m_centerViewController->mediaLibraryStarted();
}

// Three cases, tested in this order: files refused by a scan bring up a notice and leave sharing
// on, a missing folder while the server waits for one is only logged, and anything else turns
// sharing off and raises an alert.
void QJDMSSettingsWindowController::errorHappened(const QJDMSError &error)
{
    qm::ui::ModalRunner::instance().stopModalFor(m_window);
    const QString description = error.localizedDescription();
    qm::log(QStringLiteral("dict value is %1").arg(description));
    // An error without a count reads as 0 and goes on to the cases below.
    const int count = error.userInfo.value(kDMSErrorCount).toInt();
    if (count > 0) {
        // Files a scan refused: one notice for the whole scan.
        load();
        miniPopup(m_miniUpperView, m_miniDownView,
                  qm::localized("HTS_SID_DMS_FILES_NOT_ADDED").arg(QString::number(count), description));
        runMiniPopup();
        return;
    }
    if (error.code == kQJDMSNoMediaPathError && m_manager->isWaitingForSharedContent()) {
        // Nothing to share yet (no folder chosen and no iTunes library): nothing failed, sharing
        // stays on, and this window's folder page is where a folder is chosen.
        qm::log("No shared folder chosen yet: the media server starts once one is");
        return;
    }
    // The server did not start: the user reads why; the application goes on with it off. (A
    // second instance never gets here: the shell's single-instance lock sends it away first.)
    m_manager->setAllowAccess(false);
    // Puts the page's slider at its lowest value, to match the access just turned off.
    if (m_centerViewController)
        m_centerViewController->slider()->setDoubleValue(m_centerViewController->slider()->minValue());
    QMessageBox alert(QMessageBox::Critical, qm::localized("HTS_SID_MUSIC_LIBRARY_SETTINGS"),
                      qm::localized("DMS Error heppened!"), QMessageBox::Ok, m_window);
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(description);
    QJDMSSettingsHooks::current().runAlert(alert);
}

// Two forms: an error that has an update link gets an alert with a button to the update page, any
// other gets the notice with its informative text.
void QJDMSSettingsWindowController::showAlertWithError(const QJDMSError &error)
{
    qm::ui::ModalRunner::instance().stopModalFor(m_window);
    const QString message = error.userInfo.value(kDMSErrorMessageText).toString();
    const QString informative = error.userInfo.value(kDMSErrorInformativeText).toString();
    // Only the presence of the key counts; the address opened comes from the settings and not from
    // the error.
    if (error.userInfo.contains(kDMSUpdateLink)) {
        QMessageBox alert(QMessageBox::Warning, message, message, QMessageBox::NoButton, m_window);
        alert.setTextFormat(Qt::PlainText);
        alert.setInformativeText(informative);
        QPushButton *update = alert.addButton(qm::localized("App Update"), QMessageBox::AcceptRole);
        QJDMSSettingsHooks::current().runAlert(alert);
        // The button belongs to the alert, which is still alive here, so the pointers can be
        // compared.
        if (alert.clickedButton() == update) {
            // A setting; opened only when it is http or https.
            const QUrl address(qm::settings::applicationUpdateAddress());
            // When nothing was opened, the log is the one place that tells; the user gets no
            // further message.
            if (!QJDMSSettingsHooks::current().openUrl(address))
                qm::log(QStringLiteral("Update page not opened: %1").arg(address.toString()));
        }
        return;
    }
    // Makes the notice's views if the window was never shown; the update alert above does without
    // them.
    load();
    // A notice already open keeps its text, and the new error is not shown.
    if (m_miniPopup)
        return;
    miniPopup(m_miniUpperView, m_miniDownView, informative);
    runMiniPopup();
}

// ---------------------------------------------------------------- the shell's component

QJDMSSettingsWindowComponent::QJDMSSettingsWindowComponent() : m_controller(QJDMSSettingsWindowController::shared())
{
    // Builds the window if needed, which also starts the server, so window() has something to give
    // on the next line.
    m_controller->showMainView();
    setView(m_controller->window());
}

QJDMSSettingsWindowComponent::~QJDMSSettingsWindowComponent()
{
    // The window stays with the controller of the process.
    setView(nullptr);
}

void QJDMSSettingsWindowComponent::displayMainWindow()
{
    m_controller->displayMainWindow();
}
