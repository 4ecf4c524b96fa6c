#pragma once
// Where a window that nobody placed opens: without this the window system puts it where it likes,
// and without a window manager that is the screen's top-left corner. One application event filter
// centres every such window when it is first shown:
// - a window with a parent (a sheet, a dialog) over its parent's window;
// - any other window over the application's main window while that is shown, else on the screen;
// always kept on the screen's available area. A window placed by move() or setGeometry() before it
// is shown (the main window, the splash, pop-overs) keeps its place; so does one shown before,
// which the user may have moved. Pop-ups, tool windows, tool tips and splash screens are left alone.
//
//   qm::ui::WindowPlacement::install(mainWindow);

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace qm::ui {

class WindowPlacement : public QObject
{
    Q_OBJECT
public:
    // Installs the filter once and makes `mainWindow` the window free windows open over
    // (nullptr keeps the one set before).
    static void install(QWidget *mainWindow = nullptr);
    static bool isInstalled();
    static QWidget *mainWindow();

    // The frame `window` opens at: centred on `over` (or on `screenArea` when `over` is empty),
    // then moved inside `screenArea`.
    static QRect centredFrame(QSize window, const QRect &over, const QRect &screenArea);
    // Places `window` now as the filter would at its first show.
    static void place(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    QPointer<QWidget> m_mainWindow;
};

} // namespace qm::ui
