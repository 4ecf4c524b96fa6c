/*
 * Parses HTTP requests and responses piece by piece. Bytes are appended to one raw buffer, and a
 * state machine takes start line, headers and body from it; a step that runs out of bytes leaves a
 * cursor where the next append can resume. Lines are read by a pattern language over a token
 * scanner, with quick readers in front that must give the same result. Headers are copied into a
 * store owned by the message, while the body stays in the raw buffer as a view, with chunk framing
 * cut out. Initialise the parser before the first append.
 */
#include "upnp/http/HttpParser.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/util/UpnpUtil.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Names are matched with exact case by methodOf. SOAPMETHOD_POST and HTTPMETHOD_SIMPLEGET have no
// row because they are derived while parsing, not read from the wire; method_to_str maps them back
// to POST and GET.
constexpr str_int_entry kMethodTable[] = {
    {"GET", HTTPMETHOD_GET},           {"HEAD", HTTPMETHOD_HEAD},         {"M-POST", HTTPMETHOD_MPOST},
    {"M-SEARCH", HTTPMETHOD_MSEARCH},  {"NOTIFY", HTTPMETHOD_NOTIFY},     {"POST", HTTPMETHOD_POST},
    {"SUBSCRIBE", HTTPMETHOD_SUBSCRIBE}, {"UNSUBSCRIBE", HTTPMETHOD_UNSUBSCRIBE},
};
const int kNumMethods = sizeof(kMethodTable) / sizeof(kMethodTable[0]);

// A name longer than kLongestHeaderName would index past the bucket array built from this table,
// so that constant has to grow with the longest row, at present the 24 characters of
// contentFeatures.dlna.org. Lookup ignores ASCII case, so the spelling here only decides which
// form takes the fast memcmp.
constexpr str_int_entry kHeaderTable[] = {
    {"ACCEPT", HDR_ACCEPT},
    {"ACCEPT-CHARSET", HDR_ACCEPT_CHARSET},
    {"ACCEPT-ENCODING", HDR_ACCEPT_ENCODING},
    {"ACCEPT-LANGUAGE", HDR_ACCEPT_LANGUAGE},
    {"ACCEPT-RANGES", HDR_ACCEPT_RANGE},
    {"CACHE-CONTROL", HDR_CACHE_CONTROL},
    {"CALLBACK", HDR_CALLBACK},
    {"CONTENT-ENCODING", HDR_CONTENT_ENCODING},
    {"CONTENT-LANGUAGE", HDR_CONTENT_LANGUAGE},
    {"CONTENT-LENGTH", HDR_CONTENT_LENGTH},
    {"CONTENT-LOCATION", HDR_CONTENT_LOCATION},
    {"CONTENT-RANGE", HDR_CONTENT_RANGE},
    {"CONTENT-TYPE", HDR_CONTENT_TYPE},
    {"contentFeatures.dlna.org", HDR_DLNA_CONTENTFEATURES},
    {"DATE", HDR_DATE},
    {"EXPECT", HDR_EXPECT},
    {"EXT", HDR_EXT},
    {"HOST", HDR_HOST},
    {"IF-RANGE", HDR_IF_RANGE},
    {"LOCATION", HDR_LOCATION},
    {"MAN", HDR_MAN},
    {"MX", HDR_MX},
    {"NT", HDR_NT},
    {"NTS", HDR_NTS},
    {"PlaySpeed.dlna.org", HDR_DLNA_PLAYSPEED},
    {"RANGE", HDR_RANGE},
    {"SEQ", HDR_SEQ},
    {"SERVER", HDR_SERVER},
    {"SID", HDR_SID},
    {"SOAPACTION", HDR_SOAPACTION},
    {"ST", HDR_ST},
    {"TE", HDR_TE},
    {"TIMEOUT", HDR_TIMEOUT},
    {"TimeSeekRange.dlna.org", HDR_DLNA_TIMESEEKRANGE},
    {"TRANSFER-ENCODING", HDR_TRANSFER_ENCODING},
    {"transferMode.dlna.org", HDR_DLNA_TRANSFERMODE},
    {"USER-AGENT", HDR_USER_AGENT},
    {"USN", HDR_USN},
};
const int kNumHeaders = sizeof(kHeaderTable) / sizeof(kHeaderTable[0]);

// A strlen that can run at compile time, needed by the tables built below.
constexpr size_t textLength(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Lets methodOf reject a name by length before it compares bytes, which also keeps memcmp within
// both strings.
constexpr auto kMethodLengths = [] {
    std::array<size_t, kNumMethods> lengths{};
    for (int i = 0; i < kNumMethods; ++i)
        lengths[i] = textLength(kMethodTable[i].name);
    return lengths;
}();

// The known header names of each length: a name is compared with two or three of them at most.
constexpr size_t kLongestHeaderName = 24;
// The indexes into kHeaderTable of the names that share one length. The three-letter names (EXT,
// MAN, NTS, SEQ, SID, USN) fill all six slots, so another one needs a larger array.
struct HeaderNameBucket {
    int count;
    int index[6];
};
// Built at compile time, where a write past the end of index is a compile error rather than a
// silent overrun.
constexpr auto kHeaderBuckets = [] {
    std::array<HeaderNameBucket, kLongestHeaderName + 1> buckets{};
    for (int i = 0; i < kNumHeaders; ++i) {
        HeaderNameBucket &b = buckets[textLength(kHeaderTable[i].name)];
        b.index[b.count++] = i;
    }
    return buckets;
}();

// Changes only A to Z and leaves other bytes alone, whatever the locale, unlike tolower.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Both texts must have at least n bytes; neither needs a terminator. The plain comparison comes
// first so that equal bytes skip the case conversion.
bool equalIgnoringCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// ---- status texts ----

const char *const k1xx[] = {"Continue", "Switching Protocols"};
const char *const k2xx[] = {"OK", "Created", "Accepted", "Non-Authoratative Information", "No Content",
                            "Reset Content", "Partial Content"};
// The texts are found by status code minus 300, so the slot for 306 has to stay for 307 to land on
// index 7. The same indexing holds for the other status tables, and the counts in
// http_get_code_text must follow their sizes.
const char *const k3xx[] = {"Multiple Choices", "Moved Permanently", "Found", "See Other",
                            "Not Modified", "Use Proxy", "", "Temporary Redirect"};
const char *const k4xx[] = {"Bad Request",
                            "Unauthorized",
                            "Payment Required",
                            "Forbidden",
                            "Not Found",
                            "Method Not Allowed",
                            "Not Acceptable",
                            "Proxy Authentication Required",
                            "Request Timeout",
                            "Conflict",
                            "Gone",
                            "Length Required",
                            "Precondition Failed",
                            "Request Entity Too Large",
                            "Request-URI Too Long",
                            "Unsupported Media Type",
                            "Requested Range Not Satisfiable",
                            "Expectation Failed"};
const char *const k5xx[] = {"Internal Server Error", "Not Implemented", "Bad Gateway",
                            "Service Unavailable", "Gateway Timeout", "HTTP Version Not Supported"};

// ---- scanner ----

typedef enum { TT_IDENTIFIER, TT_WHITESPACE, TT_CRLF, TT_CTRL, TT_SEPARATOR, TT_QUOTEDSTRING } token_type_t;

constexpr char kSeparators[] = " \t()<>@,;:\\\"/[]?={}";

// Which bytes are separators (NUL too), by byte: every byte of every token is looked up.
constexpr auto kSeparatorTable = [] {
    std::array<bool, 256> table{};
    // NUL has to be marked by hand, because the loop below stops at the terminator of kSeparators
    // without entering it.
    table[0] = true;
    for (const char *p = kSeparators; *p; ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}();

// Bytes from 128 up are not controls here; the scanner treats them as white space.
constexpr bool isControl(unsigned char c)
{
    return c < 32 || c == 127;
}

// Classes of bytes for the loops that step over many of them. None steps over NUL, so the
// terminator of the received text ends each loop without a length check.
constexpr unsigned char kIdent = 1;       // identifier token
// A CR stops the run as well as an LF, so that the reader can check whether it is half of a line
// end.
constexpr unsigned char kValueStop = 2;   // ends a run of plain value bytes: '"', CR, LF, NUL
// Tab, CR and LF are left out of the controls because the scanner accepts them inside a quoted
// string.
constexpr unsigned char kQuotedStop = 4;  // needs a look inside a quoted string: '"', '\\', controls
constexpr unsigned char kPlainTarget = 8; // a request target byte the quick reading takes
// One byte can be in several classes, so they are bits: a letter gets kIdent and kPlainTarget (1 +
// 8 = 9), a slash only kPlainTarget (8), and a double quote kValueStop and kQuotedStop (2 + 4 =
// 6). NUL has neither kIdent nor kPlainTarget and has both stop bits, which is what makes it end
// every class loop.
constexpr auto kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        unsigned char kind = 0;
        if (c >= 32 && c <= 126 && !kSeparatorTable[b])
            kind |= kIdent;
        if (c == '"' || c == '\r' || c == '\n' || c == 0)
            kind |= kValueStop;
        if (c == '"' || c == '\\' || (isControl(b) && c != '\t' && c != '\n' && c != '\r'))
            kind |= kQuotedStop;
        if (c > 32 && c < 127 && c != '"')
            kind |= kPlainTarget;
        table[b] = kind;
    }
    return table;
}();

