#pragma once
// The group volume panel: beside the player while the selected speaker-bar entry is a group, one
// 60-point row per member (the main speaker first) with its name, volume slider, mute button and
// link button (ZQSpeakerVolumeCell). What a row's slider and mute button send is the speaker
// list's (ZQSpeakerListViewController): a linked member moves and mutes every linked member of
// the selected group, an unlinked one only itself. The link button changes only the speaker's
// link flag.
//
// It is the speaker list's panel subclass: it keeps its rows current from the members' own
// reports and rebuilds its member list (update, on the main queue) when the selection, the
// speaker list, a grouping or any mute state changes; rows of members still listed are filled in
// place, so a drag goes on through the answers it causes. The main window makes it by class name and
// keeps it for its life.
//
// Main thread only.

#include "ui/speakers/ZQSpeakerListViewController.h"

class ZQSpeakerVolumeCell;

class ZQGroupVolumeViewController : public ZQSpeakerListViewController
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    // `speakers` outlives the panel.
    explicit ZQGroupVolumeViewController(ZQSpeakersManager &speakers, QObject *parent = nullptr);
    // Over the speakers manager installed as the speaker directory, else the process's.
    ZQGroupVolumeViewController();
    ~ZQGroupVolumeViewController() override;

    // The members of the selected entry's group, main first; empty for a single speaker.
    QList<std::shared_ptr<ZQSpeaker>> speakerItemsingroup() const { return m_speakerItemsingroup; }
    ZQSpeakerVolumeCell *rowView(int row);

    // Rebuilds the member list on the main queue, then reloads the table.
    void update() override;

    int numberOfRows() override { return int(m_speakerItemsingroup.size()); }
    int rowHeight(int) override { return kRowHeight; }
    QWidget *makeRow(int row) override;
    bool refillRow(QWidget *view, int row) override;
    int indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    // The members' order is the group's.
    bool reordersRows() const override { return false; }

private:
    void fillMembers();
    void fillRow(ZQSpeakerVolumeCell *cell, const std::shared_ptr<ZQSpeaker> &member);

    QList<std::shared_ptr<ZQSpeaker>> m_speakerItemsingroup;
    std::vector<qm::ObserverToken> m_panelTokens;
};
