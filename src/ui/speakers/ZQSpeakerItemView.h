#pragma once
// The surround set-up's strip: ZQSpeakerItemView is the draggable image of one candidate speaker
// (its name as plain text under "ic_speaker.png"); a press starts a drag at once that carries the
// image's index under kSpeakerItemViewUTI. ZQCustomDragNDropScrollView is the strip itself, a
// drop area that hands a slot's position name dragged onto it to its delegate;
// ZQCustomDropScrollView only ends a dragged tab item's drag over it. The closed-hand cursor shows
// while a strip image is dragged and is restored when the drag ends.
//
// Drops are taken only from inside the process and only with the drag image. Main thread only.

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class ZQScrollingTextView;

class ZQSpeakerItemView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 155;
    static constexpr int kHeight = 68;

    explicit ZQSpeakerItemView(const QRect &frame, QWidget *parent = nullptr);
    ~ZQSpeakerItemView() override;

    qint64 speakerIndex() const { return m_speakerIndex; }
    void setSpeakerIndex(qint64 index) { m_speakerIndex = index; }
    // Plain text.
    void setSpeakerName(const QString &name);
    QString speakerName() const;
    ZQScrollingTextView *speakerTitle() const { return m_speakerTitle; }
    QLabel *imageView() const { return m_imageView; }

    // The drag's data: the image, and the index as decimal text.
    QMimeData *makeDragData() const;
    // The view drawn as it looks, also while hidden.
    QImage imageRepresentation();

    // Tests stand in for the platform's drag loop; unset, a real QDrag runs.
    using DragStarter = std::function<void(ZQSpeakerItemView *view, QMimeData *data)>;
    static void setDragStarter(DragStarter starter);

    // Takes the image out of its strip: hidden now, destroyed once no drag of it runs. The drag's
    // own event loop delivers the drop, which rebuilds the strip while this view's press is still
    // under way.
    void retire();
    bool isRetired() const { return m_retired; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 m_speakerIndex = 0;
    bool m_dragging = false;
    bool m_retired = false;
    QLabel *m_imageView;
    ZQScrollingTextView *m_speakerTitle;
};

class ZQCustomDragNDropScrollViewDelegate
{
public:
    virtual ~ZQCustomDragNDropScrollViewDelegate() = default;
    // A slot's speaker was dragged onto the strip.
    virtual void addedToScrollViewPanel(const QString &positionName) = 0;
};

class ZQCustomDragNDropScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZQCustomDragNDropScrollView(QWidget *parent = nullptr);

    ZQCustomDragNDropScrollViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQCustomDragNDropScrollViewDelegate *delegate) { m_delegate = delegate; }

    bool acceptsDrag(const QObject *source, const QMimeData *data) const;
    // Hands a slot's name to the delegate; always true, as a finished drop.
    bool performDrop(const QObject *source, const QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ZQCustomDragNDropScrollViewDelegate *m_delegate = nullptr;
};

class ZQCustomDropScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZQCustomDropScrollView(QWidget *parent = nullptr);

    bool acceptsDrag(const QObject *source, const QMimeData *data) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
