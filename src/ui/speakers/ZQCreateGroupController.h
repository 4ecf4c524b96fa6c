#pragma once
// The group dialog: the user forms a group around one speaker (create mode, setSpeakerInfo) or
// changes the members of an existing group (edit mode, editWithGroup). What the user sees is the
// content view viewStep1 in a pop-over in the main window: the title, the main speaker's name and
// album art, a table of candidate speakers with check boxes under a select-all row, Done and
// Cancel. The dialog's own window is an invisible host: openers run it modally (the speaker list)
// or only show it (the player pane); the pop-over belongs to it, so a modal run of it does not
// block the pop-over.
//
// The pop-over toggles: each update() shows it when it is not shown and closes it when it is; an
// update() before the window has loaded does nothing, and the loading calls update() itself, so
// every opening shows it once. However it closes (Done, Cancel, the toggle, closePopOver, a click
// outside it, the application going inactive) it is forgotten at once: the select-all state is
// cleared, Done is disabled, and a modal run of the host window ends.
//
// The candidates are one snapshot per table reload: the other listed speakers with a name that
// are in no group or in the edited one, then the home-theatre units on the main speaker's AV
// chain that nobody plays from and that are in no group or in the selected speaker's. Each check
// box carries its candidate's address; a click acts on that speaker only while it is still a
// candidate, else it only reloads the table. Speakers are compared by address.
//
// Main thread only; the model's notifications are handled on the main queue.

#include "platform/NotificationCenter.h"
#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class ZQAVSpeakerSource;
class ZQCommonButton;
class ZQCustomColorView;
class ZQSpeakerGroup;

namespace qm::ui {
class ArrowlessPopover;
}
namespace Ui {
class ZQCreateGroupController;
}

// One row of the candidate table.
class ZQCreateGroupSpeakerCellView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    // 0: the select-all row (its box has tag -1); 1: name, image and now-playing texts; 2: name only.
    enum Type : unsigned { SelectAll = 0, Full = 1, NameOnly = 2 };

    explicit ZQCreateGroupSpeakerCellView(QWidget *parent = nullptr);

    unsigned type() const { return m_type; }
    void setType(unsigned type);

    QLabel *textField() const { return m_textField; }
    QLabel *imageView() const { return m_imageView; }
    QLabel *musicTitleLabel() const { return m_musicTitleLabel; }
    QLabel *musicArtistLabel() const { return m_musicArtistLabel; }
    QCheckBox *selectionCheckbox() const { return m_selectionCheckbox; }

private:
    unsigned m_type = NameOnly;
    QLabel *m_textField;
    QLabel *m_imageView;
    QLabel *m_musicTitleLabel;
    QLabel *m_musicArtistLabel;
    QCheckBox *m_selectionCheckbox;
};

class ZQCreateGroupController : public ZQSpeakerListDialogController
{
    Q_OBJECT
public:
    // The pop-over's point from its anchor, measured with y upwards: 300 to the right, the
    // content's height + 60 above.
    static constexpr int kPopoverXOffset = 300;
    static constexpr int kPopoverYMargin = 60;
    // Where a check box keeps the address of its candidate.
    static constexpr char kCandidateAddressProperty[] = "candidateAddress";

    explicit ZQCreateGroupController(QObject *parent = nullptr);
    ~ZQCreateGroupController() override;

    // ---- ZQSpeakerDialogRole
    // Create mode around the recorded speaker: forgets an edited group, sends the speaker
    // "UICSpkInGroup" "select", empties the ticked set and reloads.
    void setSpeakerInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info) override;
    // Edit mode: the group's members are ticked; sends nothing.
    void editWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) override;
    // A point of the main window in its top-left coordinates; unset, the window's bottom-left corner.
    void setButtonOrigin(const QPoint &point) override { m_btnPoint = point; }
    // Fills the name and album art, then toggles the pop-over.
    void update() override;
    void closePopOver() override;
    void updategrouppopup() override { reloadSpeakersList(); }

    // ---- state
    bool isAllSelected() const { return m_allSelected; }
    QList<std::shared_ptr<ZQSpeaker>> selectedSpeakers() const { return m_selectedSpeakers; }
    // The speaker the group forms around, looked up now (null when it left).
    std::shared_ptr<ZQSpeaker> mainSpeaker() const;
    std::shared_ptr<ZQSpeakerGroup> groupToEdit() const { return m_groupToEdit; }
    std::optional<QPoint> btnPoint() const { return m_btnPoint; }
    // The candidates of the table as last drawn.
    QList<std::shared_ptr<ZQSpeaker>> candidates() const { return m_candidates; }
    // The candidates as the model stands now.
    QList<std::shared_ptr<ZQSpeaker>> secondarySpeakerList() const;
    bool canAddHTSToGroup(const std::shared_ptr<ZQAVSpeakerSource> &device) const;
    // The pop-over while it is shown, else null.
    qm::ui::ArrowlessPopover *groupBtnPopover() const { return m_groupBtnPopover; }
    // Where the pop-over is shown, in the main window's top-left coordinates.
    QPoint popoverPoint() const;

    // ---- outlets
    ZQCustomColorView *viewStep1() const { return m_viewStep1; }
    QListWidget *tableView() const { return m_tableView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *mainSpeakerName() const { return m_mainSpeakerName; }
    QLabel *albumThumbnail() const { return m_albumThumbnail; }
    ZQCommonButton *cancelBtn() const { return m_cancelBtn; }
    ZQCommonButton *groupDone() const { return m_groupDone; }
    // The row view of table row `row` (0 is the select-all row), or null.
    ZQCreateGroupSpeakerCellView *rowView(int row) const;

    // ---- actions
    // A check box's action: the select-all box or a candidate's.
    void speakerSelected(QCheckBox *checkbox);
    void okPressed();
    void cancelPressed();
    void reloadSpeakersList();
    void displayGroupBtnPopUp();
    // Stops observing, orders the window out and closes it.
    void closeModalWindow();

protected:
    void windowDidLoad() override;

private:
    void reloadRow(int row);
    ZQCreateGroupSpeakerCellView *makeRow(int row);
    void setAllSelected(bool selected) { m_allSelected = selected; }
    bool isTicked(const ZQSpeaker &speaker) const;
    void untick(const ZQSpeaker &speaker);
    void updateDoneButton();
    // However the pop-over closed.
    void popoverDidClose();

    std::unique_ptr<Ui::ZQCreateGroupController> m_ui;
    std::optional<QPoint> m_btnPoint;
    bool m_allSelected = false;
    QList<std::shared_ptr<ZQSpeaker>> m_selectedSpeakers;
    std::shared_ptr<ZQRemoteDeviceInfo> m_mainInfo;
    QList<std::shared_ptr<ZQSpeaker>> m_candidates;
    std::shared_ptr<ZQSpeakerGroup> m_groupToEdit;
    QPointer<qm::ui::ArrowlessPopover> m_groupBtnPopover;
    ZQCustomColorView *m_viewStep1 = nullptr;
    QListWidget *m_tableView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_mainSpeakerName = nullptr;
    QLabel *m_albumThumbnail = nullptr;
    ZQCommonButton *m_cancelBtn = nullptr;
    ZQCommonButton *m_groupDone = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
};
