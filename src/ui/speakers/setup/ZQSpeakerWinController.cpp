/*
 * Runs the set-up wizard's window: a stack of nine pages, the pop-ups over it and the buttons that
 * lead from page to page. The handlers show a page and leave the network work to
 * ZQSpeakerSetupFlow, which reports back through the view methods. Callbacks that come later hold
 * a QPointer to the controller, and those behind Next also check m_closed and the current page.
 * m_unsecured and m_attemptInFlight govern the password page, m_closingSelf and
 * m_shouldCloseTopWindow the closing. windowClosing() ends everything once, whichever way the
 * window goes.
 */
#include "ui/speakers/setup/ZQSpeakerWinController.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "platform/WifiInterface.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/speakers/setup/ZQSpeakerSetupWindow.h"
#include "ui/speakers/setup/ZQSpeakerWinDelegate.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int kSpeakerWinTitleHeight = 50;
constexpr int kSpeakerWinPageMargin = 24;
constexpr int kSpeakerWinButtonWidth = 110;
constexpr int kSpeakerWinButtonHeight = 30;
constexpr int kSpeakerWinFamilyImageSize = 96;
constexpr int kSpeakerWinFamilyButtonWidth = 168;
constexpr int kSpeakerWinFamilyButtonHeight = 170;
// Counted in characters, not pixels; speakerWinWrapped() breaks the family labels by it.
constexpr int kSpeakerWinFamilyLineLength = 20;
constexpr int kSpeakerWinBusyWidth = 240;
constexpr int kSpeakerWinBusyHeight = 8;

// The family labels and images of the device picker, in family order.
const char *const kSpeakerWinFamilyLabels[3] = {QT_TRID_NOOP("HTS_SID_SETUP_FAMILY_TOUCH_PANEL"),
                                                QT_TRID_NOOP("HTS_SID_SETUP_FAMILY_WIFI_SETUP_BUTTON"),
                                                QT_TRID_NOOP("HTS_SID_SETUP_FAMILY_WPS_BUTTON")};
// Indexed by family like the labels above: the picker, the instructions page and
// showInstructions() all use the same 0 to 2, so the two arrays must keep one order.
const char *const kSpeakerWinFamilyImages[3] = {"setup_family_touch_panel", "setup_family_wifi_setup_button",
                                                "setup_family_wps_button"};

// A family label on lines of at most a few words, to fit under its image.
QString speakerWinWrapped(const QString &text)
{
    // Words are added to the last line while it stays within 20 characters, the joining space
    // included. "Speakers with a touch panel" gives "Speakers with a" (15), since "touch" would
    // make 15 + 1 + 5 = 21, and then "touch panel". A single word longer than 20 is not split and
    // gets a line of its own.
    QStringList lines;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && lines.last().size() + 1 + word.size() <= kSpeakerWinFamilyLineLength)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines.append(word);
    }
    return lines.join(QLatin1Char('\n'));
}

// The key's text with its "%@" replaced by `value` (once, so a value holding "%@" stays as it is).
QString speakerWinFormat(const char *key, const QString &value)
{
    QString text = qm::localized(key);
    // A text without the placeholder comes back unchanged and the value is dropped.
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

// Makes the centred, wrapping, black label the pages are built from. The object name is the handle
// by which the widget can be found from outside; the text is set later, when the page is prepared.
QLabel *speakerWinLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText); // network and speaker names are shown as typed
    qm::ui::setTextColor(label, Qt::black);
    return label;
}

QPushButton *speakerWinButton(const char *name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(kSpeakerWinButtonWidth, kSpeakerWinButtonHeight);
    return button;
}

// The page is made without a parent; the stacked layout adopts it at the end of buildWindow().
QWidget *speakerWinPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// Buttons centred side by side at the bottom of a page.
QHBoxLayout *speakerWinButtonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    // Equal stretches on both sides keep the buttons centred, also when one of them is hidden, as
    // on the failure page.
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

} // namespace

ZQSpeakerWinController::ZQSpeakerWinController(QObject *parent) : ZQSpeakerWinController(Environment{}, parent) {}

// Members initialise in the order the class declares them, not in the order written here, so
// m_environment must be declared before m_wifi, and m_wifi before m_settings. The parameter has
// been moved from by then, which is why m_environment is read instead.
ZQSpeakerWinController::ZQSpeakerWinController(Environment environment, QObject *parent)
    : ZQShellComponent(parent), m_environment(std::move(environment)),
      m_wifi(m_environment.wifi ? m_environment.wifi : qm::WifiInterface::current()), m_settings(m_wifi),
      m_customButton(std::make_unique<ZQCustomButton>())
{
    // Must be filled in before setup(), since makeFlow() dereferences the model.
    if (!m_environment.model)
        m_environment.model = ZQSpeakerSetupModel::processModel();
    setup();
}

ZQSpeakerWinController::~ZQSpeakerWinController()
{
    // Does nothing if the window was already closed. In either case m_closed is true afterwards,
    // so the dropPopup() that follows queues no new dimming of the main window.
    windowClosing();
    dropPopup();
    // The pop-up is dropped first because it may still be showing these views. They are reused
    // from one pop-up to the next and belong to this controller, which therefore deletes them.
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
    delete m_noticeDownView.data();
    // The flow goes before the window it shows pages in; its joiner takes the computer home.
    m_flow.reset();
}

// ---- loading

void ZQSpeakerWinController::setup()
{
    // The order matters: windowDidLoad() sets the state of the flow, fills the labels of the pages
    // and gives fonts to the pop-up buttons, so all of these must exist before it runs.
    makeFlow();
    buildWindow();
    buildPopupViews();
    setView(m_mainWindow);
    windowDidLoad();
}

// Replaces the flow with a fresh one and carries the home network's name over. Called at start-up,
// when there is no flow yet, and again from setupWifiView7Yes() for a further speaker.
void ZQSpeakerWinController::makeFlow()
{
    // Read from the old flow before the assignment below destroys it.
    const QString home = m_flow ? m_flow->previousWiFiApName() : QString();
    m_flow = std::make_unique<ZQSpeakerSetupFlow>(this, m_wifi, *m_environment.model, m_environment.timings);
    m_flow->setPreviousWiFiApName(home);
    if (home.isEmpty()) {
        // The network the computer is on now, read off the main thread.
        QPointer<ZQSpeakerWinController> self(this);
        // The answer may come after the controller or this flow has gone, or after
        // nextWifiSetupView3() has stored a name. It is therefore used only while the name is
        // still empty, so a late answer can't overwrite the newer one.
        qm::requestWifiState(m_wifi, qm::settings::configuredNetworkInterface(), [self](const qm::WifiState &state) {
            if (self && self->m_flow && self->m_flow->previousWiFiApName().isEmpty())
                self->m_flow->setPreviousWiFiApName(state.networkName.value_or(QString()));
        });
    }
}

