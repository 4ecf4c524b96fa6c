#include "upnp/soap/Soap.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/util/PeerXml.h"
#include "upnp/util/PlainXmlReader.h"
#include "upnp/util/UpnpTools.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>


const char ContentTypeHeader[] = "CONTENT-TYPE: text/xml; charset=\"utf-8\"\r\n";

namespace {

#define SOAP_START_TAG                                                                                           \
    "<s:Envelope xmlns:s=\"" SOAP_ENVELOPE_NS "\" s:encodingStyle=\"" SOAP_ENCODING_NS "\">"

const char kResponseStart[] = SOAP_START_TAG "<s:Body>\n";
const char kResponseEnd[] = "</s:Body> </s:Envelope>";
const char kQueryAnswerStart[] = SOAP_START_TAG "\n<s:Body>\n<u:QueryStateVariableResponse xmlns:u=\"" SOAP_CONTROL_NS
                           "\">\n<return>";
const char kQueryAnswerEnd[] = "</return>\n</u:QueryStateVariableResponse>\n</s:Body>\n</s:Envelope>\n";
const char kFaultStart[] = SOAP_START_TAG "\n<s:Body>\n<s:Fault>\n<faultcode>s:Client</faultcode>\n"
                           "<faultstring>UPnPError</faultstring>\n<detail>\n<UPnPError xmlns=\"" SOAP_CONTROL_NS
                           "\">\n<errorCode>";
const char kFaultMiddle[] = "</errorCode>\n<errorDescription>";
const char kFaultEnd[] = "</errorDescription>\n</UPnPError>\n</detail>\n</s:Fault>\n</s:Body>\n</s:Envelope>\n";

static_assert(sizeof(kResponseStart) - 1 == 133 && sizeof(kResponseEnd) - 1 == 23);
static_assert(sizeof(kQueryAnswerStart) - 1 == 216 && sizeof(kQueryAnswerEnd) - 1 == 66);
static_assert(sizeof(kFaultStart) - 1 == 286 && sizeof(kFaultMiddle) - 1 == 31 && sizeof(kFaultEnd) - 1 == 78);

const char kInvalidAction[] = "Invalid Action";

// From the envelope to the action: the Body first in it, the action first in the Body.
const XmlPathStep kToAction[] = {{SOAP_ENVELOPE_NS, "Envelope"}, {SOAP_ENVELOPE_NS, "Body"}, {nullptr, nullptr}};
const char kInvalidVar[] = "Invalid Var";

constexpr auto kTokenChars = [] {
    std::array<bool, 256> token{};
    for (int c = 33; c < 127; ++c)
        token[static_cast<size_t>(c)] = std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
    return token;
}();

bool isTokenChar(unsigned char c)
{
    return kTokenChars[c];
}

// The response or fault head with the given status and Content-Length, by the formatter.
int makeHead(membuffer *buf, int major, int minor, int status, long long contentLength)
{
    char *block = UpnpCustomHTTPHeadersCopy();
    membuffer_init(buf);
    buf->size_inc = 512; // a head's worth: its pieces do not grow the buffer one by one
    const int rc = http_MakeMessage(buf, major, minor, "RNsDsSAXcc", status, contentLength, ContentTypeHeader,
                                    "EXT:\r\n", block, "tarnivel");
    free(block);
    return rc;
}

// An answer's head: written in place, or by the formatter when it does not fit there.
class AnswerHead {
public:
    AnswerHead() = default;
    AnswerHead(const AnswerHead &) = delete;
    AnswerHead &operator=(const AnswerHead &) = delete;
    ~AnswerHead()
    {
        if (formatted_)
            membuffer_destroy(&buf_);
    }
    // false: no head (memory ran out, as the formatter says)
    bool make(HttpMessage *request, int status, long long contentLength)
    {
        int major = 1, minor = 1;
        http_CalcResponseVersion(request->major_version, request->minor_version, &major, &minor);
        length_ = soap_write_head(small_, sizeof(small_), major, minor, status, contentLength);
        if (length_ > 0)
            return true;
        if (makeHead(&buf_, major, minor, status, contentLength) != 0)
            return false;
        formatted_ = true;
        return true;
    }
    const char *data() const { return formatted_ ? buf_.buf : small_; }
    size_t size() const { return formatted_ ? buf_.length : length_; }

private:
    char small_[1024];
    size_t length_ = 0;
    membuffer buf_;
    bool formatted_ = false;
};

void sendBody(SocketInfo *info, const AnswerHead &head, const char *start, size_t startLen, const char *body,
              size_t bodyLen, const char *end, size_t endLen)
{
    // One write of the four pieces: four writes would leave the small pieces waiting on the
    // client's acknowledgements, and joining them first would copy the body.
    const SockPiece pieces[] = {{head.data(), head.size()}, {start, startLen}, {body, bodyLen}, {end, endLen}};
    int timeout = SOAP_TIMEOUT;
    sock_write_last_pieces(info, pieces, sizeof(pieces) / sizeof(pieces[0]), &timeout);
}

// The answer of a response element's text.
void sendResponseText(SocketInfo *info, const char *text, size_t length, HttpMessage *request)
{
    AnswerHead head;
    if (!head.make(request, 200, static_cast<long long>(length + 156))) {
        send_error_response(info, 501, "Out of memory", request);
        return;
    }
    sendBody(info, head, kResponseStart, sizeof(kResponseStart) - 1, text, length, kResponseEnd,
             sizeof(kResponseEnd) - 1);
}

void sendActionResponse(SocketInfo *info, IXML_Document *result, HttpMessage *request)
{
    // A page of DIDL-Lite is tens of kilobytes, which the library's printer escapes one
    // character at a time; the same text is written in one pass where the tree allows.
    std::string text;
    if (!soap_print_node(reinterpret_cast<IXML_Node *>(result), text)) {
        DOMString printed = ixmlPrintNode(reinterpret_cast<IXML_Node *>(result));
        if (!printed) {
            send_error_response(info, 501, "Out of memory", request);
            return;
        }
        text = printed;
        ixmlFreeDOMString(printed);
    }
    sendResponseText(info, text.data(), text.size(), request);
}

void sendQueryResponse(SocketInfo *info, const char *value, HttpMessage *request)
{
    const size_t len = strlen(value);
    AnswerHead head;
    if (!head.make(request, 200, static_cast<long long>(len + 282))) {
        send_error_response(info, 501, "Out of memory", request);
        return;
    }
    sendBody(info, head, kQueryAnswerStart, sizeof(kQueryAnswerStart) - 1, value, len, kQueryAnswerEnd, sizeof(kQueryAnswerEnd) - 1);
}

// The SOAPACTION value: the header itself for a SOAP POST; for M-POST the header named by the
// MAN namespace number followed by "-SOAPACTION". A view into the request.
bool soapActionValue(HttpMessage *request, std::string_view &out)
{
    memptr value;
    if (request->method == SOAPMETHOD_POST) {
        if (!httpmsg_find_hdr(request, HDR_SOAPACTION, &value))
            return false;
        out = std::string_view(value.buf, value.length);
        return true;
    }
    if (!httpmsg_find_hdr(request, HDR_MAN, &value))
        return false;
    memptr uri, ns;
    if (matchstr(value.buf, value.length, "%q%i ; ns = %s", &uri, &ns) != PARSE_OK)
        return false;
    const std::string name = std::string(ns.buf, ns.length) + "-SOAPACTION";
    HttpHeader *header = httpmsg_find_hdr_str(request, name.c_str());
    if (!header)
        return false;
    out = std::string_view(header->value.buf, header->value.length);
    return true;
}

// The action name: the token right after '#'.
bool actionNameOf(std::string_view soapAction, std::string_view &name)
{
    const size_t hash = soapAction.find('#');
    if (hash == std::string_view::npos)
        return false;
    size_t end = hash + 1;
    while (end < soapAction.size() && isTokenChar(static_cast<unsigned char>(soapAction[end])))
        ++end;
    name = soapAction.substr(hash + 1, end - hash - 1);
    return !name.empty();
}

// check_soap_action_header's name, as a view into the request: 0 or UPNP_E_INVALID_ACTION.
int soapActionHeaderName(HttpMessage *request, const char *urn, std::string_view &name)
{
    memptr value;
    if (!httpmsg_find_hdr(request, HDR_SOAPACTION, &value) || value.length == 0)
        return UPNP_E_INVALID_ACTION;
    const std::string_view header(value.buf, value.length);
    const size_t hash = header.find('#');
    const size_t urnLen = strlen(urn);
    if (hash == std::string_view::npos || urnLen < 2)
        return UPNP_E_INVALID_ACTION;
    // The type without its version: any version of the service is accepted.
    const size_t typeLen = urnLen - 2;
    if (hash < typeLen + 1 || header[0] != '"' || header.compare(1, typeLen, std::string_view(urn, typeLen)) != 0)
        return UPNP_E_INVALID_ACTION;
    const size_t quote = header.find('"', hash + 1);
    name = header.substr(hash + 1, quote == std::string_view::npos ? std::string_view::npos : quote - hash - 1);
    if (name.empty())
        return UPNP_E_INVALID_ACTION;
    // the name as a C string has it
    name = name.substr(0, name.find('\0'));
    return 0;
}

// check_soap_action_names of views (null: none).
int soapActionNamesMatch(const std::string_view *ns, const std::string_view *local, const char *urn,
                         std::string_view actionName)
{
    const size_t urnLen = strlen(urn);
    if (!ns || !local || urnLen < 2 || *local != actionName || ns->size() < urnLen - 2 ||
        ns->compare(0, urnLen - 2, std::string_view(urn, urnLen - 2)) != 0)
        return UPNP_E_INVALID_ACTION;
    return 0;
}

// get_device_info of the action element's names as views (null: none).
int deviceInfo(HttpMessage *request, int isQuery, const std::string_view *actionNamespace,
               const std::string_view *actionLocalName, int AddressFamily, char device_udn[NAME_SIZE],
               char service_id[NAME_SIZE], UpnpEventCallback *callback, void **cookie)
{
    // A request's path and query that begins with a single '/' reads again as itself: it is
    // looked up as it is, any other is read again as the look-up by text reads it.
    const token &pathQuery = request->uri.pathquery;
    const bool asItIs = pathQuery.size > 0 && pathQuery.buff[0] == '/' && (pathQuery.size < 2 || pathQuery.buff[1] != '/');
    std::string path;
    if (!asItIs)
        path.assign(pathQuery.buff, pathQuery.size);
    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetDeviceHandleInfo(AddressFamily, &handle, &h) != HND_DEVICE) {
        HandleUnlock();
        return -1;
    }
    service_info *service = asItIs ? FindServiceControlPathQuery(&h->ServiceTable, pathQuery.buff, pathQuery.size)
                                   : FindServiceControlURLPath(&h->ServiceTable, path.c_str());
    if (!service) {
        HandleUnlock();
        return -1;
    }
    const char *urn = isQuery ? SOAP_CONTROL_NS : service->serviceType;
    const int refusal = isQuery ? UPNP_E_INVALID_ACTION : UPNP_E_INVALID_SERVICE;
    std::string_view name;
    int rc = soapActionHeaderName(request, urn, name);
    if (rc == 0)
        rc = soapActionNamesMatch(actionNamespace, actionLocalName, urn, name);
    if (rc != 0) {
        HandleUnlock();
        return refusal;
    }
    namecopy(device_udn, service->UDN);
    namecopy(service_id, service->serviceId);
    *callback = h->Callback;
    *cookie = h->Cookie;
    HandleUnlock();
    return 0;
}

