/*
 * Feeds XML texts to the parser and checks the resulting tree, either through its serialised form
 * or node by node. Parsed copies a text, runs initialisation and parse over that copy, and frees
 * the document when it goes out of scope, so a test reads the outcome from result, root() and
 * serialised(). One table holds accepted and refused inputs; the other tests look at the links
 * between nodes, the depth cap, the node counter and descriptions read from fixtures. A node list
 * from a tag search is freed on its own, while the tree it came from is still alive.
 */
#include "remote/discovery/DomNode.h"

#include "remote/discovery/DiscoveryFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qm::discovery;

namespace {

// Parses a copy of `xml`; the tree lives as long as the object.
struct Parsed {
    // The parser gets a bare pointer and a length, so the buffer is owned here and stays in place
    // for the parse and for the freeing in the destructor body.
    std::string text;
    DomParser parser{};
    // Stays -1 when InitializeCParser refuses the input, so a refused text and a failed parse look
    // the same to a test. The value 1 means there is a document to free.
    int result = -1;
    explicit Parsed(const std::string &xml) : text(xml)
    {
        if (InitializeCParser(&parser, text.data(), int32_t(text.size())) == 1)
            result = ParseXmlData(&parser);
    }
    ~Parsed()
    {
        if (result == 1)
            FreeDomDocument(parser.document);
    }
    // Null after a failure, so tests assert result before they follow this pointer.
    DomNode *root() const { return result == 1 ? GetDocumentElementDomDocument(parser.document) : nullptr; }
    std::string serialised() const
    {
        // Output can be longer than input, since each element gains a line feed and an open one
        // gains its end tag. "<a><b/>" has 7 characters, which gives a buffer of 78, and comes
        // back as 13 characters plus the NUL.
        std::vector<char> buf(text.size() * 2 + 64);
        // ASSERT_EQ cannot be used in a function that returns a value, so a failure is only
        // recorded here. The vector starts zero-filled, so the return below still has a terminator
        // if nothing was written.
        EXPECT_EQ(MakeXmlDataFromDomTree(parser.document, buf.data(), int32_t(buf.size())), 1);
        return buf.data();
    }
};

} // namespace

TEST(DomParser, Cases)
{
    struct Case {
        const char *what;
        std::string xml;
        const char *tree; // serialised tree; null: the parse fails
    };
    // The expected trees put a line feed after each element's end but none after text. The end of
    // the input has several outcomes: "<a><b/>" and "<a><b/>\n" are accepted and closed in the
    // output, while "<a>" and "<a><b/> " are refused.
    const Case cases[] = {
        {"only spaces are kept", "<a>  </a>", "<a>  </a>\n"},
        {"blank text beside an element is dropped", "<a>\n<b/>\n</a>", "<a><b/>\n</a>\n"},
        {"text after an element keeps a leading space", "<a> <b/> x</a>", "<a><b/>\n x</a>\n"},
        {"text after an element loses a leading line feed", "<a><b/>\n\tx</a>", "<a><b/>\nx</a>\n"},
        {"repeated attribute keeps the last value", "<a x='1' x=\"2\"/>", "<a x=\"2\"/>\n"},
        {"attributes in order, values as written", "<a b=\"x<y>z\" c='' d=\"&amp;\"/>",
         "<a b=\"x<y>z\" c=\"\" d=\"&amp;\"/>\n"},
        {"declaration and comments dropped",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- head -->\n<a><!-- in --><b>t</b><!-- - - --></a>\n<!-- tail -->",
         "<a><b>t</b>\n</a>\n"},
        {"text before a comment", "<a>t<!--c--></a>", "<a>t</a>\n"},
        {"exclamation marks in comments and text", "<!-- hello! --><a>wow!<!--!!-->x</a>", "<a>wow!x</a>\n"},
        {"entities stay as they are", "<a>&amp;&lt;</a>", "<a>&amp;&lt;</a>\n"},
        {"end tag with space before >", "<a><b></b ></a>", "<a><b/>\n</a>\n"},
        {"open element at the end, blank run starting with a line feed", "<a><b/>\n", "<a><b/>\n</a>\n"},
        {"open element at the end after a child", "<a><b/>", "<a><b/>\n</a>\n"},
        {"names with dashes, dots and colons", "<s:Envelope><u:a-b.c/></s:Envelope>", "<s:Envelope><u:a-b.c/>\n</s:Envelope>\n"},
        {"processing instruction inside", "<a><?pi x?>t</a>", "<a>t</a>\n"},
        {"nested", "<root><device><n>1</n><n>2</n></device></root>", "<root><device><n>1</n>\n<n>2</n>\n</device>\n</root>\n"},

        {"document type", "<!DOCTYPE a><a/>", nullptr},
        {"CDATA", "<a><![CDATA[x]]></a>", nullptr},
        {"mismatched end tag", "<a></b>", nullptr},
        {"end tag in another case", "<a></A>", nullptr},
        {"end tag with nothing open", "</a>", nullptr},
        {"text ends directly after a start tag", "<a>", nullptr},
        {"unterminated start tag", "<a", nullptr},
        {"unterminated attribute", "<a b=\"1", nullptr},
        {"attribute without a closing quote of its kind", "<a b=\"1'/>", nullptr},
        {"unquoted attribute", "<a b=1/>", nullptr},
        {"attribute without a value", "<a b/>", nullptr},
        {"space between < and the name", "< a/>", nullptr},
        {"word before the root", "x<a/>", nullptr},
        {"text not followed by <", "<a><b/>x", nullptr},
        {"final run starting with a space", "<a><b/> ", nullptr},
        {"unterminated comment", "<a/><!-- x", nullptr},
        {"unterminated declaration", "<?xml version", nullptr},
        {"stray >", "<a/>>", nullptr},
        {"stray -->", "-->", nullptr},
        {"bang inside", "<a><!x></a>", nullptr},
    };
    for (const Case &c : cases) {
        Parsed p(c.xml);
        // A null tree selects the failure check, which also requires that no partial document is
        // left in the parser.
        if (!c.tree) {
            EXPECT_EQ(p.result, -1) << c.what;
            EXPECT_EQ(p.parser.document, nullptr) << c.what;
            continue;
        }
        // Stops the whole test, because serialised() would otherwise hand a missing document to
        // the serialiser.
        ASSERT_EQ(p.result, 1) << c.what;
        EXPECT_EQ(p.serialised(), c.tree) << c.what;
    }
}

