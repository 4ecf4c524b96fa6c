#pragma once
// Keeping typed input within what the speakers accept: names of at most 64 UTF-8 bytes (with a
// toast, at most one every 3 s per formatter), and the two-digit numeric fields of the sleep timer
// and the alarm, clamped by their kind when editing ends. Main thread only.

#include <QLineEdit>
#include <QValidator>

#include <memory>

class ZQLengthRestrictedTextFieldCell : public QValidator
{
    Q_OBJECT
public:
    static constexpr int kMaximumBytes = 64;
    static constexpr int kToastGuardMs = 3000;

    explicit ZQLengthRestrictedTextFieldCell(QObject *parent = nullptr);

    static QString stringForObjectValue(const QString &value) { return value; }
    static bool getObjectValue(QString *object, const QString &string)
    {
        if (object)
            *object = string;
        return true;
    }
    // Plain strings are used: no attributed form.
    static QString attributedStringForObjectValue(const QString &) { return QString(); }
    bool isPartialStringValid(const QString &proposed) const;
    bool popup() const { return *m_popup; }

    State validate(QString &input, int &pos) const override;

private:
    // Shared with the pending re-arm, which may outlive the formatter.
    std::shared_ptr<bool> m_popup = std::make_shared<bool>(true);
};

class OnlyIntegerValueFormatter : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    // Refusals other than length beep.
    static bool isPartialStringValid(const QString &proposed, bool *beep = nullptr);
    State validate(QString &input, int &pos) const override;
    // Whole numbers with at least two digits.
    static QString format(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }
};

class ZQTextFieldForwardEvent;

class ZQTextFieldForwardEventDelegate
{
public:
    virtual ~ZQTextFieldForwardEventDelegate() = default;
    virtual void textDidChangeForTextField(ZQTextFieldForwardEvent *field) {}
    virtual void textDidEndEditingForTextField(ZQTextFieldForwardEvent *field) {}
};

class ZQTextFieldForwardEvent : public QLineEdit
{
    Q_OBJECT
public:
    // AlarmHour is the 12-hour field (1..12); the alarm editor's 24-hour mode takes 0..23.
    enum DataType { SleepTimerMinutes = 0, AlarmHour = 1, AlarmMinute = 2, AlarmHour24 = 3 };

    explicit ZQTextFieldForwardEvent(QWidget *parent = nullptr);

    int textFieldDataType() const { return m_dataType; }
    void setTextFieldDataType(int type) { m_dataType = type; }
    int textFieldValueMaxLimit() const { return m_maxLimit; }
    void setTextFieldValueMaxLimit(int limit) { m_maxLimit = limit; }
    bool canEditTextField() const { return m_canEdit; }
    void setCanEditTextField(bool canEdit);
    void setTextfieldDelegate(ZQTextFieldForwardEventDelegate *delegate) { m_delegate = delegate; }

    void setupValueLimit();
    void textDidEndEditing();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_dataType = SleepTimerMinutes;
    int m_maxLimit = 90;
    bool m_canEdit = true;
    ZQTextFieldForwardEventDelegate *m_delegate = nullptr;
};
