/*
 * Draws one channel position and turns mouse presses and drops on it into speaker moves, which the
 * view's delegate decides on. A press that lasts long enough starts a drag carrying the view's
 * position name. On the receiving side, enter and move events test the data with acceptsDrag, and
 * performDrop tests it again before telling the delegate. The slot object keeps the speaker and
 * repaints its name label and image when the speaker changes. The position name lives on the view,
 * so the view has to be attached before the slot can report its position.
 */
#include "ui/speakers/ZQSurroundSpeakerNest.h"

#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <utility>

namespace {

ZQSurroundSpeakerNestView::DragStarter &surroundNestDragStarter()
{
    // One hook shared by every view, created on first use. It is returned by reference so that
    // setDragStarter can replace it.
    static ZQSurroundSpeakerNestView::DragStarter starter;
    return starter;
}

QImage surroundNestImage(const char *name)
{
    return qm::ui::imageNamed(QString::fromLatin1(name));
}

} // namespace

// ---- drag types

namespace ZQSurroundDragTypes {

QString speakerItemViewType()
{
    return qm::ui::privateMimeType(QStringLiteral("com.quillmesh.surround.speaker-item"));
}

QString privateNestType()
{
    return qm::ui::privateMimeType(QStringLiteral("com.quillmesh.surround.nest"));
}

QString nestViewDataType()
{
    return qm::ui::privateMimeType(QStringLiteral("SurroundSpeakerNestViewDataType"));
}

QString speakersListDataType()
{
    return qm::ui::privateMimeType(QStringLiteral("SurroundSpeakersListTableViewDataType"));
}

bool hasDragImage(const QMimeData *data)
{
    // The image is decoded as well as looked up: data that announces an image but yields a null
    // one counts as having none.
    return data && data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull();
}

void setDragImage(QMimeData *data)
{
    data->setImageData(surroundNestImage("ic_speaker"));
}

} // namespace ZQSurroundDragTypes

// ---- slot view

ZQSurroundSpeakerNestView::ZQSurroundSpeakerNestView(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("ZQSurroundSpeakerNestView"));
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
}

ZQSurroundSpeakerNestView::~ZQSurroundSpeakerNestView() = default;

bool ZQSurroundSpeakerNestView::isPressTimerActive() const
{
    return m_pressPending;
}

void ZQSurroundSpeakerNestView::stopPressTimer()
{
    // A step already scheduled finds another generation and does nothing.
    ++m_pressGeneration;
    m_pressPending = false;
}

void ZQSurroundSpeakerNestView::setDragStarter(DragStarter starter)
{
    surroundNestDragStarter() = std::move(starter);
}

QMimeData *ZQSurroundSpeakerNestView::makeDragData() const
{
    auto *data = new QMimeData;
    ZQSurroundDragTypes::setDragImage(data);
    // The same name goes out under two types because acceptsDrag below looks only for the private
    // one, while the chooser's list takes the other.
    data->setData(ZQSurroundDragTypes::nestViewDataType(), m_positionName.toUtf8());
    data->setData(ZQSurroundDragTypes::privateNestType(), m_positionName.toUtf8());
    return data;
}

bool ZQSurroundSpeakerNestView::acceptsDrag(const QObject *source, const QMimeData *data) const
{
    if (!ZQSurroundDragTypes::hasDragImage(data))
        return false;
    return qm::ui::acceptsDropFromInside(source, data, ZQSurroundDragTypes::speakerItemViewType())
           || qm::ui::acceptsDropFromInside(source, data, ZQSurroundDragTypes::privateNestType());
}

bool ZQSurroundSpeakerNestView::performDrop(const QObject *source, const QMimeData *data)
{
    if (!m_delegate || !acceptsDrag(source, data))
        return true;
    // The strip type is tested first, so data carrying both types counts as a strip image. The
    // text "3" calls the delegate with 3, while "x" fails to parse and changes nothing. Only the
    // number format is checked here, not the range.
    if (data->hasFormat(ZQSurroundDragTypes::speakerItemViewType())) {
        bool ok = false;
        const qint64 index = QString::fromUtf8(data->data(ZQSurroundDragTypes::speakerItemViewType())).trimmed().toLongLong(&ok);
        if (ok)
            m_delegate->speakerDidAddAtIndex(index, this);
        return true;
    }
    const QString sourceName = QString::fromUtf8(data->data(ZQSurroundDragTypes::privateNestType()));
    // The name is empty when the dragged view was never given a position; there is then no source
    // slot to report.
    if (!sourceName.isEmpty())
        m_delegate->speakerSwipe(sourceName, m_positionName);
    return true;
}

