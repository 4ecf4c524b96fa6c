/*
 * Checks the string, time, URL, file and text-building helpers of the media server, and its MD5
 * code, against fixed results. Most tests run a table of inputs or a short chain of calls and
 * compare the outcome with literal values, so odd but relied-on results are pinned as well.
 * Helpers that return heap strings go through take, which copies and frees them. The file test
 * works in its own temporary directory, and each of its steps builds on the one before.
 */
#include "dms/util/Md5State.h"
#include "dms/util/Util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Takes ownership of s. A null result becomes the text "(null)", so the tables can list it as an
// ordinary expected value.
std::string take(char *s)
{
    std::string out = s ? s : "(null)";
    free(s);
    return out;
}

} // namespace

TEST(Util, FileExtensionAndNameRules)
{
    // Results are in lower case. The extension starts at the last dot or slash, so "/dir.d/File"
    // gives "/file". The name ends at the first dot after the directory, so "x.tar.GZ" gives "x".
    // A separator in first place is special: ".hidden" has no extension, and "/root.flac" has no
    // name.
    struct Case {
        const char *path;
        const char *ext;
        const char *name;
    } cases[] = {
        {"Music.Mp3", ".mp3", "music"},
        {"/home/u/Song.MP3", ".mp3", "song"},
        {"a/b", "/b", "b"},
        {".hidden", "(null)", ""},
        {"noext", "(null)", "noext"},
        {"/root.flac", ".flac", "(null)"},
        {"/dir.d/File", "/file", "file"},
        {"x.tar.GZ", ".gz", "x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(take(Util_GetFileExtension(c.path)), c.ext) << c.path;
        EXPECT_EQ(take(Util_GetFileName(c.path)), c.name) << c.path;
    }
    EXPECT_EQ(Util_GetFileExtension(nullptr), nullptr);

    // A writable array, because the extension is cut off in place. It goes only if it matches,
    // whatever the case, and 1 reports a cut; the last call finds nothing left and returns 0.
    char path[] = "/a/Track.MP3";
    EXPECT_EQ(Util_RemoveFileExtension(path, ".wav"), 0);
    EXPECT_EQ(Util_RemoveFileExtension(path, ".mp3"), 1);
    EXPECT_STREQ(path, "/a/Track");
    EXPECT_EQ(Util_RemoveFileExtension(path, ".mp3"), 0);
}

TEST(Util, TimeDurationsAndResolutions)
{
    // A fraction is cut to milliseconds, so 1.2345 seconds gives 1234. A lone number counts as
    // seconds, and one bad character makes the whole result 0, with no partial value.
    struct Case {
        const char *text;
        int64_t ms;
    } cases[] = {
        {"0:03:25.5", (3 * 60 + 25) * 1000 + 500},
        {"1:02:03", 3723000},
        {"0:00:01.5", 1500},
        {"0:00:01.2345", 1234},
        {"12:3x", 0},
        {"1:0a:03", 0},
        {"45", 45000},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Util_ParseTimeDuration(c.text), c.ms) << (c.text ? c.text : "(null)");

    EXPECT_EQ(take(Util_ConvertToTimeDuration(3723000)), "01:02:03");
    // Milliseconds are dropped, not rounded: 999 is still zero seconds.
    EXPECT_EQ(take(Util_ConvertToTimeDuration(999)), "00:00:00");
    EXPECT_EQ(take(Util_ConvertToTimeDuration(0)), "00:00:00");
    EXPECT_EQ(take(Util_ConvertToTimeDuration(360000000)), "100:00:00"); // no overflow past two digits

    // Either x or * separates the two numbers, and a missing side is 0. An overlong number keeps
    // its first ten digits, which still fit an int32_t.
    struct Res {
        const char *text;
        int32_t w, h;
    } res[] = {{"1920x1080", 1920, 1080}, {"640*480", 640, 480}, {"800", 800, 0}, {"x600", 0, 600},
               {"123456789012345x1", 1234567890, 1}};
    for (const Res &r : res) {
        // Starting at -1 shows that both outputs are written, even when the text has only one
        // number.
        int32_t w = -1, h = -1;
        Util_ParseResolution(r.text, &w, &h);
        EXPECT_EQ(w, r.w) << r.text;
        EXPECT_EQ(h, r.h) << r.text;
    }
}

TEST(Util, UrlCodingAndReplacement)
{
    const char *text = "a\tb c\xc3\xa9/Z9";
    // Encoding can turn one byte into three, plus the terminator. The text has 10 bytes, so room
    // for 16 is enough.
    char out[3 * 16 + 1];
    const int n = Util_UrlEncode(text, out);
    EXPECT_STREQ(out, "a%09b+c%c3%a9%2fZ9");
    EXPECT_EQ(n, static_cast<int>(strlen(out)));

    char decoded[32] = {};
    // Upper and lower case hex digits are both accepted. The cut-off "%2" at the end is copied as
    // it is, without reading past the string.
    Util_UrlDecode("a%09b+c%C3%a9%2", decoded);
    EXPECT_STREQ(decoded, "a\tb c\xc3\xa9%2");

    EXPECT_EQ(take(Util_QuoteReplace("it's Bob's")), "it''s Bob''s");
    EXPECT_EQ(take(Util_repl_str("a&b&&c", "&", "&amp;")), "a&amp;b&amp;&amp;c");
    // Matches are taken from the left and do not overlap, so "aaaa" holds two. An empty search
    // text, checked next, changes nothing.
    EXPECT_EQ(take(Util_repl_str("aaaa", "aa", "b")), "bb");
    EXPECT_EQ(take(Util_repl_str("abc", "", "x")), "abc");
    std::string many(5000, 'q');
    EXPECT_EQ(take(Util_repl_str(many.c_str(), "q", "rs")).size(), 10000u);

    EXPECT_EQ(Util_StringCompareCaseInsensive("", "a"), -1);
    EXPECT_EQ(Util_StringCompareCaseInsensive("ABC", "abc"), 0);
    EXPECT_LT(Util_StringCompareCaseInsensive("abc", "ABD"), 0);
}

TEST(Util, FileTests)
{
    char dir[] = "/tmp/qm_util_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string a = std::string(dir) + "/a.bin", b = std::string(dir) + "/b.bin", c = std::string(dir) + "/c.bin";
    FILE *f = fopen(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 1000; ++i)
        fputc(i & 0xff, f);
    fclose(f);

    EXPECT_EQ(Util_IsDir(dir), 1);
    EXPECT_EQ(Util_IsDir(a.c_str()), 0);
    // A null path gives an error code of its own, so the result is not a plain yes or no.
    EXPECT_EQ(Util_IsDir(nullptr), 6);
    EXPECT_EQ(Util_GetFileSize(a.c_str()), 1000);
    // A missing file reports 0, the same as an empty one; Util_isFileExist tells them apart.
    EXPECT_EQ(Util_GetFileSize(b.c_str()), 0);
    EXPECT_EQ(Util_isFileExist(a.c_str()), 1);
    EXPECT_EQ(Util_CopyFile(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(Util_GetFileSize(b.c_str()), 1000);
    EXPECT_EQ(Util_RenameFile(b.c_str(), c.c_str()), 1);
    EXPECT_EQ(Util_isFileExist(b.c_str()), 0);
    EXPECT_EQ(Util_RemoveFile(c.c_str()), 1);
    EXPECT_EQ(Util_RemoveFile(c.c_str()), 0);
    EXPECT_EQ(Util_RemoveFile(""), 0);
    EXPECT_EQ(Util_CopyFile(c.c_str(), b.c_str()), 0);
    unlink(a.c_str());
    rmdir(dir);
}

TEST(Util, CategoryListText)
{
    Util_StringData *data = Util_StringData_Init();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(Util_StringData_BeginTag(data, "Category", "genre"), nullptr);
    EXPECT_NE(Util_StringData_InsertItem(data, "CategoryData", "Rock & \"Roll\"", "G1"), nullptr);
    EXPECT_NE(Util_StringData_EndTag(data, "Category"), nullptr);
    EXPECT_NE(Util_StringData_BeginTag(data, "Category", "artist"), nullptr);
    EXPECT_NE(Util_StringData_EndTag(data, "Category"), nullptr);
    // A copy, to compare with after the refused append. An append that does not fit returns null
    // and must leave the text as it was, with no part of it added.
    const std::string before = data->text;
    std::string tooLong(1200, 'x');
    EXPECT_EQ(Util_StringData_Append_FormatString(data, "%s", tooLong.c_str()), nullptr);
    EXPECT_EQ(before, data->text);
    // Finalize puts the root element around the text collected so far, so it comes after all
    // categories.
    EXPECT_NE(Util_StringData_Finalize(data, "CategoryList"), nullptr);
    EXPECT_EQ(std::string(data->text),
              "<CategoryList xmlns=\"urn:schemas-upnp-org:av:avs\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"urn:schemas-upnp-org:av:avs http://www.upnp.org/schemas/av/avs.xsd\">"
              "<Category name=\"genre\"><CategoryData name=\"Rock &amp; &quot;Roll&quot;\" id=\"G1\"/></Category>"
              "<Category name=\"artist\"></Category></CategoryList>");
    EXPECT_EQ(data->length, strlen(data->text));
    Util_StringData_Free(data);
}

TEST(Md5State, SameDigestAsTheStackCore)
{
    const char *text = "The quick brown fox jumps over the lazy dog";
    md5_state_t s;
    md5_init(&s);
    md5_append(&s, reinterpret_cast<const md5_byte_t *>(text), 10);
    // The text is fed in pieces of 10 and 33 bytes; the digest must not depend on how the input
    // was split.
    md5_append(&s, reinterpret_cast<const md5_byte_t *>(text) + 10, strlen(text) - 10);
    md5_byte_t digest[16];
    md5_finish(&s, digest);
    // 32 digits and a terminator. Each snprintf ends its pair with a zero that the next pair
    // overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, "9e107d9d372bb6826bd81d3542a419d6");
}
