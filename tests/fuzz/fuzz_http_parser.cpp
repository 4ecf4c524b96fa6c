// HTTP requests and responses from peers, fed in two pieces at a position the input picks, once
// with the quick readings of the usual lines and once through the generic matcher alone: both
// must wait, fail and read alike. Then the status-line and header matchers on the same bytes.

#include "upnp/http/HttpParser.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Everything a user of the parser can see after a piece, as text.
void describe(HttpParser &p, parse_status_t status, std::string &out)
{
    HttpMessage &m = p.msg;
    out += std::to_string(status) + " " + std::to_string(p.position) + " " + std::to_string(p.scanner.cursor) + " " +
           std::to_string(p.http_error_code) + " " + std::to_string(m.method) + " " +
           std::to_string(m.major_version) + "." + std::to_string(m.minor_version) + " " +
           std::to_string(m.status_code) + " " + std::to_string(p.ent_position) + " " +
           std::to_string(p.content_length) + "\n";
    if (m.urlbuf)
        out += std::string(m.urlbuf) + "|" + std::string(m.uri.pathquery.buff, m.uri.pathquery.size) + "\n";
    for (ListNode *n = ListHead(&m.headers); n; n = ListNext(&m.headers, n)) {
        auto *h = static_cast<HttpHeader *>(n->item);
        out += std::to_string(h->name_id) + " " + std::string(h->name.buf, h->name.length) + ": " +
               std::string(h->value.buf, h->value.length) + "\n";
    }
    if (status == PARSE_SUCCESS && m.entity.buf)
        out += std::string(m.entity.buf, m.entity.length) + "\n";
}

std::string parse(const std::string &text, size_t cut, bool request, http_method_t method, bool quick)
{
    parser_set_quick_lines(quick);
    HttpParser parser;
    request ? parser_request_init(&parser) : parser_response_init(&parser, method);
    std::string seen;
    parse_status_t status = parser_append(&parser, text.data(), cut);
    describe(parser, status, seen);
    if (status == PARSE_INCOMPLETE || status == PARSE_INCOMPLETE_ENTITY) {
        status = parser_append(&parser, text.data() + cut, text.size() - cut);
        describe(parser, status, seen);
    }
    if (status == PARSE_SUCCESS && parser.msg.entity.buf)
        seen += std::to_string(has_xml_content_type(&parser.msg));
    httpmsg_destroy(&parser.msg);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool request = data[0] & 1;
    const auto method = static_cast<http_method_t>((data[0] >> 1) % 11);
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const size_t cut = text.empty() ? 0 : data[1] % (text.size() + 1);

    if (parse(text, cut, request, method, true) != parse(text, cut, request, method, false))
        abort();
    parser_set_quick_lines(true);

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