bool isSeparator(unsigned char c)
{
    return kSeparatorTable[c];
}

bool isIdentChar(unsigned char c)
{
    return kByteClass[c] & kIdent;
}

// The cast matters: char may be signed, and a high byte would then give a negative index.
bool hasClass(char c, unsigned char kind)
{
    return kByteClass[static_cast<unsigned char>(c)] & kind;
}

// Reads one token at the cursor and moves the cursor past it only on PARSE_OK; on any other result
// the cursor stays, so the same token can be tried again. The token is a view into the raw buffer.
// At the end of the text the answer is PARSE_INCOMPLETE even when the entire message is loaded,
// which callers must tell apart themselves.
parse_status_t scanner_get_token(scanner_t *scanner, memptr *token, token_type_t *tok_type)
{
    char *buf = scanner->msg->buf;
    const size_t len = scanner->msg->length;
    size_t i = scanner->cursor;
    if (i >= len)
        return PARSE_INCOMPLETE;
    const size_t start = i;
    const auto c = static_cast<unsigned char>(buf[i]);
    if (isIdentChar(c)) {
        while (i < len && isIdentChar(static_cast<unsigned char>(buf[i])))
            ++i;
        // A run that touches the end of what has arrived might go on in the next block: "Hos"
        // could still become "Host". With the entire text loaded it is taken as it is.
        if (i == len && !scanner->entire_msg_loaded)
            return PARSE_INCOMPLETE;
        *tok_type = TT_IDENTIFIER;
    } else if (c == ' ' || c == '\t') {
        while (i < len && (buf[i] == ' ' || buf[i] == '\t'))
            ++i;
        if (i == len && !scanner->entire_msg_loaded)
            return PARSE_INCOMPLETE;
        *tok_type = TT_WHITESPACE;
    } else if (c >= 128) {
        // Each high byte is a white space token of its own, not joined with blanks or tabs beside
        // it.
        ++i;
        *tok_type = TT_WHITESPACE;
    } else if (c == '\n') {
        ++i;
        *tok_type = TT_CRLF;
    } else if (c == '\r') {
        // A CR as the last byte may be the first half of CR LF, so it cannot be classed yet.
        if (i + 1 == len && !scanner->entire_msg_loaded)
            return PARSE_INCOMPLETE;
        if (i + 1 < len && buf[i + 1] == '\n') {
            i += 2;
            *tok_type = TT_CRLF;
        } else {
            // A CR without LF is a control token, while a bare LF above counts as a full line end.
            ++i;
            *tok_type = TT_CTRL;
        }
    } else if (c == '"') {
        ++i;
        // Set for one byte after a backslash, so an escaped quote does not close the string and an
        // escaped control byte is accepted.
        bool escaped = false;
        for (;;) {
            // With more input to come the closing quote may still arrive; with the text complete
            // it cannot, so the string is malformed.
            if (i >= len)
                return scanner->entire_msg_loaded ? PARSE_FAILURE : PARSE_INCOMPLETE;
            const auto q = static_cast<unsigned char>(buf[i]);
            ++i;
            if (escaped) {
                escaped = false;
            } else if (q == '\\') {
                escaped = true;
            } else if (q == '"') {
                break;
            } else if (isControl(q) && q != '\t' && q != '\n' && q != '\r') {
                return PARSE_FAILURE;
            }
        }
        *tok_type = TT_QUOTEDSTRING;
    } else if (isSeparator(c)) {
        ++i;
        *tok_type = TT_SEPARATOR;
    } else {
        ++i;
        *tok_type = TT_CTRL;
    }
    token->buf = buf + start;
    token->length = i - start;
    scanner->cursor = i;
    return PARSE_OK;
}

// ---- matching language ----

// Blanks, tabs and line continuations (a line end followed by white space).
parse_status_t skip_lws(scanner_t *scanner)
{
    for (;;) {
        // The position before this round. Whatever turns out not to be skippable is given back by
        // returning to it, so a line end that starts a new header line is left unread.
        const size_t save = scanner->cursor;
        memptr tok;
        token_type_t type;
        parse_status_t rc = scanner_get_token(scanner, &tok, &type);
        if (rc == PARSE_INCOMPLETE) {
            scanner->cursor = save;
            // Nothing more to skip once the whole text is there.
            return scanner->cursor >= scanner->msg->length && !scanner->entire_msg_loaded ? PARSE_INCOMPLETE
                                                                                           : PARSE_OK;
        }
        if (rc != PARSE_OK) {
            scanner->cursor = save;
            return rc;
        }
        if (type == TT_WHITESPACE)
            continue;
        if (type == TT_CRLF) {
            const size_t afterCrlf = scanner->cursor;
            // Looks one token past the line end: only white space there makes it a continuation.
            // The cursor then goes back to just after the line end, and the next round skips that
            // white space in the usual way.
            rc = scanner_get_token(scanner, &tok, &type);
            if (rc == PARSE_INCOMPLETE) {
                scanner->cursor = save;
                return scanner->entire_msg_loaded ? PARSE_OK : PARSE_INCOMPLETE;
            }
            if (rc == PARSE_OK && type == TT_WHITESPACE) {
                scanner->cursor = afterCrlf;
                continue;
            }
        }
        scanner->cursor = save;
        return PARSE_OK;
    }
}

// Takes at most one white space token and, unlike skip_lws, does not cross a line end. If required
// is false, having none is still PARSE_OK. While more input is expected, a token that touches the
// end gives PARSE_INCOMPLETE, since it cannot be classed yet.
parse_status_t skip_ws(scanner_t *scanner, bool required)
{
    const size_t save = scanner->cursor;
    memptr tok;
    token_type_t type;
    const parse_status_t rc = scanner_get_token(scanner, &tok, &type);
    if (rc == PARSE_INCOMPLETE)
        return scanner->entire_msg_loaded && !required ? PARSE_OK : PARSE_INCOMPLETE;
    if (rc == PARSE_OK && type == TT_WHITESPACE)
        return PARSE_OK;
    scanner->cursor = save;
    if (rc == PARSE_FAILURE)
        return PARSE_FAILURE;
    return required ? PARSE_NO_MATCH : PARSE_OK;
}

// Reads a number from the front of an identifier token into a size_t (sizeValue true) or an int. A
// value out of range for its type is PARSE_NO_MATCH rather than clamped. The int form accepts a
// minus sign, so callers that need a non-negative number have to check.
parse_status_t match_number(scanner_t *scanner, int base, void *out, bool sizeValue)
{
    memptr tok;
    token_type_t type;
    const size_t save = scanner->cursor;
    parse_status_t rc = scanner_get_token(scanner, &tok, &type);
    if (rc != PARSE_OK)
        return rc;
    if (type != TT_IDENTIFIER) {
        scanner->cursor = save;
        return PARSE_NO_MATCH;
    }
    // The token is terminated by a separator or line end, so strto* stops inside the buffer.
    char work[32];
    // At most 31 characters are converted; the copy gives strtol and strtoull a terminator of
    // their own.
    const size_t n = tok.length < sizeof(work) - 1 ? tok.length : sizeof(work) - 1;
    memcpy(work, tok.buf, n);
    work[n] = '\0';
    char *end = nullptr;
    errno = 0;
    if (sizeValue) {
        // strtoull would accept a leading sign and wrap a negative number to a huge size, so the
        // first character must be a hex digit.
        if (!isxdigit(static_cast<unsigned char>(work[0])))
            return scanner->cursor = save, PARSE_NO_MATCH;
        const unsigned long long v = strtoull(work, &end, base);
        if (errno == ERANGE || v > SIZE_MAX)
            return scanner->cursor = save, PARSE_NO_MATCH;
        *static_cast<size_t *>(out) = static_cast<size_t>(v);
    } else {
        const long v = strtol(work, &end, base);
        if (end == work || errno == ERANGE || v > INT_MAX || v < INT_MIN)
            return scanner->cursor = save, PARSE_NO_MATCH;
        *static_cast<int *>(out) = static_cast<int>(v);
    }
    if (end == work)
        return scanner->cursor = save, PARSE_NO_MATCH;
    // Leave the unconverted rest of the token for the next pattern item ("1.1").
    scanner->cursor = save + static_cast<size_t>(end - work);
    return PARSE_OK;
}

