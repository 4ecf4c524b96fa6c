#include "dms/db/ZLT_DBQueryTerms.h"

#include "dms/db/ZLT_DBInternal.h"

#include <cstring>

namespace {

struct PropertyColumn {
    int number;
    const char *column;
};

const PropertyColumn kPropertyColumns[] = {
    {2, "title"},  {6, "classType"}, {21, "artist"}, {31, "genre"},       {32, "album"},       {34, "size"},
    {60, "creDate"}, {74, "mood"},   {75, "like"},   {76, "searchalbum"}, {77, "searchartist"},
};

const char *columnOfProperty(int number)
{
    for (const PropertyColumn &p : kPropertyColumns)
        if (p.number == number)
            return p.column;
    return nullptr;
}

// Two-character operators come before their one-character prefixes.
const char *const kOperatorScan[] = {"not define.", "!=",       ">=",          "<=",     "=",   ">",  "<",
                                     "contains",    "doesNotContain", "derivedfrom", "exists", "and", "or", "no Opcode"};

// Operators the statement may carry; the value then is a bound parameter.
const char *const kUsableOperators[] = {"=", "!=", ">=", "<=", ">", "<", "LIKE"};

bool usableOperator(const char *op)
{
    for (const char *u : kUsableOperators)
        if (strcmp(u, op) == 0)
            return true;
    return false;
}

void reduce(const char *criterion, ZLT_SearchParam *param, const SearchCaps *caps)
{
    if (!param || !criterion || !*criterion)
        return;
    // Longer input does not fit the fields; refused as unusable.
    if (strlen(criterion) > ZLT_SEARCH_FIELD_SIZE - 1)
        return;

    param->column[0] = '\0';
    for (int n = 0; n < CDS_PROPERTY_COUNT; ++n) {
        const char *name = GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[n];
        if (!name || !*name || !strstr(criterion, name))
            continue;
        if (caps && Server_GetSearchCapabilitiesEnable(n, caps) == 0)
            continue;
        const char *column = columnOfProperty(n);
        zltdb::copyField(param->column, sizeof param->column, column ? column : "");
    }
    if (!param->column[0])
        return;

    const char *found = nullptr;
    for (const char *op : kOperatorScan)
        if (strstr(criterion, op)) {
            found = op;
            break;
        }
    if (!found)
        return;
    const bool derived = strcmp(found, "derivedfrom") == 0;
    const bool contains = strcmp(found, "contains") == 0;
    zltdb::copyField(param->op, sizeof param->op, derived ? "=" : contains ? "LIKE" : found);
    if (strcmp(found, "not define.") == 0)
        return;

    std::string value;
    if (const char *open = strchr(criterion, '"'))
        if (const char *close = strchr(open + 1, '"'))
            value.assign(open + 1, close);

    // The item classes are stored as their codes. (Picked as a pointer rather than assigned to
    // `value`: g++ 12 at -O2 and above misreads the short string assignment as an overflowing,
    // overlapping copy.)
    const char *stored = value.c_str();
    if (derived) {
        if (value == "object.item.videoItem")
            stored = "8";
        else if (value == "object.item.audioItem")
            stored = "3";
        else if (value == "object.item.imageItem")
            stored = "13";
    } else if (contains) {
        if (value.size() > ZLT_SEARCH_FIELD_SIZE - 5)
            value.resize(ZLT_SEARCH_FIELD_SIZE - 5);
        value = "%%" + value + "%%";
        stored = value.c_str();
    }
    zltdb::copyField(param->value, sizeof param->value, stored);
}

} // namespace

int ZLT_getSearchParam(const char *criterion, ZLT_SearchParam *param)
{
    reduce(criterion, param, nullptr);
    return 0;
}

int ZLT_getSearchParamSearchCapable(const char *criterion, ZLT_SearchParam *param, const SearchCaps *caps)
{
    reduce(criterion, param, caps);
    return 0;
}