IXML_Node *firstElementChild(IXML_Node *node)
{
    for (IXML_Node *c = node ? ixmlNode_getFirstChild(node) : nullptr; c; c = ixmlNode_getNextSibling(c))
        if (ixmlNode_getNodeType(c) == eELEMENT_NODE)
            return c;
    return nullptr;
}

// The action element copied into a document of its own; null when the body has none whose
// name contains the action name.
IXML_Document *actionDocument(IXML_Document *doc, const char *actionName)
{
    IXML_Node *envelope = firstElementChild(reinterpret_cast<IXML_Node *>(doc));
    if (!envelope)
        return nullptr;
    IXML_NodeList *bodies =
        ixmlElement_getElementsByTagNameNS(reinterpret_cast<IXML_Element *>(envelope), "*", "Body");
    IXML_Node *body = bodies ? ixmlNodeList_item(bodies, 0) : nullptr;
    if (bodies)
        ixmlNodeList_free(bodies);
    IXML_Node *action = firstElementChild(body);
    if (!action || !strstr(ixmlNode_getNodeName(action), actionName))
        return nullptr;
    // a copy of the parsed nodes, not a print and a second parse of them
    IXML_Document *out = nullptr;
    if (ixmlDocument_createDocumentEx(&out) != IXML_SUCCESS)
        return nullptr;
    IXML_Node *copy = nullptr;
    if (ixmlDocument_importNode(out, action, 1, &copy) != IXML_SUCCESS ||
        ixmlNode_appendChild(reinterpret_cast<IXML_Node *>(out), copy) != IXML_SUCCESS) {
        if (copy)
            ixmlNode_free(copy);
        ixmlDocument_free(out);
        return nullptr;
    }
    return out;
}

