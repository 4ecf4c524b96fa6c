#pragma once
// Text of a page in a named legacy encoding (the hub serves code page 949).

#include <QByteArray>
#include <QString>

// `bytes` decoded from `encoding` ("CP949", "EUC-KR", ...) by Qt's codecs when they know it, else
// by iconv; bytes that do not decode become U+FFFD. A null text when neither knows the encoding.
QString ZQDecodeText(const QByteArray &bytes, const QString &encoding);
// The same by iconv alone (what hosts whose Qt lacks the codec use).
QString ZQDecodeTextWithIconv(const QByteArray &bytes, const QString &encoding);