// Creates every page once, in full, and shows none of the changing texts yet: those are set in
// windowDidLoad() or each time a page is shown. The connections use this controller as their
// context, so they end with it.
void ZQSpeakerWinController::buildWindow()
{
    m_mainWindow = new ZQSpeakerSetupWindow;
    m_mainWindow->setObjectName(QStringLiteral("ZQSpeakerWinController"));
    // Closing hides the window and does not delete it; closeWithoutAsking() still asks it whether
    // it is visible after close() has returned.
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_mainWindow->setFixedSize(kWindowWidth, kWindowHeight);
    // Lets eventFilter() see the window's Close event, from which the clean-up starts.
    m_mainWindow->installEventFilter(this);
    // The labels are always black, so the background is fixed to white as well; with a dark
    // desktop theme the text would otherwise be unreadable.
    QPalette palette = m_mainWindow->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_mainWindow->setPalette(palette);

    auto *column = new QVBoxLayout(m_mainWindow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget;
    top->setFixedHeight(kSpeakerWinTitleHeight);
    auto *topRow = new QHBoxLayout(top);
    // The left margin of 50 roughly balances the button of 50 - 16 = 34 and the margin of 8 on the
    // right, so the centred title stays near the middle of the window.
    topRow->setContentsMargins(kSpeakerWinTitleHeight, 0, 8, 0);
    m_windowTitle = speakerWinLabel("windowTitle", top);
    m_closeButton = new QPushButton(QStringLiteral("\u00d7"), top);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    m_closeButton->setFixedSize(kSpeakerWinTitleHeight - 16, kSpeakerWinTitleHeight - 16);
    qm::ui::setTextColor(m_closeButton, Qt::black);
    topRow->addWidget(m_windowTitle, 1);
    topRow->addWidget(m_closeButton);
    column->addWidget(top);
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    // Shows one page at a time; showPage() is the place that switches it.
    m_pages = new QStackedLayout(m_mainView);
    m_pages->setContentsMargins(kSpeakerWinPageMargin, 0, kSpeakerWinPageMargin, 0);
    column->addWidget(m_mainView, 1);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Escape leaves as the close button does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_mainWindow);
    // Escape then works whichever widget of the window has the focus, including the password
    // fields.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { closeWindow(); });

    // Welcome.
    m_setupView = speakerWinPage("setupView");
    {
        auto *page = new QVBoxLayout(m_setupView);
        m_welcomeMessagePart1Text = speakerWinLabel("welcomeMessagePart1Text", m_setupView);
        m_welcomeMessagePart2Text = speakerWinLabel("welcomeMessagePart2Text", m_setupView);
        m_goToSelectDeviceView1 = speakerWinButton("goToSelectDeviceView1", m_setupView);
        page->addStretch(2);
        page->addWidget(m_welcomeMessagePart1Text);
        page->addWidget(m_welcomeMessagePart2Text);
        page->addStretch(3);
        page->addLayout(speakerWinButtonRow({m_goToSelectDeviceView1}));
        page->addSpacing(20);
        // Each button calls a named method and not inline code, so the same step can also be taken
        // without a click.
        connect(m_goToSelectDeviceView1, &QPushButton::clicked, this, [this] { goToSelectDeviveView(); });
    }

    // Device picker.
    m_setupWifiView1 = speakerWinPage("setupWifiView1");
    {
        auto *page = new QVBoxLayout(m_setupWifiView1);
        m_selectSpeakerScreenText = speakerWinLabel("selectSpeakerScreenText", m_setupWifiView1);
        page->addSpacing(10);
        page->addWidget(m_selectSpeakerScreenText);
        auto *row = new QHBoxLayout;
        static const char *const names[3] = {"firstFamilyButton", "secondFamilyButton", "thirdFamilyButton"};
        for (int i = 0; i < 3; ++i) {
            auto *button = new QToolButton(m_setupWifiView1);
            button->setObjectName(QString::fromLatin1(names[i]));
            // The frame is drawn only under the mouse, so the three pictures look like plain
            // images until pointed at.
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIcon(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(kSpeakerWinFamilyImages[i]),
                                                                  QSize(kSpeakerWinFamilyImageSize, kSpeakerWinFamilyImageSize))));
            button->setIconSize(QSize(kSpeakerWinFamilyImageSize, kSpeakerWinFamilyImageSize));
            button->setFixedSize(kSpeakerWinFamilyButtonWidth, kSpeakerWinFamilyButtonHeight);
            button->setCursor(Qt::PointingHandCursor);
            qm::ui::setTextColor(button, Qt::black);
            m_familyButtons[i] = button;
            row->addWidget(button);
        }
        page->addStretch(1);
        page->addLayout(row);
        page->addStretch(2);
        // Three separate handlers, since the first family also opens a notice after the choice.
        connect(m_familyButtons[0], &QToolButton::clicked, this, [this] { firstFamilyClick(); });
        connect(m_familyButtons[1], &QToolButton::clicked, this, [this] { secondFamilyClick(); });
        connect(m_familyButtons[2], &QToolButton::clicked, this, [this] { thirdFamilyClick(); });
    }

    // Instructions.
    m_setupWifiView2 = speakerWinPage("setupWifiView2");
    {
        auto *page = new QVBoxLayout(m_setupWifiView2);
        static const char *const names[3] = {"firstFamilyImage", "secondFamilyImage", "thirdFamilyImage"};
        auto *images = new QHBoxLayout;
        images->addStretch(1);
        for (int i = 0; i < 3; ++i) {
            auto *image = new QLabel(m_setupWifiView2);
            image->setObjectName(QString::fromLatin1(names[i]));
            image->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QString::fromLatin1(kSpeakerWinFamilyImages[i]),
                                                                   QSize(kSpeakerWinFamilyImageSize, kSpeakerWinFamilyImageSize))));
            // All three pictures are loaded once and start hidden; showInstructions() makes the
            // one of the chosen family visible.
            image->hide();
            m_familyImages[i] = image;
            images->addWidget(image);
        }
        images->addStretch(1);
        m_wifiView2SpeakerInfoLabel = speakerWinLabel("wifiView2SpeakerInfoLabel", m_setupWifiView2);
        m_speakerSetupText = speakerWinLabel("speakerSetupText", m_setupWifiView2);
        m_setupWifiView2Previous = speakerWinButton("setupWifiView2Previous", m_setupWifiView2);
        m_setupWifiView2Next = speakerWinButton("setupWifiView2Next", m_setupWifiView2);
        page->addSpacing(6);
        page->addLayout(images);
        page->addWidget(m_wifiView2SpeakerInfoLabel);
        page->addWidget(m_speakerSetupText, 1);
        page->addLayout(speakerWinButtonRow({m_setupWifiView2Previous, m_setupWifiView2Next}));
        page->addSpacing(20);
        connect(m_setupWifiView2Previous, &QPushButton::clicked, this, [this] { previousWifiSetupView1(); });
        connect(m_setupWifiView2Next, &QPushButton::clicked, this, [this] { nextWifiSetupView3(); });
    }

    // Connecting: the words, a busy bar that moves and the time waited so far, since the joins
    // and searches behind it take up to about a minute.
    m_setupWifiView3 = speakerWinPage("setupWifiView3");
    {
        auto *page = new QVBoxLayout(m_setupWifiView3);
        m_connectingMsg = speakerWinLabel("connectingMsg", m_setupWifiView3);
        m_connectingBusy = new QProgressBar(m_setupWifiView3);
        m_connectingBusy->setObjectName(QStringLiteral("connectingBusy"));
        // A range of 0 to 0 turns the bar into a busy indicator that moves without a value, as the
        // length of the wait isn't known.
        m_connectingBusy->setRange(0, 0);
        m_connectingBusy->setTextVisible(false);
        m_connectingBusy->setFixedSize(kSpeakerWinBusyWidth, kSpeakerWinBusyHeight);
        m_connectingWaited = speakerWinLabel("connectingWaited", m_setupWifiView3);
        page->addStretch(1);
        page->addWidget(m_connectingMsg);
        page->addSpacing(16);
        page->addWidget(m_connectingBusy, 0, Qt::AlignHCenter);
        page->addSpacing(8);
        page->addWidget(m_connectingWaited);
        page->addStretch(1);
    }

    // Home-network password.
    m_setupWifiView4 = speakerWinPage("setupWifiView4");
    {
        auto *page = new QVBoxLayout(m_setupWifiView4);
        page->setContentsMargins(60, 10, 60, 10);
        m_setupWifiView4ApName = speakerWinLabel("setupWifiView4ApName", m_setupWifiView4);
        auto *grid = new QGridLayout;
        static const char *const captions[3] = {"speakerNameLabel1", "speakerNameLabel2", "speakerNameLabel3"};
        for (int i = 0; i < 3; ++i) {
            m_speakerNameLabels[i] = speakerWinLabel(captions[i], m_setupWifiView4);
            m_speakerNameLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        m_apNameLabel = speakerWinLabel("apNameLabel", m_setupWifiView4);
        m_apNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_speakerNameLabel = speakerWinLabel("speakerNameLabel", m_setupWifiView4);
        m_speakerNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The masked and the plain field share one grid cell through the small column below. One
        // of them is hidden at any time, and a hidden widget takes no room in a layout, so the
        // swap doesn't shift the page.
        m_setupWifiView4SecurePass = new QLineEdit(m_setupWifiView4);
        m_setupWifiView4SecurePass->setObjectName(QStringLiteral("setupWifiView4SecurePass"));
        m_setupWifiView4SecurePass->setEchoMode(QLineEdit::Password);
        m_setupWifiView4Pass = new QLineEdit(m_setupWifiView4);
        m_setupWifiView4Pass->setObjectName(QStringLiteral("setupWifiView4Pass"));
        m_setupWifiView4Pass->hide();
        auto *fields = new QVBoxLayout;
        fields->setContentsMargins(0, 0, 0, 0);
        fields->addWidget(m_setupWifiView4SecurePass);
        fields->addWidget(m_setupWifiView4Pass);
        m_setupWifiView4ShowPassword = new QCheckBox(m_setupWifiView4);
        m_setupWifiView4ShowPassword->setObjectName(QStringLiteral("setupWifiView4ShowPassword"));
        m_setupWifiView4ShowPassword->setStyleSheet(QStringLiteral("color: black;"));
        grid->addWidget(m_speakerNameLabels[0], 0, 0);
        grid->addWidget(m_apNameLabel, 0, 1);
        grid->addWidget(m_speakerNameLabels[1], 1, 0);
        grid->addWidget(m_speakerNameLabel, 1, 1);
        grid->addWidget(m_speakerNameLabels[2], 2, 0);
        grid->addLayout(fields, 2, 1);
        grid->addWidget(m_setupWifiView4ShowPassword, 3, 1);
        grid->setColumnStretch(1, 1);
        m_setupWifiView4Previous = speakerWinButton("setupWifiView4Previous", m_setupWifiView4);
        m_setupWifiView4Connect = speakerWinButton("setupWifiView4Connect", m_setupWifiView4);
        page->addSpacing(10);
        page->addWidget(m_setupWifiView4ApName);
        page->addSpacing(16);
        page->addLayout(grid);
        page->addStretch(1);
        page->addLayout(speakerWinButtonRow({m_setupWifiView4Previous, m_setupWifiView4Connect}));
        page->addSpacing(10);
        connect(m_setupWifiView4Previous, &QPushButton::clicked, this, [this] { setupWifiView4Previous(); });
        connect(m_setupWifiView4Connect, &QPushButton::clicked, this, [this] { setupWifiView4Connect(); });
        connect(m_setupWifiView4ShowPassword, &QCheckBox::clicked, this, [this] { setupWifiView4ShowPassword(); });
        // Both fields are watched because either may be the shown one. textChanged also fires when
        // code changes the text, so clearPasswords() and the swap of the fields refresh the
        // Connect button too.
        for (QLineEdit *field : {m_setupWifiView4SecurePass, m_setupWifiView4Pass}) {
            connect(field, &QLineEdit::textChanged, this, [this] { updateConnectEnabled(); });
            // Return in the field is Connect, when Connect is usable.
            connect(field, &QLineEdit::returnPressed, this, [this] {
                if (m_setupWifiView4Connect->isEnabled())
                    setupWifiView4Connect();
            });
        }
    }

    // Manual set-up.
    m_setupWifiManualView = speakerWinPage("setupWifiManualView");
    {
        auto *page = new QVBoxLayout(m_setupWifiManualView);
        static const char *const names[3] = {"wifiManualViewInfoLabel1", "wifiManualViewInfoLabel2", "wifiManualViewInfoLabel3"};
        for (int i = 0; i < 3; ++i) {
            m_wifiManualViewInfoLabels[i] = speakerWinLabel(names[i], m_setupWifiManualView);
            // The middle label holds the network names and the pass phrase on several lines, so it
            // gets twice the share of the height.
            page->addWidget(m_wifiManualViewInfoLabels[i], i == 1 ? 2 : 1);
        }
        m_setupWifiManualViewPrevious = speakerWinButton("setupWifiManualViewPrevious", m_setupWifiManualView);
        m_setupWifiManualViewNext = speakerWinButton("setupWifiManualViewNext", m_setupWifiManualView);
        page->addLayout(speakerWinButtonRow({m_setupWifiManualViewPrevious, m_setupWifiManualViewNext}));
        page->addSpacing(10);
        connect(m_setupWifiManualViewPrevious, &QPushButton::clicked, this, [this] { setupWifiManualViewPrevious(); });
        connect(m_setupWifiManualViewNext, &QPushButton::clicked, this, [this] { setupWifiManualViewNext(); });
    }

    // Failure.
    m_connectionFailed = speakerWinPage("connectionFailed");
    {
        auto *page = new QVBoxLayout(m_connectionFailed);
        m_connectionFailedLabel = speakerWinLabel("connectionFailedLabel", m_connectionFailed);
        m_connectionFailedRetry = speakerWinButton("connectionFailedRetry", m_connectionFailed);
        // Wired and Manual are both built here, but showFailurePage() shows just one of them at a
        // time.
        m_connectionFailedWired = speakerWinButton("connectionFailedWired", m_connectionFailed);
        m_connectionFailedManual = speakerWinButton("connectionFailedManual", m_connectionFailed);
        page->addStretch(1);
        page->addWidget(m_connectionFailedLabel);
        page->addStretch(1);
        page->addLayout(speakerWinButtonRow({m_connectionFailedRetry, m_connectionFailedWired, m_connectionFailedManual}));
        page->addSpacing(20);
        connect(m_connectionFailedRetry, &QPushButton::clicked, this, [this] { connectionFailedRetry(); });
        connect(m_connectionFailedWired, &QPushButton::clicked, this, [this] { connectionFailedWired(); });
        connect(m_connectionFailedManual, &QPushButton::clicked, this, [this] { connectionFailedManual(); });
    }

    // Wired set-up.
    m_wiredSetupView = speakerWinPage("wiredSetupView");
    {
        auto *page = new QVBoxLayout(m_wiredSetupView);
        m_wiredSetupLabel = speakerWinLabel("wiredSetupLabel", m_wiredSetupView);
        m_wiredSetupCancel = speakerWinButton("wiredSetupCancel", m_wiredSetupView);
        m_wiredSetupOk = speakerWinButton("wiredSetupOk", m_wiredSetupView);
        page->addStretch(1);
        page->addWidget(m_wiredSetupLabel);
        page->addStretch(1);
        page->addLayout(speakerWinButtonRow({m_wiredSetupCancel, m_wiredSetupOk}));
        page->addSpacing(20);
        connect(m_wiredSetupCancel, &QPushButton::clicked, this, [this] { wiredSetupCancel(); });
        connect(m_wiredSetupOk, &QPushButton::clicked, this, [this] { wiredSetupOk(); });
    }

    // Completion.
    m_setupWifiView7 = speakerWinPage("setupWifiView7");
    {
        auto *page = new QVBoxLayout(m_setupWifiView7);
        m_setupCompleteSpeakerName = speakerWinLabel("setupCompleteSpeakerName", m_setupWifiView7);
        m_setupCompleteLABEL1 = speakerWinLabel("setupCompleteLABEL1", m_setupWifiView7);
        m_setupCompleteLABEL2 = speakerWinLabel("setupCompleteLABEL2", m_setupWifiView7);
        m_setupCompleteNO = speakerWinButton("setupCompleteNO", m_setupWifiView7);
        m_setupCompleteYES = speakerWinButton("setupCompleteYES", m_setupWifiView7);
        page->addStretch(1);
        page->addWidget(m_setupCompleteSpeakerName);
        page->addWidget(m_setupCompleteLABEL1);
        page->addSpacing(20);
        page->addWidget(m_setupCompleteLABEL2);
        page->addStretch(1);
        page->addLayout(speakerWinButtonRow({m_setupCompleteNO, m_setupCompleteYES}));
        page->addSpacing(20);
        connect(m_setupCompleteYES, &QPushButton::clicked, this, [this] { setupWifiView7Yes(); });
        connect(m_setupCompleteNO, &QPushButton::clicked, this, [this] { setupWifiView7No(); });
    }

    // Adding a page to the layout makes m_mainView its parent, and from then on the window owns
    // it. The first page added is the current one, so the welcome page is on top even before
    // showWelcomePage() runs.
    for (QWidget *page : {m_setupView, m_setupWifiView1, m_setupWifiView2, m_setupWifiView3, m_setupWifiView4,
                          m_setupWifiManualView, m_connectionFailed, m_wiredSetupView, m_setupWifiView7})
        m_pages->addWidget(page);
}

