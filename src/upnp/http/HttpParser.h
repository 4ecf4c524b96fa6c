#pragma once
// Incremental HTTP/1.1 parser: bytes are appended as they arrive and the parser says after each
// block whether the message is complete. Also the method, header and status tables, and the
// small matching language with which the stack reads lines and header values.

#include "upnp/net/Membuffer.h"
#include "upnp/net/Uri.h"
#include "upnp/threadutil/LinkedList.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef enum {
    HTTPMETHOD_POST = 0,
    HTTPMETHOD_MPOST = 1,
    HTTPMETHOD_SUBSCRIBE = 2,
    HTTPMETHOD_UNSUBSCRIBE = 3,
    HTTPMETHOD_NOTIFY = 4,
    HTTPMETHOD_GET = 5,
    HTTPMETHOD_HEAD = 6,
    HTTPMETHOD_MSEARCH = 7,
    HTTPMETHOD_UNKNOWN = 8,
    SOAPMETHOD_POST = 9,    // any request carrying SOAPACTION
    HTTPMETHOD_SIMPLEGET = 10 // a request line without version
} http_method_t;

// Header ids of the known names; -1 for any other name.
#define HDR_UNKNOWN (-1)
#define HDR_CACHE_CONTROL 1
#define HDR_CALLBACK 2
#define HDR_CONTENT_LENGTH 3
#define HDR_CONTENT_TYPE 4
#define HDR_DATE 5
#define HDR_EXT 6
#define HDR_HOST 7
#define HDR_LOCATION 11
#define HDR_MAN 12
#define HDR_MX 13
#define HDR_NT 14
#define HDR_NTS 15
#define HDR_SERVER 16
#define HDR_SEQ 17
#define HDR_SID 18
#define HDR_SOAPACTION 19
#define HDR_ST 20
#define HDR_TIMEOUT 21
#define HDR_TRANSFER_ENCODING 22
#define HDR_USN 23
#define HDR_USER_AGENT 24
#define HDR_ACCEPT 25
#define HDR_ACCEPT_ENCODING 26
#define HDR_ACCEPT_CHARSET 27
#define HDR_ACCEPT_LANGUAGE 28
#define HDR_ACCEPT_RANGE 29
#define HDR_CONTENT_ENCODING 30
#define HDR_CONTENT_LANGUAGE 31
#define HDR_CONTENT_LOCATION 32
#define HDR_CONTENT_RANGE 33
#define HDR_IF_RANGE 34
#define HDR_RANGE 35
#define HDR_TE 36
#define HDR_EXPECT 37
#define HDR_DLNA_TRANSFERMODE 38
#define HDR_DLNA_CONTENTFEATURES 39
#define HDR_DLNA_TIMESEEKRANGE 40
#define HDR_DLNA_PLAYSPEED 41

typedef enum {
    PARSE_SUCCESS = 0,
    PARSE_INCOMPLETE = 1,
    PARSE_INCOMPLETE_ENTITY = 2, // the body ends when the connection closes
    PARSE_FAILURE = 3,
    PARSE_OK = 4,
    PARSE_NO_MATCH = 5,
    PARSE_CONTINUE_1 = 6
} parse_status_t;

typedef enum {
    POS_REQUEST_LINE = 0,
    POS_RESPONSE_LINE = 1,
    POS_HEADERS = 2,
    POS_ENTITY = 3,
    POS_COMPLETE = 4
} parser_pos_t;

#define ENTREAD_DETERMINE_READ_METHOD 1
#define ENTREAD_USING_CLEN 2
#define ENTREAD_USING_CHUNKED 3
#define ENTREAD_UNTIL_CLOSE 4
#define ENTREAD_CHUNKY_BODY 5
#define ENTREAD_CHUNKY_HEADERS 6

