// The guard in front of libixml's parser: it refuses the malformed texts the parser would read
// past the end of, and nothing the parser reads well.

#include "upnp/util/PeerXml.h"

#include <gtest/gtest.h>

#include <string>

TEST(PeerXml, RefusesOnlyTextsThatEndInsideAReferenceOrCdata)
{
    struct Case {
        const char *name;
        std::string text;
        bool refused;
    };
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
        EXPECT_EQ(UpnpXmlTextOverrunsParser(c.text.c_str()), c.refused) << c.name;
        IXML_Document *doc = reinterpret_cast<IXML_Document *>(1);
        const int rc = UpnpParseXml(c.text.c_str(), &doc);
        if (c.refused) {
            EXPECT_EQ(rc, IXML_FAILED) << c.name;
            EXPECT_EQ(doc, nullptr) << c.name;
        } else {
            EXPECT_EQ(rc, IXML_SUCCESS) << c.name;
            IXML_Document *again = UpnpParseXmlDocument(c.text.c_str());
            EXPECT_NE(again, nullptr) << c.name;
            if (again)
                ixmlDocument_free(again);
        }
        if (rc == IXML_SUCCESS)
            ixmlDocument_free(doc);
    }
}
