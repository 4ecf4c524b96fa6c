/*
 * Reads numbers and booleans from text, and converts text to and from its HTML-escaped and
 * percent-encoded forms, without reporting errors. The number readers take the leading part that
 * forms a number and give 0 when there is none; the decoders copy through what they cannot decode.
 * htmlUnescape() steps from one ampersand to the next and lets decodeReference() judge each, while
 * percent coding works on UTF-8 bytes in both directions.
 */
#include "platform/TextValue.h"

#include <QByteArray>

#include <algorithm>
#include <limits>
#include <locale.h>
#include <stdlib.h>
#include <string_view>

namespace qm {

namespace {

// QChar::isDigit() would also accept digits of other scripts, whose distance from '0' is not their
// value.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

qsizetype skipSpace(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// Leading integer with saturation at [minimum, maximum].
template <typename T>
T leadingInteger(QStringView text)
{
    // Text without a leading number gives 0, and what follows the digits is ignored: "42px" gives
    // 42.
    qsizetype i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate towards the sign so that the minimum, whose magnitude exceeds the maximum, fits.
    T value = 0;
    bool saturated = false;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        if (saturated)
            continue;
        const T digit = T(text[i].unicode() - u'0');
        if (negative) {
            // Tested before multiplying, since signed overflow is undefined. For int at
            // -214748364, digit 8 gives the bound -214748364 and fits as -2147483648; digit 9
            // gives the bound -214748363, so the value sticks at the minimum.
            if (value < (std::numeric_limits<T>::min() + digit) / 10) {
                value = std::numeric_limits<T>::min();
                saturated = true;
            } else {
                value = value * 10 - digit;
            }
        } else {
            if (value > (std::numeric_limits<T>::max() - digit) / 10) {
                value = std::numeric_limits<T>::max();
                saturated = true;
            } else {
                value = value * 10 + digit;
            }
        }
    }
    return value;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

struct Entity
{
    std::string_view name;
    char32_t codePoint;
};

// Sorted by name (byte order) for the binary search below.
constexpr Entity kEntities[] = {
#include "platform/HtmlEntities.inc"
};

// Surrogates are halves of UTF-16 pairs and no characters by themselves.
bool isValidCodePoint(char32_t c)
{
    return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

void appendCodePoint(QString &out, char32_t c)
{
    const char32_t one[1] = {c};
    out += QString::fromUcs4(one, 1);
}

// The character a reference starting at text[i] == '&' stands for, and its length; 0 when none.
qsizetype decodeReference(QStringView text, qsizetype i, char32_t &codePoint)
{
    const qsizetype semicolon = text.indexOf(u';', i + 1);
    // No entity name or number of ours is anywhere near 32 characters.
    if (semicolon < 0 || semicolon - i > 32 || semicolon == i + 1)
        return 0;
    const QStringView body = text.mid(i + 1, semicolon - i - 1);
    if (body[0] == u'#') {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.mid(hex ? 2 : 1);
        if (digits.isEmpty())
            return 0;
        char32_t value = 0;
        for (QChar c : digits) {
            const int d = hex ? hexDigit(c) : (isAsciiDigit(c) ? c.unicode() - u'0' : -1);
            if (d < 0)
                return 0;
            // Cannot wrap: the value was at most 0x10FFFF before this step, and 16 times that plus
            // 15 still fits 32 bits.
            value = value * (hex ? 16 : 10) + char32_t(d);
            if (value > 0x10FFFF)
                return 0;
        }
        if (!isValidCodePoint(value))
            return 0;
        codePoint = value;
        return semicolon - i + 1;
    }
    // The length limit above leaves a body of at most 31 characters, so the buffer holds it.
    char name[33];
    qsizetype n = 0;
    for (QChar c : body) {
        if (c.unicode() > 0x7F)
            return 0;
        name[n++] = char(c.unicode());
    }
    const std::string_view key(name, size_t(n));
    const auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), key,
                                     [](const Entity &e, std::string_view k) { return e.name < k; });
    if (it == std::end(kEntities) || it->name != key)
        return 0;
    codePoint = it->codePoint;
    // Counts the ampersand and the semicolon too: "&amp;" gives 5.
    return semicolon - i + 1;
}

} // namespace

int intValue(QStringView text) { return leadingInteger<int>(text); }

qint64 longLongValue(QStringView text) { return leadingInteger<qint64>(text); }

// Decides by the first character after spaces, one sign and zeros: "007" and "yes" are true; "0",
// "no" and "0.5" are false.
bool boolValue(QStringView text)
{
    qsizetype i = skipSpace(text, 0);
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Scans the number itself and hands strtod_l only that part, so "nan", "inf" and hexadecimal forms
// are not read: "0x10" gives 0 and " -2.5e3kg" gives -2500.
double doubleValue(QStringView text)
{
    qsizetype i = skipSpace(text, 0);
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Counts digits on both sides of the point: ".5" and "5." are numbers, "." is not.
    qsizetype digits = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    // An exponent counts only when it has digits ("1e" reads as 1).
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // Looks ahead with j and moves i only once a digit is found, so "2e+" passes just "2" on.
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < text.size() && isAsciiDigit(text[j])) {
            while (j < text.size() && isAsciiDigit(text[j]))
                ++j;
            i = j;
        }
    }
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // strtod follows LC_NUMERIC, which the application takes from the environment.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.constData(), nullptr, cLocale);
}

QString htmlEscape(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the source, so the ampersands of inserted entities are not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString htmlUnescape(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        char32_t codePoint = 0;
        const qsizetype length = decodeReference(text, amp, codePoint);
        if (length > 0) {
            appendCodePoint(out, codePoint);
            // Continues after the whole reference, so decoded text is not decoded twice:
            // "&amp;lt;" becomes "&lt;".
            i = amp + length;
        } else {
            out += u'&';
            // Only the ampersand is passed over, so a reference behind it still counts: "a & b
            // &lt;" becomes "a & b <".
            i = amp + 1;
        }
    }
    return out;
}

// Bytes outside ASCII are encoded whatever `allowed` holds: "é" is C3 A9 in UTF-8 and gives
// "%C3%A9". A percent sign is encoded too unless `allowed` lists it.
QString percentEncode(QStringView text, QStringView allowed)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80 && allowed.contains(QLatin1Char(char(byte)))) {
            out += QLatin1Char(char(byte));
        } else {
            out += u'%';
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

QString percentDecode(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Needs two characters after the sign: "%4" at the end and "%zz" stay as they are, while
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int hi = hexDigit(QLatin1Char(utf8[i + 1]));
            const int lo = hexDigit(QLatin1Char(utf8[i + 2]));
            if (hi >= 0 && lo >= 0) {
                bytes += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += utf8[i];
    }
    // Converted only here because one character may span several escapes.
    return QString::fromUtf8(bytes);
}

} // namespace qm
