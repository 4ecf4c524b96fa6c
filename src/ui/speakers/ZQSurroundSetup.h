#pragma once
// The surround set-up dialog: the user lays out a stereo pair or a surround arrangement around
// the selected speaker (the placement page) and tests it (the test page); Done forms the group.
//
// So far this class holds the chooser and the command sequence; the pages, the pop-over and the
// controls are still to come.
//
// The command sequence:
// - Each update() asks the main speaker "UICGetChVolMultich"; Next sends "UICSetEqualizeVolMultich"
//   to the main speaker and each placed sub speaker.
// - Done: a main speaker without surround information forms the group at once. An existing
//   surround group whose members sit where they sat (compared as (address, position) pairs) sends
//   nothing. Otherwise the main speaker is ungrouped first ("UICSetUngroup") and the forming
//   waits for its ungroup announcement; that wait is one-shot and dropped when it ran, at the next
//   Done, on Cancel and with the dialog.
// - The forming reads every value on the main thread (a channel volume outside -6..6 is sent and
//   stored as 0), then one job on the dialog's serial queue sends, in this order,
//   "UICSetMultichGroupMain" to the main speaker, "UICSetMultichGroupSub" to each sub in slot
//   order and "UICSelectSpk" to the main speaker.
//
// Main thread only, but for the serial queue's job.

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSpeakerItemView.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ZQSpeaker;
class ZQSpeakersManager;
class ZQSurroundSpeakerNest;
class ZQSurroundSpeakersController;

class ZQSurroundSetup : public ZQSpeakerListDialogController, public ZQCustomDragNDropScrollViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaximumChannelVolume = 6;

    explicit ZQSurroundSetup(QObject *parent = nullptr);
    // Over another registry (tests).
    explicit ZQSurroundSetup(ZQSpeakersManager &manager, QObject *parent = nullptr);
    ~ZQSurroundSetup() override;

    QWidget *viewStep1() const { return m_viewStep1; }
    ZQSurroundSpeakersController *surroundSpeakersController() const { return m_surroundSpeakersController.get(); }
    int channelNumber() const { return m_channelNumber; }
    void setChannelNumber(int channels) { m_channelNumber = channels; }

    // ---- ZQCustomDragNDropScrollViewDelegate
    // Returns the slot's speaker to the candidates, unless it is the main speaker.
    void addedToScrollViewPanel(const QString &positionName) override;

    // ---- commands
    void sendInitialRequests();
    void sendEQRequests();
    void startSurroundAction();
    bool checkIfNotEdited() const;
    void sendMultichGroupAction();
    // Queues the job behind the ones queued before it.
    void dispatchSerial(std::function<void()> job);
    // Forgets a pending wait for the main speaker's ungroup announcement.
    void dropUngroupWait() { m_ungroupToken.reset(); }
    bool isWaitingForUngroup() const { return m_ungroupToken.isActive(); }

    std::shared_ptr<ZQSpeaker> mainSpeaker() const { return m_mainSpeaker; }
    QList<ZQSurroundSpeakerNest *> subSpeakersNests() const { return m_subSpeakersNests; }

private:
    void init();
    void speakerUnGroupEvent();

    ZQSpeakersManager &m_manager;
    QWidget *m_viewStep1 = nullptr;
    ZQSurroundSpeakerNest *m_nests[5] = {};
    std::unique_ptr<ZQSurroundSpeakersController> m_surroundSpeakersController;
    int m_channelNumber = 2;
    std::shared_ptr<ZQSpeaker> m_mainSpeaker;
    QList<ZQSurroundSpeakerNest *> m_subSpeakersNests;
    std::shared_ptr<qm::DispatchQueue> m_workerQueue;
    qm::ObserverToken m_ungroupToken;
};
