/*
 * Opens HTTP transfers over a TCP connection and hands the caller an opaque handle, so that a body
 * can be moved in blocks instead of all at once. The opening calls build the request, connect, and
 * send it; a GET also reads the answer up to its headers, while a POST leaves that to its close.
 * Body bytes of a GET then go from the socket through the parser's buffer to the caller. A handle
 * lives from a successful open to its close, which frees it, and a time-out applies to each socket
 * wait, not to the whole transfer.
 */
#include "upnp/http/HttpClientStream.h"

#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/webserver/WebServer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// State behind the void handle of a GET. The response parser and readPos belong to the reading
// thread; only cancel is atomic, because http_CancelHttpGet may set it from another thread.
struct HttpGetHandle {
    HttpParser response;
    SocketInfo sock_info;
    std::atomic<int> cancel{0};
    // Counted from the first body byte in the buffer, so it is right only while nothing is
    // discarded there. http_ReadHttpGet discards what it returns, so mixing both readers on one
    // handle would make the _Ex reader skip bytes.
    size_t readPos = 0;  // http_ReadHttpGet_Ex: body bytes already handed out
    int64_t length = 0; // as handed out at opening
};

// Holds no parser: the answer to a POST is read at close, into a temporary HttpGetHandle.
struct HttpPostHandle {
    SocketInfo sock_info;
    int64_t contentLength;
};

// Indexed by the HTTP_GET_* values, so the order must match them. Slot 0 is null because a plain
// GET sends no such line and MakeGetMessage returns before looking it up.
const char *const kTransferModeLines[] = {
    nullptr,
    "transferMode.dlna.org: Background",
    "transferMode.dlna.org: Streaming",
    "transferMode.dlna.org: Interactive",
};

// Status line and headers of the answer; the body read method is known afterwards.
int readResponseLineAndHeaders(SocketInfo *info, HttpParser *parser, int timeout, int *httpError)
{
    char buf[HTTP_READ_BYTES];
    while (parser->position < POS_ENTITY || parser->ent_position == ENTREAD_DETERMINE_READ_METHOD) {
        // A finished message may still have no read method determined; without this exit the loop
        // would wait for bytes that need not come.
        if (parser->position == POS_COMPLETE)
            break;
        // Tested before each read on everything received so far, so the buffer can pass the limit
        // by up to one block before the answer is refused.
        if (parser->msg.msg.length > HTTP_MAX_HEADER_BYTES) {
            *httpError = 413;
            return UPNP_E_OUTOF_BOUNDS;
        }
        // Each read starts with the full time-out: with 30 seconds, a peer that sends a few bytes
        // every 20 seconds is still accepted until the size limit above stops it.
        int t = timeout;
        const int n = sock_read(info, buf, sizeof(buf), &t);
        if (n > 0) {
            if (parser_append(parser, buf, static_cast<size_t>(n)) == PARSE_FAILURE) {
                *httpError = parser->http_error_code;
                return UPNP_E_BAD_HTTPMSG;
            }
        } else if (n == 0) {
            *httpError = 400;
            return UPNP_E_BAD_HTTPMSG;
        } else {
            return n;
        }
    }
    return 0;
}

// Starts a new answer from the bytes that followed an interim 100 answer.
int restartAfterInterim(HttpParser *parser, http_method_t method)
{
    membuffer *raw = &parser->msg.msg;
    // One read may have brought the interim answer together with the start of the real one. Those
    // bytes cannot be read from the socket again, so they are copied out before the message that
    // holds them is destroyed.
    const std::string rest(raw->buf + parser->entity_start_position, raw->length - parser->entity_start_position);
    httpmsg_destroy(&parser->msg);
    parser_response_init(parser, method);
    // With nothing left over, the fresh parser simply waits for the next read. If the leftover
    // already holds all headers, the caller's second readResponseLineAndHeaders returns without
    // touching the socket.
    if (!rest.empty() && parser_append(parser, rest.data(), rest.size()) == PARSE_FAILURE)
        return UPNP_E_BAD_HTTPMSG;
    return 0;
}