// Lives in its message's header store with its list node and texts: read it, never resize or
// free its buffers (the parser joins repeated values itself; httpmsg_destroy releases them).
typedef struct {
    memptr name;     // points into name_buf
    int name_id;     // HDR_* or HDR_UNKNOWN
    membuffer value; // an empty value is one NUL byte
    membuffer name_buf;
} HttpHeader;

struct HeaderChunk;

typedef struct {
    int initialized;
    http_method_t method;
    uri_type uri; // views into urlbuf
    http_method_t request_method;
    int status_code;
    membuffer status_msg;
    size_t amount_discarded; // body bytes already taken by the reader
    int is_request;
    int major_version;
    int minor_version;
    LinkedList headers; // of HttpHeader, nodes in header_store: only the parser adds or removes
    memptr entity;      // the body inside msg
    membuffer msg;      // every byte received
    char *urlbuf;
    struct HeaderChunk *header_store; // the headers, their nodes and texts, newest chunk first
    uint64_t header_ids;              // bit n set once a header of known id n is stored
} HttpMessage;

typedef struct {
    membuffer *msg;
    size_t cursor;
    int entire_msg_loaded;
} scanner_t;

typedef struct {
    HttpMessage msg;
    int http_error_code; // status to answer with when parsing fails
    int valid_ssdp_notify_hack;
    parser_pos_t position;
    int ent_position;
    unsigned int content_length;
    size_t chunk_size;
    size_t entity_start_position;
    scanner_t scanner;
    int isUpload;            // the web server streams this body itself
    uint64_t uploadWritten;  // body bytes it already wrote out
    int64_t contentLength64; // 0, or -1 after an empty length value
    size_t entity_end;       // chunked: where the body ends once the last chunk was read
} HttpParser;

void parser_request_init(HttpParser *parser);
void parser_response_init(HttpParser *parser, http_method_t request_method);
parse_status_t parser_append(HttpParser *parser, const char *buf, size_t buf_length);
parse_status_t parser_parse(HttpParser *parser);
parse_status_t parser_parse_requestline(HttpParser *parser);
parse_status_t parser_parse_responseline(HttpParser *parser);
parse_status_t parser_parse_headers(HttpParser *parser);
parse_status_t parser_get_entity_read_method(HttpParser *parser);
parse_status_t parser_parse_entity(HttpParser *parser);
// True while the body is read in chunks.
bool parser_entity_is_chunked(const HttpParser *parser);
// Decoded body bytes buffered from the entity start on (for an upload, everything that came
// after the headers: the web server cuts it to the announced length).
size_t parser_buffered_entity(const HttpParser *parser);
// Drops n body bytes taken out by a streaming reader or writer from the front of the body,
// keeping the parser's offsets right.
void parser_discard_entity(HttpParser *parser, size_t n);

void httpmsg_init(HttpMessage *msg);
void httpmsg_destroy(HttpMessage *msg);
// The header with that id, its value view in *value when given; null when absent.
HttpHeader *httpmsg_find_hdr(HttpMessage *msg, int header_name_id, memptr *value);
HttpHeader *httpmsg_find_hdr_str(HttpMessage *msg, const char *header_name);
int httpmsg_compare(void *param1, void *param2);

const char *method_to_str(http_method_t method);
// The id of a header name (counted text, any case), or HDR_UNKNOWN.
int httpheader_str2int(const char *name, size_t len);

// Off, every request line and header line goes through the generic matcher: tests and the fuzz
// target compare the quick readings of the usual lines with it.
void parser_set_quick_lines(bool on);

parse_status_t matchstr(char *str, size_t slen, const char *fmt, ...);
parse_status_t match(scanner_t *scanner, const char *fmt, ...);

// Lower-cases the value in place; the position of text in it, or -1.
int raw_find_str(memptr *raw_value, const char *str);
// The whole value as a non-negative number in base; -1 for empty, partial, negative, too large.
int raw_to_int(memptr *raw_value, int base);
int64_t raw_to_dobuleLong(const char *str);
int has_xml_content_type(HttpMessage *msg);

const char *http_get_code_text(int statusCode);
