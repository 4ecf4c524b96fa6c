/*
 * Checks the media vocabulary and the CDS object model from the outside: extension and MIME ids,
 * protocolInfo texts and their parser, dates, search capabilities, class names, and DIDL-Lite read
 * into CDS_Object. Most tests walk a table of inputs and expected results, so a changed id or
 * table row shows up as a plain mismatch. Texts the library hands over on the heap go through
 * take, which copies and frees them. Model tests wrap a fragment with item, parse it with
 * readObject and release the result with CDS_FreeObject.
 */
#include "dms/cds/CDS_Model.h"
#include "dms/dlna/DLNA_Date.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/dlna/DLNA_ProtocolInfo.h"
#include "dms/server/ServerNaming.h"

#include <gtest/gtest.h>
#include <ixml.h>

#include <cstdlib>
#include <string>

namespace {

// Takes ownership of a malloc'ed text: copies it, frees it and returns the copy, so nothing leaks
// even when the comparison fails. Null becomes "(null)", because building a std::string from a
// null pointer is undefined; free accepts null. Pass heap texts only, never a row of a static
// table.
std::string take(char *s)
{
    std::string out = s ? s : "(null)";
    free(s);
    return out;
}

} // namespace

TEST(MediaVocabulary, ProtocolInfoTextsByExtension)
{
    // A null info means that only the id is checked for that extension.
    struct Case {
        const char *extension;
        int32_t id;
        const char *info;
    } cases[] = {
        {".mp3", 59,
         "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000"},
        // registered as the type players know (the table holds "audio/m4a")
        {".m4a", 144, "http-get:*:audio/mp4:DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000"},
        {".jpg", 7,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=00F00000000000000000000000000000"},
        {".png", 10,
         "http-get:*:image/png:DLNA.ORG_PN=PNG_LRG;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=00F00000000000000000000000000000"},
        {".MP3", 0, "http-get:*:not def:DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000"},
        {".temp", 0, nullptr},
        {".txt", 3, nullptr},
        {".xml", 5, nullptr},
        {".wav", 80, nullptr},
    };
    // The lookup is case sensitive: ".mp3" gives 59 but ".MP3" gives 0, and the text made for id 0
    // carries "not def" as its type. Images (7 and 10) expect flags starting with 00F, the other
    // texts flags starting with 017.
    for (const Case &c : cases) {
        EXPECT_EQ(Server_GetExtentionID(c.extension), c.id) << c.extension;
        if (c.info) {
            EXPECT_EQ(take(Server_MakeProtocolInfo(Server_GetExtentionID(c.extension))), c.info) << c.extension;
        }
    }
    // A null extension gives the same 0 as an unknown one.
    EXPECT_EQ(Server_GetExtentionID(nullptr), 0);
    EXPECT_EQ(take(Server_MakeVFSPath2("/DLNA", ".mp3", "ABC")), "/DLNA/ABC.mp3");
    // Without a directory the path still begins with a slash.
    EXPECT_EQ(take(Server_MakeVFSPath2(nullptr, ".png", "DMS_ICON_0")), "/DMS_ICON_0.png");
    EXPECT_EQ(take(Server_MakeUrlFileBrowseMode("http://x", "/1", ".mp3", "a b&c")), "/1/a+b%26c");
    EXPECT_EQ(Server_MakeUrlFileBrowseMode("http://x", "/1", ".mp3", nullptr), nullptr);
}

TEST(MediaVocabulary, MimeTableLookUps)
{
    // The end markers have rows of their own in the table. If ids and rows drift apart by one,
    // these comparisons fail.
    EXPECT_STREQ(GLOBAL_MIME_TYPE_STR[DLNA_MIME_IMAGE_END], "image/end");
    EXPECT_STREQ(GLOBAL_MIME_TYPE_STR[DLNA_MIME_AUDIO_END], "audio/end");
    EXPECT_STREQ(GLOBAL_MIME_TYPE_STR[DLNA_MIME_VIDEO_END], "video/end");
    EXPECT_STREQ(GLOBAL_MIME_TYPE_STR[220], "*");
    // Row 332 is the profile that the protocolInfo parser reports for a "*" in the fourth field.
    EXPECT_STREQ(GLOBAL_DLNA_PROTFILE_LEVEL_STR[332], "*");
    EXPECT_EQ(MimeType_DetermineMimeType("audio/mpeg"), 59);
    // The alias "image/jpg" leads to 7, the id that the server lookup gives for ".jpg". Matching
    // is exact in case, so the upper-case text below gives 0, like the empty one.
    EXPECT_EQ(MimeType_DetermineMimeType("image/jpg"), 7);
    EXPECT_EQ(MimeType_DetermineMimeType("AUDIO/MPEG"), 0);
    EXPECT_EQ(MimeType_DetermineMimeType(""), 0);
    EXPECT_EQ(MimeType_DetermineMimeExtension(".jpeg"), 8);
    EXPECT_STREQ(MimeType_GetMimeText(500), "not def");

    // The flag tells the caller who owns the returned text: 0 means it must not be freed, 1 means
    // it was allocated for the caller.
    int owned = 0;
    EXPECT_STREQ(MimeType_GetExtensionFromMimeType("audio/mpeg", &owned), ".mp3");
    EXPECT_EQ(owned, 0);
    EXPECT_STREQ(MimeType_GetExtensionFromMimeType("video/MP4V-ES", &owned), ".temp");
    // An unknown type gets its extension from the subtype, "audio/xyz" to ".xyz", in newly
    // allocated memory.
    const char *ext = MimeType_GetExtensionFromMimeType("audio/xyz", &owned);
    EXPECT_STREQ(ext, ".xyz");
    // This must stop the test on failure, since the free below is valid only for an owned text.
    ASSERT_EQ(owned, 1);
    free(const_cast<char *>(ext));
    EXPECT_STREQ(MimeType_GetExtensionFromMimeType(nullptr, &owned), ".temp");
}

TEST(MediaVocabulary, ProtocolInfoParser)
{
    // One record serves every call here, so its fields are read only after a parse that returned
    // 0.
    ProtocolInfoRecord r;
    ASSERT_EQ(ProtocolInfo_ParseProtocolInfo(
                  "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000",
                  &r),
              0);
    EXPECT_EQ(r.transferProtocol, 1);
    EXPECT_EQ(r.mimeType, 59);
    EXPECT_EQ(r.profile, 16);
    // The two digits of DLNA.ORG_OP are separate switches, time seek first and byte range second,
    // so "01" gives 0 and 1.
    EXPECT_EQ(r.timeSeek, 0u);
    EXPECT_EQ(r.rangeSeek, 1u);
    // Three fields instead of four are refused with 35. The next text has its four fields but is
    // refused with the same code for its transport, while a null text gives 6.
    EXPECT_EQ(ProtocolInfo_ParseProtocolInfo("http-get:*:audio/mpeg", &r), 35);
    EXPECT_EQ(ProtocolInfo_ParseProtocolInfo("rtsp-rtp-avp:*:audio/mpeg:*", &r), 35);
    EXPECT_EQ(ProtocolInfo_ParseProtocolInfo(nullptr, &r), 6);
    // No profile is named here, and the parse still succeeds; the remaining parameters are read
    // one by one between the semicolons.
    ASSERT_EQ(ProtocolInfo_ParseProtocolInfo("http-get:*:image/png:DLNA.ORG_CI=1;DTCP1HOST=1", &r), 0);
    EXPECT_EQ(r.converted, 1u);
    EXPECT_EQ(r.dtcpProtected, 1u);
    ASSERT_EQ(ProtocolInfo_ParseProtocolInfo("http-get:*:audio/mpeg:*", &r), 0);
    EXPECT_EQ(r.profile, 332);
}

TEST(MediaVocabulary, DateTexts)
{
    DateRecord d;
    // A nonzero return means that the date was read.
    EXPECT_NE(Util_ParseDateTimeBase("2015-06-01 12:30:00", &d), 0u);
    EXPECT_EQ(d.year, 2015);
    EXPECT_EQ(d.month, 6);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.minute, 30);
    // The number packs the date as year * 10000 + month * 100 + day: 20150000 + 600 + 1.
    EXPECT_EQ(d.dateNumber, 20150601);
    // A lone year is refused, and the record is cleared as well: year reads 0, not the 2015 left
    // by the call before.
    EXPECT_EQ(Util_ParseDateTimeBase("2015", &d), 0u);
    EXPECT_EQ(d.year, 0);
    // Parts out of range are replaced by the lowest value, not by the nearest one: 1850 becomes
    // 1900, month 13 becomes 1 and day 40 becomes 1.
    Util_ParseDateTimeBase("1850-13-40", &d);
    EXPECT_EQ(d.year, 1900);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    // The input had no time of day, so it is written as zeros.
    EXPECT_EQ(take(Util_ParseDateToStringTimeBase(&d)), "1900-01-01 00:00:00");
}