// Status line and headers of the answer to method, into the parser the caller initialised.
int readAnswerHead(SocketInfo *info, HttpParser *p, http_method_t method, bool skipInterim, int timeout)
{
    int httpError = 0;
    int rc = readResponseLineAndHeaders(info, p, timeout, &httpError);
    if (rc == 0 && skipInterim && p->msg.status_code == 100) {
        rc = restartAfterInterim(p, method);
        if (rc == 0)
            rc = readResponseLineAndHeaders(info, p, timeout, &httpError);
    }
    memptr value;
    if (rc == 0 && p->ent_position == ENTREAD_USING_CLEN && httpmsg_find_hdr(&p->msg, HDR_CONTENT_LENGTH, &value) &&
        raw_to_int(&value, 10) < 0)
        rc = UPNP_E_BAD_HTTPMSG; // a length we cannot read
    // All failures, a time-out included, become one code here, so callers cannot tell a slow peer
    // from a malformed answer.
    return rc == 0 ? 0 : UPNP_E_BAD_RESPONSE;
}

// Returns the connected socket, or a negative code. With a proxy only the peer changes; the
// request built earlier already names the real host.
int connectTo(const char *proxy_str, const uri_type *url)
{
    uri_type peer, fixed;
    if (proxy_str) {
        if (http_FixStrUrl(proxy_str, strlen(proxy_str), &peer) != 0)
            return UPNP_E_INVALID_URL;
    } else {
        peer = *url;
    }
    return http_Connect(&peer, &fixed);
}

// Takes over request and destroys it on every path, so callers must not touch it afterwards.
// Handle and the other results are written only on success.
int openGet(const char *url_str, const char *proxy_str, membuffer *request, const uri_type *url,
            bool skipInterim, void **Handle, char **contentType, int64_t *contentLength, int *httpStatus,
            int timeout)
{
    const int sock = connectTo(proxy_str, url);
    if (sock < 0) {
        membuffer_destroy(request);
        return sock;
    }
    auto *h = new (std::nothrow) HttpGetHandle;
    if (!h) {
        // No SocketInfo holds the descriptor yet, so it is closed directly. Further down,
        // http_CloseHttpGet releases socket, message and handle together, which is why both are
        // initialised before the first step that can fail.
        close(sock);
        membuffer_destroy(request);
        return UPNP_E_OUTOF_MEMORY;
    }
    sock_init(&h->sock_info, sock);
    parser_response_init(&h->response, HTTPMETHOD_GET);
    int t = timeout;
    int rc = http_SendMessage(&h->sock_info, &t, "b", request->buf, request->length);
    membuffer_destroy(request);
    if (rc == 0)
        rc = readAnswerHead(&h->sock_info, &h->response, HTTPMETHOD_GET, skipInterim, timeout);
    if (rc != 0) {
        http_CloseHttpGet(h);
        return rc;
    }
    HttpParser *p = &h->response;
    if (p->ent_position == ENTREAD_USING_CLEN)
        h->length = p->content_length;
    else if (p->ent_position == ENTREAD_UNTIL_CLOSE)
        h->length = UPNP_UNTIL_CLOSE;
    else if (parser_entity_is_chunked(p))
        h->length = UPNP_USING_CHUNKED;
    else
        h->length = 0;
    memptr ctype;
    *contentType = httpmsg_find_hdr(&p->msg, HDR_CONTENT_TYPE, &ctype) ? ctype.buf : nullptr;
    *contentLength = h->length;
    *httpStatus = p->msg.status_code;
    *Handle = h;
    return 0;
}

int openGetTyped(const char *url_str, const char *proxy_str, int transferType, bool skipInterim, void **Handle,
                 char **contentType, int64_t *contentLength, int *httpStatus, int timeout)
{
    if (!url_str || !Handle || !contentType || !contentLength || !httpStatus)
        return UPNP_E_INVALID_PARAM;
    *Handle = nullptr;
    membuffer request;
    uri_type url;
    const int rc = MakeGetMessage(url_str, proxy_str, &request, &url, transferType);
    if (rc != 0)
        return rc;
    return openGet(url_str, proxy_str, &request, &url, skipInterim, Handle, contentType, contentLength, httpStatus,
                   timeout);
}