// Creates the pop-up contents once for reuse. The exit question and the notice share the upper
// view with its text label and differ in their lower rows, so only one of the two can be up at a
// time.
void ZQSpeakerWinController::buildPopupViews()
{
    // The exit question's views (text above, Cancel and OK below) and the notice's OK row.
    const JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(QStringLiteral("exitConfirmationText"),
                                                                         {QStringLiteral("miniCancel"), QStringLiteral("miniOk")});
    m_miniUpperView = views.upper;
    m_miniDownView = views.lower;
    m_exitConfirmationText = views.text;
    m_exitConfirmationText->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(m_exitConfirmationText, Qt::black); // on the pop-up's white
    m_miniCancel = views.buttons[0];
    m_miniOk = views.buttons[1];
    const JQCommon::MiniPopupViews notice = JQCommon::makeMiniPopupViews(QStringLiteral("noticeText"), {QStringLiteral("noticeOk")});
    delete notice.upper; // the notice shows its text in the same upper view
    m_noticeDownView = notice.lower;
    m_noticeDownView->setObjectName(QStringLiteral("noticeDownView"));
    // The buttons were created inside the lower view, so they remain valid after the notice's own
    // upper view is deleted.
    m_noticeOk = notice.buttons[0];
    connect(m_miniOk, &QPushButton::clicked, this, [this] { popupOk(); });
    connect(m_miniCancel, &QPushButton::clicked, this, [this] { popupCancel(); });
    connect(m_noticeOk, &QPushButton::clicked, this, [this] { noticeOk(); });
}

