/*
 * Builds SOAP control requests, posts them to a service's control URL and turns the answers into
 * nodes, strings or error codes. The two action calls go through sendAction, while
 * SoapGetServiceVarStatus lays out its own query; both paths end in soap_request_and_response and
 * then get_response_value. That function checks the status, content type and nesting depth before
 * it parses, then finds its element with the dom_ helpers. What it returns is copied out of the
 * parsed answer, since that tree is freed before it returns. Content lengths are computed ahead of
 * the body from fixed text sizes, so the envelope literals and the numbers added to the lengths
 * must change together.
 */
#include "upnp/soap/Soap.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/util/PeerXml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#define SOAP_START_TAG                                                                                           \
    "<s:Envelope xmlns:s=\"" SOAP_ENVELOPE_NS "\" s:encodingStyle=\"" SOAP_ENCODING_NS "\">"

const char kActionStart[] = SOAP_START_TAG "\r\n<s:Body>";
const char kActionEnd[] = "</s:Body>\r\n</s:Envelope>\r\n\r\n";
const char kHeaderStart[] = SOAP_START_TAG "\r\n";
const char kQueryStart[] = SOAP_START_TAG "\r\n<s:Body>\r\n<u:QueryStateVariable xmlns:u=\"" SOAP_CONTROL_NS
                           "\">\r\n<u:varName>";
const char kQueryEnd[] = "</u:varName>\r\n</u:QueryStateVariable>\r\n</s:Body>\r\n</s:Envelope>\r\n";
// These sizes, without the terminating zero, are built into the Content-Length sums below: 134 +
// 28 = 162 for a plain action. A changed literal stops the build here instead of sending a wrong
// length.
static_assert(sizeof(kActionStart) - 1 == 134 && sizeof(kActionEnd) - 1 == 28 && sizeof(kHeaderStart) - 1 == 126);
// 214 + 65 = 279, the constant SoapGetServiceVarStatus adds to the length of the variable name.
static_assert(sizeof(kQueryStart) - 1 == 214 && sizeof(kQueryEnd) - 1 == 65);

// The number in ns=01 and the one in the trailing 01- must stay equal: a receiver such as
// soapActionValue takes the ns value and looks for a header of that name followed by -SOAPACTION.
const char kMpostMan[] = "MAN: \"" SOAP_ENVELOPE_NS "\"; ns=01\r\n01-";

// Sends the request; a 405 answer sends it again as M-POST with the MAN line.
int soap_request_and_response(membuffer *request, uri_type *destination_url, HttpParser *response)
{
    int rc = http_RequestAndResponse(destination_url, request->buf, request->length, SOAPMETHOD_POST, SOAP_TIMEOUT,
                                     response);
    // Transport failures and every status but 405 go straight back to the caller, so a SOAP fault
    // sent with status 500 is not retried.
    if (rc != 0 || response->msg.status_code != 405)
        return rc;
    // The same response object receives the second answer, so the first message is released before
    // it is reused.
    httpmsg_destroy(&response->msg);
    const char *soapAction = strstr(request->buf, "SOAPACTION:");
    if (membuffer_insert(request, "M-", 2, 0) != 0)
        return UPNP_E_OUTOF_MEMORY;
    if (soapAction &&
        membuffer_insert(request, kMpostMan, sizeof(kMpostMan) - 1,
                         static_cast<size_t>(soapAction - request->buf) + 2) != 0)
        return UPNP_E_OUTOF_MEMORY;
    return http_RequestAndResponse(destination_url, request->buf, request->length, HTTPMETHOD_MPOST, SOAP_TIMEOUT,
                                   response);
}

// Prefix and action name of a printed action element (" <prefix:name ..."), false otherwise.
bool actionNameOf(const char *text, std::string &name)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p != '<')
        return false;
    // The first colon must belong to the element's own prefix. "<u:SetVolume xmlns:u=..." gives
    // SetVolume; in "<SetVolume xmlns:u=..." the first colon lies in the attribute, and the loop
    // below refuses it because a space comes before it.
    const char *colon = strchr(p, ':');
    if (!colon || colon == p + 1)
        return false;
    const char *end = colon + 1;
    while (*end && !strchr(" \t\r\n/>", *end))
        ++end;
    if (end == colon + 1)
        return false;
    for (const char *q = p + 1; q < colon; ++q)
        if (strchr(" \t\r\n/>", *q))
            return false;
    name.assign(colon + 1, end);
    return true;
}

