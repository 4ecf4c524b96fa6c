#pragma once
// The surround set-up dialog: the user lays out a stereo pair or a surround arrangement around
// one speaker (the placement page) and tests it (the test page); Done forms the group. The
// speaker is the one the opener's record names (a row's Surround button hands over its own), the
// selected entry's when the record names none.
//
// The pages (viewStep1, viewStep2 of the interface file) show one at a time in a pop-over in the
// main window, at the anchor (the opening button) + (300, the placement page's height + 60)
// measured with y upwards, moved inside the main window where that point lies outside it; the
// host window is never drawn. The speaker list runs the host modally: however the pop-over
// closes, a modal run of the host ends with it. Done and Cancel come back on the placement page;
// a pop-over closed by a click elsewhere while the test page showed comes back on the test page,
// with the arrangement the user left (an opening for another speaker starts afresh).
//
// Each opening of the placement page (update) takes that speaker-list entry, resets the
// channel count to its minimum (3 for a soundbar, else 2), empties the slots, rebuilds the strip
// of candidates (images every 94 points, each 90 wide so that a name such as "Living Room" shows
// whole under it, scrolled by 87.5) and puts an existing surround
// group's members back where they sat. Next copies the arrangement to the test page (its rows
// are rebuilt then) and asks the speakers for their equaliser volumes.
//
// The command sequence:
// - Each update() asks the main speaker "UICGetChVolMultich"; Next sends "UICSetEqualizeVolMultich"
//   to the main speaker and each placed sub speaker.
// - Done: nothing is sent while the main speaker sits in no slot (the test page says so). A main
//   speaker without surround information forms the group at once. An existing
//   surround group whose members sit where they sat (compared as (address, position) pairs) sends
//   nothing. Otherwise the main speaker is ungrouped first ("UICSetUngroup") and the forming
//   waits for its ungroup announcement; that wait is one-shot and dropped when it ran, at the next
//   Done, on Cancel and with the dialog.
// - The forming sends the arrangement as it was placed at Done (speakers and their positions),
//   whatever the slots hold when the ungroup announcement comes. It reads every value on the
//   main thread (a channel volume outside -6..6 is sent and stored as 0), then one job on the dialog's serial queue sends, in this order,
//   "UICSetMultichGroupMain" to the main speaker, "UICSetMultichGroupSub" to each sub in slot
//   order and "UICSelectSpk" to the main speaker.
// - After Done sent anything the test page stays and says that it waits, Done disabled, until the
//   speaker list shows the main speaker's group with every placed speaker (the pop-over closes),
//   or for kGroupAnswerWait: then it says no answer came and Done tries again. A wait that ends
//   after the pop-over closed says so in a toast on the main window.
//
// While the placement page's layout lacks a speaker, a line above Next names the empty slots (or
// says that no speaker is left to place), so that a disabled Next tells why.
//
// Main thread only, but for the serial queue's job.

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/speakers/ZQSpeakerItemView.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class ZQCommonButton;
class ZQCustomColorView;
class ZQMixedSpeakerListItem;
class ZQSpeaker;
class ZQSpeakerGroup;
class ZQSpeakersManager;
class ZQSurroundSpeakerNest;
class ZQSurroundSpeakersController;
class ZQTestSurroundSetup;
class ZQTrackedButton;

namespace Ui {
class ZQSurroundSetup;
}

