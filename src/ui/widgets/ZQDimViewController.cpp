/*
 * Covers a view with a translucent dim layer and builds the small dialogs that stand over the
 * application. The dim follows its parent's size through event filters, and its removal is queued
 * on the main queue. The mini pop-up's constructor builds a white window, dims the main content
 * view and routes keys to the pop-up's controls; its destructor lifts the dim and deletes the
 * window. The modal panel classes hold content without a window of their own and report the answer
 * through a completion callback.
 */
#include "ui/widgets/ZQDimViewController.h"

#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/WindowOwner.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// ---- dimming

ZQDimView *ZQDimViewController::presentLoaderOnView(QWidget *view)
{
    if (!view)
        return nullptr;
    // The walk over the old dims ends before the new one exists, so their queued removal cannot
    // take the new one with them.
    removeLoaderFromView(view);
    auto *dim = new ZQDimView(view);
    dim->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.7));
    dim->coverParent();
    dim->show();
    dim->raise();
    return dim;
}

void ZQDimView::coverParent()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    setGeometry(coveredRect());
    // Later resizes of the parent and changes of its menu bars arrive through these filters; a bar
    // added afterwards is not watched until coverParent runs again.
    parent->installEventFilter(this);
    for (QMenuBar *bar : parent->findChildren<QMenuBar *>(Qt::FindDirectChildrenOnly))
        bar->installEventFilter(this);
}

// Starts from the parent's whole area and moves the top edge below a menu bar that touches it. In
// a parent 400 high, a bar at 0 with height 22 has its bottom() at 21, so the cover starts at 22
// and is 378 high.
QRect ZQDimView::coveredRect() const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return geometry();
    QRect covered = parent->rect();
    // A menu bar along the top stays usable, as the system's menu bar elsewhere: the menus open
    // the other windows while one of them dims the main window.
    for (const QMenuBar *bar : parent->findChildren<QMenuBar *>(Qt::FindDirectChildrenOnly))
        if (bar->isVisibleTo(parent) && bar->geometry().top() <= covered.top())
            covered.setTop(bar->geometry().bottom() + 1);
    return covered;
}

// Corrects the geometry and still passes the event to the base class. A move of the parent needs
// no answer, since the cover's geometry is relative to it.
bool ZQDimView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A dim taken off its view (on its way out) follows nothing.
    if (!parentWidget())
        return ZQUserInteractionDisabledView::eventFilter(watched, event);
    if ((watched == parentWidget() && type == QEvent::Resize)
        || (qobject_cast<QMenuBar *>(watched) && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show
                                                  || type == QEvent::Hide)))
        setGeometry(coveredRect());
    return ZQUserInteractionDisabledView::eventFilter(watched, event);
}

ZQDimView *ZQDimViewController::presentLoaderOnViewWithLoadingImage(QWidget *view)
{
    ZQDimView *dim = presentLoaderOnView(view);
    if (dim)
        qm::ui::centre(dim, loadingImageViewWithSize(ZQLoaderView::naturalImageSize()));
    return dim;
}

void ZQDimViewController::removeLoaderFromView(QWidget *view)
{
    if (!view)
        return;
    // removelayer only queues its work, so the list of children does not change while it is
    // walked.
    for (QObject *child : view->children())
        if (auto *dim = qobject_cast<ZQDimView *>(child))
            removelayer(dim);
}

void ZQDimViewController::removelayer(QWidget *view)
{
    if (!view)
        return;
    QPointer<QWidget> guarded(view);
    // The view may be deleted before the queue gets to it; the guarded pointer is then null and
    // the block does nothing.
    qm::mainQueue().async([guarded] {
        if (!guarded)
            return;
        guarded->hide();
        // Without a parent the dim's eventFilter stops following the view, and a later walk over
        // the view's children no longer finds it, although the deletion itself waits for the event
        // loop.
        guarded->setParent(nullptr);
        guarded->deleteLater();
    });
}

QWidget *ZQDimViewController::loadingImageViewWithSize(QSize size)
{
    return ZQLoaderView::loadingImageViewWithSize(size);
}

// ---- mini pop-up

