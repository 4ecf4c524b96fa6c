/*
 * Checks that two ways of producing SOAP text give the same bytes as the library's own printer.
 * Trees are parsed from text or built with UpnpAddToActionResponse, printed by soap_print_node,
 * and compared with what ixmlPrintNode makes of them. UpnpActionResponseText, which needs no tree,
 * is compared with the printed tree of the same arguments. For the shapes soap_print_node does not
 * handle, it must return false and leave its output empty. Each test owns the documents it makes
 * and frees them itself.
 */
#include "upnp/soap/Soap.h"
#include "upnp/util/UpnpTools.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// What the library's own printer makes of the tree.
std::string libraryText(IXML_Document *doc)
{
    // The library allocates the text, so it is copied before being freed. A failed print gives an
    // empty string, which no printed tree here equals.
    DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(doc));
    std::string out = text ? text : "";
    ixmlFreeDOMString(text);
    return out;
}

TEST(SoapPrint, ParsedTreesPrintAsTheLibraryPrintsThem)
{
    const char *const kTexts[] = {
        "<a/>",
        "<a></a>",
        "<a>text</a>",
        "<u:R xmlns:u=\"urn:x\" a=\"1&amp;2\" b=\"&quot;q&quot; &apos;s&apos; &lt;&gt;\"><x>1</x><y/></u:R>",
        "<a><b>t</b>tail</a>",
        "<a><b><c><d>deep</d></c></b><e>&lt;item id=&quot;1&quot;&gt;&amp;amp;&lt;/item&gt;</e></a>",
        "<a>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5</a>",
        "<a x=\"\">\t spaced \n lines \r</a>",
    };
    for (const char *xml : kTexts) {
        IXML_Document *doc = nullptr;
        ASSERT_EQ(ixmlParseBufferEx(xml, &doc), IXML_SUCCESS) << xml;
        std::string ours;
        EXPECT_TRUE(soap_print_node(reinterpret_cast<IXML_Node *>(doc), ours)) << xml;
        EXPECT_EQ(ours, libraryText(doc)) << xml;
        ixmlDocument_free(doc);
    }
}

// An answer as the services build it, with every byte value a stored title might hold.
TEST(SoapPrint, BuiltActionResponseWithEveryByteMatches)
{
    // The ampersand is already escaped once inside this value, so writing it as element text has
    // to escape it a second time.
    std::string didl = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"><item id=\"a&amp;b\">";
    // Starts at 1 because the value is passed on as a C string, which a zero byte would cut short.
    for (int c = 1; c < 256; ++c)
        didl += static_cast<char>(c);
    didl += "</item></DIDL-Lite>";
    IXML_Document *doc = nullptr;
    // The first call finds doc null and creates the response; the later calls add their argument
    // to that same document, in call order.
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "Result", didl.c_str()), 0);
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "NumberReturned", "1"), 0);
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "TotalMatches", ""), 0);
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "UpdateID", "0"), 0);
    std::string ours;
    ASSERT_TRUE(soap_print_node(reinterpret_cast<IXML_Node *>(doc), ours));
    EXPECT_EQ(ours, libraryText(doc));
    // Traces the double escaping: id="a&amp;b" turns its quotes into &quot; and the ampersand of
    // &amp; into &amp;amp;, while the letters stay as they are.
    EXPECT_NE(ours.find("&lt;item id=&quot;a&amp;amp;b&quot;&gt;"), std::string::npos);
    ixmlDocument_free(doc);
}

