/*
 * Checks the request constants, the template files they name and the way values are filled into
 * those files. Constants are compared with literal text, and files are compared with the
 * kTemplateCallers table, which says how many values of which kinds the callers pass. Two fillers
 * are tested side by side: fillInOrder knows only "%@", while fillFormat also takes numeric
 * placeholders and "%%". The last test compares the request that is returned with the line that is
 * logged for it.
 */
#include "model/ZQRequestConstants.h"
#include "model/ZQTemplateManager.h"
#include "platform/Resources.h"
#include "TemplateCallers.h"

#include <gtest/gtest.h>

namespace {

// The request line is logged during the call itself, so the tests below need no waiting inside
// run.
QString stderrOf(const std::function<void()> &run)
{
    testing::internal::CaptureStderr();
    run();
    return QString::fromStdString(testing::internal::GetCapturedStderr());
}

} // namespace

// The odd spellings and the mismatches between constant and value are intentional test data. A
// constant tidied up to match its name would fail here.
TEST(RequestConstants, IrregularValuesStayAsTheSpeakerExpects)
{
    // The blank at the end is part of the value and also part of the template's file name.
    EXPECT_EQ(QString(kUICSpeakerUpgradeStatus), QStringLiteral("UICSpeakerUpgradeStatus "));
    EXPECT_EQ(QString(kCPMSkipCurrentTrack), QStringLiteral("CPMSetSkipCurrentTrack"));
    EXPECT_EQ(QString(KCPMRemoveFromPlaylist), QStringLiteral("CPMRemoveFromPlaylist"));
    EXPECT_EQ(QString(kUICReqesutPrefix), QStringLiteral("UIC"));
    EXPECT_EQ(QString(kCPMReqestPrefix), QStringLiteral("CPM"));
    EXPECT_EQ(QString(kUICLedStatusNotification), QStringLiteral("UICLedStatus"));
    EXPECT_EQ(QString(kZQSpeakerCPMSourcesDidChange), QStringLiteral("ZQSpeakerSourceDidChange"));
    EXPECT_EQ(QString(kCPMRhapsodyPresetListNotification), QStringLiteral("CPMNapsterPresetListNotification"));
    EXPECT_EQ(QString(kCPMMurphieRadioListNotification), QStringLiteral("CPMMurphieRadioListNotification"));
    EXPECT_EQ(QString(kCPMMurfieNoSearchResultsErrorNotification), QStringLiteral("CPMMurfieNoSearchResultsErrorNotification"));
    EXPECT_EQ(QString(kZQLoaderShowNotification), QStringLiteral("kZQLoaderShowNotification"));
    EXPECT_EQ(QString(UICApListNotification), QStringLiteral("UICApListNotification"));
    EXPECT_EQ(QString(kZQCPNameKey), QStringLiteral("kZQCPNameKey"));
    EXPECT_EQ(QString(kZQErrorMessageKey), QStringLiteral("ZQErrorMessageKey"));
    EXPECT_EQ(QString(kFirstLaunchKey), QStringLiteral("First_Launch_Key"));
    EXPECT_EQ(QString(kAppVersionKey), QStringLiteral("AppVersion"));
    EXPECT_EQ(QString(ZQSourceIDMyMac), QStringLiteral("ZQSourceIDMyMac"));
    EXPECT_EQ(QString(ZQSourceIDPandora), QStringLiteral("0"));
    // Has to be changed together with the list whenever a template is added or removed.
    EXPECT_EQ(allRequestTemplates().size(), 170);
    // Returns just the family prefix, not the rest of the name. For a name of the other family the
    // result is a null string, as the next check shows.
    EXPECT_EQ(plainUICRequestName(QStringLiteral("UICSetVolume")), QStringLiteral("UIC"));
    EXPECT_TRUE(plainCPMRequestName(QStringLiteral("UICSetVolume")).isNull());
}

