#pragma once
// Small views, windows and utilities of the media-server settings module: a table that draws
// alternating row images and never takes the keyboard focus, a background view, a window that can
// become key and main, the splash and licence windows, geometry and enabling helpers on every
// view, and two logging utilities. Main thread only (the logging utilities excepted).

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include "ui/platform/ModalRunner.h"

#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class ZQMiniPopupController;

class QJNoResponderTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QJNoResponderTableView(QWidget *parent = nullptr);

    QList<QImage> customAlternatingBackgroundImages() const { return m_images; }
    // Does not redraw: the images are used at the next drawing.
    void setCustomAlternatingBackgroundImages(const QList<QImage> &images) { m_images = images; }

    // The bands drawn behind the rows of `clip` (viewport coordinates): row, top and height of
    // each, continued below the last row at the default row height.
    struct Band
    {
        int row;
        int y;
        int height;
    };
    QList<Band> bandsForRect(const QRect &clip) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QList<QImage> m_images;
};

class QJBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit QJBackgroundView(QWidget *parent = nullptr);

    QColor qjBackgroundColor() const { return m_color; }
    // Marks the view for redisplay; the view itself draws nothing.
    void setQjBackgroundColor(const QColor &color);
    // Stored for the window that holds the view.
    bool shouldDragWinodw() const { return m_shouldDrag; }
    void setShouldDragWinodw(bool drag) { m_shouldDrag = drag; }

private:
    QColor m_color;
    bool m_shouldDrag = true;
};

// A window that can become the key and the main window.
class QJKeyWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QJKeyWindow(QWidget *parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
};

class QJSplashScreenWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFadeOutMs = 3000;
    // `done` runs when the fade-out has ended and the window is closed (the settings window).
    explicit QJSplashScreenWindowController(std::function<void()> done, QObject *parent = nullptr);
    ~QJSplashScreenWindowController() override;

    QJKeyWindow *window() const { return m_window; }
    // Fades the window out over 3 s (ease-in), then closes it and runs `done`.
    void startAnimation();
    bool isAnimating() const;

private:
    void animationDidEnd();

    QPointer<QJKeyWindow> m_window;
    QPropertyAnimation *m_animation = nullptr;
    std::function<void()> m_done;
};

// The open-source licences window: the licences document of the resources on white, under the
// localised title "HTS_SID_OPEN_SOURCE_LICENSES".
class QJOpenSourceController : public QObject
{
    Q_OBJECT
public:
    explicit QJOpenSourceController(QObject *parent = nullptr);
    ~QJOpenSourceController() override;
    QJKeyWindow *window() const { return m_window; }
    // The view that shows the document ("pdfView"); a label naming the file where Qt has no PDF
    // module.
    QWidget *documentView() const { return m_documentView; }
    // Number of pages of the loaded document; 0 when it could not be read.
    int documentPageCount() const;
    void showWindow();

private:
    QPointer<QJKeyWindow> m_window;
    QPointer<QWidget> m_documentView;
};

// Geometry, colour and enabling helpers on any view.
namespace JQCommon {
// The view's child named "colorLayer"; when there is none a new one without a parent (the caller
// attaches it with setBackgroundColorWith or deletes it).
QWidget *colorLayer(QWidget *view);
// Fills the view with the colour (components 0…1) through its colour layer.
void setBackgroundColorWith(QWidget *view, qreal red, qreal green, qreal blue, qreal alpha);
// Every child view leaves the view, last first; they stay with whoever owns them (hidden, no
// parent), as a removed subview does.
void removeAllSubview(QWidget *view);
void deepDisableSubViews(QWidget *view);
void deepEnableSubViews(QWidget *view);
// Each control below the view takes the state, containers are gone through, and each redraws.
void setSubViewsEnabled(QWidget *view, bool enabled);

QPoint origin(const QWidget *view);
QSize size(const QWidget *view);
void setOrigin(QWidget *view, const QPoint &origin);
void setSize(QWidget *view, const QSize &size);
void setOriginX(QWidget *view, int x);
void setOriginY(QWidget *view, int y);
void setWidth(QWidget *view, int width);
void setHeight(QWidget *view, int height);
// (x + width, y + height) of the frame.
QPoint bottomRightPoint(const QWidget *view);
// Moves the frame so that its bottom-right corner is at the point, keeping the size.
void setBottomRightPoint(QWidget *view, const QPoint &point);

} // namespace JQCommon

// Writes the formatted line to the system log when `flag` is non-zero.
void QJGroupLog(int flag, const char *format, ...) __attribute__((format(printf, 2, 3)));

class QJHelper
{
public:
    // Appends standard error to `name` in the application's log folder (made 0700 when missing),
    // the file created readable by its owner only. A name that is empty, "." or "..", or holds a
    // "/", is refused; false then and when the file cannot be opened.
    static bool redirectNSLogToDocumentsWithName(const QString &name);
    // The same into `directory` onto the descriptor `fd` (tests).
    static bool redirectNSLogToDirectory(const QString &directory, const QString &name, int fd);
    // The shell's log folder: the application's folder under $XDG_STATE_HOME.
    static QString logDirectory();
};
