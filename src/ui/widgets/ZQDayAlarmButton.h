#pragma once
// The week-day toggles of the alarm editor: each button and each label points to the next day's
// control, so the chain is walked from the first (Saturday) control. The controls are owned by
// their parent view, as every widget is; a link never outlives the control it points to.
// In an interface file a link is the next control's object name
// (<property name="nextButtonName" stdset="0"><string>sunday</string></property>), resolved in
// the control's window when the control is first polished.

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace qm::ui {
// The object named `name` in the window of `control`, or nullptr (also for an empty name).
QObject *findLinkedControl(QWidget *control, const QString &name);
} // namespace qm::ui

class ZQDayAlarmButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString nextButtonName READ nextButtonName WRITE setNextButtonName)
public:
    using QPushButton::QPushButton;
    QObject *nextButton() const { return m_nextButton; }
    void setNextButton(QObject *next) { m_nextButton = next; }
    QString nextButtonName() const { return m_nextButtonName; }
    void setNextButtonName(const QString &name) { m_nextButtonName = name; }

protected:
    bool event(QEvent *event) override;

private:
    QPointer<QObject> m_nextButton;
    QString m_nextButtonName;
};

class ZQDayAlarmLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString nextLabelName READ nextLabelName WRITE setNextLabelName)
public:
    using QLabel::QLabel;
    QObject *nextLabel() const { return m_nextLabel; }
    void setNextLabel(QObject *next) { m_nextLabel = next; }
    QString nextLabelName() const { return m_nextLabelName; }
    void setNextLabelName(const QString &name) { m_nextLabelName = name; }

protected:
    bool event(QEvent *event) override;

private:
    QPointer<QObject> m_nextLabel;
    QString m_nextLabelName;
};
