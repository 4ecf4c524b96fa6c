/*
 * Turns bytes from a connection into one HTTPHeader_t at a time. ParseHTTPRequest resumes from the
 * state kept in the record, so a request may arrive in pieces: the caller drops the consumed bytes
 * and passes the rest again with new data behind it. ParseHeader reads the request line and fields
 * token by token and, at the blank line, gives what is left of the buffer to ParseBody, which
 * collects a bounded body. The record must start zeroed, owns the texts it collects, and goes
 * through ClearHTTPHeader before it can take another request. The remaining functions map result
 * codes to status texts and send the fixed answers.
 */
#include "remote/discovery/UpnpHttpParser.h"

#include "remote/discovery/UpnpSocket.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace qm::discovery {

namespace {

// Longest token without its colon; the token buffers add two bytes, for the colon and the NUL.
constexpr int32_t kTokenMax = 1024;
// Limit for what follows the method on the request line, checked before the line is copied.
constexpr int32_t kRequestLineMax = 1279;
// Buffer size for a field value, so 1024 characters plus the NUL.
constexpr int32_t kFieldMax = 1025;

// Each id except T_UNKNOWN is also the index of its entry in HTTPToken. ParseHeader relies on that
// when it takes a BATCH header's name from the table, so ids and entries must be added or moved
// together.
enum TokenId : int32_t {
    T_GET = 0, T_POST = 1, T_HEAD = 2, T_NOTIFY = 3, T_SUBSCRIBE = 4, T_UNSUBSCRIBE = 5, T_MPOST = 6,
    T_CONNECTION = 7, T_HOST = 8, T_CONTENT_LENGTH = 9, T_CONTENT_TYPE = 10, T_EMPTY = 11, T_SOAPACTION = 12,
    T_RANGE = 13, T_GETCONTENTFEATURES = 14, T_EXPECT = 15, T_TIMESEEK = 16, T_PLAYSPEED = 17,
    T_TRANSFER_ENCODING = 18, T_TRAILER = 19, T_NT = 20, T_SID = 21, T_NTS = 22, T_SEQ = 23, T_CALLBACK = 24,
    T_TIMEOUT = 25, T_TRANSFERMODE = 26, T_CONTENTFEATURES = 27, T_CONTENT_RANGE = 28, T_USER_AGENT = 29,
    T_BATCH_MODE = 30, T_BATCH_COMMAND = 31, T_BATCH_DELAY = 32, T_UNKNOWN = 33,
};

struct HttpToken {
    const char *text;
    int32_t id;
};
// Field names carry their colon, methods do not; lookup uses that to choose how to compare. The
// "\r\n" entry is the token GetToken produces for a blank line.
const HttpToken HTTPToken[] = {
    {"GET", T_GET}, {"POST", T_POST}, {"HEAD", T_HEAD}, {"NOTIFY", T_NOTIFY}, {"SUBSCRIBE", T_SUBSCRIBE},
    {"UNSUBSCRIBE", T_UNSUBSCRIBE}, {"M-POST", T_MPOST}, {"connection:", T_CONNECTION}, {"host:", T_HOST},
    {"content-length:", T_CONTENT_LENGTH}, {"content-type:", T_CONTENT_TYPE}, {"\r\n", T_EMPTY},
    {"soapaction:", T_SOAPACTION}, {"range:", T_RANGE}, {"getcontentFeatures.dlna.org:", T_GETCONTENTFEATURES},
    {"expect:", T_EXPECT}, {"TimeSeekRange.dlna.org:", T_TIMESEEK}, {"PlaySpeed.dlna.org:", T_PLAYSPEED},
    {"Transfer-Encoding:", T_TRANSFER_ENCODING}, {"Trailer:", T_TRAILER}, {"NT:", T_NT}, {"SID:", T_SID},
    {"NTS:", T_NTS}, {"SEQ:", T_SEQ}, {"CALLBACK:", T_CALLBACK}, {"TIMEOUT:", T_TIMEOUT},
    {"transferMode.dlna.org:", T_TRANSFERMODE}, {"contentFeatures.dlna.org:", T_CONTENTFEATURES},
    {"content-range:", T_CONTENT_RANGE}, {"USER-AGENT:", T_USER_AGENT}, {"BATCH-MODE:", T_BATCH_MODE},
    {"BATCH-COMMAND:", T_BATCH_COMMAND}, {"BATCH-DELAY:", T_BATCH_DELAY},
};

// Indexed by code minus HTTP_OK, one entry for each code from HTTP_OK to
// HTTP_VERSION_NOT_SUPPORTED. "400 Bad Request" stands twice because two codes share it; for
// example HTTP_NOT_FOUND is 10, and entry 5 is "404 Not Found".
const char *const kStatus[] = {
    "200 OK", "400 Bad Request", "400 Bad Request", "401 Unauthorized", "403 Forbidden", "404 Not Found",
    "405 Method Not Allowed", "406 Not Acceptable", "412 Precondition Failed", "413 Request Entity Too Large",
    "414 Request-URI Too Long", "416 Request Range Not Satisfiable", "417 Expectation Failed",
    "500 Internal Server Error", "501 Not Implemented", "503 Service Unavailable", "505 HTTP Version not supported",
};

// CR and LF are left out, so skipping blanks never runs over a line end.
bool isHttpSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Index of the CR of the first complete CRLF at or after `from`, or -1. A CR in the last byte does
// not count yet, because its LF may still be on the way.
int32_t findCRLF(const char *b, int32_t len, int32_t from)
{
    for (int32_t i = from; i + 1 < len; ++i)
        if (b[i] == '\r' && b[i + 1] == '\n')
            return i;
    return -1;
}

// Field names match in any case, methods only exactly, so "notify" yields T_UNKNOWN.
int32_t lookup(const char *tok)
{
    const size_t n = std::strlen(tok);
    const bool name = n > 0 && tok[n - 1] == ':';
    for (const HttpToken &t : HTTPToken) {
        if (name ? strcasecmp(t.text, tok) == 0 : std::strcmp(t.text, tok) == 0)
            return t.id;
    }
    // A prefixed name also counts, such as "01-SOAPACTION:", the form the HTTP extension framework
    // uses with M-POST.
    constexpr size_t kSoap = sizeof("soapaction:") - 1;
    if (name && n > kSoap && strcasecmp(tok + n - kSoap, "soapaction:") == 0)
        return T_SOAPACTION;
    return T_UNKNOWN;
}

// One token from *pos: 1, HTTP_PARSE_MORE, or HTTP_BAD_REQUEST.
int32_t GetToken(char *b, int32_t len, int32_t *pos, char *tok)
{
    int32_t eol = findCRLF(b, len, *pos);
    if (eol < 0)
        return HTTP_PARSE_MORE;
    int32_t p = *pos;
    while (p < eol && isHttpSpace(b[p]))
        ++p;
    // A blank line is reported at once, before the continuation check below. That check needs a
    // byte after the CRLF, and a request without a body might never send one.
    if (p == eol) {
        std::strcpy(tok, "\r\n");
        *pos = eol + 2;
        return 1;
    }
    for (;;) {
        if (eol + 2 >= len)
            return HTTP_PARSE_MORE; // whether a continuation line follows is not known yet
        if (b[eol + 2] != ' ' && b[eol + 2] != '\t')
            break;
        // Unfolds in place: the CRLF becomes two spaces and the search goes on to the next line
        // end. The change stays in the buffer, so if more data is needed, the next attempt finds
        // the lines already joined.
        b[eol] = ' ';
        b[eol + 1] = ' ';
        eol = findCRLF(b, len, eol + 2);
        if (eol < 0)
            return HTTP_PARSE_MORE;
    }
    int32_t n = 0;
    while (p < eol && !isHttpSpace(b[p]) && b[p] != ':') {
        if (n >= kTokenMax)
            return HTTP_BAD_REQUEST;
        tok[n++] = b[p++];
    }
    // Blanks before the colon are accepted, so "Host : x" gives the token "Host:". A token that no
    // colon follows is returned bare, which is how a method is told from a field name.
    while (p < eol && (b[p] == ' ' || b[p] == '\t'))
        ++p;
    if (p < eol && b[p] == ':') {
        tok[n++] = ':';
        ++p;
    }
    tok[n] = '\0';
    *pos = p;
    return 1;
}

// The rest of the line, trimmed, into `out` of `cap` bytes.
int32_t GetFieldValue(const char *b, int32_t len, int32_t *pos, char *out, int32_t cap)
{
    const int32_t eol = findCRLF(b, len, *pos);
    if (eol < 0)
        return HTTP_PARSE_MORE;
    int32_t p = *pos;
    while (p < eol && isHttpSpace(b[p]))
        ++p;
    int32_t n = eol - p;
    // Measured before the trailing blanks are cut, so these count against the limit too.
    if (n > cap - 1)
        return HTTP_BAD_REQUEST;
    std::memcpy(out, b + p, size_t(n));
    while (n > 0 && (isHttpSpace(out[n - 1])))
        --n;
    out[n] = '\0';
    *pos = eol + 2;
    return 1;
}

// Copies first and frees afterwards, so a failed allocation leaves the old value in place. A
// repeated header replaces the earlier value without leaking it.
int32_t DuplicateFieldValue(char **field, const char *value)
{
    char *copy = strdup(value);
    if (!copy)
        return HTTP_SERVICE_UNAVAILABLE;
    std::free(*field);
    *field = copy;
    return 1;
}

// Passes over the rest of a line whose value is not kept, both for header fields and for trailer
// fields.
int32_t SkipInvaildHeader(const char *b, int32_t len, int32_t *pos)
{
    const int32_t eol = findCRLF(b, len, *pos);
    if (eol < 0)
        return HTTP_PARSE_MORE;
    *pos = eol + 2;
    return 1;
}

// Appends body bytes and keeps sBody NUL-terminated after each call. The body may reach 20479
// bytes, which with the NUL fills DLNA_MAX_REQUEST_RECV_SIZE exactly.
int32_t StoreHTTPBodyToMemory(HTTPHeader_t *rec, const char *data, int64_t n)
{
    if (rec->bodyLength + n >= DLNA_MAX_REQUEST_RECV_SIZE)
        return HTTP_ENTITY_TOO_LARGE;
    if (!rec->sBody) {
        // Bounded by what can be kept, whatever length the peer announced.
        int64_t size = DLNA_MAX_REQUEST_RECV_SIZE;
        // A Content-Length of 100 allocates 110 bytes; without one, as is usual for chunked
        // bodies, the full limit is taken at once.
        if (rec->contentLength > 0 && rec->contentLength + 10 < size)
            size = rec->contentLength + 10;
        rec->sBody = static_cast<char *>(std::malloc(size_t(size)));
        if (!rec->sBody)
            return HTTP_SERVICE_UNAVAILABLE;
        rec->nAlloc = size;
        rec->sBody[0] = '\0';
    }
    // Reached when a chunked body outgrows the length that was also announced. It grows straight
    // to the limit, so this happens at most once per body.
    if (rec->bodyLength + n + 1 > rec->nAlloc) {
        char *grown = static_cast<char *>(std::realloc(rec->sBody, DLNA_MAX_REQUEST_RECV_SIZE));
        // On failure the old block still belongs to the record, and ClearHTTPHeader frees it.
        if (!grown)
            return HTTP_SERVICE_UNAVAILABLE;
        rec->sBody = grown;
        rec->nAlloc = DLNA_MAX_REQUEST_RECV_SIZE;
    }
    std::memcpy(rec->sBody + rec->bodyLength, data, size_t(n));
    rec->bodyLength += n;
    rec->sBody[rec->bodyLength] = '\0';
    return 1;
}

// Called with *pos just behind the method token, so the line holds only the URI and the version.
// For " /evt HTTP/1.1" it stores "/evt" and version 11. Anything after the version is ignored.
int32_t ReadRequestLine(HTTPHeader_t *rec, const char *b, int32_t len, int32_t *pos)
{
    if (rec->method != 0)
        return HTTP_BAD_REQUEST;
    const int32_t eol = findCRLF(b, len, *pos);
    if (eol < 0)
        return HTTP_PARSE_MORE;
    if (eol - *pos > kRequestLineMax)
        return HTTP_BAD_REQUEST;
    const std::string line(b + *pos, b + eol);
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos)
        return HTTP_BAD_REQUEST;
    size_t e = line.find_first_of(" \t", a);
    if (e == std::string::npos)
        return HTTP_BAD_REQUEST;
    std::string uri = line.substr(a, e - a);
    const size_t v = line.find_first_not_of(" \t", e);
    if (v == std::string::npos)
        return HTTP_BAD_REQUEST;
    const size_t ve = line.find_first_of(" \t", v);
    const std::string version = line.substr(v, ve == std::string::npos ? std::string::npos : ve - v);
    if (strncasecmp(uri.c_str(), "http://", 7) == 0) {
        const size_t slash = uri.find('/', 7);
        uri = slash == std::string::npos ? "/" : uri.substr(slash);
    }
    // With exactly seven characters, version[7] is the string's terminating NUL, which is no
    // digit, so "HTTP/1." is refused here.
    if (version.size() < 7 || version.compare(0, 5, "HTTP/") != 0 || !std::isdigit(uint8_t(version[5])) ||
        !std::isdigit(uint8_t(version[7])))
        return HTTP_BAD_REQUEST;
    if (DuplicateFieldValue(&rec->uri, uri.c_str()) != 1)
        return HTTP_SERVICE_UNAVAILABLE;
    rec->version = uint8_t((version[5] - '0') * 10 + (version[7] - '0'));
    // Doubles as the mark that the request line has been read: ParseHeader accepts fields only
    // once it is set.
    rec->method = HTTP_METHOD_NOTIFY;
    *pos = eol + 2;
    return 1;
}