TEST(MediaVocabulary, SearchCapabilities)
{
    SearchCaps *caps = Server_CreateSearchCapabilitiesList();
    ASSERT_NE(caps, nullptr);
    std::vector<std::string> enabled;
    // Walking every property also catches one that is enabled by mistake. The expected list
    // follows the order of the property table, so moving a row there changes this result.
    for (int i = 0; i < CDS_PROPERTY_COUNT; ++i)
        if (Server_GetSearchCapabilitiesEnable(i, caps))
            enabled.push_back(GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[i]);
    EXPECT_EQ(enabled, (std::vector<std::string>{"dc:title", "upnp:class", "upnp:artist", "upnp:genre", "upnp:album"}));
    EXPECT_EQ(Server_GetSearchKeyType(CDS_PROP_TITLE, caps), 1u);
    EXPECT_EQ(Server_GetSearchKeyType(CDS_PROP_ALBUM, caps), 2u);
    // Without capabilities the key type is 0, which differs from both types above.
    EXPECT_EQ(Server_GetSearchKeyType(CDS_PROP_ALBUM, nullptr), 0u);
    free(caps);
    // These rows are pinned by number because code refers to them by index. CDS_GetItemInfoType
    // goes the other way, from the text to its index.
    EXPECT_STREQ(GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[77], "searchartist");
    EXPECT_STREQ(GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[73], "type");
    EXPECT_EQ(CDS_GetItemInfoType("upnp:album"), 32);
}

