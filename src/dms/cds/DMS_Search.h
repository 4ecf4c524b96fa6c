#pragma once
// The SearchCriteria parser: tokens and a tree of relations and logical operators (grouping to
// the right, without precedence). The live Search answers from the media database and runs the
// parser to refuse what it cannot read.

#include "dms/memdb/DLNA_DataBase.h"
#include "dms/server/ServerNaming.h"

#include <cstdint>

// Texts longer than this, or nesting groups and operators deeper than this, are refused.
#define SEARCH_MAX_CRITERIA_LENGTH 4096
#define SEARCH_MAX_DEPTH 32

enum { TOKEN_OPEN = 1, TOKEN_CLOSE = 2, TOKEN_BLANK = 3, TOKEN_WORD = 4, TOKEN_QUOTED = 5 };

typedef struct {
    int32_t kind;
    int32_t length;
    char *text;
} Token;

typedef struct {
    Token *tokens;
    int32_t count;
    int32_t capacity;
} TokenList;

enum {
    SEARCH_NODE_ROOT = 2,
    SEARCH_NODE_LOGICAL = 3,
    SEARCH_NODE_RELATION = 4,
    SEARCH_NODE_PROPERTY = 7,
    SEARCH_NODE_VALUE = 8,
    SEARCH_NODE_BOOLEAN = 9,
};
enum { SEARCH_VALUE_TEXT = 1, SEARCH_VALUE_INTEGER = 2 };
enum {
    SEARCH_OP_EQUAL = 1,
    SEARCH_OP_NOT_EQUAL = 2,
    SEARCH_OP_GE = 3,
    SEARCH_OP_GT = 4,
    SEARCH_OP_LE = 5,
    SEARCH_OP_LT = 6,
    SEARCH_OP_CONTAINS = 7,
    SEARCH_OP_DOES_NOT_CONTAIN = 8,
    SEARCH_OP_DERIVED_FROM = 9,
    SEARCH_OP_EXISTS = 10,
    SEARCH_OP_AND = 11,
    SEARCH_OP_OR = 12,
};

typedef struct SearchNode {
    int32_t kind;
    int32_t valueType;
    char *text;     // value type 1 (owned)
    int64_t number; // value type 2, a property code or a boolean
    int32_t opcode;
    struct SearchNode *first;
    struct SearchNode *second;
    struct SearchNode *parent;
} SearchNode;

// 0 with the tree in *root (free with Search_FreeTree); 6 null argument; 40 empty, too long or
// untokenizable text; 41 syntax error or too deep (the tree built so far is kept in *root);
// 1 or 5 out of memory. A text beginning with "*" gives a root without children.
int Search_SearchCrit(const char *criteria, const SearchCaps *caps, SearchNode **root);
void Search_FreeTree(SearchNode *root);

// Null for a null text or an unterminated quoted string.
TokenList *Search_Tokenize(const char *text);
void Token_FreeList(TokenList *list);
int Search_CheckLogOp(const Token *token);

// The index of the ")" that closes the group opened at index open, -1 when there is none.
int32_t Search_GetEndIndexOfGroup(const TokenList *tokens, int32_t open);
// The property code (1..77) a word token names, else 0.
int32_t Search_CheckProperty(const Token *token);

// ---- evaluation over the in-memory keyed database ----
// Container ids are decimal object numbers. A relation gives the records of its property that
// match, below the container's children and, recursively, its sub-containers; a logical node
// gives top-level object records. exists true keeps the objects that carry the property, false
// those that do not. Null when nothing can be evaluated (no such container, an unsearchable
// property, a value of another type than the stored one). caps null: every property searchable.
DBDicIter *Search_SearchProcess(const char *containerId, const SearchNode *node, DataBase *database,
                                const SearchCaps *caps);
// The relation evaluated in every direct sub-container of the container (each recursively), united.
DBDicIter *Search_GetSearchIter(const char *containerId, const SearchNode *relation, DataBase *database,
                                const SearchCaps *caps);
