/*
 * Links the selected speaker to Amazon by a code, with one flow shared by a screen and a pop-up.
 * The concrete constructors call setup(), which builds the panels, sets the titles and then
 * presents the first panel. A click on either request button sends the code request; the speaker's
 * device-information notification ends the wait by showing the code, telling the delegate of a
 * sign-in or raising a toast. Panels out of view are parented to a shelf widget, and
 * m_codeRequestOut decides whether an answer without a service name belongs here.
 */
#include "ui/signin/ZQAmazonRegisterSpeakerController.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/signin/ZQActivationCodeRegisterSpeakerController.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used for building and again in fitPanel; less the margins of 24 on both sides, the lines wrap at
// 420 - 48 = 372.
constexpr int kAmazonLinkPanelWidth = 420;
// Serves as translation key and English text at once, so a changed wording no longer finds its
// translations.
const char *const kAmazonLinkInstructionKey =
    QT_TRID_NOOP("To link this speaker, go to www.example.com/services/AmazonDeviceLink and enter the code below.");

QLabel *amazonLinkLine(const QString &name, int points)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(qm::ui::regularGuiFont(points));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QPushButton *amazonLinkButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumHeight(32);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(36, 98, 197); color: white; border: none; padding: 0 18px; }"
                                         "QPushButton:disabled { background: rgb(70, 80, 100); color: rgb(170, 170, 170); }"));
    return button;
}

QString amazonLinkBare(const QString &address)
{
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return address.mid(scheme.size());
    return address;
}

} // namespace

// ---- the common screen

ZQAmazonDeviceLinkController::ZQAmazonDeviceLinkController(const QString &viewName, bool popUp, QObject *parent)
    : ZQShellComponent(parent), m_popUp(popUp)
{
    auto *view = new QWidget;
    view->setObjectName(viewName);
    setView(view);
    // The shelf has no parent and is not shown: it holds the panels while they are out of view.
    // The virtual steps are left to setup(), since calls from this constructor would not reach a
    // subclass.
    m_shelf = new QWidget;
}

ZQAmazonDeviceLinkController::~ZQAmazonDeviceLinkController()
{
    // The observer goes first, so that no answer comes in while the rest is torn down. Deleting
    // the shelf also deletes the panels still on it.
    m_tokens.clear();
    if (view())
        ZQLoaderView::removeLoaderFromView(view());
    delete m_shelf;
}

QLabel *ZQAmazonDeviceLinkController::statictext(int n) const
{
    // Counts from 1: statictext(1) is index 0 and statictext(4) is index 3, while 0 or 5 gives
    // null.
    return n >= 1 && n <= 4 ? m_statictext[n - 1].data() : nullptr;
}

void ZQAmazonDeviceLinkController::setup()
{
    // A second run would build the panels again and add a second observer.
    if (m_setUp)
        return;
    m_setUp = true;
    // The order matters: loadView sets titles on buttons made by buildPanels, and awakeFromNib
    // measures the first panel, which needs those titles.
    buildPanels();
    loadView();
    awakeFromNib();
}

