#pragma once
// Streaming client transfers: a GET whose body is read piece by piece (with progress and cancel)
// and a POST whose body is written piece by piece, plus the request builders behind them.

#include "upnp/http/HttpParser.h"
#include "upnp/net/Membuffer.h"
#include "upnp/net/Uri.h"

#include <cstddef>
#include <cstdint>

// Body length handed out by the opening calls when it is not a plain Content-Length.
#define UPNP_USING_CHUNKED (-3)
#define UPNP_UNTIL_CLOSE (-4)

// Transfer types of MakeGetMessage (the DLNA transferMode line sent).
#define HTTP_GET_PLAIN 0
#define HTTP_GET_BACKGROUND 1
#define HTTP_GET_STREAMING 2
#define HTTP_GET_INTERACTIVE 3

// Body bytes a streaming reader keeps buffered (one chunk still arriving, or the kept body of
// http_ReadHttpGet_Ex) before it refuses the answer.
#define HTTP_STREAM_MAX_BUFFERED (8 * 1024 * 1024)

// The request for a streaming GET into request (initialised here; destroyed on failure), the
// fixed URL in url. With proxy_str the request line carries the whole URL and the connection
// goes to the proxy. 0, UPNP_E_INVALID_URL, UPNP_E_INVALID_PARAM (unknown type), UPNP_E_OUTOF_MEMORY.
int MakeGetMessage(const char *url_str, const char *proxy_str, membuffer *request, uri_type *url, int transferType);

// Sends the GET and reads the status line and headers. The status, the content type (pointing
// into the answer, valid until the handle is closed; null when absent) and the body length (0,
// the Content-Length, UPNP_UNTIL_CLOSE or UPNP_USING_CHUNKED) are handed out. On failure no
// handle is returned; a failure after the request went out is UPNP_E_BAD_RESPONSE.
int http_OpenHttpGet(const char *url_str, void **Handle, char **contentType, int64_t *contentLength,
                     int *httpStatus, int timeout);
int http_OpenHttpGetProxy(const char *url_str, const char *proxy_str, void **Handle, char **contentType,
                          int64_t *contentLength, int *httpStatus, int timeout);
// The transfer type is taken from the protocolInfo's DLNA flags; an interim 100 answer is skipped.
int http_OpenHttpGet2(const char *url_str, const char *protocolInfo, void **Handle, char **contentType,
                      int64_t *contentLength, int *httpStatus, int timeout);
int http_OpenHttpGetProxy2(const char *url_str, const char *proxy_str, const char *protocolInfo, void **Handle,
                           char **contentType, int64_t *contentLength, int *httpStatus, int timeout);
// Asks for bytes lowRange to highRange; UPNP_E_INTERNAL_ERROR when high is below low.
int http_OpenHttpGetEx(const char *url_str, void **Handle, char **contentType, int64_t *contentLength,
                       int *httpStatus, int lowRange, int highRange, int timeout);
// The transfer type that MakeGetMessage gets for a protocolInfo text.
int http_TransferTypeOfProtocolInfo(const char *protocolInfo);

// Copies up to *size body bytes into buf and sets *size to the count; 0 means the body is done.
// UPNP_E_CANCELED, UPNP_E_BAD_RESPONSE (parser failure or too much buffered), UPNP_E_BAD_HTTPMSG
// (the peer closed a length-delimited or chunked body early), a socket error (time-out).
int http_ReadHttpGet(void *Handle, char *buf, size_t *size, int timeout);
// The same, but the body stays in the handle and a read position moves on.
int http_ReadHttpGet_Ex(void *Handle, char *buf, size_t *size, int timeout);
// Body bytes received so far and the length handed out at opening.
int http_HttpGetProgress(void *Handle, int64_t *length, int64_t *total);
// May be called from another thread while a read waits: that read ends with UPNP_E_CANCELED.
int http_CancelHttpGet(void *Handle);
int http_CloseHttpGet(void *Handle);

// The request head of a streaming POST. contentLength is the length mode: 0 or more is sent as
// Content-Length, UPNP_UNTIL_CLOSE sends none, UPNP_USING_CHUNKED sends "expect: 100-continue"
// and bodyLength as Content-Length; any other negative mode is UPNP_E_INVALID_PARAM. extraLine
// (a whole header line without CR LF) and protocolInfo (its "DLNA.ORG_" part becomes the
// contentFeatures line) may be null.
int MakePostMessage(const char *url_str, membuffer *request, uri_type *url, int64_t contentLength,
                    const char *contentType, const char *extraLine, const char *protocolInfo, int64_t bodyLength);
int http_OpenHttpPost(const char *url_str, void **Handle, const char *contentType, int64_t contentLength,
                      int timeout, const char *extraLine, const char *protocolInfo, int64_t bodyLength);
// Writes the bytes as given; *size becomes the count written.
int http_WriteHttpPost(void *Handle, const char *buf, size_t *size, int timeout);
// Reads the answer, hands out its status, closes the connection and frees the handle.
int http_CloseHttpPost(void *Handle, int *httpStatus, int timeout);