// The response text written at once is the printed tree of the same arguments.
TEST(SoapPrint, ResponseTextIsThePrintedTree)
{
    std::string every = "<DIDL-Lite><item id=\"a&amp;b\">";
    for (int c = 1; c < 256; ++c)
        every += static_cast<char>(c);
    every += "</item></DIDL-Lite>";
    using Arguments = std::vector<std::pair<const char *, const char *>>;
    // The pairs hold bare pointers, so every must outlive this table. The cases cover a long
    // value, an empty one, a null one, a single argument and no arguments.
    const Arguments kCases[] = {
        {{"Result", every.c_str()}, {"NumberReturned", "1"}, {"TotalMatches", "10"}, {"UpdateID", "0"}},
        {{"Result", ""}, {"NumberReturned", nullptr}},
        {{"SearchCaps", "dc:title,upnp:class"}},
        {},
    };
    for (const Arguments &arguments : kCases) {
        IXML_Document *doc = nullptr;
        // A null name and value create the response element without any argument, which is what
        // the empty case is compared with.
        ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, nullptr, nullptr), 0);
        for (const auto &[name, value] : arguments)
            ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, name, value), 0);
        std::string printed;
        ASSERT_TRUE(soap_print_node(reinterpret_cast<IXML_Node *>(doc), printed));
        ixmlDocument_free(doc);
        std::string written;
        // The length of a braced list is fixed when compiling, so a vector of varying size needs
        // one call for each count used in kCases. A new case of another size needs its own branch
        // here, since the default passes no arguments.
        switch (arguments.size()) {
        case 4:
            written = UpnpActionResponseText("Browse", kCds, {arguments[0], arguments[1], arguments[2], arguments[3]});
            break;
        case 2:
            written = UpnpActionResponseText("Browse", kCds, {arguments[0], arguments[1]});
            break;
        case 1:
            written = UpnpActionResponseText("Browse", kCds, {arguments[0]});
            break;
        default:
            written = UpnpActionResponseText("Browse", kCds, {});
        }
        EXPECT_EQ(written, printed) << arguments.size();
    }
}

// An answer holding the value prints as the library prints it.
void expectEscapedAsTheLibrary(const std::string &value)
{
    IXML_Document *doc = nullptr;
    ASSERT_EQ(UpnpAddToActionResponse(&doc, "Browse", kCds, "Result", value.c_str()), 0);
    std::string ours;
    EXPECT_TRUE(soap_print_node(reinterpret_cast<IXML_Node *>(doc), ours)) << value;
    EXPECT_EQ(ours, libraryText(doc)) << value;
    ixmlDocument_free(doc);
}

// Specials at every place of runs around sixteen bytes, and long runs without any.
TEST(SoapPrint, EscapesAtEveryPlaceOfARun)
{
    // The inner loop runs one step past the last character, and that step leaves the value without
    // a special. Length 0 thus gives the empty value, and the whole test makes 861 places times 5
    // characters, 4305 values.
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (char special : {'<', '>', '&', '\'', '"'}) {
                std::string value(length, 'x');
                if (at < length)
                    value[at] = special;
                expectEscapedAsTheLibrary(value);
            }
        }
    }
}

// Texts of several buffers' worth, their specials at every spacing, across buffer bounds.
TEST(SoapPrint, EscapesLongTextsAsTheLibrary)
{
    const char kSpecials[] = "<>&'\"";
    for (size_t spacing : {1, 2, 7, 15, 16, 17, 31, 100, 511, 513}) {
        std::string value;
        // Index i gets a special when it is a multiple of the spacing, and i % 5 picks which one.
        // With spacing 7 the indexes 0, 7 and 14 get '<', '&' and '"'; with spacing 1 the text has
        // nothing but specials.
        for (size_t i = 0; value.size() < 3000; ++i)
            value += i % spacing == 0 ? kSpecials[i % 5] : static_cast<char>('a' + i % 26);
        expectEscapedAsTheLibrary(value);
    }
}

// CDATA, and text followed by more content (which the library's printer drops).
TEST(SoapPrint, OtherTreesAreLeftToTheLibrary)
{
    const char *const kTexts[] = {
        "<a><b>x</b><![CDATA[<raw>]]></a>",
        "<a><b>t</b>tail<c>u</c></a>",
        "<a>lead<b/></a>",
    };
    for (const char *xml : kTexts) {
        IXML_Document *doc = nullptr;
        ASSERT_EQ(ixmlParseBufferEx(xml, &doc), IXML_SUCCESS) << xml;
        // Filled beforehand so the check below proves that a refusal clears the output and does
        // not merely leave an empty string untouched.
        std::string ours = "stale";
        EXPECT_FALSE(soap_print_node(reinterpret_cast<IXML_Node *>(doc), ours)) << xml;
        EXPECT_TRUE(ours.empty()) << xml;
        ixmlDocument_free(doc);
    }
    std::string ours;
    // A null node is refused like an unsupported tree, without a crash.
    EXPECT_FALSE(soap_print_node(nullptr, ours));
}

} // namespace