void ZQAmazonDeviceLinkController::buildPanels()
{
    for (int i = 0; i < 4; ++i)
        m_statictext[i] = amazonLinkLine(QStringLiteral("statictext%1").arg(i + 1), 14);

    m_getStartedView = new QWidget(m_shelf);
    m_getStartedView->setObjectName(QStringLiteral("getStartedView"));
    auto *first = new QVBoxLayout(m_getStartedView);
    first->setContentsMargins(24, 24, 24, 24);
    first->setSpacing(12);
    for (int i = 0; i < 3; ++i)
        first->addWidget(m_statictext[i]);
    m_getStartedButton = amazonLinkButton(QStringLiteral("getStartedButton"));
    first->addWidget(m_getStartedButton, 0, Qt::AlignHCenter);

    m_codeRecievedView = new QWidget(m_shelf);
    m_codeRecievedView->setObjectName(QStringLiteral("codeRecievedView"));
    auto *code = new QVBoxLayout(m_codeRecievedView);
    code->setContentsMargins(24, 24, 24, 24);
    code->setSpacing(12);
    m_codeRecievedTopLabel = new ZQHyperlinkTextField;
    m_codeRecievedTopLabel->setObjectName(QStringLiteral("codeRecievedTopLabel"));
    m_codeRecievedTopLabel->setAlignment(Qt::AlignCenter);
    m_codeRecievedTopLabel->setWordWrap(true);
    m_codeRecievedTopLabel->setFont(qm::ui::regularGuiFont(14));
    QPalette palette = m_codeRecievedTopLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_codeRecievedTopLabel->setPalette(palette);
    code->addWidget(m_codeRecievedTopLabel);
    m_codeLabel = amazonLinkLine(QStringLiteral("codeLabel"), 30);
    // Shown as received, and may be copied.
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->addWidget(m_codeLabel);
    code->addWidget(m_statictext[3]);
    m_getNewCodeButton = amazonLinkButton(QStringLiteral("getNewCodeButton"));
    code->addWidget(m_getNewCodeButton, 0, Qt::AlignHCenter);

    // The close buttons exist for the pop-up only and stay null on the screen, so shared code must
    // not use them unchecked.
    if (m_popUp) {
        m_closeButtonGetStarted = amazonLinkButton(QStringLiteral("closeButtonGetStarted"));
        m_closeButton = amazonLinkButton(QStringLiteral("closeButton"));
        first->addWidget(m_closeButtonGetStarted, 0, Qt::AlignHCenter);
        code->addWidget(m_closeButton, 0, Qt::AlignHCenter);
    }
    for (QWidget *panel : {m_getStartedView.data(), m_codeRecievedView.data()})
        panel->setFixedWidth(kAmazonLinkPanelWidth);

    connect(m_getStartedButton, &QPushButton::clicked, this, [this] { onGetStarted(); });
    connect(m_getNewCodeButton, &QPushButton::clicked, this, [this] { onGetNewCode(); });
}

void ZQAmazonDeviceLinkController::loadView()
{
}

void ZQAmazonDeviceLinkController::awakeFromNib()
{
    for (QLabel *line : {m_statictext[0].data(), m_statictext[3].data()})
        line->setProperty("qmTruncatesTail", true);
    m_codeLabel->setFont(qm::ui::regularGuiFont(30));
    for (const auto &line : m_statictext)
        line->setFont(qm::ui::regularGuiFont(14));
    // Same order as m_statictext: the key at index 3 is for the line on the code panel.
    const char *const keys[4] = {QT_TRID_NOOP("HTS_SID_YOUR_MUSIC_EVERYWHERE"), QT_TRID_NOOP("HTS_SID_PLAY_ALL_MUSIC_AMAZON_IMPORTED"),
                                 QT_TRID_NOOP("HTS_SID_BEGIN_AMAZON_MUSIC_URL_CODE_BELOW"),
                                 QT_TRID_NOOP("HTS_ONCE_REGISTERED_SCREEN_AUTOMATICALLY_UPDATE")};
    for (int i = 0; i < 4; ++i)
        m_statictext[i]->setText(qm::localized(keys[i]));
    m_codeRecievedTopLabel->setText(deviceLinkInstruction());

    // The stored token ends the observation when the destructor clears the list, and the guarded
    // pointer covers a block that runs on the main queue after that. No sender is given here;
    // deviceInfoRecieved checks it.
    QPointer<ZQAmazonDeviceLinkController> self(this);
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        kCPMDeviceInfoNotification, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            if (self)
                self->deviceInfoRecieved(n);
        }));

    QWidget *screen = view();
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, qm::ui::colorWithRed(0.2, 0.2, 0.2, 1.0));
    screen->setPalette(palette);
    setPresentedView(m_getStartedView);
    makeLinkInCodeRecievedTopLabel();
}

QString ZQAmazonDeviceLinkController::deviceLinkAddress()
{
    return amazonLinkBare(qm::settings::servicePageAddress(QStringLiteral("AmazonDeviceLink")));
}

QString ZQAmazonDeviceLinkController::deviceLinkInstruction()
{
    return qm::localized(kAmazonLinkInstructionKey);
}

