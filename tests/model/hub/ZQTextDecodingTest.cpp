/*
 * Checks that the Qt decoder and the iconv one turn the same CP949 bytes into the same text, and
 * what comes back for a bad byte or an unknown encoding.
 */
#include "model/hub/ZQTextDecoding.h"

#include <gtest/gtest.h>

TEST(TextDecoding, CodePage949ByQtAndByIconv)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("\xc6\xdf\xbf\xfe\xbe\xee 4.0.2"), QStringLiteral("펌웨어 4.0.2")},
        {QByteArray("plain"), QStringLiteral("plain")},
        {QByteArray(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZQDecodeText(c.bytes, "CP949"), c.text);
        EXPECT_EQ(ZQDecodeTextWithIconv(c.bytes, "CP949"), c.text);
    }
    // A sequence that does not decode leaves a replacement character and the rest.
    const QString broken = ZQDecodeTextWithIconv(QByteArray("a\xff" "b"), "CP949");
    EXPECT_TRUE(broken.startsWith('a') && broken.endsWith('b') && broken.contains(QChar(QChar::ReplacementCharacter)))
        << broken.toStdString();
    // An unknown encoding gives a null string, which isNull() tells from a text that is merely
    // empty.
    EXPECT_TRUE(ZQDecodeText("x", "no-such-encoding").isNull());
}
