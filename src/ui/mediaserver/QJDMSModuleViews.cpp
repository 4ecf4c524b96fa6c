/*
 * Paints row bands behind a table, fades out a splash window, shows a licences document, lays
 * colour layers under widgets and sends log text to syslog or a file. The table derives its bands
 * from row numbers, so a partial repaint matches a full one. Both window controllers own
 * parentless windows through guarded pointers, so a window destroyed elsewhere reads as null. A
 * colour layer is a child widget found by its object name and kept at its view's size by an event
 * filter. Log redirection replaces the descriptor as its last step, so a failure leaves the old
 * output in place.
 */
#include "ui/mediaserver/QJDMSModuleViews.h"

#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQDimViewController.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#if QM_HAVE_QT_PDF
#include <QPdfDocument>
#include <QPdfView>
#endif

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

// ---------------------------------------------------------------- QJNoResponderTableView

QJNoResponderTableView::QJNoResponderTableView(QWidget *parent) : QTableView(parent)
{
    // Refuses focus from Tab and clicks; setFocus() in code still gets through, and focusInEvent
    // gives that up again.
    setFocusPolicy(Qt::NoFocus);
}

// Walks down from the first band that touches the clip, so that band may start above the clip and
// the last may end below it. With three rows and a default height of 40, unscrolled, a clip top of
// 210 gives end = 120 and past = 90 / 40 = 2, hence row 5 at y = 200.
QList<QJNoResponderTableView::Band> QJNoResponderTableView::bandsForRect(const QRect &clip) const
{
    QList<Band> bands;
    // At least 1, because it is a divisor below and the loop's step past the last row.
    const int plain = std::max(1, verticalHeader()->defaultSectionSize());
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // The first band that reaches into the clip: a table row, or a row past the last one.
    int r = rowAt(clip.top());
    int y = 0;
    if (r >= 0) {
        y = rowViewportPosition(r);
    } else if (rows > 0 && clip.top() < rowViewportPosition(0)) {
        // rowAt() gives -1 above the first row as well as below the last, so this case has to be
        // told apart by position.
        r = 0;
        y = rowViewportPosition(0);
    } else {
        const int end = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
        const int past = std::max(0, (clip.top() - end) / plain);
        r = rows + past;
        y = end + past * plain;
    }
    while (y < clip.top() + clip.height()) {
        // A height of 0 would leave y where it is and the loop would not end.
        const int h = r < rows ? std::max(1, rowHeight(r)) : plain;
        bands.append({r, y, h});
        y += h;
        ++r;
    }
    return bands;
}

// The images go down first so that the cells are drawn over them. The row number picks the image:
// with two images, row 5 takes image 1 whichever part is repainted.
void QJNoResponderTableView::paintEvent(QPaintEvent *event)
{
    if (!m_images.isEmpty()) {
        // Kept inside this block so that it ends before the base class opens its own painter; Qt
        // allows one active painter on a device.
        QPainter painter(viewport());
        const int n = int(m_images.size());
        for (const Band &band : bandsForRect(event->rect()))
            painter.drawImage(QRect(0, band.y, viewport()->width(), band.height), m_images[band.row % n]);
    }
    QTableView::paintEvent(event);
}

void QJNoResponderTableView::focusInEvent(QFocusEvent *event)
{
    // The table never keeps the keyboard focus.
    QTableView::focusInEvent(event);
    clearFocus();
}

// ---------------------------------------------------------------- QJBackgroundView, QJKeyWindow

QJBackgroundView::QJBackgroundView(QWidget *parent) : QWidget(parent) {}

void QJBackgroundView::setQjBackgroundColor(const QColor &color)
{
    m_color = color;
    update();
}

QJKeyWindow::QJKeyWindow(QWidget *parent) : QWidget(parent, Qt::Window) {}

// ---------------------------------------------------------------- splash and licences

QJSplashScreenWindowController::QJSplashScreenWindowController(std::function<void()> done, QObject *parent)
    : QObject(parent), m_window(new QJKeyWindow), m_done(std::move(done))
{
    m_window->setObjectName(QStringLiteral("QJSplashScreenWindowController"));
    m_window->setWindowFlag(Qt::FramelessWindowHint);
    m_window->resize(400, 250);
}

QJSplashScreenWindowController::~QJSplashScreenWindowController()
{
    // The window has no parent that would delete it. If it is already gone, the pointer is null
    // and this does nothing.
    delete m_window;
}