// A character that is not a hex digit counts as 0, so malformed flags set no bits and lead to a
// plain transfer.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Shared by both readers: reads 2048-byte blocks until want decoded bytes are buffered or the
// body is done. keep bounds what may pile up in the buffer beyond want.
int fillBody(HttpGetHandle *h, size_t want, size_t keep, int timeout)
{
    HttpParser *p = &h->response;
    char buf[HTTP_READ_BYTES];
    // parser_buffered_entity counts only decoded bytes, while the check below counts everything
    // held after the headers. A huge chunk that is still incomplete is therefore stopped by keep
    // even though want is not reached.
    while (p->position != POS_COMPLETE && parser_buffered_entity(p) < want) {
        if (p->msg.msg.length - p->entity_start_position > keep)
            return UPNP_E_BAD_RESPONSE;
        int t = timeout;
        const int n = sock_read(&h->sock_info, buf, sizeof(buf), &t);
        // Must come before n is looked at: cancelling shuts down the reading side, which makes the
        // read return 0. For a body that runs until close, that would otherwise pass as a normal
        // end and a cut body as a whole one.
        if (h->cancel.load())
            return UPNP_E_CANCELED;
        if (n > 0) {
            if (parser_append(p, buf, static_cast<size_t>(n)) == PARSE_FAILURE)
                return UPNP_E_BAD_RESPONSE;
        } else if (n == 0) {
            // Only a body without a stated end may finish by the peer closing. With a length or
            // chunks the loop runs only while bytes are missing, so a close here means a truncated
            // body.
            if (p->ent_position != ENTREAD_UNTIL_CLOSE) {
                p->http_error_code = 400;
                return UPNP_E_BAD_HTTPMSG;
            }
            p->position = POS_COMPLETE;
        } else {
            return n;
        }
    }
    return 0;
}

} // namespace

// Looks at the second and third hex digits after FLAGS=, and the order of the tests decides when
// several bits are set. For FLAGS=01700000 the digits are 1 and 7; 7 contains bit 4, so the result
// is background although the 1 alone would give streaming. FLAGS=01200000 has neither 4 nor 8 in
// its third digit and gives streaming, or plain for an image.
int http_TransferTypeOfProtocolInfo(const char *protocolInfo)
{
    const char *flags = protocolInfo ? strstr(protocolInfo, "FLAGS=") : nullptr;
    if (!flags)
        return HTTP_GET_PLAIN;
    flags += 6;
    const bool image = strstr(protocolInfo, "image") != nullptr;
    // Each digit is read only if the ones before it are present, so a text that ends right after
    // FLAGS= is not read past its terminator.
    const int second = flags[0] ? hexDigit(flags[1]) : 0;
    const int third = flags[0] && flags[1] ? hexDigit(flags[2]) : 0;
    if (third & 4)
        return HTTP_GET_BACKGROUND;
    if (third & 8)
        return image ? HTTP_GET_INTERACTIVE : HTTP_GET_PLAIN;
    if ((second & 1) && !image)
        return HTTP_GET_STREAMING;
    return HTTP_GET_PLAIN;
}

int MakeGetMessage(const char *url_str, const char *proxy_str, membuffer *request, uri_type *url, int transferType)
{
    membuffer_init(request);
    if (!url_str || http_FixStrUrl(url_str, strlen(url_str), url) != 0)
        return UPNP_E_INVALID_URL;
    // Also guards the table lookup below, which uses transferType as its index.
    if (transferType < HTTP_GET_PLAIN || transferType > HTTP_GET_INTERACTIVE)
        return UPNP_E_INVALID_PARAM;
    const char *path = proxy_str ? url_str : url->pathquery.buff;
    const size_t pathLen = proxy_str ? strlen(url_str) : url->pathquery.size;
    const token &host = url->hostport.text;
    if (transferType == HTTP_GET_PLAIN)
        return http_MakeMessage(request, 1, 1, "QsbcDCUc", HTTPMETHOD_GET, path, pathLen, "HOST: ", host.buff,
                                host.size);
    return http_MakeMessage(request, 1, 1, "QscsbcDCkc", HTTPMETHOD_GET, path, pathLen,
                            kTransferModeLines[transferType], "HOST: ", host.buff, host.size);
}

int http_OpenHttpGet(const char *url_str, void **Handle, char **contentType, int64_t *contentLength,
                     int *httpStatus, int timeout)
{
    return openGetTyped(url_str, nullptr, HTTP_GET_PLAIN, false, Handle, contentType, contentLength, httpStatus,
                        timeout);
}