// Tokens up to a line end, or also up to white space; the stop token is left unread.
parse_status_t match_until(scanner_t *scanner, memptr *out, bool stopAtWhiteSpace)
{
    // Kept so that a failure gives back every token read, not only the last one. The result spans
    // from here to the stop token, and running out of text before a stop token is
    // PARSE_INCOMPLETE, even for a text that is entirely loaded.
    const size_t start = scanner->cursor;
    for (;;) {
        const size_t save = scanner->cursor;
        memptr tok;
        token_type_t type;
        const parse_status_t rc = scanner_get_token(scanner, &tok, &type);
        if (rc != PARSE_OK) {
            scanner->cursor = start;
            return rc;
        }
        if (type == TT_CRLF || (stopAtWhiteSpace && type == TT_WHITESPACE)) {
            scanner->cursor = save;
            break;
        }
    }
    out->buf = scanner->msg->buf + start;
    out->length = scanner->cursor - start;
    return PARSE_OK;
}

// Tokens up to white space or a line end (%S).
parse_status_t match_non_ws(scanner_t *scanner, memptr *out)
{
    const size_t start = scanner->cursor;
    const parse_status_t rc = match_until(scanner, out, true);
    // White space or a line end stood right at the cursor; an empty word is no match, unlike the
    // empty rest of a line that match_line allows.
    if (rc == PARSE_OK && scanner->cursor == start)
        return PARSE_NO_MATCH;
    return rc;
}

// The rest of the line, not its line end (%L).
parse_status_t match_line(scanner_t *scanner, memptr *out)
{
    return match_until(scanner, out, false);
}

// A header value with its continuation lines, trailing white space removed (%R).
parse_status_t match_raw_value(scanner_t *scanner, memptr *out)
{
    const size_t start = scanner->cursor;
    const char *const text = scanner->msg->buf;
    const size_t length = scanner->msg->length;
    for (;;) {
        // Tokens other than quoted strings and line ends end nowhere but at one of those or at
        // the end of what has arrived (which leaves the value incomplete): they are stepped over
        // a byte at a time rather than read one by one.
        size_t at = scanner->cursor;
        // A quoted string has to stop this loop because the scanner must read it whole: a line end
        // between the quotes belongs to the value.
        while (at < length && text[at] != '"' && text[at] != '\n' && text[at] != '\r')
            ++at;
        if (at >= length) {
            scanner->cursor = start;
            return PARSE_INCOMPLETE;
        }
        scanner->cursor = at;
        const size_t save = scanner->cursor;
        memptr tok;
        token_type_t type;
        parse_status_t rc = scanner_get_token(scanner, &tok, &type);
        if (rc != PARSE_OK) {
            scanner->cursor = start;
            return rc;
        }
        // This was a quoted string or a lone CR, both part of the value; the scan goes on behind
        // it.
        if (type != TT_CRLF)
            continue;
        const size_t afterCrlf = scanner->cursor;
        // The value is only known to end once the first token of the next line has been seen.
        // Until that token is whole, the header line counts as incomplete, even though its own
        // line end has arrived.
        rc = scanner_get_token(scanner, &tok, &type);
        if (rc == PARSE_INCOMPLETE && !scanner->entire_msg_loaded) {
            scanner->cursor = start;
            return PARSE_INCOMPLETE;
        }
        if (rc == PARSE_OK && type == TT_WHITESPACE) {
            // A continuation line: its line end and leading white space stay inside the value as
            // received, and the scan goes on after the line end.
            scanner->cursor = afterCrlf;
            continue;
        }
        // Back to before the line end, which the caller matches as the next item.
        scanner->cursor = save;
        break;
    }
    // The trimming shortens only the returned view; the cursor stays at the line end, so the
    // trimmed blanks are not read again.
    size_t end = scanner->cursor;
    const char *buf = scanner->msg->buf;
    while (end > start && (buf[end - 1] == ' ' || buf[end - 1] == '\t' || buf[end - 1] == '\r' ||
                           buf[end - 1] == '\n'))
        --end;
    out->buf = scanner->msg->buf + start;
    out->length = end - start;
    return PARSE_OK;
}

// Takes the next token only if it has the wanted type, and otherwise leaves it for another pattern
// item. A null out checks the type without handing out the text.
parse_status_t match_token_of(scanner_t *scanner, token_type_t want, memptr *out)
{
    const size_t save = scanner->cursor;
    memptr tok;
    token_type_t type;
    const parse_status_t rc = scanner_get_token(scanner, &tok, &type);
    if (rc != PARSE_OK)
        return rc;
    if (type != want) {
        scanner->cursor = save;
        return PARSE_NO_MATCH;
    }
    if (out)
        *out = tok;
    return PARSE_OK;
}

// Compares one raw byte without the scanner, so it can also match a byte in the middle of what
// would be a token, such as the dot in "1.1".
parse_status_t match_char(scanner_t *scanner, char c, bool caseSensitive)
{
    if (scanner->cursor >= scanner->msg->length)
        return scanner->entire_msg_loaded ? PARSE_NO_MATCH : PARSE_INCOMPLETE;
    const char got = scanner->msg->buf[scanner->cursor];
    const bool same = caseSensitive ? got == c
                                    : tolower(static_cast<unsigned char>(got)) ==
                                          tolower(static_cast<unsigned char>(c));
    if (!same)
        return PARSE_NO_MATCH;
    ++scanner->cursor;
    return PARSE_OK;
}

// Runs a pattern over the text and stops at the first item that fails. A blank in the pattern
// skips optional white space and continuation lines, a tab demands white space, and other
// characters stand for themselves. Output pointers are taken from argp in pattern order, so those
// after the failing item stay unset. The cursor is not restored here; match does that.
parse_status_t vfmatch(scanner_t *scanner, const char *fmt, va_list argp)
{
    bool caseSensitive = true;
    parse_status_t rc = PARSE_OK;
    for (const char *p = fmt; *p && rc == PARSE_OK; ++p) {
        if (*p == ' ') {
            rc = skip_lws(scanner);
        } else if (*p == '\t') {
            rc = skip_ws(scanner, true);
        } else if (*p != '%') {
            rc = match_char(scanner, *p, caseSensitive);
        } else {
            ++p;
            switch (*p) {
            case 'i':
                // Applies to the literal characters that follow, until %n switches back. Each call
                // starts out case-sensitive.
                caseSensitive = false;
                break;
            case 'n':
                caseSensitive = true;
                break;
            case 's':
                rc = match_token_of(scanner, TT_IDENTIFIER, va_arg(argp, memptr *));
                break;
            case 'c':
                rc = match_token_of(scanner, TT_CRLF, nullptr);
                break;
            case 'd':
                rc = match_number(scanner, 10, va_arg(argp, int *), false);
                break;
            case 'x':
                rc = match_number(scanner, 16, va_arg(argp, size_t *), true);
                break;
            case 'S':
                rc = match_non_ws(scanner, va_arg(argp, memptr *));
                break;
            case 'U': {
                memptr text;
                uri_type *uri = va_arg(argp, uri_type *);
                rc = match_non_ws(scanner, &text);
                if (rc == PARSE_OK && parse_uri(text.buf, text.length, uri) != HTTP_SUCCESS)
                    rc = PARSE_FAILURE;
                break;
            }
            case 'L':
                rc = match_line(scanner, va_arg(argp, memptr *));
                break;
            case 'R':
                rc = match_raw_value(scanner, va_arg(argp, memptr *));
                break;
            case 'q':
                rc = match_token_of(scanner, TT_QUOTEDSTRING, va_arg(argp, memptr *));
                break;
            case 'w':
                rc = skip_ws(scanner, false);
                break;
            case 'P':
                *va_arg(argp, char **) = scanner->msg->buf + scanner->cursor;
                break;
            case '0':
                // Demands the end of the text: leftover bytes are a mismatch, and an end that may
                // still move is incomplete.
                if (scanner->cursor < scanner->msg->length)
                    rc = PARSE_NO_MATCH;
                else if (!scanner->entire_msg_loaded)
                    rc = PARSE_INCOMPLETE;
                break;
            case '%':
                rc = match_char(scanner, '%', true);
                break;
            default:
                rc = PARSE_FAILURE; // a pattern error of ours
                break;
            }
        }
    }
    return rc;
}

// Records the HTTP status to answer with and gives PARSE_FAILURE, so that a caller can return both
// in one statement.
parse_status_t fail(HttpParser *parser, int code)
{
    parser->http_error_code = code;
    return PARSE_FAILURE;
}

// Points the entity at the raw buffer from the body's start up to end. It is a view, not a copy,
// so it has to be set again after the buffer may have grown or been cut.
void setEntityView(HttpParser *parser, size_t end)
{
    HttpMessage *msg = &parser->msg;
    msg->entity.buf = msg->msg.buf + parser->entity_start_position;
    msg->entity.length = end - parser->entity_start_position;
}

// Marks the message as finished. From then on parser_parse answers PARSE_SUCCESS without reading
// further bytes.
parse_status_t complete(HttpParser *parser)
{
    parser->position = POS_COMPLETE;
    return PARSE_SUCCESS;
}

// Skips empty lines and white space in front of a start line.
parse_status_t skip_blank_lines(scanner_t *scanner)
{
    for (;;) {
        // Blank tokens already passed stay consumed when the text runs out, so a later call does
        // not read them again. Only the first token that is not blank is given back.
        const size_t save = scanner->cursor;
        memptr tok;
        token_type_t type;
        const parse_status_t rc = scanner_get_token(scanner, &tok, &type);
        if (rc != PARSE_OK)
            return rc;
        if (type != TT_WHITESPACE && type != TT_CRLF) {
            scanner->cursor = save;
            return PARSE_OK;
        }
    }
}

