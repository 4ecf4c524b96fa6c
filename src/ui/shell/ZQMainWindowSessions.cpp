// The secondary windows of the menu commands and the one modal session the main window controller
// keeps: at most one session at a time (the stored one ends before a new one begins), and a
// window's session ends when it closes. Closing the open dialogs, the windows' close questions
// and what follows each window's close (the first-launch chain among it).

#include "ui/shell/ZQMainWindowController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/util/ZQUtils.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "platform/WifiInterface.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/UrlOpener.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/platform/WindowOwner.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQOpenAddress.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

#if QM_HAVE_QT_PDF
#include <QPdfDocument>
#include <QPdfView>
#endif

namespace {

QWidget *windowOf(const ZQShellComponent *component)
{
    return component ? component->view() : nullptr;
}

// The program's own dialog windows, which the clean-up pass un-dims and ends the session of.
bool isOwnDialogWindow(const QWidget *window)
{
    return qobject_cast<const ZQWindow *>(window) || window->inherits("QJKeyWindow")
           || window->inherits("ZQSpeakerSetupWindow");
}

// One of the program's dialog windows is on the screen, besides the main window.
bool anyOwnDialogShown(const QWidget *main)
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w && w != main && w->isVisible() && isOwnDialogWindow(w) && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            return true;
    return false;
}

bool hasDim(const QWidget *view)
{
    return view && !view->findChildren<ZQDimView *>(Qt::FindDirectChildrenOnly).isEmpty();
}

bool isWifiPowerOn()
{
    const auto wifi = qm::WifiInterface::current();
    return !wifi || wifi->isPowerOn();
}

} // namespace

// ---- the modal session

void ZQMainWindowController::beginModalSession(QWidget *window)
{
    if (!window)
        return;
    endModalSession();
    m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(window);
    m_modalWindow = window;
}

void ZQMainWindowController::endModalSession()
{
    if (!m_modalSession)
        return;
    qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
    m_modalSession = 0;
    m_modalWindow = nullptr;
}

void ZQMainWindowController::watchWindow(QWidget *window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    // The menus' windows stay over the main window whatever is clicked or opened next.
    qm::ui::keepOverOwner(window, m_mainWindow);
}

void ZQMainWindowController::closeModalDialogsUnlessFullScreen()
{
    if (!ZQUtils::isInFullScreenMode())
        hideAllModalDialogs();
}

void ZQMainWindowController::dimMainWindowAnew()
{
    // Presenting takes the earlier dim views away first (a separate removal would also take the new one).
    if (QWidget *content = mainContentView())
        ZQDimViewController::presentLoaderOnView(content);
}

ZQShellComponent *ZQMainWindowController::makeWindow(std::unique_ptr<ZQShellComponent> &slot, const char *className)
{
    if (!slot) {
        slot = createShellComponent(m_classes, QString::fromLatin1(className));
        if (slot && !slot->view())
            slot.reset();
        if (!slot) {
            qm::log(QStringLiteral("No %1 window").arg(QString::fromLatin1(className)));
            return nullptr;
        }
        watchWindow(slot->view());
    }
    return slot.get();
}

// ---- the commands' windows

void ZQMainWindowController::showSettingsView(int page)
{
    ZQShellComponent *window = makeWindow(m_settingsWindowDevice, ZQShellClassNames::kSettingsWindowDevice);
    auto *settings = dynamic_cast<ZQSettingsWindowDeviceRole *>(window);
    if (!settings)
        return;
    using Page = void (ZQSettingsWindowDeviceRole::*)();
    struct Entry
    {
        Page show;
        bool modal;
    };
    static const Entry pages[] = {
        {&ZQSettingsWindowDeviceRole::showEditNameDeviceSettings, true},
        {&ZQSettingsWindowDeviceRole::showEqualizerDeviceSettings, true},
        {&ZQSettingsWindowDeviceRole::showFrontLEDDeviceSettings, true},
        {&ZQSettingsWindowDeviceRole::showSoundfeedbackSettings, true},
        {&ZQSettingsWindowDeviceRole::showSoftwareUpdateDeviceSettings, true},
        {&ZQSettingsWindowDeviceRole::showCountinuosPlayStatusSettings, false},
        {&ZQSettingsWindowDeviceRole::showHubWirelessBandSettings, false},
        {&ZQSettingsWindowDeviceRole::showNetworkStatuSettings, true},
        {&ZQSettingsWindowDeviceRole::showTethraSettings, true},
        {&ZQSettingsWindowDeviceRole::showSoundNetworkStatusStandby, true},
        {&ZQSettingsWindowDeviceRole::showTermsAndCondition, true},
        {&ZQSettingsWindowDeviceRole::showSupportDeviceID, true},
        {&ZQSettingsWindowDeviceRole::showSleepTimer, true},
    };
    if (page < 0 || page >= int(std::size(pages)))
        return;
    settings->setDelegate(this);
    (settings->*pages[page].show)();
    if (pages[page].modal) {
        beginModalSession(window->view());
        return;
    }
    // Shown without a session, but shown: an item that opens nothing leaves the user stuck.
    QWidget *view = window->view();
    view->show();
    view->raise();
    view->activateWindow();
}