// Sets the texts that stay the same for the window's whole life and brings the wizard to its first
// page. Texts that depend on the chosen family, the network or the speaker are set by the method
// that shows their page.
void ZQSpeakerWinController::windowDidLoad()
{
    // Makes the window paint the white of the palette set in buildWindow().
    m_mainWindow->setAutoFillBackground(true);
    showWelcomePage();
    setFonts();
    m_mainWindow->setWindowTitle(qm::localized("COM_STR_SETUP"));
    setTitle(qm::localized("COM_STR_SETUP"));
    m_welcomeMessagePart1Text->setText(qm::localized("HTS_SID_CONNECT_VELMORA_FERROLYN_QUILLMESH"));
    m_welcomeMessagePart2Text->setText(qm::localized("HTS_SID_ENJOY_MORE_FEATURES_LISTENING_EXPERIENCE"));
    m_selectSpeakerScreenText->setText(qm::localized("HTS_SID_SELECT_ADEVICE_COLON"));
    m_connectingMsg->setText(QStringLiteral("%1\n%2").arg(qm::localized("HTS_SID_CONNECTING_PC_AND_SPEAKER"),
                                                           qm::localized("COM_SID_PLEASE_WAIT_KR_DOT")));
    for (int i = 0; i < 3; ++i)
        m_familyButtons[i]->setText(speakerWinWrapped(qm::localized(kSpeakerWinFamilyLabels[i])));
    // The third family's models, as a packager sets them.
    m_familyButtons[2]->setToolTip(qm::settings::setupThirdFamilyModels().join(QStringLiteral(", ")));
    m_speakerNameLabels[0]->setText(qm::localized("HTS_SID_SETUP_NETWORK_COLON"));
    m_speakerNameLabels[1]->setText(qm::localized("HTS_SID_SETUP_SPEAKER_COLON"));
    m_speakerNameLabels[2]->setText(qm::localized("HTS_SID_SETUP_PASSWORD_COLON"));
    // The main window stays dimmed while the wizard is open; windowClosing() takes the dim away.
    dimMainWindow();
    m_flow->setState(ZQSpeakerSetupFlow::kStateWifi);
}

// Fonts are given by kind of widget, so a label, button or field added to a page later is covered
// without a change here. This works because the pages are already children of the window.
void ZQSpeakerWinController::setFonts()
{
    const QFont regular = qm::ui::regularGuiFont(12);
    for (QWidget *w : m_mainWindow->findChildren<QLabel *>())
        w->setFont(regular);
    for (QWidget *w : m_mainWindow->findChildren<QAbstractButton *>())
        w->setFont(regular);
    for (QWidget *w : m_mainWindow->findChildren<QLineEdit *>())
        w->setFont(regular);
    // The pop-up views lie outside the window, so the searches above don't reach them.
    for (QWidget *w : {static_cast<QWidget *>(m_exitConfirmationText), static_cast<QWidget *>(m_miniOk),
                       static_cast<QWidget *>(m_miniCancel), static_cast<QWidget *>(m_noticeOk)})
        w->setFont(regular);
    // The bold titles come last, as the general pass over the labels would overwrite them.
    m_selectSpeakerScreenText->setFont(qm::ui::boldGuiFont(14));
    m_wifiView2SpeakerInfoLabel->setFont(qm::ui::boldGuiFont(14));
    m_windowTitle->setFont(qm::ui::boldGuiFont(16));
}

// ---- pages

QWidget *ZQSpeakerWinController::speakerSetupCurrentView() const
{
    // Callbacks and the toasts use this to learn which page the user is on now. It is null until
    // buildWindow() has made the stack.
    return m_pages ? m_pages->currentWidget() : nullptr;
}

void ZQSpeakerWinController::showPage(QWidget *page)
{
    // Dropping the timer here stops the count of seconds on every way out of the connecting page,
    // so the methods that show other pages needn't think of it.
    if (page != m_setupWifiView3)
        m_connectingClock.reset();
    m_pages->setCurrentWidget(page);
}

void ZQSpeakerWinController::showConnectingTime()
{
    // The cast cuts off fractions: after 2.9 s the label still says 2.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(qm::Clock::currentTime() - m_connectingSince);
    m_connectingWaited->setText(speakerWinFormat("PC_APP_SETUP_CONNECTING_WAITED", QString::number(waited.count())));
}

void ZQSpeakerWinController::setTitle(const QString &text)
{
    m_windowTitle->setText(text);
}

// Shown at the start and again after the wired page is cancelled, so the title is set back here
// too.
void ZQSpeakerWinController::showWelcomePage()
{
    showPage(m_setupView);
    setTitle(qm::localized("COM_STR_SETUP"));
    m_customButton->setButtonProperty(m_goToSelectDeviceView1, qm::localized("HTS_SID_CONNECT_NOW"));
}

void ZQSpeakerWinController::showDevicePicker()
{
    showPage(m_setupWifiView1);
    setTitle(qm::localized("HTS_SID_SETUP_WIFI"));
}

void ZQSpeakerWinController::goToSelectDeviveView()
{
    showDevicePicker();
}

void ZQSpeakerWinController::chooseFamily(int deviceType)
{
    // Stored before the page is shown, because showInstructions() reads the type back from the
    // settings. That is also how it finds the family again when the user returns from a later
    // page.
    m_settings.setDeviceType(deviceType);
    showInstructions();
}

void ZQSpeakerWinController::firstFamilyClick()
{
    // The instructions are put up first, so the notice opens over the page it refers to.
    chooseFamily(kFirstFamilyDeviceType);
    showNotice();
}

void ZQSpeakerWinController::secondFamilyClick()
{
    chooseFamily(kSecondFamilyDeviceType);
}

void ZQSpeakerWinController::thirdFamilyClick()
{
    chooseFamily(kThirdFamilyDeviceType);
}