// The requester's USER-AGENT value alone, "unknown" without one.
void userAgentOf(HttpMessage *request, char out[NAME_SIZE])
{
    memptr value;
    if (httpmsg_find_hdr(request, HDR_USER_AGENT, &value) && value.length > 0) {
        const size_t n = value.length < NAME_SIZE - 1 ? value.length : NAME_SIZE - 1;
        memcpy(out, value.buf, n);
        out[n] = '\0';
    } else {
        namecopy(out, "unknown");
    }
}

IXML_Node *soapBody(IXML_Document *doc);

// A C string's view, or none for null.
struct NameOf {
    explicit NameOf(const char *s) : view(s ? s : ""), given(s != nullptr) {}
    std::string_view view;
    bool given;
    const std::string_view *get() const { return given ? &view : nullptr; }
};

// Answers an action: its element alone in actionDoc (which this frees), or read without a tree
// into flat (of the body's text); checkedNamespace, checkedLocalName: the names of the element the
// service and body checks read (null: none).
void answerAction(SocketInfo *info, HttpMessage *request, IXML_Document *actionDoc, const XmlFlatElement *flat,
                  std::string_view body, const std::string_view *checkedNamespace,
                  const std::string_view *checkedLocalName, std::string_view actionName)
{
    ActionRequestRecord rec = {};
    UpnpEventCallback callback = nullptr;
    void *cookie = nullptr;
    const int rc = deviceInfo(request, 0, checkedNamespace, checkedLocalName, info->foreign_sockaddr.ss_family,
                              rec.DevUDN, rec.ServiceID, &callback, &cookie);
    if (rc != 0) {
        ixmlDocument_free(actionDoc);
        send_error_response(info, rc, kInvalidAction, request);
        return;
    }
    namecopylen(rec.ActionName, actionName.data(), actionName.size());
    rec.ActionRequest = actionDoc;
    rec.ActionArguments = flat;
    rec.ActionRequestText = body.data();
    rec.ActionRequestLength = body.size();
    rec.CtrlPtIPAddr = info->foreign_sockaddr;
    userAgentOf(request, rec.UserAgent);
    callback(UPNP_CONTROL_ACTION_REQUEST, &rec, cookie);
    rec.ErrStr[LINE_SIZE - 1] = '\0';
    if (rec.ErrCode != 0) {
        if (rec.ErrStr[0])
            send_error_response(info, rec.ErrCode, rec.ErrStr, request);
        else
            send_error_response(info, 501, "Action Failed", request);
    } else if (!rec.ActionResultText.empty()) {
        sendResponseText(info, rec.ActionResultText.data(), rec.ActionResultText.size(), request);
    } else if (!rec.ActionResult) {
        send_error_response(info, 501, "Action Failed", request);
    } else {
        sendActionResponse(info, rec.ActionResult, request);
    }
    // the tree read, or made for the callback meanwhile
    if (rec.ActionRequest)
        ixmlDocument_free(rec.ActionRequest);
    if (rec.ActionResult)
        ixmlDocument_free(rec.ActionResult);
}