int http_OpenHttpGetProxy(const char *url_str, const char *proxy_str, void **Handle, char **contentType,
                          int64_t *contentLength, int *httpStatus, int timeout)
{
    return openGetTyped(url_str, proxy_str, HTTP_GET_PLAIN, false, Handle, contentType, contentLength, httpStatus,
                        timeout);
}

int http_OpenHttpGet2(const char *url_str, const char *protocolInfo, void **Handle, char **contentType,
                      int64_t *contentLength, int *httpStatus, int timeout)
{
    return openGetTyped(url_str, nullptr, http_TransferTypeOfProtocolInfo(protocolInfo), true, Handle, contentType,
                        contentLength, httpStatus, timeout);
}

int http_OpenHttpGetProxy2(const char *url_str, const char *proxy_str, const char *protocolInfo, void **Handle,
                           char **contentType, int64_t *contentLength, int *httpStatus, int timeout)
{
    return openGetTyped(url_str, proxy_str, http_TransferTypeOfProtocolInfo(protocolInfo), true, Handle,
                        contentType, contentLength, httpStatus, timeout);
}

int http_OpenHttpGetEx(const char *url_str, void **Handle, char **contentType, int64_t *contentLength,
                       int *httpStatus, int lowRange, int highRange, int timeout)
{
    if (!url_str || !Handle || !contentType || !contentLength || !httpStatus)
        return UPNP_E_INVALID_PARAM;
    *Handle = nullptr;
    // Both ends are inclusive: 0 and 99 ask for 100 bytes, and equal values ask for a single byte.
    if (highRange < lowRange)
        return UPNP_E_INTERNAL_ERROR;
    uri_type url;
    if (http_FixStrUrl(url_str, strlen(url_str), &url) != 0)
        return UPNP_E_INVALID_URL;
    ResponsePlan plan{};
    snprintf(plan.rangeHeader, sizeof(plan.rangeHeader), "Range: bytes=%d-%d\r\n", lowRange, highRange);
    membuffer request;
    membuffer_init(&request);
    const token &host = url.hostport.text;
    const int rc = http_MakeMessage(&request, 1, 1, "QsbcGDCUc", HTTPMETHOD_GET, url.pathquery.buff,
                                    url.pathquery.size, "HOST: ", host.buff, host.size, &plan);
    if (rc != 0)
        return rc;
    return openGet(url_str, nullptr, &request, &url, false, Handle, contentType, contentLength, httpStatus, timeout);
}

int http_ReadHttpGet(void *Handle, char *buf, size_t *size, int timeout)
{
    auto *h = static_cast<HttpGetHandle *>(Handle);
    if (!h || !size || (*size > 0 && !buf))
        return UPNP_E_INVALID_PARAM;
    if (h->cancel.load())
        return UPNP_E_CANCELED;
    // The allowance grows with the request, so a caller's buffer larger than
    // HTTP_STREAM_MAX_BUFFERED can still be filled.
    const int rc = fillBody(h, *size, *size + HTTP_STREAM_MAX_BUFFERED, timeout);
    if (rc != 0)
        return rc;
    HttpParser *p = &h->response;
    const size_t n = std::min(parser_buffered_entity(p), *size);
    if (n > 0)
        memcpy(buf, p->msg.msg.buf + p->entity_start_position, n);
    // Dropping the copied bytes makes the next call start at the first unread one and keeps memory
    // bounded on long bodies. http_HttpGetProgress adds the discarded count back in.
    parser_discard_entity(p, n);
    *size = n;
    return 0;
}

int http_ReadHttpGet_Ex(void *Handle, char *buf, size_t *size, int timeout)
{
    auto *h = static_cast<HttpGetHandle *>(Handle);
    if (!h || !size || (*size > 0 && !buf))
        return UPNP_E_INVALID_PARAM;
    if (h->cancel.load())
        return UPNP_E_CANCELED;
    // Since nothing is discarded, want is measured from the start of the body and the fixed limit
    // covers all of it, including parts already handed out. A body well beyond
    // HTTP_STREAM_MAX_BUFFERED thus fails with UPNP_E_BAD_RESPONSE partway through.
    const int rc = fillBody(h, h->readPos + *size, HTTP_STREAM_MAX_BUFFERED, timeout);
    if (rc != 0)
        return rc;
    HttpParser *p = &h->response;
    const size_t have = parser_buffered_entity(p);
    // At the end of the body less may be there than asked: with 3500 bytes held, readPos 3000 and
    // *size 1000, 500 are copied; the next call gives 0.
    const size_t n = have > h->readPos ? std::min(have - h->readPos, *size) : 0;
    if (n > 0)
        memcpy(buf, p->msg.msg.buf + p->entity_start_position + h->readPos, n);
    h->readPos += n;
    *size = n;
    return 0;
}