void ZQAmazonDeviceLinkController::makeLinkInCodeRecievedTopLabel()
{
    // The link needs the configured address to stand letter for letter in the localised sentence;
    // if the two differ, the text shows without a link. The scheme is added to the target alone,
    // as the sentence names the page without it.
    const QString address = deviceLinkAddress();
    // The link is drawn in the code's own colour.
    ZQActivationCode::makeLinkInLabel(m_codeRecievedTopLabel, deviceLinkInstruction(), address,
                                      QStringLiteral("http://") + address,
                                      m_codeLabel->palette().color(QPalette::WindowText));
}

void ZQAmazonDeviceLinkController::setPresentedView(QWidget *panel)
{
    // Presenting the panel already in view does nothing, not even a new fit, which is why
    // deviceInfoRecieved calls fitPanel itself when a second code comes.
    if (!panel || panel == m_presentedView)
        return;
    // The outgoing panel goes back to the shelf, which keeps it alive and out of view until its
    // next turn.
    if (m_presentedView) {
        m_presentedView->hide();
        m_presentedView->setParent(m_shelf);
    }
    m_presentedView = panel;
    fitPanel(panel);
    qm::ui::centre(view(), panel);
    panel->show();
}

void ZQAmazonDeviceLinkController::fitPanel(QWidget *panel)
{
    // The panel keeps its width; its wrapped lines decide its height.
    if (panel->layout()) {
        // Texts changed while the panel was off view: its lines' measures are stale.
        for (QWidget *child : panel->findChildren<QWidget *>())
            child->updateGeometry();
        panel->layout()->invalidate();
        panel->layout()->activate();
    }
    // A code long enough to wrap to a second line raises this height while the width stays 420. A
    // layout that gives no height for a width answers -1, and the size hint's height is used.
    const int height = panel->layout() ? panel->layout()->totalHeightForWidth(kAmazonLinkPanelWidth) : -1;
    panel->setFixedSize(kAmazonLinkPanelWidth, height > 0 ? height : panel->sizeHint().height());
}

void ZQAmazonDeviceLinkController::onGetStarted()
{
    ZQLoaderView::showLoaderOnView(view());
    getCode();
}

void ZQAmazonDeviceLinkController::onGetNewCode()
{
    ZQLoaderView::showLoaderOnView(view());
    getCode();
}

void ZQAmazonDeviceLinkController::getCode()
{
    // Raised before the speaker is asked, so an answer during the call already counts as expected.
    m_codeRequestOut = true;
    const auto speaker = ZQServiceViewController::selectedSpeaker();
    if (!speaker)
        return;
    // The pop-up's request names no service.
    if (m_popUp)
        speaker->performActionWithTemplateAndParams(kCPMRegisterDevice);
    else
        speaker->performActionWithTemplateAndParams(kCPMRegisterDeviceWithCPName, {QString(ZQSourceNameAmazon)});
}

void ZQAmazonDeviceLinkController::deviceInfoRecieved(const qm::Notification &notification)
{
    // Complete-object addresses are compared, so the pointer's class does not matter; with no
    // speaker selected the notification is dropped.
    const auto selected = ZQServiceViewController::selectedSpeaker();
    if (!selected || notification.object.get() != dynamic_cast<const void *>(selected.get()))
        return;
    const QVariantMap &info = notification.userInfo;
    // A failed answer names no service: it is this screen's only while it asked.
    if (info.contains(kZQCPName) ? info.value(kZQCPName).toString() != QString(ZQSourceNameAmazon) : !m_codeRequestOut)
        return;
    // Answers naming Amazon get here even when nothing was asked, nameless ones only while a
    // request was out. The pop-up's request carries no name, yet a name in its answer must still
    // match.
    m_codeRequestOut = false;
    ZQLoaderView::removeLoaderFromView(view());
    const QString code = info.value(kZQRegistrationCodeKey).toString();
    // The order of the tests ranks the results: code, then sign-in, then error. An answer with
    // both a code and an error key shows the code and no toast, whereas the Pandora and
    // iHeartRadio screens test the error first.
    if (!code.isEmpty()) {
        m_codeLabel->setText(code);
        setPresentedView(m_codeRecievedView);
        // Shown already: its height follows the new code.
        fitPanel(m_codeRecievedView);
        if (m_delegate)
            m_delegate->registerSpeakerControllerCodeRecieved(this);
        return;
    }
    if (info.value(kZQSignInStatus).toString() == QLatin1String("1")) {
        if (m_delegate)
            m_delegate->registerSpeakerControllerDidSignIn(this);
        return;
    }
    // An answer with neither code, sign-in nor error key has only taken the loader off.
    if (info.contains(kZQResponseErrorCodeKey)) {
        const QString text = info.value(kZQResponseErrorMessageKey).toString();
        ZQToastPopup::showToastPopupWithMessage(text.isEmpty() ? QStringLiteral("Request error.") : text,
                                                ZQMiniPopupController::mainContentView());
    }
}