void handleAction(SocketInfo *info, HttpMessage *request, IXML_Document *doc, const std::string &actionName)
{
    IXML_Document *actionDoc = actionDocument(doc, actionName.c_str());
    if (!actionDoc) {
        send_error_response(info, 401, kInvalidAction, request);
        return;
    }
    IXML_Node *checked = firstElementChild(soapBody(doc));
    const NameOf ns(checked ? ixmlNode_getNamespaceURI(checked) : nullptr);
    const NameOf local(checked ? ixmlNode_getLocalName(checked) : nullptr);
    answerAction(info, request, actionDoc, nullptr, std::string_view(""), ns.get(), local.get(), actionName);
}

// The text of an element's first child, following first children from the document.
const char *queryVariableName(IXML_Document *doc)
{
    IXML_Node *envelope = firstElementChild(reinterpret_cast<IXML_Node *>(doc));
    IXML_Node *body = firstElementChild(envelope);
    IXML_Node *query = firstElementChild(body);
    if (!query || !strstr(ixmlNode_getNodeName(query), "QueryStateVariable"))
        return nullptr;
    IXML_Node *varName = firstElementChild(query);
    IXML_Node *text = varName ? ixmlNode_getFirstChild(varName) : nullptr;
    return text ? ixmlNode_getNodeValue(text) : nullptr;
}