// The count includes bytes received but not yet read by the caller. The total may be
// UPNP_UNTIL_CLOSE or UPNP_USING_CHUNKED, both negative, so test it before computing a percentage.
int http_HttpGetProgress(void *Handle, int64_t *length, int64_t *total)
{
    auto *h = static_cast<HttpGetHandle *>(Handle);
    if (!h || !length || !total)
        return UPNP_E_INVALID_PARAM;
    *length = static_cast<int64_t>(h->response.msg.amount_discarded + parser_buffered_entity(&h->response));
    *total = h->length;
    return 0;
}

int http_CancelHttpGet(void *Handle)
{
    auto *h = static_cast<HttpGetHandle *>(Handle);
    if (!h)
        return UPNP_E_INVALID_PARAM;
    // Set before the shutdown, so that the woken read finds it. It is never cleared: later reads
    // fail at once, and the handle must still be closed. Closing deletes the handle, so it must
    // not overlap with this call.
    h->cancel.store(1);
    // Wakes a read that waits on this connection; it then sees the flag.
    if (h->sock_info.socket >= 0)
        shutdown(h->sock_info.socket, SHUT_RD);
    return 0;
}

// Also the clean-up path of openGet, so it must work on a handle whose answer was never read. The
// content type handed out at opening points into the message destroyed here.
int http_CloseHttpGet(void *Handle)
{
    auto *h = static_cast<HttpGetHandle *>(Handle);
    if (!h)
        return UPNP_E_INVALID_PARAM;
    sock_destroy(&h->sock_info, SHUT_RDWR);
    httpmsg_destroy(&h->response.msg);
    delete h;
    return 0;
}

int MakePostMessage(const char *url_str, membuffer *request, uri_type *url, int64_t contentLength,
                    const char *contentType, const char *extraLine, const char *protocolInfo, int64_t bodyLength)
{
    membuffer_init(request);
    if (!url_str || http_FixStrUrl(url_str, strlen(url_str), url) != 0)
        return UPNP_E_INVALID_URL;
    // Of the negative values only the two modes pass; -1, for instance, is refused.
    if (!contentType || (contentLength < 0 && contentLength != UPNP_USING_CHUNKED && contentLength != UPNP_UNTIL_CLOSE))
        return UPNP_E_INVALID_PARAM;
    char features[256];
    const char *featuresLine = nullptr;
    const char *dlna = protocolInfo ? strstr(protocolInfo, "DLNA.ORG_") : nullptr;
    if (dlna) {
        // The prefix has 26 characters and the precision caps the rest at 199, so with the
        // terminator at most 226 of the 256 bytes are used. Longer DLNA text is cut.
        snprintf(features, sizeof(features), "contentFeatures.dlna.org: %.199s", dlna);
        featuresLine = features;
    }
    const char *path = url->pathquery.buff;
    const size_t pathLen = url->pathquery.size;
    const token &host = url->hostport.text;
    // This mode passes on neither extraLine nor the contentFeatures line.
    if (contentLength == UPNP_UNTIL_CLOSE)
        return http_MakeMessage(request, 1, 1, "QsbcDCUTc", HTTPMETHOD_POST, path, pathLen, "HOST: ", host.buff,
                                host.size, contentType);
    // The formats differ only in the letter e, which takes no argument, so one call with the same
    // argument list serves both. A change to either format must keep that list in step.
    const char *fmt = contentLength == UPNP_USING_CHUNKED ? "QMFesbcDCUTNc" : "QMFsbcDCUTNc";
    const long long n = contentLength == UPNP_USING_CHUNKED ? bodyLength : contentLength;
    return http_MakeMessage(request, 1, 1, fmt, HTTPMETHOD_POST, path, pathLen, extraLine, featuresLine, "HOST: ",
                            host.buff, host.size, contentType, n);
}

