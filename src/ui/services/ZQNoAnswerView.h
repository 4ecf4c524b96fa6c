#pragma once
// What a service root shows in place of its page when the busy overlay's watchdog ended a wait:
// the localised "No answer from the speaker" and a Retry button that asks again. The root hides
// it as soon as an answer comes, the user picks another tab or a new request goes out. Main
// thread only.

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

    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retryButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retry();

    QLabel *m_message = nullptr;
    QPushButton *m_retryButton = nullptr;
    std::function<void()> m_retry;
};
