#pragma once
// The ring around the widget that has the keyboard focus. The application's flat buttons and its
// own controls draw no focus of their own, so without it Tab moves the focus unseen. As on the
// other platform: a text field shows the ring whenever it has the focus; any other control shows
// it once the keyboard moves the focus (Tab, Backtab), until the next mouse press.
//
//   qm::ui::FocusRing::install();   // once, after the application object is made

#include <QPointer>
#include <QWidget>

namespace qm::ui {

class FocusRing : public QObject
{
    Q_OBJECT
public:
    // Later calls do nothing. Needs the application object.
    static void install();
    // Takes the ring away again (a test that installed it leaves the others without it).
    static void remove();
    static FocusRing *instance();

    // The widget ringed now (null when no ring shows), and the ring's frame in its window.
    QWidget *ringed() const;
    QRect ringFrame() const;

    // How far the ring stands out of the widget's edges.
    static constexpr int kOutset = 3;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing();
    ~FocusRing() override;
    void focusChanged(QWidget *now);
    void scheduleUpdate();
    void update();
    bool wantsRing(const QWidget *w) const;

    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_view;
    bool m_keyboardMoved = false;
    bool m_updateScheduled = false;
};

} // namespace qm::ui