namespace {
QPointer<QWidget> &mainWindowSlot()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void ZQMiniPopupController::setApplicationMainWindow(QWidget *window)
{
    mainWindowSlot() = window;
}

QWidget *ZQMiniPopupController::applicationMainWindow()
{
    // Falls back to the active window when none was registered or the registered one has been
    // destroyed; the result can still be null.
    return mainWindowSlot() ? mainWindowSlot().data() : QApplication::activeWindow();
}

QWidget *ZQMiniPopupController::mainContentView()
{
    QWidget *window = applicationMainWindow();
    if (auto *zq = qobject_cast<ZQWindow *>(window))
        return zq->contentView();
    return window;
}

// The box line takes its colour from WindowText. The plate has no parent yet, so the caller has to
// place it in a window or delete it.
QFrame *ZQMiniPopupController::makePlate()
{
    auto *plate = new QFrame;
    plate->setFrameShape(QFrame::Box);
    plate->setLineWidth(1);
    QPalette palette = plate->palette();
    palette.setColor(QPalette::WindowText, QColor(150, 150, 150));
    plate->setPalette(palette);
    return plate;
}

ZQMiniPopupController::ZQMiniPopupController(QObject *parent) : QObject(parent)
{
    m_mainWindow = new ZQWindowWithoutTitleBar;
    // Closing merely hides the window, so it can be shown again until the destructor deletes it.
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // Over the window that asks (or the main window) whatever is clicked next.
    QWidget *owner = QApplication::activeWindow();
    // A popup or tool window is no lasting owner, so the main window takes its place.
    if (!owner || owner->windowType() == Qt::Popup || owner->windowType() == Qt::Tool)
        owner = applicationMainWindow();
    qm::ui::keepOverOwner(m_mainWindow, owner);
    // Framed: the white pop-up often stands over a white window.
    m_mainView = makePlate();
    m_mainView->setObjectName("mainView");
    // Room for a question on one or two lines, not a narrow column of them.
    m_mainView->setMinimumWidth(kMinimumWidth);
    qm::ui::fill(m_mainWindow, m_mainView);
    auto *column = new QVBoxLayout(m_mainView);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(8);
    m_closeButton = new QPushButton(QStringLiteral("\u00d7"));
    m_closeButton->setObjectName("closeButton");
    m_closeButton->setFlat(true);
    m_closeButton->setFixedSize(22, 22);
    // Escape closes the pop-up; Tab goes between its own controls.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    qm::ui::setTextColor(m_closeButton, QColor(90, 90, 90));
    m_miniPopupTitle = new QLabel;
    m_miniPopupTitle->setObjectName("miniPopupTitle");
    m_miniPopupSubTitle = new QLabel;
    m_miniPopupSubTitle->setObjectName("miniPopupSubTitle");
    m_miniUpperView = new QWidget;
    m_miniUpperView->setObjectName("miniUpperView");
    m_miniDownView = new QWidget;
    m_miniDownView->setObjectName("miniDownView");
    column->addWidget(m_closeButton, 0, Qt::AlignRight);
    column->addWidget(m_miniPopupTitle, 0, Qt::AlignHCenter);
    column->addWidget(m_miniPopupSubTitle, 0, Qt::AlignHCenter);
    column->addWidget(m_miniUpperView, 1);
    column->addWidget(m_miniDownView);
    connect(m_closeButton, &QPushButton::clicked, this, &ZQMiniPopupController::closeWindow);
    // The first focus, Escape and Return depend on this filter, so it has to be in place before
    // the window is shown.
    m_mainWindow->installEventFilter(this);
    windowDidLoad();
}

QPushButton *ZQMiniPopupController::defaultButton() const
{
    if (!m_mainWindow)
        return nullptr;
    for (QPushButton *button : m_mainWindow->findChildren<QPushButton *>())
        if (button->isDefault() && button->isVisibleTo(m_mainWindow) && button->isEnabled())
            return button;
    return nullptr;
}

// Sets the focus when the pop-up is shown and handles its keys. A key press consumed by the
// focused child does not get here; one the child ignores travels up to the window.
bool ZQMiniPopupController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_mainWindow)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        // The keys reach the question at once: focus in its first field, else on its default answer.
        QPointer<ZQWindowWithoutTitleBar> window = m_mainWindow;
        QPointer<ZQMiniPopupController> self(this);
        // Waits until the show event has been dealt with. The controller as context drops the
        // timer if it is destroyed first, and the window may have been closed meanwhile.
        QTimer::singleShot(0, this, [self, window] {
            if (!self || !window || !window->isVisible())
                return;
            window->activateWindow();
            if (window->focusWidget() && window->focusWidget() != self->m_closeButton)
                return;
            for (QLineEdit *field : window->findChildren<QLineEdit *>())
                if (field->isVisibleTo(window) && field->isEnabled()) {
                    field->setFocus(Qt::ActiveWindowFocusReason);
                    return;
                }
            // With no field and no default button, the focus chain is searched for the first
            // usable control that Tab can reach. The chain is a ring, so the walk ends on coming
            // back to the window.
            if (QPushButton *button = self->defaultButton())
                button->setFocus(Qt::ActiveWindowFocusReason);
            else
                for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain())
                    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(window) && next->isEnabled()) {
                        next->setFocus(Qt::TabFocusReason);
                        break;
                    }
        });
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // As the pop-up's own close.
            m_closeButton->click();
            return true;
        }
        // Enter on the numeric keypad carries KeypadModifier, so that one is let through; with
        // Ctrl or Shift the key goes on to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
            auto *focused = qobject_cast<QPushButton *>(m_mainWindow->focusWidget());
            // A focused button goes before the default one: after Tab to a Cancel button, Return
            // presses Cancel even if OK is the default.
            QPushButton *answer = focused && focused->isEnabled() && focused != m_closeButton ? focused : defaultButton();
            if (answer) {
                answer->click();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

ZQMiniPopupController::~ZQMiniPopupController()
{
    // Takes away the dim put up by windowDidLoad. The removal is queued and holds a pointer to the
    // dim alone, so it can finish after this object is gone.
    ZQDimViewController::removeLoaderFromView(mainContentView());
    delete m_mainWindow.data();
}

void ZQMiniPopupController::windowDidLoad()
{
    QPalette palette = m_mainWindow->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_mainWindow->setPalette(palette);
    m_mainWindow->setAutoFillBackground(true);
    // Its name shows in the desktop's window lists: the application's, until a title is set.
    m_mainWindow->setObjectName(QStringLiteral("miniPopup"));
    m_mainWindow->setWindowTitle(qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    ZQDimViewController::presentLoaderOnView(mainContentView());
}

void ZQMiniPopupController::setTitle(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSize(16);
    m_miniPopupTitle->setFont(font);
    m_miniPopupTitle->setText(title);
    // setSubTitle shows it again, so a subtitle has to be set after the title.
    m_miniPopupSubTitle->setHidden(true);
    if (m_mainWindow && !title.isEmpty())
        m_mainWindow->setWindowTitle(title);
}

void ZQMiniPopupController::setSubTitle(const QString &subTitle)
{
    QFont font = QApplication::font();
    font.setPointSize(10);
    m_miniPopupSubTitle->setFont(font);
    m_miniPopupSubTitle->setText(subTitle);
    m_miniPopupSubTitle->setHidden(false);
}

void ZQMiniPopupController::closeWindow()
{
    // Ends the modal run tied to this window before hiding it. The dim stays until the controller
    // is destroyed.
    qm::ui::ModalRunner::instance().stopModalFor(m_mainWindow);
    if (m_mainWindow)
        m_mainWindow->close();
}

// ---- modal panel content

ZQBaseModelPopupViewController::ZQBaseModelPopupViewController(QObject *parent) : QObject(parent)
{
    m_view = new QWidget;
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleView = new ZQCustomColorView;
    m_titleView->setObjectName("titleView");
    m_contentView = new ZQCustomColorView;
    m_contentView->setObjectName("contentView");
    column->addWidget(m_titleView);
    column->addWidget(m_contentView, 1);
}

ZQBaseModelPopupViewController::~ZQBaseModelPopupViewController()
{
    // If a parent has already deleted the view, the pointer is null and this does nothing.
    delete m_view.data();
}

void ZQBaseModelPopupViewController::viewDidLoad()
{
    m_contentView->setBackgroundColor(QApplication::palette().color(QPalette::Window));
    m_titleView->setBackgroundColor(QColor::fromRgbF(0.8667, 0.8667, 0.8667));
}

void ZQBaseModelPopupViewController::okeyButton()
{
    // Without a completion callback the answer goes nowhere; true stands for confirmed, and
    // cancelButton passes false.
    if (m_completion)
        m_completion(true);
}

void ZQBaseModelPopupViewController::cancelButton()
{
    if (m_completion)
        m_completion(false);
}

void ZQPopupTextInfoViewController::viewDidLoad()
{
    ZQBaseModelPopupViewController::viewDidLoad();
    // The controls are built once, and later calls renew just the colours and texts. Building
    // again would add a second title label, and Qt refuses a second layout on m_contentView.
    if (!m_titleTextField) {
        m_titleTextField = new QLabel(m_titleView);
        m_titleTextField->setObjectName("titleTextField");
        // Dark text on the light title strip, whatever the window palette.
        qm::ui::setTextColor(m_titleTextField, Qt::black);
        qm::ui::centre(m_titleView, m_titleTextField);
        auto *column = new QVBoxLayout(m_contentView);
        column->setContentsMargins(20, 16, 20, 16);
        m_descTextField = new QLabel;
        m_descTextField->setObjectName("descTextField");
        m_descTextField->setWordWrap(true);
        m_descTextField->setAlignment(Qt::AlignCenter);
        column->addWidget(m_descTextField, 1);
        // The panel only informs: its one button confirms.
        m_okButton = new QPushButton(qm::localized("COM_TV_SID_OK"));
        m_okButton->setObjectName("okButton");
        m_okButton->setMinimumSize(80, 28);
        connect(m_okButton, &QPushButton::clicked, this, &ZQPopupTextInfoViewController::okeyButton);
        column->addWidget(m_okButton, 0, Qt::AlignHCenter);
    }
    m_titleTextField->setText(m_titleText);
    m_descTextField->setText(m_infoText);
}
