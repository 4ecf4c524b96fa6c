#pragma once
// The all-speakers sleep timer: a modal window listing every speaker of the manager with its
// timer state ("10 min", "Off"), and a pop-over beside a clicked row to start, pause or turn off
// that speaker's timer. The speaker counts down; the list shows its last answer and redraws on
// the timer answers and list changes. The pop-over is filled when it opens; minutes run 1..90,
// the time left rounded down.
//
// Rows are drawn from a snapshot of the list taken at each reload; a click is checked against it.
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ZQCommonButton;
class ZQCustomSlider;
class ZQSpeaker;
class ZQWindow;

namespace qm::ui {
class ArrowlessPopover;
}

// One row: the speaker's icon and name, and its timer state.
class ZQSpeakerSleepTimerCellView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    explicit ZQSpeakerSleepTimerCellView(QWidget *parent = nullptr);

    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) { m_speaker = speaker; }
    QLabel *imageView() const { return m_imageView; }
    QLabel *textField() const { return m_textField; }
    QLabel *speakerSleepTimerStatusLabel() const { return m_speakerSleepTimerStatusLabel; }
    void setBackgroundImage(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::weak_ptr<ZQSpeaker> m_speaker;
    QLabel *m_imageView;
    QLabel *m_textField;
    QLabel *m_speakerSleepTimerStatusLabel;
    QImage m_background;
};

// The pop-over's controls for one speaker.
class ZQSpeakerSleepTimerContentViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinutesMaximum = 90;
    explicit ZQSpeakerSleepTimerContentViewController(QObject *parent = nullptr);
    ~ZQSpeakerSleepTimerContentViewController() override;

    QWidget *view() const { return m_view; }
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    void setSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) { m_speaker = speaker; }
    qm::ui::ArrowlessPopover *popoverController() const { return m_popoverController; }
    void setPopoverController(qm::ui::ArrowlessPopover *popover) { m_popoverController = popover; }
    ZQCustomSlider *slider() const { return m_slider; }
    QLabel *offLabel() const { return m_offLabel; }
    QLabel *onLabel() const { return m_onLabel; }
    QWidget *onOffView() const { return m_onOffView; }
    QLineEdit *speakerSleepTimerLabel() const { return m_speakerSleepTimerLabel; }
    ZQCommonButton *buttonStart() const { return m_buttonStart; }
    QLabel *minLabel() const { return m_minLabel; }
    QPushButton *upButton() const { return m_upButton; }
    QPushButton *downButton() const { return m_downButton; }

    // The field's minutes, clamped to 1..90.
    int minutes() const;
    void increaseSleepTimer();
    void descreaseSleepTimer();
    void commitSleepTime(int minutes);
    void changeSleepTimer();
    void setSwitchState(bool on);
    void switchClick();
    void setSubViewsEnabled(bool on);

private:
    void closePopover();

    QPointer<QWidget> m_view;
    std::weak_ptr<ZQSpeaker> m_speaker;
    QPointer<qm::ui::ArrowlessPopover> m_popoverController;
    ZQCustomSlider *m_slider = nullptr;
    QLabel *m_offLabel = nullptr;
    QLabel *m_onLabel = nullptr;
    QWidget *m_onOffView = nullptr;
    QLineEdit *m_speakerSleepTimerLabel = nullptr;
    ZQCommonButton *m_buttonStart = nullptr;
    QLabel *m_minLabel = nullptr;
    QPushButton *m_upButton = nullptr;
    QPushButton *m_downButton = nullptr;
};

// The list of the window.
class ZQSpeakerSleepTimerViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr char kCellIdentifier[] = "kSpeakerSleepTimerCellViewIdentificator";
    explicit ZQSpeakerSleepTimerViewController(QObject *parent = nullptr);
    ~ZQSpeakerSleepTimerViewController() override;

    // What a row's status shows for a timer state; null to leave the label as it is.
    static QString statusText(const QString &option, double seconds);
    // The pop-over's minutes for a timer state: "15" when off, else the whole minutes left.
    static QString popoverMinutesText(const QString &option, double seconds);

    QWidget *view() const { return m_view; }
    QListWidget *tableView() const { return m_tableView; }
    qm::ui::ArrowlessPopover *popover() const { return m_popover; }
    ZQSpeakerSleepTimerContentViewController *contentViewController() const { return m_contentViewController.get(); }
    QList<std::shared_ptr<ZQSpeaker>> speakers() const { return m_speakers; }
    ZQSpeakerSleepTimerCellView *cellView(int row) const;

    void getSleepTimerStatus();
    void speakerListDidChange();
    void reloadData();
    // The row's pop-over; -1 only deselects.
    void selectRow(int row);

private:
    QPointer<QWidget> m_view;
    QListWidget *m_tableView = nullptr;
    std::unique_ptr<ZQSpeakerSleepTimerContentViewController> m_contentViewController;
    QPointer<qm::ui::ArrowlessPopover> m_popover;
    QList<std::shared_ptr<ZQSpeaker>> m_speakers;
    std::vector<qm::ObserverToken> m_tokens;
    bool m_reloadQueued = false;
};

class ZQSpeakerSleepTimerWindowController : public ZQShellComponent, public ZQSelfShowingWindowRole
{
    Q_OBJECT
public:
    explicit ZQSpeakerSleepTimerWindowController(QObject *parent = nullptr);
    ~ZQSpeakerSleepTimerWindowController() override;

    ZQWindow *window() const { return m_window; }
    ZQWindow *customizedWindow() const { return m_window; }
    ZQSpeakerSleepTimerViewController *speakerSleepTimerViewController() const { return m_speakerSleepTimerViewController.get(); }

    // Builds the list into the window and runs the window modally until it closes.
    void showSleepWindow();
    void showWindow() override { showSleepWindow(); }
    // The list in the window, without the modal run (showSleepWindow's first step).
    void loadSleepWindow();

private:
    void windowDidLoad();

    QPointer<ZQWindow> m_window;
    std::unique_ptr<ZQSpeakerSleepTimerViewController> m_speakerSleepTimerViewController;
};