// Prepares the instructions page for the stored device type. It is reached from the device picker,
// from Previous on the password and manual pages, and from the flow through
// showInstructionsPage().
void ZQSpeakerWinController::showInstructions()
{
    showPage(m_setupWifiView2);
    m_customButton->setButtonProperty(m_setupWifiView2Next, qm::localized("COM_SID_NEXT"));
    m_customButton->setButtonProperty(m_setupWifiView2Previous, qm::localized("COM_SID_PREVIOUS"));
    // nextWifiSetupView3() disables Next while it waits. If the page was left during that wait,
    // this is what makes the button usable again.
    m_setupWifiView2Next->setEnabled(true);
    const int type = m_settings.deviceType();
    // Turns the type into an index for the label and image arrays, which relies on the three type
    // constants being consecutive in family order. A type one above the first gives 1, the second
    // family. Anything outside 0 to 2 must not reach the arrays.
    const int family = type - kFirstFamilyDeviceType;
    if (family < 0 || family > 2)
        return; // another type: the page as it was
    m_speakerSelected = qm::localized(kSpeakerWinFamilyLabels[family]);
    m_wifiView2SpeakerInfoLabel->setText(m_speakerSelected);
    for (int i = 0; i < 3; ++i)
        m_familyImages[i]->setVisible(i == family);
    switch (type) {
    case kFirstFamilyDeviceType:
        m_speakerSetupText->setText(qm::localized("HTS_SID_PRESS_HOLD_BUTTON_FIVE_SEC") + QLatin1Char('\n')
                                    + speakerWinFormat("HTS_SID_MIX_WHEN_U_HEAR_TAP_NEXT",
                                                       qm::localized("\"Wi-Fi setup is ready\"")));
        break;
    case kSecondFamilyDeviceType:
        m_speakerSetupText->setText(qm::localized("HTS_SID_SPEAKER_NOT_WIFI_WPS_SETUP_BUTTON_5SEC_NEW"));
        break;
    // Only the third family is left here, since the range check above has returned for other
    // types.
    default:
        m_speakerSetupText->setText(qm::localized("HTS_SID_WPS_WIFI_SETUP_BUTTON_5_SEC_NET_NEW"));
        break;
    }
}

void ZQSpeakerWinController::previousWifiSetupView1()
{
    showDevicePicker();
}

// Runs a chain of answers before the connecting page appears: the current network's name, its
// security, then the connection to come back to. Each answer may arrive late, so each first checks
// that the controller lives, the window is open and the instructions page is still shown; if not,
// the chain ends silently.
void ZQSpeakerWinController::nextWifiSetupView3()
{
    // Keeps a second click from starting a second chain. The two refusals below enable the button
    // again, and after success showConnectingPage() does.
    m_setupWifiView2Next->setEnabled(false);
    QPointer<ZQSpeakerWinController> self(this);
    const QString iface = qm::settings::configuredNetworkInterface();
    qm::requestWifiState(m_wifi, iface, [self, iface](const qm::WifiState &state) {
        if (!self || self->m_closed || self->speakerSetupCurrentView() != self->m_setupWifiView2)
            return;
        const QString current = state.networkName.value_or(QString());
        // Without a network there is no home to return to and nothing to hand to the speaker, so
        // the user stays on this page with a toast.
        if (current.isEmpty()) {
            self->m_setupWifiView2Next->setEnabled(true);
            self->toastOn(self->m_setupWifiView2, qm::localized("Please connect to prefered wifi AP."));
            return;
        }
        // Clears the result of an earlier attempt, so it doesn't linger if this one stops at the
        // check for a switched-off radio.
        self->m_unsecured = false;
        self->m_wifi->requestSecurity(iface, [self, current](int security) {
            if (!self || self->m_closed || self->speakerSetupCurrentView() != self->m_setupWifiView2)
                return;
            if (security == qm::kWifiSecurityPoweredOff) {
                self->showToast(ZQSpeakerSetupToast::WifiOff);
                self->m_setupWifiView2Next->setEnabled(true);
                return;
            }
            // Only a network reported as open counts as unsecured; any other answer leads to a
            // password page that asks for a password.
            self->m_unsecured = security == qm::kWifiSecurityOpen;
            // Stored while the computer is still on its own network. The password page shows this
            // name later, and makeFlow() hands it on to the flow for the next speaker.
            self->m_flow->setPreviousWiFiApName(current);
            // The connection active now is the one the computer comes back to.
            self->m_flow->joiner().rememberHomeConnection([self] {
                if (self && !self->m_closed && self->speakerSetupCurrentView() == self->m_setupWifiView2)
                    self->showConnectingPage();
            });
        });
    });
}

// Starts the wait: page first, then the clock, then the flow. The flow comes last because it may
// answer by showing another page, and showPage() must then find the clock already set in order to
// stop it.
void ZQSpeakerWinController::showConnectingPage()
{
    showPage(m_setupWifiView3);
    // The button is out of sight now; it is made ready for the next visit to the instructions
    // page.
    m_setupWifiView2Next->setEnabled(true);
    // The seconds waited, on the platform's clock, until another page shows.
    m_connectingSince = qm::Clock::currentTime();
    // Called once by hand so the label starts at 0 and doesn't show the last attempt's time until
    // the first tick.
    showConnectingTime();
    m_connectingClock = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQSpeakerWinController> self(this);
    // Each tick works out the time from m_connectingSince and does not count ticks, so a late tick
    // shows the right number all the same.
    m_connectingClock->setHandler([self] {
        if (self)
            self->showConnectingTime();
    });
    m_connectingClock->start(std::chrono::seconds(1));
    m_flow->startConnecting();
}

// ---- the password page

QString ZQSpeakerWinController::shortenedName(const QString &name)
{
    // A name of exactly kShortNameLength characters stays whole. One that is a single character
    // longer loses that character and gains three dots, so the result can be up to three
    // characters over the limit.
    if (name.size() <= kShortNameLength)
        return name;
    return QStringLiteral("%1...").arg(name.left(kShortNameLength));
}

QLineEdit *ZQSpeakerWinController::shownPasswordField() const
{
    // The tick box alone decides which field holds the password; the other is kept empty by
    // setupWifiView4ShowPassword().
    return m_setupWifiView4ShowPassword->isChecked() ? m_setupWifiView4Pass : m_setupWifiView4SecurePass;
}

// Brings the password page to a known start on every visit: names filled in, both fields empty,
// the masked one shown, and the controls usable or not by the kind of network. Nothing typed on an
// earlier visit survives.
void ZQSpeakerWinController::showSetupWifiView4()
{
    showPage(m_setupWifiView4);
    setTitle(qm::localized("HTS_SID_SETUP_WIFI"));
    const QString home = m_flow->previousWiFiApName();
    m_setupWifiView4ApName->setText(speakerWinFormat("COM_MIX_ENTER_THE_PASSWORD_FOR", shortenedName(home)));
    m_setupWifiView4Connect->setText(qm::localized("COM_TV_SID_CONNECT"));
    m_setupWifiView4Previous->setText(qm::localized("COM_SID_PREVIOUS"));
    m_setupWifiView4ShowPassword->setText(qm::localized("COM_SID_SHOW_PASSWORD"));
    if (home.isEmpty())
        toastOn(m_setupWifiView4, qm::localized("previousWiFiApName nil"));
    else
        m_apNameLabel->setText(shortenedName(home));
    // An observer left from an earlier visit would be tied to that visit's speaker.
    m_nameObserver.reset();
    const std::shared_ptr<ZQSpeaker> speaker = m_flow->identifiedSpeaker();
    // The name is asked for only if the speaker has none yet. The observer is registered before
    // the request goes out, so even an immediate answer isn't missed.
    if (speaker && speaker->name().isEmpty()) {
        QPointer<ZQSpeakerWinController> self(this);
        // Limited to this one speaker and delivered on the main queue, where the label may be
        // changed.
        m_nameObserver = qm::NotificationCenter::defaultCenter().addObserver(
            kUICSpkNameNotification, speaker, &qm::mainQueue(), [self](const qm::Notification &) {
                if (self)
                    self->setSpeakerNameLabel();
            });
        if (m_environment.model->requestName)
            m_environment.model->requestName(speaker);
    }
    setSpeakerNameLabel();
    // Reset before the buttons are worked out, as updateConnectEnabled() keeps Connect off while
    // this is set.
    m_attemptInFlight = false;
    clearPasswords();
    m_setupWifiView4Pass->hide();
    m_setupWifiView4SecurePass->show();
    m_setupWifiView4SecurePass->setFocus();
    // setChecked() doesn't emit clicked, so the toggle handler doesn't run. That is why the lines
    // above put the two fields in their places by hand.
    m_setupWifiView4ShowPassword->setChecked(false);
    // An open network needs no password, so the three controls are switched off.
    // setupWifiView4Connect() later reads the state of the tick box to tell the flow which kind of
    // network it is.
    m_setupWifiView4SecurePass->setEnabled(!m_unsecured);
    m_setupWifiView4Pass->setEnabled(!m_unsecured);
    m_setupWifiView4ShowPassword->setEnabled(!m_unsecured);
    // Comes last, once the tick box, the texts and the flags it reads are settled.
    updateConnectEnabled();
}

