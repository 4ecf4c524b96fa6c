// Request URIs and URLs from peers: parsing, unescaping, dot clean-up and resolution.

#include "upnp/net/Uri.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Runs the input, as a C string, through parsing with unescaping and dot removal on a copy, then
// through relative URL resolution.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(malloc(size + 1));
    if (!text)
        return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    uri_type uri;
    if (char *copy = strdup(text)) {
        parse_uri_and_unescape(copy, strlen(copy), &uri);
        remove_dots(copy, strlen(copy));
        free(copy);
    }
    if (const char *split = strchr(text, ' ')) {
        char *base = strndup(text, static_cast<size_t>(split - text));
        free(resolve_rel_url(base, split + 1));
        free(base);
    }
    free(text);
    return 0;
}
