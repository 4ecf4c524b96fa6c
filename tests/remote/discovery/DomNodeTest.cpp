/*
 * Checks the DOM parser, its search and lookup helpers, tree editing and the serialiser against
 * small documents written in the tests. A test calls parse first, works on the resulting tree
 * through the fixture's helpers, and leaves the document to TearDown. Ownership matters
 * throughout: lists, attribute maps and returned strings are released by the test, and a node
 * taken out of the tree is no longer freed with the document.
 */
#include "remote/discovery/DomNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using namespace qm::discovery;

namespace {

// Holds one parsed document for each test. Values start zeroed, so TearDown finds a null document
// when nothing was parsed.
struct DomTree : ::testing::Test {
    // The parser is given a pointer into this string, so the text is kept as a member and not as a
    // local of parse.
    std::string text;
    DomParser parser{};
    void parse(const std::string &xml)
    {
        text = xml;
        ASSERT_EQ(InitializeCParser(&parser, text.data(), int32_t(text.size())), 1);
        ASSERT_EQ(ParseXmlData(&parser), 1);
    }
    void TearDown() override
    {
        if (parser.document)
            FreeDomDocument(parser.document);
    }
    DomNode *root() { return GetDocumentElementDomDocument(parser.document); }
    // Fails the test if the text does not fit into 512 bytes; larger documents need a bigger
    // buffer here.
    std::string serialised(DomNode *node)
    {
        char buf[512];
        EXPECT_EQ(MakeXmlDataFromDomTree(node, buf, sizeof buf), 1);
        return buf;
    }
    static std::vector<std::string> names(DomNode *list)
    {
        std::vector<std::string> out;
        // A null list has length -1, so the loop does not run and the result is empty.
        for (int32_t i = 0; i < GetLengthDomNodeList(list); ++i)
            out.emplace_back(GetNodeNameDomNode(ItemDomNodeList(list, i)));
        return out;
    }
    // Copies a string that the library allocated and frees it. A null pointer becomes "<null>",
    // which keeps "absent" apart from an empty value.
    static std::string take(char *p)
    {
        std::string s = p ? p : "<null>";
        std::free(p);
        return s;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(DomTree, ElementSearchWalksInDocumentOrder)
{
    parse("<root><item>1</item><group><item>2</item></group><empty/></root>");
    DomNode *list = GetElementsByTagNameDomElement(root(), "item");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->nodeType, NODE_LIST_NODE);
    ASSERT_EQ(GetLengthDomNodeList(list), 2);
    EXPECT_STREQ(ItemDomNodeList(list, 0)->firstChild->nodeValue, "1") << "the outer one first";
    EXPECT_STREQ(ItemDomNodeList(list, 1)->firstChild->nodeValue, "2");
    EXPECT_EQ(ItemDomNodeList(list, 2), nullptr);
    EXPECT_EQ(ItemDomNodeList(list, -1), nullptr);
    // Releases the list only; the nodes stay in the tree and are searched again below.
    FreeDomNodeList(list);

    DomNode *none = GetElementsByTagNameDomElement(root(), "missing");
    ASSERT_NE(none, nullptr) << "a name that does not occur gives an empty list";
    EXPECT_EQ(GetLengthDomNodeList(none), 0);
    FreeDomNodeList(none);
    DomNode *empty = GetFirstElementFromDomNode(root(), "empty");
    ASSERT_NE(empty, nullptr);
    // Unlike a name that does not occur, an element without children gives no list at all, so
    // callers have to allow for null.
    EXPECT_EQ(GetElementsByTagNameDomElement(empty, "item"), nullptr) << "no children, no list";

    DomNode *all = GetElementsByTagNameDomDocument(parser.document, "*");
    // The wildcard also returns text nodes, and a search from the document includes the root
    // element itself.
    EXPECT_EQ(names(all), (Names{"root", "item", "#text", "group", "item", "#text", "empty"}));
    FreeDomNodeList(all);
    EXPECT_EQ(GetElementsByTagNameDomElement(root(), nullptr), nullptr);
    EXPECT_EQ(GetLengthDomNodeList(nullptr), -1);
}

TEST_F(DomTree, LookupHelpers)
{
    parse("<root><name>A &amp; B</name><name>last</name><empty/><bad>&nbsp;</bad>"
          "<dev id=\"7\" blank=\"\"><name>inner</name></dev></root>");
    char buf[64];
    EXPECT_EQ(GetFirstDocumentItem(root(), "name", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "A &amp; B") << "copied unchanged";
    EXPECT_EQ(GetLastDocumentItem(root(), "name", buf, sizeof buf), 1);
    // The last match in document order is the one nested inside dev, not the last direct child of
    // the root.
    EXPECT_STREQ(buf, "inner");
    // The stored text "A &amp; B" has nine characters, so with its terminator it needs a size of
    // 10.
    EXPECT_EQ(GetFirstDocumentItem(root(), "name", buf, 9), -1) << "a value of size characters or more";
    EXPECT_EQ(GetFirstDocumentItem(root(), "name", buf, 10), 1);
    EXPECT_EQ(GetFirstDocumentItem(root(), "empty", buf, sizeof buf), -1);
    EXPECT_EQ(GetFirstDocumentItem(root(), "nothing", buf, sizeof buf), -1);

    EXPECT_EQ(GetUnescapedNodeValue(root(), "name", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "A & B");
    // Unescaped, "A & B" has five characters: size 6 has room for the terminator and size 5 has
    // not.
    EXPECT_EQ(GetUnescapedNodeValue(root(), "name", buf, 6), 1) << "the unescaped length counts";
    EXPECT_EQ(GetUnescapedNodeValue(root(), "name", buf, 5), -1);
    // XML itself does not define nbsp, and an entity that cannot be unescaped fails the whole
    // lookup.
    EXPECT_EQ(GetUnescapedNodeValue(root(), "bad", buf, sizeof buf), -1);
    EXPECT_EQ(take(GetUnescapedNodeValue(GetFirstElementFromDomNode(root(), "name"))), "A & B");
    EXPECT_EQ(take(GetFirstElement(root(), "name")), "A &amp; B");

    // The one helper that writes back: the unescaped text replaces the value in the tree.
    EXPECT_EQ(GetFirstElementItem(root(), "name", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "A & B");
    EXPECT_EQ(take(GetFirstElement(root(), "name")), "A & B");
    EXPECT_EQ(GetFirstElementItem(root(), "bad", buf, sizeof buf), -1);

    EXPECT_EQ(take(GetValueFromDomNode(root(), "empty")), "");
    // The two helpers differ for an empty element: GetValueFromDomNode returns an empty string,
    // GetFirstElement returns null.
    EXPECT_EQ(take(GetFirstElement(root(), "empty")), "<null>");
    EXPECT_EQ(take(GetValueFromDomNode(root(), "nothing")), "<null>");

    DomNode *dev = GetFirstElementFromDomNode(root(), "dev");
    EXPECT_EQ(take(GetItemAttrValue(dev, "id")), "7");
    EXPECT_EQ(take(GetItemAttrValue(dev, "blank")), "");
    EXPECT_EQ(take(GetItemAttrValue(dev, "other")), "<null>");
    EXPECT_EQ(take(GetItemAttrValue(root(), "id")), "<null>");

    EXPECT_EQ(IsElementExist(root(), "dev"), 1);
    EXPECT_EQ(IsElementExist(root(), "device"), -1);
    DomNode *found = nullptr;
    // Positions count from zero in document order: 0 is "A & B", 1 is "last" and 2 is "inner"
    // below dev. Position 3 is past the end.
    EXPECT_EQ(GetDomNodeByTagName(root(), "name", 2, &found), 1);
    EXPECT_EQ(found->parentNode, dev);
    EXPECT_EQ(GetDomNodeByTagName(root(), "name", 3, &found), -1);
    EXPECT_EQ(GetDomNodeByTagName(root(), "name", -1, &found), -1);
}

TEST_F(DomTree, SoapActionAndStatusLine)
{
    parse("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
          "<u:GetVolumeResponse xmlns:u=\"urn:schemas-upnp-org:service:RenderingControl:1\"><CurrentVolume>12</CurrentVolume>"
          "</u:GetVolumeResponse></s:Body></s:Envelope>");
    DomNode *action = nullptr;
    // The action is asked for without its namespace prefix, yet the node that is found keeps "u:"
    // in its name.
    EXPECT_EQ(GetActionNode(parser.document, "GetVolumeResponse", &action), 1);
    EXPECT_STREQ(action->nodeName, "u:GetVolumeResponse");
    EXPECT_EQ(GetActionNode(parser.document, "SetVolume", &action), -1);
    EXPECT_EQ(GetActionNode(nullptr, "x", &action), -1);
    EXPECT_EQ(GetBufferErrorCode("HTTP/1.1 200 OK\r\n\r\n"), 1);
    // The status must stand in the first line; a 200 in the body does not count.
    EXPECT_EQ(GetBufferErrorCode("HTTP/1.1 500 Internal Server Error\r\n\r\n200"), -1);
    // The same status without a line end is refused as incomplete.
    EXPECT_EQ(GetBufferErrorCode("HTTP/1.1 200 OK"), -1);
}

TEST_F(DomTree, BuildingAndEditing)
{
    parse("<root><a/><b/></root>");
    DomNode *doc = parser.document;
    DomNode *r = root();
    DomNode *a = r->firstChild;
    DomNode *b = r->lastChild;
    // Writable arrays, because the functions called below take plain char pointers.
    char cName[] = "c";
    char dName[] = "d";
    char value[] = "v";
    DomNode *c = CreateElementDomDocument(doc, cName);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(InsertBeforeDomNode(r, c, b), c);
    // The serialiser puts a line break after each finished element but none after an opening tag
    // that has children.
    EXPECT_EQ(serialised(r), "<root><a/>\n<c/>\n<b/>\n</root>\n");
    // A node that already has a place is unlinked before it is inserted, so the child count stays
    // at 3.
    EXPECT_EQ(InsertBeforeDomDocument(r, c, a), c) << "moving a child";
    EXPECT_EQ(r->firstChild, c);
    EXPECT_EQ(r->childCount, 3);
    // A null reference means "append at the end".
    EXPECT_EQ(InsertBeforeDomNode(r, c, nullptr), c);
    EXPECT_EQ(r->lastChild, c);
    EXPECT_EQ(InsertBeforeDomNode(a, r, nullptr), nullptr) << "a node cannot go below itself";
    EXPECT_EQ(InsertBeforeDomNode(r, a, r), nullptr) << "the reference is no child of the parent";

    DomNode *d = CreateElementDomDocument(doc, dName);
    // Returns the node that was replaced. It is detached by then, so the test has to free it
    // itself.
    EXPECT_EQ(ReplaceChildDomNode(r, d, b), b);
    EXPECT_EQ(serialised(r), "<root><a/>\n<d/>\n<c/>\n</root>\n");
    EXPECT_EQ(b->parentNode, nullptr);
    EXPECT_EQ(ReplaceChildDomNode(r, d, b), nullptr) << "b is no longer a child";
    FreeDomNodeRecursively(b);

    EXPECT_EQ(RemoveChildDomNode(r, a), a);
    EXPECT_EQ(RemoveChildDomNode(r, a), nullptr);
    EXPECT_EQ(r->childCount, 2);
    EXPECT_EQ(r->firstChild, d);
    EXPECT_EQ(d->previousSibling, nullptr);
    FreeDomNodeTree(a);

    EXPECT_EQ(SetAttributeDomElement(d, cName, value), 1);
    EXPECT_EQ(SetAttributeDomElement(d, dName, value), 1);
    // Setting an existing name replaces its value, here with the text "d", and the count stays at
    // 2.
    EXPECT_EQ(SetAttributeDomElement(d, cName, dName), 1);
    EXPECT_EQ(d->attributeCount, 2);
    EXPECT_STREQ(GetAttributeDomElement(d, "c"), "d");
    DomNode *map = GetAttributesDomNode(d);
    EXPECT_EQ(GetLengthDomNamedNodeMap(map), 2);
    EXPECT_STREQ(GetNodeNameDomNode(ItemDomNamedNodeMap(map, 1)), "d");
    // A lookup by name and one by position give the same node, so the entries can be compared as
    // pointers.
    EXPECT_EQ(GetNamedItemDomNamedNodeMap(map, "d"), ItemDomNamedNodeMap(map, 1));
    EXPECT_EQ(GetNamedItemDomNamedNodeMap(map, "x"), nullptr);
    FreeDomNamedNodeMap(map);
    EXPECT_EQ(RemoveAttributeDomElement(d, "c"), 1);
    EXPECT_EQ(RemoveAttributeDomElement(d, "c"), -1);
    EXPECT_EQ(d->attributeCount, 1);
    EXPECT_EQ(serialised(d), "<d d=\"v\"/>\n");

    DomNode *kids = GetChildNodesDomNode(r);
    EXPECT_EQ(names(kids), (Names{"d", "c"}));
    FreeDomNodeList(kids);
    EXPECT_EQ(GetChildNodesDomNode(c), nullptr);
    // Hides the fixture's member of the same name inside this test; the parsed text is not
    // touched.
    char text[] = "hello";
    DomNode *t = CreateTextNodeDomDocument(doc, text);
    EXPECT_EQ(InsertBeforeDomNode(c, t, nullptr), t);
    EXPECT_EQ(HasChildNodesDomNode(c), 1);
    EXPECT_EQ(serialised(doc), "<root><d d=\"v\"/>\n<c>hello</c>\n</root>\n");

    // Freeing a node takes it out of its parent first.
    FreeDomNodeRecursively(c);
    EXPECT_EQ(r->childCount, 1);
    EXPECT_EQ(r->lastChild, d);
    EXPECT_EQ(GetNodeTypeDomNode(nullptr), -1);
    EXPECT_EQ(GetNodeNameDomNode(nullptr), nullptr);
    EXPECT_EQ(PrintDomDocument(doc), 1);
    EXPECT_EQ(PrintDomDocument(r), -1);
}

TEST_F(DomTree, SerialiserStaysInsideItsBuffer)
{
    parse("<root><name>abcdefghij</name></root>");
    char buf[16];
    // Filling the buffer makes a write past the given size visible.
    std::fill(std::begin(buf), std::end(buf), 'X');
    EXPECT_EQ(MakeXmlDataFromDomTree(parser.document, buf, 10), -1);
    // Size 10 leaves room for nine characters and the terminator. The call reports failure, but
    // the part that fits is left as a terminated string, and the byte at index 10 keeps its
    // filling.
    EXPECT_EQ(std::string(buf), "<root><na");
    EXPECT_EQ(buf[10], 'X');
}