class ZQSurroundSetup : public ZQSpeakerListDialogController, public ZQCustomDragNDropScrollViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaximumChannelVolume = 6;
    // The pop-over's point from its anchor, measured with y upwards.
    static constexpr int kPopoverXOffset = 300;
    static constexpr int kPopoverYMargin = 60;
    // The strip: each image's frame, its step, and one scroll step.
    // Every 94 points, as wide as leaves a name room under its image.
    static constexpr int kSourceButtonWidth = 90;
    static constexpr int kSourceButtonHeight = 70;
    static constexpr int kSourceButtonGap = 4;
    static constexpr double kScrollStep = 87.5;
    // How long Done waits for the speakers to show the group it formed.
    static constexpr std::chrono::seconds kGroupAnswerWait{15};

    explicit ZQSurroundSetup(QObject *parent = nullptr);
    // Over another registry (tests).
    explicit ZQSurroundSetup(ZQSpeakersManager &manager, QObject *parent = nullptr);
    ~ZQSurroundSetup() override;

    // ---- ZQSpeakerDialogRole
    // A point of the main window in its top-left coordinates; unset, the window's bottom-left corner.
    void setButtonOrigin(const QPoint &point) override { m_btnPoint = point; }
    // Re-reads the selection and rebuilds the placement page, then shows the pop-over (once the
    // window has loaded).
    void update() override;
    void updateTitle() override;
    void closePopOver() override { closeSurroundPopOver(); }
    void closeSurroundPopOver();

    // ---- state
    bool step1() const { return m_step1; }
    std::optional<QPoint> btnPoint() const { return m_btnPoint; }
    std::shared_ptr<ZQSpeaker> selSpeaker() const { return m_selSpeaker; }
    bool isWifiSource() const { return m_isWifiSource; }
    qint64 scrollViewSpeakerCount() const { return m_scrollViewSpeakerCount; }
    int channelNumber() const { return m_channelNumber; }
    void setChannelNumber(int channels) { m_channelNumber = channels; }
    int minimumChannelNumber() const { return m_minimumChannelNumber; }
    // The pop-over while it is shown, else null.
    qm::ui::ArrowlessPopover *surroundBtnPopover() const { return m_surroundBtnPopover; }
    // Where the pop-over is shown, in the main window's top-left coordinates.
    QPoint popoverPoint() const;

    // ---- outlets
    QWidget *viewsContainer() const { return m_viewsContainer; }
    ZQCustomColorView *viewStep1() const { return m_viewStep1; }
    ZQCustomColorView *viewStep2() const { return m_viewStep2; }
    ZQSurroundSpeakersController *surroundSpeakersController() const { return m_surroundSpeakersController.get(); }
    ZQTestSurroundSetup *testSurroundSpeaker() const { return m_testSurroundSpeaker.get(); }
    ZQCustomDragNDropScrollView *scrollView() const { return m_scrollView; }
    // The strip's content view.
    QWidget *speakerItem() const { return m_speakerItem; }
    QList<ZQSpeakerItemView *> sourceButtons() const;
    ZQTrackedButton *rightButton() const { return m_rightButton; }
    ZQTrackedButton *leftButton() const { return m_leftButton; }
    ZQCommonButton *channelUpButton() const { return m_channelUpButton; }
    ZQCommonButton *channelDownButton() const { return m_channelDownButton; }
    ZQCommonButton *nextButton() const { return m_nextButton; }
    ZQCommonButton *cancelButton() const { return m_cancelButton; }
    ZQCommonButton *cancel1Button() const { return m_cancel1Button; }
    ZQCommonButton *doneButton() const { return m_doneButton; }
    ZQCommonButton *swapSpeakerButton() const { return m_swapSpeakerButton; }
    ZQCommonButton *resetButton() const { return m_resetButton; }
    QPushButton *startTestButton() const;
    QLabel *titleLabel1() const { return m_titleLabel1; }
    QLabel *titleLabel2() const { return m_titleLabel2; }
    QLabel *stereoText() const { return m_stereoText; }
    QLabel *surroundTextFirstPage() const { return m_surroundTextFirstPage; }
    QLabel *chText() const { return m_chText; }
    QLabel *chNumberText() const { return m_chNumberText; }
    // The centre slot's caption (also the centre's position label).
    QLabel *centerNestLabel() const { return m_centerNestLabel; }
    QListWidget *testTableView() const;
    // The placement page's line saying why Next is disabled; the test page's line after Done.
    QLabel *nextHint() const { return m_nextHint; }
    QLabel *doneStatus() const { return m_doneStatus; }
    // Done sent the arrangement and waits for the group to show.
    bool isFormingGroup() const { return m_forming; }

    // ---- actions
    void channelUp();
    void channelDown();
    void swapSpeakers();
    void rightScrollButton();
    void leftScrollButton();
    void nextButtonPressed();
    void completePressed();
    void backPopUp();
    void closePopup();

    // ---- ZQCustomDragNDropScrollViewDelegate
    // Returns the slot's speaker to the candidates, unless it is the main speaker.
    void addedToScrollViewPanel(const QString &positionName) override;

    // ---- commands
    void sendInitialRequests();
    void sendEQRequests();
    // What Done did: nothing to send (the group stands as placed), sent (or ungrouping first),
    // nothing sent since the main speaker sits in no slot, or no main speaker at all.
    enum class DoneResult { Unchanged, Sent, MainInNoSlot, NoMainSpeaker };
    DoneResult startSurroundAction();
    bool checkIfNotEdited() const;
    // Queues the forming commands; false (nothing sent) when the main speaker sits in no slot.
    bool sendMultichGroupAction();
    // Queues the job behind the ones queued before it.
    void dispatchSerial(std::function<void()> job);
    // Forgets a pending wait for the main speaker's ungroup announcement.
    void dropUngroupWait() { m_ungroupToken.reset(); }
    bool isWaitingForUngroup() const { return m_ungroupToken.isActive(); }

    // The arrangement taken at Done: each sub speaker with the position it was placed at.
    struct SubSpeakerPlacement
    {
        std::shared_ptr<ZQSpeaker> speaker;
        QString positionName;
    };
    std::shared_ptr<ZQSpeaker> mainSpeaker() const { return m_mainSpeaker; }
    QList<SubSpeakerPlacement> subSpeakersNests() const { return m_subSpeakersNests; }

    // ---- internal steps (public for tests)
    void channelNumberDidChange();
    void updateUI();
    void doSounbarSettings(const std::shared_ptr<ZQSpeaker> &speaker);
    void placeSourceButtons();
    void displaySurroundBtnPopUp();
    void updateSpeakersForTest();