// Prints the node and parses that text again, which gives a document independent of the tree the
// node came from. The caller owns the result; null stands for a null node, a failed print or a
// failed parse.
IXML_Document *nodeDocument(IXML_Node *node)
{
    DOMString text = node ? ixmlPrintNode(node) : nullptr;
    if (!text)
        return nullptr;
    IXML_Document *doc = nullptr;
    if (UpnpParseXml(text, &doc) != IXML_SUCCESS)
        doc = nullptr;
    ixmlFreeDOMString(text);
    return doc;
}

// Shared body of both action calls; a null header selects the envelope without a Header element.
// On success, and also on a UPnP fault, *response_node may hold a document the caller must free,
// so it is cleared first.
int sendAction(char *action_url, char *service_type, IXML_Document *header, IXML_Document *action_node,
               IXML_Document **response_node)
{
    *response_node = nullptr;
    DOMString action = ixmlPrintNode(reinterpret_cast<IXML_Node *>(action_node));
    if (!action)
        return UPNP_E_OUTOF_MEMORY;
    DOMString headerText = header ? ixmlPrintNode(reinterpret_cast<IXML_Node *>(header)) : nullptr;
    std::string name;
    int rc = 0;
    uri_type url;
    // The first failing check decides the code, and they all meet at one exit so that both printed
    // strings are freed.
    if (header && !headerText)
        rc = UPNP_E_OUTOF_MEMORY;
    else if (!actionNameOf(action, name))
        rc = UPNP_E_INVALID_ACTION;
    else if (http_FixStrUrl(action_url, strlen(action_url), &url) != 0)
        rc = UPNP_E_INVALID_URL;
    if (rc != 0) {
        ixmlFreeDOMString(action);
        ixmlFreeDOMString(headerText);
        return rc;
    }
    const size_t actionLen = strlen(action);
    const size_t headerLen = headerText ? strlen(headerText) : 0;
    // Must equal the bytes the body calls below append. With a header the fixed text is 126 + 12 +
    // 21 + 26 = 185, of which the static_assert covers just the 126; without one it is 162. An
    // action of 100 bytes and a header of 40 thus give 325.
    const long long length = static_cast<long long>(header ? actionLen + headerLen + 185 : actionLen + 162);
    membuffer request;
    membuffer_init(&request);
    rc = http_MakeMessage(&request, 1, 1, "qNssssssUc", SOAPMETHOD_POST, &url, length, ContentTypeHeader,
                          "SOAPACTION: \"", service_type, "#", name.c_str(), "\"\r\n");
    // The body is appended to the buffer that already holds the request line and headers, so it
    // must follow the call above.
    if (rc == 0 && header)
        rc = http_MakeMessage(&request, 1, 1, "ssssbs", kHeaderStart, "<s:Header>\r\n", headerText,
                              "</s:Header>\r\n<s:Body>", action, actionLen, "</s:Body>\r\n</s:Envelope>\r\n");
    else if (rc == 0)
        rc = http_MakeMessage(&request, 1, 1, "sbs", kActionStart, action, actionLen, kActionEnd);
    ixmlFreeDOMString(action);
    ixmlFreeDOMString(headerText);
    if (rc != 0)
        return rc;
    HttpParser response;
    rc = soap_request_and_response(&request, &url, &response);
    membuffer_destroy(&request);
    if (rc == 0) {
        int upnpError = 0;
        IXML_Node *node = nullptr;
        const int kind = get_response_value(&response.msg, 1, name.c_str(), &upnpError, &node, nullptr);
        *response_node = reinterpret_cast<IXML_Document *>(node);
        // Kind 1 is a normal answer and becomes 0. Kind 3 is a fault, whose own error code is
        // returned while *response_node keeps the UPnPError element; other kinds pass through.
        rc = kind == 1 ? 0 : kind == 3 ? upnpError : kind;
    }
    httpmsg_destroy(&response.msg);
    return rc;
}