void QJSplashScreenWindowController::startAnimation()
{
    // m_animation stays set after the fade, so a controller fades once and later calls do nothing.
    if (!m_window || m_animation)
        return;
    m_animation = new QPropertyAnimation(m_window, "windowOpacity", this);
    m_animation->setDuration(kFadeOutMs);
    // Progress is the square of the elapsed share: after half the time it is 0.25, so the opacity
    // is still 0.75.
    m_animation->setEasingCurve(QEasingCurve::InQuad);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    connect(m_animation, &QPropertyAnimation::finished, this, &QJSplashScreenWindowController::animationDidEnd);
    m_animation->start();
}

bool QJSplashScreenWindowController::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// close() only hides the window, which lives until the destructor. The callback runs even when the
// window is already gone.
void QJSplashScreenWindowController::animationDidEnd()
{
    if (m_window)
        m_window->close();
    if (m_done)
        m_done();
}

QJOpenSourceController::QJOpenSourceController(QObject *parent) : QObject(parent), m_window(new QJKeyWindow)
{
    m_window->setObjectName(QStringLiteral("QJOpenSourceController"));
    m_window->setWindowTitle(qm::localized("HTS_SID_OPEN_SOURCE_LICENSES"));
    m_window->resize(600, 700);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window->setPalette(palette);
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    const QString path = qm::Resources::path(QStringLiteral("documents"), QStringLiteral("opensourcelicenses"), QStringLiteral("pdf"));
#if QM_HAVE_QT_PDF
    auto *view = new QPdfView;
    // The document belongs to the controller, not to the view: a document destroyed among the
    // view's children tells the half-destroyed view that it closed, and that crashes.
    view->setDocument(new QPdfDocument(this));
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    // A failed load is only logged; the window still opens, with an empty view.
    if (view->document()->load(path) != QPdfDocument::Error::None)
        qm::log(QStringLiteral("Open-source licences not found at %1").arg(path));
#else
    auto *view = new QLabel(QStringLiteral("opensourcelicenses.pdf"));
    view->setAlignment(Qt::AlignCenter);
#endif
    view->setObjectName(QStringLiteral("pdfView"));
    column->addWidget(view);
    m_documentView = view;
}

// Asks through the view, so the count is also 0 once the view is destroyed or when built without
// the PDF module.
int QJOpenSourceController::documentPageCount() const
{
#if QM_HAVE_QT_PDF
    if (auto *view = qobject_cast<QPdfView *>(m_documentView.data()); view && view->document())
        return view->document()->pageCount();
#endif
    return 0;
}

QJOpenSourceController::~QJOpenSourceController()
{
#if QM_HAVE_QT_PDF
    // The view dies with the window just below, while the document, a child of the controller,
    // lives until the QObject base is destroyed. Detaching first leaves neither pointing at the
    // other.
    if (auto *view = qobject_cast<QPdfView *>(m_documentView.data()))
        view->setDocument(nullptr);
#endif
    delete m_window;
}

void QJOpenSourceController::showWindow()
{
    if (m_window)
        m_window->show();
}

// ---------------------------------------------------------------- JQCommon

namespace {

class JQColorLayer : public QWidget
{
public:
    using QWidget::QWidget;
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), color);
    }
    void resizeEvent(QResizeEvent *) override {}
};

// A colour layer follows its view's size.
class JQColorLayerFollower : public QObject
{
public:
    // Being a child of the layer, the follower is destroyed with it, and Qt then drops the filter
    // from the view.
    JQColorLayerFollower(QWidget *view, QWidget *layer) : QObject(layer), m_layer(layer) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_layer)
            m_layer->setGeometry(static_cast<QWidget *>(watched)->rect());
        // False lets the view handle its own resize as usual.
        return false;
    }

private:
    QPointer<QWidget> m_layer;
};

// Labels and plain containers do not count, so setSubViewsEnabled leaves their own state alone.
// Null gives false.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSlider *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractItemView *>(w);
}

} // namespace

namespace JQCommon {

QWidget *colorLayer(QWidget *view)
{
    if (!view)
        return nullptr;
    // Direct children only, or the layer of a nested view would be taken for this one's.
    if (auto *layer = view->findChild<QWidget *>(QStringLiteral("colorLayer"), Qt::FindDirectChildrenOnly))
        return layer;
    auto *layer = new JQColorLayer;
    layer->setObjectName(QStringLiteral("colorLayer"));
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return layer;
}

void setBackgroundColorWith(QWidget *view, qreal red, qreal green, qreal blue, qreal alpha)
{
    if (!view)
        return;
    QWidget *layer = colorLayer(view);
    // The child is found by name alone and may be of another class; it is then placed but not
    // coloured.
    if (auto *colored = dynamic_cast<JQColorLayer *>(layer))
        colored->color = QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
    // True only for a newly made layer, so repeated calls recolour it without adding a second
    // follower.
    if (layer->parentWidget() != view) {
        layer->setParent(view);
        new JQColorLayerFollower(view, layer);
    }
    layer->setGeometry(view->rect());
    // Keeps the colour behind the view's other children. The show() is needed because a child
    // added to a visible widget starts hidden.
    layer->lower();
    layer->show();
    layer->update();
}

void removeAllSubview(QWidget *view)
{
    if (!view)
        return;
    // The list is a copy, so taking children away does not disturb the loop. A colour layer is a
    // child too and leaves with the rest.
    const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        (*it)->hide();
        (*it)->setParent(nullptr);
    }
}

