// HTTP requests and responses from peers, fed in two pieces at a position the input picks; the
// status-line and header matchers on the same bytes.

#include "upnp/http/HttpParser.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool request = data[0] & 1;
    const auto method = static_cast<http_method_t>((data[0] >> 1) % 11);
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const size_t cut = text.empty() ? 0 : data[1] % (text.size() + 1);

    HttpParser parser;
    if (request)
        parser_request_init(&parser);
    else
        parser_response_init(&parser, method);
    parse_status_t status = parser_append(&parser, text.data(), cut);
    if (status == PARSE_INCOMPLETE || status == PARSE_INCOMPLETE_ENTITY)
        status = parser_append(&parser, text.data() + cut, text.size() - cut);
    if (status == PARSE_SUCCESS && parser.msg.entity.buf) {
        volatile char sink = 0;
        for (size_t i = 0; i < parser.msg.entity.length; ++i)
            sink = sink ^ parser.msg.entity.buf[i];
        (void)has_xml_content_type(&parser.msg);
    }
    httpmsg_destroy(&parser.msg);

    memptr a, b;
    int n = 0;
    size_t x = 0;
    char *pos = nullptr;
    std::string copy = text;
    (void)matchstr(copy.data(), copy.size(), "%s : %R%c", &a, &b);
    (void)matchstr(copy.data(), copy.size(), "%ihttp%w/%w%L%c", &a);
    (void)matchstr(copy.data(), copy.size(), "%d . %d %x%P %q%0", &n, &n, &x, &pos, &a);
    memptr raw{copy.data(), copy.size()};
    (void)raw_to_int(&raw, 16);
    (void)raw_find_str(&raw, "chunked");
    return 0;
}
