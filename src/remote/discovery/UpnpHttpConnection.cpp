/*
 * Serves one accepted connection from its first read to its close. wsHandleHTTPConnection feeds
 * the bytes to ParseHTTPRequest and passes a complete request either to the external handlers,
 * chosen by path prefix, or to the NOTIFY handler. Only an accepted notification can keep the
 * connection open for another request, which may already be waiting in the same buffer.
 * wsInitRequestHandler has to run before the first request, because it sets up the mutex that the
 * NOTIFY handler runs under.
 */
#include "remote/discovery/UpnpHttpConnection.h"

#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpWebServer.h"

#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace qm::discovery {

ws_handler_info_t gWsHandlerInfo[WS_MAX_EXT_HANDLERS];
// May be null: ProcessHTTPRequestForUPnPStack then returns -1 and the connection is closed.
ws_notify_fn ws_notify_handler = cpProcessGenaNotifyPacket;

namespace {

pthread_mutex_t GenaNotifyMutex;

bool stopping()
{
    return ts_task_was_killed(UPNP_TASK_WS) != 0;
}

bool isExtHandlePath(const HTTPHeader_t &rec)
{
    return rec.uri && std::strncmp(rec.uri, WS_EXT_HANDLE_PREFIX, std::strlen(WS_EXT_HANDLE_PREFIX)) == 0;
}

// Keeps a copy of the raw request for the external handlers, in at most one receive buffer; what
// does not fit is left out.
void StoreHTTPPacket(HTTPHeader_t *rec, const char *data, int32_t n)
{
    if (n <= 0)
        return;
    if (!rec->sWholePacket) {
        rec->sWholePacket = static_cast<char *>(std::calloc(DLNA_MAX_REQUEST_RECV_SIZE, 1));
        if (!rec->sWholePacket)
            return;
        rec->wholePacketSize = 0;
    }
    // One byte stays reserved for the terminator. With room for 10 and 25 bytes offered, 10 are
    // copied; after that room is 0 and further calls add nothing.
    const int64_t room = DLNA_MAX_REQUEST_RECV_SIZE - 1 - rec->wholePacketSize;
    const int64_t take = n < room ? n : room;
    std::memcpy(rec->sWholePacket + rec->wholePacketSize, data, size_t(take));
    rec->wholePacketSize += take;
    rec->sWholePacket[rec->wholePacketSize] = '\0';
}

// Needs a path that passed isExtHandlePath, as it skips the prefix without looking. Each handler
// whose own prefix fits the rest is called, not just the first, and its answer must come from
// malloc because it is freed here.
void offerToExtHandlers(int fd, HTTPHeader_t *rec)
{
    const char *rest = rec->uri + std::strlen(WS_EXT_HANDLE_PREFIX);
    for (ws_handler_info_t &h : gWsHandlerInfo) {
        if (!h.used || !h.handler || !h.prefix || std::strncmp(rest, h.prefix, std::strlen(h.prefix)) != 0)
            continue;
        char *answer = nullptr;
        int32_t length = 0;
        h.handler(rec->sWholePacket ? rec->sWholePacket : "", &answer, &length, rec);
        if (answer && length > 0)
            SEND(fd, answer, size_t(length), 0);
        std::free(answer);
    }
}

} // namespace

// Empties the handler table, so external handlers have to be registered after this call.
int32_t wsInitRequestHandler()
{
    pthread_mutex_init(&GenaNotifyMutex, nullptr);
    std::memset(gWsHandlerInfo, 0, sizeof gWsHandlerInfo);
    return 1;
}

void wsFinalRequestHandler()
{
    pthread_mutex_destroy(&GenaNotifyMutex);
}

int32_t ProcessHTTPRequestForUPnPStack(int32_t connId, int32_t, HTTPHeader_t *rec)
{
    if (connId < 0 || connId >= DLNA_MAX_CONNECTION || !rec)
        return -1;
    // The handler runs under the mutex, so notifications are processed one at a time, including
    // any wait for a pending subscription.
    pthread_mutex_lock(&GenaNotifyMutex);
    const ws_notify_fn handler = ws_notify_handler;
    const int32_t rc = handler ? handler(wsConn[connId].sock, rec) : -1;
    pthread_mutex_unlock(&GenaNotifyMutex);
    return rc;
}