void ZQSpeakerWinController::setSpeakerNameLabel()
{
    const std::shared_ptr<ZQSpeaker> speaker = m_flow->identifiedSpeaker();
    if (!speaker || speaker->name().isEmpty()) {
        m_speakerNameLabel->setText(QStringLiteral("speaker"));
        return;
    }
    // The name is known now, so there is nothing left to wait for.
    m_nameObserver.reset();
    m_speakerNameLabel->setText(shortenedName(speaker->name()));
}

void ZQSpeakerWinController::updateConnectEnabled()
{
    // Three cases: during an attempt Connect is off; on an open network it is on with an empty
    // field; otherwise it is on as soon as the shown field holds at least one character.
    bool enabled = !m_attemptInFlight;
    if (enabled && !m_unsecured)
        enabled = !shownPasswordField()->text().isEmpty();
    m_setupWifiView4Connect->setEnabled(enabled);
}

void ZQSpeakerWinController::setupWifiView4ShowPassword()
{
    // clicked arrives after the box has changed. A box that has just been ticked therefore means
    // moving the text from the masked field to the plain one, and an unticked box the reverse.
    QLineEdit *from = m_setupWifiView4ShowPassword->isChecked() ? m_setupWifiView4SecurePass : m_setupWifiView4Pass;
    QLineEdit *to = m_setupWifiView4ShowPassword->isChecked() ? m_setupWifiView4Pass : m_setupWifiView4SecurePass;
    to->setText(from->text());
    // The hidden field keeps no copy; setText, unlike clear(), leaves nothing to undo.
    from->setText(QString());
    from->hide();
    to->show();
    to->setFocus();
    to->setPlaceholderText(qm::localized("COM_TV_SID_INPUT_PASSWORD"));
    updateConnectEnabled();
}

void ZQSpeakerWinController::setupWifiView4Connect()
{
    // The flag guards the method itself, so a repeated call does nothing until
    // passwordAttemptEnded() or a change of page clears it.
    if (m_attemptInFlight)
        return;
    m_nameObserver.reset();
    m_attemptInFlight = true;
    m_setupWifiView4Connect->setEnabled(false);
    // The loader covers the password page during the attempt. passwordAttemptEnded() removes it
    // when the page stays, and removeDim() when another page takes over.
    ZQDimViewController::presentLoaderOnViewWithLoadingImage(m_setupWifiView4);
    // Secured while the password controls are usable (an open network disables them).
    const bool secured = m_setupWifiView4ShowPassword->isEnabled();
    // The fields are not emptied here. After a wrong password the text is still there to be
    // corrected; the failure and completion pages clear it.
    m_flow->connect(secured, shownPasswordField()->text());
}

void ZQSpeakerWinController::setupWifiView4Previous()
{
    // Leaves the attempt altogether: the flow is stopped first and then sent home, the same order
    // as in connectionFailedRetry() and setupWifiManualViewPrevious(). The typed password goes
    // too, before the page is out of sight.
    m_nameObserver.reset();
    m_flow->stopAll();
    m_flow->goHome();
    clearPasswords();
    removeDim();
    showInstructions();
}

// ---- ZQSpeakerSetupFlowView

void ZQSpeakerWinController::showFailurePage(bool wired)
{
    // Clears away what the failed step may have left on screen, whichever page it came from:
    // loaders, the wait for a speaker's name and the typed password.
    removeDim();
    m_nameObserver.reset();
    clearPasswords();
    // The words say what went wrong and which of the page's buttons lead on: the network name
    // and password only when they were handed to the speaker.
    const char *words = "PC_APP_SETUP_FAILED_NOT_FOUND_MANUAL";
    // The first match wins. A running password attempt comes before the page, and the page before
    // the wired flag: with no attempt running, a failure on the wired page gets the wired text
    // whatever the flag says. The flag and the current page must both be read before the lines
    // below change them.
    if (m_attemptInFlight)
        words = "HTS_SID_PROBLEM_SETTING_SPEAKER_PW_NAME_MSG";
    else if (speakerSetupCurrentView() == m_wiredSetupView)
        words = "PC_APP_SETUP_FAILED_WIRED_NOT_FOUND";
    else if (wired)
        words = "PC_APP_SETUP_FAILED_NOT_ANSWERING_WIRED";
    m_attemptInFlight = false;
    showPage(m_connectionFailed);
    setTitle(qm::localized("PC_APP_PENDING_STRING87"));
    m_connectionFailedLabel->setText(qm::localized(words));
    m_connectionFailedRetry->setText(qm::localized("COM_SID_RETRY"));
    m_connectionFailedWired->setText(qm::localized("COM_SID_WIRED"));
    m_connectionFailedManual->setText(qm::localized("PC_APP_PENDING_STRING86"));
    // Just one of the two ways on is offered besides Retry: the wired route if the flow asks for
    // it, otherwise the manual one.
    m_connectionFailedWired->setVisible(wired);
    m_connectionFailedManual->setVisible(!wired);
}

void ZQSpeakerWinController::showInstructionsPage()
{
    showInstructions();
}

// The page is set up in full before the flow is told of it, so whatever the flow does next meets
// cleared fields and current flags. Next on the manual page leads here as well.
void ZQSpeakerWinController::showPasswordPage()
{
    showSetupWifiView4();
    m_flow->enterPasswordPage();
}

bool ZQSpeakerWinController::isPasswordPageShown() const
{
    return speakerSetupCurrentView() == m_setupWifiView4;
}

void ZQSpeakerWinController::setManualNextEnabled(bool enabled)
{
    // The flow switches the button through this call; showManualPage() has it off at first.
    m_setupWifiManualViewNext->setEnabled(enabled);
}

void ZQSpeakerWinController::toastOn(QWidget *host, const QString &text)
{
    // Without a host no toast is shown. This matters for the main window's content view, which
    // dimMainWindow() also treats as possibly null.
    if (host)
        ZQToastPopup::showToastPopupWithMessage(text, host);
}

void ZQSpeakerWinController::showToast(ZQSpeakerSetupToast toast)
{
    // The case also picks where the toast appears: over the main window for a switched-off radio,
    // on the password page or the wizard's main area for password trouble, and on whichever page
    // is current for the search results.
    switch (toast) {
    case ZQSpeakerSetupToast::WifiOff:
        toastOn(ZQMiniPopupController::mainContentView(), qm::localized("wireless card has been turn off"));
        break;
    case ZQSpeakerSetupToast::SpeakerNotFound:
        toastOn(speakerSetupCurrentView(), QStringLiteral("speaker not found"));
        break;
    case ZQSpeakerSetupToast::SpeakerFound:
        toastOn(speakerSetupCurrentView(), QStringLiteral("Speker found."));
        break;
    case ZQSpeakerSetupToast::SpeakerListEmpty:
        toastOn(m_setupWifiView4, qm::localized("speaker list count 0"));
        break;
    case ZQSpeakerSetupToast::ApListNotResponding:
        toastOn(speakerSetupCurrentView(), QStringLiteral("showSetupFailDueToApListNotResponding"));
        break;
    case ZQSpeakerSetupToast::PasswordEmpty:
        toastOn(m_setupWifiView4, qm::localized("Password can't be empty."));
        break;
    case ZQSpeakerSetupToast::WrongPassword:
        toastOn(m_mainView, qm::localized("Wrong password"));
        break;
    }
}

// Ends an attempt while the password page stays up. The flag is cleared before
// updateConnectEnabled() runs, otherwise Connect would remain off.
void ZQSpeakerWinController::passwordAttemptEnded()
{
    m_attemptInFlight = false;
    ZQDimViewController::removeLoaderFromView(m_setupWifiView4);
    updateConnectEnabled();
}

void ZQSpeakerWinController::clearPasswords()
{
    // Not clear(): that is an edit the fields' undo would take back, pass phrase and all.
    m_setupWifiView4SecurePass->setText(QString());
    m_setupWifiView4Pass->setText(QString());
}

// Removes the loaders from the wizard's own views. The dim over the main window is a separate one,
// which undimMainWindow() handles.
void ZQSpeakerWinController::removeDim()
{
    ZQDimViewController::removeLoaderFromView(m_setupWifiView4);
    ZQDimViewController::removeLoaderFromView(m_mainView);
    ZQLoaderView::removeLoaderFromView(m_wiredSetupView);
}

