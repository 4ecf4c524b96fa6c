#pragma once
// Command templates: a resource file "templates/<name>.xml" holding the command's XML with
// placeholders, filled with values and prefixed by its family ("UIC?cmd=" or "CPM?cmd=").
//
// Filling happens in one pass over the template text: an inserted value is never scanned again for
// placeholders, and a text value is XML-escaped, so whatever characters it holds it reaches the
// speaker as exactly one parameter value. Markup fragments that the model builds itself from values
// it escaped (item lists, playlist and group fragments) are passed as TemplateValue::markup and go
// in as they are.
//
// Two styles:
// - format style: placeholders follow printf-like rules ("%@" any value, "%d" "%i" "%ld" "%u" "%lu"
//   "%f" "%.1f" and the like, "%%" a percent sign); each placeholder takes the next value.
// - in-order style: each "%@" takes the next value; nothing else in the text is a placeholder.
// Values beyond the placeholders are dropped; a placeholder without a value becomes empty (some
// callers leave out trailing values, and a literal "%@" must never reach the speaker).

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>

class TemplateValue
{
public:
    enum class Kind { Text, Markup, Integer, Unsigned, Double };

    TemplateValue(const QString &text) : m_kind(Kind::Text), m_text(text) {}
    TemplateValue(const char *text) : m_kind(Kind::Text), m_text(QString::fromUtf8(text)) {}
    TemplateValue(int value) : m_kind(Kind::Integer), m_int(value) {}
    TemplateValue(long value) : m_kind(Kind::Integer), m_int(value) {}
    TemplateValue(long long value) : m_kind(Kind::Integer), m_int(value) {}
    TemplateValue(unsigned value) : m_kind(Kind::Unsigned), m_uint(value) {}
    TemplateValue(unsigned long value) : m_kind(Kind::Unsigned), m_uint(value) {}
    TemplateValue(unsigned long long value) : m_kind(Kind::Unsigned), m_uint(value) {}
    TemplateValue(double value) : m_kind(Kind::Double), m_double(value) {}
    // XML the model built from escaped values; inserted unescaped.
    static TemplateValue markup(const QString &xml);

    Kind kind() const { return m_kind; }
    // The value as it goes into the command: texts escaped, markup as it is, numbers in decimal.
    QString inserted() const;
    // The value as a printf conversion would give it ('d', 'u', 'f', ...), with precision for 'f'.
    QString converted(QChar conversion, int precision) const;

private:
    Kind m_kind;
    QString m_text;
    std::int64_t m_int = 0;
    std::uint64_t m_uint = 0;
    double m_double = 0;
};

using TemplateValues = QList<TemplateValue>;

// Raised for a template that has no resource file: name "Error", reason
// "Not exist template file with name: <name>".
class ZQTemplateError : public std::runtime_error
{
public:
    explicit ZQTemplateError(const QString &templateName);
    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    const QString &templateName() const { return m_templateName; }
    // "Error: <reason>", for log lines.
    QString description() const;

private:
    QString m_name;
    QString m_reason;
    QString m_templateName;
};

class ZQTemplateManager
{
public:
    // Format style. Throws ZQTemplateError when the template does not exist.
    QString requestWithTemplate(const QString &templateName, const TemplateValues &values);
    // In-order style.
    QString requestWithTemplate(const QString &templateName, const QStringList &values);
    QString requestInOrderWithTemplate(const QString &templateName, const TemplateValues &values);

    // The filling alone, for a template text already loaded.
    static QString fillFormat(const QString &text, const TemplateValues &values, QString *logged = nullptr,
                              const QList<int> &secretPositions = {});
    static QString fillInOrder(const QString &text, const TemplateValues &values, QString *logged = nullptr,
                               const QList<int> &secretPositions = {});

    // The template text of `templateName`; throws ZQTemplateError when there is none.
    static QString templateText(const QString &templateName);
    // The positions (from 0) of the values of `templateName` that are secrets (passwords, pass
    // phrases), masked in the log.
    static QList<int> secretValuePositions(const QString &templateName);

    // Number of "%@" placeholders (in-order style) and of all placeholders (format style) of a text.
    static int countInOrderPlaceholders(const QString &text);
    static int countFormatPlaceholders(const QString &text);

private:
    QString build(const QString &templateName, const TemplateValues &values, bool formatStyle);
};
