/*
 * Builds command requests by putting values into templates read from the resources. Each request
 * passes through build(), which loads the text, fills it in one of two styles and puts the family
 * and "?cmd=" in front. The format style reads printf-like placeholders; the in-order style knows
 * only "%@". Both fillers write two strings in step, the real one to send and one with secret
 * values masked, and only the masked one may go to the log.
 */
#include "model/ZQTemplateManager.h"

#include "model/ZQRequestConstants.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/TextValue.h"

// Changes only how the string is inserted: inserted() passes markup through unescaped, so the
// caller must supply well-formed XML.
TemplateValue TemplateValue::markup(const QString &xml)
{
    TemplateValue value(xml);
    value.m_kind = Kind::Markup;
    return value;
}

QString TemplateValue::inserted() const
{
    switch (m_kind) {
    case Kind::Text:
        return qm::htmlEscape(m_text);
    case Kind::Markup:
        return m_text;
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Unsigned:
        return QString::number(m_uint);
    case Kind::Double:
        // Fixed at six decimals, as "%f" prints: 0.5 becomes "0.500000".
        return QString::number(m_double, 'f', 6);
    }
    return QString();
}

QString TemplateValue::converted(QChar conversion, int precision) const
{
    const char c = conversion.toLatin1();
    // Strings ignore the conversion, so text under "%d" is still inserted whole. Numbers under
    // "%c" come out as digits: 65 gives "65", not "A".
    if (m_kind == Kind::Text || m_kind == Kind::Markup || c == '@' || c == 's' || c == 'c')
        return inserted();
    switch (c) {
    case 'd':
    case 'i':
        // The cast cuts towards zero: 2.9 gives "2" and -2.9 gives "-2".
        if (m_kind == Kind::Double)
            return QString::number(static_cast<qint64>(m_double));
        return m_kind == Kind::Unsigned ? QString::number(m_uint) : QString::number(m_int);
    case 'u':
        if (m_kind == Kind::Double)
            return QString::number(static_cast<quint64>(m_double));
        // A negative integer wraps modulo 2^64: -1 gives "18446744073709551615".
        return m_kind == Kind::Integer ? QString::number(static_cast<quint64>(m_int)) : QString::number(m_uint);
    case 'x':
    case 'X':
    case 'o': {
        const int base = c == 'o' ? 8 : 16;
        const quint64 v = m_kind == Kind::Unsigned ? m_uint
                          : m_kind == Kind::Integer ? static_cast<quint64>(m_int)
                                                    : static_cast<quint64>(m_double);
        QString s = QString::number(v, base);
        return c == 'X' ? s.toUpper() : s;
    }
    default: {
        // f F e E g G
        const double v = m_kind == Kind::Double ? m_double
                         : m_kind == Kind::Unsigned ? static_cast<double>(m_uint)
                                                    : static_cast<double>(m_int);
        const char format = (c == 'F') ? 'f' : c;
        // A precision of -1 means none was given and falls back to six, as in C. The integer 3
        // under "%.1f" gives "3.0".
        return QString::number(v, format, precision < 0 ? 6 : precision);
    }
    }
}

ZQTemplateError::ZQTemplateError(const QString &templateName)
    : std::runtime_error(("Not exist template file with name: " + templateName).toStdString()),
      m_name(QStringLiteral("Error")),
      m_reason(QStringLiteral("Not exist template file with name: %1").arg(templateName)),
      m_templateName(templateName)
{
}

QString ZQTemplateError::description() const
{
    return m_name + QStringLiteral(": ") + m_reason;
}

namespace {

const QString kStars(54, QLatin1Char('*'));

struct Placeholder
{
    qsizetype start = 0;
    qsizetype end = 0; // one past the conversion character
    QChar conversion;  // '@', 'd', ...; '%' for a literal percent sign
    int precision = -1;
};

// The placeholder starting at text[i] == '%', or false when the '%' starts none.
bool readPlaceholder(const QString &text, qsizetype i, Placeholder &out)
{
    const qsizetype n = text.size();
    qsizetype j = i + 1;
    if (j >= n)
        return false;
    if (text[j] == QLatin1Char('%') || text[j] == QLatin1Char('@')) {
        out = {i, j + 1, text[j], -1};
        return true;
    }
    // Flags and width, like the length letters further down, are skipped without being stored:
    // "%05d" acts as "%d". A space counts as a flag, so "50% done" contains the placeholder "% d";
    // a plain percent sign in a format template is best written "%%".
    while (j < n && QStringView(u"-+ #0").contains(text[j]))
        ++j;
    while (j < n && text[j].isDigit())
        ++j;
    int precision = -1;
    if (j < n && text[j] == QLatin1Char('.')) {
        ++j;
        precision = 0;
        while (j < n && text[j].isDigit()) {
            // The cap keeps the int from overflowing on long digit runs: "%.100f" goes 1, 10, then
            // 64 instead of 100.
            precision = std::min(precision * 10 + text[j].digitValue(), 64);
            ++j;
        }
    }
    while (j < n && QStringView(u"hlqztjL").contains(text[j]))
        ++j;
    if (j >= n || !QStringView(u"diouxXeEfFgGcs@").contains(text[j]))
        return false;
    out = {i, j + 1, text[j], precision};
    return true;
}

QString masked(const TemplateValue &value, int position, const QList<int> &secretPositions, QChar conversion,
               int precision)
{
    if (secretPositions.contains(position))
        return QLatin1String(qm::kMaskedSecret);
    return value.converted(conversion, precision);
}

} // namespace