void ZQSpeakerWinController::showCompletionPage(const QString &speakerName)
{
    // Ends the attempt in the same way as the failure page: loaders, observer, flag and password
    // are all gone before the page changes.
    removeDim();
    m_nameObserver.reset();
    m_attemptInFlight = false;
    clearPasswords();
    showPage(m_setupWifiView7);
    setTitle(qm::localized("HTS_SID_CONNECTION_COMPLETE"));
    // The name is put in whole here, unlike on the password page, where it is shortened.
    m_setupCompleteSpeakerName->setText(speakerWinFormat("HTS_SID_MIX_SPEAKER_NAME", speakerName));
    m_setupCompleteLABEL1->setText(qm::localized("HTS_SID_SPEAKER_CONNECTED"));
    m_setupCompleteLABEL2->setText(qm::localized("HTS_SID_US_TO_LOOK_FOR_ANOTHER_SPEAKER"));
    m_setupCompleteYES->setText(qm::localized("COM_SID_YES"));
    m_setupCompleteNO->setText(qm::localized("COM_SID_NO"));
}

void ZQSpeakerWinController::speakerAdded(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Passes the new speaker on to the delegate; without one the report goes no further.
    if (m_delegate)
        m_delegate->newSpeakeradded(speaker);
}

// ---- failure, manual and wired routes

void ZQSpeakerWinController::connectionFailedRetry()
{
    // Anything still running is stopped before the state is set back, so the new attempt starts
    // from the device picker with nothing of the old one pending.
    m_flow->stopAll();
    m_flow->setState(ZQSpeakerSetupFlow::kStateWifi);
    // Wherever the attempt left the computer, it goes back to its own network.
    m_flow->goHome();
    showDevicePicker();
}

void ZQSpeakerWinController::connectionFailedWired()
{
    showWiredPage();
}

void ZQSpeakerWinController::showWiredPage()
{
    // The page only explains the cable; the search for the speaker begins when OK is pressed.
    // showFailurePage() recognises a failed wired search by this page still being the current one.
    showPage(m_wiredSetupView);
    setTitle(qm::localized("COM_STR_SETUP") + QStringLiteral(" : ") + qm::localized("COM_SID_WIRED"));
    m_wiredSetupLabel->setText(qm::localized("HTS_CONNECT_LAN_CALBE_TO_PORT_BACK_OF_SPEAKER") + QStringLiteral("\n\n")
                               + qm::localized("HTS_SID_SOME_SPEAKER_NOT_HAVE_LAN_PORT") + QLatin1Char('\n')
                               + qm::localized("HTS_SID_NOT_ABLE_CONNECT_NETWORK_USING_WIRED_CONNECTION"));
    m_wiredSetupCancel->setText(qm::localized("COM_SID_CANCEL"));
    m_wiredSetupOk->setText(qm::localized("COM_TV_SID_OK"));
}

void ZQSpeakerWinController::wiredSetupCancel()
{
    // Ends the wait begun by wiredSetupOk() and takes its overlay away, then starts over from the
    // welcome page.
    m_flow->stopAll();
    ZQLoaderView::removeLoaderFromView(m_wiredSetupView);
    showWelcomePage();
}

void ZQSpeakerWinController::wiredSetupOk()
{
    // The loader is given its time in seconds as a fraction, so a wait of 1500 ms is passed as
    // 1.5.
    const double overlay = std::chrono::duration<double>(m_environment.timings.wiredOverlayWait).count();
    // The overlay goes up before the wait starts, so a result that comes at once finds it there
    // for removeDim() to take away.
    ZQLoaderView::showLoaderOnView(m_wiredSetupView, overlay);
    m_flow->startWiredWait();
}

void ZQSpeakerWinController::connectionFailedManual()
{
    setTitle(qm::localized("HTS_SID_SETUP_WIFI"));
    showManualPage();
}

void ZQSpeakerWinController::showManualPage()
{
    m_flow->setState(ZQSpeakerSetupFlow::kStateManual);
    // Off until the flow reports through setManualNextEnabled(). It has to be done before
    // startManualRoute() at the end, which could otherwise have its answer undone.
    m_setupWifiManualViewNext->setEnabled(false);
    showPage(m_setupWifiManualView);
    m_setupWifiManualViewNext->setText(qm::localized("COM_SID_NEXT"));
    m_setupWifiManualViewPrevious->setText(qm::localized("COM_SID_PREVIOUS"));
    m_wifiManualViewInfoLabels[0]->setText(qm::localized("HTS_SID_CONNECTING_PC_AND_SPEAKER"));
    const QString names = QStringLiteral("Velmora FerrolynXXXX\nVelmora_Speaker2013\n[Velmora] ")
                          + qm::settings::setupThirdFamilyModels().join(QStringLiteral(" / "));
    // The empty value removes the placeholder from the caption, and the possible network names
    // follow on lines of their own. The pass phrase is put into its caption directly.
    m_wifiManualViewInfoLabels[1]->setText(speakerWinFormat("HTS_SID_MIX_NETWORK_NAME", QString()) + QLatin1Char('\n') + names
                                           + QStringLiteral("\n\n")
                                           + speakerWinFormat("HTS_SID_MIX_PASSWORD", qm::settings::setupNetworkPassphrase()));
    m_wifiManualViewInfoLabels[2]->setText(qm::localized("HTS_SID_WRITE_DOWN_NETWORK_NAME_AND_PASSWORD_SHOWN_ABOVE")
                                           + qm::localized("HTS_SID_COM_OPEN_WIRELESS_SETTINGS_PW")
                                           + qm::localized("HTS_SID_RETURN_TO_THIS_PROGRAM_UPON_COMPLETION"));
    m_flow->startManualRoute();
}

void ZQSpeakerWinController::setupWifiManualViewNext()
{
    showPasswordPage();
}

void ZQSpeakerWinController::setupWifiManualViewPrevious()
{
    // Takes back what showManualPage() began: the route is stopped and the state returns from
    // manual to Wi-Fi before the instructions are shown.
    m_flow->stopAll();
    m_flow->setState(ZQSpeakerSetupFlow::kStateWifi);
    // Back from a set-up network the user joined by hand (nothing when still at home).
    m_flow->goHome();
    showInstructions();
}

// ---- completion

void ZQSpeakerWinController::setupWifiView7Yes()
{
    // A fresh attempt for the next speaker, from the same home network.
    makeFlow();
    // The new flow needs its starting state set here, as windowDidLoad() did for the first one.
    m_flow->setState(ZQSpeakerSetupFlow::kStateWifi);
    showDevicePicker();
}

void ZQSpeakerWinController::setupWifiView7No()
{
    // The wizard is finished and closed first, so the settings window doesn't open underneath it.
    m_nameObserver.reset();
    m_flow->stopAll();
    closeWithoutAsking();
    // The media-server settings window, by its class name; its window stays with its controller.
    std::unique_ptr<ZQShellComponent> settings =
        createShellComponent(m_environment.classes ? *m_environment.classes : sharedShellClassRegistry(),
                             QString::fromLatin1(ZQShellClassNames::kDMSSettingsWindow));
    // The cast gives null both when no component was created and when the created one lacks this
    // role, so either case ends in the log line.
    if (auto *window = dynamic_cast<ZQDMSSettingsWindowRole *>(settings.get()))
        window->displayMainWindow();
    else
        qm::log("No media-server settings window to show after the set-up");
}

// ---- pop-ups

bool ZQSpeakerWinController::openPopup(const QString &message, QWidget *upper, QWidget *lower, const QString &title)
{
    // Shared by the exit question and the notice: opens the pop-up around the given views and
    // fills in the texts. If it can't be opened, it returns false with the texts untouched, and
    // the callers then leave the pop-up alone.
    dimMainWindow();
    if (!JQCommon::openMiniPopup(m_miniPopup, upper, lower, title))
        return false;
    // Both pop-ups write their message into the same label, and popupOk() later compares that text
    // to find out which question was answered.
    m_exitConfirmationText->setText(message);
    m_miniCancel->setText(qm::localized("COM_SID_CANCEL"));
    m_miniOk->setText(qm::localized("COM_TV_SID_OK"));
    return true;
}