TEST(DomParser, TextChildrenAndTheirValues)
{
    Parsed p("<a> <b/> x</a>");
    ASSERT_EQ(p.result, 1);
    DomNode *a = p.root();
    // The space before <b/> makes no node, while " x" after it does, so there are two children and
    // not three.
    ASSERT_EQ(a->childCount, 2);
    EXPECT_EQ(a->firstChild->nodeType, ELEMENT_NODE);
    EXPECT_STREQ(a->firstChild->nodeName, "b");
    EXPECT_EQ(a->lastChild->nodeType, TEXT_NODE);
    EXPECT_STREQ(a->lastChild->nodeName, TEXT_NAME);
    EXPECT_STREQ(a->lastChild->nodeValue, " x");
    EXPECT_EQ(a->lastChild->previousSibling, a->firstChild);

    Parsed spaces("<a>  </a>");
    ASSERT_EQ(spaces.result, 1);
    // With no element beside it, the blank run is kept as the only child, with both spaces.
    ASSERT_EQ(spaces.root()->childCount, 1);
    EXPECT_STREQ(spaces.root()->firstChild->nodeValue, "  ");
}

TEST(DomParser, DocumentShape)
{
    Parsed p("<?xml version=\"1.0\"?><a k=\"v\"/><b/>");
    ASSERT_EQ(p.result, 1);
    DomNode *doc = p.parser.document;
    EXPECT_EQ(doc->nodeType, DOCUMENT_NODE);
    EXPECT_STREQ(doc->nodeName, DOCUMENT_NAME);
    // The document is its own owner, so ownerDocument can be followed from it as from the elements
    // below it.
    EXPECT_EQ(doc->ownerDocument, doc);
    // The declaration leaves no node behind; the two children are a and b.
    EXPECT_EQ(doc->childCount, 2) << "a further element at the top becomes a further child";
    DomNode *a = doc->firstChild;
    EXPECT_EQ(a->parentNode, doc);
    EXPECT_EQ(a->ownerDocument, doc);
    EXPECT_EQ(a->attributeCount, 1);
    EXPECT_STREQ(a->attributes->nodeName, "k");
    EXPECT_STREQ(a->attributes->nodeValue, "v");
    // An attribute hangs off its element's attribute list and has no parent, so climbing
    // parentNode from it does not reach the element.
    EXPECT_EQ(a->attributes->parentNode, nullptr);
    // Both elements are closed, so the counter is back at the zero it had from parser{}.
    EXPECT_EQ(p.parser.depth, 0);
}

TEST(DomParser, NestingIsCapped)
{
    // Builds one chain with text in the innermost element: nested(2) gives "<e><e>x</e></e>".
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<e>";
        s += "x";
        for (int i = 0; i < depth; ++i)
            s += "</e>";
        return s;
    };
    // The limit is inclusive: exactly DOM_MAX_DEPTH levels parse, one more fails. Each temporary
    // lives until its statement ends and then frees its tree.
    EXPECT_EQ(Parsed(nested(DOM_MAX_DEPTH)).result, 1);
    EXPECT_EQ(Parsed(nested(DOM_MAX_DEPTH + 1)).result, -1);
    // Many siblings are no problem: only depth is capped.
    std::string wide = "<a>";
    for (int i = 0; i < 20000; ++i)
        wide += "<i/>";
    wide += "</a>";
    Parsed w(wide);
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(w.root()->childCount, 20000);
}

