#pragma once
// The speaker list's rows of a group: ZQSpeakerGroupCell shows the group's name, one member line
// per speaker (its own volume and mute), the group's controls, and a waiting text while the group
// is being formed or dissolved or its main speaker was lost, with a busy overlay while grouping or
// ungrouping runs and an Ungroup button when grouping failed. ZQSpeakerMultichannelCell is the
// surround group's row: lower member lines titled by their surround channel.
//
// The list fills the inherited parts from the main speaker and calls configureWithGroup.
// Main thread only.

#include "ui/speakers/ZQSpeakerCell.h"

#include <QList>

#include "ui/widgets/ZQLoaderView.h"

// A member line inside a group row: a speaker row that shows only the name, volume and mute.
class ZQSpeakerInGroupCellView : public ZQSpeakerCell
{
    Q_OBJECT
public:
    explicit ZQSpeakerInGroupCellView(bool multichannel, QWidget *parent = nullptr);
};

class ZQSpeakerGroupCell : public ZQSpeakerCell
{
    Q_OBJECT
public:
    static constexpr int kSpeakerInGroupHeight = 65;
    static constexpr int kMultichannelMemberSpeakerHeight = 29;
    static constexpr int kLoaderImageSize = 28;

    explicit ZQSpeakerGroupCell(QWidget *parent = nullptr);
    ~ZQSpeakerGroupCell() override;

    std::shared_ptr<ZQSpeakerGroup> group() const { return m_group; }
    void configureWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group);

    virtual int memberSpeakerCellHeight() const { return kSpeakerInGroupHeight; }
    // Line i's title; "" past the group's speakers.
    virtual QString titleForSpeakerCellAtIndex(int index) const;
    // The speaker of member line i: the main speaker first when there is one; null past the end.
    std::shared_ptr<ZQSpeaker> speakerForLine(int index) const;

    // ---- outlets
    QWidget *speakersTableView() const { return m_speakersTableView; }
    QList<ZQSpeakerInGroupCellView *> memberLines() const { return m_memberLines; }
    QWidget *groupReadyControls() const { return readyArea(); }
    QWidget *groupWaitingControls() const { return m_groupWaitingControls; }
    QLabel *groupingLabel() const { return m_groupingLabel; }
    QPushButton *emergencyUngroupButton() const { return m_emergencyUngroupButton; }
    QPushButton *editGroupButton() const { return m_editGroupButton; }
    QPushButton *ungroupButton() const { return m_ungroupButton; }
    int tableViewHeightConstraint() const { return m_tableViewHeight; }
    int busyLabelHeightConstraint() const { return m_busyLabelHeight; }
    ZQLoaderView *activityIndicatorView() const { return m_activityIndicatorView; }
    static QColor loaderBackgroundColor();

protected:
    explicit ZQSpeakerGroupCell(bool multichannel, QWidget *parent);
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadMembers();
    ZQSpeakerGroupCellDelegate *groupDelegate() const;

    bool m_multichannel;
    std::shared_ptr<ZQSpeakerGroup> m_group;
    QWidget *m_speakersTableView = nullptr;
    QList<ZQSpeakerInGroupCellView *> m_memberLines;
    QWidget *m_groupWaitingControls = nullptr;
    QLabel *m_groupingLabel = nullptr;
    QPushButton *m_emergencyUngroupButton = nullptr;
    QPushButton *m_editGroupButton = nullptr;
    QPushButton *m_ungroupButton = nullptr;
    int m_tableViewHeight = 0;
    int m_busyLabelHeight = 0;
    QPointer<ZQLoaderView> m_activityIndicatorView;
};

class ZQSpeakerMultichannelCell : public ZQSpeakerGroupCell
{
    Q_OBJECT
public:
    explicit ZQSpeakerMultichannelCell(QWidget *parent = nullptr);
    int memberSpeakerCellHeight() const override { return kMultichannelMemberSpeakerHeight; }
    // The surround channel's name of member i ("" for an unknown channel).
    QString titleForSpeakerCellAtIndex(int index) const override;
    static QString channelTitle(const QString &channelType);
};
