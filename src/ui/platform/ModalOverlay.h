#pragma once
// The modal overlay for windows: a layer over a window's content (or over the content view only,
// leaving the title bar free) that takes every click and key meant for what lies below it, with a
// content view centred on it. The content can slide in; the overlay follows the host's size.
//
//   auto *overlay = new qm::ui::ModalOverlay(content);   // takes the content
//   overlay->setAnimationDirection(qm::ui::ModalOverlay::FromTop);
//   overlay->showOn(window->contentView());
//   ...
//   overlay->dismiss();                                 // closes and deletes it later
//
// Main thread only.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace qm::ui {

class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    // Where the content comes from when it is shown.
    enum Direction { NoAnimation = 0, FromBottom = 1, FromTop = 2, FromLeft = 3, FromRight = 4 };
    static constexpr int kAnimationMs = 300;

    explicit ModalOverlay(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    int animationDirection() const { return m_direction; }
    void setAnimationDirection(int direction) { m_direction = direction; }
    bool closesOnBackgroundClick() const { return m_closesOnBackgroundClick; }
    void setClosesOnBackgroundClick(bool closes) { m_closesOnBackgroundClick = closes; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // Whether the content is re-centred when the host changes size (else it keeps its place).
    bool allowsResizing() const { return m_allowsResizing; }
    void setAllowsResizing(bool allows) { m_allowsResizing = allows; }

    // Covers `host` and shows the content on it.
    void showOn(QWidget *host);
    // Hides the overlay and deletes it on the next turn of the event loop.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followHost();
    QPoint centredPosition() const;

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_host;
    int m_direction = NoAnimation;
    bool m_closesOnBackgroundClick = true;
    bool m_allowsResizing = true;
    bool m_dismissed = false;
    QColor m_backgroundColor = QColor(0, 0, 0, 0);
};

} // namespace qm::ui