// Every template constant has its resource, and the resource takes as many values as its callers
// pass, of the kinds they pass.
TEST(CommandTemplates, EveryTemplateExistsWithItsCallersValueCount)
{
    QStringList checked;
    for (const TemplateCallers &t : kTemplateCallers) {
        const QString name = t.name;
        checked << name;
        // The file is looked up by the untrimmed name, so a trailing blank counts.
        const QString text = qm::Resources::readText(QStringLiteral("templates"), name, QStringLiteral("xml"));
        ASSERT_FALSE(text.isNull()) << name.toStdString();
        // Drops the blank and the three-letter family: "UICSpeakerUpgradeStatus " must start with
        // <name>SpeakerUpgradeStatus</name>.
        EXPECT_TRUE(text.startsWith(QStringLiteral("<name>") + name.trimmed().mid(3) + QStringLiteral("</name>")))
            << name.toStdString();
        EXPECT_FALSE(text.endsWith(QLatin1Char('\n'))) << name.toStdString() << ": a newline would end the request line";
        // A negative maxValues skips only the two placeholder counts; the file, name and newline
        // checks above have already run.
        if (t.maxValues < 0)
            continue;
        EXPECT_EQ(ZQTemplateManager::countFormatPlaceholders(text), t.maxValues) << name.toStdString();
        // kinds holds one letter per value, and those marked s or m are filled through "%@". Kinds
        // of "sds", for example, would call for three placeholders of which two are "%@".
        const int textLike = static_cast<int>(QString::fromLatin1(t.kinds).count(QLatin1Char('s')) +
                                              QString::fromLatin1(t.kinds).count(QLatin1Char('m')));
        EXPECT_EQ(ZQTemplateManager::countInOrderPlaceholders(text), textLike) << name.toStdString();
    }
    // Equal sizes together with the containment check below mean that the table lists each
    // template exactly once.
    EXPECT_EQ(checked.size(), allRequestTemplates().size());
    for (QLatin1String n : allRequestTemplates())
        EXPECT_TRUE(checked.contains(QString(n))) << n.data();
}

TEST(CommandTemplates, TrailingBlankNamesItsOwnResource)
{
    EXPECT_FALSE(qm::Resources::path(QStringLiteral("templates"), kUICSpeakerUpgradeStatus, QStringLiteral("xml")).isEmpty());
    EXPECT_TRUE(qm::Resources::path(QStringLiteral("templates"), QStringLiteral("UICSpeakerUpgradeStatus"), QStringLiteral("xml")).isEmpty());
}

// With no values, both overloads must return the file's own text behind "UIC?cmd=", with no
// placeholder handling visible in the result.
TEST(TemplateManager, NoValuesSendsTheFileUnchanged)
{
    const QString file = ZQTemplateManager::templateText(kUICGetMute);
    EXPECT_EQ(ZQTemplateManager().requestWithTemplate(kUICGetMute, QStringList()), QStringLiteral("UIC?cmd=") + file);
    EXPECT_EQ(ZQTemplateManager().requestWithTemplate(kUICGetMute, TemplateValues()), QStringLiteral("UIC?cmd=") + file);
}

TEST(TemplateManager, MissingTemplateRaisesTheDocumentedError)
{
    try {
        ZQTemplateManager().requestWithTemplate(QStringLiteral("UICNope"), QStringList());
        // FAIL() records the failure and returns from the test; it throws nothing, so the catch
        // below cannot swallow it.
        FAIL() << "no error";
    } catch (const ZQTemplateError &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Error"));
        EXPECT_EQ(e.reason(), QStringLiteral("Not exist template file with name: UICNope"));
        EXPECT_STREQ(e.what(), "Not exist template file with name: UICNope");
    }
}

