#pragma once
// A button that tells its delegate when the pointer enters and leaves it; what it shows on hover
// is the delegate's choice (typically the "norImage" and "highlightImage" of its properties).
// Qt's enter and leave events follow the visible part of the button, so the tracking never needs
// rebuilding. Main thread only.

#include <QPushButton>
#include <QVariantMap>

class ZQTrackedButton;

class ZQTrackedButtonDelegate
{
public:
    virtual ~ZQTrackedButtonDelegate() = default;
    virtual void trackedButtonMouseEntered(ZQTrackedButton *button) {}
    virtual void trackedButtonMouseExited(ZQTrackedButton *button) {}
};

class ZQTrackedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZQTrackedButton(QWidget *parent = nullptr);

    ZQTrackedButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQTrackedButtonDelegate *delegate) { m_delegate = delegate; }
    bool isMouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }
    QString spkIP() const { return m_spkIP; }
    void setSpkIP(const QString &address) { m_spkIP = address; }
    // Free for the owner; "norImage" and "highlightImage" (QImage) have a fixed meaning.
    QVariantMap &additionalProperties() { return m_additionalProperties; }
    void setAdditionalProperties(const QVariantMap &properties) { m_additionalProperties = properties; }

    void createTrackingArea();
    // mouseOver, then the delegate; the standard handling is not run.
    virtual void mouseEntered();
    virtual void mouseExited();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_mouseOver = false;
    ZQTrackedButtonDelegate *m_delegate = nullptr;
    QString m_spkIP;
    QVariantMap m_additionalProperties;
};
