#pragma once
// A press-and-hold button: one call to its delegate at the press and one more every 0.1 s until
// release; the delegate's dragged call is the click. Hover is reported too. Main thread only.

#include "ui/widgets/ZQTrackedButton.h"

#include <memory>

namespace qm {
class DispatchTimer;
}

class ZQTrackedButtonWithCustomClick;

class ZQTrackedButtonWithCustomClickDelegate
{
public:
    virtual ~ZQTrackedButtonWithCustomClickDelegate() = default;
    virtual void trackedButtonMouseEntered(ZQTrackedButtonWithCustomClick *button) {}
    virtual void trackedButtonMouseExited(ZQTrackedButtonWithCustomClick *button) {}
    virtual void trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *button) {}
};

class ZQTrackedButtonWithCustomClick : public ZQTrackedButton
{
    Q_OBJECT
public:
    static constexpr int kRepeatMs = 100;

    explicit ZQTrackedButtonWithCustomClick(QWidget *parent = nullptr);
    ~ZQTrackedButtonWithCustomClick() override;

    ZQTrackedButtonWithCustomClickDelegate *customClickDelegate() const { return m_delegate; }
    void setDelegate(ZQTrackedButtonWithCustomClickDelegate *delegate) { m_delegate = delegate; }
    // "norImage" and "highlightImage" of additionalProperties (QImage) are read by the button itself.
    bool isRepeating() const { return m_timer != nullptr; }

    void mouseEntered() override;
    void mouseExited() override;

    void timerMethod();
    void terminateDraggedTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showImage(const char *key);

    std::unique_ptr<qm::DispatchTimer> m_timer;
    ZQTrackedButtonWithCustomClickDelegate *m_delegate = nullptr;
    QImage m_shownImage;
};
