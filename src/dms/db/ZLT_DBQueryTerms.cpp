/*
 * Turns search and sort texts into pieces of SQL, with two separate routes for searching. The
 * ZLT_getSearchParam pair scans a single criterion by substring and fills fixed column, operator
 * and value buffers. The zltdb route runs a whole text through a lexer and a recursive parser,
 * which builds the SQL from the relations upwards and keeps the quoted values apart until they
 * become numbered parameters. A query using that route checks matchesNothing, appends
 * conditionClause to its statement, prepares it and then calls bindCondition. Sorting only picks
 * among fixed column names, so the sort text itself never enters the SQL.
 */
#include "dms/db/ZLT_DBQueryTerms.h"

#include "dms/db/ZLT_DBInternal.h"

#include "dms/cds/CDS_Model.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <strings.h>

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

void reduce(const char *criterion, ZLT_SearchParam *param, const SearchCaps *caps)
{
    // These refusals return before anything is written, so an empty column reports them only if
    // the caller passed a zeroed param.
    if (!param || !criterion || !*criterion)
        return;
    // Longer input does not fit the fields; refused as unusable.
    if (strlen(criterion) > ZLT_SEARCH_FIELD_SIZE - 1)
        return;

    param->column[0] = '\0';
    // Names are matched as plain substrings and each enabled match is copied over the one before,
    // so the highest-numbered property found decides. One that has no mapped column writes an
    // empty string and clears a column found earlier.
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
    // The first table entry found anywhere in the text wins, whatever its position there.
    for (const char *op : kOperatorScan)
        if (strstr(criterion, op)) {
            found = op;
            break;
        }
    if (!found)
        return;
    const bool derived = strcmp(found, "derivedfrom") == 0;
    const bool contains = strcmp(found, "contains") == 0;
    // A derivedfrom becomes an equality because the value is replaced below by one stored class
    // code; the other operators apart from contains keep the spelling of the table.
    zltdb::copyField(param->op, sizeof param->op, derived ? "=" : contains ? "LIKE" : found);
    if (strcmp(found, "not define.") == 0)
        return;

    // The value is what lies between the first two quotes, with no escapes read; without a
    // complete pair it stays empty.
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
        // The added percent signs and the terminator have to fit the 256-byte field: 251
        // characters plus 4 plus 1 make 256.
        if (value.size() > ZLT_SEARCH_FIELD_SIZE - 5)
            value.resize(ZLT_SEARCH_FIELD_SIZE - 5);
        value = "%%" + value + "%%";
        // Rebuilding value can move its buffer, so the pointer taken before must be renewed.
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

// SearchCriteria texts longer than this, or nested deeper, are refused.
constexpr size_t kMaxSearchCriteriaLength = 4096;
constexpr int kMaxSearchCriteriaDepth = 32;

// Word covers property names, the spelled operators, and/or and true/false alike; the parser tells
// them apart by where they stand.
enum class CriteriaToken { End, Open, Close, Word, Quoted, Operator, Invalid };

// Reads a SearchCriteria text: parentheses, quoted values (with their \" and \\ escapes), the
// relational operators (also written against their operands) and words.
class CriteriaLexer {
public:
    // The first token is read at once, so kind() and text() are meaningful before any call to
    // advance().
    explicit CriteriaLexer(std::string_view text) : text_(text) { advance(); }
    CriteriaToken kind() const { return kind_; }
    const std::string &text() const { return token_; }
    // Case is ignored, and only an unquoted token qualifies: a quoted "and" is a value and never
    // joins relations.
    bool word(const char *w) const { return kind_ == CriteriaToken::Word && strcasecmp(token_.c_str(), w) == 0; }
    // Replaces the current token in place. The reference text() returned then shows the new token,
    // so the parser copies or uses a token before moving on. Parentheses and the end leave the
    // text empty.
    void advance()
    {
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
        token_.clear();
        if (at_ >= text_.size()) {
            kind_ = CriteriaToken::End;
            return;
        }
        const char c = text_[at_];
        if (c == '(' || c == ')') {
            kind_ = c == '(' ? CriteriaToken::Open : CriteriaToken::Close;
            ++at_;
        } else if (c == '"') {
            quoted();
        } else if (isOperatorChar(c)) {
            // The whole run of operator characters is taken before it is judged, so >= is one
            // token, while == or =! becomes Invalid instead of being split into two.
            while (at_ < text_.size() && isOperatorChar(text_[at_]))
                token_ += text_[at_++];
            kind_ = token_ == "=" || token_ == "!=" || token_ == "<" || token_ == "<=" || token_ == ">" ||
                            token_ == ">="
                        ? CriteriaToken::Operator
                        : CriteriaToken::Invalid;
        } else {
            // Stopping at operator characters lets size>="5" split into size, >= and 5 without
            // blanks. Colons and at signs are ordinary here, so dc:title and res@size stay whole.
            while (at_ < text_.size() && !isBlank(text_[at_]) && text_[at_] != '(' && text_[at_] != ')' &&
                   text_[at_] != '"' && !isOperatorChar(text_[at_]))
                token_ += text_[at_++];
            kind_ = CriteriaToken::Word;
        }
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
    static bool isOperatorChar(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }
    // The characters up to the closing quote, as one value whatever they are.
    void quoted()
    {
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                kind_ = CriteriaToken::Quoted;
                return;
            }
            // Only a quote or another backslash is unescaped: a\"b gives a"b, while a\b keeps its
            // backslash.
            if (c == '\\' && at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\'))
                token_ += text_[at_++];
            else
                token_ += c;
        }
        kind_ = CriteriaToken::Invalid; // no closing quote
    }

    // Only a view: the characters belong to the caller and must outlive the lexer.
    std::string_view text_;
    size_t at_ = 0;
    CriteriaToken kind_ = CriteriaToken::End;
    std::string token_;
};

// How a property is tested on the song view's rows.
enum class CriteriaColumn { None, Text, Number, Class, Date };
// The number is matched against the result of CDS_GetItemInfoType. Of the kinds, only Class
// changes how a test is built; the others share the plain column comparisons.
struct CriteriaProperty {
    int number;
    const char *sql; // the column, or the expression of what is written for it
    CriteriaColumn kind;
};
// dc:date is written from the song's year (its first day).
const char kCriteriaWrittenDate[] = "(CASE WHEN [year] GLOB '[0-9][0-9][0-9][0-9]' THEN [year] || '-01-01' END)";
// A year of 1999 is tested as 1999-01-01. A year that is not four digits gives NULL, as the CASE
// has no ELSE, and so counts as a missing date. Numbers 76 and 77 test [title] because their
// search runs on a category table.
const CriteriaProperty kCriteriaProperties[] = {
    {2, "[title]", CriteriaColumn::Text},       {6, "[classType]", CriteriaColumn::Class}, {21, "[artist]", CriteriaColumn::Text},
    {31, "[genre]", CriteriaColumn::Text},      {32, "[album]", CriteriaColumn::Text},     {34, "[size]", CriteriaColumn::Number},
    {60, kCriteriaWrittenDate, CriteriaColumn::Date},   {74, "[mood]", CriteriaColumn::Text},      {75, "[like]", CriteriaColumn::Text},
    {76, "[title]", CriteriaColumn::Text},      {77, "[title]", CriteriaColumn::Text},
};
// Properties every object carries whether or not a column holds them.
const int kCriteriaAlwaysPresent[] = {1, 3, 5, 15, 18};

const CriteriaProperty *criteriaProperty(int number)
{
    for (const CriteriaProperty &p : kCriteriaProperties)
        if (p.number == number)
            return &p;
    return nullptr;
}

bool isPseudoProperty(int number) { return number == 76 || number == 77; }

// A contains value is a search text: its own '%', '_' and '\\' match literally.
std::string literalLikePattern(const std::string &text)
{
    std::string out = "%";
    for (char ch : text) {
        if (ch == '%' || ch == '_' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "%";
}

// The class codes whose written class name the test keeps, as an SQL list test.
template <typename Test> std::string classCodeTest(const std::string &column, bool negate, Test keep)
{
    // Class tests are settled here, not in SQL: each code's written name is put to keep, and only
    // the codes that pass reach the statement. If codes 3 and 8 pass, the result is [classType] IN
    // (3, 8).
    std::string list;
    for (int32_t code = 0; code < CDS_CLASS_COUNT; ++code) {
        if (!keep(std::string_view(CDS_GetWrittenClassName(code))))
            continue;
        list += list.empty() ? "" : ", ";
        list += std::to_string(code);
    }
    // An empty list becomes a constant, which joined() can fold away: excluding nothing is true,
    // requiring nothing is false.
    if (list.empty())
        return negate ? "1" : "0";
    return column + (negate ? " NOT IN (" : " IN (") + list + ")";
}

bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    if (part.empty())
        return true;
    // The bound is written as a sum because text.size() - part.size() would wrap around when part
    // is the longer one.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (strncasecmp(text.data() + i, part.data(), part.size()) == 0)
            return true;
    return false;
}

// Recursive descent with one method per precedence level: expression handles or, conjunction
// handles and, primary handles parentheses or a single relation. Each returns false on the first
// error and otherwise leaves an SQL fragment in its argument. Use an object once: parse() first,
// then the counters, then numbered() on the resulting text.
class CriteriaParser {
public:
    CriteriaParser(std::string_view text, Condition &out) : lex_(text), out_(out) {}

    // The whole text as one condition; false when it does not parse.
    bool parse(std::string &sql)
    {
        // Anything left after a complete expression, such as a stray closing parenthesis, makes
        // the whole text invalid.
        if (!expression(sql, 0) || lex_.kind() != CriteriaToken::End)
            return false;
        return true;
    }
    // Counts the relations read, including those that folding later drops from the SQL.
    int relations() const { return relations_; }
    int pseudoRelations() const { return pseudo_; }
    int lastPseudo() const { return lastPseudo_; }
    // The text with its marks as parameters :q0, :q1, ... in order, their values into out.
    std::string numbered(const std::string &sql)
    {
        // A mark is \x01, an index into values_, then \x02. If only the mark with index 1 survived
        // folding, it becomes :q0 and its value becomes the first in out_.values. Name and
        // position therefore agree, which bindCondition relies on. Quoted values are never part of
        // sql, so they cannot be mistaken for marks.
        std::string text;
        for (size_t at = 0; at < sql.size();) {
            if (sql[at] != '\x01') {
                text += sql[at++];
                continue;
            }
            const size_t end = sql.find('\x02', at);
            const size_t index = std::stoul(sql.substr(at + 1, end - at - 1));
            text += ":q" + std::to_string(out_.values.size());
            out_.values.push_back(values_[index]);
            at = end + 1;
        }
        return text;
    }

private:
    // or joins conjunctions and and joins the rest, so and binds first: a or b and c is
    // a or (b and c)
    bool expression(std::string &sql, int depth) { return terms(sql, depth, "or", &CriteriaParser::conjunction); }
    bool conjunction(std::string &sql, int depth) { return terms(sql, depth, "and", &CriteriaParser::primary); }
    // Terms joined by one logical operator, from the left.
    bool terms(std::string &sql, int depth, const char *word, bool (CriteriaParser::*term)(std::string &, int))
    {
        if (!(this->*term)(sql, depth))
            return false;
        // Each round folds the next term into what is already built, so a and b and c becomes ((a
        // AND b) AND c). The depth is passed on unchanged, as only parentheses nest.
        while (lex_.word(word)) {
            lex_.advance();
            std::string right;
            if (!(this->*term)(right, depth))
                return false;
            sql = joined(sql, strcmp(word, "and") == 0 ? " AND " : " OR ", right);
        }
        return true;
    }
    bool primary(std::string &sql, int depth)
    {
        if (lex_.kind() == CriteriaToken::Open) {
            // The outermost parenthesis is met at depth 0, so 32 nested levels are accepted and
            // the 33rd is refused. This bounds the recursion.
            if (depth >= kMaxSearchCriteriaDepth)
                return false;
            lex_.advance();
            // The inner expression stops at the first token it cannot use; if that is not the
            // closing parenthesis, the group is malformed.
            if (!expression(sql, depth + 1) || lex_.kind() != CriteriaToken::Close)
                return false;
            lex_.advance();
            return true;
        }
        return relation(sql);
    }
    // Two conditions joined; a constant side ("1" true, "0" false) decides or drops out.
    static std::string joined(const std::string &left, const char *op, const std::string &right)
    {
        // With x as the other side, "0" AND x gives "0", "1" AND x gives x, and "0" OR x gives x.
        // Two real conditions are wrapped in parentheses, so the parsed grouping holds wherever
        // the fragment is placed.
        const bool conjunction = strcmp(op, " AND ") == 0;
        const char *absorbing = conjunction ? "0" : "1";
        if (left == absorbing || right == absorbing)
            return absorbing;
        if (left == (conjunction ? "1" : "0"))
            return right;
        if (right == (conjunction ? "1" : "0"))
            return left;
        return "(" + left + op + right + ")";
    }

    // property, operator and value
    bool relation(std::string &sql)
    {
        // The words and and or are ordinary Word tokens, so they have to be refused explicitly as
        // property names.
        if (lex_.kind() != CriteriaToken::Word || lex_.word("and") || lex_.word("or"))
            return false;
        const int number = CDS_GetItemInfoType(lex_.text().c_str());
        lex_.advance();
        std::string op;
        if (lex_.kind() == CriteriaToken::Operator)
            op = lex_.text();
        else if (lex_.word("contains") || lex_.word("doesNotContain") || lex_.word("derivedfrom") ||
                 lex_.word("exists"))
            op = lex_.text();
        else
            return false;
        lex_.advance();
        const bool exists = strcasecmp(op.c_str(), "exists") == 0;
        // An exists takes a bare true or false, while the other operators need a quoted value;
        // exists "true" does not parse.
        if (exists ? !(lex_.word("true") || lex_.word("false")) : lex_.kind() != CriteriaToken::Quoted)
            return false;
        const std::string value = lex_.text();
        lex_.advance();
        ++relations_;
        if (isPseudoProperty(number)) {
            ++pseudo_;
            lastPseudo_ = number;
        }
        sql = exists ? existence(number, strcasecmp(value.c_str(), "true") == 0) : test(number, op, value);
        return true;
    }

    static std::string existence(int number, bool wanted)
    {
        // The constants come first: properties that are always present, the class, and those with
        // no column at all. Only a mapped column of another kind needs a NULL test in SQL.
        bool always = false;
        for (int n : kCriteriaAlwaysPresent)
            always = always || n == number;
        const CriteriaProperty *p = criteriaProperty(number);
        if (always || (p && p->kind == CriteriaColumn::Class))
            return wanted ? "1" : "0";
        if (!p)
            return wanted ? "0" : "1";
        return std::string(p->sql) + (wanted ? " IS NOT NULL" : " IS NULL");
    }

    // A mark of the value in the text: the parameters are numbered once the text is whole, so
    // that a relation a constant side dropped leaves no gap.
    std::string parameter(std::string value)
    {
        values_.push_back(std::move(value));
        return "\x01" + std::to_string(values_.size() - 1) + "\x02";
    }

    std::string test(int number, const std::string &op, const std::string &value)
    {
        const CriteriaProperty *p = criteriaProperty(number);
        if (!p)
            return "0"; // no object carries it
        const std::string column = p->sql;
        // The lexer accepts spelled operators in any case and op keeps the spelling of the text,
        // so the comparison must ignore case too.
        const auto is = [&op](const char *name) { return strcasecmp(op.c_str(), name) == 0; };
        if (p->kind == CriteriaColumn::Class) {
            // classes are stored as codes: the codes whose written name passes
            if (is("="))
                return classCodeTest(column, false, [&](std::string_view n) { return n == value; });
            if (is("!="))
                return classCodeTest(column, true, [&](std::string_view n) { return n == value; });
            if (is("contains"))
                return classCodeTest(column, false, [&](std::string_view n) { return containsIgnoringCase(n, value); });
            if (is("doesNotContain"))
                return classCodeTest(column, true, [&](std::string_view n) { return containsIgnoringCase(n, value); });
            if (is("derivedfrom"))
                return classCodeTest(column, false, [&](std::string_view n) {
                    // A class matches itself and its descendants. The dot check makes object.item
                    // match object.item.audioItem but not object.itemList, and the size check
                    // first ensures there is a character to look at.
                    return n == value || (n.size() > value.size() && n.compare(0, value.size(), value) == 0 &&
                                          n[value.size()] == '.');
                });
            return "0";
        }
        // SQLite's LIKE has no escape character by default, so the backslashes added by
        // literalLikePattern work only with this ESCAPE clause.
        if (is("contains"))
            return column + " LIKE " + parameter(literalLikePattern(value)) + " ESCAPE '\\'";
        // NULL NOT LIKE anything yields NULL, which WHERE rejects, so rows without a value are let
        // in explicitly. The != test below does the same.
        if (is("doesNotContain"))
            return "(" + column + " IS NULL OR " + column + " NOT LIKE " + parameter(literalLikePattern(value)) +
                   " ESCAPE '\\')";
        if (is("derivedfrom"))
            return "0";
        if (is("!="))
            return "(" + column + " IS NULL OR " + column + " != " + parameter(value) + ")";
        // =, <, <=, >, >=: the column's own comparison (numbers as numbers)
        return column + " " + op + " " + parameter(value);
    }

    CriteriaLexer lex_;
    Condition &out_;
    // Values in the order their relations were read, including those folding dropped; the marks
    // index into this list, so nothing may be removed from it.
    std::vector<std::string> values_;
    int relations_ = 0;
    int pseudo_ = 0;
    int lastPseudo_ = 0;
};

std::string trimmedCriteria(const char *text)
{
    std::string_view t = text ? text : "";
    // isspace is undefined for negative values, which bytes of non-ASCII text can have as plain
    // char, hence the cast.
    while (!t.empty() && isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return std::string(t);
}

// Parses into c; false when the text does not parse.
bool parseCriteria(const char *criteria, Condition &c)
{
    // The parser only views this string, so it must stay alive until numbered() has run.
    const std::string text = trimmedCriteria(criteria);
    // Success with c left untouched: a default Condition means no restriction.
    if (text.empty() || text == "*")
        return true;
    if (text.size() > kMaxSearchCriteriaLength)
        return false;
    CriteriaParser parser(text, c);
    std::string sql;
    if (!parser.parse(sql))
        return false;
    // A category title search runs on another table than the song columns, so it cannot be
    // combined with any other relation, not even a second one of its kind.
    if (parser.pseudoRelations() > 0) {
        // the category titles are searched by one relation alone
        if (parser.relations() != 1)
            c.matchesNothing = true;
        c.pseudoColumn = parser.relations() == 1;
        c.pseudoName = parser.lastPseudo() == 76 ? "searchalbum" : "searchartist";
    }
    // A text folded to "1" leaves sql empty, which means no condition, so matchesNothing is what
    // tells "0" apart from it.
    if (sql == "0")
        c.matchesNothing = true;
    else if (sql != "1")
        c.sql = parser.numbered(sql);
    return true;
}

} // namespace

Condition searchCondition(const char *criteria)
{
    Condition c;
    if (!parseCriteria(criteria, c)) {
        c = Condition();
        c.matchesNothing = true;
    }
    // Leaves a single form for no result. conditionClause then returns an empty text, just as for
    // no condition, so a caller has to test matchesNothing itself or its query would run
    // unrestricted.
    if (c.matchesNothing) {
        c.sql.clear();
        c.values.clear();
        c.pseudoColumn = false;
    }
    return c;
}

std::string conditionClause(const Condition &condition, bool afterOwnCondition)
{
    if (condition.sql.empty())
        return {};
    // A condition with a joining OR is already in parentheses, so adding it after AND does not
    // change its meaning.
    return (afterOwnCondition ? " AND " : " WHERE ") + condition.sql;
}

void bindCondition(Statement &statement, const Condition &condition)
{
    // The names must match those numbered() wrote, where the value at position i belongs to :q
    // followed by i.
    for (size_t i = 0; i < condition.values.size(); ++i)
        statement.text((":q" + std::to_string(i)).c_str(), condition.values[i].c_str());
}

namespace {

struct SortKeyColumn {
    const char *name;
    const char *column;
};
// The columns a sort key names (dc:date is written from the year).
const SortKeyColumn kSortKeyColumns[] = {
    {"dc:title", "title"},   {"dc:date", "year"},     {"res@size", "size"}, {"upnp:artist", "artist"},
    {"upnp:genre", "genre"}, {"upnp:album", "album"}, {"vlm:year", "year"},
};
// The null entry ends the list; sortColumnListed has no other bound, so each list passed as
// columns needs one.
const char *const kSongSortColumns[] = {"title", "creDate", "size", "artist", "genre", "album", "year", nullptr};

bool sortColumnListed(const char *const *columns, const char *column)
{
    for (const char *const *c = columns; *c; ++c)
        if (strcmp(*c, column) == 0)
            return true;
    return false;
}

} // namespace

const char *const kContainerSortColumns[] = {"title", nullptr};
const char *const kCategorySortColumns[] = {"title", nullptr};
const char *const kAlbumSortColumns[] = {"title", "artist", nullptr};

std::string orderByClause(const char *sortCriteria, const char *const *columns)
{
    // As an example, "-dc:date, +dc:title" gives ORDER BY year DESC, title ASC. Keys that cannot
    // be used are skipped without failing the rest.
    if (!sortCriteria)
        return {};
    if (!columns)
        columns = kSongSortColumns;
    std::string out;
    std::string_view text = sortCriteria;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view key = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!key.empty() && isspace(static_cast<unsigned char>(key.front())))
            key.remove_prefix(1);
        while (!key.empty() && isspace(static_cast<unsigned char>(key.back())))
            key.remove_suffix(1);
        // The sign is required: a key without + or - is dropped, not taken as ascending.
        if (key.empty() || (key.front() != '+' && key.front() != '-'))
            continue;
        const bool descending = key.front() == '-';
        key.remove_prefix(1);
        for (const SortKeyColumn &p : kSortKeyColumns) {
            // Names are compared with case. The column must also be in the given list, so
            // +upnp:artist yields nothing for containers but sorts albums.
            if (key != p.name || !sortColumnListed(columns, p.column))
                continue;
            out += out.empty() ? "ORDER BY " : ", ";
            out += p.column;
            out += descending ? " DESC" : " ASC";
            break;
        }
    }
    return out;
}

