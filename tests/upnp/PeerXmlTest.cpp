// The guard in front of libixml's parser: it refuses the malformed texts the parser would read
// past the end of, and texts of more nodes than any real body holds, and nothing else the
// parser reads well.

#include "upnp/util/PeerXml.h"
#include "upnp/util/PlainXmlReader.h"

#include <gtest/gtest.h>

#include <string>

// Each text meets three functions that have to agree: the check alone, UpnpParseXml with its
// status code, and UpnpParseXmlDocument, which is tried on the accepted texts only.
TEST(PeerXml, RefusesOnlyTextsThatEndInsideAReferenceOrCdata)
{
    struct Case {
        const char *name;
        std::string text;
        bool refused;
    };
    // The accepted rows are near twins of the refused ones, with the semicolon or the CDATA end in
    // place, so a check that refused every ampersand or every CDATA section would fail here.
    const Case cases[] = {
        {"decimal reference", "<a>&#65", true},
        {"bare reference", "<a>&#", true},
        {"hexadecimal reference", "<a>&#x", true},
        {"named reference", "<a>&amp", true},
        {"reference after the root", "<a/>&#1", true},
        {"reference in an attribute", "<a b=\"&#", true},
        {"open CDATA", "<a><![CDATA[x\xc3", true},
        {"second CDATA open", "<a><![CDATA[x]]><![CDATA[y\xc3", true},
        // what the parser sees ends at the first NUL
        {"reference before a NUL", std::string("<a>&#\0;</a>", 11), true},
        {"closed references", "<a b=\"&#65;\">&amp;&#x42;&lt;</a>", false},
        {"ampersand in CDATA near the end", "<a><![CDATA[Tom & Jerry]]></a>", false},
        {"two CDATA sections", "<a><![CDATA[&]]><![CDATA[x\xc3\xa9]]></a>", false},
        {"comment with an ampersand", "<a/><!-- a & b -->", false},
        {"whitespace after the root", "<a>&#65;</a>\r\n", false},
        {"declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>x</a>", false},
    };
    for (const Case &c : cases) {
        // The text goes in without a length. Of the 11 bytes in the NUL case only the first five
        // count, which end inside an open reference, so the semicolon after the NUL cannot close
        // it.
        EXPECT_EQ(UpnpXmlTextOverrunsParser(c.text.c_str()), c.refused) << c.name;
        // The value 1 is a marker and is not dereferenced here. Starting from nullptr, the null
        // check for refused texts would pass even if UpnpParseXml left doc untouched.
        IXML_Document *doc = reinterpret_cast<IXML_Document *>(1);
        const int rc = UpnpParseXml(c.text.c_str(), &doc);
        if (c.refused) {
            EXPECT_EQ(rc, IXML_FAILED) << c.name;
            EXPECT_EQ(doc, nullptr) << c.name;
        } else {
            EXPECT_EQ(rc, IXML_SUCCESS) << c.name;
            IXML_Document *again = UpnpParseXmlDocument(c.text.c_str());
            EXPECT_NE(again, nullptr) << c.name;
            // EXPECT_NE lets the test run on after a failure, so null has to be kept from the
            // free. This second document is separate from doc and is freed on its own.
            if (again)
                ixmlDocument_free(again);
        }
        // The result code decides, not doc: after an unexpected failure doc could still hold the
        // marker.
        if (rc == IXML_SUCCESS)
            ixmlDocument_free(doc);
    }
}

namespace {

std::string repeated(const std::string &piece, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += piece;
    return text;
}

// n elements <b/> inside <a> (n + 1 in all), the first holding attributes attributes.
std::string elementsAndAttributes(int n, int attributes)
{
    // With n = 2 and attributes = 1 the text has three elements, the outer one carrying a0.
    std::string text = "<a";
    // The number keeps the names distinct. A repeated name in one tag is malformed XML, and the
    // text could then be refused for that instead of for its count.
    for (int i = 0; i < attributes; ++i)
        text += " a" + std::to_string(i) + "=\"v\"";
    return text + ">" + repeated("<b/>", n) + "</a>";
}

} // namespace

TEST(PeerXml, RefusesTextsOfMoreElementsOrAttributesThanTheLimits)
{
    const std::string hidden = repeated("<b c=\"1\"/>", UPNP_XML_MAX_ELEMENTS + 1);
    // Two attributes on each element put the sum past the limit whether it is even or odd: a limit
    // of 10 gives 6 elements and 12 attributes, and so does 11. Only a count carried across tags
    // notices.
    const std::string spread = "<a>" + repeated("<b c=\"1\" d='2'/>", UPNP_XML_MAX_ATTRIBUTES / 2 + 1) + "</a>";
    enum Outcome { Refused, Read, LibraryOnly };
    struct Case {
        const char *name;
        std::string text;
        Outcome outcome; // LibraryOnly: parsed, and left by the plain reader to the library
    };
    // Both limits are inclusive. The helper adds the outer element, so the maximum less one inner
    // elements lands exactly on the limit. The end tags row holds that many elements but twice as
    // many tags, so counting closing tags would refuse it.
    const Case cases[] = {
        {"elements at the limit", elementsAndAttributes(UPNP_XML_MAX_ELEMENTS - 1, 0), Read},
        {"one element more", elementsAndAttributes(UPNP_XML_MAX_ELEMENTS, 0), Refused},
        {"attributes at the limit", elementsAndAttributes(1, UPNP_XML_MAX_ATTRIBUTES), Read},
        {"one attribute more", elementsAndAttributes(1, UPNP_XML_MAX_ATTRIBUTES + 1), Refused},
        {"both at the limit", elementsAndAttributes(UPNP_XML_MAX_ELEMENTS - 1, UPNP_XML_MAX_ATTRIBUTES), Read},
        {"attributes over the limit spread over elements", spread, Refused},
        {"end tags", "<a>" + repeated("<b></b>", UPNP_XML_MAX_ELEMENTS - 1) + "</a>", Read},
        // markup that makes no node of the kinds counted
        {"elements in a comment", "<a><!--" + hidden + "--></a>", LibraryOnly},
        {"elements in CDATA", "<a><![CDATA[" + hidden + "]]></a>", LibraryOnly},
        {"elements in a processing instruction", "<a><?p " + hidden + "?></a>", LibraryOnly},
        // quoted values: their '=' count for nothing, their '>' ends no tag
        {"'=' and '>' in values",
         "<a x=\"" + std::string(UPNP_XML_MAX_ATTRIBUTES, '=') + "\" y='>" + std::string(4, '=') + "'/>", Read},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpnpXmlTextOverLimits(c.text.data(), c.text.size()), c.outcome == Refused) << c.name;
        IXML_Document *doc = reinterpret_cast<IXML_Document *>(1);
        const int rc = UpnpParseXml(c.text.c_str(), &doc);
        EXPECT_EQ(rc, c.outcome == Refused ? IXML_FAILED : IXML_SUCCESS) << c.name;
        if (rc == IXML_SUCCESS)
            ixmlDocument_free(doc);
        else
            EXPECT_EQ(doc, nullptr) << c.name;
        // The plain reader is called directly, also for the Refused texts, so it has to turn down
        // texts over the limits by itself.
        IXML_Document *plain = xml_read_plain_document(c.text.data(), c.text.size());
        EXPECT_EQ(plain != nullptr, c.outcome == Read) << c.name;
        if (plain)
            ixmlDocument_free(plain);
    }
}