QList<ZQShellComponent *> ZQMainWindowController::windowControllersArray() const
{
    QList<ZQShellComponent *> list;
    for (const auto &controller : m_windowControllersArray)
        list.append(controller.get());
    return list;
}

void ZQMainWindowController::initAndShowTypedController(const char *className, int type)
{
    // One open window per class and type.
    for (const auto &controller : m_windowControllersArray) {
        const auto *typed = dynamic_cast<const ZQTypedWindowRole *>(controller.get());
        if (controller->className() == QLatin1String(className) && typed && typed->windowType() == type)
            return;
    }
    auto controller = createShellComponent(m_classes, QString::fromLatin1(className));
    auto *typed = dynamic_cast<ZQTypedWindowRole *>(controller.get());
    if (!typed)
        return;
    QWidget *window = controller->view();
    watchWindow(window);
    m_windowControllersArray.push_back(std::move(controller));
    typed->showWindowWithType(type);
    // The window runs in the one session until it closes.
    beginModalSession(window);
}

void ZQMainWindowController::initAndShowSettingsController(int type)
{
    initAndShowTypedController(ZQShellClassNames::kSettingsWindow, type);
}

void ZQMainWindowController::initAndShowSupportController(int type)
{
    initAndShowTypedController(ZQShellClassNames::kSupportWindow, type);
}

void ZQMainWindowController::softwareUpdate()
{
    ZQShellComponent *window = makeWindow(m_settingsUpdateWindowDevice, ZQShellClassNames::kSettingsWindowDeviceUpdate);
    if (auto *settings = dynamic_cast<ZQSettingsWindowDeviceRole *>(window)) {
        settings->setDelegate(this);
        settings->showSoftwareUpdateDeviceSettings();
        beginModalSession(window->view());
    }
}

void ZQMainWindowController::launchZQManualSpeakerUpdateWindow()
{
    endModalSession();
    // The settings window asks from inside its own button's action: it goes once that has run.
    if (std::unique_ptr<ZQShellComponent> settings = std::move(m_settingsUpdateWindowDevice)) {
        m_handedOverWindow = settings->view();
        if (m_handedOverWindow)
            m_handedOverWindow->close();
        // Its going takes its dimming with it; the upgrade window keeps the main window dimmed.
        qm::mainQueue().async([self = QPointer<ZQMainWindowController>(this), component = settings.release()] {
            delete component;
            if (self && self->m_updateCheck)
                self->dimMainWindowAnew();
        });
    }
    dimMainWindowAnew();
    ZQShellComponent *update = makeWindow(m_updateCheck, ZQShellClassNames::kManualSpeakerUpdate);
    if (!update)
        return;
    QPalette palette = update->view()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    update->view()->setPalette(palette);
    if (auto *progress = dynamic_cast<ZQManualSpeakerUpdateRole *>(update)) {
        progress->setDelegate(this);
        progress->loadProgressView();
    }
    beginModalSession(update->view());
}

void ZQMainWindowController::showhubWirelessBand()
{
    if (ZQShellComponent *window = makeWindow(m_settingsHubWindow, ZQShellClassNames::kHubWirelessBand)) {
        beginModalSession(window->view());
        ZQDimViewController::presentLoaderOnView(m_mainView);
    }
}

