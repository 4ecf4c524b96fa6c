// The SearchCriteria parser: tokens, right-grouping of the logical operators, values by key
// type, and the texts it refuses.

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DMS_Search.h"
#include "dms/server/ServerNaming.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A tree as text: and(...), or(...), a relation as property, operator and value.
std::string shape(const SearchNode *n)
{
    // A missing child is made visible as "-" instead of being dropped from the text.
    if (!n)
        return "-";
    switch (n->kind) {
    // The root can hold two expressions, printed with a blank between them. This shows what was
    // kept when a text has more expressions than it may have.
    case SEARCH_NODE_ROOT:
        return n->first ? shape(n->first) + (n->second ? " " + shape(n->second) : "") : "empty";
    case SEARCH_NODE_LOGICAL:
        return std::string(n->opcode == SEARCH_OP_AND ? "and(" : "or(") + shape(n->first) + ", " + shape(n->second) +
               ")";
    case SEARCH_NODE_RELATION: {
        // The property node stores an index into the property names; without such a node row 0 is
        // printed.
        std::string s = GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[n->first ? n->first->number : 0];
        s += " ";
        s += GLOBAL_SEARCH_OPCODE_STRING[n->opcode];
        const SearchNode *v = n->second;
        if (!v)
            return s;
        // A boolean is told by the node's kind and not by its value type, so it is tested before
        // the types.
        if (v->kind == SEARCH_NODE_BOOLEAN)
            return s + (v->number ? " true" : " false");
        if (v->valueType == SEARCH_VALUE_TEXT)
            return s + " '" + v->text + "'";
        if (v->valueType == SEARCH_VALUE_INTEGER)
            return s + " " + std::to_string(v->number);
        // The value node exists but holds neither text nor number. This is how an unsearched
        // property shows up.
        return s + " (no value)";
    }
    default:
        return "?";
    }
}

// The return code together with the printed tree, so that a test can compare both after the tree
// is gone.
struct Parsed {
    int rc;
    std::string tree;
};

Parsed parse(const std::string &text)
{
    // The capabilities are one malloc'ed block, hence free as the deleter.
    std::unique_ptr<SearchCaps, decltype(&free)> caps(Server_CreateSearchCapabilitiesList(), free);
    SearchNode *root = nullptr;
    const int rc = Search_SearchCrit(text.c_str(), caps.get(), &root);
    // The tree is printed before it is freed. A failed parse can still leave a tree, so the root
    // is examined whatever the code says.
    Parsed p{rc, root ? shape(root) : "null"};
    Search_FreeTree(root);
    return p;
}

} // namespace

TEST(SearchCriteria, GroupsToTheRightAndReadsValuesByKeyType)
{
    struct Case {
        const char *text;
        int rc;
        const char *tree;
    };
    const Case cases[] = {
        {"dc:title = \"x\"", 0, "dc:title = 'x'"},
        {"dc:title=\"x\"", 0, "empty"},
        {"( dc:title = \"x\" or upnp:class = \"y\" ) and dc:title = \"z\"", 0,
         "and(or(dc:title = 'x', upnp:class = 'y'), dc:title = 'z')"},
        {"dc:title = \"x\" and upnp:class = \"y\" or dc:title = \"z\"", 0,
         "and(dc:title = 'x', or(upnp:class = 'y', dc:title = 'z'))"},
        {"upnp:class derivedfrom \"object.item.audioItem\" and @refID exists false", 0,
         "and(upnp:class derivedfrom 'object.item.audioItem', @refID exists false)"},
        // Artist is a number-keyed search property here; an unsearched one keeps no value.
        {"upnp:artist = \"42\"", 0, "upnp:artist = 42"},
        {"dc:creator contains \"x\"", 0, "dc:creator contains (no value)"},
        {"*", 0, "empty"},
        {"\t dc:title   contains\n\"a b\" ", 0, "dc:title contains 'a b'"},
        {"dc:title = \"open", 40, "null"},
        {"", 40, "null"},
        {"dc:title = \"a\" dc:title = \"b\" dc:title = \"c\"", 41, "dc:title = 'a' dc:title = 'b'"},
    };
    // "and" and "or" have equal rank, so "x and y or z" becomes and(x, or(y, z)) unless brackets
    // say otherwise. Operators need blanks around them: dc:title="x" is accepted with 0 but leaves
    // an empty root. Three expressions without an operator give 41, with the first two kept.
    for (const Case &c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, c.rc) << c.text;
        EXPECT_EQ(p.tree, c.tree) << c.text;
    }
    SearchNode *root = nullptr;
    // A null text gives 6, unlike an empty one, which gives 40.
    EXPECT_EQ(Search_SearchCrit(nullptr, nullptr, &root), 6);
}

TEST(SearchCriteria, BoundsLengthAndDepth)
{
    std::string deep;
    for (int i = 0; i < SEARCH_MAX_DEPTH + 1; ++i)
        deep += "( ";
    deep += "dc:title = \"x\"";
    EXPECT_EQ(parse(deep).rc, 41);
    // Grouping to the right nests each further "and" one level deeper, so a long chain without any
    // bracket meets the same depth limit.
    std::string chain = "dc:title = \"x\"";
    for (int i = 0; i < SEARCH_MAX_DEPTH + 1; ++i)
        chain += " and dc:title = \"x\"";
    EXPECT_EQ(parse(chain).rc, 41);
    std::string shallow = "( ( dc:title = \"x\" ) )";
    EXPECT_EQ(parse(shallow).rc, 0);
    // The value alone has the maximum length, so the whole text is over it.
    EXPECT_EQ(parse("dc:title = \"" + std::string(SEARCH_MAX_CRITERIA_LENGTH, 'a') + "\"").rc, 40);

    // The blank inside the quotes belongs to the quoted token, and the quotes themselves are
    // dropped from its text.
    TokenList *tokens = Search_Tokenize("(a \"b c\")");
    ASSERT_NE(tokens, nullptr);
    const int kinds[] = {TOKEN_OPEN, TOKEN_WORD, TOKEN_BLANK, TOKEN_QUOTED, TOKEN_CLOSE};
    // This has to stop the test on a wrong count, since the loop below indexes five tokens.
    ASSERT_EQ(tokens->count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tokens->tokens[i].kind, kinds[i]) << i;
    EXPECT_STREQ(tokens->tokens[3].text, "b c");
    // The word "a" is no logical operator, which reads as 0.
    EXPECT_EQ(Search_CheckLogOp(&tokens->tokens[1]), 0);
    Token_FreeList(tokens);
    EXPECT_EQ(Search_Tokenize("\"unterminated"), nullptr);
}
