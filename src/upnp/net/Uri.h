#pragma once
// URI reader of RFC 2396 (scheme, host and port, path and query, fragment), relative
// resolution, %XX decoding and the dot-segment clean-up the web server relies on.

#include <cstddef>
#include <sys/socket.h>

#define HTTP_SUCCESS 1

// A view into text someone else owns; not NUL-terminated.
typedef struct {
    const char *buff;
    size_t size;
} token;

enum hostType { HOSTNAME, IPv4address };
enum uriType { ABSOLUTE, RELATIVE };
enum pathType { ABS_PATH, REL_PATH, OPAQUE_PART };

typedef struct {
    token text;                         // host and port as written
    // Port in network order. A host name is never resolved here: its family is AF_UNSPEC
    // (only the port is set) and a client resolves the text when it connects.
    struct sockaddr_storage IPaddress;
} hostport_type;

typedef struct {
    enum uriType type;
    token scheme;
    enum pathType path_type;
    token pathquery;
    token fragment;
    hostport_type hostport;
} uri_type;

typedef struct {
    size_t size;
    char *URLs;           // all URLs in one text
    uri_type *parsedURLs; // views into URLs
} URL_list;

int is_mark(char c);
int is_unreserved(char c);
int is_reserved(char c);
int is_escaped(const char *in); // "%XX" with two hexadecimal digits

// Decodes one %XX at index in place; returns 1 when it did.
int replace_escaped(char *in, size_t index, size_t *max);
// Decodes every %XX in place and shortens *size by 2 for each; the bytes after the new
// size are left as they were (the caller terminates when it needs a C text).
int remove_escaped_chars(char *in, size_t *size);
// Collapses "." and ".." segments of the path in place (the query and fragment stay as they are)
// and terminates the text at its new end. 0, UPNP_E_INVALID_URL when ".." climbs above the root,
// UPNP_E_OUTOF_MEMORY.
int remove_dots(char *in, size_t size);

int parse_uric(const char *in, size_t max, token *out); // length of the leading URI characters
int parse_hostport(const char *in, size_t max, hostport_type *out); // characters read, or -108; no look-up
int parse_uri(const char *in, size_t max, uri_type *out);           // HTTP_SUCCESS or -108
// Decodes in place, so the text must be writable.
int parse_uri_and_unescape(char *in, size_t max, uri_type *out);
// The relative URL resolved against the absolute base: a new text (caller frees), or null.
char *resolve_rel_url(const char *base_url, const char *rel_url);

int copy_URL_list(URL_list *in, URL_list *out); // HTTP_SUCCESS or UPNP_E_OUTOF_MEMORY
void free_URL_list(URL_list *list);

// 0 when the view and the text are equal in length and content.
int token_string_casecmp(token *in1, const char *in2);
int token_string_cmp(token *in1, const char *in2);
int token_cmp(token *in1, token *in2);
