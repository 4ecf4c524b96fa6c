#pragma once
// One channel position of the surround set-up (front left, centre, front right, rear left, rear
// right): the slot object that ties the position to its speaker and to the widgets that show it,
// and the slot's image view, which takes dropped speakers and lets the user drag its speaker away
// after a half-second press.
//
// Drags travel under private MIME types and are taken only from inside the process
// (qm::ui::acceptsDropFromInside): a strip image carries its index under kSpeakerItemViewUTI, a
// slot its position name under kPrivateNestUTI and SurroundSpeakerNestViewDataType, and both
// carry the image "ic_speaker.png", without which every target here refuses the drag. What a drop
// means is the delegate's (the surround speakers controller).
//
// Main thread only.

#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMimeData;
class ZQSpeaker;
class ZQSurroundSpeakerNestView;

namespace ZQSurroundDragTypes {
// A strip image's index as decimal text.
QString speakerItemViewType();
// A slot's position name as text.
QString privateNestType();
// The same position name under the name the chooser's list accepts.
QString nestViewDataType();
// The chooser list's dragged rows, as the archive of an index set.
QString speakersListDataType();
// Whether `data` carries the drag image every surround target requires.
bool hasDragImage(const QMimeData *data);
// Puts the drag image ("ic_speaker.png") on `data`.
void setDragImage(QMimeData *data);
} // namespace ZQSurroundDragTypes

class ZQSurroundSpeakerNestViewDelegate
{
public:
    virtual ~ZQSurroundSpeakerNestViewDelegate() = default;
    // A strip image was dropped on `view`.
    virtual void speakerDidAddAtIndex(qint64 index, ZQSurroundSpeakerNestView *view) = 0;
    virtual bool isAllowChangeStateForNest(ZQSurroundSpeakerNestView *view) = 0;
    // A slot's speaker was dropped on the slot named `toDst` (possibly the same slot).
    virtual void speakerSwipe(const QString &source, const QString &toDst) = 0;
};

class ZQSurroundSpeakerNestView : public QLabel
{
    Q_OBJECT
public:
    // How long a press must last before the slot's speaker can be dragged.
    static constexpr int kLongPressMs = 500;

    explicit ZQSurroundSpeakerNestView(QWidget *parent = nullptr);
    ~ZQSurroundSpeakerNestView() override;

    QString positionName() const { return m_positionName; }
    void setPositionName(const QString &name) { m_positionName = name; }
    ZQSurroundSpeakerNestViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSurroundSpeakerNestViewDelegate *delegate) { m_delegate = delegate; }
    bool isLocked() const { return m_isLocked; }
    void setLocked(bool locked) { m_isLocked = locked; }
    bool buttonIsDown() const { return m_buttonIsDown; }
    bool isPressTimerActive() const;

    // The slot's drag is started through this hook (tests stand in for the platform's drag loop);
    // unset, a real QDrag runs.
    using DragStarter = std::function<void(ZQSurroundSpeakerNestView *view, QMimeData *data)>;
    static void setDragStarter(DragStarter starter);

    // The data a drag of this slot carries: the image, and the position name under
    // kPrivateNestUTI and SurroundSpeakerNestViewDataType.
    QMimeData *makeDragData() const;
    // Whether a drag with `data` from `source` is taken (entering); false refuses it.
    bool acceptsDrag(const QObject *source, const QMimeData *data) const;
    // The drop: a strip image's index goes to speakerDidAddAtIndex (only an index that is a
    // number), a slot's name to speakerSwipe. Always true, as a finished drop.
    bool performDrop(const QObject *source, const QMimeData *data);
    // Runs when the press has lasted kLongPressMs: starts the drag if the button is still down.
    void sendLongPressCommand();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void stopPressTimer();

    QString m_positionName;
    ZQSurroundSpeakerNestViewDelegate *m_delegate = nullptr;
    bool m_isLocked = true;
    bool m_buttonIsDown = false;
    // The pending long-press step: each press and release starts a new generation.
    bool m_pressPending = false;
    quint64 m_pressGeneration = 0;
};

class ZQSurroundSpeakerNest : public QObject
{
    Q_OBJECT
public:
    explicit ZQSurroundSpeakerNest(QObject *parent = nullptr);
    ~ZQSurroundSpeakerNest() override;

    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker; }
    // Stores a different speaker (or none) and redraws.
    void changeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // Shows the speaker's name and "ic_speaker.png", or an empty label and "ic_speakerarea.png".
    void update();
    // Hides or shows the slot; showing it also empties it.
    void updateVisibility(bool hidden);
    bool isHidden() const;
    // The localised name of the position; empty for a name that is none of the five.
    QString positionTitleName() const;
    // Shows or hides both wave images.
    void showWave(bool show);

    ZQSurroundSpeakerNestView *nestView() const { return m_nestView; }
    void setNestView(ZQSurroundSpeakerNestView *view) { m_nestView = view; }
    QWidget *container() const { return m_container; }
    void setContainer(QWidget *container) { m_container = container; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name) { m_imageName = name; }
    ZQScrollingTextView *speakerName() const { return m_speakerName; }
    void setSpeakerName(ZQScrollingTextView *label) { m_speakerName = label; }
    QLabel *waveLeft() const { return m_waveLeft; }
    QLabel *waveRight() const { return m_waveRight; }
    void setWaves(QLabel *left, QLabel *right)
    {
        m_waveLeft = left;
        m_waveRight = right;
    }
    QString positionName() const;

private:
    std::shared_ptr<ZQSpeaker> m_speaker;
    QPointer<ZQSurroundSpeakerNestView> m_nestView;
    QPointer<QWidget> m_container;
    QString m_imageName;
    QPointer<ZQScrollingTextView> m_speakerName;
    QPointer<QLabel> m_waveLeft;
    QPointer<QLabel> m_waveRight;
};