void ZQSurroundSpeakerNestView::sendLongPressCommand()
{
    stopPressTimer();
    if (!m_buttonIsDown)
        return;
    QMimeData *data = makeDragData();
    // The hook receives the bare pointer and nothing here deletes the data afterwards, so the hook
    // takes it over. On the other path QDrag owns it.
    if (auto &starter = surroundNestDragStarter()) {
        starter(this, data);
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // exec returns only once the drag has ended, so any drop on a slot has already reached the
    // delegate by the next statement.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The release that ends a drag does not reach this view.
    m_buttonIsDown = false;
}

void ZQSurroundSpeakerNestView::mousePressEvent(QMouseEvent *event)
{
    m_buttonIsDown = true;
    stopPressTimer();
    m_pressPending = true;
    // On the dispatch clock, so the press is timed like every other step of the set-up.
    const QPointer<ZQSurroundSpeakerNestView> self(this);
    // Taken after stopPressTimer has raised the count. From 0, a first press captures 1, its
    // release makes it 2 and a quick second press captures 3. When the first step fires it finds 3
    // instead of 1 and does nothing, although the button is down again.
    const quint64 generation = m_pressGeneration;
    qm::mainQueue().after(std::chrono::milliseconds(kLongPressMs), [self, generation] {
        if (self && self->m_pressGeneration == generation)
            self->sendLongPressCommand();
    });
    event->accept();
}

void ZQSurroundSpeakerNestView::mouseReleaseEvent(QMouseEvent *event)
{
    m_buttonIsDown = false;
    stopPressTimer();
    event->accept();
}

void ZQSurroundSpeakerNestView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event->source(), event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QLabel::update();
    } else {
        event->ignore();
    }
}

void ZQSurroundSpeakerNestView::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrag(event->source(), event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ZQSurroundSpeakerNestView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QLabel::update();
    event->accept();
}

void ZQSurroundSpeakerNestView::dropEvent(QDropEvent *event)
{
    performDrop(event->source(), event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QLabel::update();
}

// ---- slot

ZQSurroundSpeakerNest::ZQSurroundSpeakerNest(QObject *parent) : QObject(parent) {}

ZQSurroundSpeakerNest::~ZQSurroundSpeakerNest() = default;

void ZQSurroundSpeakerNest::changeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Compares the pointer, not the contents: a speaker whose name changed in place needs a direct
    // call to update().
    if (speaker == m_speaker)
        return;
    m_speaker = speaker;
    update();
}

void ZQSurroundSpeakerNest::update()
{
    if (m_speakerName) {
        m_speakerName->setTextFont(qm::ui::boldGuiFont(12));
        m_speakerName->setTextColor(Qt::white);
        // The label ignores a null text: an emptied slot (or a speaker without a name yet)
        // is given an empty one, so the last speaker's name does not stay under it.
        const QString name = m_speaker ? m_speaker->name() : QString();
        m_speakerName->setText(name.isNull() ? QStringLiteral("") : name);
    }
    if (m_nestView)
        m_nestView->setPixmap(QPixmap::fromImage(surroundNestImage(m_speaker ? "ic_speaker" : "ic_speakerarea")));
}

void ZQSurroundSpeakerNest::updateVisibility(bool hidden)
{
    if (m_container)
        m_container->setHidden(hidden);
    // Only showing empties the slot; hiding leaves the speaker in it, and speaker() still returns
    // it.
    if (!hidden)
        changeSpeaker(nullptr);
}

bool ZQSurroundSpeakerNest::isHidden() const
{
    // Reads the slot's own hidden flag, so a slot on a page that is not on screen does not count
    // as hidden for that reason. Without a container the answer is false.
    return m_container && m_container->isHidden();
}

QString ZQSurroundSpeakerNest::positionName() const
{
    // Without a view the name is empty, which makes positionTitleName() empty too.
    return m_nestView ? m_nestView->positionName() : QString();
}

QString ZQSurroundSpeakerNest::positionTitleName() const
{
    const QString name = positionName();
    if (name == QLatin1String("fl"))
        return qm::localized("COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT");
    if (name == QLatin1String("fr"))
        return qm::localized("COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT");
    if (name == QLatin1String("c"))
        return qm::localized("COM_SID_CENTER");
    if (name == QLatin1String("rr"))
        return qm::localized("COM_STR_SPEAKER_SURROUND_R");
    if (name == QLatin1String("rl"))
        return qm::localized("COM_STR_SPEAKER_SURROUND_L");
    return QString();
}

void ZQSurroundSpeakerNest::showWave(bool show)
{
    // The wave labels are guarded pointers: one that was never set or is already destroyed reads
    // as null and is skipped.
    for (QLabel *wave : {m_waveLeft.data(), m_waveRight.data()})
        if (wave)
            wave->setVisible(show);
}
