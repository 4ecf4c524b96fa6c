/*
 * Implements frameless windows that draw their own title bar and lay it out above a replaceable
 * content view. The bar's buttons and drags act on whatever window holds it, while ZQWindow
 * handles keys, sizing and modal runs. customize() or customizePopUp() registers for the window's
 * will-close notification, and that is what leads a close to windowWillClose() and so to the end
 * of runModal(). Each ZQWindow also filters the whole application's events, to tell its delegate
 * about presses before they are delivered.
 */
#include "ui/widgets/ZQWindow.h"

#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/WindowNotifications.h"
#include "ui/widgets/TQVSheetManager.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWindow>

namespace {

constexpr int kPopUpTitleBarHeight = 35;
constexpr int kButtonDiameter = 12;
constexpr int kButtonSpacing = 8;
constexpr int kButtonLeft = 9;

} // namespace

// ---- title bar ----

ZQTitleBarButton::ZQTitleBarButton(Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
}

void ZQTitleBarButton::paintEvent(QPaintEvent *)
{
    // Indexed by Kind, so the colours must stay in the order Close, Minimize, Zoom.
    static const QColor fills[] = {qm::ui::rgb255(236, 95, 87), qm::ui::rgb255(224, 183, 64), qm::ui::rgb255(98, 196, 84)};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = fills[m_kind];
    if (isDown())
        fill = fill.darker(130);
    painter.setPen(QPen(fill.darker(125), 0.5));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ZQTitleBar::ZQTitleBar(QWidget *parent)
    : QWidget(parent), m_color(qm::ui::rgb255(40, 40, 40)), m_titleColor(Qt::white)
{
    m_buttons[ZQTitleBarButton::Close] = new ZQTitleBarButton(ZQTitleBarButton::Close, this);
    m_buttons[ZQTitleBarButton::Minimize] = new ZQTitleBarButton(ZQTitleBarButton::Minimize, this);
    m_buttons[ZQTitleBarButton::Zoom] = new ZQTitleBarButton(ZQTitleBarButton::Zoom, this);
    // close() runs the window's normal close handling, so a close event handler can still refuse
    // it.
    connect(m_buttons[ZQTitleBarButton::Close], &QAbstractButton::clicked, this, [this] { window()->close(); });
    connect(m_buttons[ZQTitleBarButton::Minimize], &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_buttons[ZQTitleBarButton::Zoom], &QAbstractButton::clicked, this, [this] {
        QWidget *w = window();
        w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    placeButtons();
}

void ZQTitleBar::setTitleBarColor(const QColor &color)
{
    m_color = color;
    update();
}

void ZQTitleBar::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

void ZQTitleBar::setCentersWindowButtons(bool center)
{
    m_centerButtons = center;
    placeButtons();
}

void ZQTitleBar::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void ZQTitleBar::setDrawsTitle(bool draws)
{
    m_drawsTitle = draws;
    update();
}

void ZQTitleBar::placeButtons()
{
    // Centred in the bar, or where a bar of the standard height would have them.
    const int barHeight = m_centerButtons ? height() : kStandardHeight;
    const int y = (barHeight - kButtonDiameter) / 2;
    int x = kButtonLeft;
    for (ZQTitleBarButton *b : m_buttons) {
        b->setGeometry(x, y, kButtonDiameter, kButtonDiameter);
        x += kButtonDiameter + kButtonSpacing;
    }
}

void ZQTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (m_drawsTitle && !m_title.isEmpty()) {
        painter.setPen(m_titleColor);
        // Centred over the full width of the bar, not over the space the buttons leave.
        painter.drawText(rect(), Qt::AlignCenter, m_title);
    }
}

void ZQTitleBar::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

void ZQTitleBar::mousePressEvent(QMouseEvent *event)
{
    // Any button but the left clears the position, so a drag with it moves nothing. Accepting the
    // event keeps it from going on to the window.
    m_pressedAt = event->button() == Qt::LeftButton ? std::optional<QPoint>(event->position().toPoint()) : std::nullopt;
    event->accept();
}

void ZQTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // A frameless window moves by its own title bar, once the pointer is dragged: the window
    // manager's move started on a mere click would keep the pointer and keys after the release.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()
        && window()->windowHandle()) {
        // Cleared before the move starts, so one press starts at most one system move.
        m_pressedAt.reset();
        window()->windowHandle()->startSystemMove();
    }
    event->accept();
}

void ZQTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    event->accept();
}

void ZQTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here and not in mousePressEvent(), so m_pressedAt
    // stays empty and dragging from it does not move the window.
    event->accept();
}

// ---- window ----

ZQWindow::ZQWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_titleBar(new ZQTitleBar(this)),
      m_contentView(new QWidget(this)), m_backgroundColor(qm::ui::rgb255(236, 236, 236))
{
    m_contentView->setObjectName(QStringLiteral("contentView"));
    // Keys reach the window when nothing in it has the focus or nothing takes them; a click on its
    // background must not take the focus from a field.
    setFocusPolicy(Qt::NoFocus);
    // Installed on the application because presses go to the child widgets, not to the window. Qt
    // drops the filter by itself when the window is destroyed.
    qApp->installEventFilter(this);
    qm::ui::WindowNotifications::install();
    layoutFrame();
}

ZQWindow::~ZQWindow()
{
    // Stops observing before anything of the window goes.
    m_willCloseToken.reset();
}

void ZQWindow::observeWillClose(const void *object)
{
    qm::ui::WindowNotifications::install();
    // The callback captures this, so the token is held as a member and must be reset before the
    // window's parts go.
    m_willCloseToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(qm::ui::kWindowWillCloseNotification), object, nullptr,
        [this](const qm::Notification &) { windowWillClose(); });
}

void ZQWindow::customize()
{
    // Leaves the title colour alone, so it stays the bar's default white on black.
    setTitleBarHeight(kPopUpTitleBarHeight);
    m_titleBar->setTitleBarColor(QColor(0, 0, 0));
    m_titleBar->setCentersWindowButtons(true);
    setBackgroundColor(QColor(0, 0, 0));
    observeWillClose(qm::ui::WindowNotifications::objectOf(this));
}

void ZQWindow::customizePopUp()
{
    setTitleBarHeight(kPopUpTitleBarHeight);
    m_titleBar->setCentersWindowButtons(true);
    m_titleBar->setTitleBarColor(qm::ui::colorWithRed(221 / 255.0, 221 / 255.0, 221 / 255.0, 1));
    m_titleBar->setTitleColor(Qt::black);
    setBackgroundColor(Qt::white);
    // Its own close ends its own run only: another window's close (a menu's, a notice's) while
    // this one asks is no answer to it.
    observeWillClose(qm::ui::WindowNotifications::objectOf(this));
}

int ZQWindow::runModal()
{
    // The close must reach windowWillClose() to end this run, so call customize() or
    // customizePopUp() first; without either, nothing here observes the close.
    return qm::ui::ModalRunner::instance().runModal(this);
}

void ZQWindow::windowWillClose()
{
    // Names this window, so a run belonging to another one is not the target.
    qm::ui::ModalRunner::instance().stopModalFor(this);
}

QPushButton *ZQWindow::defaultButton() const
{
    // The search goes through all descendants, including those in dialogs parented to this window;
    // comparing window() leaves these out. A disabled default button is still returned, and the
    // caller has to check it.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->isDefault() && button->isVisible() && button->window() == this)
            return button;
    return nullptr;
}

void ZQWindow::keyDown(QKeyEvent *event)
{
    // Accepted before anything is decided, so that even an unused key does not travel on to a
    // parent.
    event->accept();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // As in any dialog: Return takes the default button, when it may be taken.
        if (QPushButton *button = defaultButton(); button && button->isEnabled())
            button->click();
        return;
    }
    if (key != Qt::Key_Escape)
        return;
    // An alert is ended before a sheet, and one Escape ends just one of them; the window itself
    // stays open until a later press.
    QWidget *sheet = TQVSheetManager::getModalAlert();
    if (!sheet)
        sheet = TQVSheetManager::getModalSheet();
    if (sheet) {
        TQVSheetManager::removeSheet(sheet, TQVSheetManager::getParentSheet());
        return;
    }
    // No sheet to end: a dialog window goes as by its own close button (which may ask first).
    if (m_closesOnEscape)
        close();
}

void ZQWindow::keyPressEvent(QKeyEvent *event)
{
    keyDown(event);
}

int ZQWindow::heightOfTitleBar() const
{
    // Measured from the actual geometry, not from m_titleBarHeight, so it is right only after
    // layoutFrame(). A window 400 high with a 35 bar has a content view of 365 and gives 35.
    return height() - (m_contentView ? m_contentView->height() : 0);
}

