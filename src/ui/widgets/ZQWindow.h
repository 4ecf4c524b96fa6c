#pragma once
// The application's window classes. ZQWindow is a frameless top-level widget with our own title
// bar (ZQTitleBar: height, colours, centred window buttons, views placed at an x position) over a
// content view; interface files fill the content view (ui.setupUi(window->contentView())).

#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QPushButton;

// Told about every left or right mouse-down in the window, before the click is delivered.
class ZQMainWindowDelegate
{
public:
    virtual ~ZQMainWindowDelegate() = default;
    virtual void hideMorePopup() {}
};

class ZQTitleBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum Kind { Close, Minimize, Zoom };
    ZQTitleBarButton(Kind kind, QWidget *parent);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

class ZQTitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStandardHeight = 22;

    explicit ZQTitleBar(QWidget *parent);

    QColor titleBarColor() const { return m_color; }
    void setTitleBarColor(const QColor &color);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    bool centersWindowButtons() const { return m_centerButtons; }
    void setCentersWindowButtons(bool center);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // A window whose content shows its own heading keeps its title for the window manager only.
    void setDrawsTitle(bool draws);
    bool drawsTitle() const { return m_drawsTitle; }

    ZQTitleBarButton *button(ZQTitleBarButton::Kind kind) const { return m_buttons[kind]; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void placeButtons();

    QColor m_color;
    QColor m_titleColor;
    bool m_centerButtons = false;
    QString m_title;
    bool m_drawsTitle = true;
    std::optional<QPoint> m_pressedAt;
    ZQTitleBarButton *m_buttons[3];
};

class ZQWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ZQWindow(QWidget *parent = nullptr);
    ~ZQWindow() override;

    // Application window: 35-point black title bar, centred buttons, black background; the modal
    // run ends when this window closes.
    void customize();
    // Pop-up window: 35-point light grey title bar, black title, white background; its modal run
    // ends when it closes.
    void customizePopUp();

    // Runs the application's modal loop for this window; gives the code it was stopped with.
    int runModal();
    void windowWillClose();

    // Escape ends the current sheet through the sheet manager, or with none closes the window
    // (unless it is told not to, as the main window is); Return and Enter click the default
    // button; every other key is swallowed.
    void keyDown(QKeyEvent *event);
    void setClosesOnEscape(bool closes) { m_closesOnEscape = closes; }
    bool closesOnEscape() const { return m_closesOnEscape; }
    // The shown default push button of the window, if one is marked.
    QPushButton *defaultButton() const;

    // Puts the view over the title bar at `x`; it keeps its distance to the right edge when x is
    // more than half the window width, else to the left edge.
    void addViewToTitleBar(QWidget *view, int x);
    int heightOfTitleBar() const;

    double animationResizeTime(const QRect &newFrame) const { return 1.0; }
    // Moves and resizes the window, over animationResizeTime() when `animate`.
    void setFrame(const QRect &frame, bool animate);

    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }

    ZQMainWindowDelegate *morePopupDelegate() const { return m_morePopupDelegate; }
    // Not owned; whoever sets it clears it before it goes.
    void setMorePopupDelegate(ZQMainWindowDelegate *delegate) { m_morePopupDelegate = delegate; }

    ZQTitleBar *titleBar() const { return m_titleBar; }
    void setTitleBarHeight(int height);
    int titleBarHeight() const { return m_titleBarHeight; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    QWidget *contentView() const { return m_contentView; }
    // Replaces the content view (the old one is deleted).
    void setContentView(QWidget *view);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutFrame();
    void observeWillClose(const void *object);

    ZQTitleBar *m_titleBar;
    QPointer<QWidget> m_contentView;
    int m_titleBarHeight = ZQTitleBar::kStandardHeight;
    QColor m_backgroundColor;
    ZQMainWindowDelegate *m_morePopupDelegate = nullptr;
    qm::ObserverToken m_willCloseToken;
    // The last press handed to the delegate; a press that propagates to parent widgets is the same one.
    quint64 m_lastPressTimestamp = 0;
    QPointF m_lastPressPosition;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    bool m_closesOnEscape = true;
};

// A window without a title bar that can still become the key and the main window.
class ZQWindowWithoutTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit ZQWindowWithoutTitleBar(QWidget *parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
};
