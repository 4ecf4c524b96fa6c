#pragma once
// The week-day toggles of the alarm editor: each button and each label points to the next day's
// control, so the chain is walked from the first (Saturday) control. The controls are owned by
// their parent view, as every widget is; a link never outlives the control it points to.

#include <QLabel>
#include <QPointer>
#include <QPushButton>

class ZQDayAlarmButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QObject *nextButton() const { return m_nextButton; }
    void setNextButton(QObject *next) { m_nextButton = next; }

private:
    QPointer<QObject> m_nextButton;
};

class ZQDayAlarmLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    QObject *nextLabel() const { return m_nextLabel; }
    void setNextLabel(QObject *next) { m_nextLabel = next; }

private:
    QPointer<QObject> m_nextLabel;
};