// Walks the template once, copying the text between placeholders and using up one value for each
// placeholder except "%%": "a%d%%b" with 7 gives "a7%b". Inserted values aren't scanned again, so
// a "%" inside one stays as it is.
QString ZQTemplateManager::fillFormat(const QString &text, const TemplateValues &values, QString *logged,
                                      const QList<int> &secretPositions)
{
    QString out;
    QString log;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    int next = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i)) {
        Placeholder p;
        if (!readPlaceholder(text, i, p)) {
            // Since copied doesn't move, this "%" goes out later with the surrounding plain text.
            ++i;
            continue;
        }
        const QStringView before = QStringView(text).mid(copied, p.start - copied);
        out += before;
        if (logged)
            log += before;
        if (p.conversion == QLatin1Char('%')) {
            out += QLatin1Char('%');
            if (logged)
                log += QLatin1Char('%');
        } else if (next < values.size()) {
            out += values[next].converted(p.conversion, p.precision);
            if (logged)
                log += masked(values[next], next, secretPositions, p.conversion, p.precision);
            ++next;
        }
        // A placeholder without a value stays empty: no "%@" reaches the speaker.
        copied = i = p.end;
    }
    out += QStringView(text).mid(copied);
    if (logged)
        *logged = log + text.mid(copied);
    return out;
}

// Recognises "%@" alone; a "%d" stays in the output as written. With the single value 1,
// "x=%@,y=%@" becomes "x=1,y=", and surplus values are ignored.
QString ZQTemplateManager::fillInOrder(const QString &text, const TemplateValues &values, QString *logged,
                                       const QList<int> &secretPositions)
{
    QString out;
    QString log;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    int next = 0;
    for (qsizetype i = text.indexOf(QLatin1String("%@")); i >= 0; i = text.indexOf(QLatin1String("%@"), copied)) {
        const QStringView before = QStringView(text).mid(copied, i - copied);
        out += before;
        if (logged)
            log += before;
        // A placeholder without a value stays empty: no "%@" reaches the speaker.
        if (next < values.size()) {
            out += values[next].inserted();
            if (logged)
                log += secretPositions.contains(next) ? QLatin1String(qm::kMaskedSecret) : values[next].inserted();
        }
        ++next;
        copied = i + 2;
    }
    out += QStringView(text).mid(copied);
    if (logged)
        *logged = log + text.mid(copied);
    return out;
}

QString ZQTemplateManager::templateText(const QString &templateName)
{
    const QString text = qm::Resources::readText(QStringLiteral("templates"), templateName, QStringLiteral("xml"));
    // Only a null text counts as a missing template; one that is empty but not null is used as it
    // is.
    if (text.isNull())
        throw ZQTemplateError(templateName);
    return text;
}

// Zero-based positions in the value list, matched against the running index while filling. They
// affect just the logged copy. If a template's values change order, its position here must follow,
// or the wrong value is masked.
QList<int> ZQTemplateManager::secretValuePositions(const QString &templateName)
{
    // Sign-in: CP name, user name, password. Wi-Fi: network index or name, then the pass phrase.
    if (templateName == kCPMSetSignIn)
        return {2};
    if (templateName == kUICSetApSecured || templateName == kUICSetApManual)
        return {1};
    return {};
}

int ZQTemplateManager::countInOrderPlaceholders(const QString &text)
{
    return static_cast<int>(text.count(QLatin1String("%@")));
}

// Uses the same parser as fillFormat(), so the two agree on what takes a value. "%%@" counts 0
// here, a literal percent sign followed by "@", but 1 in countInOrderPlaceholders(), which finds
// the "%@" inside it.
int ZQTemplateManager::countFormatPlaceholders(const QString &text)
{
    int count = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i)) {
        Placeholder p;
        if (!readPlaceholder(text, i, p)) {
            ++i;
            continue;
        }
        if (p.conversion != QLatin1Char('%'))
            ++count;
        i = p.end;
    }
    return count;
}

QString ZQTemplateManager::build(const QString &templateName, const TemplateValues &values, bool formatStyle)
{
    // Comes first because it throws for a missing template, before anything is logged.
    const QString text = templateText(templateName);
    const QList<int> secrets = secretValuePositions(templateName);
    QString logged;
    const QString filled = formatStyle ? fillFormat(text, values, &logged, secrets)
                                       : fillInOrder(text, values, &logged, secrets);
    const QString family = templateName.left(3);
    // For "UICSetVolume" the request starts with "UIC?cmd=", followed by the filled template.
    const QString request = family + QStringLiteral("?cmd=") + filled;
    qm::log(kStars);
    qm::log(QStringLiteral("   Sent request: ") + family + QStringLiteral("?cmd=") + logged);
    qm::log(kStars);
    return request;
}

QString ZQTemplateManager::requestWithTemplate(const QString &templateName, const TemplateValues &values)
{
    return build(templateName, values, true);
}

// Unlike the overload taking TemplateValues, this one fills in order, so only "%@" takes a value.
// The strings go in as text, not markup, and are therefore escaped.
QString ZQTemplateManager::requestWithTemplate(const QString &templateName, const QStringList &values)
{
    TemplateValues typed;
    typed.reserve(values.size());
    for (const QString &v : values)
        typed.append(TemplateValue(v));
    return build(templateName, typed, false);
}

QString ZQTemplateManager::requestInOrderWithTemplate(const QString &templateName, const TemplateValues &values)
{
    return build(templateName, values, false);
}
