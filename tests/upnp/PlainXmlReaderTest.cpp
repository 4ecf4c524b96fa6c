#include "PlainXmlComparison.h"
#include "upnp/soap/Soap.h"
#include "upnp/util/PlainXmlReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace qm::test::plainxml;

// Every change of one byte of base into each of the bytes given (and, with removals, every
// byte left out): the reader declines it or reads what the reference reads; how many it read.
int changesReadAlike(const std::string &base, std::initializer_list<char> bytes, bool removals,
                     const std::function<std::string(const std::string &)> &reader,
                     const std::function<std::string(const std::string &)> &reference)
{
    int read = 0;
    const auto check = [&](const std::string &changed) {
        const std::string ours = reader(changed);
        if (ours == "declined")
            return;
        EXPECT_EQ(ours, reference(changed)) << changed;
        ++read;
    };
    for (size_t i = 0; i < base.size(); ++i) {
        if (removals) {
            std::string removed = base;
            removed.erase(i, 1);
            check(removed);
        }
        for (char c : bytes) {
            std::string changed = base;
            changed[i] = c;
            check(changed);
        }
    }
    return read;
}

const char kBrowse[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
    "  <s:Body>\r\n    <u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
    "<ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
    "<StartingIndex>0</StartingIndex><RequestedCount>30</RequestedCount><SortCriteria></SortCriteria>"
    "</u:Browse>\r\n  </s:Body>\r\n</s:Envelope>\r\n";

TEST(PlainXmlReader, BuildsTheLibrarysTree)
{
    const std::string kTexts[] = {
        kBrowse,
        "<u:BrowseResponse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">\r\n</u:BrowseResponse>",
        "<a/>",
        " \n<a></a> \r\n",
        "<?xml version='1.0'?><a b='single' c=\"double\" d = \"spaced\" />",
        "<a>  x  y  <b>t</b>  z </a>",
        "<a x=\"1&amp;2\" y=\"&lt;&gt;&quot;&apos;\">&lt;item id=&quot;1&quot;&gt;&amp;amp;&lt;/item&gt;</a>",
        "<a>&#65;&#x42;&#233;&#x20AC;&#x1F3B5;&#9;&#32;</a>",
        "<a>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5 \x7f</a>",
        "<a b=\"1\t2\n3\r4\">line\r\nbreak\ttab</a>",
        "<a>a>b</a>",
        "<A xmlns=\"urn:d\" xmlns:s=\"urn:s\"><s:B><C/></s:B><D><E xmlns:s=\"urn:t\"><s:G/></E></D><F/></A>",
        "<a xmlns:p=\"urn:p\"><b xmlns:p=\"urn:q\"><p:c p:d=\"1\"/></b><p:e/></a>",
        "<_x.y-z/>",
        "<a><b><c><d>deep</d></c></b><e/></a>",
        "<a>lead<b/>tail<c>u</c>end</a>",
        "<u:X xmlns:u=\"urn:x\"><Elements>&lt;DIDL-Lite xmlns=&quot;urn:d&quot;&gt;&lt;item/&gt;&lt;/DIDL-Lite&gt;"
        "</Elements></u:X>",
    };
    for (const std::string &text : kTexts) {
        const std::string library = libraryTree(text);
        ASSERT_NE(library, "refused") << text;
        EXPECT_EQ(readerTree(text), library) << text;
    }
}

TEST(PlainXmlReader, LeavesEverythingElseToTheLibrary)
{
    const std::string kTexts[] = {
        "<a><!-- comment --><b/></a>",
        "<a><![CDATA[<raw>]]></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a><a/>",
        "<a><?pi x?></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a xmlns:p=\"\"><p:b/></a>",
        "<a xmlns=\"urn:d\"><b xmlns=\"\"/></a>",
        "<a:b:c/>",
        "<p:a/>",
        "<a><p:b/></a>",
        "<a xmlns=\"urn:d\"><b xmlns=\"urn:e\"/></a>",
        "<p:a xmlns:p=\"urn:p\"><p:b xmlns:p=\"urn:q\"/></p:a>",
        "<a>\xff</a>",
        "<a>\xc0\xaf</a>",
        "<a>\x01</a>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=\"1\" b=\"2\"/>",
        "<a>t</b>",
        "<a>t",
        "<a/><b/>",
        "<a>]]></a>",
        "",
        "text",
        std::string("<a>\0</a>", 8),
    };
    for (const std::string &text : kTexts)
        EXPECT_EQ(readerTree(text), "declined") << text;
}

// Every one-character change of a request: the reader either declines it or builds the tree the
// library builds, and never takes a text the library refuses.
TEST(PlainXmlReader, NoChangeOfARequestMakesADifferentTree)
{
    const std::string base = kBrowse;
    // most changes of text and names still make a document
    EXPECT_GT(changesReadAlike(base, {'<', '>', '&', '"', '\'', ' ', '/', '=', ':', '!', '?', ']', ';', '#', 'x', '\t',
                                      '\n', '\x01', '\xc3', '\x80', '\xff'},
                               true, readerTree, libraryTree),
              static_cast<int>(base.size()));
}

// The action read alone is the library's copy of it, namespaces declared around it included;
// envelopes of another shape are left to the library.
TEST(PlainXmlReader, ActionAloneIsTheLibrarysCopyOfIt)
{
    const std::string kTexts[] = {
        kBrowse,
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:u=\"urn:x\"><s:Body>t<u:Act a=\"1\">"
        "<A>&lt;x&gt;</A><u:B/></u:Act><u:Late/></s:Body><s:After><x/></s:After></s:Envelope>",
        "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body><Act><A>1</A></Act></Body></Envelope>",
    };
    for (const std::string &text : kTexts) {
        const std::string library = libraryAction(text);
        ASSERT_NE(library, "refused") << text;
        EXPECT_EQ(readerAction(text), library) << text;
    }
    const std::string kOthers[] = {
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/><s:Body><u:A xmlns:u=\"urn:x\"/>"
        "</s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"urn:other\"><s:Body><A/></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>text only</s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A/></s:Body><!-- c --></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A/></s:Body></s:Envelope><B/>",
    };
    for (const std::string &text : kOthers)
        EXPECT_EQ(readerAction(text), "declined") << text;
}

// Every one-character change of a request: the action read alone is declined or is the
// library's copy, and never read out of a text the library refuses.
TEST(PlainXmlReader, NoChangeOfARequestMakesADifferentAction)
{
    const std::string base = kBrowse;
    EXPECT_GT(changesReadAlike(base, {'<', '>', '&', '"', ' ', '/', ':', '!', 'x', '\x01', '\xff'}, false, readerAction,
                               libraryAction),
              static_cast<int>(base.size()));
}


TEST(PlainXmlReader, FlatActionIsWhatItsTreeHolds)
{
    const std::string kTexts[] = {
        kBrowse,
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:A xmlns:u=\"urn:x\" b=\"1\">"
        "<X>a&amp;b</X><Y/><Z> </Z><W a=\"1\">t</W></u:A></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A/></s:Body></s:Envelope>",
        // namespaces read from entities, declared around the action and on it
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:u=\"urn:a&amp;b\"><s:Body>"
        "<u:A><X>&#x20AC;</X><Y>1</Y></u:A></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A xmlns=\"urn:&lt;d&gt;\">"
        "<X>x</X><Y></Y><Z>z</Z></A></s:Body></s:Envelope>",
    };
    for (const std::string &text : kTexts) {
        const std::string flat = flatOf(text);
        ASSERT_NE(flat, "declined") << text;
        EXPECT_EQ(flat, flatOfTree(text)) << text;
    }
    const std::string kOthers[] = {
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A><X><Y/></X></A></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A>text<X/></A></s:Body></s:Envelope>",
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><A><X>t<Y/></X></A></s:Body></s:Envelope>",
    };
    for (const std::string &text : kOthers) {
        EXPECT_EQ(flatOf(text), "declined") << text;
        EXPECT_NE(readerAction(text), "declined") << "the element reader still takes " << text;
    }
}

// Every one-character change of a request: the flat action is declined or is what the tree
// the element reader makes holds, and is never read where that reader declines.
TEST(PlainXmlReader, NoChangeOfARequestMakesADifferentFlatAction)
{
    const std::string base = kBrowse;
    EXPECT_GT(changesReadAlike(base, {'<', '>', '&', '"', ' ', '/', ':', '!', 'x', '\x01', '\xff'}, false, flatOf,
                               flatOfTree),
              static_cast<int>(base.size()));
}

// The flat reading's depth, where it tells one, is the one the request's depth check counts.
std::string flatDepth(const std::string &text)
{
    XmlFlatElement flat;
    if (!xml_read_plain_children(text.data(), text.size(), kToAction, 3, flat) || flat.depth < 0)
        return "declined";
    return std::to_string(flat.depth);
}

std::string scannedDepth(const std::string &text)
{
    return std::to_string(soap_element_depth(text.data(), text.size(), INT_MAX));
}

TEST(PlainXmlReader, FlatReadingCountsTheDepthAsTheScanDoes)
{
    const std::string kEnvelope = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    struct Case {
        std::string text;
        std::string depth;
    };
    const Case kCases[] = {
        {kBrowse, "4"},
        // empty elements are not counted, at any level
        {kEnvelope + "<A/></s:Body></s:Envelope>", "2"},
        {kEnvelope + "<A><X/><Y></Y></A></s:Body></s:Envelope>", "4"},
        // what follows the action counts too
        {kEnvelope + "<A/><B><C><D>t</D></C></B></s:Body><s:After><x/></s:After></s:Envelope>", "5"},
        {kEnvelope + "<A/></s:Body><s:After><a><b><c><d/></c></b></a></s:After></s:Envelope>", "5"},
        // a '>' in an attribute's value: the scan is left to count it
        {kEnvelope + "<A b=\"/>\"><X>1</X></A></s:Body></s:Envelope>", "declined"},
        {kEnvelope + "<A b='>'/></s:Body></s:Envelope>", "declined"},
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(flatDepth(c.text), c.depth) << c.text;
        if (c.depth != "declined")
            EXPECT_EQ(scannedDepth(c.text), c.depth) << c.text;
        else
            EXPECT_NE(flatOf(c.text), "declined") << "still read flat: " << c.text;
    }
    // which it counts as the elements nest: a quoted '>' or "/>" ends no tag
    EXPECT_EQ(scannedDepth(kCases[5].text), "4");
    EXPECT_EQ(scannedDepth(kCases[6].text), "2");
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested += "<a x=\"/>\" y='>'>";
    EXPECT_EQ(scannedDepth(kEnvelope + nested + "</s:Body></s:Envelope>"), "102");
    EXPECT_EQ(scannedDepth("<a b=\"unended>"), "1"); // a tag without its end counts
    // and so for every one-character change of a request
    const std::string base = kBrowse;
    EXPECT_GT(changesReadAlike(base, {'<', '>', '/', '"', ' ', 'x'}, true, flatDepth, scannedDepth),
              static_cast<int>(base.size()));
}

} // namespace