// ---- header store ----

} // namespace

// Headers are bump-allocated from chunks that the message frees all at once.
struct HeaderChunk {
    HeaderChunk *next;
    size_t used;
    size_t size;
};

namespace {

// Room for the usual request's headers in one allocation.
constexpr size_t kFirstChunkBytes = 1024 - 16;

// Gives n bytes from the newest chunk, or null when memory runs out. Existing chunks are never
// moved, so pointers into them stay valid until releaseHeaders. The caller must round n up to the
// strictest alignment, since the next block starts right behind this one.
char *storeBytes(HttpMessage *msg, size_t n)
{
    HeaderChunk *chunk = msg->header_store;
    if (!chunk || chunk->size - chunk->used < n) {
        // The chunk's own header rounded up to the strictest alignment, so that the first block
        // behind it is aligned. With a 24-byte header and an alignment of 16, the blocks start at
        // byte 32.
        const size_t front = (sizeof(HeaderChunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        // Each new chunk doubles the last: 1008, then 2016 bytes, and more if a single block needs
        // it. What was left in the old chunk stays unused.
        size_t size = chunk ? 2 * chunk->size : kFirstChunkBytes;
        if (size < front + n)
            size = front + n;
        auto *fresh = static_cast<HeaderChunk *>(malloc(size));
        if (!fresh)
            return nullptr;
        fresh->next = chunk;
        fresh->used = front;
        fresh->size = size;
        msg->header_store = chunk = fresh;
    }
    char *p = reinterpret_cast<char *>(chunk) + chunk->used;
    chunk->used += n;
    return p;
}

// Only this id is tested, so the guarantee holds while no other header id is larger. An id of 64
// or more would get no bit from idBit.
static_assert(HDR_DLNA_PLAYSPEED < 64, "every known header id has its bit");

// An id out of range gives 0, which avoids an undefined shift and tells httpmsg_find_hdr to walk
// the list instead of trusting header_ids.
uint64_t idBit(int id)
{
    return id >= 0 && id < 64 ? uint64_t{1} << id : 0;
}

// A value still where store_header put it, right after its name.
bool valueInStore(const HttpHeader *header)
{
    // The store puts the value one byte after the name, behind the name's NUL. A value at any
    // other address has a membuffer allocation of its own, and this comparison is the only record
    // of who owns it.
    return header->value.buf == header->name_buf.buf + header->name_buf.length + 1;
}

// Frees the headers and leaves an empty, usable list. Values with a buffer of their own are
// destroyed first, because the list nodes that lead to them lie inside the chunks freed next.
void releaseHeaders(HttpMessage *msg)
{
    for (ListNode *node = msg->headers.head.next; node && node != &msg->headers.tail; node = node->next) {
        auto *header = static_cast<HttpHeader *>(node->item);
        if (!valueInStore(header))
            membuffer_destroy(&header->value);
    }
    for (HeaderChunk *chunk = msg->header_store; chunk;) {
        // Read before the free, since the link lies in the chunk itself.
        HeaderChunk *next = chunk->next;
        free(chunk);
        chunk = next;
    }
    msg->header_store = nullptr;
    // Must be cleared along with the list, or lookups would walk for headers that are gone.
    msg->header_ids = 0;
    ListInit(&msg->headers, httpmsg_compare, nullptr);
}

// Checks the target, copies it and parses the copy into msg->uri. The copy in urlbuf lives until
// the next call or httpmsg_destroy, independent of the raw buffer, which later appends and cuts
// change.
int setUrl(HttpMessage *msg, memptr *url)
{
    // A NUL or other control byte would cut the path that the handlers see.
    for (size_t i = 0; i < url->length; ++i) {
        const auto c = static_cast<unsigned char>(url->buf[i]);
        // Only control bytes are refused; bytes from 0x80 up go on to parse_uri.
        if (c < 0x20 || c == 0x7F)
            return UPNP_E_INVALID_URL;
    }
    free(msg->urlbuf);
    msg->urlbuf = str_alloc(url->buf, url->length);
    if (!msg->urlbuf)
        return UPNP_E_OUTOF_MEMORY;
    return parse_uri(msg->urlbuf, url->length, &msg->uri) == HTTP_SUCCESS ? 0 : UPNP_E_INVALID_URL;
}

// Method names are case-sensitive: "get" gives HTTPMETHOD_UNKNOWN, which the request line turns
// into status 501.
int methodOf(memptr *name)
{
    for (int i = 0; i < kNumMethods; ++i) {
        if (kMethodLengths[i] == name->length && memcmp(name->buf, kMethodTable[i].name, name->length) == 0)
            return kMethodTable[i].id;
    }
    return HTTPMETHOD_UNKNOWN;
}

// Adds a header, or appends the value of a repeated known one after ", ".
parse_status_t store_header(HttpParser *parser, memptr *name, memptr *value)
{
    HttpMessage *msg = &parser->msg;
    const int id = httpheader_str2int(name->buf, name->length);
    // A SOAPACTION header in a request changes the method while the headers are still being read.
    // parser_parse_headers depends on this: it ends a plain POST after the headers, but goes on to
    // read the body of a SOAP one.
    if (id == HDR_SOAPACTION && msg->is_request)
        msg->method = SOAPMETHOD_POST;
    // Looked up before its bit is set, so the first header of a name skips the list walk. Unknown
    // headers are not merged; each repeat becomes an entry of its own.
    HttpHeader *header = id != HDR_UNKNOWN ? httpmsg_find_hdr(msg, id, nullptr) : nullptr;
    if (id != HDR_UNKNOWN)
        msg->header_ids |= idBit(id);
    if (header) {
        if (valueInStore(header)) {
            // A value that grows moves to a buffer of its own: the store never grows in place.
            membuffer own;
            membuffer_init(&own);
            if (membuffer_assign(&own, header->value.buf, header->value.length) != 0)
                return fail(parser, 500);
            // The struct is copied and its allocation changes hands; from now on valueInStore is
            // false for this header, so releaseHeaders destroys the value.
            header->value = own;
        }
        // Two lines with the values "a" and "b" end up as one header with "a, b".
        if (membuffer_append(&header->value, ", ", 2) != 0 ||
            membuffer_append(&header->value, value->buf, value->length) != 0)
            return fail(parser, 500);
        return PARSE_OK;
    }
    // An empty value is kept as one NUL byte.
    const char *valueText = value->length ? value->buf : "";
    const size_t valueLength = value->length ? value->length : 1;
    constexpr size_t kAlign = alignof(std::max_align_t);
    // One block holds list node, header, name and value; the 2 is for the NUL after each text.
    // Rounding up keeps the next block aligned.
    const size_t need = (sizeof(ListNode) + sizeof(HttpHeader) + name->length + valueLength + 2 + kAlign - 1) &
                        ~(kAlign - 1);
    char *block = storeBytes(msg, need);
    if (!block)
        return fail(parser, 500);
    auto *node = reinterpret_cast<ListNode *>(block);
    header = reinterpret_cast<HttpHeader *>(block + sizeof(ListNode));
    char *nameText = block + sizeof(ListNode) + sizeof(HttpHeader);
    memcpy(nameText, name->buf, name->length);
    nameText[name->length] = '\0';
    char *valueCopy = nameText + name->length + 1;
    memcpy(valueCopy, valueText, valueLength);
    valueCopy[valueLength] = '\0';
    header->name_id = id;
    // Length and capacity are equal and the bytes belong to the store, so this buffer must be
    // neither grown nor destroyed by itself.
    header->name_buf = {nameText, name->length, name->length, MEMBUF_DEF_SIZE_INC};
    header->name = {nameText, name->length};
    header->value = {valueCopy, valueLength, valueLength, MEMBUF_DEF_SIZE_INC};
    ListLinkTail(&msg->headers, node, header);
    return PARSE_OK;
}

// match(scanner, "%s : %R%c", name, value) without reading the pattern: every header line.
parse_status_t match_header_line(scanner_t *scanner, memptr *name, memptr *value)
{
    // Every failure, running out of text included, returns to the start of the line, so the next
    // append reads the whole line again.
    const size_t save = scanner->cursor;
    parse_status_t rc = match_token_of(scanner, TT_IDENTIFIER, name);
    if (rc == PARSE_OK)
        rc = skip_lws(scanner);
    if (rc == PARSE_OK)
        rc = match_char(scanner, ':', true);
    if (rc == PARSE_OK)
        rc = skip_lws(scanner);
    if (rc == PARSE_OK)
        rc = match_raw_value(scanner, value);
    if (rc == PARSE_OK)
        rc = match_token_of(scanner, TT_CRLF, nullptr);
    if (rc != PARSE_OK)
        scanner->cursor = save;
    return rc;
}

// One switch for all parsers in the process. Relaxed access is enough: no other data is published
// through it, and both ways of reading must give the same result.
std::atomic<bool> gQuickLines{true};

bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the identifier run from i; the received text's terminator stops it.
size_t identEnd(const char *text, size_t i)
{
    while (hasClass(text[i], kIdent))
        ++i;
    return i;
}

// "METHOD SP target SP HTTP/d.d CRLF", read as the generic patterns read it (the version-less
// one fails on it at "HTTP", the full one matches it). The target takes no white space, quote,
// control or high byte: each of its bytes is a token of its own or within an identifier. False
// leaves any other line to the patterns.
bool quickRequestLine(scanner_t *scanner, memptr *method, memptr *url, int *major, int *minor)
{
    const size_t length = scanner->msg->length;
    size_t i = scanner->cursor;
    // Only texts still being received take the quick way. Nothing has been consumed whenever this
    // function says false, although method and url may already be set.
    if (scanner->entire_msg_loaded || i >= length)
        return false;
    char *text = scanner->msg->buf;
    const size_t methodStart = i;
    i = identEnd(text, i);
    // Exactly one blank may follow. Leading blank lines, tabs and double blanks fail here and are
    // left to the patterns.
    if (i == methodStart || i >= length || text[i] != ' ')
        return false;
    method->buf = text + methodStart;
    method->length = i - methodStart;
    const size_t urlStart = ++i;
    while (hasClass(text[i], kPlainTarget))
        ++i;
    if (i == urlStart || i >= length || text[i] != ' ')
        return false;
    url->buf = text + urlStart;
    url->length = i - urlStart;
    ++i;
    constexpr size_t kVersionLength = sizeof("HTTP/d.d\r\n") - 1;
    // Checked before the fixed comparison below, which reads all ten bytes.
    if (length - i < kVersionLength)
        return false;
    const char *v = text + i;
    if (memcmp(v, "HTTP/", 5) != 0 || !isDigitChar(v[5]) || v[6] != '.' || !isDigitChar(v[7]) || v[8] != '\r' ||
        v[9] != '\n')
        return false;
    *major = v[5] - '0';
    *minor = v[7] - '0';
    // For "GET /a HTTP/1.1" with its line end, the method is bytes 0 to 2, the target 4 and 5, the
    // version starts at 7, and the cursor ends at 17.
    scanner->cursor = i + kVersionLength;
    return true;
}

// Skips a quoted string from its opening quote as the scanner reads it; false where the scanner
// would fail or wait for more (a control byte inside, no closing quote yet).
bool skipQuoted(const char *text, size_t length, size_t *at)
{
    size_t i = *at + 1;
    for (;;) {
        while (!hasClass(text[i], kQuotedStop))
            ++i;
        // The terminator also stops the loop above. The position tells it apart from a NUL that
        // was received, which is refused below as a control byte.
        if (i >= length)
            return false;
        const char q = text[i++];
        if (q == '"') {
            *at = i;
            return true;
        }
        if (q != '\\')
            return false; // a control byte
        // An escape takes any byte.
        if (i >= length)
            return false;
        ++i;
    }
}

// "Name: value CRLF" read as match_header_line reads it, for a line that has its name right
// before the colon, a value that starts with a plain byte and holds no lone CR, and a next line
// that can be seen not to continue it: the scanner's first token there is whole and no white
// space. False leaves the line to match_header_line, which then also decides whether to wait for
// more bytes. *nameEnd carries the end of the identifier run at the cursor from one line to the
// next (0 when not known).
bool quickHeaderLine(scanner_t *scanner, memptr *name, memptr *value, size_t *nameEnd)
{
    const size_t length = scanner->msg->length;
    const size_t nameStart = scanner->cursor;
    if (scanner->entire_msg_loaded || nameStart >= length)
        return false;
    char *text = scanner->msg->buf;
    // The previous line had to scan this name to prove that it was not a continuation; its end is
    // reused here instead of scanning the name twice. The value is cleared at once so that an
    // early return leaves no stale end behind.
    size_t i = *nameEnd > nameStart ? *nameEnd : identEnd(text, nameStart);
    *nameEnd = 0;
    if (i == nameStart || i >= length || text[i] != ':')
        return false;
    const size_t nameStop = i++;
    while (text[i] == ' ' || text[i] == '\t')
        ++i;
    if (i >= length)
        return false;
    const auto first = static_cast<unsigned char>(text[i]);
    // White space to the scanner (a high byte) or a line end would be skipped or read otherwise.
    if (first >= 128 || first == '\r' || first == '\n')
        return false;
    const size_t valueStart = i;
    size_t lineEnd;
    for (;;) {
        while (!hasClass(text[i], kValueStop))
            ++i;
        // The stop may be the terminator behind the received text, so the bound is checked before
        // the byte is judged. A NUL within the bound is part of the value and is stepped over.
        if (i >= length)
            return false;
        if (text[i] == '\0') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            if (!skipQuoted(text, length, &i))
                return false;
            continue;
        }
        lineEnd = i;
        if (text[i] == '\n') {
            ++i;
            break;
        }
        if (i + 1 >= length || text[i + 1] != '\n')
            return false;
        i += 2;
        break;
    }
    // The first token of the next line: white space would continue the value, and one that
    // reaches the end of what has arrived could still turn out to.
    if (i >= length)
        return false;
    const auto next = static_cast<unsigned char>(text[i]);
    if (isIdentChar(next)) {
        // An identifier that touches the end of the text is not whole to the scanner, and
        // match_header_line would wait for more there; so must this reader.
        const size_t end = identEnd(text, i);
        if (end >= length)
            return false;
        *nameEnd = end;
    } else if (next == '\r') {
        if (i + 1 >= length)
            return false;
    } else if (next == ' ' || next == '\t' || next >= 128 || next == '"') {
        // A quote is left to the patterns as well, since its token is only whole once the closing
        // quote has arrived.
        return false;
    }
    size_t valueEnd = lineEnd;
    while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t' ||
                                     text[valueEnd - 1] == '\r' || text[valueEnd - 1] == '\n'))
        --valueEnd;
    name->buf = text + nameStart;
    name->length = nameStop - nameStart;
    value->buf = text + valueStart;
    value->length = valueEnd - valueStart;
    // The cursor goes to the start of the next line, behind this line's end, just as
    // match_header_line leaves it.
    scanner->cursor = i;
    return true;
}

