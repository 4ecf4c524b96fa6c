#pragma once
// Text semantics the model relies on: null versus empty text, numbers and flags read from the
// front of a text the lenient way, HTML entities and percent-encoding.

#include <QString>
#include <QStringView>

#include <QtGlobal>

namespace qm {

// A missing text is a null QString; a text that is there but has no characters is empty and not
// null. Most callers only care whether there is anything to show.
inline bool isNullOrEmpty(const QString &text) { return text.isEmpty(); }
inline bool isNullOrEmpty(QStringView text) { return text.isEmpty(); }

// The integer at the front of `text`: leading white space, an optional sign, then decimal digits up
// to the first non-digit. 0 when there are no digits; values beyond the range saturate at its
// ends ("99999999999" gives INT_MAX).
int intValue(QStringView text);
qint64 longLongValue(QStringView text);

// True when the first character after leading white space, an optional sign and leading zeros is
// Y, y, T, t or a digit 1-9 ("YES", "true", "1", " +02"); false otherwise ("no", "0", "", "-0").
bool boolValue(QStringView text);

// The floating-point number at the front of `text` (white space, sign, digits, fraction, exponent;
// always with '.' whatever the locale); 0 when there is none; ±infinity when it overflows.
double doubleValue(QStringView text);

// Replaces & < > " ' by their entities (&amp; &lt; &gt; &quot; &apos;) so the text can stand in
// XML or HTML text and attribute values.
QString htmlEscape(QStringView text);

// Replaces named HTML entities (the HTML 4 set and &apos;), decimal (&#39;) and hexadecimal
// (&#x41;) character references by their characters. Anything else that starts with '&' (an
// unknown name, a missing ';', a reference to no valid character) is kept as it stands.
QString htmlUnescape(QStringView text);

// Percent-encodes the UTF-8 bytes of `text` except the ASCII characters listed in `allowed`.
QString percentEncode(QStringView text, QStringView allowed);
// Characters URIs leave alone everywhere: letters, digits and "-._~".
inline constexpr QStringView kPercentUnreserved =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
// Characters a URL query may hold as they are.
inline constexpr QStringView kPercentQueryAllowed =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?";

// Decodes every %XX (hexadecimal digits either case) to its byte and reads the bytes as UTF-8;
// a '%' not followed by two hexadecimal digits is kept as it stands.
QString percentDecode(QStringView text);

} // namespace qm