// ---- the screen

ZQAmazonRegisterSpeakerController::ZQAmazonRegisterSpeakerController(QObject *parent)
    : ZQAmazonDeviceLinkController(QStringLiteral("ZQAmazonRegisterSpeaker"), false, parent)
{
    // Left to the concrete constructor, so that setup() runs this class's loadView.
    setup();
}

void ZQAmazonRegisterSpeakerController::loadView()
{
    m_getStartedButton->setText(qm::localized("HTS_SID_GETSTARTED"));
    m_getNewCodeButton->setText(qm::localized("HTS_SID_GET_NEW_CODE"));
    // awakeFromNib has not yet presented the panel at this point, so the focus is asked for later
    // through the main queue. The button may be gone by then, hence the guarded pointer.
    QPointer<QPushButton> button = m_getStartedButton;
    qm::mainQueue().async([button] {
        if (button)
            button->setFocus(Qt::OtherFocusReason);
    });
}

// ---- the pop-up

ZQAmazonRegisterSpeakerSettingsPopUpController::ZQAmazonRegisterSpeakerSettingsPopUpController(QObject *parent)
    : ZQAmazonDeviceLinkController(QStringLiteral("ZQAmazonRegisterSpeakerSignInPopUp"), true, parent)
{
    // Has to come before the connections: it creates the two close buttons they use.
    setup();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { popUpClose(); });
    connect(m_closeButtonGetStarted, &QPushButton::clicked, this, [this] { popUpClose(); });
}

void ZQAmazonRegisterSpeakerSettingsPopUpController::loadView()
{
    // Its own titles; no focus moves.
    m_getStartedButton->setText(qm::localized("HTS_SID_GETSTARTED"));
    m_getNewCodeButton->setText(qm::localized("HTS_SID_GET_NEW_CODE"));
    m_closeButton->setText(qm::localized("COM_SID_CLOSE"));
    m_closeButtonGetStarted->setText(qm::localized("COM_SID_CLOSE"));
}

void ZQAmazonRegisterSpeakerSettingsPopUpController::awakeFromNib()
{
    // The base sets the texts and presents the first panel; the rest dresses the pop-up's own
    // buttons.
    ZQAmazonDeviceLinkController::awakeFromNib();
    for (QPushButton *button : {m_getStartedButton.data(), m_getNewCodeButton.data(), m_closeButton.data(),
                                m_closeButtonGetStarted.data()})
        button->setFont(qm::ui::regularGuiFont(14));
    changeButtonsTitleColor();
}

void ZQAmazonRegisterSpeakerSettingsPopUpController::changeButtonsTitleColor()
{
    // The loop does not test for null: it relies on the close buttons, which exist because the
    // constructor passed true for the pop-up.
    for (QPushButton *button : {m_getStartedButton.data(), m_getNewCodeButton.data(), m_closeButton.data(),
                                m_closeButtonGetStarted.data()}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
    }
    // Both close buttons carry the first one's title.
    m_closeButtonGetStarted->setText(m_closeButton->text());
}

void ZQAmazonRegisterSpeakerSettingsPopUpController::popUpClose()
{
    // Closing is left to whoever observes this notification; nothing here hides the view or clears
    // a request still out.
    qm::NotificationCenter::defaultCenter().post(kCloseAmazonPopUpNotification);
}