// Header lines up to the empty line; with removeLines set (chunk trailers) each line read is cut
// out of the raw message.
parse_status_t read_header_lines(HttpParser *parser, bool removeLines)
{
    scanner_t *scanner = &parser->scanner;
    const bool quick = gQuickLines.load(std::memory_order_relaxed);
    size_t nameEnd = 0;
    for (;;) {
        const size_t lineStart = scanner->cursor;
        // The empty line that ends the headers, as a line end token would be read: any other
        // first token is read by the header line's match (the same way, and failing alike).
        const char *text = scanner->msg->buf;
        const size_t length = scanner->msg->length;
        if (lineStart >= length)
            return PARSE_INCOMPLETE;
        // A lone CR could still become the empty line, so the choice has to wait for the next
        // byte.
        if (text[lineStart] == '\r' && lineStart + 1 == length && !scanner->entire_msg_loaded)
            return PARSE_INCOMPLETE;
        // The length of the empty line: 1 for a bare LF, 2 for CR LF, and 0 when a header line
        // starts here.
        const size_t crlf = text[lineStart] == '\n'                                        ? 1
                            : text[lineStart] == '\r' && lineStart + 1 < length && text[lineStart + 1] == '\n' ? 2
                                                                                                              : 0;
        if (crlf > 0) {
            scanner->cursor = lineStart + crlf;
            if (removeLines) {
                membuffer_delete(scanner->msg, lineStart, scanner->cursor - lineStart);
                // The cut moves the bytes behind it forward, so what follows now begins where the
                // line began.
                scanner->cursor = lineStart;
            }
            return PARSE_SUCCESS;
        }
        memptr name, value;
        parse_status_t rc = PARSE_OK;
        if (!quick || !quickHeaderLine(scanner, &name, &value, &nameEnd)) {
            nameEnd = 0;
            rc = match_header_line(scanner, &name, &value);
            if (rc == PARSE_INCOMPLETE)
                return PARSE_INCOMPLETE;
            if (rc != PARSE_OK)
                return fail(parser, 400);
        }
        rc = store_header(parser, &name, &value);
        if (rc != PARSE_OK)
            return rc;
        if (removeLines) {
            membuffer_delete(scanner->msg, lineStart, scanner->cursor - lineStart);
            scanner->cursor = lineStart;
            // The remembered name end is an offset from before the cut and no longer fits.
            nameEnd = 0;
        }
    }
}

// Requests whose body is not read, whatever their headers say. POST in its different forms and
// NOTIFY are not among them.
bool bodyless_request(http_method_t m)
{
    return m == HTTPMETHOD_SUBSCRIBE || m == HTTPMETHOD_UNSUBSCRIBE || m == HTTPMETHOD_GET ||
           m == HTTPMETHOD_HEAD || m == HTTPMETHOD_MSEARCH || m == HTTPMETHOD_SIMPLEGET;
}

