#pragma once
// SOAP control: the device side answers control POSTs (and M-POSTs) at the services' control
// URLs through the device callback and sends the response or a fault; the client side sends
// actions and variable queries and reads their answers.

#include "upnp/api/UpnpApi.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"
#include "upnp/util/UpnpUtil.h"

#include <ixml.h>

#include <string>

#define SOAP_ENVELOPE_NS "http://schemas.xmlsoap.org/soap/envelope/"
#define SOAP_ENCODING_NS "http://schemas.xmlsoap.org/soap/encoding/"
#define SOAP_CONTROL_NS "urn:schemas-upnp-org:control-1-0"
#define SOAP_TIMEOUT 30
// Request bodies nesting elements deeper than this are refused before they are parsed.
#define SOAP_MAX_ELEMENT_DEPTH 64

extern const char ContentTypeHeader[];

// ---- device side ----

// Handles one control request completely: the response or the fault is sent here.
void soap_device_callback(HttpParser *parser, HttpMessage *request, SocketInfo *info);
// Sends one fault: status 500 with the UPnPError body (the description is sent as given).
void send_error_response(SocketInfo *info, int error_code, const char *err_msg, HttpMessage *hmsg);
// The service addressed by the request path, checked against the SOAPACTION and the body.
// 0, -1 (no device handle or no such control URL), UPNP_E_INVALID_SERVICE or UPNP_E_INVALID_ACTION.
// actionNamespace, actionLocalName: the names of the action (or QueryStateVariable) element the
// body holds (null: none).
int get_device_info(HttpMessage *request, int isQuery, const char *actionNamespace, const char *actionLocalName,
                    int AddressFamily, char device_udn[NAME_SIZE], char service_id[NAME_SIZE],
                    UpnpEventCallback *callback, void **cookie);
// 0 with a new action name (caller frees), UPNP_E_INVALID_ACTION or UPNP_E_OUTOF_MEMORY.
int check_soap_action_header(HttpMessage *request, const char *urn, char **actionName);
int check_soap_body(IXML_Document *doc, const char *urn, const char *actionName);
// The same for the action element itself (null refused), and for its names.
int check_soap_action(IXML_Node *action, const char *urn, const char *actionName);
int check_soap_action_names(const char *ns, const char *local, const char *urn, const char *actionName);
// The deepest element nesting of an XML text (comments, declarations and CDATA skipped); stops
// counting once limit is passed.
int soap_element_depth(const char *text, size_t length, int limit);

// The head of an answer as http_MakeMessage writes it of "RNsDsSAXcc" (the status line of the
// response version, Content-Length, content type, date, EXT, server, the custom header block and
// X-User-Agent), written into out; its length, 0 when it does not fit in room or the formatter
// would fail.
size_t soap_write_head(char *out, size_t room, int major, int minor, int status, long long contentLength);

// The text ixmlPrintNode gives for a tree of elements, attributes and text, written in one pass;
// false (out empty) for a null node, a text node followed by a sibling, or any other kind of node.
bool soap_print_node(const IXML_Node *node, std::string &out);

// ---- client side ----

// Sends the action element to the control URL and reads the answer: 0 with the response
// document, a UPnP error code (>= 400) with the UPnPError element as document, or a negative code.
int SoapSendAction(char *action_url, char *service_type, IXML_Document *action_node,
                   IXML_Document **response_node);
// The same with a SOAP header (null header: as SoapSendAction).
int SoapSendActionEx(char *action_url, char *service_type, IXML_Document *header, IXML_Document *action_node,
                     IXML_Document **response_node);
// QueryStateVariable: 0 with the value (caller frees), a UPnP error code, or a negative code.
int SoapGetServiceVarStatus(char *action_url, const char *var_name, char **var_value);
// 1 action response (*response_doc), 2 query value (*value), 3 action fault (*response_doc is
// the UPnPError element), 4 query fault (*value is the description), a code below 400 as sent,
// or UPNP_E_BAD_RESPONSE. *upnp_error_code gets the fault's code.
int get_response_value(HttpMessage *hmsg, int code, const char *name, int *upnp_error_code,
                       IXML_Node **node, char **str_value);

// DOM helpers of the client side.
int dom_cmp_name(const char *name, IXML_Node *node);
int dom_find_node(const char *node_name, IXML_Node *start_node, IXML_Node **matching_node);
int dom_find_deep_node(const char *names[], int num_names, IXML_Node *start_node, IXML_Node **matching_node);
char *get_node_value(IXML_Node *node); // the first child's value (not owned), or null
