/*
 * Shows a busy overlay on a view and takes it away again, by request or through a watchdog. The
 * showLoaderOnView overloads end in showCore, which reuses the view's overlay or builds one, then
 * gives it a new watchdog. The watchdog is shared by the overlay and its pending timer block. Loss
 * of the network or a no-speakers notification goes through removeLoaderFromView, which marks the
 * overlay at once and detaches it later on the main queue; the time-out detaches it directly and
 * runs the fail block.
 */
#include "ui/widgets/ZQLoaderView.h"

#include "model/ZQRequestConstants.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Images.h"

#include <QPainter>
#include <QPropertyAnimation>

#include <chrono>
#include <cmath>

namespace {

// One replacement check is shared by all watchdogs; while it is empty, networkReachable asks the
// platform.
std::function<bool()> &reachabilityCheck()
{
    static std::function<bool()> check;
    return check;
}

bool networkReachable()
{
    const auto &check = reachabilityCheck();
    return check ? check() : qm::Reachability::anyNetworkIsReachable();
}

} // namespace

// ---- watchdog

ZQLoaderViewController::ZQLoaderViewController(ZQLoaderView *view) : m_view(view) {}

// Runs once neither an overlay nor a pending timer block holds the watchdog. After an early
// removal that can be as late as the original time-out, so listeners may get this post in addition
// to the one from removeLoaderFromView.
ZQLoaderViewController::~ZQLoaderViewController()
{
    qm::NotificationCenter::defaultCenter().post(kZQLoaderRemoveNotification);
    unsubscribeNotifications();
    stopListeningNetwork();
}

void ZQLoaderViewController::setReachabilityCheck(std::function<bool()> check)
{
    reachabilityCheck() = std::move(check);
}

void ZQLoaderViewController::monitorView(ZQLoaderView *view, double timeInterval)
{
    if (!view)
        return;
    // Must be owned by a shared_ptr, because monitorEvents calls shared_from_this and the
    // observers use weak_from_this.
    auto watchdog = std::make_shared<ZQLoaderViewController>(view);
    // An earlier watchdog is released by the overlay but keeps running until its own timer fires.
    view->setController(watchdog);
    watchdog->monitorEvents(timeInterval);
}

void ZQLoaderViewController::monitorEvents(double timeInterval)
{
    m_timerArmed = true;
    // Seconds become whole milliseconds: 45 gives 45000 and 0.5 gives 500.
    const auto delay = std::chrono::milliseconds(std::llround(timeInterval * 1000));
    // The pending block holds the watchdog until it fires.
    qm::mainQueue().after(delay, [self = shared_from_this()] {
        // The queued block is not cancelled when the overlay is removed; clearing the flag is what
        // turns it into a no-op.
        if (!self->m_timerArmed)
            return;
        self->m_timerArmed = false;
        self->speakerDoesntRespond();
    });
    subscribeNotifications();
    // The observers report only later changes, so the present state is checked here. With no
    // network the overlay just shown is already marked for removal when the show call returns.
    didChangeNetworkState();
}

// Disarms the time-out only; the observers stay until the watchdog is destroyed.
void ZQLoaderViewController::stopListeningNetwork()
{
    m_timerArmed = false;
}

void ZQLoaderViewController::startListeningNetwork()
{
    // Weak, because the observer tokens are reset only in the destructor: a strong capture could
    // keep the watchdog alive and so keep the destructor from running.
    std::weak_ptr<ZQLoaderViewController> weak = weak_from_this();
    // Posts may come from any thread; the overlay is touched only from the main queue.
    m_networkObserver = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kQMNetworkReachabilityChangedNotification), nullptr, &qm::mainQueue(),
        [weak](const qm::Notification &) {
            if (auto self = weak.lock())
                self->didChangeNetworkState();
        });
}

void ZQLoaderViewController::subscribeNotifications()
{
    startListeningNetwork();
    auto &center = qm::NotificationCenter::defaultCenter();
    std::weak_ptr<ZQLoaderViewController> weak = weak_from_this();
    m_noSpeakersObserver = center.addObserver(kZQNoSpeakersFound, nullptr, &qm::mainQueue(),
                                              [weak](const qm::Notification &) {
                                                  if (auto self = weak.lock())
                                                      self->onNoSpeakersFound();
                                              });
}

void ZQLoaderViewController::unsubscribeNotifications()
{
    m_networkObserver.reset();
    m_noSpeakersObserver.reset();
}

void ZQLoaderViewController::didChangeNetworkState()
{
    if (networkReachable())
        return;
    // This removal does not run the fail block; only the time-out does. The view pointer is null
    // once the overlay has been deleted.
    if (m_view)
        ZQLoaderView::removeLoaderFromView(m_view->parentWidget());
}