std::string orderTerms(const std::string &orderClause)
{
    static const std::string kHead = "ORDER BY ";
    // An empty clause fails this test too and gives no terms.
    if (orderClause.compare(0, kHead.size(), kHead) != 0)
        return {};
    std::string out;
    size_t at = kHead.size();
    while (at < orderClause.size()) {
        // Splitting at each comma assumes that no term holds one, as a function call with two
        // arguments would.
        size_t end = orderClause.find(',', at);
        if (end == std::string::npos)
            end = orderClause.size();
        std::string term = orderClause.substr(at, end - at);
        while (!term.empty() && term.front() == ' ')
            term.erase(0, 1);
        // Directions are not valid in a column list, so they are cut off: ORDER BY LOWER(title)
        // ASC becomes ", LOWER(title)". The leading comma lets the result follow an existing list.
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

std::string orderByOr(const char *sortCriteria, const char *fallback, const char *const *columns)
{
    // The fallback is used whole or not at all, and must not be null.
    std::string clause = orderByClause(sortCriteria, columns);
    return clause.empty() ? std::string(fallback) : clause;
}

} // namespace zltdb

bool ZLT_searchCriteriaValid(const char *criteria)
{
    // an empty text is no search (the queries take it as none)
    zltdb::Condition c;
    // Emptiness is tested first because parseCriteria accepts an empty text. Only the form counts:
    // a well-formed relation on a property without a column is valid even though it matches
    // nothing.
    return !zltdb::trimmedCriteria(criteria).empty() && zltdb::parseCriteria(criteria, c);
}