protected:
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void buildSlots(QWidget *page, const char *prefix, std::array<ZQSurroundSpeakerNest *, 5> &nests,
                    std::array<QLabel *, 5> &labels, bool waves);
    void speakerUnGroupEvent();
    void speakerListDidUpdate();
    void speakerNestDidUpdate();
    void channelNumberNeedUpdate();
    void addAllreadySurroundSpeakerToNest();
    // The entry the opener's speaker record names (a single speaker's, else the group it leads);
    // the selected entry when the record names none.
    std::shared_ptr<ZQMixedSpeakerListItem> openerItem() const;
    // The entry taken at the last update; the selected one before any.
    std::shared_ptr<ZQMixedSpeakerListItem> workingItem() const;
    // The dialog's entry when it is a group whose main speaker has surround information.
    std::shared_ptr<ZQMixedSpeakerListItem> surroundGroupItem() const;
    QList<std::shared_ptr<ZQSpeaker>> surroundGroupSubs() const;
    void putBackSurroundSubs(const QList<std::shared_ptr<ZQSpeaker>> &subs);
    void makeSourceButtonForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, qint64 index, QRect &frame);
    // The strip's origin x: kept as a fraction, since the steps are half points.
    double stripOffset() const;
    void scrollStripTo(double x);
    void popoverDidClose();
    void dropPopover();
    void updateNextHint();
    // The test page's line after Done (hidden when empty).
    void setDoneStatus(const QString &text);
    void awaitGroup();
    void endForming();
    // The speaker list shows the main speaker's group holding every speaker placed at Done.
    bool formedGroupShown() const;
    void checkFormedGroup();
    void groupAnswerMissed();

    ZQSpeakersManager &m_manager;
    std::unique_ptr<Ui::ZQSurroundSetup> m_ui;
    bool m_step1 = true;
    std::optional<QPoint> m_btnPoint;
    std::shared_ptr<ZQSpeaker> m_selSpeaker;
    // The entry the set-up works on, taken at every update.
    std::shared_ptr<ZQMixedSpeakerListItem> m_item;
    bool m_isWifiSource = false;
    qint64 m_scrollViewSpeakerCount = 0;
    int m_channelNumber = 2;
    int m_minimumChannelNumber = 2;
    QPointer<qm::ui::ArrowlessPopover> m_surroundBtnPopover;
    std::shared_ptr<ZQSpeaker> m_mainSpeaker;
    QString m_mainPositionName; // the main speaker's slot at Done
    QList<SubSpeakerPlacement> m_subSpeakersNests;
    std::shared_ptr<qm::DispatchQueue> m_workerQueue;
    qm::ObserverToken m_ungroupToken;
    // Done's wait for the group: the list's announcements while it lasts, and its count, so that
    // the time-out of an earlier wait ends nothing.
    bool m_forming = false;
    bool m_groupSent = false;
    int m_formingGeneration = 0;
    qm::ObserverToken m_formingToken;
    std::shared_ptr<ZQSpeakerGroup> m_formerGroup;
    std::vector<qm::ObserverToken> m_tokens;

    // Slots in the order fl, c, fr, rr, rl.
    std::array<ZQSurroundSpeakerNest *, 5> m_nests{};
    std::array<ZQSurroundSpeakerNest *, 5> m_testNests{};
    std::array<QLabel *, 5> m_positionLabels{};
    std::array<QLabel *, 5> m_testPositionLabels{};
    std::unique_ptr<ZQSurroundSpeakersController> m_surroundSpeakersController;
    std::unique_ptr<ZQTestSurroundSetup> m_testSurroundSpeaker;
    QWidget *m_viewsContainer = nullptr;
    ZQCustomColorView *m_viewStep1 = nullptr;
    ZQCustomColorView *m_viewStep2 = nullptr;
    ZQCustomDragNDropScrollView *m_scrollView = nullptr;
    QWidget *m_speakerItem = nullptr;
    // The strip's current images, in order (retired ones may still be alive).
    QList<QPointer<ZQSpeakerItemView>> m_sourceButtons;
    double m_stripOffset = 0;
    ZQTrackedButton *m_rightButton = nullptr;
    ZQTrackedButton *m_leftButton = nullptr;
    ZQCommonButton *m_channelUpButton = nullptr;
    ZQCommonButton *m_channelDownButton = nullptr;
    ZQCommonButton *m_nextButton = nullptr;
    ZQCommonButton *m_cancelButton = nullptr;
    ZQCommonButton *m_cancel1Button = nullptr;
    ZQCommonButton *m_doneButton = nullptr;
    ZQCommonButton *m_swapSpeakerButton = nullptr;
    ZQCommonButton *m_resetButton = nullptr;
    QLabel *m_titleLabel1 = nullptr;
    QLabel *m_titleLabel2 = nullptr;
    QLabel *m_stereoText = nullptr;
    QLabel *m_surroundTextFirstPage = nullptr;
    QLabel *m_chText = nullptr;
    QLabel *m_chNumberText = nullptr;
    QLabel *m_centerNestLabel = nullptr;
    QLabel *m_nextHint = nullptr;
    QLabel *m_doneStatus = nullptr;
};
