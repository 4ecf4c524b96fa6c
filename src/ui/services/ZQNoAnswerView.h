#pragma once
// What a page (a service root, a sign-in form, a list) shows in its place when the busy overlay's
// watchdog ended a wait: the localised "No answer from the speaker" and a Retry button that asks
// again. The page hides it as soon as an answer comes, the user moves on or a new request goes
// out. Main thread only.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class ZQNoAnswerView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQNoAnswerView(QWidget *parent = nullptr);

    // What Retry runs; the view hides itself first.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }

    // Shows the view filling `host` (made once per host), Retry running `retry`.
    static ZQNoAnswerView *showOnView(QWidget *host, std::function<void()> retry);
    // The view shown over `host`, else null.
    static ZQNoAnswerView *shownOnView(QWidget *host);
    // An answer came or a new request went out: the view over `host` goes.
    static void removeFromView(QWidget *host);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retryButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retry();

    QLabel *m_message = nullptr;
    QPushButton *m_retryButton = nullptr;
    std::function<void()> m_retry;
};
