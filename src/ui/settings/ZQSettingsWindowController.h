#pragma once
// The all-speakers settings window: one on/off setting for every speaker at once, a row per
// speaker with its icon, name and switch (and its firmware version on the automatic-update
// type). The window type picks the setting, its title (shown as written), the speakers listed
// and the command a switch sends:
//
//   2  "Front LED"                 every speaker    frontLed            "UICSetLed"
//   3  "Sound Feedback"            every speaker    soundFeedback       "UICSetAudioUI"
//   4  "Software Auto Update"      every speaker    autoUpdate          "UICSetAutoUpdate"
//   8  "Tethra Output"             speaker type 3   tethraOutput != 0   "UICSetTethraOutput"
//   9  "Soundbar Network Standby"  speaker type 2   networkStandByMode  "UICSetNetworkStandByMode"
//
// A switch sends "on"/"off" ("variable"/"fixed" for type 8) to its row's speaker. The rows are
// drawn from a snapshot of the list taken at each reload (when the window is shown and each time
// it becomes active) and redraw from the speakers on the type's answers. Type 2 shows no switch on
// a soundbar's row. Made, the window asks every speaker for the settings it shows.
//
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class ZQCustomSlider;
class ZQSpeaker;
class ZQWindow;

class ZQSettingsWindowController : public ZQShellComponent, public ZQTypedWindowRole
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;
    static inline const QString kCellIdentifier = QStringLiteral("kCellIdentifier");
    static inline const QString kCellSoftwareVersionIdentifier = QStringLiteral("kCellSoftwareVersionIdentifier");
    static inline const QString kCellTethra = QStringLiteral("kCellTethra");

    explicit ZQSettingsWindowController(QObject *parent = nullptr);
    ~ZQSettingsWindowController() override;

    // The title of a type as written; empty for a type the window does not know.
    static QString titleForType(int type);

    int windowType() const override { return m_windowType; }
    void showWindowWithType(int type) override { showSettingsWindowWithType(type); }
    // Sets the window up for the type and shows it (the opener runs it in its modal session).
    void showSettingsWindowWithType(int type);
    // The queries of every speaker, in list order.
    void updateSettings();
    // Takes a new snapshot of the speakers and builds the rows from it.
    void reloadData();

    ZQWindow *window() const { return m_window; }
    QListWidget *tableView() const { return m_tableView; }
    // The speakers the rows show, in row order.
    QList<std::shared_ptr<ZQSpeaker>> listedSpeakers() const { return m_speakers; }
    // The row view of row `row` (a ZQSettingsCellView, ZQSettingsSoftwareVersionCellView or
    // ZQSettingsTethraCellView), or null.
    QWidget *rowView(int row) const;

    // A row's switch and captions hidden, and shown again.
    static void hideSliderAndLabelsFor(QWidget *row);
    static void resetSliderAndLabelsFor(QWidget *row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    // The speakers of the type, in the manager's order.
    QList<std::shared_ptr<ZQSpeaker>> speakersOfType() const;
    QWidget *makeRow(int row);
    void fillRow(QWidget *view, const ZQSpeaker &speaker);
    void redrawRows();
    void rowSwitched(int row, bool on);
    void observeAnswers();

    QPointer<ZQWindow> m_window;
    QListWidget *m_tableView = nullptr;
    int m_windowType = 0;
    std::function<void(const std::shared_ptr<ZQSpeaker> &, const QString &)> m_requestBlock;
    std::function<bool(const ZQSpeaker &)> m_speakerValue;
    std::function<QString(const ZQSpeaker &)> m_speakerSWVersion;
    std::function<bool(const ZQSpeaker &)> m_tethraOutput;
    QList<std::shared_ptr<ZQSpeaker>> m_speakers;
    std::vector<qm::ObserverToken> m_tokens;
};

// A window with nothing of its own beyond its look; nothing opens it.
class ZQSoftwareVersion : public ZQShellComponent
{
    Q_OBJECT
public:
    explicit ZQSoftwareVersion(QObject *parent = nullptr);
    ZQWindow *window() const { return m_window; }

private:
    QPointer<ZQWindow> m_window;
};
