#include "upnp/util/PlainXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string field(const char *s)
{
    return s ? std::string("[") + s + "]" : "null";
}

// Everything of a tree that a reader of it can see: kinds, names, prefixes, local names,
// namespaces, values and attributes, in order.
std::string describe(const IXML_Node *node, int depth = 0)
{
    std::string out;
    for (; node; node = node->nextSibling) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(node->nodeType) + " " +
               field(node->nodeName) + " value=" + field(node->nodeValue) + " ns=" + field(node->namespaceURI) +
               " prefix=" + field(node->prefix) + " local=" + field(node->localName) + "\n";
        for (const IXML_Node *a = node->firstAttr; a; a = a->nextSibling)
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + "  @" + std::to_string(a->nodeType) + " " +
                   field(a->nodeName) + " value=" + field(a->nodeValue) + " ns=" + field(a->namespaceURI) +
                   " prefix=" + field(a->prefix) + " local=" + field(a->localName) + "\n";
        out += describe(node->firstChild, depth + 1);
    }
    return out;
}

// The library's tree of the text, or "refused".
std::string libraryTree(const std::string &text)
{
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(text.c_str(), &doc) != IXML_SUCCESS) {
        if (doc)
            ixmlDocument_free(doc);
        return "refused";
    }
    std::string out = describe(reinterpret_cast<IXML_Node *>(doc));
    ixmlDocument_free(doc);
    return out;
}

// The reader's tree, or "declined".
std::string readerTree(const std::string &text)
{
    IXML_Document *doc = xml_read_plain_document(text.data(), text.size());
    if (!doc)
        return "declined";
    std::string out = describe(reinterpret_cast<IXML_Node *>(doc));
    ixmlDocument_free(doc);
    return out;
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
    const char kReplacements[] = {'<', '>', '&', '"', '\'', ' ', '/', '=', ':', '!', '?', ']', ';', '#',
                                  'x', '\t', '\n', '\x01', '\xc3', '\x80', '\xff'};
    int built = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        std::string removed = base;
        removed.erase(i, 1);
        const std::string reader = readerTree(removed);
        if (reader != "declined") {
            EXPECT_EQ(reader, libraryTree(removed)) << removed;
            ++built;
        }
        for (char c : kReplacements) {
            std::string changed = base;
            changed[i] = c;
            const std::string changedReader = readerTree(changed);
            if (changedReader == "declined")
                continue;
            EXPECT_EQ(changedReader, libraryTree(changed)) << changed;
            ++built;
        }
    }
    // most changes of text and names still make a document
    EXPECT_GT(built, static_cast<int>(base.size()));
}

} // namespace
