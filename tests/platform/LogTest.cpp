/*
 * Checks the masking of secret values and the line format that the log functions write to stderr.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

TEST(LogMask, MasksSecretValuesInEveryForm)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {R"(<p type="str" name="password" val="hunter2"/>)", R"(<p type="str" name="password" val="****"/>)"},
        {R"(<password>hunter2</password> rest)", R"(<password>****</password> rest)"},
        {R"(user=bob&password=hunter2&x=1)", R"(user=bob&password=****&x=1)"},
        {R"(password="a b c" other="keep")", R"(password="****" other="keep")"},
        {R"(nothing secret here)", R"(nothing secret here)"},
    };
    // The caller names the keys to mask. Quotes, tags and neighbouring fields must survive, and
    // text without such a key comes back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(qm::maskSecrets(QString::fromUtf8(c.in), {u"password"}).toStdString(), c.out) << c.in;
}

TEST(Log, EachMessageIsOneLineWhateverLineBreaksItEndsIn)
{
    // Capture has to start before the first message. Empty messages and those made of line breaks
    // alone leave no trace in the expected text, and blank lines inside a message are dropped.
    testing::internal::CaptureStderr();
    qm::log("[Engine] Service Started.....\n");
    qm::logf("ZLT_readyToUseDB %s\n\r\n", "");
    qm::log(QStringLiteral("two\nlines"));
    qm::log("");
    qm::log("\n\n\n\n");
    qm::logf("\n CP info error: %d", 3);
    qm::log("SQL error: x\n\nmore\r\n");
    qm::log(std::string_view("plain"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Engine] Service Started.....\nZLT_readyToUseDB \ntwo\nlines\n CP info error: 3\nSQL error: x\nmore\nplain\n");
}