// Decimal digits throughout, non-empty: 1; else HTTP_BAD_REQUEST; beyond 64 bits HTTP_ENTITY_TOO_LARGE.
int32_t parseNumber(const char *text, int base, int64_t *out)
{
    if (!*text)
        return HTTP_BAD_REQUEST;
    // strtoll alone would accept a sign, leading blanks or a "0x" prefix; this check refuses them
    // all.
    for (const char *p = text; *p; ++p)
        if (base == 10 ? !std::isdigit(uint8_t(*p)) : !std::isxdigit(uint8_t(*p)))
            return HTTP_BAD_REQUEST;
    errno = 0;
    const long long v = std::strtoll(text, nullptr, base);
    if (errno == ERANGE || v == LLONG_MAX)
        return HTTP_ENTITY_TOO_LARGE;
    *out = v;
    return 1;
}

// Works through the body from rec->state. In the chunked states *consumed moves forward only after
// a finished step, so on HTTP_PARSE_MORE the caller keeps exactly the bytes still needed.
int32_t ParseBody(HTTPHeader_t *rec, char *b, int32_t *consumed, int32_t len)
{
    *consumed = 0;
    if (rec->state == HTTP_STATE_BODY) {
        // Takes no more than the body still lacks, so bytes of a following request stay
        // unconsumed.
        int64_t n = rec->contentLength - rec->bodyLength;
        if (n > len)
            n = len;
        if (n > 0) {
            const int32_t r = StoreHTTPBodyToMemory(rec, b, n);
            if (r != 1)
                return r;
        }
        *consumed = int32_t(n);
        return rec->bodyLength >= rec->contentLength ? HTTP_PARSE_COMPLETE : HTTP_PARSE_STORED;
    }
    int32_t pos = 0;
    for (;;) {
        *consumed = pos;
        switch (rec->state) {
        case HTTP_STATE_CHUNK_SIZE: {
            const int32_t eol = findCRLF(b, len, pos);
            // A size line that is still incomplete after 1023 bytes is refused, so a peer cannot
            // make the buffer grow without end.
            if (eol < 0)
                return eol - pos > 1023 || len - pos > 1023 ? HTTP_BAD_REQUEST : HTTP_PARSE_MORE;
            if (eol - pos > 1023)
                return HTTP_BAD_REQUEST;
            const std::string line(b + pos, b + eol);
            int64_t size = 0;
            // The whole line must be hexadecimal digits: "1a" gives 26, while an empty line or a
            // chunk extension such as "1a;x" is a bad request.
            const int32_t r = parseNumber(line.c_str(), 16, &size);
            if (r != 1)
                return r;
            pos = eol + 2;
            if (size > 0) {
                rec->chunkRemaining = size;
                // Without a Trailer header, the zero-size line ends the request. The blank line
                // behind it is not consumed; ParseHeader skips blank lines ahead of a request
                // line.
                rec->state = HTTP_STATE_CHUNK_DATA;
            } else if (!rec->trailer) {
                *consumed = pos;
                return HTTP_PARSE_COMPLETE;
            } else {
                rec->state = HTTP_STATE_TRAILER;
            }
            break;
        }
        case HTTP_STATE_CHUNK_DATA: {
            const int32_t avail = len - pos;
            if (avail == 0)
                return HTTP_PARSE_MORE;
            // A chunk may span several reads. chunkRemaining carries the rest over, and the state
            // changes only when it reaches zero.
            const int64_t n = rec->chunkRemaining < avail ? rec->chunkRemaining : avail;
            const int32_t r = StoreHTTPBodyToMemory(rec, b + pos, n);
            if (r != 1)
                return r;
            rec->chunkRemaining -= n;
            pos += int32_t(n);
            if (rec->chunkRemaining == 0)
                rec->state = HTTP_STATE_CHUNK_END;
            break;
        }
        case HTTP_STATE_CHUNK_END:
            if (len - pos < 2)
                return HTTP_PARSE_MORE;
            if (b[pos] != '\r' || b[pos + 1] != '\n')
                return HTTP_BAD_REQUEST;
            pos += 2;
            rec->state = HTTP_STATE_CHUNK_SIZE;
            break;
        case HTTP_STATE_TRAILER: {
            char tok[kTokenMax + 2];
            int32_t p = pos;
            if (GetToken(b, len, &p, tok) != 1)
                return HTTP_PARSE_COMPLETE;
            if (std::strcmp(tok, "\r\n") == 0) {
                *consumed = p;
                return HTTP_PARSE_COMPLETE;
            }
            const size_t n = std::strlen(tok);
            // Only fields named in the Trailer header are skipped as trailers. A line that is none
            // of them ends the request and stays in the buffer.
            if (n == 0 || tok[n - 1] != ':' || !strcasestr(rec->trailer, std::string(tok, n - 1).c_str()) ||
                SkipInvaildHeader(b, len, &p) != 1)
                return HTTP_PARSE_COMPLETE;
            pos = p;
            break;
        }
        default:
            return HTTP_INTERNAL_ERROR;
        }
    }
}

