// The DIDL-Lite text builder: escaping, formats, the finalised document, the upload answer.

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DLNA_DIDL.h"
#include "dms/util/Util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

TEST(DidlWriter, EscapesOnlyWhenATriggerCharacterIsPresent)
{
    struct Case {
        const char *value, *written;
    };
    const Case cases[] = {
        {"Rock & Roll", "Rock &amp; Roll"}, {"It's", "It's"},        {"50%", "50%"},
        {"50%\"", "50&#37;&quot;"},        {"<a>", "&lt;a&gt;"},     {"", ""},
    };
    // A percent sign alone does not start escaping, so "50%" stays as it is. Once a quote is
    // present the whole value is escaped, and then the percent sign changes too, giving
    // "50&#37;&quot;". An apostrophe triggers nothing.
    for (const Case &c : cases) {
        DidlDocument *doc = DIDL_Init();
        // DIDL_Init has already written the opening of the document, so the appended part starts
        // at this length.
        const uint32_t header = doc->length;
        ASSERT_NE(DIDL_AppendTag(doc, "dc:title", c.value), nullptr) << c.value;
        EXPECT_EQ(std::string(doc->text + header), std::string("<dc:title>") + c.written + "</dc:title>") << c.value;
        DIDL_Destroy(doc);
    }
    // An escaped value over 1023 bytes fails its append and leaves the text as it was.
    DidlDocument *doc = DIDL_Init();
    const std::string before = doc->text;
    // 300 ampersands at five bytes each make 1500 bytes, over the limit, although the raw value
    // would fit.
    EXPECT_EQ(DIDL_AppendTag(doc, "dc:title", std::string(300, '&').c_str()), nullptr);
    EXPECT_EQ(DIDL_AppendParam(doc, "id", std::string(1300, 'a').c_str()), nullptr) << "a piece over 1199 characters";
    EXPECT_EQ(std::string(doc->text), before);
    // The attribute name picks the format: "duration" turns 3723000 ms (3600 + 120 + 3 seconds)
    // into 01:02:03, while "size" is written as a plain number. 5000000000 does not fit into 32
    // bits, so a narrowed size would show.
    ASSERT_NE(DIDL_AppendValue(doc, "duration", 3723000), nullptr);
    ASSERT_NE(DIDL_AppendValue(doc, "size", 5000000000LL), nullptr);
    EXPECT_NE(std::string(doc->text).find(" duration=\"01:02:03\" size=\"5000000000\""), std::string::npos);
    // Finalising switches the document over: before it nothing can be printed, after it nothing
    // can be appended.
    EXPECT_EQ(DIDL_Print(doc), nullptr) << "not finalised yet";
    DIDL_Finalize(doc);
    EXPECT_EQ(DIDL_AppendString(doc, "<x/>"), nullptr);
    char *text = DIDL_Print(doc);
    ASSERT_NE(text, nullptr);
    // The closing tag is 12 characters long.
    EXPECT_EQ(std::string(text).substr(strlen(text) - 12), "</DIDL-Lite>");
    free(text);
    DIDL_Destroy(doc);
}

// A duration attribute reads as the utility writes durations, hours of any width included.
TEST(DidlWriter, DurationsAsTheUtilityWritesThem)
{
    // The values sit on the edges: negative, under one second, the last millisecond of a minute
    // and of an hour, 100 hours (360000000) and 1034 hours (3723000000), where the hours need more
    // than two digits.
    for (const int64_t ms : {INT64_C(-5000), INT64_C(0), INT64_C(999), INT64_C(1000), INT64_C(59999),
                             INT64_C(3599999), INT64_C(3600000), INT64_C(35999000), INT64_C(360000000),
                             INT64_C(3723000000), INT64_MAX}) {
        DidlDocument *doc = DIDL_Init();
        const uint32_t header = doc->length;
        ASSERT_NE(DIDL_AppendValue(doc, "duration", ms), nullptr) << ms;
        // The expected text comes from the utility itself, so this checks that both agree and not
        // what the format is. The text is on the heap and is freed below.
        char *expected = Util_ConvertToTimeDuration(ms);
        EXPECT_EQ(std::string(doc->text + header), std::string(" duration=\"") + expected + "\"") << ms;
        free(expected);
        DIDL_Destroy(doc);
    }
}

TEST(DidlWriter, UploadAnswerOfAnItem)
{
    // The object and its resources live on the stack and point to literals, so they must not be
    // given to CDS_FreeObject.
    CDS_Object object = {};
    object.title = const_cast<char *>("Song & Dance.mp3");
    object.classCode = 4;
    object.mediaKind = CDS_MEDIA_AUDIO;
    CDS_Resource converted = {};
    converted.converted = 1;
    CDS_Resource res = {};
    res.protocolInfo = const_cast<char *>("http-get:*:audio/mpeg:*");
    res.size = 1234;
    res.duration = 61000;
    // The converted resource stands first in the list, so the answer has to pass over it to reach
    // the one with a size and duration.
    converted.next = &res;
    object.resources = &converted;
    char *text = CDS_DidlMakeUploadElementMetadata(&object, nullptr, "http://h/?idx=10001", "10001", "9000", 0);
    ASSERT_NE(text, nullptr);
    const std::string s = text;
    free(text);
    EXPECT_EQ(s.rfind("<?xml version=\"1.0\"?><DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"", 0),
              0u);
    // The class code 4 is written out as its full name, the title is escaped, and 61000 ms becomes
    // 00:01:01.
    EXPECT_NE(s.find("<item id=\"10001\" parentID=\"9000\" restricted=\"0\"><dc:title>Song &amp; Dance.mp3</dc:title>"
                     "<upnp:class>object.item.audioItem.musicTrack</upnp:class><res protocolInfo=\"http-get:*:audio/"
                     "mpeg:*\" size=\"1234\" duration=\"00:01:01\" importUri=\"http://h/?idx=10001\"></res></item>"
                     "</DIDL-Lite>"),
              std::string::npos)
        << s;
    text = CDS_DidlMakeUploadElementMetadata(&object, nullptr, nullptr, "10001", "10001", 1);
    ASSERT_NE(text, nullptr);
    // With 1 as the last argument the size is not 1234 but the literal characters "%lld".
    EXPECT_NE(std::string(text).find(" size=\"%lld\""), std::string::npos) << text;
    free(text);
    // For a container no res element is written, even though the resources are still linked. The
    // ids may be null as well.
    object.mediaKind = CDS_MEDIA_CONTAINER;
    text = CDS_DidlMakeUploadElementMetadata(&object, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(std::string(text).find("<res"), std::string::npos);
    free(text);
    EXPECT_EQ(CDS_getObjectClassUserDefinedType("object.item.audioItem.musicTrack"), 4);
    // There is no fallback to a known parent here: an unknown tail gives 0.
    EXPECT_EQ(CDS_getObjectClassUserDefinedType("object.item.vendorThing"), 0);
    CDS_Object *video = CDS_ParseVideoItemMetaData();
    EXPECT_EQ(video->mediaKind, CDS_MEDIA_VIDEO);
    CDS_FreeObject(video);
}