void handleQuery(SocketInfo *info, HttpMessage *request, IXML_Document *doc)
{
    const char *name = queryVariableName(doc);
    if (!name) {
        send_error_response(info, 404, kInvalidVar, request);
        return;
    }
    StateVarRequestRecord rec = {};
    UpnpEventCallback callback = nullptr;
    void *cookie = nullptr;
    IXML_Node *query = firstElementChild(soapBody(doc));
    if (get_device_info(request, 1, query ? ixmlNode_getNamespaceURI(query) : nullptr,
                        query ? ixmlNode_getLocalName(query) : nullptr, info->foreign_sockaddr.ss_family, rec.DevUDN,
                        rec.ServiceID, &callback, &cookie) != 0) {
        send_error_response(info, 404, kInvalidVar, request);
        return;
    }
    namecopy(rec.StateVarName, name);
    rec.CtrlPtIPAddr = info->foreign_sockaddr;
    callback(UPNP_CONTROL_GET_VAR_REQUEST, &rec, cookie);
    rec.ErrStr[LINE_SIZE - 1] = '\0';
    if (rec.ErrCode != 0 && !rec.ErrStr[0])
        send_error_response(info, rec.ErrCode, "", request);
    else if (rec.ErrCode != 0 || !rec.CurrentVal)
        send_error_response(info, 404, kInvalidVar, request);
    else
        sendQueryResponse(info, rec.CurrentVal, request);
    free(rec.CurrentVal);
}

// The first element named Body in the SOAP envelope namespace.
IXML_Node *soapBody(IXML_Document *doc)
{
    IXML_NodeList *bodies = ixmlDocument_getElementsByTagNameNS(doc, SOAP_ENVELOPE_NS, "Body");
    IXML_Node *body = bodies ? ixmlNodeList_item(bodies, 0) : nullptr;
    if (bodies)
        ixmlNodeList_free(bodies);
    return body;
}

} // namespace

namespace {

// The library printer's escapes: the five XML specials, everything else as it is.
void appendEscaped(std::string &out, const char *text)
{
    if (text)
        UpnpAppendXmlEscaped(out, text, strlen(text));
}

// The node and its following siblings, laid out as ixmlPrintNode lays them out.
bool printNodes(const IXML_Node *node, std::string &out)
{
    for (; node; node = node->nextSibling) {
        switch (node->nodeType) {
        case eDOCUMENT_NODE:
            if (!printNodes(node->firstChild, out))
                return false;
            break;
        case eTEXT_NODE:
            // the library prints nothing after a text node; such mixed content is left to it
            if (node->nextSibling)
                return false;
            appendEscaped(out, node->nodeValue);
            break;
        case eELEMENT_NODE: {
            if (!node->nodeName)
                return false;
            out += '<';
            out += node->nodeName;
            for (const IXML_Node *a = node->firstAttr; a; a = a->nextSibling) {
                if (a->nodeType != eATTRIBUTE_NODE || !a->nodeName)
                    return false;
                out += ' ';
                out += a->nodeName;
                out += "=\"";
                appendEscaped(out, a->nodeValue);
                out += '"';
            }
            const IXML_Node *child = node->firstChild;
            out += child && child->nodeType == eELEMENT_NODE ? ">\r\n" : ">";
            if (!printNodes(child, out))
                return false;
            out += "</";
            out += node->nodeName;
            out += node->nextSibling && node->nextSibling->nodeType == eTEXT_NODE ? ">" : ">\r\n";
            break;
        }
        default: // comments, CDATA and the like are left to the library
            return false;
        }
    }
    return true;
}

} // namespace

