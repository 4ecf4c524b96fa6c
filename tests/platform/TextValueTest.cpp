/*
 * Pins down how text is turned into numbers, flags, HTML and percent-encoded form, mostly through
 * tables of input and expected result. The number readers take the longest sensible beginning of
 * the text and ignore the rest, and they give zero or false where there is none. The decoders
 * leave whatever they cannot read as it stands, so bad input passes through unchanged.
 */
#include "platform/TextValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Google Test prints a `std::string` as readable text when a comparison fails.
std::string s(const QString &text) { return text.toStdString(); }

} // namespace

TEST(TextValue, NullAndEmptyAreDistinctButBothCountAsNothing)
{
    const QString null;
    const QString empty = QStringLiteral("");
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(qm::isNullOrEmpty(null));
    EXPECT_TRUE(qm::isNullOrEmpty(empty));
    EXPECT_FALSE(qm::isNullOrEmpty(QStringLiteral(" ")));
}

TEST(TextValue, IntegersReadFromTheFront)
{
    struct Case { const char16_t *text; qint64 asInt; qint64 asLongLong; };
    // Leading white space and one sign are accepted, but the sign must touch the digits, so "- 5"
    // gives 0. Values out of range stop at the limit of each type: "2147483648" is one above
    // `INT_MAX`, so it reads as 2147483647 for the int and as itself for the long long.
    const Case cases[] = {
        {u"  -12abc", -12, -12},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u"+7", 7, 7},
        {u"\t\n 42 43", 42, 42},
        {u"- 5", 0, 0},
        {u"3.9", 3, 3},
        {u"0012", 12, 12},
        {u"2147483647", INT_MAX, INT_MAX},
        {u"2147483648", INT_MAX, 2147483648LL},
        {u"-2147483648", INT_MIN, INT_MIN},
        {u"-99999999999", INT_MIN, -99999999999LL},
        {u"99999999999999999999999", INT_MAX, LLONG_MAX},
        {u"-99999999999999999999999", INT_MIN, LLONG_MIN},
    };
    for (const Case &c : cases) {
        const QStringView text(c.text);
        EXPECT_EQ(qm::intValue(text), c.asInt) << s(text.toString());
        EXPECT_EQ(qm::longLongValue(text), c.asLongLong) << s(text.toString());
    }
}

TEST(TextValue, FlagsReadFromTheFirstMeaningfulCharacter)
{
    struct Case { const char16_t *text; bool value; };
    // White space, a sign and leading zeros are passed over, and the next character decides: Y, T
    // or a digit from 1 to 9 means true. So "+02" is decided by the 2, while "0.5" stops at the
    // point and is false.
    const Case cases[] = {
        {u"YES", true}, {u"yes", true}, {u"no", false}, {u"NO", false},
        {u"1", true}, {u"0", false}, {u"t", true}, {u"true", true}, {u"false", false},
        {u" 2", true}, {u"+02", true}, {u"-0", false}, {u"-9", true}, {u"000", false},
        {u"", false}, {u"   ", false}, {u"x", false}, {u"0.5", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qm::boolValue(QStringView(c.text)), c.value) << s(QStringView(c.text).toString());
}

TEST(TextValue, DoublesReadFromTheFront)
{
    struct Case { const char16_t *text; double value; };
    // An exponent counts only if digits follow: "1e" is 1, and "2E-2x" is 2 times 0.01, or 0.02. A
    // comma is no decimal point, so "7,5" ends after the 7.
    const Case cases[] = {
        {u"3.25", 3.25}, {u"  -1.5kg", -1.5}, {u"abc", 0.0}, {u"", 0.0}, {u".5", 0.5},
        {u"5.", 5.0}, {u"1e3", 1000.0}, {u"1e", 1.0}, {u"2E-2x", 0.02}, {u"+4", 4.0},
        {u"-", 0.0}, {u".", 0.0}, {u"7,5", 7.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(qm::doubleValue(QStringView(c.text)), c.value) << s(QStringView(c.text).toString());
    // Unlike the integers, a double that is too large does not stop at the largest value but
    // becomes infinity.
    EXPECT_TRUE(std::isinf(qm::doubleValue(u"1e999")));
}

TEST(TextValue, HtmlUnescapeKnowsNamedAndNumericReferences)
{
    EXPECT_EQ(qm::htmlUnescape(u"&amp;&lt;&#39;&#x41;&eacute;"), QStringLiteral("&<'Aé"));
    struct Case { const char16_t *in; const char16_t *out; };
    // References that name no valid character stay as written: zero, the surrogate D800, and
    // 99999999, which lies beyond the last Unicode code point. In "&&amp;" the first ampersand
    // starts nothing, yet the second is still decoded.
    const Case cases[] = {
        {u"Tom &amp; Jerry", u"Tom & Jerry"},
        {u"&apos;&quot;&gt;&nbsp;&copy;&euro;&hellip;", u"'\">\u00A0\u00A9\u20AC\u2026"},
        {u"&#X1F600;", u"\U0001F600"},
        {u"&bogus; &amp &; &#; &#xZZ; &#0; &#xD800; &#99999999;", u"&bogus; &amp &; &#; &#xZZ; &#0; &#xD800; &#99999999;"},
        {u"&&amp;", u"&&"},
        {u"no entities", u"no entities"},
        {u"trailing &", u"trailing &"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(qm::htmlUnescape(QStringView(c.in))), s(QStringView(c.out).toString()));
}

TEST(TextValue, HtmlEscapeRoundTrips)
{
    // The text already holds "&amp;", which has to become "&amp;amp;". Decoding must then undo
    // just one level, or the round trip would end in a bare ampersand.
    const QString raw = QStringLiteral("<a href=\"x\">Tom & Jerry's</a> é &amp;");
    const QString escaped = qm::htmlEscape(raw);
    EXPECT_EQ(escaped, QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt; é &amp;amp;"));
    EXPECT_EQ(qm::htmlUnescape(escaped), raw);
}

TEST(TextValue, PercentEncoding)
{
    struct Case { const char16_t *raw; QStringView allowed; const char16_t *encoded; };
    // Characters outside the allowed set are written as their UTF-8 bytes, so é becomes %C3%A9.
    // The set decides alone: with an empty one even letters are encoded, and "abc" becomes
    // %61%62%63.
    const Case cases[] = {
        {u"a b&c=d/é", qm::kPercentUnreserved, u"a%20b%26c%3Dd%2F%C3%A9"},
        {u"a b&c=d/é", qm::kPercentQueryAllowed, u"a%20b&c=d/%C3%A9"},
        {u"100%", qm::kPercentUnreserved, u"100%25"},
        {u"~-._", qm::kPercentUnreserved, u"~-._"},
        {u"abc", u"", u"%61%62%63"},
        {u"", qm::kPercentUnreserved, u""},
    };
    for (const Case &c : cases) {
        const QString raw = QStringView(c.raw).toString();
        EXPECT_EQ(s(qm::percentEncode(raw, c.allowed)), s(QStringView(c.encoded).toString()));
        EXPECT_EQ(s(qm::percentDecode(QStringView(c.encoded))), s(raw));
    }
    // Broken escapes stay as they are; lower-case digits decode.
    EXPECT_EQ(qm::percentDecode(u"%zz%4%%41%c3%a9%"), QStringLiteral("%zz%4%Aé%"));
}