// Each round handles one line. *consumed is set at the start of the round, so when data runs out
// the unfinished line is kept whole and read again by the next call.
int32_t ParseHeader(HTTPHeader_t *rec, char *b, int32_t *consumed, int32_t len)
{
    int32_t pos = *consumed = 0;
    char tok[kTokenMax + 2];
    char value[kFieldMax];
    for (;;) {
        *consumed = pos;
        int32_t r = GetToken(b, len, &pos, tok);
        if (r != 1)
            return r;
        const int32_t id = lookup(tok);
        const size_t n = std::strlen(tok);
        const bool isName = n > 0 && tok[n - 1] == ':';
        if (id == T_EMPTY) {
            // Blank lines before the request line are skipped rather than taken as the end of the
            // header.
            if (rec->method == 0)
                continue;
            // The state is stored before the body is parsed, so a later call goes straight to
            // ParseBody. Chunked coding takes precedence over a Content-Length.
            rec->state = rec->chunked ? HTTP_STATE_CHUNK_SIZE : HTTP_STATE_BODY;
            *consumed = pos;
            if (rec->contentLength > 0 || rec->chunked) {
                int32_t used = 0;
                r = ParseBody(rec, b + pos, &used, len - pos);
                *consumed += used;
                return r;
            }
            if (rec->version < 10)
                return HTTP_VERSION_NOT_SUPPORTED;
            if (!rec->uri)
                return HTTP_BAD_REQUEST;
            return HTTP_PARSE_COMPLETE;
        }
        // The request line must come first, and after it each line needs a field name. A second
        // request line therefore fails here.
        if (rec->method == 0 && isName)
            return HTTP_BAD_REQUEST;
        if (rec->method != 0 && !isName)
            return HTTP_BAD_REQUEST;
        switch (id) {
        case T_NOTIFY:
            r = ReadRequestLine(rec, b, len, &pos);
            break;
        case T_CONNECTION:
            if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1) {
                if (strcasecmp(value, "keep-alive") == 0)
                    rec->connection = HTTP_CONNECTION_KEEP_ALIVE;
                else if (strcasecmp(value, "close") == 0)
                    rec->connection = HTTP_CONNECTION_CLOSE;
            }
            break;
        case T_CONTENT_LENGTH:
            if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1)
                r = parseNumber(value, 10, &rec->contentLength);
            break;
        case T_EXPECT:
            if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1) {
                // The request line has already set the version, so the 1.1 requirement can be
                // tested here. The parser only sets the flag and sends nothing itself.
                if (strcasecmp(value, "100-continue") != 0 || rec->version < 11)
                    r = HTTP_EXPECTATION_FAILED;
                else
                    rec->expectContinue = 1;
            }
            break;
        case T_TRANSFER_ENCODING:
            if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1) {
                if (strncasecmp(value, "chunked", 7) != 0)
                    r = HTTP_NOT_IMPLEMENTED;
                else
                    rec->chunked = 1;
            }
            break;
        case T_HOST:
        case T_CONTENT_TYPE:
        case T_TRAILER:
        case T_NT:
        case T_SID:
        case T_NTS:
        case T_SEQ: {
            char **field = id == T_HOST           ? &rec->host
                           : id == T_CONTENT_TYPE ? &rec->contentType
                           : id == T_TRAILER      ? &rec->trailer
                           : id == T_NT           ? &rec->nt
                           : id == T_SID          ? &rec->sid
                           : id == T_NTS          ? &rec->nts
                                                  : &rec->seq;
            if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1)
                r = DuplicateFieldValue(field, value);
            break;
        }
        case T_BATCH_MODE:
        case T_BATCH_COMMAND:
        case T_BATCH_DELAY:
            if (rec->auxCount >= HTTP_MAX_AUX_HEADERS) {
                r = HTTP_INTERNAL_ERROR;
            } else if ((r = GetFieldValue(b, len, &pos, value, kFieldMax)) == 1) {
                HTTPAuxHeader_t &aux = rec->aux[rec->auxCount];
                aux.name = HTTPToken[id].text;
                // Cleared first because DuplicateFieldValue frees the old pointer.
                aux.value = nullptr;
                // Counted only once the value is stored, so ClearHTTPHeader frees just the filled
                // entries.
                if ((r = DuplicateFieldValue(&aux.value, value)) == 1)
                    ++rec->auxCount;
            }
            break;
        default:
            // Before the request line this is a method other than NOTIFY, answered with 501; after
            // it, a field that is not kept.
            r = rec->method == 0 ? HTTP_NOT_IMPLEMENTED : SkipInvaildHeader(b, len, &pos);
            break;
        }
        if (r != 1)
            return r;
    }
}

} // namespace

