/*
 * Turns bytes in a named encoding into a QString: Qt's decoder is tried first, and iconv, writing
 * UTF-16 piece by piece, takes over when Qt does not know the name.
 */
#include "model/hub/ZQTextDecoding.h"

#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

QString ZQDecodeTextWithIconv(const QByteArray &bytes, const QString &encoding)
{
    iconv_t cd = iconv_open("UTF-16LE", encoding.toLatin1().constData());
    if (cd == iconv_t(-1))
        return QString();
    QString text;
    QByteArray in = bytes;
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    QByteArray out(4096, Qt::Uninitialized);
    while (inLeft > 0) {
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        // One call yields at most 4096 bytes, so 2048 UTF-16 units. When the buffer fills (E2BIG),
        // iconv has already moved inPtr and inLeft on, and the next pass resumes there.
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData()),
                                   (out.size() - qsizetype(outLeft)) / 2);
        if (done != size_t(-1) || errno == E2BIG)
            continue;
        // An invalid or cut sequence: one replacement character, then go on after the byte.
        text += QChar(QChar::ReplacementCharacter);
        // Without this step the same byte would fail again and the loop would never end.
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    return text;
}

QString ZQDecodeText(const QByteArray &bytes, const QString &encoding)
{
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (decoder.isValid())
        return decoder.decode(bytes);
    return ZQDecodeTextWithIconv(bytes, encoding);
}
