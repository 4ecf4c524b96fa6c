/*
 * Turns a search text into a tree in two passes: the text is cut into tokens that hold their own
 * copies, then a recursive parser walks them by one shared position and hangs nodes under a root.
 * An "and" or "or" takes what was parsed before it as its first operand and the rest of its group
 * as its second. Values are converted during parsing by the key type the server gives for the
 * property, so evaluation meets typed numbers and texts. Search_SearchCrit runs both passes and
 * frees the tokens; the tree is left to its caller, also when the parser stops at an error.
 */
#include "dms/cds/DMS_Search.h"

#include "dms/cds/CDS_Model.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_Date.h"

#include <cstdlib>
#include <cstring>

namespace {

// Out of memory has two codes: 1 when not even the root exists and *root is null, 5 when a later
// node or text failed and *root holds a partial tree.
const int kResultMemoryRoot = 1;
const int kResultMemory = 5;
const int kResultEmpty = 40;
const int kResultSyntax = 41;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Stores its own terminated copy of the text. On failure the list keeps its earlier tokens, since
// a failed realloc leaves the old block alone, and the caller still has to free it.
bool addToken(TokenList *list, int32_t kind, const char *text, size_t length)
{
    if (list->count == list->capacity) {
        // Doubling needs a starting capacity above zero: the tokenizer begins with 64, so the 65th
        // token grows the list to 128.
        const int32_t capacity = list->capacity * 2;
        auto *grown = static_cast<Token *>(realloc(list->tokens, sizeof(Token) * static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        list->tokens = grown;
        list->capacity = capacity;
    }
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy)
        return false;
    memcpy(copy, text, length);
    copy[length] = '\0';
    list->tokens[list->count++] = {kind, static_cast<int32_t>(length), copy};
    return true;
}

// Sets only the link up to the parent; the caller must hang the node in the tree or free it. The
// zeroed memory gives opcode 0, which relation() reads as no operator yet.
SearchNode *newNode(int32_t kind, SearchNode *parent)
{
    auto *node = static_cast<SearchNode *>(calloc(1, sizeof(SearchNode)));
    if (node) {
        node->kind = kind;
        node->parent = parent;
    }
    return node;
}

bool isWord(const Token &t, const char *text)
{
    return t.kind == TOKEN_WORD && strcmp(t.text, text) == 0;
}

// The index in the table is the opcode, so the table must keep the order of the SEARCH_OP_ values.
// Index 0 is skipped because 0 stands for no operator.
int32_t opcodeOf(const Token &t)
{
    if (t.kind != TOKEN_WORD)
        return 0;
    for (int32_t i = 1; i < CDS_SEARCH_OPCODE_COUNT; ++i)
        if (strcmp(t.text, GLOBAL_SEARCH_OPCODE_STRING[i]) == 0)
            return i;
    return 0;
}

// State of one parse: group() and relation() both move pos forward and set rc before they return
// false, which unwinds the whole recursion.
struct Parser {
    const TokenList *tokens;
    const SearchCaps *caps;
    int32_t pos = 0;
    int rc = 0;

    const Token *peek() const { return pos < tokens->count ? &tokens->tokens[pos] : nullptr; }

    // Attaches a child as the parent's first operand, else its second; false when both are taken.
    bool attach(SearchNode *parent, SearchNode *child)
    {
        if (!parent->first)
            parent->first = child;
        else if (!parent->second)
            parent->second = child;
        else
            return false;
        child->parent = parent;
        return true;
    }

    // A relation for the property at pos: its operator and value follow.
    bool relation(SearchNode *parent, int32_t property)
    {
        SearchNode *rel = newNode(SEARCH_NODE_RELATION, parent);
        SearchNode *prop = rel ? newNode(SEARCH_NODE_PROPERTY, rel) : nullptr;
        if (!rel || !prop) {
            // rel has no children yet, so a plain free is enough; it also takes the null of a
            // failed first allocation.
            free(rel);
            rc = kResultMemory;
            return false;
        }
        prop->number = property;
        rel->first = prop;
        // A parent has room for two operands, so three relations in a row without "and" or "or"
        // are a syntax error. The refused relation is in no tree and has to be freed here.
        if (!attach(parent, rel)) {
            Search_FreeTree(rel);
            rc = kResultSyntax;
            return false;
        }
        // From here on the relation belongs to the tree, so an error leaves it to whoever frees
        // the root.
        const uint32_t keyType = Server_GetSearchKeyType(property, caps);
        const bool searchable = Server_GetSearchCapabilitiesEnable(property, caps) != 0;
        if (searchable && keyType != SEARCH_VALUE_TEXT && keyType != SEARCH_VALUE_INTEGER) {
            rc = kResultSyntax;
            return false;
        }
        ++pos;
        while (const Token *t = peek()) {
            if (t->kind == TOKEN_BLANK) {
                ++pos;
            } else if (const int32_t op = opcodeOf(*t); op != 0 && op != SEARCH_OP_AND && op != SEARCH_OP_OR &&
                                                         rel->opcode == 0) {
                // One operator is taken per relation. "and" and "or" are not accepted here, so a
                // relation without a value ends in front of them and group() handles them.
                rel->opcode = op;
                ++pos;
            } else if (isWord(*t, "true") || isWord(*t, "false") || t->kind == TOKEN_QUOTED) {
                ++pos;
                SearchNode *value = newNode(t->kind == TOKEN_QUOTED ? SEARCH_NODE_VALUE : SEARCH_NODE_BOOLEAN, rel);
                if (!value) {
                    rc = kResultMemory;
                    return false;
                }
                // Hung in before it is filled, so a failed strdup below leaves nothing to free
                // here.
                rel->second = value;
                if (value->kind == SEARCH_NODE_BOOLEAN) {
                    value->valueType = SEARCH_VALUE_INTEGER;
                    value->number = isWord(*t, "true") ? 1 : 0;
                } else if (!searchable) {
                    // A property the server does not search keeps no value.
                } else if (property == CDS_PROP_DATE) {
                    DateRecord date;
                    value->valueType = SEARCH_VALUE_INTEGER;
                    // The date becomes a number at once, so that stored dates can be ordered
                    // against it.
                    value->number = Util_ParseDateTimeBase(t->text, &date);
                } else if (keyType == SEARCH_VALUE_TEXT) {
                    value->valueType = SEARCH_VALUE_TEXT;
                    value->text = strdup(t->text);
                    if (!value->text) {
                        rc = kResultMemory;
                        return false;
                    }
                } else {
                    value->valueType = SEARCH_VALUE_INTEGER;
                    value->number = strtoll(t->text, nullptr, 10);
                }
                return true;
            } else {
                break;
            }
        }
        // The text ended or a token did not fit: the relation stays without a value and the token
        // is left for group(). Evaluation refuses such a relation.
        return true;
    }

    // Parses tokens into parent up to the end of the current group (a ")" is left in place).
    bool group(SearchNode *parent, int depth)
    {
        // Parentheses and operators each add a level, which bounds the recursion: without
        // parentheses 32 chained operators pass, and the 33rd enters at depth 33 and is refused.
        if (depth > SEARCH_MAX_DEPTH) {
            rc = kResultSyntax;
            return false;
        }
        while (const Token *t = peek()) {
            if (t->kind == TOKEN_OPEN) {
                ++pos;
                // Parentheses make no node of their own. In "(a or b) and c" the "or" node is
                // already parent->first when "and" is met, so it becomes the first operand.
                if (!group(parent, depth + 1))
                    return false;
                if (const Token *close = peek(); close && close->kind == TOKEN_CLOSE)
                    ++pos;
            } else if (t->kind == TOKEN_CLOSE) {
                return true;
            } else if (Search_CheckLogOp(t)) {
                ++pos;
                SearchNode *logical = newNode(SEARCH_NODE_LOGICAL, parent);
                if (!logical) {
                    rc = kResultMemory;
                    return false;
                }
                logical->opcode = strcmp(t->text, "and") == 0 ? SEARCH_OP_AND : SEARCH_OP_OR;
                // Reads everything up to the group's end, which makes operators group to the
                // right: "a and b or c" first builds or(b, c) under this node, then ends as and(a,
                // or(b, c)).
                const bool ok = group(logical, depth + 1);
                // The parsed rest becomes the second operand, the parent's earlier one the first.
                SearchNode *rest = logical->first;
                if (logical->second) {
                    Search_FreeTree(logical->second);
                    logical->second = nullptr;
                }
                logical->second = rest;
                logical->first = parent->first;
                if (logical->first)
                    logical->first->parent = logical;
                parent->first = logical;
                // Checked only after the node is linked in, so that a failed parse still leaves
                // each node reachable from the root and freeable.
                if (!ok)
                    return false;
            } else if (t->kind == TOKEN_WORD) {
                const int32_t property = CDS_GetItemInfoType(t->text);
                if (property > 0) {
                    if (!relation(parent, property))
                        return false;
                } else {
                    // A word that names no property is passed over without an error.
                    ++pos;
                }
            } else {
                ++pos;
            }
        }
        return true;
    }
};

} // namespace

TokenList *Search_Tokenize(const char *text)
{
    if (!text)
        return nullptr;
    auto *list = static_cast<TokenList *>(calloc(1, sizeof(TokenList)));
    if (!list)
        return nullptr;
    list->capacity = 64;
    list->tokens = static_cast<Token *>(malloc(sizeof(Token) * 64));
    if (!list->tokens) {
        free(list);
        return nullptr;
    }
    const char *p = text;
    bool ok = true;
    while (*p && ok) {
        if (*p == '(' || *p == ')') {
            ok = addToken(list, *p == '(' ? TOKEN_OPEN : TOKEN_CLOSE, p, 1);
            ++p;
        } else if (isBlank(*p)) {
            const char *start = p;
            while (*p && isBlank(*p))
                ++p;
            ok = addToken(list, TOKEN_BLANK, start, static_cast<size_t>(p - start));
        } else if (*p == '"') {
            const char *end = strchr(p + 1, '"');
            if (!end) {
                ok = false;
                break;
            }
            // The quotes are not stored; an empty pair gives a token of length 0, which its kind
            // still tells from a word.
            ok = addToken(list, TOKEN_QUOTED, p + 1, static_cast<size_t>(end - p - 1));
            p = end + 1;
        } else {
            // A word ends only at a blank, a parenthesis or a quote, so an operator needs a blank
            // before it: dc:title="x" gives the word dc:title= and the quoted x.
            const char *start = p;
            while (*p && *p != '(' && *p != ')' && *p != '"' && !isBlank(*p))
                ++p;
            ok = addToken(list, TOKEN_WORD, start, static_cast<size_t>(p - start));
        }
    }
    if (!ok) {
        Token_FreeList(list);
        return nullptr;
    }
    return list;
}

void Token_FreeList(TokenList *list)
{
    if (!list)
        return;
    // Slots from count up to capacity were not filled in, so the loop must stop at count.
    for (int32_t i = 0; i < list->count; ++i)
        free(list->tokens[i].text);
    free(list->tokens);
    free(list);
}

int Search_CheckLogOp(const Token *token)
{
    return token && (isWord(*token, "and") || isWord(*token, "or")) ? 1 : 0;
}

int Search_SearchCrit(const char *criteria, const SearchCaps *caps, SearchNode **root)
{
    if (!criteria || !root)
        return ZLT_ERR_NULL_PARAM;
    *root = nullptr;
    const size_t length = strlen(criteria);
    if (length == 0 || length > SEARCH_MAX_CRITERIA_LENGTH)
        return kResultEmpty;
    TokenList *tokens = Search_Tokenize(criteria);
    if (!tokens)
        return kResultEmpty;
    SearchNode *top = newNode(SEARCH_NODE_ROOT, nullptr);
    if (!top) {
        Token_FreeList(tokens);
        return kResultMemoryRoot;
    }
    *root = top;
    int rc = 0;
    // The text is tokenized before this test, so one that starts with "*" but has an unterminated
    // quote is refused all the same.
    if (criteria[0] != '*') {
        Parser parser{tokens, caps};
        // The result can be ignored because each failing path has set parser.rc.
        parser.group(top, 0);
        rc = parser.rc;
    }
    // The tree holds copies of the texts it needs and no pointers into the tokens.
    Token_FreeList(tokens);
    return rc;
}

// Frees both operands before the node and does not touch the parent, so a caller that frees a
// subtree must clear the link to it.
void Search_FreeTree(SearchNode *root)
{
    if (!root)
        return;
    Search_FreeTree(root->first);
    Search_FreeTree(root->second);
    free(root->text);
    free(root);
}