bool soap_print_node(const IXML_Node *node, std::string &out)
{
    out.clear();
    if (!node || printNodes(node, out))
        return node != nullptr;
    out.clear();
    return false;
}

namespace {

// The '>' that ends a start tag: one inside a quoted attribute value does not ("<a x='/>'>"
// holds content), else deep nesting of such tags would pass the depth check.
const char *startTagEnd(const char *tag, size_t length)
{
    const char *end = tag + length;
    for (const char *q = tag; q < end; ++q) {
        if (*q == '>')
            return q;
        if (*q == '"' || *q == '\'') {
            q = static_cast<const char *>(memchr(q + 1, *q, static_cast<size_t>(end - q - 1)));
            if (!q)
                return nullptr;
        }
    }
    return nullptr;
}

} // namespace

int soap_element_depth(const char *text, size_t length, int limit)
{
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '<')
            continue;
        const char *rest = text + i;
        const size_t left = length - i;
        auto skipTo = [&](const char *end) {
            const char *found = static_cast<const char *>(memmem(rest, left, end, strlen(end)));
            i = found ? static_cast<size_t>(found - text) + strlen(end) - 1 : length;
        };
        if (left >= 4 && memcmp(rest, "<!--", 4) == 0) {
            skipTo("-->");
        } else if (left >= 9 && memcmp(rest, "<![CDATA[", 9) == 0) {
            skipTo("]]>");
        } else if (left >= 2 && (rest[1] == '?' || rest[1] == '!')) {
            skipTo(">");
        } else if (left >= 2 && rest[1] == '/') {
            --depth;
            skipTo(">");
        } else {
            const char *close = startTagEnd(rest, left);
            const bool selfClosing = close && close > rest && close[-1] == '/';
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            i = close ? static_cast<size_t>(close - text) : length;
        }
    }
    return deepest;
}

namespace {

// The Date line of the second t as the formatter writes it; kept by each thread for the answers
// of the same second.
bool dateLine(time_t t, std::string_view &line)
{
    thread_local bool have = false;
    thread_local time_t second = 0;
    thread_local char text[128];
    thread_local size_t length = 0;
    if (!have || second != t) {
        have = false;
        if (http_FormatDate(text, sizeof(text), t, "Date: ", "\r\n") != 0)
            return false;
        second = t;
        length = strlen(text);
        have = true;
    }
    line = std::string_view(text, length);
    return true;
}

} // namespace

size_t soap_write_head(char *out, size_t room, int major, int minor, int status, long long contentLength)
{
    const char *statusText = status < 0 ? nullptr : http_get_code_text(status);
    std::string_view date;
    if (!statusText || !dateLine(static_cast<time_t>(UpnpClock_WallSeconds()), date))
        return 0;
    char *at = out;
    char *const end = out + room;
    bool fits = true;
    const auto put = [&](std::string_view piece) {
        if (!fits || static_cast<size_t>(end - at) < piece.size()) {
            fits = false;
            return;
        }
        memcpy(at, piece.data(), piece.size());
        at += piece.size();
    };
    const auto number = [&](long long n) {
        char digits[24];
        put(std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof(digits), n).ptr - digits)));
    };
    put("HTTP/");
    number(major);
    put(".");
    number(minor);
    put(" ");
    number(status);
    put(" ");
    put(statusText);
    put("\r\nContent-Length: ");
    number(contentLength);
    put("\r\n");
    put(ContentTypeHeader);
    put(date);
    put("EXT:\r\nServer: ");
    put(std::string_view(AGENT_NAME, strnlen(AGENT_NAME, sizeof(AGENT_NAME) - 1)));
    put("\r\n");
    if (fits) {
        const size_t block = UpnpCustomHTTPHeadersWrite(at, static_cast<size_t>(end - at));
        fits = block <= static_cast<size_t>(end - at);
        if (fits && block > 0) {
            at += block;
            put("\r\n");
        }
    }
    put("X-User-Agent: tarnivel\r\n\r\n");
    return fits ? static_cast<size_t>(at - out) : 0;
}