void ZQLoaderViewController::onNoSpeakersFound()
{
    if (m_view)
        ZQLoaderView::removeLoaderFromView(m_view->parentWidget());
}

// The time-out path. It does nothing when the overlay is gone, has no parent or sits in a window
// that is not visible; then neither the notification nor the fail block goes out.
void ZQLoaderViewController::speakerDoesntRespond()
{
    ZQLoaderView *view = m_view;
    if (!view || !view->parentWidget() || !view->window()->isVisible())
        return;
    qm::NotificationCenter::defaultCenter().post(kSpeakerDoesntRespond);
    // Copied first and called last: by then the overlay is detached, so a fail block that shows a
    // loader on the same view gets a fresh one.
    const ZQLoaderView::FailBlock fail = view->failBlock();
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
    if (fail)
        fail();
}

// ---- overlay

ZQLoaderView::ZQLoaderView(QWidget *parent) : ZQUserInteractionDisabledView(parent)
{
    // A default for directly made overlays; presentLoaderOnView and the frame branch of showCore
    // set their own colour.
    setBackgroundColor(QColor::fromRgbF(0.5, 0.5, 0.5, 0.5));
}

ZQLoaderView::~ZQLoaderView() = default;

QSize ZQLoaderView::naturalImageSize()
{
    const QImage image = qm::ui::imageNamed("icon_loading_02");
    // The fallback keeps the image view at a usable size when the icon can't be loaded, in which
    // case it draws an arc.
    return image.isNull() ? QSize(32, 32) : image.size();
}

ZQLoaderView *ZQLoaderView::firstLoader(QWidget *view)
{
    if (!view)
        return nullptr;
    // Looks at direct children only, and skips an overlay whose removal is already queued.
    for (QObject *child : view->children())
        if (auto *loader = qobject_cast<ZQLoaderView *>(child); loader && !loader->m_leaving)
            return loader;
    return nullptr;
}

// The index counts child widgets only. With a layout, a label and then the loader as children it
// is 1. An overlay that is leaving still takes up a position, and the index is left untouched when
// the result is false.
bool ZQLoaderView::isLoaderViewPresentedOnView(QWidget *view, int *index)
{
    if (!view)
        return false;
    int i = 0;
    for (QObject *child : view->children()) {
        if (!child->isWidgetType())
            continue;
        if (auto *loader = qobject_cast<ZQLoaderView *>(child); loader && !loader->m_leaving) {
            if (index)
                *index = i;
            return true;
        }
        ++i;
    }
    return false;
}

ZQLoaderView *ZQLoaderView::presentLoaderOnView(QWidget *view)
{
    auto *loader = new ZQLoaderView;
    loader->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.7));
    qm::ui::fill(view, loader);
    loader->raise();
    return loader;
}

QWidget *ZQLoaderView::loadingImageViewWithSize(QSize size)
{
    return new ZQLoadingImageView(size);
}

// Common path of the show overloads. If the view already has an overlay, the size, offset and
// frame are ignored, and only the watchdog and, depending on the mode, the fail block change. A
// null view gives a null result.
ZQLoaderView *ZQLoaderView::showCore(QWidget *view, QSize size, double timeInterval, FailMode mode,
                                     FailBlock failBlock, const QPoint *offset, const QRect *frame)
{
    if (!view)
        return nullptr;
    ZQLoaderView *loader = firstLoader(view);
    if (!loader) {
        QWidget *image = loadingImageViewWithSize(size);
        if (frame) {
            loader = new ZQLoaderView(view);
            loader->setBackgroundColor(Qt::transparent);
            loader->setGeometry(*frame);
            // A child added to a parent that is already visible stays hidden until it is shown.
            loader->show();
        } else {
            loader = presentLoaderOnView(view);
        }
        if (offset) {
            image->setParent(loader);
            // The offset's y counts up from the bottom edge.
            image->move(offset->x(), loader->height() - offset->y() - size.height());
            image->show();
        } else {
            qm::ui::centre(loader, image);
        }
    }
    ZQLoaderViewController::monitorView(loader, timeInterval);
    // Clear drops a block left by an earlier show on a reused overlay; Keep leaves that block in
    // place.
    if (mode == FailMode::Set)
        loader->setFailBlock(std::move(failBlock));
    else if (mode == FailMode::Clear)
        loader->setFailBlock({});
    return loader;
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view)
{
    ZQLoaderView *loader = showCore(view, naturalImageSize(), ZQLoaderViewController::kDefaultRequestTimeout,
                                    FailMode::Clear, {});
    // Of the show overloads, only this one posts the show notification.
    qm::NotificationCenter::defaultCenter().post(kZQLoaderShowNotification);
    return loader;
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, FailBlock failBlock)
{
    return showCore(view, naturalImageSize(), ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Set,
                    std::move(failBlock));
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, double timeInterval)
{
    return showCore(view, naturalImageSize(), timeInterval, FailMode::Clear, {});
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, double timeInterval, FailBlock failBlock)
{
    return showCore(view, naturalImageSize(), timeInterval, FailMode::Set, std::move(failBlock));
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QSize size)
{
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Clear, {});
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QSize size, FailBlock failBlock)
{
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Set, std::move(failBlock));
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QSize size, double timeInterval, FailBlock failBlock)
{
    return showCore(view, size, timeInterval, FailMode::Set, std::move(failBlock));
}

