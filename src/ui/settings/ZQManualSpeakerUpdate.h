#pragma once
// The manual firmware upgrade of all speakers, opened right after the software-update page asked
// every speaker to "start" (each speaker fetches its own firmware).
//
// Checking: a bar that fills by 0.0101 every 0.9 s; it ends at the 100th tick, or as soon as
// every speaker listed when it began has answered the start (accepted or refused), each counted
// once, by address. Then the list: a row per speaker of the list taken then, each in one state:
//   failed     its start was refused or it reported an upgrade error ("COM_UPDATE_FAILED");
//   complete   it reported 100 (counted once; its progress text becomes "101");
//   updating   it needs an upgrade: its percentage, "HTS_SID_INITIALIZING_DOT";
//   no update  "COM_SID_CURRENT_LASTEST_VERSION".
// The status above the list reads "COM_SID_UPDATING_MSG" with Cancel while any speaker upgrades,
// the update-complete text with OK once the last has finished (every speaker's upgrade flag is
// then cleared). Progress and completion are worked out as the answers arrive; the rows only
// show them.
//
// Pop-ups (one at a time, each ending the window): no update (nothing to install and nothing
// failed), failure (an upgrade error event), stopped (Cancel, which first sends "stop" to every
// speaker that still needs an upgrade). Their OK closes the window and, 0.5 s later, has the
// delegate show the software-update page again.
//
// Main thread only. Timer and delays run on the platform clock.

#include "platform/NotificationCenter.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQShellComponents.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QWTCustomProgressIndicator;
class ZQCommonButton;
class ZQMiniPopupController;
class ZQSpeaker;
class ZQSpeakerUpdateListCellView;
class ZQWindow;

namespace qm {
class DispatchTimer;
}

class ZQManualSpeakerUpdate : public ZQShellComponent, public ZQManualSpeakerUpdateRole
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTickInterval{900};
    static constexpr double kTickStep = 0.0101;
    static constexpr int kLastTick = 100;
    static constexpr std::chrono::milliseconds kReopenDelay{500};
    static constexpr int kRowHeight = 98;
    static constexpr int kBarHeight = 10;
    static constexpr int kBarTickHeight = 30;
    // The busy overlay's origin in the main view, from its bottom-left corner.
    static constexpr int kLoaderX = 330;
    static constexpr int kLoaderYFromBottom = 262;
    static constexpr int kMainViewWidth = 600;
    static constexpr int kMainViewHeight = 440;
    static QColor barColor();
    static QColor barTrackColor();

    enum class Phase { Idle, Checking, Upgrading, Done, Stopped };

    explicit ZQManualSpeakerUpdate(QObject *parent = nullptr);
    ~ZQManualSpeakerUpdate() override;

    void setDelegate(speakerUpgardeDelegate *delegate) override { m_delegate = delegate; }
    // The checking phase (called once by the opener).
    void loadProgressView() override;
    // One tick of the checking timer.
    void increaseProgressState();
    // The list phase.
    void loadUpgradeDetailView();
    void showLoader();
    void noUpdateFound();
    // Opens the pop-up with `message` (nothing when one is open); it runs in a modal session.
    void drawMiniPopup(const QString &message);
    // Cancel in the checking phase and while upgrading: "stop" where needed, the stopped pop-up.
    void cancelUpdate();
    // The list phase's button: Cancel while upgrading, else it closes the window.
    void updateDetailViewButtonAction();
    void popupOk();
    void closeWindow();
    void removeObserver();

    Phase phase() const { return m_phase; }
    int ticks() const { return m_ticks; }
    double progressValue() const { return m_progressValue; }
    // Speakers that have not yet answered the start.
    int numberOfSpeakers() const;
    // Speakers still upgrading.
    int numberOfSpeakersUpgarding() const;
    QList<std::shared_ptr<ZQSpeaker>> speakerList() const { return m_speakerList; }

    ZQWindow *window() const { return m_window; }
    QLabel *windowTitle() const { return m_windowTitle; }
    QWidget *mainView() const { return m_mainView; }
    QWidget *progressView() const { return m_progressView; }
    QWidget *upgradeDetailView() const { return m_upgradeDetailView; }
    QWTCustomProgressIndicator *progress() const { return m_progress; }
    QLabel *checkingUpdateText() const { return m_checkingUpdateText; }
    QLabel *checkingViewUpdatePercentage() const { return m_checkingViewUpdatePercentage; }
    ZQCommonButton *cancelButton() const { return m_cancelButton; }
    QWidget *loaderView() const { return m_loaderView; }
    QListWidget *tableView() const { return m_tableView; }
    QLabel *updatedOrNotText() const { return m_updatedOrNotText; }
    ZQCommonButton *updateDetailViewButton() const { return m_updateDetailViewButton; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    QLabel *miniUpperViewText() const { return m_miniUpperViewText; }
    QAbstractButton *updateStopOkButton() const;
    ZQSpeakerUpdateListCellView *rowView(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void observe();
    void stopTimer();
    // A start answered (accepted or refused), or an error event during the check.
    void startAnswered(const std::shared_ptr<ZQSpeaker> &speaker, bool failed);
    // A refused start: the speaker's answer while checking, else its row turns failed.
    void startRefused(const std::shared_ptr<ZQSpeaker> &speaker);
    void progressChanged(const std::shared_ptr<ZQSpeaker> &speaker);
    void upgradeError(const std::shared_ptr<ZQSpeaker> &speaker);
    // After the answers: the rows and the status above them.
    void refresh();
    void refreshRows();
    void fillRow(ZQSpeakerUpdateListCellView *row, const ZQSpeaker &speaker) const;
    // The status text and button for what the answers say now; done once nothing upgrades.
    void refreshStatus();
    bool isUpgrading(const ZQSpeaker &speaker) const;

    speakerUpgardeDelegate *m_delegate = nullptr;
    QPointer<ZQWindow> m_window;
    QLabel *m_windowTitle = nullptr;
    QWidget *m_mainView = nullptr;
    QWidget *m_progressView = nullptr;
    QWidget *m_upgradeDetailView = nullptr;
    QWTCustomProgressIndicator *m_progress = nullptr;
    QLabel *m_checkingUpdateText = nullptr;
    QLabel *m_checkingViewUpdatePercentage = nullptr;
    ZQCommonButton *m_cancelButton = nullptr;
    QWidget *m_loaderView = nullptr;
    QListWidget *m_tableView = nullptr;
    QLabel *m_updatedOrNotText = nullptr;
    ZQCommonButton *m_updateDetailViewButton = nullptr;
    // The pop-up and the window's own views it shows.
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    std::unique_ptr<QWidget> m_miniUpperView;
    std::unique_ptr<QWidget> m_miniDownView;
    QLabel *m_miniUpperViewText = nullptr;

    std::unique_ptr<qm::DispatchTimer> m_searchTimer;
    Phase m_phase = Phase::Idle;
    int m_ticks = 0;
    double m_progressValue = 0;
    // By address: the speakers listed when the check began, those that answered the start, those
    // that failed and those counted as finished.
    QStringList m_awaited;
    QSet<QString> m_answered;
    QSet<QString> m_failed;
    QSet<QString> m_finished;
    QList<std::shared_ptr<ZQSpeaker>> m_speakerList;
    std::vector<qm::ObserverToken> m_startTokens;
    std::vector<qm::ObserverToken> m_progressTokens;
    std::vector<qm::ObserverToken> m_errorTokens;
};
