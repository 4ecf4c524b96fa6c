// The tokeniser and the parser of the control point's XML document model. One pass over the
// caller's text, no recursion; every look-ahead is bounded by the end of the text.
#include "remote/discovery/DomNode.h"

#include "remote/discovery/UpnpTask.h"

#include <cstring>

namespace qm::discovery {

namespace {

// Codes of two scanners: 0 is "<!" from getNextToken but an empty text from getNextToken2, so a
// result must be read with its source in mind.
enum Token : int {
    TOKEN_END = -1,
    TOKEN_BANG = 0,          // "<!" not starting a comment
    TOKEN_PI_START = 1,      // "<?"
    TOKEN_PI_END = 2,        // "?>"
    TOKEN_COMMENT_START = 3, // "<!--"
    TOKEN_COMMENT_END = 4,   // "-->"
    TOKEN_APOS = 5,
    TOKEN_QUOTE = 6,
    TOKEN_EQUALS = 7,
    TOKEN_WORD = 8,
    TOKEN_TAG_START = 9,     // "<"
    TOKEN_END_TAG_START = 10, // "</"
    TOKEN_TAG_END = 11,      // ">"
    TOKEN_EMPTY_TAG_END = 12, // "/>"
    TOKEN_SPACE = 13,
    TOKEN_EMPTY_TEXT = 0,    // of the text scanner
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The character `k` places after `p`, or NUL at and beyond the end of the text.
char at(const DomParser *parser, const char *p, int k)
{
    // At the last character one byte remains, so k = 1 gives NUL and the byte beyond is not read.
    return parser->bufferEnd - p > k ? p[k] : '\0';
}

int setToken(DomParser *parser, char *start, int32_t length, char *next, int code)
{
    parser->token = start;
    parser->tokenLength = length;
    parser->cursor = next;
    return code;
}

// Sets token and cursor on success. At the end of the text both stay as they were, which lets the
// caller see where reading stopped. The token is a piece of the text, not terminated.
int getNextToken(DomParser *parser)
{
    char *c = parser->cursor;
    if (c >= parser->bufferEnd || *c == '\0')
        return TOKEN_END;
    if (isSpace(*c)) {
        char *e = c;
        while (e < parser->bufferEnd && isSpace(*e))
            ++e;
        return setToken(parser, c, 1, e, TOKEN_SPACE);
    }
    switch (*c) {
    case '"':
        return setToken(parser, c, 1, c + 1, TOKEN_QUOTE);
    case '\'':
        return setToken(parser, c, 1, c + 1, TOKEN_APOS);
    case '=':
        return setToken(parser, c, 1, c + 1, TOKEN_EQUALS);
    case '>':
        return setToken(parser, c, 1, c + 1, TOKEN_TAG_END);
    case '<':
        if (at(parser, c, 1) == '!') {
            if (at(parser, c, 2) == '-' && at(parser, c, 3) == '-')
                return setToken(parser, c, 4, c + 4, TOKEN_COMMENT_START);
            return setToken(parser, c, 0, c + 1, TOKEN_BANG);
        }
        if (at(parser, c, 1) == '?')
            return setToken(parser, c, 2, c + 2, TOKEN_PI_START);
        if (at(parser, c, 1) == '/')
            return setToken(parser, c, 2, c + 2, TOKEN_END_TAG_START);
        return setToken(parser, c, 1, c + 1, TOKEN_TAG_START);
    case '?':
        if (at(parser, c, 1) == '>')
            return setToken(parser, c, 2, c + 2, TOKEN_PI_END);
        break;
    case '/':
        if (at(parser, c, 1) == '>')
            return setToken(parser, c, 2, c + 2, TOKEN_EMPTY_TAG_END);
        break;
    case '-':
        if (at(parser, c, 1) == '-' && at(parser, c, 2) == '>')
            return setToken(parser, c, 3, c + 3, TOKEN_COMMENT_END);
        break;
    default:
        break;
    }
    // A word: up to the first character that begins another token. A "!" that stands alone
    // (as in a comment's text) is a word of its own: a token that read nothing would never end.
    char *e = *c == '!' ? c + 1 : c;
    for (;;) {
        // A word must be ended by some other token. If the text stops first, the cursor stays at
        // the word's start, and loop() takes the missing NUL there as a failure.
        if (e >= parser->bufferEnd || *e == '\0')
            return TOKEN_END;
        const char ch = *e;
        if (ch == '<' || ch == '"' || ch == '\'' || ch == '>' || ch == '=' || ch == '!' || isSpace(ch))
            break;
        if (ch == '-' && at(parser, e, 1) == '-' && at(parser, e, 2) == '>')
            break;
        // In "a/>" the name ends at "a", while the slash in "a/b" is part of the word.
        if ((ch == '/' || ch == '?') && at(parser, e, 1) == '>')
            break;
        ++e;
    }
    return setToken(parser, c, int32_t(e - c), e, TOKEN_WORD);
}

int SkipSpaces(DomParser *parser)
{
    int code;
    do
        code = getNextToken(parser);
    while (code == TOKEN_SPACE);
    return code;
}

// Used inside elements. A run that begins with a blank counts as text; one that begins with a line
// break or tab is dropped as indentation, together with the blanks after it.
int SkipSpecialSpaces(DomParser *parser)
{
    for (;;) {
        const char *c = parser->cursor;
        if (c < parser->bufferEnd && *c == ' ')
            return getNextToken(parser); // kept as text
        const int code = getNextToken(parser);
        if (code != TOKEN_SPACE)
            return code;
    }
}

// The text from the cursor up to `stop`; the cursor is left on `stop`.
int getNextToken2(DomParser *parser, char stop)
{
    char *c = parser->cursor;
    if (c >= parser->bufferEnd || *c == '\0')
        return TOKEN_END;
    char *e = c;
    bool onlySpace = true;
    while (e < parser->bufferEnd && *e != '\0' && *e != stop) {
        onlySpace = onlySpace && isSpace(*e);
        ++e;
    }
    // The stop character must really be there: a missing quote or "<" is a failure, not a text
    // that runs to the end.
    if (e >= parser->bufferEnd || *e != stop)
        return TOKEN_END;
    if (e == c)
        return setToken(parser, c, 0, e, TOKEN_EMPTY_TEXT);
    return setToken(parser, c, int32_t(e - c), e, onlySpace ? TOKEN_SPACE : TOKEN_WORD);
}

// Reads up to the NUL, so the text must be terminated already; a null or empty value counts as
// blank.
bool isBlankText(const DomNode *node)
{
    if (node->nodeType != TEXT_NODE)
        return false;
    for (const char *p = node->nodeValue; p && *p; ++p)
        if (!isSpace(*p))
            return false;
    return true;
}

// The parse proper. Names and values are terminated in place once the token behind them has been
// read (the terminator overwrites that token's first character, which is consumed by then).
class Parse {
public:
    explicit Parse(DomParser *parser) : m_p(parser) {}