bool bodyless_response(HttpMessage *msg)
{
    const int s = msg->status_code;
    // Status 154 is left out of the 1xx group because parser_get_entity_read_method handles it by
    // reading another response.
    if ((s >= 100 && s <= 199 && s != 154) || s == 204 || s == 304)
        return true;
    const http_method_t m = msg->request_method;
    // The answer alone does not show this: a reply to HEAD may announce a Content-Length without
    // sending a body, so the parser has to know which method was asked.
    return m == HTTPMETHOD_SUBSCRIBE || m == HTTPMETHOD_UNSUBSCRIBE || m == HTTPMETHOD_NOTIFY ||
           m == HTTPMETHOD_HEAD || m == HTTPMETHOD_MSEARCH;
}

// Moves between three states: size line, chunk data, and trailers after the zero chunk. All
// framing is deleted from the raw buffer, so "5 CRLF hello CRLF 0 CRLF CRLF" leaves just "hello"
// there. Each state leaves the cursor at a point where the next call can go on.
parse_status_t parse_chunks(HttpParser *parser)
{
    scanner_t *scanner = &parser->scanner;
    membuffer *raw = &parser->msg.msg;
    for (;;) {
        if (parser->ent_position == ENTREAD_USING_CHUNKED) {
            const size_t lineStart = scanner->cursor;
            size_t size = 0;
            memptr ext;
            // The rest of the size line, such as a chunk extension, is matched but not used. A
            // size too large for size_t does not match and ends in status 400.
            const parse_status_t rc = match(scanner, "%x%L%c", &size, &ext);
            if (rc == PARSE_INCOMPLETE)
                return PARSE_INCOMPLETE;
            if (rc != PARSE_OK)
                return fail(parser, 400);
            membuffer_delete(raw, lineStart, scanner->cursor - lineStart);
            scanner->cursor = lineStart;
            if (size > 0) {
                parser->chunk_size = size;
                parser->ent_position = ENTREAD_CHUNKY_BODY;
            } else {
                // The size line is already cut, so its start is also the end of the body. Trailers
                // are cut at this same place, which keeps the offset right.
                parser->entity_end = lineStart;
                parser->ent_position = ENTREAD_CHUNKY_HEADERS;
            }
        } else if (parser->ent_position == ENTREAD_CHUNKY_BODY) {
            const size_t arrived = raw->length - scanner->cursor;
            if (arrived < parser->chunk_size) {
                // What has come of the chunk counts as body now: a streaming reader can take
                // it out, so a long chunk is never held whole.
                scanner->cursor += arrived;
                parser->chunk_size -= arrived;
                return PARSE_INCOMPLETE;
            }
            const size_t dataEnd = scanner->cursor + parser->chunk_size;
            scanner->cursor = dataEnd;
            const parse_status_t rc = match(scanner, "%c");
            if (rc != PARSE_OK) {
                // The data is complete but its line end is not. The cursor returns to the start of
                // the data because chunk_size is unchanged; the next call then finds the chunk
                // whole and tries the line end again.
                scanner->cursor = dataEnd - parser->chunk_size;
                return rc == PARSE_INCOMPLETE ? PARSE_INCOMPLETE : fail(parser, 400);
            }
            membuffer_delete(raw, dataEnd, scanner->cursor - dataEnd);
            scanner->cursor = dataEnd;
            parser->ent_position = ENTREAD_USING_CHUNKED;
        } else {
            const parse_status_t rc = read_header_lines(parser, true);
            if (rc != PARSE_SUCCESS)
                return rc;
            // Surplus bytes after the message are cut off.
            raw->length = parser->entity_end;
            raw->buf[raw->length] = '\0';
            setEntityView(parser, parser->entity_end);
            return complete(parser);
        }
    }
}

} // namespace

// ---- public interface ----

int httpheader_str2int(const char *name, size_t len)
{
    // The bucket array ends at this length, so the check must come before the indexing. A zero
    // length finds an empty bucket.
    if (len > kLongestHeaderName)
        return HDR_UNKNOWN;
    const HeaderNameBucket &bucket = kHeaderBuckets[len];
    for (int k = 0; k < bucket.count; ++k) {
        const str_int_entry &entry = kHeaderTable[bucket.index[k]];
        // Peers mostly write a name as the table does.
        if (len > 0 && asciiLower(name[0]) == asciiLower(entry.name[0]) &&
            (memcmp(name, entry.name, len) == 0 || equalIgnoringCase(name, entry.name, len)))
            return entry.id;
    }
    return HDR_UNKNOWN;
}

// Null for a method that has no text, so the caller has to check. The returned text is static and
// must not be freed.
const char *method_to_str(http_method_t method)
{
    const int idx = map_int_to_str(method, kMethodTable, kNumMethods);
    if (idx >= 0)
        return kMethodTable[idx].name;
    if (method == SOAPMETHOD_POST)
        return "POST";
    if (method == HTTPMETHOD_SIMPLEGET)
        return "GET";
    return nullptr;
}

// 404 picks the fourth range and index 4, "Not Found". A code in range without an entry, such as
// 299, gives null, as does anything outside 100 to 599.
const char *http_get_code_text(int statusCode)
{
    struct Range {
        const char *const *texts;
        int count;
    };
    static const Range ranges[] = {{k1xx, 2}, {k2xx, 7}, {k3xx, 8}, {k4xx, 18}, {k5xx, 6}};
    if (statusCode < 100 || statusCode >= 600)
        return nullptr;
    const Range &r = ranges[statusCode / 100 - 1];
    const int idx = statusCode % 100;
    return idx < r.count ? r.texts[idx] : nullptr;
}

// Matches a pattern against a finished text. The membuffer here only borrows str and must not be
// destroyed or grown. A match need not use up the text unless the pattern ends in %0: "text/xml;
// charset=utf-8" matches a pattern that ends after "xml".
parse_status_t matchstr(char *str, size_t slen, const char *fmt, ...)
{
    membuffer buf;
    buf.buf = str;
    buf.length = slen;
    buf.capacity = slen;
    buf.size_inc = 0;
    scanner_t scanner = {&buf, 0, 1};
    va_list argp;
    va_start(argp, fmt);
    const parse_status_t rc = vfmatch(&scanner, fmt, argp);
    va_end(argp);
    return rc;
}

// Makes vfmatch all or nothing for the cursor, which lets callers try one pattern after another at
// the same place. Outputs written before the failing item are not undone.
parse_status_t match(scanner_t *scanner, const char *fmt, ...)
{
    const size_t save = scanner->cursor;
    va_list argp;
    va_start(argp, fmt);
    const parse_status_t rc = vfmatch(scanner, fmt, argp);
    va_end(argp);
    if (rc != PARSE_OK)
        scanner->cursor = save;
    return rc;
}

void httpmsg_init(HttpMessage *msg)
{
    // Zeroing comes first, as it would wipe out the lists and buffers set up below. It also leaves
    // header_store and header_ids empty, which the header store relies on.
    memset(msg, 0, sizeof(*msg));
    msg->initialized = 1;
    // Answers to a request that failed before its version was read go out as HTTP/1.1.
    msg->major_version = 1;
    msg->minor_version = 1;
    msg->entity.buf = nullptr;
    msg->entity.length = 0;
    ListInit(&msg->headers, httpmsg_compare, nullptr);
    membuffer_init(&msg->msg);
    membuffer_init(&msg->status_msg);
    msg->urlbuf = nullptr;
}

void httpmsg_destroy(HttpMessage *msg)
{
    // Makes a second call harmless, and one on a zeroed message too. A message that was neither
    // zeroed nor initialised must not be passed.
    if (!msg->initialized)
        return;
    releaseHeaders(msg);
    membuffer_destroy(&msg->msg);
    membuffer_destroy(&msg->status_msg);
    free(msg->urlbuf);
    msg->urlbuf = nullptr;
    msg->initialized = 0;
}

// Non-zero means equal ids; this is a match test for the list, not an ordering.
int httpmsg_compare(void *param1, void *param2)
{
    return static_cast<HttpHeader *>(param1)->name_id == static_cast<HttpHeader *>(param2)->name_id;
}

HttpHeader *httpmsg_find_hdr(HttpMessage *msg, int header_name_id, memptr *value)
{
    // Most look-ups are for a known header that did not come: no walk for those.
    const uint64_t bit = idBit(header_name_id);
    // A clear bit proves that the header is absent. Ids without a bit go on to the walk.
    if (bit && !(msg->header_ids & bit))
        return nullptr;
    // Walked between the sentinels (a zeroed message has none): every known header line looks
    // for an earlier one of its name.
    for (ListNode *node = msg->headers.head.next; node && node != &msg->headers.tail; node = node->next) {
        auto *header = static_cast<HttpHeader *>(node->item);
        if (header->name_id == header_name_id) {
            if (value) {
                // A view into the header, not a copy. It no longer holds once the value grows
                // through a repeated header line or the headers are released.
                value->buf = header->value.buf;
                value->length = header->value.length;
            }
            return header;
        }
    }
    return nullptr;
}