void ZQWindow::addViewToTitleBar(QWidget *view, int x)
{
    if (!view)
        return;
    // Brings the content height up to date first, because both the position and the height below
    // derive from it.
    layoutFrame();
    // The layout places it at y = content height - 5 from the bottom; in Qt's top-left coordinates
    // that is the frame height minus that, minus the view's height.
    const int contentHeight = m_contentView ? m_contentView->height() : 0;
    const int titleHeight = heightOfTitleBar();
    // For a 400 high window with a 35 bar this is 400 - 360 - 35 = 5: the view starts 5 below the
    // top edge and, being 35 high, reaches 5 below the bar.
    const int y = height() - (contentHeight - 5) - titleHeight;
    view->setParent(this);
    view->setGeometry(x, y, view->width(), titleHeight);
    // setParent() hides a widget, so it has to be shown again.
    view->show();
    view->raise();
    using qm::ui::Edge;
    qm::ui::anchor(view, x > width() / 2.0 ? (Edge::Right | Edge::Top) : (Edge::Left | Edge::Top));
}

void ZQWindow::setFrame(const QRect &frame, bool animate)
{
    // A hidden window takes its new geometry at once, as there is nothing to watch.
    if (!animate || !isVisible()) {
        setGeometry(frame);
        return;
    }
    // With no start value set, the animation begins at the geometry the window has when it starts.
    // It deletes itself at the end; setFrame() returns before that, so the new frame is not yet in
    // place for the caller.
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(int(animationResizeTime(frame) * 1000));
    animation->setEndValue(frame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZQWindow::setTitleBarHeight(int height)
{
    m_titleBarHeight = height;
    layoutFrame();
}

void ZQWindow::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ZQWindow::setContentView(QWidget *view)
{
    // Without this check, setting the current view again would delete it and then use it.
    if (view == m_contentView)
        return;
    delete m_contentView;
    m_contentView = view;
    if (view) {
        // The new child lands on top of its siblings and hidden, hence show() and the raising of
        // the title bar. A null view is allowed and leaves the window without content.
        view->setParent(this);
        view->show();
        m_titleBar->raise();
    }
    layoutFrame();
}

QSize ZQWindow::sizeHint() const
{
    // A plain widget without a layout hints (-1, -1), which is lifted to (0, 0); with the standard
    // bar that gives 200 by 22. Content of 180 by 100 under a 35 bar gives 200 by 135.
    const QSize content = m_contentView ? m_contentView->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return {qMax(content.width(), 200), content.height() + m_titleBarHeight};
}

void ZQWindow::layoutFrame()
{
    m_titleBar->setGeometry(0, 0, width(), m_titleBarHeight);
    // A window lower than its title bar gives the content height 0, not a negative one.
    if (m_contentView)
        m_contentView->setGeometry(0, m_titleBarHeight, width(), qMax(0, height() - m_titleBarHeight));
}

void ZQWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFrame();
}

void ZQWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}

bool ZQWindow::event(QEvent *event)
{
    // Follows setWindowTitle(), so the bar's text needs no separate call.
    if (event->type() == QEvent::WindowTitleChange)
        m_titleBar->setTitle(windowTitle());
    return QWidget::event(event);
}

bool ZQWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every left or right press anywhere in this window reaches the delegate first; the press is
    // then delivered as usual.
    const QEvent::Type type = event->type();
    // The second press of a double click comes as its own event type, so both are tested. The
    // widget test must come before the cast, because Qt also sends mouse events to QWindow
    // objects; comparing window() leaves out presses in other windows, even child dialogs.
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !m_morePopupDelegate
        || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
        return false;
    // A press that a child ignores passes this filter again for each parent; equal time, position
    // and button mark it as already reported, so one click gives one hideMorePopup().
    if (mouse->timestamp() == m_lastPressTimestamp && mouse->globalPosition() == m_lastPressPosition
        && mouse->button() == m_lastPressButton)
        return false;
    // Recorded before the delegate is called, so the press already counts as reported while
    // hideMorePopup() runs.
    m_lastPressTimestamp = mouse->timestamp();
    m_lastPressPosition = mouse->globalPosition();
    m_lastPressButton = mouse->button();
    m_morePopupDelegate->hideMorePopup();
    return false;
}

ZQWindowWithoutTitleBar::ZQWindowWithoutTitleBar(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setFocusPolicy(Qt::NoFocus);
}