    int run()
    {
        DomNode *doc = CreateDocumentDomDocument(m_p);
        if (!doc)
            return -1;
        m_doc = doc;
        m_current = doc;
        const int result = loop();
        // No further token will trigger the last terminator, so it is written here.
        terminate();
        if (result != 1) {
            // Nodes are attached as soon as they are made, so freeing the document frees the whole
            // partial tree.
            FreeDomDocument(doc);
            m_p->document = nullptr;
            return -1;
        }
        m_p->document = doc;
        return 1;
    }

private:
    int next() { return settle(getNextToken(m_p)); }
    int nextSkippingSpaces() { return settle(SkipSpaces(m_p)); }
    // Writes the pending NUL once the cursor has passed its place. In "name>" the NUL belongs
    // where ">" stands: written sooner, the tokeniser would take it for the end of the text.
    int settle(int code)
    {
        if (m_pending && m_p->cursor > m_pending)
            terminate();
        return code;
    }
    void terminate()
    {
        if (m_pending)
            *m_pending = '\0';
        m_pending = nullptr;
    }
    void terminateLater(char *at)
    {
        terminate();
        m_pending = at;
    }

    bool appendText(DomNode *to, char *start, int32_t length)
    {
        // An empty text makes no node, so an element closed right after its start tag has no
        // child.
        if (length <= 0)
            return true;
        DomNode *text = CreateTextNodeDomDocument(m_doc, start);
        if (!text)
            return false;
        InsertBeforeDomNode(to, text, nullptr);
        terminateLater(start + length);
        return true;
    }

    // Text from the cursor to the next "<", into the current element.
    bool readText()
    {
        if (getNextToken2(m_p, '<') == TOKEN_END)
            return false;
        return appendText(m_current, m_p->token, m_p->tokenLength);
    }

    bool skipUntil(int endCode)
    {
        // The content is consumed as ordinary tokens and dropped; text before and after a comment
        // ends up in two nodes.
        for (;;) {
            const int code = next();
            if (code == TOKEN_END)
                return false;
            if (code == endCode)
                return true;
        }
    }