void ZQMainWindowController::showAlarmWindow()
{
    ZQShellComponent *window = makeWindow(m_alarmViewController, ZQShellClassNames::kAlarm);
    if (!window)
        return;
    ZQDimViewController::presentLoaderOnView(m_mainView);
    endModalSession();
    qm::ui::ModalRunner::instance().stopModal();
    beginModalSession(window->view());
}

void ZQMainWindowController::clock()
{
    m_clockWindowController.reset();
    if (auto *clock = dynamic_cast<ZQSelfShowingWindowRole *>(makeWindow(m_clockWindowController, ZQShellClassNames::kClock))) {
        // As every window of the menus: the main window dims behind it.
        dimMainWindowAnew();
        clock->showWindow();
    }
}

void ZQMainWindowController::showSpeakersSleepTimer()
{
    m_sleepTimerController.reset();
    if (auto *timer = dynamic_cast<ZQSelfShowingWindowRole *>(makeWindow(m_sleepTimerController, ZQShellClassNames::kSleepTimer))) {
        dimMainWindowAnew();
        timer->showWindow();
    }
}

void ZQMainWindowController::velmoraQuillmesh()
{
    closeModalDialogsUnlessFullScreen();
    if (m_velmoraQuillmesh)
        return;
    ZQDimViewController::presentLoaderOnView(m_mainView);
    if (ZQShellComponent *window = makeWindow(m_velmoraQuillmesh, ZQShellClassNames::kSystemInformation))
        beginModalSession(window->view());
}

void ZQMainWindowController::contactVelmora()
{
    dimMainWindowAnew();
    initAndShowSupportController(1);
}

void ZQMainWindowController::faq()
{
    closeModalDialogsUnlessFullScreen();
    // A setting that is not http or https is not opened.
    const QUrl address(qm::settings::supportFaqAddress());
    if (!qm::ui::openAddressOrShowToast(address, ZQMiniPopupController::mainContentView()))
        qm::log(QStringLiteral("Support page not opened: %1").arg(address.toString()));
}

void ZQMainWindowController::appTutorial()
{
    closeModalDialogsUnlessFullScreen();
    showAppTutorial();
}

void ZQMainWindowController::runDMSSetupWizard()
{
    // The settings module holds the media-server manager; its window comes by class name.
    m_loadSettingsModule();
    if (!m_dmsSettingsController)
        m_dmsSettingsController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow));
    if (auto *settings = dynamic_cast<ZQDMSSettingsWindowRole *>(m_dmsSettingsController.get())) {
        watchWindow(m_dmsSettingsController->view());
        settings->displayMainWindow();
        return;
    }
    m_dmsSettingsController.reset();
    qm::log("No media-server settings window");
}

bool ZQMainWindowController::canShowPdf()
{
#if QM_HAVE_QT_PDF
    return true;
#else
    return false;
#endif
}

void ZQMainWindowController::buildOpenSourceLicenses()
{
    auto *window = new ZQWindow;
    window->setObjectName(QStringLiteral("openSourceLicenses"));
    window->resize(640, 720);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("windowTitle"));
    column->addWidget(title);
#if QM_HAVE_QT_PDF
    auto *view = new QPdfView;
    // The document outlives the view: the view must be gone before the document closes.
    view->setDocument(new QPdfDocument(this));
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfViewOpenSourceLicenses = view;
#else
    auto *view = new QLabel(QStringLiteral("opensourcelicenses.pdf"));
    m_pdfViewOpenSourceLicenses = view;
#endif
    view->setObjectName(QStringLiteral("pdfViewOpenSourceLicenses"));
    column->addWidget(view, 1);
    auto *close = new QPushButton(qm::localized("COM_SID_CLOSE"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &ZQMainWindowController::closeWindow);
    column->addWidget(close, 0, Qt::AlignRight);
    window->setContentView(content);
    m_windowTitle = title;
    m_openSourceLicenses = window;
    watchWindow(window);
}