TEST(CdsModel, ClassNames)
{
    struct Case {
        const char *name;
        int32_t code;
    } cases[] = {
        {"object.item.audioItem.musicTrack.vendorThing", 4},
        {"object.item.videoItem.vendor", 8},
        {"object.vendor", 1},
        {"object.container.storageFolder", 31},
        {"object.container", 19},
        {"", 0},
        {"nothing.at.all", 0},
    };
    // An unknown tail falls back to the nearest known parent: "musicTrack.vendorThing" counts as
    // musicTrack (4) and "object.vendor" as plain object (1). A text that does not start from a
    // known class gives 0.
    for (const Case &c : cases)
        EXPECT_EQ(CDS_getObjectClassType(c.name), c.code) << c.name;
    EXPECT_STREQ(CDS_GetObjectClassName(3), "object.item.audioItem");
    // An unknown code yields a fixed text, not null.
    EXPECT_STREQ(CDS_GetObjectClassName(99), "zv_cds_class_name_not_define");
}

namespace {

// Parses a DIDL-Lite text and converts the first element under its root. The caller owns the
// returned object and frees it with CDS_FreeObject; null means that the text did not parse or that
// the element is no known object.
CDS_Object *readObject(const std::string &didl)
{
    IXML_Document *doc = nullptr;
    EXPECT_EQ(ixmlParseBufferEx(didl.c_str(), &doc), IXML_SUCCESS) << didl;
    // EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used in one that returns a
    // value, so the null document is handled by hand.
    if (!doc)
        return nullptr;
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    IXML_Node *first = root ? ixmlNode_getFirstChild(root) : nullptr;
    CDS_Object *object = nullptr;
    // The return code is expected to be 0 even for an element that yields no object; such a case
    // shows only in the null pointer.
    EXPECT_EQ(CDS_ParseObjectMetadata(first, &object), 0);
    // The tests read the object after this call, so its strings must be copies and not point into
    // the document.
    ixmlDocument_free(doc);
    return object;
}

// Wraps a fragment in a DIDL-Lite item with the fixed ids 5 and 9. Both arguments are inserted as
// they are, so they must already be valid XML.
std::string item(const std::string &attributes, const std::string &body)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
           "<item id=\"5\" parentID=\"9\" " +
           attributes + ">" + body + "</item></DIDL-Lite>";
}

} // namespace

TEST(CdsModel, RestrictedFlags)
{
    struct Case {
        const char *attribute;
        int32_t restricted;
    } cases[] = {{"restricted=\"true\"", 1}, {"restricted=\"1\"", 1}, {"restricted=\"yes\"", 1},
                 {"restricted=\"false\"", 0}, {"restricted=\"0\"", 0}, {"", 0}};
    // Besides "true" and "1", "yes" also sets the flag; a missing attribute leaves it 0.
    for (const Case &c : cases) {
        CDS_Object *o = readObject(item(c.attribute, "<dc:title>T</dc:title>"));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->restricted, c.restricted) << c.attribute;
        CDS_FreeObject(o);
    }
}

