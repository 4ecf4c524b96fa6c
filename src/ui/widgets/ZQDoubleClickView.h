#pragma once
// Small views that change how clicks, double clicks, drops and pointer tracking are passed on.
// Delegates are not owned; whoever sets one clears it before it goes. A delegate operation left at
// its default does what the view's base class would.

#include <QDropEvent>
#include <QFrame>
#include <QWidget>

#include <atomic>

class ZQDoubleClickViewDelegate
{
public:
    virtual ~ZQDoubleClickViewDelegate() = default;
    virtual void doubleClick() {}
    virtual void rightMouseClick() {}
};

// A box whose double click goes to its delegate only; other clicks reach the box as usual.
class ZQDoubleClickView : public QFrame
{
    Q_OBJECT
public:
    explicit ZQDoubleClickView(QWidget *parent = nullptr);
    ZQDoubleClickViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQDoubleClickViewDelegate *delegate) { m_delegate = delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    ZQDoubleClickViewDelegate *m_delegate = nullptr;
};

// The drag operation the draggable view takes: Qt has no "generic" operation, so the link action
// stands for it (sources inside the application offer it for moves between our own views).
inline constexpr Qt::DropAction kDragOperationGeneric = Qt::LinkAction;

class ZQDraggingDestination
{
public:
    virtual ~ZQDraggingDestination() = default;
    virtual bool prepareForDragOperation(QDropEvent *event) { return true; }
    virtual bool performDragOperation(QDropEvent *event) { return false; }
    virtual void concludeDragOperation(QDropEvent *event) {}
};

// Takes drags from our own views that carry the general drag type and allow the generic
// operation, and hands the drop to its delegate; a drag from another application never reaches it.
class ZQDraggableView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQDraggableView(QWidget *parent = nullptr);
    ZQDraggingDestination *delegate() const { return m_delegate; }
    void setDelegate(ZQDraggingDestination *delegate) { m_delegate = delegate; }

    // The operation a drag that allows `allowed` gets: generic, or none (IgnoreAction).
    static Qt::DropAction draggingOperation(Qt::DropActions allowed);
    // Whether a drag from `source` with `data` may be dropped here at all.
    static bool acceptsDrag(const QObject *source, const QMimeData *data);

protected:
    // The drop of an accepted drag, through the delegate.
    void deliverDrop(QDropEvent *event);
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ZQDraggingDestination *m_delegate = nullptr;
};

// Hears the pointer entering and leaving (subclass hooks; both do nothing here).
class ZQTrackedView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQTrackedView(QWidget *parent = nullptr);

protected:
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class ZQTrackingPopoverDelegate
{
public:
    virtual ~ZQTrackingPopoverDelegate() = default;
    virtual void closedPopover() {}
};

// Tells its delegate when the pointer leaves it.
class ZQTrackingPopover : public QWidget
{
    Q_OBJECT
public:
    explicit ZQTrackingPopover(QWidget *parent = nullptr);
    ZQTrackingPopoverDelegate *delegate() const { return m_delegate.load(); }
    void setDelegate(ZQTrackingPopoverDelegate *delegate) { m_delegate.store(delegate); }

protected:
    void leaveEvent(QEvent *event) override;

private:
    std::atomic<ZQTrackingPopoverDelegate *> m_delegate{nullptr};
};
