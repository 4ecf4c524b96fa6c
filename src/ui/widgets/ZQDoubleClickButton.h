#pragma once
// A button that reports double clicks to its delegate instead of clicking: a single click is a
// normal click, the second and every further click of a quick series goes to the delegate only.
// Main thread only.

#include <QPushButton>

class ZQDoubleClickButton;

class ZQDoubleClickButtonDelegateProtocol
{
public:
    virtual ~ZQDoubleClickButtonDelegateProtocol() = default;
    virtual void clickableBoxDoubleClicked(ZQDoubleClickButton *button) {}
};

class ZQDoubleClickButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    ZQDoubleClickButtonDelegateProtocol *delegate() const { return m_delegate; }
    void setDelegate(ZQDoubleClickButtonDelegateProtocol *delegate) { m_delegate = delegate; }
    // The click count of the last press: 1, 2, 3, … within the double-click interval.
    int clickCount() const { return m_clickCount; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void press(QMouseEvent *event);

    ZQDoubleClickButtonDelegateProtocol *m_delegate = nullptr;
    int m_clickCount = 0;
    quint64 m_lastPressTime = 0;
    Qt::MouseButton m_lastButton = Qt::NoButton;
};
