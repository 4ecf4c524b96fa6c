#pragma once
// The speaker pop-up under the speaker bar's More button: one 40-point row per speaker of the
// speakers manager's list; choosing a row reports it to the delegate and closes the pop-up.

#include "ui/speakers/ZQSpeakerListDialogController.h"

#include <QList>

#include <memory>

class QListWidget;
class ZQSpeaker;

class ZQSpeakerTabMoreControllerDelegate
{
public:
    virtual ~ZQSpeakerTabMoreControllerDelegate() = default;
    // `row` of the speakers manager's speaker list.
    virtual void selectedSpeakerWithIndex(int row) = 0;
};

class ZQSpeakerTabMoreController : public ZQSpeakerListDialogController
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    // The rows are these speakers (the manager's list at the time).
    explicit ZQSpeakerTabMoreController(QList<std::shared_ptr<ZQSpeaker>> speakers, QObject *parent = nullptr);

    // Not owned; told the chosen row.
    ZQSpeakerTabMoreControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSpeakerTabMoreControllerDelegate *delegate) { m_delegate = delegate; }
    QListWidget *speakersTableView() const { return m_table; }
    int selectedRow() const { return m_selectedRow; }
    void update() override;
    // A row was chosen: tells the delegate, closes the window.
    void chooseRow(int row);

private:
    QList<std::shared_ptr<ZQSpeaker>> m_speakers;
    ZQSpeakerTabMoreControllerDelegate *m_delegate = nullptr;
    QListWidget *m_table = nullptr;
    int m_selectedRow = -1;
};