TEST(CdsModel, ItemResourcesThumbnailAndSummary)
{
    // The two images come before the audio resources on purpose, so taking simply the first
    // resource would give the wrong summary below.
    const std::string body =
        "<dc:title>Song</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
        "<upnp:artist>Ar</upnp:artist><upnp:album>Al</upnp:album><dc:date>2015-06-01</dc:date>"
        "<res protocolInfo=\"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN\" size=\"50000\">http://h/small.jpg</res>"
        "<res protocolInfo=\"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG\" size=\"200000\">http://h/big.jpg</res>"
        "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\" size=\"4000000\" duration=\"0:03:05\" "
        "sampleFrequency=\"44100\">http://h/song.mp3</res>"
        "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"9000000\">http://h/song.mp3?scale=2</res>";
    CDS_Object *o = readObject(item("restricted=\"0\"", body));
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->id, "5");
    EXPECT_STREQ(o->parentID, "9");
    EXPECT_EQ(o->classCode, 4);
    EXPECT_EQ(o->objectKind, CDS_OBJECT_ITEM);
    EXPECT_EQ(o->mediaKind, CDS_MEDIA_AUDIO);
    EXPECT_STREQ(o->artist, "Ar");
    // The resource with the JPEG_TN profile is chosen, not the larger JPEG_LRG one.
    EXPECT_STREQ(o->thumbnailUri, "http://h/small.jpg");
    EXPECT_EQ(o->size, 4000000); // the scaled copy is left out
    // "0:03:05" is 3 * 60 + 5 = 185 seconds, kept in milliseconds.
    EXPECT_EQ(o->duration, 185000);
    EXPECT_STREQ(o->resourceUri, "http://h/song.mp3");
    EXPECT_STREQ(o->mimeType, "audio/mpeg");
    // The extension is stored without its dot, unlike the ".mp3" form used by the MIME functions.
    EXPECT_STREQ(o->extension, "mp3");
    EXPECT_EQ(o->sampleFrequency, 44100);
    EXPECT_EQ(o->date.year, 2015);
    int n = 0;
    for (CDS_Resource *r = o->resources; r; r = r->next)
        ++n;
    // The scaled copy is left out of the summary but still counts in the list, hence four.
    EXPECT_EQ(n, 4);
    CDS_FreeObject(o);

    // A res element inside a container is ignored, so the list stays null.
    CDS_Object *c = readObject("<DIDL-Lite><container id=\"1\" childCount=\"7\"><upnp:class>object.container"
                               "</upnp:class><res>x</res></container></DIDL-Lite>");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectKind, CDS_OBJECT_CONTAINER);
    EXPECT_EQ(c->mediaKind, CDS_MEDIA_CONTAINER);
    EXPECT_EQ(c->childCount, 7);
    EXPECT_EQ(c->resources, nullptr);
    CDS_FreeObject(c);

    // A desc element is neither item nor container, so no object is made.
    EXPECT_EQ(readObject("<DIDL-Lite><desc id=\"1\"/></DIDL-Lite>"), nullptr);
}

TEST(CdsModel, ElementsArgumentIsParsedAsADocument)
{
    // The Elements argument holds DIDL-Lite as escaped text, so the action's own document sees
    // only a string there. CDS_parseXML finds the argument and parses its text into a second
    // document, which has to be freed apart from the action.
    IXML_Document *action = nullptr;
    ASSERT_EQ(ixmlParseBufferEx("<u:CreateObject xmlns:u=\"urn:x\"><ContainerID>0</ContainerID><Elements>"
                                "&lt;DIDL-Lite&gt;&lt;item id=\"\" parentID=\"0\"/&gt;&lt;/DIDL-Lite&gt;"
                                "</Elements></u:CreateObject>",
                                &action),
              IXML_SUCCESS);
    IXML_Document *didl = CDS_parseXML(action, "Elements");
    ASSERT_NE(didl, nullptr);
    IXML_NodeList *items = ixmlDocument_getElementsByTagName(didl, "item");
    EXPECT_EQ(ixmlNodeList_length(items), 1u);
    ixmlNodeList_free(items);
    ixmlDocument_free(didl);
    // A missing argument gives null, not an empty document.
    EXPECT_EQ(CDS_parseXML(action, "Missing"), nullptr);
    ixmlDocument_free(action);
}
