// The web server's reading of a request from a peer: the header scan with its Range rules and
// the checks after it, for a file length the input picks; a Range value on its own.

#include "upnp/http/HttpParser.h"
#include "upnp/webserver/WebServer.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    int64_t length = 0;
    memcpy(&length, data, sizeof(length));
    if (data[0] & 1)
        length &= 0xFFFFFF; // mostly small files, now and then any value
    const std::string text(reinterpret_cast<const char *>(data + 8), size - 8);

    HttpParser parser;
    parser_request_init(&parser);
    if (parser_append(&parser, text.data(), text.size()) == PARSE_SUCCESS) {
        ResponsePlan plan = {};
        plan.playSpeed = 2;
        if (web_server_scan_headers(&parser.msg, length, &plan) == 0)
            (void)web_server_check_plan(&plan, parser.msg.method == HTTPMETHOD_SIMPLEGET);
        (void)ValidateContentFeaturesItem(&plan);
    }
    httpmsg_destroy(&parser.msg);

    ResponsePlan plan = {};
    (void)web_server_apply_range(text.c_str(), length, &plan);
    return 0;
}
