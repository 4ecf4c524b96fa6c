#pragma once
// Limits what the user types to 22 characters (UTF-16 code units); shows and takes text unchanged.

#include <QValidator>

class ZQTextLimitFormatter : public QValidator
{
    Q_OBJECT
public:
    static constexpr int kMaximumLength = 22;

    using QValidator::QValidator;

    static QString stringForObjectValue(const QString &value) { return value; }
    static bool getObjectValue(QString *object, const QString &string)
    {
        if (object)
            *object = string;
        return true;
    }
    static bool isPartialStringValid(const QString &partial) { return partial.size() < kMaximumLength + 1; }

    State validate(QString &input, int &pos) const override
    {
        return isPartialStringValid(input) ? Acceptable : Invalid;
    }
};