int http_OpenHttpPost(const char *url_str, void **Handle, const char *contentType, int64_t contentLength,
                      int timeout, const char *extraLine, const char *protocolInfo, int64_t bodyLength)
{
    if (!url_str || !Handle || !contentType)
        return UPNP_E_INVALID_PARAM;
    *Handle = nullptr;
    membuffer request;
    uri_type url;
    int rc = MakePostMessage(url_str, &request, &url, contentLength, contentType, extraLine, protocolInfo, bodyLength);
    if (rc != 0)
        return rc;
    const int sock = connectTo(nullptr, &url);
    if (sock < 0) {
        membuffer_destroy(&request);
        return sock;
    }
    auto *h = new (std::nothrow) HttpPostHandle;
    if (!h) {
        close(sock);
        membuffer_destroy(&request);
        return UPNP_E_OUTOF_MEMORY;
    }
    sock_init(&h->sock_info, sock);
    h->contentLength = contentLength;
    int t = timeout;
    // Only the head is sent. Even when it asks for an interim 100 answer, nothing waits for it
    // here; http_CloseHttpPost skips it later.
    rc = http_SendMessage(&h->sock_info, &t, "b", request.buf, request.length);
    membuffer_destroy(&request);
    if (rc != 0) {
        sock_destroy(&h->sock_info, SHUT_RDWR);
        delete h;
        return rc;
    }
    *Handle = h;
    return 0;
}

int http_WriteHttpPost(void *Handle, const char *buf, size_t *size, int timeout)
{
    auto *h = static_cast<HttpPostHandle *>(Handle);
    if (!h || !size || (*size > 0 && !buf))
        return UPNP_E_INVALID_PARAM;
    if (*size == 0)
        return 0;
    int t = timeout;
    const int n = sock_write(&h->sock_info, buf, *size, &t);
    // Some bytes may have gone out before the failure, but that count is lost and *size becomes 0,
    // so repeating the same block could send part of it twice.
    if (n < 0) {
        *size = 0;
        return n == -1 ? UPNP_E_SOCKET_WRITE : n;
    }
    *size = static_cast<size_t>(n);
    return 0;
}

// Past the parameter check the handle is freed whatever the result, so it must not be used again
// even after an error. The status is handed out on failure too, and is 0 when there was no memory
// to read the answer.
int http_CloseHttpPost(void *Handle, int *httpStatus, int timeout)
{
    auto *h = static_cast<HttpPostHandle *>(Handle);
    if (!h || !httpStatus)
        return UPNP_E_INVALID_PARAM;
    // Read as a streaming answer so that the interim 100 that our "expect" asks for is skipped;
    // the whole body is kept, within the limit of received messages.
    auto *answer = new (std::nothrow) HttpGetHandle;
    int rc = UPNP_E_OUTOF_MEMORY;
    *httpStatus = 0;
    if (answer) {
        // A copy that lets fillBody read from the same socket; h stays the owner. That is why
        // answer is released by hand below: http_CloseHttpGet would close the descriptor, and
        // sock_destroy on h would then close it a second time.
        answer->sock_info = h->sock_info;
        HttpParser *p = &answer->response;
        parser_response_init(p, HTTPMETHOD_POST);
        rc = readAnswerHead(&h->sock_info, p, HTTPMETHOD_POST, true, timeout);
        // A g_maxContentLength of 0 means no limit. A stated length above the limit is refused
        // before any more of the body is read; other bodies are checked by fillBody as they grow.
        const size_t limit = g_maxContentLength != 0 ? g_maxContentLength : SIZE_MAX;
        if (rc == 0 && p->ent_position == ENTREAD_USING_CLEN && p->content_length > limit)
            rc = UPNP_E_OUTOF_BOUNDS;
        else if (rc == 0)
            rc = fillBody(answer, SIZE_MAX, limit, timeout);
        *httpStatus = p->msg.status_code;
        httpmsg_destroy(&p->msg);
        delete answer;
    }
    sock_destroy(&h->sock_info, SHUT_RDWR);
    delete h;
    return rc;
}
