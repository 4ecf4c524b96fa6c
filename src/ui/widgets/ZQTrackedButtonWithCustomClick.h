#pragma once
// A press-and-hold button: one call to its delegate at the press and one more every 0.1 s until
// release; the delegate's dragged call is the click. Hover is reported too. Main thread only.

#include <QAbstractButton>
#include <QVariantMap>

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

class ZQTrackedButtonWithCustomClick : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kRepeatMs = 100;

    explicit ZQTrackedButtonWithCustomClick(QWidget *parent = nullptr);
    ~ZQTrackedButtonWithCustomClick() override;

    void setDelegate(ZQTrackedButtonWithCustomClickDelegate *delegate) { m_delegate = delegate; }
    bool isMouseOver() const { return m_mouseOver; }
    QString spkIP() const { return m_spkIP; }
    void setSpkIP(const QString &address) { m_spkIP = address; }
    // "norImage" and "highlightImage" (QImage) are read by the button itself.
    QVariantMap &additionalProperties() { return m_additionalProperties; }
    bool isRepeating() const { return m_timer != nullptr; }

    void timerMethod();
    void terminateDraggedTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showImage(const char *key);

    std::unique_ptr<qm::DispatchTimer> m_timer;
    bool m_mouseOver = false;
    ZQTrackedButtonWithCustomClickDelegate *m_delegate = nullptr;
    QString m_spkIP;
    QVariantMap m_additionalProperties;
    QImage m_shownImage;
};