// Owns arg, and must take its count off the event-server task on each way out, early returns
// included.
int32_t wsHandleHTTPConnection(void *arg)
{
    // The accept task counted this job into the event-server task before handing it over.
    auto *job = static_cast<ws_job_t *>(arg);
    const int32_t id = job ? job->connId : -1;
    std::free(job);
    if (id < 0 || id >= DLNA_MAX_CONNECTION) {
        ts_task_dec(UPNP_TASK_WS);
        return 1;
    }
    HTTPHeader_t rec{};
    char *buf = static_cast<char *>(std::malloc(DLNA_MAX_REQUEST_RECV_SIZE));
    if (!buf) {
        wsCloseConnection(id, 0);
        ts_task_dec(UPNP_TASK_WS);
        return 1;
    }
    const int fd = wsConn[id].sock;
    int32_t offset = 0;
    int32_t idle = 0;
    int64_t requestStart = 0; // first byte of the request being read, 0 before it
    bool done = false;
    while (!done && !stopping()) {
        // Reads in behind the bytes left from the last round and keeps one byte free for the
        // terminator.
        const int32_t n =
            wsReadConnection(id, buf + offset, DLNA_MAX_REQUEST_RECV_SIZE - 1 - offset, ws_durations.readWaitUsec.load());
        if (stopping())
            break;
        const int64_t now = upnp_monotonic_usec();
        // A request still incomplete this long after its first byte is dropped: a peer that
        // trickles it must not keep the one worker from the next connection.
        if (requestStart && now - requestStart > ws_durations.requestTotalUsec.load())
            break;
        if (n == WS_READ_TIMEOUT) {
            // A single timeout is tolerated; WS_IDLE_READS of them in a row, with no data between,
            // end the connection.
            if (++idle < WS_IDLE_READS)
                continue;
            break;
        }
        if (n <= 0)
            break;
        idle = 0;
        if (!requestStart)
            requestStart = now;
        int32_t len = offset + n;
        buf[len] = '\0';
        for (;;) {
            int32_t consumed = 0;
            const int32_t r = ParseHTTPRequest(&rec, buf, &consumed, len);
            // Done before the result is examined, so that a request spread over several reads is
            // kept piece by piece before its bytes leave the buffer.
            if (isExtHandlePath(rec))
                StoreHTTPPacket(&rec, buf, consumed);
            if (r == HTTP_PARSE_COMPLETE) {
                int32_t handed = -1;
                if (isExtHandlePath(rec)) {
                    offerToExtHandlers(fd, &rec);
                    rec.connection = HTTP_CONNECTION_CLOSE;
                } else if (wsConn[id].connType == WS_CONN_TYPE_UPNP) {
                    handed = ProcessHTTPRequestForUPnPStack(id, 0, &rec);
                }
                // handed is still -1 unless the NOTIFY handler ran, so a request served by
                // external handlers ends the connection.
                if (rec.version < 11 || rec.connection == HTTP_CONNECTION_CLOSE || handed != 1) {
                    done = true;
                    break;
                }
                ClearHTTPHeader(&rec);
                if (len > consumed) { // pipelined: parse the next one at once
                    // With 900 bytes held and 600 consumed, the last 300 move to the front and are
                    // parsed without another read.
                    std::memmove(buf, buf + consumed, size_t(len - consumed));
                    len -= consumed;
                    buf[len] = '\0';
                    requestStart = now;
                    continue;
                }
                requestStart = 0;
                offset = 0;
                break;
            }
            if (r == HTTP_PARSE_MORE) {
                // Keeps the unparsed tail at the front; the next read adds to it at offset.
                std::memmove(buf, buf + consumed, size_t(len - consumed));
                offset = len - consumed;
                buf[offset] = '\0';
                if (offset >= DLNA_MAX_REQUEST_RECV_SIZE - 1) { // nothing more fits
                    wsSendHTTPErrorResponse(fd, HTTP_ENTITY_TOO_LARGE);
                    done = true;
                    break;
                }
            } else if (r == HTTP_PARSE_STORED) {
                offset = 0;
            } else {
                wsSendHTTPErrorResponse(fd, r);
                done = true;
                break;
            }
            // A client that asked for this may hold its body back until it arrives, so it goes out
            // once the header has been parsed.
            if (rec.expectContinue && rec.state != HTTP_STATE_HEADER)
                SendContinuation(fd);
            break;
        }
    }
    wsCloseConnection(id, 0);
    ClearHTTPHeader(&rec);
    std::free(buf);
    ts_task_dec(UPNP_TASK_WS);
    return 1;
}

} // namespace qm::discovery