ZQLoaderView *ZQLoaderView::showLoaderOnViewColor(const QColor &color, QWidget *view, QSize size)
{
    ZQLoaderView *loader = showLoaderOnView(view, size);
    // The loader is null when the view is null.
    if (loader)
        loader->setBackgroundColor(color);
    return loader;
}

ZQLoaderView *ZQLoaderView::showLoaderOnViewColor(const QColor &color, QWidget *view, QSize size,
                                                  FailBlock failBlock)
{
    ZQLoaderView *loader = showLoaderOnView(view, size, std::move(failBlock));
    if (loader)
        loader->setBackgroundColor(color);
    return loader;
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QSize size, QPoint loaderLeftOffset)
{
    // Keep: an overlay already on the view retains its fail block, and a new one starts without
    // any.
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Keep, {},
                    &loaderLeftOffset);
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QSize size, QPoint loaderLeftOffset,
                                             FailBlock failBlock)
{
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Set,
                    std::move(failBlock), &loaderLeftOffset);
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QRect frame, QSize size, QPoint loaderLeftOffset)
{
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Clear, {},
                    &loaderLeftOffset, &frame);
}

ZQLoaderView *ZQLoaderView::showLoaderOnView(QWidget *view, QRect frame, QSize size, QPoint loaderLeftOffset,
                                             FailBlock failBlock)
{
    return showCore(view, size, ZQLoaderViewController::kDefaultRequestTimeout, FailMode::Set,
                    std::move(failBlock), &loaderLeftOffset, &frame);
}

// Removal has two steps. The mark is set at once, so lookups no longer find the overlay, while
// hiding and deleting wait for the main queue.
void ZQLoaderView::removeLoaderFromView(QWidget *view)
{
    if (ZQLoaderView *loader = firstLoader(view)) {
        loader->m_leaving = true;
        // The overlay may be destroyed, for example together with its parent, before the queued
        // block runs.
        QPointer<ZQLoaderView> guarded(loader);
        qm::mainQueue().async([guarded] {
            if (!guarded)
                return;
            guarded->hide();
            guarded->setParent(nullptr);
            // Without this the pending timer block would still be armed after the removal.
            if (auto controller = guarded->controller())
                controller->stopListeningNetwork();
            guarded->deleteLater();
        });
    }
    // Posted even when the view had no overlay, and without waiting for the queued block.
    qm::NotificationCenter::defaultCenter().post(kZQLoaderRemoveNotification);
}

// ---- turning image

ZQLoadingImageView::ZQLoadingImageView(QSize size, QWidget *parent)
    : QWidget(parent), m_image(qm::ui::imageNamed("icon_loading_02", size))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name must match the Q_PROPERTY, since the animation drives setRotation through it.
    m_animation = new QPropertyAnimation(this, "rotation", this);
    m_animation->setObjectName(ZQLoaderView::rotatingAnimationKey());
    m_animation->setStartValue(0.0);
    // A full turn ends at the angle where it began, so the endless loop shows no jump.
    m_animation->setEndValue(-2 * M_PI);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->start();
}

void ZQLoadingImageView::setRotation(qreal radians)
{
    m_rotation = radians;
    update();
}

void ZQLoadingImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre, so that the rotation turns about it; both drawings below are
    // placed around (0, 0).
    painter.translate(width() / 2.0, height() / 2.0);
    // Qt turns clockwise for positive angles; the stored angle turns clockwise when negative.
    painter.rotate(-m_rotation * 180 / M_PI);
    if (m_image.isNull()) {
        painter.setPen(QPen(Qt::white, 2));
        // Qt measures arcs in sixteenths of a degree, so this is three quarters of a circle, and
        // the gap makes the turning visible. The inset of 2 keeps the 2 wide pen inside the
        // widget.
        painter.drawArc(QRectF(-width() / 2.0 + 2, -height() / 2.0 + 2, width() - 4, height() - 4), 0, 270 * 16);
    } else {
        painter.drawImage(QPointF(-m_image.width() / 2.0, -m_image.height() / 2.0), m_image);
    }
}