    bool startTag()
    {
        // The 256th level is accepted and the 257th fails.
        if (++m_p->depth > DOM_MAX_DEPTH)
            return false;
        if (next() != TOKEN_WORD)
            return false;
        DomNode *element = CreateElementDomDocument(m_doc, m_p->token);
        if (!element)
            return false;
        // Attached before its attributes are read, so that a failure further on still frees it
        // with the document.
        InsertBeforeDomNode(m_current, element, nullptr);
        m_current = element;
        terminateLater(m_p->token + m_p->tokenLength);
        for (;;) {
            const int code = nextSkippingSpaces();
            if (code == TOKEN_WORD) {
                if (!attribute(element))
                    return false;
                continue;
            }
            if (code == TOKEN_EMPTY_TAG_END) {
                --m_p->depth;
                m_current = element->parentNode;
                return true;
            }
            if (code == TOKEN_TAG_END)
                return readText();
            return false;
        }
    }

    bool attribute(DomNode *element)
    {
        char *name = m_p->token;
        terminateLater(name + m_p->tokenLength);
        // next() does not skip spaces, so the equals sign must follow the name directly, and the
        // quote must follow the equals sign.
        if (next() != TOKEN_EQUALS)
            return false;
        const int quote = next();
        if (quote != TOKEN_QUOTE && quote != TOKEN_APOS)
            return false;
        // Stops at the same kind of quote that opened the value, so the other kind may stand
        // inside: "it's" is a full value.
        if (getNextToken2(m_p, quote == TOKEN_QUOTE ? '"' : '\'') == TOKEN_END)
            return false;
        // Saved now, because reading the closing quote replaces token and tokenLength.
        char *value = m_p->token;
        char *valueEnd = value + m_p->tokenLength;
        if (next() != quote)
            return false;
        // The closing quote has just been read, so its place can take the NUL at once: id="7"
        // leaves the texts id and 7.
        terminateLater(valueEnd);
        terminate();
        return SetAttributeDomElement(element, name, value) == 1;
    }

    bool endTag()
    {
        if (nextSkippingSpaces() != TOKEN_WORD)
            return false;
        const char *name = m_p->token;
        const size_t length = size_t(m_p->tokenLength);
        if (nextSkippingSpaces() != TOKEN_TAG_END)
            return false;
        if (m_p->depth <= 0 || m_current == m_doc)
            return false;
        --m_p->depth;
        DomNode *element = m_current;
        // The name in the end tag is not terminated, so the lengths are compared too; by strncmp
        // alone, an end tag "ab" would close an element "abc".
        if (std::strlen(element->nodeName) != length || std::strncmp(element->nodeName, name, length) != 0)
            return false;
        // Drops blank texts lying between other children. With one child nothing is dropped, so an
        // element holding a single blank keeps it as its value.
        if (element->childCount >= 2) {
            DomNode *c = element->firstChild;
            while (c) {
                DomNode *nextChild = c->nextSibling;
                if (isBlankText(c)) {
                    RemoveChildDomNode(element, c);
                    FreeDomNode(c);
                }
                c = nextChild;
            }
        }
        m_current = element->parentNode;
        return true;
    }

    int loop()
    {
        for (;;) {
            const int code = settle(m_p->depth > 0 ? SkipSpecialSpaces(m_p) : SkipSpaces(m_p));
            switch (code) {
            case TOKEN_END:
                // The text ends at its first NUL; elements still open stand as they are.
                return m_p->cursor <= m_p->bufferEnd && *m_p->cursor == '\0' ? 1 : -1;
            case TOKEN_PI_START:
                if (!skipUntil(TOKEN_PI_END))
                    return -1;
                break;
            case TOKEN_COMMENT_START:
                if (!skipUntil(TOKEN_COMMENT_END))
                    return -1;
                break;
            case TOKEN_TAG_START:
                if (!startTag())
                    return -1;
                break;
            case TOKEN_END_TAG_START:
                if (!endTag())
                    return -1;
                break;
            case TOKEN_WORD:
            case TOKEN_SPACE:
                if (m_p->depth <= 0)
                    return -1; // text outside an element
                // Goes back to the token's start so that the whole stretch up to "<" becomes one
                // text, leading blank included.
                m_p->cursor = m_p->token;
                if (!readText())
                    return -1;
                break;
            default:
                return -1; // "<!" (document types, CDATA), stray "?>", "-->", quotes, "=", ">", "/>"
            }
        }
    }

    DomParser *m_p;
    DomNode *m_doc = nullptr;
    // The innermost open element, or the document when none is open.
    DomNode *m_current = nullptr;
    // Where a NUL is still to be written, or null when none is due.
    char *m_pending = nullptr;
};

} // namespace

// InitializeCParser must come first, and again with fresh text before another parse, because
// terminators now stand in the old text.
int ParseXmlData(DomParser *parser)
{
    if (!parser || !parser->cursor || !parser->bufferEnd)
        return -1;
    const int result = Parse(parser).run();
    if (result != 1)
        noPrintEffect("ParseXmlData failed at offset %ld", long(parser->cursor - parser->bufferStart));
    return result;
}

} // namespace qm::discovery