namespace zltdb {

namespace {

bool usable(const ZLT_SearchParam &p) { return p.column[0] && usableOperator(p.op); }

bool isPseudo(const char *column) { return !strcmp(column, "searchalbum") || !strcmp(column, "searchartist"); }

// A contains value is a search text: its own '%', '_' and '\\' match literally.
std::string literalPattern(const std::string &pattern)
{
    // the reduction wraps the text in "%%" on each side
    const std::string text = pattern.size() >= 4 ? pattern.substr(2, pattern.size() - 4) : std::string();
    std::string out = "%";
    for (char ch : text) {
        if (ch == '%' || ch == '_' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "%";
}

// One relation over a fixed column (bracketed: "like" is a keyword) and a named parameter.
std::string relation(const char *column, const ZLT_SearchParam &p, Condition &c)
{
    const bool like = strcmp(p.op, "LIKE") == 0;
    const std::string name = ":q" + std::to_string(c.values.size());
    c.values.push_back(like ? literalPattern(p.value) : std::string(p.value));
    return std::string("[") + column + "] " + p.op + " " + name + (like ? " ESCAPE '\\'" : "");
}

} // namespace

Condition singleCondition(const char *criterion, const SearchCaps *caps)
{
    Condition c;
    ZLT_SearchParam p{};
    ZLT_getSearchParamSearchCapable(criterion, &p, caps);
    if (!usable(p)) {
        c.matchesNothing = true;
        return c;
    }
    if (isPseudo(p.column)) {
        c.pseudoColumn = true;
        c.pseudoName = p.column;
    }
    c.sql = relation(c.pseudoColumn ? "title" : p.column, p, c);
    return c;
}

Condition searchCondition(const char *criteria, bool splitByCapabilities, const SearchCaps *caps)
{
    Condition c;
    if (!criteria || !*criteria)
        return c;

    std::string text = criteria;
    const char *joiner = nullptr;
    size_t at = text.find(" and ");
    if (at != std::string::npos)
        joiner = " AND ";
    else if ((at = text.find(" or ")) != std::string::npos)
        joiner = " OR ";

    if (!joiner)
        return singleCondition(criteria, nullptr);

    const size_t skip = strcmp(joiner, " AND ") == 0 ? 5 : 4;
    const std::string left = text.substr(0, at);
    const std::string right = text.substr(at + skip);
    if (left.size() > ZLT_SEARCH_FIELD_SIZE - 1 || right.size() > ZLT_SEARCH_FIELD_SIZE - 1) {
        c.matchesNothing = true;
        return c;
    }
    ZLT_SearchParam a{}, b{};
    const SearchCaps *partCaps = splitByCapabilities ? caps : nullptr;
    ZLT_getSearchParamSearchCapable(left.c_str(), &a, partCaps);
    ZLT_getSearchParamSearchCapable(right.c_str(), &b, partCaps);
    // A part that names a column takes part; one whose operator the database cannot take, or
    // that names a pseudo-column (no column of the queried tables), spoils the whole criteria.
    const bool useA = a.column[0] != '\0';
    const bool useB = b.column[0] != '\0';
    const auto spoiled = [](const ZLT_SearchParam &p) { return p.column[0] && (!usable(p) || isPseudo(p.column)); };
    if ((!useA && !useB) || spoiled(a) || spoiled(b)) {
        c.matchesNothing = true;
        return c;
    }
    if (useA && useB) {
        const std::string ra = relation(a.column, a, c);
        c.sql = "(" + ra + joiner + relation(b.column, b, c) + ")";
    } else {
        const ZLT_SearchParam &p = useA ? a : b;
        c.sql = relation(p.column, p, c);
    }
    return c;
}

std::string conditionClause(const Condition &condition, bool afterOwnCondition)
{
    if (condition.sql.empty())
        return {};
    return (afterOwnCondition ? " AND " : " WHERE ") + condition.sql;
}

void bindCondition(Statement &statement, const Condition &condition)
{
    for (size_t i = 0; i < condition.values.size(); ++i)
        statement.text((":q" + std::to_string(i)).c_str(), condition.values[i].c_str());
}

namespace {

const char *const kOrderBy[CDS_SORT_FLAG_COUNT] = {
    "",
    "ORDER BY title ASC",
    "ORDER BY title DESC",
    "ORDER BY creDate ASC",
    "ORDER BY creDate DESC",
    "ORDER BY size ASC",
    "ORDER BY size DESC",
    "ORDER BY artist ASC",
    "ORDER BY artist DESC",
    "ORDER BY genre ASC",
    "ORDER BY genre DESC",
    "ORDER BY album ASC",
    "ORDER BY album DESC",
    "ORDER BY year ASC",
    "ORDER BY year DESC",
};

} // namespace

const char *orderByClause(const char *sortCriteria)
{
    if (!sortCriteria)
        return "";
    for (int i = 0; i < CDS_SORT_FLAG_COUNT; ++i)
        if (strcmp(GLOABL_CDS_SORT_FLAG_STRING[i], sortCriteria) == 0)
            return kOrderBy[i];
    return "";
}

std::string orderTerms(const std::string &orderClause)
{
    static const std::string kHead = "ORDER BY ";
    if (orderClause.compare(0, kHead.size(), kHead) != 0)
        return {};
    std::string out;
    size_t at = kHead.size();
    while (at < orderClause.size()) {
        size_t end = orderClause.find(',', at);
        if (end == std::string::npos)
            end = orderClause.size();
        std::string term = orderClause.substr(at, end - at);
        while (!term.empty() && term.front() == ' ')
            term.erase(0, 1);
        for (const char *direction : {" ASC", " DESC"}) {
            const size_t n = strlen(direction);
            if (term.size() > n && term.compare(term.size() - n, n, direction) == 0)
                term.resize(term.size() - n);
        }
        out += ", " + term;
        at = end + 1;
    }
    return out;
}

const char *orderByOr(const char *sortCriteria, const char *fallback)
{
    const char *clause = orderByClause(sortCriteria);
    return *clause ? clause : fallback;
}

} // namespace zltdb
