// Request URIs and URLs from peers: parsing, unescaping, dot clean-up and resolution.

#include "upnp/net/Uri.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Host names would be looked up on the network: keep only literal addresses after "//".
bool literalHostsOnly(const char *s)
{
    for (const char *p = strstr(s, "//"); p; p = strstr(p + 2, "//")) {
        const char *h = p + 2;
        if (*h == '[')
            continue;
        bool dotDigit = false;
        for (; isalnum(static_cast<unsigned char>(*h)) || *h == '-' || *h == '.'; ++h) {
            if (isalpha(static_cast<unsigned char>(*h)) || *h == '-')
                return false;
            if (*h == '.' && isdigit(static_cast<unsigned char>(h[1])))
                dotDigit = true;
        }
        if (!dotDigit && h != p + 2)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(malloc(size + 1));
    if (!text)
        return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    if (literalHostsOnly(text)) {
        uri_type uri;
        char *copy = strdup(text);
        if (copy) {
            parse_uri_and_unescape(copy, strlen(copy), &uri);
            remove_dots(copy, strlen(copy));
            free(copy);
        }
        if (const char *split = strchr(text, ' ')) {
            char *base = strndup(text, static_cast<size_t>(split - text));
            free(resolve_rel_url(base, split + 1));
            free(base);
        }
    }
    free(text);
    return 0;
}