void send_error_response(SocketInfo *info, int error_code, const char *err_msg, HttpMessage *hmsg)
{
    const std::string code = std::to_string(error_code);
    // A description may come from the callback: it is escaped for the document it goes into.
    const std::string text = UpnpXmlEscape(err_msg);
    err_msg = text.c_str();
    const size_t msgLen = text.size();
    AnswerHead head;
    if (!head.make(hmsg, 500, static_cast<long long>(code.size() + msgLen + 395)))
        return;
    int timeout = SOAP_TIMEOUT;
    if (http_SendMessage(info, &timeout, "bbbbbb", head.data(), head.size(), kFaultStart, sizeof(kFaultStart) - 1,
                         code.c_str(), code.size(), kFaultMiddle, sizeof(kFaultMiddle) - 1, err_msg, msgLen,
                         kFaultEnd, sizeof(kFaultEnd) - 1) == 0)
        sock_end_writes(info);
}

int check_soap_action_header(HttpMessage *request, const char *urn, char **actionName)
{
    *actionName = nullptr;
    std::string_view name;
    if (const int rc = soapActionHeaderName(request, urn, name); rc != 0)
        return rc;
    *actionName = strndup(name.data(), name.size());
    return *actionName ? 0 : UPNP_E_OUTOF_MEMORY;
}

int check_soap_body(IXML_Document *doc, const char *urn, const char *actionName)
{
    return check_soap_action(firstElementChild(soapBody(doc)), urn, actionName);
}

int check_soap_action(IXML_Node *action, const char *urn, const char *actionName)
{
    return check_soap_action_names(action ? ixmlNode_getNamespaceURI(action) : nullptr,
                                   action ? ixmlNode_getLocalName(action) : nullptr, urn, actionName);
}

int check_soap_action_names(const char *ns, const char *local, const char *urn, const char *actionName)
{
    const NameOf nsName(ns), localName(local);
    return soapActionNamesMatch(nsName.get(), localName.get(), urn, actionName);
}

int get_device_info(HttpMessage *request, int isQuery, const char *actionNamespace, const char *actionLocalName,
                    int AddressFamily,
                    char device_udn[NAME_SIZE], char service_id[NAME_SIZE], UpnpEventCallback *callback,
                    void **cookie)
{
    const NameOf ns(actionNamespace), local(actionLocalName);
    return deviceInfo(request, isQuery, ns.get(), local.get(), AddressFamily, device_udn, service_id, callback,
                      cookie);
}