// Walks from the envelope to the fault's UPnPError element and reads its errorCode as decimal. The
// element is handed back too, because get_response_value copies it or looks up its description.
int readErrorCode(IXML_Node *root, IXML_Node **upnpError, int *code)
{
    const char *names[] = {"Envelope", "Body", "Fault", "detail", "UPnPError"};
    if (dom_find_deep_node(names, 5, root, upnpError) != 0)
        return UPNP_E_BAD_RESPONSE;
    IXML_Node *codeNode = nullptr;
    const char *value = dom_find_node("errorCode", *upnpError, &codeNode) == 0 ? get_node_value(codeNode) : nullptr;
    if (!value)
        return UPNP_E_BAD_RESPONSE;
    char *end = nullptr;
    const long n = strtol(value, &end, 10);
    // No digits at all counts as a bad response, as strtol then leaves end at the start; text
    // after the digits is ignored.
    if (end == value)
        return UPNP_E_BAD_RESPONSE;
    *code = static_cast<int>(n);
    return 0;
}

} // namespace

// Returns 0 for a match, like strcmp. The name may match whole or after the prefix, so "Body"
// matches both "Body" and "s:Body"; the namespace is not compared.
int dom_cmp_name(const char *name, IXML_Node *node)
{
    const char *nodeName = ixmlNode_getNodeName(node);
    if (!nodeName)
        return UPNP_E_OUTOF_MEMORY;
    if (strcmp(nodeName, name) == 0)
        return 0;
    const char *colon = strchr(nodeName, ':');
    return colon && strcmp(colon + 1, name) == 0 ? 0 : 1;
}

// Looks at direct children alone, not deeper, and takes the first match. Without one,
// *matching_node is left as it was.
int dom_find_node(const char *node_name, IXML_Node *start_node, IXML_Node **matching_node)
{
    for (IXML_Node *c = start_node ? ixmlNode_getFirstChild(start_node) : nullptr; c; c = ixmlNode_getNextSibling(c)) {
        if (ixmlNode_getNodeType(c) == eELEMENT_NODE && dom_cmp_name(node_name, c) == 0) {
            *matching_node = c;
            return 0;
        }
    }
    return UPNP_E_NOT_FOUND;
}

// With a single name, start_node itself is compared. With more, start_node stands for names[0] and
// the search begins with names[1] among its children, one level per name.
int dom_find_deep_node(const char *names[], int num_names, IXML_Node *start_node, IXML_Node **matching_node)
{
    if (num_names == 1) {
        if (dom_cmp_name(names[0], start_node) == 0) {
            *matching_node = start_node;
            return 0;
        }
        return UPNP_E_NOT_FOUND;
    }
    IXML_Node *node = start_node;
    for (int i = 1; i < num_names; ++i)
        if (dom_find_node(names[i], node, &node) != 0)
            return UPNP_E_NOT_FOUND;
    *matching_node = node;
    return 0;
}

// The pointer leads into the node's tree and dies with its document, so callers copy the text if
// they need it longer. An element without children gives null.
char *get_node_value(IXML_Node *node)
{
    IXML_Node *text = node ? ixmlNode_getFirstChild(node) : nullptr;
    return text ? const_cast<char *>(ixmlNode_getNodeValue(text)) : nullptr;
}

