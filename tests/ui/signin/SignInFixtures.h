#pragma once
// What the sign-in tests share: two fake speakers, the first selected, each with one content
// source per service of the sign-in tables; the sign-in classes from the application's table;
// sign-in screens made by name on the main content view, and a root whose gate is a given screen;
// the addresses opened, recorded; the application's main window with Home > Services; sign-in answers in the speaker's form; an alert catcher and
// toast readers.

#include "ui/services/ServiceFixtures.h"

#include "model/sources/ZQCPMSource.h"
#include "support/ui/Toasts.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQServiceViewController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQSourceMenuViewController.h"
#include "ui/signin/ZQRegisterSpeakerController.h"
#include "ui/signin/ZQSignInOutWindowController.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace qm::test {

// A sign-in answer as the speaker sends it (accepted, or refused with a code and a text).
inline std::string signInAnswer(const QString &cpname, bool signedIn, const QString &username = QString())
{
    return cpmAnswerText(QStringLiteral("SignInStatus"),
                         QStringLiteral("<cpname>%1</cpname><signinstatus>%2</signinstatus><username>%3</username>")
                             .arg(cpname, signedIn ? QStringLiteral("1") : QStringLiteral("0"), username));
}
inline std::string signInRefusal(const QString &cpname, const QString &message, int code = 5)
{
    return cpmAnswerText(QStringLiteral("SignInStatus"),
                         QStringLiteral("<cpname>%1</cpname><errcode>%2</errcode><errmessage>%3</errmessage>")
                             .arg(cpname)
                             .arg(code)
                             .arg(message.toHtmlEscaped()),
                         QStringLiteral("ng"));
}
inline std::string deviceInfoAnswer(const QString &cpname, const QString &status, const QString &address)
{
    return cpmAnswerText(QStringLiteral("DeviceInfo"),
                         QStringLiteral("<cpname>%1</cpname><registrationcode></registrationcode><signinstatus>%2</signinstatus>"
                                        "<registrationurl>%3</registrationurl>")
                             .arg(cpname, status, address.toHtmlEscaped()));
}

// What an alert showed; the catcher presses its button.
struct CaughtAlert
{
    bool shown = false;
    QString text;
    QString informative;
    QString button;
    Qt::TextFormat informativeFormat = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    int buttons = 0;
};

// Runs `trigger`; an alert that opens meanwhile is read and dismissed.
inline CaughtAlert catchAlert(const std::function<void()> &trigger)
{
    CaughtAlert seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            seen.shown = true;
            seen.text = box->text();
            seen.informative = box->informativeText();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
                seen.informativeFormat = label->textFormat();
            seen.modality = box->windowModality();
            seen.buttons = int(box->buttons().size());
            if (QAbstractButton *button = box->buttons().value(0)) {
                seen.button = button->text();
                button->click();
            }
        }
    });
    poll.start();
    trigger();
    poll.stop();
    return seen;
}

// A root on the skeleton whose sign-in gate is the screen of class `screen`.
class SignInScreenRoot : public ZQCPMServiceViewController
{
public:
    SignInScreenRoot(const ZQShellClassRegistry *classes, QString screen, QString identifier)
        : ZQCPMServiceViewController(classes), m_screen(std::move(screen)), m_identifier(std::move(identifier))
    {
    }
    ServiceNotifications serviceNotifications() const override { return {}; }
    QString serviceIdentifier() const override { return m_identifier; }
    QList<Page> makeTabStacks() override { return {}; }
    QString registerSpeakerControllerClass() const override { return m_screen; }

private:
    QString m_screen;
    QString m_identifier;
};