void soap_device_callback(HttpParser *, HttpMessage *request, SocketInfo *info)
{
    if (!has_xml_content_type(request)) {
        send_error_response(info, 401, kInvalidAction, request);
        return;
    }
    std::string_view soapAction, actionName;
    if (!soapActionValue(request, soapAction) || !actionNameOf(soapAction, actionName)) {
        send_error_response(info, 401, kInvalidAction, request);
        return;
    }
    // read where it lies; copied only for the library's parser, which wants its end
    const std::string_view text(request->entity.buf ? request->entity.buf : "",
                                request->entity.buf ? request->entity.length : 0);
    const auto tooDeep = [&](int depth) {
        if (depth < 0)
            depth = soap_element_depth(text.data(), text.size(), SOAP_MAX_ELEMENT_DEPTH);
        if (depth <= SOAP_MAX_ELEMENT_DEPTH)
            return false;
        send_error_response(info, 501, "XML error", request);
        return true;
    };
    const bool query = actionName == "QueryStateVariable";
    if (!query) {
        // An action in an envelope of the usual shape (its Body first) is read alone: neither
        // the envelope's tree nor a copy of the action out of it is made; one of plain arguments
        // (the usual kind) is read without a tree at all, and its reading tells the depth.
        // kept by each thread, so that its lists keep their room from one request to the next
        // (but not a large request's)
        thread_local XmlFlatElement flat;
        if (flat.texts.capacity() > 64 * 1024 || flat.children.capacity() > 256) {
            flat.texts = std::string();
            flat.children = std::vector<XmlFlatElement::Child>();
        }
        if (xml_read_plain_children(text.data(), text.size(), kToAction, 3, flat)) {
            if (tooDeep(flat.depth))
                return;
            if (flat.name.find(actionName) == std::string_view::npos) {
                send_error_response(info, 401, kInvalidAction, request);
                return;
            }
            answerAction(info, request, nullptr, &flat, text, flat.hasNamespace ? &flat.namespaceUri : nullptr,
                         &flat.localName, actionName);
            return;
        }
    }
    if (tooDeep(-1))
        return;
    if (!query) {
        if (IXML_Document *actionDoc = xml_read_plain_element(text.data(), text.size(), kToAction, 3)) {
            IXML_Node *action = firstElementChild(reinterpret_cast<IXML_Node *>(actionDoc));
            if (std::string_view(ixmlNode_getNodeName(action)).find(actionName) == std::string_view::npos) {
                ixmlDocument_free(actionDoc);
                send_error_response(info, 401, kInvalidAction, request);
                return;
            }
            const NameOf ns(ixmlNode_getNamespaceURI(action)), local(ixmlNode_getLocalName(action));
            answerAction(info, request, actionDoc, nullptr, std::string_view(""), ns.get(), local.get(), actionName);
            return;
        }
    }
    // The library's parser only for what the plain reader leaves to it.
    const std::string body(text);
    IXML_Document *doc = xml_read_plain_document(body.data(), body.size());
    const int prc = doc ? IXML_SUCCESS : UpnpParseXml(body.c_str(), &doc);
    if (prc != IXML_SUCCESS) {
        send_error_response(info, prc == IXML_INSUFFICIENT_MEMORY ? UPNP_E_OUTOF_MEMORY : 501, "XML error", request);
        return;
    }
    if (query)
        handleQuery(info, request, doc);
    else
        handleAction(info, request, doc, std::string(actionName));
    ixmlDocument_free(doc);
}

namespace {

// In an action read without a tree, the first element named name: the action element itself
// (self set; "*" names it too), else its first child so named; null when none is.
const XmlFlatElement::Child *flatElementNamed(const XmlFlatElement &flat, const char *name, bool &self)
{
    const std::string_view wanted(name);
    self = wanted == "*" || flat.name == wanted;
    if (self)
        return nullptr;
    for (const XmlFlatElement::Child &child : flat.children)
        if (child.name == wanted)
            return &child;
    return nullptr;
}

} // namespace

const char *UpnpActionArgument(const ActionRequestRecord *request, const char *name)
{
    if (!request || !name)
        return nullptr;
    if (const XmlFlatElement *flat = request->ActionArguments; flat && !request->ActionRequest) {
        // the action element itself holds elements, not text
        bool self = false;
        const XmlFlatElement::Child *child = flatElementNamed(*flat, name, self);
        return child && child->hasText ? child->text.data() : nullptr;
    }
    IXML_Node *element = UpnpFindElement(reinterpret_cast<IXML_Node *>(request->ActionRequest), name);
    IXML_Node *child = element ? ixmlNode_getFirstChild(element) : nullptr;
    return child ? ixmlNode_getNodeValue(child) : nullptr;
}

bool UpnpActionHasElement(const ActionRequestRecord *request, const char *name)
{
    if (!request || !name)
        return false;
    if (const XmlFlatElement *flat = request->ActionArguments; flat && !request->ActionRequest) {
        bool self = false;
        return flatElementNamed(*flat, name, self) || self;
    }
    return UpnpFindElement(reinterpret_cast<IXML_Node *>(request->ActionRequest), name) != nullptr;
}

IXML_Document *UpnpActionRequestDocument(ActionRequestRecord *request)
{
    if (!request)
        return nullptr;
    if (!request->ActionRequest && request->ActionArguments && request->ActionRequestText)
        request->ActionRequest =
            xml_read_plain_element(request->ActionRequestText, request->ActionRequestLength, kToAction, 3);
    return request->ActionRequest;
}
