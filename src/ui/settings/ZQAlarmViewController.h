#pragma once
// The alarm list (Clock > Alarm): every speaker's alarms, one row each with its speaker, time
// ("7:05 AM"), week days and switch. The user switches alarms, ticks them and deletes them after a
// confirmation, adds a new alarm and opens one in the editor (made by class name from the shell's
// table). Each opening reads every speaker ("UICGetAlarmInfo"); the shell drops the list when its
// window closes.
//
// Rows are references to the speakers' own records (ZQAlarmRows), rebuilt from that snapshot on
// every change and read back by row number with a range check. A switch changes a record only by
// its speaker's answer: the row shows the request until then, and a refusal puts it back.
// Main thread only.

#include "ui/settings/ZQAlarmRows.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/ZQCustomButton.h"

#include <QColor>
#include <QToolButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;
class ZQCustomSlider;
class ZQDayAlarmButton;
class ZQMiniPopupController;
class ZQWindow;

// One alarm of the list: tick box, time, speaker, the seven days from Saturday along the buttons'
// chain, and the switch between its off and on labels.
class ZQAlarmTableCellView : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kCellIdentifier[] = "kCellIdentifier";
    static constexpr int kHeight = 80;
    explicit ZQAlarmTableCellView(QWidget *parent = nullptr);

    // The grey of a switched-off alarm's texts (196/255).
    static QColor offColor();
    // "Settings_ic_week_<day>" + "" / "_selected" for an alarm that is on, "_off" / "_selected_off"
    // for one that is off (the day's images when it is not set and when it is set).
    static QString dayImageName(const QString &day, bool daySet, bool alarmOn);

    QAbstractButton *selectButton() const { return m_selectButton; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *speakerLabel() const { return m_speakerLabel; }
    QLabel *offLabel() const { return m_offLabel; }
    QLabel *onLabel() const { return m_onLabel; }
    ZQCustomSlider *onOffSwitch() const { return m_switch; }
    ZQDayAlarmButton *saturday() const { return m_saturday; }
    // The day buttons along the chain from Saturday.
    QList<ZQDayAlarmButton *> dayButtons() const;

    // `on` is what the switch shows (a request may be out); `ticked` the tick box.
    void showAlarm(const ZQAlarm &alarm, bool on, bool ticked);

signals:
    // A click on the row outside its controls.
    void clicked();
    void tickClicked();
    void switchClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_selectButton;
    QLabel *m_timeLabel;
    QLabel *m_speakerLabel;
    QLabel *m_offLabel;
    QLabel *m_onLabel;
    ZQCustomSlider *m_switch;
    ZQDayAlarmButton *m_saturday = nullptr;
};

class ZQAlarmViewController : public ZQShellComponent, public ZQEditAlarmViewControllerDelegate
{
    Q_OBJECT
public:
    // The editor comes from `classes` (the process's table when null).
    explicit ZQAlarmViewController(const ZQShellClassRegistry *classes = nullptr, QObject *parent = nullptr);
    ~ZQAlarmViewController() override;

    ZQWindow *window() const { return m_window; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QLabel *noAlarmsText() const { return m_noAlarmsText; }
    ZQAlarmTableCellView *cellView(int row) const;
    const ZQAlarmRows &alarms() const { return m_rows; }
    ZQShellComponent *editAlarmViewController() const { return m_editAlarmViewController.get(); }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    QPushButton *popupOkButton() const { return m_okButton; }
    QPushButton *popupCancelButton() const { return m_cancelButton; }

    // ---- actions of the window and its rows
    void addAlarmWindow();
    void alarmOnOff(int row);
    void selectAlarm(int row);
    // Asks before the ticked alarms go.
    void deleteAlarm();
    void closeWindow();
    void popupOk();
    void popupCancel();
    // A click on a row: the editor for its alarm.
    void editSelectedAlarm(int row);

    // The editor's call before an edited alarm is written: its old version goes.
    void updateAlarm(const std::shared_ptr<ZQAlarm> &alarm) override;

    void getAlarmListForSpeakers();
    void reloadTable();

private:
    void windowDidLoad();
    void rowsChanged();
    void openEditor(const char *titleKey, const std::shared_ptr<ZQAlarm> &alarm);
    void windowWillClose(QWidget *window);
    void dropEditor();
    void dropPopup();
    void deleteTickedAlarms();

    const ZQShellClassRegistry *m_classes;
    QPointer<ZQWindow> m_window;
    QListWidget *m_tableView = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLabel *m_noAlarmsText = nullptr;
    // The confirmation's two areas, moved into the pop-up while it shows.
    QPointer<QWidget> m_messageView;
    QPointer<QWidget> m_buttonView;
    QLabel *m_messageText = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    ZQCustomButton m_buttonStyler;

    ZQAlarmRows m_rows;
    std::unique_ptr<ZQAlarmRowsFeed> m_feed;
    std::unique_ptr<ZQShellComponent> m_editAlarmViewController;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    qm::ObserverToken m_windowCloseToken;
};