void ZQSpeakerWinController::showNotice()
{
    if (!openPopup(qm::localized("HTS_SID_DONT_TOUCH_SPK_WHEN_TOUCHED_INITIAL_FAIL"), m_miniUpperView, m_noticeDownView,
                   qm::localized("COM_DID_MAIN_NOTICE")))
        return;
    // openPopup() sets the two buttons of the exit question only, so the notice's button gets its
    // text here.
    m_noticeOk->setText(qm::localized("COM_TV_SID_OK"));
    m_miniPopup->closeButton()->hide();
    // The notice's one answer: OK, also by Escape or Return.
    if (QWidget *notice = m_miniPopup->mainWindow()) {
        for (const auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            // The shortcuts belong to the pop-up's window and go with it, so they can't fire after
            // the notice is gone. Return and the keypad's Enter are different keys to Qt, hence
            // both are listed.
            auto *shortcut = new QShortcut(QKeySequence(key), notice);
            connect(shortcut, &QShortcut::activated, this, [this] { noticeOk(); });
        }
    }
    JQCommon::runMiniPopupLater(this, m_miniPopup, m_popupSession);
}

void ZQSpeakerWinController::noticeOk()
{
    // The modal loop is told to end before the window it runs for is dropped.
    qm::ui::ModalRunner::instance().stopModal();
    dropPopup();
}

// Answers a request to close the window. If the controller itself is closing, it tells the
// delegate yes at once; otherwise it opens the exit question but does not run it, and
// minipopupwindowobj() gives out the window for that.
void ZQSpeakerWinController::drawMiniPopup()
{
    if (m_closingSelf) {
        // The close button or No closes the window: there is nothing to ask.
        m_shouldCloseTopWindow = true;
        if (m_delegate)
            m_delegate->buttonPressedOnMiniPopup(true);
        return;
    }
    if (!openPopup(qm::localized("HTS_SID_WANT_TO_EXIT"), m_miniUpperView, m_miniDownView, qm::localized("COM_STR_SETUP")))
        return;
    // Leaves Cancel and OK as the buttons to answer with, each of which reports to the delegate.
    m_miniPopup->closeButton()->hide();
}

QWidget *ZQSpeakerWinController::minipopupwindowobj()
{
    return m_miniPopup ? m_miniPopup->mainWindow() : nullptr;
}

void ZQSpeakerWinController::popupOk()
{
    // OK means the window may close. The first launch takes this back further down, because there
    // the decision passes to the application's own question.
    m_shouldCloseTopWindow = true;
    qm::ui::ModalRunner::instance().stopModal();
    bool firstLaunch = false;
    // The text must be read before dropPopup() puts the views away.
    if (m_exitConfirmationText->text() == qm::localized("HTS_SID_WANT_TO_EXIT")) {
        auto &defaults = qm::Defaults::standard();
        // The stored value is true once the first launch is over. While it is false, this OK
        // counts as leaving the first launch and writes true, so the next one goes straight to
        // closing the window.
        firstLaunch = !defaults.boolValue(kFirstLaunchKey);
        defaults.setBool(kFirstLaunchKey, true);
        defaults.sync();
    }
    dropPopup();
    if (firstLaunch) {
        // During the first launch leaving the wizard leaves the application, which asks first.
        m_shouldCloseTopWindow = false;
        if (m_delegate)
            m_delegate->buttonPressedOnMiniPopup(false);
        QPointer<ZQSpeakerWinController> self(this);
        // Queued so that this handler and the modal loop can finish before the application asks
        // its own question. The controller may be gone by then, hence the QPointer.
        qm::mainQueue().async([self] {
            if (self && self->m_delegate)
                self->m_delegate->terminateApplication();
        });
        return;
    }
    if (m_delegate)
        m_delegate->buttonPressedOnMiniPopup(true);
}

void ZQSpeakerWinController::popupCancel()
{
    // Set before the delegate is told, so the flag and the answer agree if it is read during the
    // call.
    m_shouldCloseTopWindow = false;
    if (m_delegate)
        m_delegate->buttonPressedOnMiniPopup(false);
    qm::ui::ModalRunner::instance().stopModal();
    dropPopup();
}

void ZQSpeakerWinController::dropPopup()
{
    // Makes the call harmless when nothing is open, so the button handlers, windowClosing() and
    // the destructor can all use it freely.
    if (!m_miniPopup)
        return;
    // The three views are named so that they outlast the pop-up: buildPopupViews() makes them once
    // and openPopup() needs them again.
    JQCommon::dropMiniPopup(m_miniPopup, m_popupSession,
                            {m_miniUpperView.data(), m_miniDownView.data(), m_noticeDownView.data()});
    // The pop-up took the main window's dim with it; the wizard is still in front of it.
    if (!m_closed) {
        // m_closed is tested twice, now and when the block runs, since the window may close in
        // between; a dim put up after that would have nobody to remove it.
        QPointer<ZQSpeakerWinController> self(this);
        qm::mainQueue().async([self] {
            if (self && !self->m_closed)
                self->dimMainWindow();
        });
    }
}

void ZQSpeakerWinController::dimMainWindow()
{
    // Does nothing when there is no main window content. It is called again on each pop-up, as the
    // dim may have been taken away since.
    if (QWidget *content = ZQMiniPopupController::mainContentView())
        ZQDimViewController::presentLoaderOnView(content);
}

void ZQSpeakerWinController::undimMainWindow()
{
    if (QWidget *content = ZQMiniPopupController::mainContentView())
        ZQDimViewController::removeLoaderFromView(content);
}

// ---- closing

void ZQSpeakerWinController::closeWithoutAsking()
{
    // Set before close(), which delivers the close event before it returns: drawMiniPopup() finds
    // the flag during that call and lets the close through without a question.
    m_closingSelf = true;
    if (m_mainWindow)
        m_mainWindow->close();
    // Refused by a delegate: the window stays and asks the next time.
    if (m_mainWindow && m_mainWindow->isVisible())
        m_closingSelf = false;
}

void ZQSpeakerWinController::closeWindow()
{
    // The stored value is still false during the first launch. It is set to true before the
    // application asks, so if the user decides to stay, the next press of the close button takes
    // the ordinary way below and closes just the wizard.
    auto &defaults = qm::Defaults::standard();
    if (!defaults.boolValue(kFirstLaunchKey)) {
        // The first launch: closing the wizard is leaving the application, which asks first.
        defaults.setBool(kFirstLaunchKey, true);
        defaults.sync();
        if (m_delegate)
            m_delegate->terminateApplication();
        // The flag tells whether the closing was agreed to in the meantime; if not, the wizard
        // stays open.
        if (!m_shouldCloseTopWindow)
            return;
    }
    // From here on the close is settled: a modal loop still running is ended first, then the
    // window is closed with the exit question skipped.
    m_shouldCloseTopWindow = true;
    qm::ui::ModalRunner::instance().stopModal();
    closeWithoutAsking();
    undimMainWindow();
}

bool ZQSpeakerWinController::eventFilter(QObject *watched, QEvent *event)
{
    // The delegate (which filters the window after this controller) has let the close through.
    if (watched == m_mainWindow && event->type() == QEvent::Close)
        windowClosing();
    // The event is only observed here; the base class decides whether it goes on to the window.
    return ZQShellComponent::eventFilter(watched, event);
}

// The one place that winds the wizard down, reached from the Close event or, if that never came,
// from the destructor. The order is: timer and observer, then the flow, then what is on screen.
void ZQSpeakerWinController::windowClosing()
{
    if (m_closed)
        return;
    // Set before anything else, so the second caller returns at once, answers still on their way
    // are ignored and the dropPopup() below doesn't dim the main window again.
    m_closed = true;
    m_connectingClock.reset();
    m_nameObserver.reset();
    if (m_flow) {
        // The attempt is stopped before the computer is sent back to its home connection, so the
        // two don't work against each other.
        m_flow->stopAll();
        m_flow->joiner().restoreHome();
    }
    // The password fields and the loaders' pages are children of the window, so they can be
    // touched only while it exists.
    if (m_mainWindow) {
        clearPasswords();
        removeDim();
    }
    dropPopup();
    undimMainWindow();
}
