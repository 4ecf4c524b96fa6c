#pragma once
// The clock window (Clock > Clock, titled so): every speaker's alarms in a plain table on the
// dark look of the other alarm windows, each row with its speaker, time, the seven days (blue
// when set, grey when not), a tick box and a switch. Ticked alarms are deleted at once with the
// delete button; Add Alarm opens the alarm editor for a new alarm (so an empty clock is not a dead
// end). The table is the root of the window's navigation stack. Each opening makes a new window,
// which reads every speaker; rows follow the alarm answers as in the alarm list
// (ZQAlarmRowsFeed). Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/settings/ZQAlarmRows.h"
#include "ui/platform/NavigationStack.h"
#include "ui/shell/ZQShellComponents.h"

#include <QColor>
#include <QPointer>

#include <memory>

class QListWidget;
class QPushButton;
class ZQAlarmCellView;
class ZQWindow;


class ZQClockWindowController;
class QLabel;

// The window's table.
class ZQTableViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr char kCellIdentifier[] = "kCellIdentifier";
    static constexpr int kRowHeight = 44;
    explicit ZQTableViewController(QObject *parent = nullptr);
    ~ZQTableViewController() override;

    // The blue of a set day.
    static QColor dayColor(bool set);

    QWidget *view() const { return m_view; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *addButton() const { return m_addButton; }
    // Says so over the table while no speaker has an alarm.
    QLabel *noAlarmsText() const { return m_noAlarmsText; }
    ZQAlarmCellView *cellView(int row) const;
    ZQClockWindowController *mainWindowController() const { return m_mainWindowController; }
    void setMainWindowController(ZQClockWindowController *controller) { m_mainWindowController = controller; }
    qm::ui::NavigationStack *navigationController() const { return m_navigationController; }
    void setNavigationController(qm::ui::NavigationStack *stack) { m_navigationController = stack; }

    void alarmOnOff(int row);
    void selectAlarm(int row);
    // Deletes the ticked alarms without asking.
    void deleteAlarm();
    void reloadTable();

private:
    ZQAlarmRows *rows() const;

    QPointer<QWidget> m_view;
    QListWidget *m_tableView = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QLabel *m_noAlarmsText = nullptr;
    QPointer<ZQClockWindowController> m_mainWindowController;
    QPointer<qm::ui::NavigationStack> m_navigationController;
};

class ZQClockWindowController : public ZQShellComponent, public ZQSelfShowingWindowRole
{
    Q_OBJECT
public:
    // `classes`: where the alarm editor comes from (the process's table when null).
    explicit ZQClockWindowController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQClockWindowController() override;

    ZQWindow *window() const { return m_window; }
    ZQAlarmRows &alarms() { return m_rows; }
    ZQTableViewController *tableViewController() const { return m_tableViewController.get(); }
    qm::ui::NavigationStack *navigationController() const { return m_navigationController; }

    // Runs the window modally until it closes.
    void showClockWindow();
    void showWindow() override { showClockWindow(); }
    void getAlarmListForSpeakers();
    // Opens the alarm editor for a new alarm (one at a time); Add Alarm's action.
    void addAlarmWindow();
    ZQShellComponent *editAlarmViewController() const { return m_editAlarmViewController.get(); }

private:
    void windowDidLoad();
    void windowWillClose(QWidget *window);

    const ZQShellClassRegistry *m_classes;
    QPointer<ZQWindow> m_window;
    std::unique_ptr<ZQShellComponent> m_editAlarmViewController;
    qm::ObserverToken m_windowCloseToken;
    ZQAlarmRows m_rows;
    std::unique_ptr<ZQAlarmRowsFeed> m_feed;
    std::unique_ptr<ZQTableViewController> m_tableViewController;
    QPointer<qm::ui::NavigationStack> m_navigationController;
};