// code says what was asked: 1 for an action, 2 for a variable. The result is 1 or 2 for the
// matching answer, 3 or 4 for a fault to an action or a query, otherwise an error code. Documents
// left in *node and strings left in *str_value belong to the caller.
int get_response_value(HttpMessage *hmsg, int code, const char *name, int *upnp_error_code, IXML_Node **node,
                       char **str_value)
{
    if (node)
        *node = nullptr;
    if (str_value)
        *str_value = nullptr;
    *upnp_error_code = 0;
    // Faults arrive with status 500, so it is let through along with 200.
    if ((hmsg->status_code != 200 && hmsg->status_code != 500) || !has_xml_content_type(hmsg))
        return UPNP_E_BAD_RESPONSE;
    const std::string body(hmsg->entity.buf ? hmsg->entity.buf : "", hmsg->entity.length);
    // Depth is measured on the raw text because the check has to come before the parser builds a
    // tree from it.
    if (soap_element_depth(body.data(), body.size(), SOAP_MAX_ELEMENT_DEPTH) > SOAP_MAX_ELEMENT_DEPTH)
        return UPNP_E_BAD_RESPONSE;
    IXML_Document *doc = nullptr;
    if (UpnpParseXml(body.c_str(), &doc) != IXML_SUCCESS)
        return UPNP_E_BAD_RESPONSE;
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    // Comments or processing instructions may stand before the envelope, so the first element is
    // taken as root.
    while (root && ixmlNode_getNodeType(root) != eELEMENT_NODE)
        root = ixmlNode_getNextSibling(root);
    int rc = UPNP_E_BAD_RESPONSE;
    IXML_Node *found = nullptr;
    if (hmsg->status_code == 200 && code == 1) {
        // The answer to GetVolume is looked for as GetVolumeResponse. The string needs a name of
        // its own, since names[] keeps a pointer into it.
        const std::string response = std::string(name ? name : "") + "Response";
        const char *names[] = {"Envelope", "Body", response.c_str()};
        if (dom_find_deep_node(names, 3, root, &found) == 0 && node && (*node = reinterpret_cast<IXML_Node *>(
                                                                            nodeDocument(found))))
            rc = 1;
    } else if (hmsg->status_code == 200 && code == 2) {
        const char *names[] = {"Envelope", "Body", "QueryStateVariableResponse", "return"};
        if (dom_find_deep_node(names, 4, root, &found) == 0 && str_value) {
            // An empty return element has no text child; it yields an empty string, so a variable
            // with an empty value still counts as an answer.
            const char *value = get_node_value(found);
            *str_value = strdup(value ? value : "");
            rc = *str_value ? 2 : UPNP_E_OUTOF_MEMORY;
        }
    } else {
        int errorCode = 0;
        if (readErrorCode(root, &found, &errorCode) == 0) {
            *upnp_error_code = errorCode;
            if (errorCode < 400) {
                rc = errorCode;
            } else if (code == 1) {
                // An action's caller gets the whole UPnPError element as a document, whereas a
                // query's caller gets just the description text, empty if there is none.
                if (node && (*node = reinterpret_cast<IXML_Node *>(nodeDocument(found))))
                    rc = 3;
            } else {
                IXML_Node *desc = nullptr;
                const char *text =
                    dom_find_node("errorDescription", found, &desc) == 0 ? get_node_value(desc) : nullptr;
                if (str_value && (*str_value = strdup(text ? text : "")))
                    rc = 4;
            }
        }
    }
    ixmlDocument_free(doc);
    return rc;
}

int SoapSendAction(char *action_url, char *service_type, IXML_Document *action_node,
                   IXML_Document **response_node)
{
    return sendAction(action_url, service_type, nullptr, action_node, response_node);
}

int SoapSendActionEx(char *action_url, char *service_type, IXML_Document *header, IXML_Document *action_node,
                     IXML_Document **response_node)
{
    return sendAction(action_url, service_type, header, action_node, response_node);
}

// On success *var_value is a heap string the caller releases with free; on failure it stays null.
int SoapGetServiceVarStatus(char *action_url, const char *var_name, char **var_value)
{
    *var_value = nullptr;
    uri_type url;
    if (http_FixStrUrl(action_url, strlen(action_url), &url) != 0)
        return UPNP_E_INVALID_URL;
    const size_t nameLen = strlen(var_name);
    membuffer request;
    membuffer_init(&request);
    // For the name Volume the length is 6 + 279 = 285.
    int rc = http_MakeMessage(&request, 1, 1, "qNssUcsbs", SOAPMETHOD_POST, &url,
                              static_cast<long long>(nameLen + 279), ContentTypeHeader,
                              "SOAPACTION: \"" SOAP_CONTROL_NS "#QueryStateVariable\"\r\n", kQueryStart, var_name,
                              nameLen, kQueryEnd);
    if (rc != 0)
        return rc;
    HttpParser response;
    rc = soap_request_and_response(&request, &url, &response);
    membuffer_destroy(&request);
    if (rc == 0) {
        int upnpError = 0;
        char *value = nullptr;
        const int kind = get_response_value(&response.msg, 2, nullptr, &upnpError, nullptr, &value);
        if (kind == 2) {
            *var_value = value;
            rc = 0;
        } else {
            // After a fault, value holds the error description, which this call does not pass on;
            // only the code is returned.
            free(value);
            rc = kind == 4 ? upnpError : kind;
        }
    }
    httpmsg_destroy(&response.msg);
    return rc;
}