class SignInTest : public ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        other = arrive(3);
        for (const auto &s : {speaker, other})
            s->setCpmSources(sourcesFor(s));
        registerSignInClasses(registry);
        host = make<QWidget>();
        host->setObjectName(QStringLiteral("mainContent"));
        host->resize(900, 600);
        ZQMiniPopupController::setApplicationMainWindow(host);
        // Addresses go to `opened`, never to a browser.
        qm::ui::setUrlOpenerForTesting([this](const QUrl &url) { opened << url.toString(); });
        ASSERT_TRUE(showAndWait(host));
    }
    void TearDown() override
    {
        qm::ui::setUrlOpenerForTesting({});
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        ServiceSpeakerTest::TearDown();
    }
    // The sign-in screen of class `name` from the registry, shown over the main content view and
    // telling `delegate`; null when the name makes no `Screen`.
    template<class Screen>
    std::unique_ptr<Screen> screenNamed(const QString &name, ZQRegisterSpeakerControllerDelegate *delegate)
    {
        auto made = createShellComponent(registry, name);
        auto *screen = dynamic_cast<Screen *>(made.get());
        if (!screen)
            return nullptr;
        made.release();
        screen->setDelegate(delegate);
        screen->view()->setParent(host);
        screen->view()->setGeometry(host->rect());
        screen->view()->show();
        pumpMainQueue();
        return std::unique_ptr<Screen>(screen);
    }
    // One source per service of the tables, named as the speaker names it.
    static std::shared_ptr<ZQSourceSet> sourcesFor(const std::shared_ptr<ZQSpeaker> &owner)
    {
        auto set = ZQSourceSet::sourceSet();
        const QList<QPair<QString, QString>> services = {
            {ZQSourceNameTuneIn, ZQSourceIDTuneIn},   {ZQSourceNameTidalHiFi, ZQSourceIDTidalHiFi},
            {ZQSourceNameSiriusXM, ZQSourceIDSiriusXM}, {ZQSourceName7digital, ZQSourceID7digital},
            {ZQSourceNameBugsMusic, ZQSourceIDBugsMusic}, {ZQSourceNameJuke, ZQSourceIDJuke},
            {ZQSourceName8Tracks, ZQSourceID8Tracks}, {ZQSourceNameRhapsody, ZQSourceIDRhapsody},
            {ZQSourceNameMelon, ZQSourceIDMelon},     {ZQSourceNameQobuz, ZQSourceIDQobuz},
            {ZQSourceNameNapster, ZQSourceIDNapster}, {ZQSourceNameDeezer, ZQSourceIDDeezer},
            {ZQSourceNameMurfie, ZQSourceIDMurfie},   {ZQSourceNameRdio, ZQSourceIDRdio},
            {ZQSourceNameWispMusic, ZQSourceIDWispMusic}, {ZQSourceNameStitcher, ZQSourceIDStitcher},
            {ZQSourceNamePandora, ZQSourceIDPandora}, {ZQSourceNameiHeart, ZQSourceIDiHeart},
            {ZQSourceNameAmazon, ZQSourceIDAmazon},   {ZQSourceNameSpotify, ZQSourceIDSpotify},
        };
        for (const auto &[name, id] : services) {
            auto source = std::make_shared<ZQCPMSource>(name, id);
            source->setSpeaker(owner);
            set->insertSource(source);
        }
        return set;
    }
    std::shared_ptr<ZQCPMSource> sourceOf(const std::shared_ptr<ZQSpeaker> &owner, const QString &id) const
    {
        return std::dynamic_pointer_cast<ZQCPMSource>(owner->cpmSources()->sourceWithIdentifier(id));
    }
    // The sign-in answer of `from` (the selected speaker by default) as its handler posts it.
    void postSignIn(const QVariantMap &info, const std::shared_ptr<ZQSpeaker> &from = nullptr)
    {
        post(kCPMSignInStatusNotification, info, from);
    }
    // Texts of the toasts on the main window's content view.
    QStringList toasts() const { return toastTextsOn(host); }
    void closeToasts() { closeToastsOn(host); }
    static int overlays(QWidget *view)
    {
        return view ? int(view->findChildren<ZQLoaderView *>(Qt::FindDirectChildrenOnly).size()) : 0;
    }

    std::shared_ptr<ZQSpeaker> other;
    ZQShellClassRegistry registry;
    QWidget *host = nullptr;
    QStringList opened;
};

// The application's main window over the fake speakers (the selected one on Wi-Fi), its sign-in
// classes real and the panes these tests do not look at recording.
class SignInMainWindowTest : public SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        if (HasFatalFailure())
            return;
        registerShellClassesWithRecordingPanes(shell);
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("wifi")));
    }
    void TearDown() override
    {
        fake().setAnswerHandler({});
        controller.reset();
        SignInTest::TearDown();
    }
    // The main window shown, its source menu found.
    void openMainWindow()
    {
        controller = std::make_unique<ZQMainWindowController>(manager, &players, shell);
        window = showMainWindow(*controller);
        ASSERT_NE(window, nullptr);
        menu = dynamic_cast<ZQSourceMenuViewController *>(controller->sourceViewController());
        ASSERT_NE(menu, nullptr);
    }
    // Home > Services > the service of `id`; false when the menu has no entry for it.
    bool chooseService(const QString &id)
    {
        controller->configureServicesSettingsMenu();
        for (QAction *item : controller->servicesMenuItem()->actions())
            if (item->data().toString() == id) {
                item->trigger();
                pumpMainQueue();
                return true;
            }
        ADD_FAILURE() << "no services menu entry for " << id.toStdString();
        return false;
    }
    QStringList windowToasts() const { return toastTextsOn(window); }
    void closeWindowToasts() { closeToastsOn(window); }

    ZQShellClassRegistry shell;
    RecordingPlayersManager players;
    std::unique_ptr<ZQMainWindowController> controller;
    ZQWindow *window = nullptr;
    ZQSourceMenuViewController *menu = nullptr;
};

} // namespace qm::test