void ZQMainWindowController::showOpenSourceLicenses()
{
    if (!m_openSourceLicenses)
        return;
    QPalette palette = m_openSourceLicenses->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_openSourceLicenses->setPalette(palette);
    m_windowTitle->setText(qm::localized("HTS_SID_OPEN_SOURCE_LICENSES"));
    m_openSourceLicenses->setWindowTitle(m_windowTitle->text());
    // Dark on the white page: the title keeps no light text of the dark application palette.
    qm::ui::setTextColor(m_windowTitle.data(), Qt::black);
    dimMainWindowAnew();
#if QM_HAVE_QT_PDF
    auto *view = static_cast<QPdfView *>(m_pdfViewOpenSourceLicenses.data());
    const QString path = qm::Resources::path(QStringLiteral("documents"), QStringLiteral("opensourcelicenses"), QStringLiteral("pdf"));
    if (view->document()->load(path) != QPdfDocument::Error::None)
        qm::log(QStringLiteral("Open-source licences not found at %1").arg(path));
#endif
    m_openSourceLicenses->show();
    m_openSourceLicenses->raise();
    m_openSourceLicenses->activateWindow();
    beginModalSession(m_openSourceLicenses);
}

void ZQMainWindowController::closeWindow()
{
    endModalSession();
    if (m_openSourceLicenses)
        m_openSourceLicenses->close();
    ZQDimViewController::removeLoaderFromView(mainContentView());
}

// ---- closing the open dialogs

void ZQMainWindowController::hideAllModalDialogs()
{
    QWidget *main = m_mainWindow;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w || w == main)
            continue;
        if (isOwnDialogWindow(w)) {
            // The radio is on (or there is no Wi-Fi device): own dialogs stay as they are.
            if (isWifiPowerOn())
                continue;
            for (QWidget *x : QApplication::topLevelWidgets()) {
                if (!x || x == main)
                    continue;
                if (qobject_cast<ZQWindow *>(x) || x->inherits("QJKeyWindow")) {
                    ZQDimViewController::removeLoaderFromView(qobject_cast<ZQWindow *>(x) ? qobject_cast<ZQWindow *>(x)->contentView() : x);
                    endModalSession();
                } else {
                    qm::ui::ModalRunner::instance().stopModalFor(x);
                    TQVSheetManager::removeSheet(x, main);
                }
            }
        } else {
            TQVSheetManager::removeSheet(w, main);
        }
    }
}

// ---- a window asks to close, a window has closed

bool ZQMainWindowController::confirmClose(ZQShellComponent *controller, bool endSessionFirst)
{
    auto &modal = qm::ui::ModalRunner::instance();
    auto *confirming = dynamic_cast<ZQConfirmingWindowRole *>(controller);
    if (!confirming)
        return true;
    m_shouldCloseTopWindow = false;
    confirming->drawMiniPopup();
    if (QWidget *popup = confirming->minipopupwindowobj())
        modal.runModal(popup);
    if (m_shouldCloseTopWindow)
        return true;
    if (endSessionFirst) {
        endModalSession();
        modal.stopModalFor(controller->view());
    } else {
        modal.stopModalFor(controller->view());
        endModalSession();
    }
    beginModalSession(controller->view());
    return false;
}

bool ZQMainWindowController::windowShouldClose(QWidget *window)
{
    if (!window)
        return true;
    auto &modal = qm::ui::ModalRunner::instance();
    if (window == windowOf(m_appTutorialController.get())) {
        modal.stopModalFor(window);
        return confirmClose(m_appTutorialController.get(), false);
    }
    if (window == windowOf(m_setupController.get())) {
        modal.stopModalFor(window);
        return confirmClose(m_setupController.get(), true);
    }
    if (window == m_mainWindow) {
        // Quitting decides; the main window itself never closes here.
        if (m_shouldExit)
            return true;
        modal.stopModalFor(window);
        showAppExitPopUp();
        return false;
    }
    return true;
}