// Also finds headers that are not in kHeaderTable. Case is ignored, the length must match exactly,
// and the first entry wins when an unknown header came more than once.
HttpHeader *httpmsg_find_hdr_str(HttpMessage *msg, const char *header_name)
{
    const size_t n = strlen(header_name);
    for (ListNode *node = ListHead(&msg->headers); node; node = ListNext(&msg->headers, node)) {
        auto *header = static_cast<HttpHeader *>(node->item);
        if (header->name.length == n && strncasecmp(header->name.buf, header_name, n) == 0)
            return header;
    }
    return nullptr;
}

// Shared start of both kinds of parser. It overwrites the struct without freeing anything, so a
// parser used before must have its message destroyed first.
static void parser_init(HttpParser *parser)
{
    memset(parser, 0, sizeof(*parser));
    // The status for a failure that sets no code of its own.
    parser->http_error_code = 400;
    parser->ent_position = ENTREAD_DETERMINE_READ_METHOD;
    httpmsg_init(&parser->msg);
    // The scanner points into this same parser, so an initialised parser must not be copied or
    // moved to another address.
    parser->scanner.msg = &parser->msg.msg;
}

void parser_request_init(HttpParser *parser)
{
    parser_init(parser);
    parser->msg.is_request = 1;
    parser->position = POS_REQUEST_LINE;
}

// The method that was asked decides later whether the response has a body at all; see
// bodyless_response.
void parser_response_init(HttpParser *parser, http_method_t request_method)
{
    parser_init(parser);
    parser->msg.is_request = 0;
    parser->msg.request_method = request_method;
    parser->position = POS_RESPONSE_LINE;
}

// The setting is read once for each request line and each run of header lines, so a change takes
// effect at the next of these.
void parser_set_quick_lines(bool on)
{
    gQuickLines.store(on, std::memory_order_relaxed);
}

// The generic patterns: PARSE_OK with the parts of a full request line, else what the parse
// returns (a request line without version is read whole here).
static parse_status_t matchRequestLine(HttpParser *parser, memptr *method, memptr *url, memptr *version)
{
    scanner_t *scanner = &parser->scanner;
    HttpMessage *hmsg = &parser->msg;
    parse_status_t rc = skip_blank_lines(scanner);
    if (rc != PARSE_OK)
        return rc;
    // Tried first: a line with a version fails here at the "H" of HTTP, where the line end should
    // be, and match puts the cursor back for the full pattern below.
    rc = match(scanner, "%s\t%S%w%c", method, url);
    if (rc == PARSE_OK) {
        // Only GET may come without a version.
        const int m = methodOf(method);
        if (m == HTTPMETHOD_UNKNOWN)
            return fail(parser, 501);
        if (m != HTTPMETHOD_GET)
            return fail(parser, 400);
        hmsg->method = HTTPMETHOD_SIMPLEGET;
        const int urc = setUrl(hmsg, url);
        if (urc != 0)
            return fail(parser, urc == UPNP_E_OUTOF_MEMORY ? 500 : 400);
        hmsg->major_version = 1;
        hmsg->minor_version = 0;
        // PARSE_SUCCESS, not PARSE_OK: a request without version has no headers or body, so
        // parser_parse_requestline passes this on and parsing stops here.
        return complete(parser);
    }
    if (rc == PARSE_INCOMPLETE)
        return PARSE_INCOMPLETE;

    // The pattern leaves everything after the slash, such as "1.1", in version; its numbers are
    // read later, once method and target have been accepted.
    rc = match(scanner, "%s\t%S\t%ihttp%w/%w%L%c", method, url, version);
    if (rc == PARSE_INCOMPLETE)
        return PARSE_INCOMPLETE;
    if (rc != PARSE_OK)
        return fail(parser, 400);
    return PARSE_OK;
}

parse_status_t parser_parse_requestline(HttpParser *parser)
{
    HttpMessage *hmsg = &parser->msg;
    memptr method, url, version;
    int major = 0, minor = 0;
    const bool quick =
        gQuickLines.load(std::memory_order_relaxed) && quickRequestLine(&parser->scanner, &method, &url, &major, &minor);
    if (!quick) {
        const parse_status_t rc = matchRequestLine(parser, &method, &url, &version);
        if (rc != PARSE_OK)
            return rc;
    }
    // The checks run in the order method, target, version, and the first that fails sets the
    // status. An unknown method is therefore answered with 501 even if the version is bad too.
    const int m = methodOf(&method);
    if (m == HTTPMETHOD_UNKNOWN)
        return fail(parser, 501);
    hmsg->method = static_cast<http_method_t>(m);
    const int urc = setUrl(hmsg, &url);
    if (urc != 0)
        return fail(parser, urc == UPNP_E_OUTOF_MEMORY ? 500 : 400);
    if (quick) {
        hmsg->major_version = major;
        hmsg->minor_version = minor;
    } else if (matchstr(version.buf, version.length, "%d . %d", &hmsg->major_version, &hmsg->minor_version) !=
                   PARSE_OK ||
               hmsg->major_version < 0 || hmsg->minor_version < 0) {
        return fail(parser, 400);
    }
    if (hmsg->major_version != 1) {
        // Only HTTP/1.x is spoken; the refusal itself goes out as HTTP/1.1.
        hmsg->major_version = 1;
        hmsg->minor_version = 1;
        return fail(parser, 505);
    }
    parser->position = POS_HEADERS;
    return PARSE_OK;
}

parse_status_t parser_parse_responseline(HttpParser *parser)
{
    scanner_t *scanner = &parser->scanner;
    HttpMessage *hmsg = &parser->msg;
    parse_status_t rc = skip_blank_lines(scanner);
    if (rc != PARSE_OK)
        return rc;
    memptr line;
    // Takes the line whole first, so that a partly received status line is not judged too early.
    rc = match(scanner, "%ihttp%w/%w%L%c", &line);
    if (rc == PARSE_INCOMPLETE)
        return PARSE_INCOMPLETE;
    if (rc != PARSE_OK)
        return fail(parser, 400);
    char *after = nullptr;
    if (matchstr(line.buf, line.length, "%d . %d %d%P", &hmsg->major_version, &hmsg->minor_version,
                 &hmsg->status_code, &after) != PARSE_OK ||
        hmsg->major_version < 0 || hmsg->minor_version < 0 || hmsg->status_code < 0)
        return fail(parser, 400);
    const char *end = line.buf + line.length;
    // White space must follow the status code. This refuses a code with other characters attached,
    // and also a line that ends directly after the code. The bound is tested first, since after
    // may be at the end of the line.
    if (after >= end || (*after != ' ' && *after != '\t'))
        return fail(parser, 400);
    while (after < end && (*after == ' ' || *after == '\t'))
        ++after;
    if (membuffer_assign(&hmsg->status_msg, after, static_cast<size_t>(end - after)) != 0)
        return fail(parser, 500);
    parser->position = POS_HEADERS;
    return PARSE_OK;
}

namespace {

// A CONTENT-LENGTH that came more than once holds its values joined by ", " (a single one may
// hold a list too). Whether its values agree or not, no reader can be sure where such a body
// ends (a proxy in between may have picked another): refused.
bool singleContentLength(HttpMessage *msg)
{
    memptr value;
    return !httpmsg_find_hdr(msg, HDR_CONTENT_LENGTH, &value) || !value.buf ||
           !memchr(value.buf, ',', value.length);
}

} // namespace

parse_status_t parser_parse_headers(HttpParser *parser)
{
    const parse_status_t rc = read_header_lines(parser, false);
    if (rc != PARSE_SUCCESS)
        return rc;
    if (!singleContentLength(&parser->msg))
        return fail(parser, 400);
    // A plain POST is an upload: the web server reads its body itself.
    if (parser->msg.is_request && parser->msg.method == HTTPMETHOD_POST) {
        // Parsing ends here with an empty entity. Body bytes that arrived along with the headers
        // remain in the raw buffer from entity_start_position on.
        parser->entity_start_position = parser->scanner.cursor;
        setEntityView(parser, parser->scanner.cursor);
        return complete(parser);
    }
    parser->position = POS_ENTITY;
    return PARSE_OK;
}