// The zeroed record is back in HTTP_STATE_HEADER with null pointers, ready for the next request;
// clearing twice does no harm. Names in aux point into the keyword table and are not freed.
void ClearHTTPHeader(HTTPHeader_t *rec)
{
    if (!rec)
        return;
    for (char *p : {rec->trailer, rec->uri, rec->host, rec->contentType, rec->sBody, rec->sWholePacket, rec->nt,
                    rec->sid, rec->nts, rec->seq})
        std::free(p);
    for (int32_t i = 0; i < rec->auxCount; ++i)
        std::free(rec->aux[i].value);
    std::memset(rec, 0, sizeof *rec);
}

// Chooses the phase by the state the last call left behind. The arguments are checked first, and
// on that error *consumed is not written.
int32_t ParseHTTPRequest(HTTPHeader_t *rec, char *buffer, int32_t *consumed, int32_t length)
{
    if (!rec || !buffer || !consumed || length < 0)
        return HTTP_INTERNAL_ERROR;
    if (rec->state == HTTP_STATE_HEADER)
        return ParseHeader(rec, buffer, consumed, length);
    return ParseBody(rec, buffer, consumed, length);
}

const char *HttpErrorStr(int32_t code)
{
    if (code < HTTP_OK || code > HTTP_VERSION_NOT_SUPPORTED)
        return "500 Internal Server Error";
    return kStatus[code - HTTP_OK];
}

// Announces that the connection closes and that no body follows. A send that takes only part of
// the text counts as failed.
int32_t wsSendHTTPErrorResponse(int fd, int32_t code)
{
    const std::string text = std::string("HTTP/1.1 ") + HttpErrorStr(code) +
                             "\r\nConnection: close\r\nContent-Length: 0\r\nServer: " + WS_SERVER_NAME + "\r\n\r\n";
    return SEND(fd, text.data(), text.size(), 0) == ssize_t(text.size()) ? 1 : -1;
}

// An interim answer without any fields; the blank line ends it, and the final answer is still to
// come.
int32_t SendContinuation(int fd)
{
    static const char kText[] = "HTTP/1.1 100 Continue\r\n\r\n";
    return SEND(fd, kText, sizeof kText - 1, 0) == ssize_t(sizeof kText - 1) ? 1 : -1;
}

} // namespace qm::discovery