TEST(TemplateManager, InOrderFillingIsOnePassAndEscapesText)
{
    struct Case { const char *text; QStringList values; const char *out; };
    // In the markup case each of the five special characters becomes one entity; the ampersands of
    // the entities just written are not escaped again.
    const Case cases[] = {
        {"a=%@;", {"1", "2"}, "a=1;"},                       // the second value is dropped
        {"a=%@ b=%@", {"%@", "x"}, "a=%@ b=x"},              // an inserted "%@" is not filled again
        {"a=%@ b=%@", {"1"}, "a=1 b="},                      // no literal "%@" goes out
        {"v=\"%@\"", {"<&\"'>"}, "v=\"&lt;&amp;&quot;&apos;&gt;\""},
        {"%d %@ %%", {"x"}, "%d x %%"},                      // only "%@" is a placeholder here
    };
    for (const Case &c : cases) {
        TemplateValues values;
        // Wrapping a plain string marks it as text, so it will be escaped when it is filled in.
        for (const QString &v : c.values)
            values << TemplateValue(v);
        EXPECT_EQ(ZQTemplateManager::fillInOrder(QString::fromUtf8(c.text), values).toStdString(), c.out) << c.text;
    }
}

// Plain text is escaped, so a&b becomes a&amp;b, while a value made with markup() goes in as it
// stands. Numbers follow the placeholder: "%f" writes 10.0 with six decimals and "%.1f" rounds
// 2.26 to 2.3. A "%@" also accepts the number 7, and one left without a value becomes empty.
TEST(TemplateManager, FormatFillingTakesTypedValues)
{
    struct Case { const char *text; TemplateValues values; const char *out; };
    const Case cases[] = {
        {"%@|%d|%lu|%ld", {TemplateValue("a&b"), 5, 40ul, -1ll}, "a&amp;b|5|40|-1"},
        {"%f|%.1f|100%%", {10.0, 2.26}, "10.000000|2.3|100%"},
        {"%@|%@", {7, TemplateValue::markup("<p a=\"1\"/>")}, "7|<p a=\"1\"/>"},
        {"%d", {TemplateValue("12")}, "12"},                 // a caller's decimal text stands for the number
        {"%@ %@", {TemplateValue("%d")}, "%d "},            // values are never formats
        {"5% !", {}, "5% !"},                               // a percent sign that starts no placeholder is text
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZQTemplateManager::fillFormat(QString::fromUtf8(c.text), c.values).toStdString(), c.out) << c.text;
}

TEST(TemplateManager, SentRequestLinesMaskSecrets)
{
    // Assigned inside the capture so that the real request can be compared with its log line: the
    // password must be in the first and absent from the second.
    QString request;
    const QString log = stderrOf([&] {
        request = ZQTemplateManager().requestWithTemplate(kCPMSetSignIn,
                                                          QStringList{"Deezer", "bob", "hunter2&<pass>"});
    });
    EXPECT_TRUE(request.contains(QStringLiteral("hunter2&amp;&lt;pass&gt;")));
    EXPECT_TRUE(log.contains(QStringLiteral("   Sent request: CPM?cmd=<name>SetSignIn</name>")));
    EXPECT_TRUE(log.contains(QStringLiteral("bob")));
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
    // The password has 14 characters, or 24 once escaped, so a run of 54 asterisks does not give
    // away its length.
    EXPECT_TRUE(log.contains(QString(54, QLatin1Char('*'))));

    // Covers both overloads, with typed values and with a string list. The key is the second value
    // in each, and only it is masked: the network name "Home" must stay readable.
    const QString wifi = stderrOf([&] {
        ZQTemplateManager().requestWithTemplate(kUICSetApSecured, TemplateValues{3, TemplateValue("my wifi key")});
        ZQTemplateManager().requestWithTemplate(kUICSetApManual, QStringList{"Home", "my wifi key", "WPA/WPA2/FT PSK"});
    });
    EXPECT_FALSE(wifi.contains(QStringLiteral("my wifi key")));
    EXPECT_TRUE(wifi.contains(QStringLiteral("Home")));
}