parse_status_t parser_get_entity_read_method(HttpParser *parser)
{
    HttpMessage *hmsg = &parser->msg;
    // The headers end here, so the body starts here. Later counts and cuts are measured from this
    // offset, which holds even when the buffer moves.
    parser->entity_start_position = parser->scanner.cursor;
    setEntityView(parser, parser->scanner.cursor);

    // Comes before any look at the length headers: a message without a body is complete even if it
    // announces a length.
    if (hmsg->is_request ? bodyless_request(hmsg->method) : bodyless_response(hmsg))
        return complete(parser);
    if (!hmsg->is_request && hmsg->status_code == 154) {
        // The headers of this interim response must go, or those of the response that follows
        // would be merged with them.
        releaseHeaders(hmsg);
        parser->position = POS_RESPONSE_LINE;
        return PARSE_OK;
    }
    memptr value;
    // Chunked coding wins over a Content-Length that came along with it. raw_find_str turns the
    // stored value to lower case, so "Chunked" is found too.
    if (httpmsg_find_hdr(hmsg, HDR_TRANSFER_ENCODING, &value) && raw_find_str(&value, "chunked") >= 0) {
        parser->ent_position = ENTREAD_USING_CHUNKED;
        return PARSE_OK;
    }
    if (httpmsg_find_hdr(hmsg, HDR_CONTENT_LENGTH, &value)) {
        // store_header keeps an empty value as one NUL byte, so the length alone does not show
        // that it is empty.
        if (value.length == 0 || value.buf[0] == '\0') {
            parser->contentLength64 = -1;
            return fail(parser, 400);
        }
        const int n = raw_to_int(&value, 10);
        parser->content_length = static_cast<unsigned int>(n);
        parser->ent_position = ENTREAD_USING_CLEN;
        return PARSE_OK;
    }
    if (hmsg->is_request) {
        // Lets the caller recognise a NOTIFY that failed only because it has no length.
        if (hmsg->method == HTTPMETHOD_NOTIFY)
            parser->valid_ssdp_notify_hack = 1;
        // A request cannot be ended by closing the connection, as the peer still waits for its
        // answer; a response can, which is the case below.
        return fail(parser, 411);
    }
    parser->ent_position = ENTREAD_UNTIL_CLOSE;
    return PARSE_OK;
}

parse_status_t parser_parse_entity(HttpParser *parser)
{
    membuffer *raw = &parser->msg.msg;
    switch (parser->ent_position) {
    case ENTREAD_USING_CLEN: {
        // An upload's progress is judged by uploadWritten, not by what is in the buffer. That
        // counter is not advanced here.
        if (parser->isUpload)
            return parser->uploadWritten >= parser->content_length ? complete(parser) : PARSE_INCOMPLETE;
        // A streaming reader may already have taken body bytes out of the buffer.
        const size_t have = raw->length - parser->entity_start_position + parser->msg.amount_discarded;
        if (have < parser->content_length) {
            setEntityView(parser, raw->length);
            return PARSE_INCOMPLETE;
        }
        // Cuts off surplus bytes after the body, less the part a streaming reader has already
        // removed.
        raw->length = parser->entity_start_position + (parser->content_length - parser->msg.amount_discarded);
        raw->buf[raw->length] = '\0';
        setEntityView(parser, raw->length);
        return complete(parser);
    }
    case ENTREAD_UNTIL_CLOSE:
        setEntityView(parser, raw->length);
        // A result of its own, because the parser cannot see the end of such a body: only the
        // peer's close completes it, and the caller notices that.
        return PARSE_INCOMPLETE_ENTITY;
    default:
        // The three chunk states. The undecided state does not come here from parser_parse, which
        // picks the read method first.
        return parse_chunks(parser);
    }
}

// Stays true after the message is complete, as the state is not reset; parser_buffered_entity
// therefore tests for completion before it asks this.
bool parser_entity_is_chunked(const HttpParser *p)
{
    return p->ent_position == ENTREAD_USING_CHUNKED || p->ent_position == ENTREAD_CHUNKY_BODY ||
           p->ent_position == ENTREAD_CHUNKY_HEADERS;
}

// How many body bytes can be read, and then discarded, from the raw buffer now. The cases are in
// order of precedence, since the entity view is not kept up to date in every state.
size_t parser_buffered_entity(const HttpParser *p)
{
    // parser_parse_entity does not refresh the view for an upload, so the count comes from the
    // buffer's length.
    if (p->isUpload && p->position == POS_ENTITY && p->ent_position == ENTREAD_USING_CLEN)
        return p->msg.msg.length - p->entity_start_position;
    if (p->position == POS_COMPLETE)
        return p->msg.entity.length;
    if (p->ent_position == ENTREAD_CHUNKY_HEADERS)
        return p->entity_end - p->entity_start_position;
    // Bytes behind the cursor may still be chunk framing, so only those before it count as body.
    if (parser_entity_is_chunked(p))
        return p->scanner.cursor - p->entity_start_position;
    return p->msg.entity.length;
}

// Removes n body bytes from the front once a streaming reader has used them. The caller must not
// pass more than parser_buffered_entity reports, or framing and unread bytes would be cut as well.
void parser_discard_entity(HttpParser *p, size_t n)
{
    if (n == 0)
        return;
    membuffer *raw = &p->msg.msg;
    const size_t start = p->entity_start_position;
    membuffer_delete(raw, start, n);
    if (parser_entity_is_chunked(p)) {
        // The scanner is still at work in a chunked body, so its offset has to follow the cut.
        // entity_end does too, but it is only meaningful after the zero chunk; before that it is
        // held at the start so that it does not wrap.
        p->scanner.cursor -= n;
        p->entity_end = p->entity_end >= start + n ? p->entity_end - n : start;
    }
    p->msg.entity.buf = raw->buf + start;
    p->msg.entity.length = p->msg.entity.length >= n ? p->msg.entity.length - n : 0;
    // parser_parse_entity adds this count back when it compares with content_length.
    p->msg.amount_discarded += n;
}

// Runs steps as long as they return PARSE_OK; any other result ends the loop. The position is kept
// in the parser, so calling again after PARSE_INCOMPLETE goes on with the step that stopped.
parse_status_t parser_parse(HttpParser *parser)
{
    parse_status_t rc = PARSE_OK;
    while (rc == PARSE_OK) {
        switch (parser->position) {
        case POS_REQUEST_LINE:
            rc = parser_parse_requestline(parser);
            break;
        case POS_RESPONSE_LINE:
            rc = parser_parse_responseline(parser);
            break;
        case POS_HEADERS:
            rc = parser_parse_headers(parser);
            break;
        case POS_ENTITY:
            rc = parser->ent_position == ENTREAD_DETERMINE_READ_METHOD ? parser_get_entity_read_method(parser)
                                                                      : parser_parse_entity(parser);
            break;
        case POS_COMPLETE:
            rc = PARSE_SUCCESS;
            break;
        }
    }
    return rc;
}

// Adds the bytes and parses as far as they reach. If the buffer cannot grow, the parse fails with
// status 500.
parse_status_t parser_append(HttpParser *parser, const char *buf, size_t buf_length)
{
    if (membuffer_append(&parser->msg.msg, buf, buf_length) != 0)
        return fail(parser, 500);
    return parser_parse(parser);
}

// Gives the offset of the first match, or -1. The value itself is turned to lower case in place,
// so str must be lower case to be found and the original spelling is lost to later readers.
int raw_find_str(memptr *raw_value, const char *str)
{
    if (!raw_value->buf)
        return -1;
    for (size_t i = 0; i < raw_value->length; ++i)
        raw_value->buf[i] = static_cast<char>(tolower(static_cast<unsigned char>(raw_value->buf[i])));
    const size_t n = strlen(str);
    if (n == 0)
        return 0;
    for (size_t i = 0; i + n <= raw_value->length; ++i) {
        if (memcmp(raw_value->buf + i, str, n) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Every character must be a digit of the base: signs, blanks and commas give -1, as do an empty
// value and one above INT_MAX ("2147483648").
int raw_to_int(memptr *raw_value, int base)
{
    if (!raw_value->buf || raw_value->length == 0)
        return -1;
    long long num = 0;
    for (size_t i = 0; i < raw_value->length; ++i) {
        const int c = tolower(static_cast<unsigned char>(raw_value->buf[i]));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else
            return -1;
        if (digit >= base)
            return -1;
        num = num * base + digit;
        // Checked after each digit, which also keeps num far from overflowing on a long run of
        // digits.
        if (num > INT_MAX)
            return -1;
    }
    return static_cast<int>(num);
}

int64_t raw_to_dobuleLong(const char *str)
{
    return str ? 0 : -1;
}

// Gives 1 for text/xml, for text/html as well, and for application/x-dtcp types that mention xml;
// otherwise 0, also without a content type. Parameters after the type do not matter, since the
// patterns match only the front of the value.
int has_xml_content_type(HttpMessage *msg)
{
    memptr value;
    if (!httpmsg_find_hdr(msg, HDR_CONTENT_TYPE, &value))
        return 0;
    // What every SOAP request carries, without reading a pattern.
    if (value.length >= 8 && equalIgnoringCase(value.buf, "text/xml", 8))
        return 1;
    // Reached by other types and by spellings with blanks around the slash, which the plain
    // comparison above does not accept.
    if (matchstr(value.buf, value.length, "%itext%w/%wxml") == PARSE_OK ||
        matchstr(value.buf, value.length, "%itext%w/%whtml") == PARSE_OK)
        return 1;
    if (matchstr(value.buf, value.length, "%iapplication%w/%wx-dtcp") == PARSE_OK) {
        // Copies the view, not the text: raw_find_str still turns the stored header value to lower
        // case.
        memptr copy = value;
        return raw_find_str(&copy, "xml") >= 0 ? 1 : 0;
    }
    return 0;
}
