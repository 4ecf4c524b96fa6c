#pragma once
// The test page of the surround set-up: the placed arrangement in five slots, one channel-volume
// row per placed speaker, and a test run that plays each filled position in turn, one every 3 s in
// the order centre, front left, rear left, rear right, front right, then returns to idle 3 s after
// the last one.
//
// The rows are rebuilt at every update() (each Next) from the slots as they stand, so volumes go
// only to speakers that are placed. A slider rests on whole steps and sends its value only when
// it differs from the row's last one. The steps of a run are delayed blocks on the main queue (on
// the platform's clock); stopTest() and the page's destruction cancel the ones not yet run.
//
// Main thread only.

#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <memory>

class ZQCustomSlider;
class ZQSpeaker;
class ZQSurroundSpeakerNest;

// One row of the channel-volume table.
class ZQChannelVolumeCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumVolume = -6;
    static constexpr int kMaximumVolume = 6;

    explicit ZQChannelVolumeCell(QWidget *parent = nullptr);

    ZQCustomSlider *channelVolume() const { return m_channelVolume; }
    QLabel *textField() const { return m_textField; }
    // The value last sent for this row.
    qint64 oldValue() const { return m_oldValue; }
    void setOldValue(qint64 value) { m_oldValue = value; }

private:
    ZQCustomSlider *m_channelVolume;
    QLabel *m_textField;
    qint64 m_oldValue = 0;
};

class ZQTestSurroundSetup : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 46;
    static constexpr int kTestStepSeconds = 3;
    static inline const QString kCellIdentifier = QStringLiteral("surroundSpeakerTestCell");

    // Positions in the order of the rows.
    enum Position { FrontLeft, Center, FrontRight, RearRight, RearLeft, PositionCount };

    explicit ZQTestSurroundSetup(QObject *parent = nullptr);
    ~ZQTestSurroundSetup() override;

    // ---- outlets (the page's widgets, owned by the page's view)
    void setNests(ZQSurroundSpeakerNest *fl, ZQSurroundSpeakerNest *center, ZQSurroundSpeakerNest *fr,
                  ZQSurroundSpeakerNest *rr, ZQSurroundSpeakerNest *rl);
    ZQSurroundSpeakerNest *nest(Position position) const { return m_nests[position]; }
    void setTableView(QListWidget *table) { m_tableView = table; }
    QListWidget *tableView() const { return m_tableView; }
    void setStartTestButton(QPushButton *button) { m_startTestButton = button; }
    QPushButton *startTestButton() const { return m_startTestButton; }
    void setLabels(QLabel *testTitle, QLabel *speakerLabel, const std::array<QLabel *, PositionCount> &positionLabels);

    // Names the slots, sets the texts, shows the filled slots and rebuilds the rows.
    void update();

    QList<std::shared_ptr<ZQSpeaker>> speakersList() const { return m_speakersList; }
    ZQChannelVolumeCell *cellAtRow(int row) const;
    bool testingStarted() const { return m_testingStarted; }

    // ---- actions
    // Starts a run, or stops the one in progress.
    void startTest();
    // Stops a run in progress; nothing when idle.
    void stopTest();
    void resetChannelVolume();
    void channelVolumeDidChange(ZQCustomSlider *slider);

    void performStartTestForNest(ZQSurroundSpeakerNest *nest);
    // The slot holding the speaker (by address), in the order fl, fr, c, rl, rr; or null.
    ZQSurroundSpeakerNest *nestAtSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const;
    void resetWaves();
    void updateNestsVisibility();

private:
    void initSurroundSpeakerNests();
    void updateVisibilityOfNest(ZQSurroundSpeakerNest *nest);
    void reloadTable();
    void setIdleLook();
    void finishRun();

    std::array<ZQSurroundSpeakerNest *, PositionCount> m_nests{};
    QPointer<QListWidget> m_tableView;
    QPointer<QPushButton> m_startTestButton;
    QPointer<QLabel> m_testTitleLabel;
    QPointer<QLabel> m_speakerLabel;
    std::array<QPointer<QLabel>, PositionCount> m_positionLabels;
    QList<std::shared_ptr<ZQSpeaker>> m_speakersList;
    bool m_testingStarted = false;
    // The current run's cancel flag: set, the run's remaining steps do nothing.
    std::shared_ptr<bool> m_runCancelled;
};