TEST(DomParser, InputChecksAndNodeCount)
{
    DomParser parser{};
    char text[] = "<a/>";
    // A null parser, a null text and a zero length are each refused at initialisation, and a null
    // parser by the parse as well.
    EXPECT_EQ(InitializeCParser(nullptr, text, 4), -1);
    EXPECT_EQ(InitializeCParser(&parser, nullptr, 4), -1);
    EXPECT_EQ(InitializeCParser(&parser, text, 0), -1);
    EXPECT_EQ(ParseXmlData(nullptr), -1);

    // The counter is shared by every parse in the process, so the test compares with its value at
    // this point and not with 0.
    const int32_t before = NodeCount.load();
    {
        Parsed ok("<a x='1'><b>t</b><c/></a>");
        ASSERT_EQ(ok.result, 1);
        EXPECT_EQ(NodeCount.load() - before, 6); // document, a, its attribute, b, text, c
        // The wrong end tag comes last, when the nodes for a, its attribute, b, the text and c
        // have been read, so the failing parse has a partial tree to release.
        Parsed bad("<a x='1'><b>t</b><c/></d>");
        EXPECT_EQ(bad.result, -1);
    }
    EXPECT_EQ(NodeCount.load(), before) << "every node of a failed or freed parse is released";

    // The text ends at its first NUL: what follows is not read.
    std::string withNul("<a/>\0<b", 7);
    DomParser p2{};
    // The length passed covers all 7 characters, including the NUL and "<b". That tail is an
    // unterminated tag and would fail the parse if it were read.
    ASSERT_EQ(InitializeCParser(&p2, withNul.data(), int32_t(withNul.size())), 1);
    ASSERT_EQ(ParseXmlData(&p2), 1);
    EXPECT_EQ(p2.document->childCount, 1);
    // This parser is not wrapped in Parsed, so its document is freed by hand.
    FreeDomDocument(p2.document);
}

using qm::test::discoveryFixture;

TEST(DomParser, StockServiceDescriptionsParse)
{
    // Service descriptions as minidlna 1.3.0 serves them.
    for (const char *name : {"minidlna-ContentDir.xml", "minidlna-ConnectionMgr.xml"}) {
        Parsed p(discoveryFixture(name));
        ASSERT_EQ(p.result, 1) << name;
        DomNode *actions = GetElementsByTagNameDomElement(p.root(), "action");
        // EXPECT lets the function go on after a failure, so the list is still freed below.
        EXPECT_GT(GetLengthDomNodeList(actions), 2) << name;
        char value[64];
        EXPECT_EQ(GetFirstDocumentItem(ItemDomNodeList(actions, 0), "name", value, sizeof value), 1) << name;
        FreeDomNodeList(actions);
    }
    Parsed cd(discoveryFixture("minidlna-ContentDir.xml"));
    ASSERT_EQ(cd.result, 1);
    EXPECT_EQ(IsElementExist(cd.root(), "stateVariable"), 1);
}

TEST(DomParser, IndentedDescriptionKeepsOnlyItsValues)
{
    Parsed p(discoveryFixture("renderer-desc-indented.xml"));
    ASSERT_EQ(p.result, 1);
    DomNode *root = p.root();
    EXPECT_STREQ(root->nodeName, "root");
    // Indentation between elements is gone: specVersion holds just major and minor.
    DomNode *spec = GetFirstElementFromDomNode(root, "specVersion");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->childCount, 2);
    char value[128];
    ASSERT_EQ(GetFirstElementItem(root, "friendlyName", value, sizeof value), 1);
    EXPECT_STREQ(value, "Living Room & Kitchen");
    // The lookup takes the name with its prefix, as it stands in the file; "dlna:" is part of the
    // node name.
    ASSERT_EQ(GetFirstDocumentItem(root, "dlna:X_DLNADOC", value, sizeof value), 1);
    EXPECT_STREQ(value, "DMR-1.50");
    DomNode *services = GetElementsByTagNameDomElement(root, "service");
    // Asserted before item 1, the second service, is taken from the list.
    ASSERT_EQ(GetLengthDomNodeList(services), 2);
    ASSERT_EQ(GetFirstDocumentItem(ItemDomNodeList(services, 1), "controlURL", value, sizeof value), 1);
    EXPECT_STREQ(value, "/upnp/control/AVTransport1");
    FreeDomNodeList(services);
}