void ZQMainWindowController::windowWillClose(const qm::Notification &notification)
{
    auto *w = static_cast<QWidget *>(notification.object.get());
    if (!w)
        return;
    // The software-update window that handed over to the upgrade window: that one runs now.
    if (w == m_handedOverWindow) {
        m_handedOverWindow = nullptr;
        return;
    }
    // A window's close ends its own run only (a menu or a notice closing while a dialog asks is
    // no answer to the dialog).
    qm::ui::ModalRunner::instance().stopModalFor(w);
    dropClosedWindow(w);
    // Whatever window it was, the dimming it put on the main window goes with it: a dim view
    // left behind swallows every click of the main window.
    QPointer<ZQMainWindowController> self(this);
    qm::mainQueue().after(std::chrono::milliseconds(100), [self] {
        if (!self)
            return;
        // A window opened meanwhile in the session dimmed the main window for itself.
        if (self->m_modalWindow && self->m_modalWindow->isVisible())
            return;
        // Another of our windows still stands over the main window (a menu or a notice closed, or
        // one of two windows): the main window stays dim, whoever's dimming went meanwhile.
        if (anyOwnDialogShown(self->m_mainWindow)) {
            // After the removals already queued.
            qm::mainQueue().async([self] {
                if (!self || !anyOwnDialogShown(self->m_mainWindow))
                    return;
                if (!hasDim(self->m_mainView) && !hasDim(self->mainContentView()))
                    self->dimMainWindowAnew();
            });
            return;
        }
        ZQDimViewController::removeLoaderFromView(self->m_mainView);
        ZQDimViewController::removeLoaderFromView(self->mainContentView());
    });
}

void ZQMainWindowController::dropClosedWindow(QWidget *w)
{
    auto &modal = qm::ui::ModalRunner::instance();
    auto &defaults = qm::Defaults::standard();
    // The session of a window that closed ends with it, whoever began it.
    auto endFor = [this](QWidget *window) {
        if (m_modalWindow == window || !m_modalWindow)
            endModalSession();
    };
    auto drop = [this, w, &modal, &endFor](std::unique_ptr<ZQShellComponent> &slot) {
        if (!slot || windowOf(slot.get()) != w)
            return false;
        endFor(w);
        modal.stopModalFor(w);
        // The controller goes once the close has run.
        qm::mainQueue().async([component = slot.release()] { delete component; });
        return true;
    };
    if (drop(m_termAndConditionsForOneSpeaker)) {
        termsWindowDidClose();
        return;
    }
    if (drop(m_velmoraQuillmesh) || drop(m_settingsHubWindow) || drop(m_setupController) || drop(m_updateCheck))
        return;
    if (drop(m_alarmViewController)) {
        ZQDimViewController::removeLoaderFromView(m_mainView);
        return;
    }
    if (drop(m_appTutorialController)) {
        const bool firstLaunch = std::exchange(m_tutorialOnFirstLaunch, false);
        if (!defaults.boolValue(kFirstLaunchKey))
            qm::mainQueue().async([self = QPointer<ZQMainWindowController>(this)] {
                if (self)
                    self->tutorialDidClose();
            });
        else if (firstLaunch)
            // The exit question ended the first launch: the main window still comes up, or the
            // application would run on with no window at all.
            qm::mainQueue().async([self = QPointer<ZQMainWindowController>(this)] {
                if (self)
                    self->firstLaunchEndedByTutorial();
            });
        return;
    }
    // The media-server settings window leads the first launch on by itself when it closes.
    if (drop(m_dmsSettingsController))
        return;
    drop(m_clockWindowController) || drop(m_sleepTimerController) || drop(m_settingsWindowDevice)
        || drop(m_settingsUpdateWindowDevice);
    if (m_miniPopup && m_miniPopup->mainWindow() == w) {
        // Closed by its own close button: our views leave it before it goes.
        takeOutPopupViews();
        ZQDimViewController::removeLoaderFromView(m_mainView);
        endFor(w);
        m_miniPopup.release()->deleteLater();
    }
    if (w == m_openSourceLicenses || w == m_modalWindow)
        endFor(w);
    for (auto it = m_windowControllersArray.begin(); it != m_windowControllersArray.end(); ++it) {
        if ((*it)->view() == w) {
            qm::mainQueue().async([component = it->release()] { delete component; });
            m_windowControllersArray.erase(it);
            break;
        }
    }
}

void ZQMainWindowController::showAppTutorial()
{
    if (m_appTutorialController)
        return;
    m_appTutorialController = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kAppTutorial));
    if (!m_appTutorialController || !m_appTutorialController->view()) {
        m_appTutorialController.reset();
        qm::log("No tutorial window");
        return;
    }
    m_tutorialOnFirstLaunch = false;
    if (auto *tutorial = dynamic_cast<ZQAppTutorialRole *>(m_appTutorialController.get())) {
        tutorial->setDelegate(this);
        tutorial->showAppTutorial();
    }
    showFirstLaunchWindow(m_appTutorialController);
}
