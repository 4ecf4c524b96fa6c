#pragma once
// The busy overlay that covers a view while a request is outstanding, and its watchdog, which
// takes the overlay away when no answer comes in time, the network goes or no speakers are found.
// Main thread only; the watchdog's time-out runs on the dispatch clock.

#include "ui/widgets/ZQCustomColorView.h"

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <QPointer>

#include <functional>
#include <memory>

class QPropertyAnimation;

// Posted (no object) when the reachability of the networks may have changed.
inline constexpr const char *kQMNetworkReachabilityChangedNotification = qm::kNetworkReachabilityChangedNotification;

class ZQLoaderView;

class ZQLoaderViewController : public std::enable_shared_from_this<ZQLoaderViewController>
{
public:
    static constexpr double kDefaultRequestTimeout = 45;

    explicit ZQLoaderViewController(ZQLoaderView *view);
    // Ending posts kZQLoaderRemoveNotification.
    ~ZQLoaderViewController();

    static void monitorView(ZQLoaderView *view, double timeInterval = kDefaultRequestTimeout);
    void monitorEvents(double timeInterval);
    void stopListeningNetwork();

    void didChangeNetworkState();
    void onNoSpeakersFound();
    void speakerDoesntRespond();

    // Whether any network is reachable; tests replace it. Empty restores the real check.
    static void setReachabilityCheck(std::function<bool()> check);

private:
    // Network reachability, then the no-speakers notification too.
    void startListeningNetwork();
    void subscribeNotifications();
    void unsubscribeNotifications();

    QPointer<ZQLoaderView> m_view;
    bool m_timerArmed = false;
    qm::ObserverToken m_networkObserver;
    qm::ObserverToken m_noSpeakersObserver;
};

class ZQLoaderView : public ZQUserInteractionDisabledView
{
    Q_OBJECT
public:
    using FailBlock = std::function<void()>;

    explicit ZQLoaderView(QWidget *parent = nullptr);
    ~ZQLoaderView() override;

    static ZQLoaderView *showLoaderOnView(QWidget *view);
    static ZQLoaderView *showLoaderOnView(QWidget *view, FailBlock failBlock);
    static ZQLoaderView *showLoaderOnView(QWidget *view, double timeInterval);
    static ZQLoaderView *showLoaderOnView(QWidget *view, double timeInterval, FailBlock failBlock);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QSize size);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QSize size, FailBlock failBlock);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QSize size, double timeInterval, FailBlock failBlock);
    static ZQLoaderView *showLoaderOnViewColor(const QColor &color, QWidget *view, QSize size);
    static ZQLoaderView *showLoaderOnViewColor(const QColor &color, QWidget *view, QSize size, FailBlock failBlock);
    // The offset is the image's distance from the overlay's left edge and above its bottom edge.
    static ZQLoaderView *showLoaderOnView(QWidget *view, QSize size, QPoint loaderLeftOffset);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QSize size, QPoint loaderLeftOffset, FailBlock failBlock);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QRect frame, QSize size, QPoint loaderLeftOffset);
    static ZQLoaderView *showLoaderOnView(QWidget *view, QRect frame, QSize size, QPoint loaderLeftOffset,
                                          FailBlock failBlock);

    // The standard dark overlay over the whole view, without image or watchdog.
    static ZQLoaderView *presentLoaderOnView(QWidget *view);
    static QWidget *loadingImageViewWithSize(QSize size);
    static bool isLoaderViewPresentedOnView(QWidget *view, int *index = nullptr);
    static void removeLoaderFromView(QWidget *view);
    static QString rotatingAnimationKey() { return QStringLiteral("rotatingAnimation"); }
    static QSize naturalImageSize();

    std::shared_ptr<ZQLoaderViewController> controller() const { return m_controller; }
    void setController(std::shared_ptr<ZQLoaderViewController> controller) { m_controller = std::move(controller); }
    FailBlock failBlock() const { return m_failBlock; }
    void setFailBlock(FailBlock block) { m_failBlock = std::move(block); }

private:
    enum class FailMode { Clear, Keep, Set };
    static ZQLoaderView *firstLoader(QWidget *view);
    static ZQLoaderView *showCore(QWidget *view, QSize size, double timeInterval, FailMode mode, FailBlock failBlock,
                                  const QPoint *offset = nullptr, const QRect *frame = nullptr);

    std::shared_ptr<ZQLoaderViewController> m_controller;
    FailBlock m_failBlock;
    // Set when a removal is on its way: a new show on the view makes a fresh loader instead of
    // reusing this one, which the pending removal would take away.
    bool m_leaving = false;
};

// The turning loading image: one full turn clockwise per second while shown.
class ZQLoadingImageView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
public:
    explicit ZQLoadingImageView(QSize size, QWidget *parent = nullptr);
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal radians);
    QPropertyAnimation *rotatingAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    qreal m_rotation = 0;
    QPropertyAnimation *m_animation = nullptr;
};