// The view itself keeps its state. Containers are not disabled, only searched, so the controls
// inside are set one by one.
void setSubViewsEnabled(QWidget *view, bool enabled)
{
    if (!view)
        return;
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (isControl(child))
            child->setEnabled(enabled);
        setSubViewsEnabled(child, enabled);
        child->repaint();
    }
}

void deepDisableSubViews(QWidget *view)
{
    setSubViewsEnabled(view, false);
}

// Earlier states are not remembered: a control that was disabled before deepDisableSubViews also
// comes back enabled.
void deepEnableSubViews(QWidget *view)
{
    setSubViewsEnabled(view, true);
}

// The view must not be null, here and in the geometry helpers below.
QPoint origin(const QWidget *view)
{
    return view->geometry().topLeft();
}

QSize size(const QWidget *view)
{
    return view->size();
}

void setOrigin(QWidget *view, const QPoint &origin)
{
    view->move(origin);
}

// Qt holds the result within the view's minimum and maximum size, so it can differ from the one
// asked for.
void setSize(QWidget *view, const QSize &size)
{
    view->resize(size);
}

void setOriginX(QWidget *view, int x)
{
    view->move(x, view->y());
}

void setOriginY(QWidget *view, int y)
{
    view->move(view->x(), y);
}

void setWidth(QWidget *view, int width)
{
    view->resize(width, view->height());
}

void setHeight(QWidget *view, int height)
{
    view->resize(view->width(), height);
}

QPoint bottomRightPoint(const QWidget *view)
{
    // A frame at (10, 20) of 100 by 40 gives (110, 60); QRect::bottomRight() would give (109, 59).
    const QRect f = view->geometry();
    return {f.x() + f.width(), f.y() + f.height()};
}

void setBottomRightPoint(QWidget *view, const QPoint &point)
{
    view->move(point.x() - view->width(), point.y() - view->height());
}

} // namespace JQCommon

// ---------------------------------------------------------------- logging

void QJGroupLog(int flag, const char *format, ...)
{
    if (!flag || !format)
        return;
    va_list args;
    va_start(args, format);
    vsyslog(LOG_INFO, format, args);
    va_end(args);
}

QString QJHelper::logDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path would depend on the working directory, so it counts as unset.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    QString application = QCoreApplication::applicationName();
    // Without a name the log would land directly in the shared state folder.
    if (application.isEmpty())
        application = QStringLiteral("Quillmesh");
    return state + QLatin1Char('/') + application;
}

bool QJHelper::redirectNSLogToDocumentsWithName(const QString &name)
{
    return redirectNSLogToDirectory(logDirectory(), name, STDERR_FILENO);
}

// Any failing step returns false with fd still on its old target. A zero character in the name is
// refused because open() would read the path only up to it.
bool QJHelper::redirectNSLogToDirectory(const QString &directory, const QString &name, int fd)
{
    // The name stays a file of the log folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return false;
    const QByteArray folder = QFile::encodeName(directory);
    // mkdir makes just the last folder; when a parent is missing it fails and mkpath builds the
    // whole chain.
    if (!QDir(directory).exists() && ::mkdir(folder.constData(), 0700) != 0 && !QDir().mkpath(directory))
        return false;
    const QByteArray path = QFile::encodeName(directory + QLatin1Char('/') + name);
    // Appends, so earlier logs are kept, and fails if the name is a symbolic link. The mode
    // applies only to a file created here; the fchmod below sets it on an existing one too.
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return false;
    ::fchmod(file, 0600);
    // Text still buffered belongs to the old target and has to go out before the switch.
    if (fd == STDERR_FILENO)
        std::fflush(stderr);
    // fd now refers to the file by itself, so the first descriptor can be closed. The copy does
    // not inherit O_CLOEXEC, so it stays open in programs started later.
    const bool ok = ::dup2(file, fd) >= 0;
    ::close(file);
    return ok;
}
