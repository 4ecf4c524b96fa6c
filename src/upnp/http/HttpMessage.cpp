/*
 * Builds HTTP messages from strings of format letters, sends them with file bodies, and parses
 * what comes back. An answer's headers are composed in a membuffer by makeMessage, while
 * http_SendMessage writes ready bytes and files to the socket as a ResponsePlan describes. A
 * regular file goes out through stepBody, whose whole progress sits in a StreamBody, so that a
 * send can stop at a full socket and be handed to the mini-server; other sources are read into a
 * buffer block by block. On the receiving side http_RecvAppend feeds the parser and enforces the
 * size limits. The client calls build on the same pieces: fix the URL, connect, write the request,
 * then read the response.
 */
#include "upnp/http/HttpMessage.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/MiniServer.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/webserver/WebServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <charconv>
#include <string>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

namespace {

// Indexed directly by tm_wday and tm_mon, so Sunday and January must stay at index 0. HTTP dates
// need these English names whatever the locale is.
const char *const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The longest chunk head is the one for a full 1 MiB piece, "100000" plus CR LF, which is 8 bytes;
// the tail is 2. Raising kMaxBodyPiece a lot means checking this room again.
const size_t kChunkRoom = 10; // reserved in front of and behind the data for chunk framing
const size_t kMaxBodyPiece = 1024 * 1024;
// A body the loop's own thread sends whole when the socket takes it at once (artwork, short files).
const uint64_t kLoopBodyBytes = 64 * 1024;

bool atLeast11(int major, int minor)
{
    return major > 1 || (major == 1 && minor >= 1);
}

// Declared apart from its body so that the format attribute can be attached and the compiler
// checks the arguments against the format.
int appendf(membuffer *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int appendf(membuffer *buf, const char *fmt, ...)
{
    // Short text is formatted once on the stack. The first vsnprintf also reports the full length,
    // without the terminator: 255 characters still fit here, 256 go to the heap path.
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(small, sizeof(small), fmt, ap);
    va_end(ap);
    if (n < 0)
        return UPNP_E_OUTOF_MEMORY;
    if (static_cast<size_t>(n) < sizeof(small))
        return membuffer_append(buf, small, static_cast<size_t>(n));
    char *big = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (!big)
        return UPNP_E_OUTOF_MEMORY;
    // The first pass has used up the argument list, so it has to be started again before
    // formatting a second time.
    va_start(ap, fmt);
    vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap);
    va_end(ap);
    const int rc = membuffer_append(buf, big, static_cast<size_t>(n));
    free(big);
    return rc;
}

// name, the number in decimal and CR LF.
int appendNumberLine(membuffer *buf, const char *name, long long number)
{
    // A 64-bit number needs at most 20 characters with its sign. to_chars writes no terminator,
    // which is why the length is passed on from its end pointer.
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
    int rc = membuffer_append_str(buf, name);
    if (rc == 0)
        rc = membuffer_append(buf, digits, static_cast<size_t>(end - digits));
    return rc == 0 ? membuffer_append(buf, "\r\n", 2) : rc;
}

int appendLine(membuffer *buf, const char *text)
{
    if (membuffer_append_str(buf, text) != 0)
        return UPNP_E_OUTOF_MEMORY;
    return membuffer_append(buf, "\r\n", 2);
}

int appendDate(membuffer *buf, time_t t, const char *prefix, const char *suffix)
{
    // The date itself takes 29 characters for a four-digit year; the rest is for the prefix and
    // suffix. Text that does not fit is reported as UPNP_E_OUTOF_MEMORY, not cut.
    char date[128];
    if (http_FormatDate(date, sizeof(date), t, prefix, suffix) != 0)
        return UPNP_E_OUTOF_MEMORY;
    return membuffer_append_str(buf, date);
}

// Declared ahead because makeMessage and makeNested call each other: compound letters such as 'B',
// 'Q' and 'q' are spelled out as further format strings.
int makeMessage(membuffer *buf, int major, int minor, const char *fmt, va_list ap);

// Turns literal arguments into a va_list for makeMessage and appends to the same buffer, so nested
// output lands right where the outer message stands.
int makeNested(membuffer *buf, int major, int minor, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int rc = makeMessage(buf, major, minor, fmt, ap);
    va_end(ap);
    return rc;
}

// Walks the format and lets each letter take its own arguments from ap, in a fixed order and type.
// Nothing checks them, so a caller must pass exactly the types read here: 'N' takes a long long,
// 'b' a pointer and a size_t. The first failure ends the walk.
int makeMessage(membuffer *buf, int major, int minor, const char *fmt, va_list ap)
{
    const bool v11 = atLeast11(major, minor);
    int rc = 0;
    for (const char *p = fmt; *p && rc == 0; ++p) {
        switch (*p) {
        case 'A': {
            const char *s = va_arg(ap, const char *);
            // A null or empty block is left out entirely, because a line end alone would close the
            // headers early.
            if (s && *s)
                rc = appendLine(buf, s);
            break;
        }
        case 'B': {
            const int code = va_arg(ap, int);
            const char *text = http_get_code_text(code);
            char body[200];
            // The length is measured from the finished text, so it matches even if snprintf had to
            // cut it. With 404 and the text "Not Found" the body is 16 + 13 + 19 = 48 bytes.
            snprintf(body, sizeof(body), "%s%d %s%s", "<html><body><h1>", code, text ? text : "",
                     "</h1></body></html>");
            char *block = UpnpCustomHTTPHeadersCopy();
            // Writes the length, the type, the custom headers, the blank line and the body. Since
            // the headers are closed here, 'B' has to be the last letter of a message.
            rc = makeNested(buf, major, minor, "NTAcs", static_cast<long long>(strlen(body)), "text/html",
                            block, body);
            free(block);
            break;
        }
        case 'C':
            // Left out below 1.1, where closing after the answer is the default anyway.
            if (v11)
                rc = membuffer_append_str(buf, "Connection: close\r\n");
            break;
        case 'D':
            rc = appendDate(buf, static_cast<time_t>(UpnpClock_WallSeconds()), "Date: ", "\r\n");
            break;
        case 'E':
        case 'F':
        case 'M':
        case 'O':
        case 'P': {
            const char *s = va_arg(ap, const char *);
            // A null argument drops the header. Unlike 'A', an empty string still writes a line
            // end.
            if (s)
                rc = appendLine(buf, s);
            break;
        }
        case 'G': {
            const auto *plan = va_arg(ap, const ResponsePlan *);
            // The range header is copied as it stands, without a line end added, so the plan's
            // text has to bring its own; an empty text adds nothing.
            rc = plan ? membuffer_append_str(buf, plan->rangeHeader) : UPNP_E_OUTOF_MEMORY;
            break;
        }
        case 'H': {
            // Walks the linked list in order, one line per node, and stops at the first append
            // that fails. An empty list adds nothing.
            for (const auto *h = va_arg(ap, const userHTTPHeaderList *); h && rc == 0; h = h->next)
                rc = appendLine(buf, h->header);
            break;
        }
        case 'K':
            rc = membuffer_append_str(buf, "TRANSFER-ENCODING: chunked\r\n");
            break;
        case 'L': {
            const auto *plan = va_arg(ap, const ResponsePlan *);
            if (!plan)
                rc = UPNP_E_OUTOF_MEMORY;
            else if (plan->acceptLanguage[0])
                rc = membuffer_append_str(buf, "Content-Language: Utf-8\r\n");
            break;
        }
        case 'N':
            rc = appendNumberLine(buf, "Content-Length: ", va_arg(ap, long long));
            break;
        case 'Q': {
            const int method = va_arg(ap, int);
            const char *path = va_arg(ap, const char *);
            const size_t len = va_arg(ap, size_t);
            const char *name = method_to_str(static_cast<http_method_t>(method));
            if (!name || !path)
                rc = UPNP_E_OUTOF_MEMORY;
            else
                rc = makeNested(buf, major, minor, "ssbsdsdc", name, " ", path, len, " HTTP/", major, ".", minor);
            break;
        }
        case 'R': {
            const int code = va_arg(ap, int);
            // A negative code never reaches the text lookup. A code without a text fails the whole
            // message rather than sending a status line without a reason.
            const char *text = code < 0 ? nullptr : http_get_code_text(code);
            if (!text) {
                rc = UPNP_E_OUTOF_MEMORY;
                break;
            }
            // "HTTP/%d.%d %d %s\r\n"
            char line[64];
            // Holds just the part with the numbers: 5 bytes for "HTTP/", three separators and
            // three ints of at most 11 characters, 41 in all. The reason text is appended
            // separately, so its length does not matter for this array.
            char *at = line;
            const auto number = [&at, &line](long long n) { at = std::to_chars(at, line + sizeof(line), n).ptr; };
            memcpy(at, "HTTP/", 5);
            at += 5;
            number(major);
            *at++ = '.';
            number(minor);
            *at++ = ' ';
            number(code);
            *at++ = ' ';
            rc = membuffer_append(buf, line, static_cast<size_t>(at - line));
            if (rc == 0)
                rc = membuffer_append_str(buf, text);
            if (rc == 0)
                rc = membuffer_append(buf, "\r\n", 2);
            break;
        }
        case 'S':
        case 'U':
            rc = membuffer_append_str(buf, *p == 'S' ? "Server: " : "User-Agent: ");
            // The length is bounded by the array size, so the name is read no further than the
            // array even if it fills it.
            if (rc == 0)
                rc = membuffer_append(buf, AGENT_NAME, strnlen(AGENT_NAME, sizeof(AGENT_NAME) - 1));
            if (rc == 0)
                rc = membuffer_append(buf, "\r\n", 2);
            break;
        case 'T': {
            const char *type = va_arg(ap, const char *);
            if (!type)
                rc = UPNP_E_OUTOF_MEMORY;
            else if (strstr(type, "application/xhtml-print-e"))
                rc = appendf(buf, "Content-Type: %s\r\n", "application/xhtml-print-e");
            else if (strstr(type, "text/html"))
                rc = appendf(buf, "Content-Type: %s\r\n", "text/html");
            else
                rc = appendf(buf, "Content-Type: %s\r\n", type);
            break;
        }
        case 'X': {
            const char *s = va_arg(ap, const char *);
            rc = s ? membuffer_append_str(buf, "X-User-Agent: ") : UPNP_E_OUTOF_MEMORY;
            if (rc == 0)
                rc = membuffer_append_str(buf, s);
            break;
        }
        case 'b': {
            const char *bytes = va_arg(ap, const char *);
            const size_t len = va_arg(ap, size_t);
            rc = bytes ? membuffer_append(buf, bytes, len) : UPNP_E_OUTOF_MEMORY;
            break;
        }
        case 'c':
            rc = membuffer_append(buf, "\r\n", 2);
            break;
        case 'd':
            rc = appendf(buf, "%d", va_arg(ap, int));
            break;
        case 'e':
            if (v11)
                rc = membuffer_append_str(buf, "expect: 100-continue\r\n");
            break;
        case 'h':
            rc = appendf(buf, "%lld", va_arg(ap, long long));
            break;
        case 'k':
            if (v11)
                rc = membuffer_append_str(buf, "Connection: Keep-Alive\r\n");
            break;
        case 'q': {
            const int method = va_arg(ap, int);
            const auto *url = va_arg(ap, const uri_type *);
            uri_type fixed;
            // A URL that is not plain http or has no host ends the message at once with its own
            // error code, which the common exit below would otherwise have to tell from a memory
            // failure.
            if (!url || http_FixUrl(url, &fixed) != 0) {
                membuffer_destroy(buf);
                return UPNP_E_INVALID_URL;
            }
            // Writes the request line and the HOST line but not the blank line, so further header
            // letters can follow. http_FixUrl has already put "/" in place of an empty path.
            rc = makeNested(buf, major, minor, "Qsbc", method, fixed.pathquery.buff, fixed.pathquery.size,
                            "HOST: ", fixed.hostport.text.buff, fixed.hostport.text.size);
            break;
        }
        case 's': {
            const char *s = va_arg(ap, const char *);
            rc = s ? membuffer_append_str(buf, s) : UPNP_E_OUTOF_MEMORY;
            break;
        }
        case 't': {
            const auto *t = va_arg(ap, const time_t *);
            // Gives the bare date with no header name and no line end, for use in the middle of a
            // line built from other letters.
            rc = t ? appendDate(buf, *t, "", "") : UPNP_E_OUTOF_MEMORY;
            break;
        }
        default:
            // No argument is taken for them either, so one passed along with an unknown letter
            // would be read by the next letter instead.
            break; // unknown letters are skipped
        }
    }
    // On failure the partial message is thrown away, so a caller never gets half a header block.
    // Apart from an invalid URL, the different causes are reported as one memory error.
    if (rc != 0) {
        membuffer_destroy(buf);
        return rc == UPNP_E_INVALID_URL ? rc : UPNP_E_OUTOF_MEMORY;
    }
    return 0;
}

// Where a body comes from: a file on disk (a media row's own, or opened here) or a virtual
// file read through the callbacks.
struct FileSource {
    // A descriptor of -1 and a null vfh mean nothing is open. There is no destructor: whoever
    // fills this in must call close(), or hand the file on.
    int fd = -1;
    bool ownsFd = false;
    UpnpWebFileHandle vfh = nullptr;
    bool isVirtual = false;

    // Returns the bytes read, 0 at the end and a negative number on failure, for both kinds of
    // source. A virtual source without a read callback counts as a failure.
    long long read(char *buf, size_t len)
    {
        if (isVirtual)
            return virtualDirCallback.read ? virtualDirCallback.read(vfh, buf, len) : -1;
        // A read broken off by a signal has delivered nothing, so it is tried again rather than
        // taken for an error.
        for (;;) {
            const ssize_t n = ::read(fd, buf, len);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }
    // Works on a source that failed to open as well. A descriptor borrowed from a media row has
    // ownsFd false and is left open for its owner.
    void close()
    {
        if (isVirtual) {
            if (virtualDirCallback.close && vfh)
                virtualDirCallback.close(vfh);
        } else if (ownsFd && fd >= 0) {
            ::close(fd);
        }
    }
};

bool openSource(const ResponsePlan *plan, const char *path, FileSource *src, bool *direct)
{
    *direct = false;
    // The order of choice is the plan's media row, a media key found here, a virtual file, then
    // the path on disk. The first that applies decides: if a media file does not open, the later
    // ones are not tried. *direct tells sendFile to honour the start offset even when no range is
    // active.
    if (plan->mediaRow) {
        src->fd = plan->mediaFd;
        *direct = true;
        return src->fd >= 0;
    }
    // The request did not look the media key up itself: do it here.
    if (!plan->mediaLookedUp) {
        if (char *key = web_server_media_key(path)) {
            WebMediaRow *row = web_server_media_row(key);
            free(key);
            if (row) {
                src->fd = open(row->fullPath, O_RDONLY | O_CLOEXEC);
                src->ownsFd = true;
                // The path was needed just for open, so the row looked up here can go; the
                // descriptor stays valid without it.
                free(row);
                *direct = true;
                return src->fd >= 0;
            }
        }
    }
    if (plan->isVirtualFile) {
        src->isVirtual = true;
        src->vfh = virtualDirCallback.open ? virtualDirCallback.open(path, 0) : nullptr;
        return src->vfh != nullptr;
    }
    src->fd = open(path, O_RDONLY | O_CLOEXEC);
    src->ownsFd = true;
    return src->fd >= 0;
}

int writeAll(SocketInfo *info, int *timeout, const char *bytes, size_t length)
{
    const int sent = sock_write(info, bytes, length, timeout);
    if (sent < 0)
        return sent;
    // A short count is turned into an error, so callers have to test for 0 alone. After it the
    // position within the message is lost and the connection cannot carry another answer.
    return static_cast<size_t>(sent) == length ? 0 : UPNP_E_SOCKET_WRITE;
}

// One step of a body: sends framing and file bytes until the body is done (0), the socket
// takes no more (1) or something fails (negative).
int stepBody(StreamBody *b)
{
    // Pending framing goes first, then the rest of the current piece, and a new piece is prepared
    // when both are empty. Progress is stored in b before each turn, so after a return of 1 a
    // later call, even on another thread, continues at the exact byte.
    for (;;) {
        if (GLOBAL_WIFI_IS_DISABLED)
            return UPNP_E_SOCKET_ERROR;
        if (b->framingAt < b->framingLength) {
            // framing joins the data that follows it
            const int more = b->lastQueued && b->framingLength - b->framingAt <= 5 ? 0 : MSG_MORE;
            // MSG_DONTWAIT keeps this from blocking whatever mode the socket is in, and
            // MSG_NOSIGNAL turns a closed peer into an error code instead of a SIGPIPE. The
            // closing chunk goes without MSG_MORE, since no data follows to push it out.
            const ssize_t n = send(b->socket, b->framing + b->framingAt, b->framingLength - b->framingAt,
                                   MSG_NOSIGNAL | MSG_DONTWAIT | more);
            if (n > 0) {
                b->framingAt += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 1 : -1;
        }
        if (b->pieceLeft > 0) {
            // sendfile moves b->offset forward itself and leaves the descriptor's own position
            // alone, so just pieceLeft needs counting here.
            const ssize_t n = sendfile(b->socket, b->file, &b->offset, static_cast<size_t>(b->pieceLeft));
            if (n > 0) {
                b->pieceLeft -= static_cast<uint64_t>(n);
                // The line end of a chunk may follow only after its last data byte, so it is
                // queued when the piece reaches zero and sent on the next turn.
                if (b->pieceLeft == 0 && b->chunked) {
                    memcpy(b->framing, "\r\n", 2);
                    b->framingAt = 0;
                    b->framingLength = 2;
                }
                continue;
            }
            if (n == 0)
                return UPNP_E_FILE_READ_ERROR; // the file shrank
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 1 : -1;
        }
        // Reached with no framing and no piece left, so the closing chunk is completely out.
        if (b->lastQueued)
            return 0;
        // An early end of file is fine with chunks, as no total was announced. With a fixed length
        // it is an error: offset 90 in a file of 100 bytes with 20 remaining sends 10, then stops
        // here with 10 still owed.
        if (b->remaining == 0 || b->offset >= b->fileEnd) {
            if (b->remaining > 0 && !b->chunked)
                return UPNP_E_FILE_READ_ERROR; // shorter than announced
            if (!b->chunked)
                return 0;
            // The zero chunk ends the body. An empty file comes straight here and sends nothing
            // but this.
            memcpy(b->framing, "0\r\n\r\n", 5);
            b->framingAt = 0;
            b->framingLength = 5;
            b->lastQueued = 1;
            continue;
        }
        // An unknown length (the largest number) stops at the end of the file.
        uint64_t piece = std::min<uint64_t>(b->remaining, static_cast<uint64_t>(b->fileEnd - b->offset));
        // Without chunked coding the whole rest is one piece. With it, a body of 2.5 MiB goes out
        // as chunks with the heads 100000, 100000 and 80000, in hexadecimal.
        if (b->chunked) {
            piece = std::min<uint64_t>(piece, kMaxBodyPiece);
            const int hl = snprintf(b->framing, sizeof(b->framing), "%zx\r\n", static_cast<size_t>(piece));
            b->framingAt = 0;
            b->framingLength = static_cast<size_t>(hl);
        }
        // remaining drops when a piece is announced, not when it is sent; bytes still to go are
        // pieceLeft plus remaining.
        b->pieceLeft = piece;
        b->remaining -= piece;
    }
}

// A body from a regular file: zero copy from the page cache to the socket, each piece a chunk
// when chunked coding is on. No buffer of its own; a peer that stops reading may leave the rest
// to the mini-server (http_RunStreamBody).
int sendRegularFile(SocketInfo *info, int *timeout, const ResponsePlan *plan, int fd, bool ownsFd, off_t offset,
                    off_t fileEnd, bool *parked)
{
    const int sock = info->socket;
    // sendfile has no flag for a single non-blocking call, so the socket itself must be
    // non-blocking for the time of the send. The old flags are kept to put them back.
    const int flags = fcntl(sock, F_GETFL, 0);
    if (flags == -1)
        return UPNP_E_SOCKET_ERROR;
    if (!(flags & O_NONBLOCK) && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == -1)
        return UPNP_E_SOCKET_ERROR;
    StreamBody body = {};
    body.socket = sock;
    body.file = fd;
    body.ownsFile = ownsFd ? 1 : 0;
    body.offset = offset;
    body.fileEnd = fileEnd;
    body.remaining = static_cast<uint64_t>(plan->readSendSize);
    body.chunked = plan->isChunkActive ? 1 : 0;
    int rc;
    const int wait = timeout ? *timeout : 0;
    // Without a real time limit the send may be parked with the mini-server. In that case 0 is
    // returned although the body is not finished, and *parked tells the caller so. The socket then
    // stays non-blocking, because the parked send still depends on it.
    if (wait == 0 || wait == SOCK_WAIT_FOREVER) {
        rc = http_RunStreamBody(&body);
        *parked = rc == 1;
        if (rc == 1)
            return 0;
    } else {
        // a bounded wait for the peer stays on this thread
        while ((rc = stepBody(&body)) == 1) {
            // The limit applies to each wait for the peer, not to the whole body, so a slow but
            // steady reader is not cut off.
            if ((rc = sock_wait_writable(info, wait)) != 0)
                break;
        }
    }
    // Later users of this connection expect the mode it had before, after a failure too.
    if (!(flags & O_NONBLOCK))
        fcntl(sock, F_SETFL, flags);
    return rc;
}

// A body read block by block (virtual files, files that are not regular): from one buffer of
// at most 1 MiB for this send, with the chunk framing written into room kept around the data.
int sendReadFile(SocketInfo *info, int *timeout, const ResponsePlan *plan, FileSource *src)
{
    const auto want = static_cast<uint64_t>(plan->readSendSize);
    // A small body gets a buffer of its own size, a larger or unknown one is read in pieces of 1
    // MiB.
    const size_t dataSize = want < kMaxBodyPiece ? static_cast<size_t>(want) : kMaxBodyPiece;
    char *buffer = static_cast<char *>(malloc(dataSize + 2 * kChunkRoom));
    if (!buffer)
        return UPNP_E_OUTOF_MEMORY;
    char *data = buffer + kChunkRoom;
    uint64_t remaining = want;
    int rc = 0;
    // Cleared on a read or write failure: without the closing chunk the peer can tell that the
    // body was cut, instead of taking a part for the whole.
    bool sendLastChunk = plan->isChunkActive != 0;
    while (remaining > 0) {
        const size_t ask = remaining < dataSize ? static_cast<size_t>(remaining) : dataSize;
        const long long n = src->read(data, ask);
        if (n < 0) {
            rc = UPNP_E_FILE_READ_ERROR;
            sendLastChunk = false;
            break;
        }
        // The source ended early. That is a normal end with chunks, but breaks the announced
        // length without them.
        if (n == 0) {
            if (!plan->isChunkActive)
                rc = UPNP_E_FILE_READ_ERROR;
            break;
        }
        remaining -= static_cast<uint64_t>(n);
        const char *out = data;
        size_t outLen = static_cast<size_t>(n);
        if (plan->isChunkActive) {
            // The head is placed right in front of the data so that one write carries the whole
            // chunk. For n = 500 the head is "1f4" plus CR LF, 5 bytes at data - 5; with the 2
            // bytes behind the data outLen is 507.
            char head[kChunkRoom + 1];
            const int hl = snprintf(head, sizeof(head), "%zx\r\n", static_cast<size_t>(n));
            memcpy(data - hl, head, static_cast<size_t>(hl));
            memcpy(data + n, "\r\n", 2);
            out = data - hl;
            outLen = static_cast<size_t>(n) + static_cast<size_t>(hl) + 2;
        }
        rc = writeAll(info, timeout, out, outLen);
        if (rc != 0) {
            sendLastChunk = false;
            break;
        }
    }
    // Also reached when nothing was to be read, since an empty chunked body still needs its end.
    if (sendLastChunk) {
        const int sent = sock_write(info, "0\r\n\r\n", 5, timeout);
        if (sent < 0)
            rc = sent;
    }
    free(buffer);
    return rc;
}

// Sends the body of a file as the plan says: from the range start, framed as chunks when
// chunked coding is on.
int sendFile(SocketInfo *info, int *timeout, const ResponsePlan *plan, const char *path)
{
    FileSource src;
    bool direct = false;
    if (!openSource(plan, path, &src, &direct)) {
        // openSource may have set some fields before it failed; close() copes with that state.
        src.close();
        return UPNP_E_FILE_READ_ERROR;
    }
    const int64_t offset = _atoi64(plan->rangeStartText);
    // Media files start at the plan's offset in any case; other files do so when a range is
    // active, and else from the beginning.
    const bool seek = direct || plan->isRangeActive;
    int rc;
    struct stat st;
    // Just a regular file has a size that can be relied on and suits sendfile. Pipes, devices and
    // virtual files go through the buffer.
    if (!src.isVirtual && fstat(src.fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bool parked = false;
        rc = sendRegularFile(info, timeout, plan, src.fd, src.ownsFd, seek ? static_cast<off_t>(offset) : 0,
                             st.st_size, &parked);
        // Closing here would be wrong: an owned descriptor now belongs to the parked copy, and a
        // borrowed one was duplicated for it.
        if (parked)
            return rc; // the parked body holds the file now
    } else {
        bool ok = true;
        if (seek && src.isVirtual)
            ok = virtualDirCallback.seek && virtualDirCallback.seek(src.vfh, offset, SEEK_CUR) == 0;
        else if (seek)
            ok = lseek(src.fd, static_cast<off_t>(offset), SEEK_CUR) != -1;
        rc = ok ? sendReadFile(info, timeout, plan, &src) : UPNP_E_FILE_READ_ERROR;
    }
    src.close();
    return rc;
}

bool isHttpScheme(const token &scheme)
{
    // The token is not null-terminated, so the size is tested first; it also rules out "https",
    // which has five characters.
    return scheme.size == 4 && strncasecmp(scheme.buff, "http", 4) == 0;
}

int connectWithTimeout(int sock, const sockaddr *addr, socklen_t len, int timeoutSecs)
{
    // A blocking connect would wait as long as the system likes, so the socket is made
    // non-blocking and poll supplies the limit.
    if (sock_make_no_blocking(sock) != 0)
        return -1;
    int rc = connect(sock, addr, len);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd pfd = {sock, POLLOUT, 0};
        int prc;
        do {
            // A signal restarts the wait with the full time, so the total can exceed timeoutSecs.
            prc = poll(&pfd, 1, timeoutSecs * 1000);
        } while (prc < 0 && errno == EINTR);
        int err = 0;
        socklen_t errLen = sizeof(err);
        // Writable means no more than that the attempt has ended; SO_ERROR tells whether it
        // succeeded. A poll result of 0 is the timeout and counts as failure.
        if (prc == 1 && getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0)
            rc = 0;
        else
            rc = -1;
    }
    // Back to blocking on success and failure alike. The caller owns the socket and closes it when
    // this returns non-zero.
    if (sock_make_blocking(sock) != 0)
        return -1;
    return rc;
}

// The address to connect to: the parsed one, or the first IPv4 or IPv6 address of a host name.
// Only a client resolves, for a URL it was given to fetch; the server never does (a request's
// URI keeps its host as text).
bool destinationAddress(const hostport_type &hostport, sockaddr_storage *out)
{
    *out = hostport.IPaddress;
    // A numeric address was already parsed, so no name lookup is needed and its port is in place.
    if (out->ss_family == AF_INET || out->ss_family == AF_INET6)
        return true;
    const token &text = hostport.text;
    // "host:8080" gives the name "host"; without a colon find returns the end and the whole text
    // is the name.
    const size_t colon = static_cast<size_t>(std::find(text.buff, text.buff + text.size, ':') - text.buff);
    const std::string name(text.buff, colon);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    // getaddrinfo gets no service name, so its results carry no port. The one from the URL is
    // copied over unchanged, still in network byte order.
    const in_port_t port = reinterpret_cast<const sockaddr_in &>(hostport.IPaddress).sin_port;
    bool found = false;
    // The first usable address wins; the others are not tried if connecting to it fails later.
    for (const addrinfo *r = res; r && !found; r = r->ai_next) {
        if (r->ai_family == AF_INET) {
            memcpy(out, r->ai_addr, sizeof(sockaddr_in));
            reinterpret_cast<sockaddr_in *>(out)->sin_port = port;
            found = true;
        } else if (r->ai_family == AF_INET6) {
            memcpy(out, r->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6 *>(out)->sin6_port = port;
            found = true;
        }
    }
    freeaddrinfo(res);
    return found;
}

} // namespace

// Time 0 with the prefix "Date: " and a CR LF suffix gives "Date: Thu, 01 Jan 1970 00:00:00 GMT"
// and the line end: 6 + 29 + 2 = 37 characters, so outSize must be at least 38. On failure nothing
// is written to out.
int http_FormatDate(char *out, size_t outSize, time_t t, const char *prefix, const char *suffix)
{
    tm g;
    if (!gmtime_r(&t, &g))
        return UPNP_E_OUTOF_MEMORY;
    // "%s%s, %02d %s %d %02d:%02d:%02d GMT%s", written without a formatted print: every answer
    // carries one
    char date[64];
    char *at = date;
    const auto twoDigits = [&at](int n) {
        *at++ = static_cast<char>('0' + n / 10 % 10);
        *at++ = static_cast<char>('0' + n % 10);
    };
    const auto text = [&at](const char *t) {
        const size_t n = strlen(t);
        memcpy(at, t, n);
        at += n;
    };
    text(kWeekdays[g.tm_wday]);
    text(", ");
    twoDigits(g.tm_mday);
    *at++ = ' ';
    text(kMonths[g.tm_mon]);
    *at++ = ' ';
    at = std::to_chars(at, date + 40, g.tm_year + 1900).ptr;
    *at++ = ' ';
    twoDigits(g.tm_hour);
    *at++ = ':';
    twoDigits(g.tm_min);
    *at++ = ':';
    twoDigits(g.tm_sec);
    text(" GMT");
    const size_t p = strlen(prefix), d = static_cast<size_t>(at - date), s = strlen(suffix);
    // The comparison includes equality to keep one byte for the terminator, which is copied along
    // with the suffix.
    if (p + d + s >= outSize)
        return UPNP_E_OUTOF_MEMORY;
    memcpy(out, prefix, p);
    memcpy(out + p, date, d);
    memcpy(out + p + d, suffix, s + 1);
    return 0;
}

void get_sdk_info(char *info, size_t infoSize)
{
    snprintf(info, infoSize, "%s\r\n", AGENT_NAME);
}

// Appends to buf, which must be initialised beforehand. On failure the buffer has been destroyed
// and its earlier content is gone too.
int http_MakeMessage(membuffer *buf, int http_major_version, int http_minor_version, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int rc = makeMessage(buf, http_major_version, http_minor_version, fmt, ap);
    va_end(ap);
    return rc;
}

// Knows three letters: 'I' takes a plan, 'b' takes bytes with their length, and 'f' sends a file.
// 'I' must come before 'f', because the file is sent by the plan last seen. A return of 0 can also
// mean that the body was parked and is still on its way.
int http_SendMessage(SocketInfo *info, int *TimeOut, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const ResponsePlan *plan = nullptr;
    int rc = 0;
    int letters = 0;
    // At most nine letters are handled; what follows is ignored.
    for (const char *p = fmt; *p && rc == 0 && letters < 9; ++p, ++letters) {
        if (*p == 'I') {
            plan = va_arg(ap, const ResponsePlan *);
            if (!plan)
                rc = UPNP_E_OUTOF_MEMORY;
        } else if (*p == 'b') {
            const char *bytes = va_arg(ap, const char *);
            const size_t len = va_arg(ap, size_t);
            // An empty block is skipped before its pointer is looked at, so null with length 0 is
            // allowed here.
            if (len == 0)
                continue;
            rc = bytes ? writeAll(info, TimeOut, bytes, len) : UPNP_E_OUTOF_MEMORY;
        } else if (*p == 'f') {
            const char *path = va_arg(ap, const char *);
            rc = plan && path ? sendFile(info, TimeOut, plan, path) : UPNP_E_OUTOF_MEMORY;
        }
    }
    va_end(ap);
    return rc;
}

// Returns 0 when the message is complete, 1 when more bytes are needed and a negative code on
// failure. The size checks also run after a successful parse, so a complete message with too large
// a declared length is still refused.
int http_RecvAppend(HttpParser *parser, const char *buf, size_t length, bool *untilClose, int *http_error_code)
{
    const parse_status_t status = parser_append(parser, buf, length);
    if (status == PARSE_FAILURE) {
        *http_error_code = parser->http_error_code;
        return UPNP_E_BAD_HTTPMSG;
    }
    // This body has no declared end and runs until the peer closes. The flag is never cleared
    // here, as http_RecvClosed needs it later.
    if (status == PARSE_INCOMPLETE_ENTITY)
        *untilClose = true;
    // The declared length is checked as soon as the headers are read, and no message may
    // grow the buffer past its limit, whatever its framing says.
    const size_t limit = g_maxContentLength;
    // content_length means something only once the headers are through and the body is measured by
    // it.
    const bool lengthKnown = parser->position >= POS_ENTITY && parser->ent_position == ENTREAD_USING_CLEN;
    const bool tooLong = limit != 0 && lengthKnown && parser->content_length > limit;
    // This bound holds even when g_maxContentLength is 0, which switches off the other two.
    const bool headersTooLong = parser->position < POS_ENTITY && parser->msg.msg.length > HTTP_MAX_HEADER_BYTES;
    // Catches bodies whose size is not declared, such as chunked ones. The buffer holds the
    // headers as well, so their allowance is added to the limit.
    const bool rawTooLong =
        limit != 0 && status != PARSE_SUCCESS && parser->msg.msg.length > limit + HTTP_MAX_HEADER_BYTES;
    if (tooLong || headersTooLong || rawTooLong) {
        parser->http_error_code = 413;
        *http_error_code = 413;
        return UPNP_E_OUTOF_BOUNDS;
    }
    return status == PARSE_SUCCESS ? 0 : 1;
}

int http_RecvClosed(HttpParser *parser, bool untilClose, int *http_error_code)
{
    // For a body that runs until the close, the close is the regular end, and the parser is told
    // so. In other states the message was cut off and counts as a bad one.
    if (untilClose) {
        parser->position = POS_COMPLETE;
        return 0;
    }
    parser->http_error_code = 400;
    *http_error_code = 400;
    return UPNP_E_BAD_HTTPMSG;
}

// Blocks until one whole message is read or something fails. HTTPMETHOD_UNKNOWN means a request is
// expected; another method says which request the response answers. The parser is initialised
// here, so anything it held before must be released first.
int http_RecvMessage(SocketInfo *info, HttpParser *parser, http_method_t request_method, int *timeout_secs,
                     int *http_error_code)
{
    if (request_method == HTTPMETHOD_UNKNOWN)
        parser_request_init(parser);
    else
        parser_response_init(parser, request_method);
    bool untilClose = false;
    char buf[HTTP_READ_BYTES];
    for (;;) {
        const int n = sock_read(info, buf, sizeof(buf), timeout_secs);
        if (n > 0) {
            // Just a result of 1 keeps the loop going; 0 is a complete message and negative values
            // are failures.
            const int rc = http_RecvAppend(parser, buf, static_cast<size_t>(n), &untilClose, http_error_code);
            if (rc <= 0)
                return rc;
        } else if (n == 0) {
            return http_RecvClosed(parser, untilClose, http_error_code);
        } else {
            *http_error_code = parser->http_error_code;
            return n;
        }
    }
}

void http_CalcResponseVersion(int request_major_vers, int request_minor_vers, int *response_major_vers,
                              int *response_minor_vers)
{
    if (atLeast11(request_major_vers, request_minor_vers)) {
        *response_major_vers = 1;
        *response_minor_vers = 1;
    } else {
        *response_major_vers = request_major_vers;
        *response_minor_vers = request_minor_vers;
    }
}

// Initialises buf itself, so a buffer in use must not be passed in, and the caller destroys it
// after use. The code is passed twice because 'R' and 'B' each take one.
int http_MakeStatusResponse(membuffer *buf, int http_status_code, int request_major_version,
                            int request_minor_version)
{
    int major = 1, minor = 1;
    http_CalcResponseVersion(request_major_version, request_minor_version, &major, &minor);
    membuffer_init(buf);
    buf->size_inc = 70;
    return http_MakeMessage(buf, major, minor, "RSCB", http_status_code, http_status_code);
}

int http_SendStatusResponse(SocketInfo *info, int http_status_code, int request_major_version,
                            int request_minor_version)
{
    membuffer buf;
    int rc = http_MakeStatusResponse(&buf, http_status_code, request_major_version, request_minor_version);
    if (rc == 0) {
        int timeout = HTTP_DEFAULT_TIMEOUT;
        rc = http_SendMessage(info, &timeout, "b", buf.buf, buf.length);
    }
    membuffer_destroy(&buf);
    return rc;
}

// The copy is shallow: its tokens point into the same text as url, which therefore has to outlive
// fixed_url.
int http_FixUrl(const uri_type *url, uri_type *fixed_url)
{
    *fixed_url = *url;
    if (!isHttpScheme(fixed_url->scheme) || fixed_url->hostport.text.size == 0)
        return UPNP_E_INVALID_URL;
    if (fixed_url->pathquery.size == 0) {
        // Static because fixed_url keeps the pointer after this function returns.
        static const char kRoot[] = "/";
        fixed_url->pathquery.buff = kRoot;
        fixed_url->pathquery.size = 1;
    }
    return 0;
}

int http_FixStrUrl(const char *urlstr, size_t urlstrlen, uri_type *fixed_url)
{
    uri_type url;
    if (parse_uri(urlstr, urlstrlen, &url) != HTTP_SUCCESS)
        return UPNP_E_INVALID_URL;
    return http_FixUrl(&url, fixed_url);
}

// Returns a connected, blocking socket that the caller must close, or a negative code. url
// receives the fixed form of the destination, and a connection attempt is given 5 seconds.
int http_Connect(const uri_type *destination_url, uri_type *url)
{
    if (http_FixUrl(destination_url, url) != 0)
        return UPNP_E_INVALID_URL;
    sockaddr_storage address;
    if (!destinationAddress(url->hostport, &address))
        return UPNP_E_INVALID_URL;
    const auto *ss = &address;
    const int sock = socket(ss->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return UPNP_E_OUTOF_SOCKET;
    const socklen_t len = ss->ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (connectWithTimeout(sock, reinterpret_cast<const sockaddr *>(ss), len, 5) != 0) {
        close(sock);
        return UPNP_E_SOCKET_CONNECT;
    }
    return sock;
}

int http_RequestAndResponse(const uri_type *destination, const char *request, size_t request_length,
                            http_method_t req_method, int timeout_secs, HttpParser *response)
{
    // Done before anything can fail, so the caller may destroy response->msg on every return path.
    parser_response_init(response, req_method);
    uri_type url;
    const int sock = http_Connect(destination, &url);
    if (sock == UPNP_E_OUTOF_SOCKET || sock == UPNP_E_INVALID_URL)
        return UPNP_E_SOCKET_ERROR;
    if (sock < 0)
        return UPNP_E_SOCKET_CONNECT;
    SocketInfo info;
    sock_init(&info, sock);
    int timeout = timeout_secs;
    int rc = sock_write(&info, request, request_length, &timeout);
    if (rc >= 0 && static_cast<size_t>(rc) == request_length) {
        int httpError = 0;
        // The write got a pointer to the timeout and may have changed it, so reading starts with
        // the full time again.
        timeout = timeout_secs;
        // http_RecvMessage initialises the parser a second time; releasing the message first keeps
        // that from losing what the first initialisation set up.
        httpmsg_destroy(&response->msg);
        rc = http_RecvMessage(&info, response, req_method, &timeout, &httpError);
    } else if (rc >= 0) {
        rc = UPNP_E_SOCKET_WRITE;
    }
    sock_destroy(&info, SHUT_RDWR);
    return rc;
}

// Returns 0 with a document the caller must free, a negative code, or the positive HTTP status
// when the server answered with one not accepted here. In the last two cases *document stays null.
int http_Download(const char *url_str, int timeout_secs, char **document, size_t *doc_length,
                  char *content_type)
{
    *document = nullptr;
    *doc_length = 0;
    const char *slashes = strstr(url_str, "//");
    const char *hostStart = slashes ? slashes + 2 : nullptr;
    const char *pathStart = hostStart ? strchr(hostStart, '/') : nullptr;
    if (!pathStart)
        return UPNP_E_INVALID_URL;
    uri_type url;
    const int rc0 = http_FixStrUrl(url_str, strlen(url_str), &url);
    if (rc0 != 0)
        return rc0;
    membuffer request;
    membuffer_init(&request);
    int rc = http_MakeMessage(&request, 1, 1, "QsbcDCUc", HTTPMETHOD_GET, url.pathquery.buff, url.pathquery.size,
                              "HOST: ", hostStart, static_cast<size_t>(pathStart - hostStart));
    if (rc != 0)
        return rc;
    HttpParser response;
    rc = http_RequestAndResponse(&url, request.buf, request.length, HTTPMETHOD_GET, timeout_secs, &response);
    membuffer_destroy(&request);
    if (rc != 0) {
        httpmsg_destroy(&response.msg);
        return rc;
    }
    if (content_type) {
        memptr ctype;
        content_type[0] = '\0';
        if (httpmsg_find_hdr(&response.msg, HDR_CONTENT_TYPE, &ctype)) {
            // At most 179 characters and the terminator are written, so content_type must have
            // room for 180 bytes. A longer value is cut.
            const size_t n = ctype.length < 179 ? ctype.length : 179;
            memcpy(content_type, ctype.buf, n);
            content_type[n] = '\0';
        }
    }
    // The type is filled in before the status is looked at, so a caller gets it for a refused
    // status as well.
    const int status = response.msg.status_code;
    if (status == 200 || status == 284) {
        *document = str_alloc(response.msg.entity.buf, response.msg.entity.length);
        if (!*document)
            rc = UPNP_E_OUTOF_MEMORY;
        else
            *doc_length = response.msg.entity.length;
    } else {
        rc = status;
    }
    httpmsg_destroy(&response.msg);
    return rc;
}

namespace {

// 1 once the mini-server holds a copy of the body, else a negative code.
int parkBody(StreamBody *body)
{
    // the parked copy holds a file of its own: the caller closes the one it gave
    StreamBody *copy = static_cast<StreamBody *>(malloc(sizeof(StreamBody)));
    if (!copy)
        return UPNP_E_OUTOF_MEMORY;
    *copy = *body;
    // A borrowed descriptor may be closed by its owner while the parked send is still running, so
    // the copy gets a duplicate. The two share one file position, which does no harm because
    // stepBody works with its own offset.
    if (!copy->ownsFile) {
        copy->file = fcntl(body->file, F_DUPFD_CLOEXEC, 0);
        copy->ownsFile = 1;
        if (copy->file < 0) {
            free(copy);
            return UPNP_E_OUTOF_MEMORY;
        }
    }
    // The copy is now the owner. Without this, freeing the old body would close the file under the
    // parked one. After miniserver_park the copy must not be touched here.
    body->ownsFile = 0;
    miniserver_park(copy);
    return 1;
}

} // namespace

// Returns 0 when the body is sent, 1 when a copy was parked, else a negative code. After 1 the
// caller must neither write to the socket nor close a file it had handed over as owned.
int http_RunStreamBody(StreamBody *body)
{
    // The loop's thread sends the headers of a download and a short body; a longer one goes
    // on on a thread of its own, so the loop is back to its connections at once.
    if (miniserver_on_loop() && body->remaining > kLoopBodyBytes)
        return parkBody(body);
    for (;;) {
        const int rc = stepBody(body);
        if (rc != 1)
            return rc;
        // the loop's thread never waits for a peer
        if (miniserver_on_loop())
            return parkBody(body);
        // Other threads may wait for the peer, yet the mini-server can answer with MSERV_PARK to
        // have the rest handed over instead. A result of 0 means the socket takes data again.
        const int wait = miniserver_wait_writable(body->socket);
        if (wait == MSERV_PARK)
            return parkBody(body);
        if (wait != 0)
            return wait;
    }
}

// For bodies from malloc, as parkBody makes them; one on the stack must not come here. Null is
// allowed.
void http_FreeStreamBody(StreamBody *body)
{
    if (!body)
        return;
    if (body->ownsFile && body->file >= 0)
        close(body->file);
    free(body);
}

int http_SendMessageForiTunes(SocketInfo *info, const char *data, size_t length, int *timeoutSecs)
{
    if (length == 0)
        return -1;
    const int n = sock_write(info, data, length, timeoutSecs);
    return n == 0 || (n > 0 && static_cast<size_t>(n) == length) ? 0 : -1;
}

// Skips leading spaces, takes one sign and stops at the first non-digit: " -42x" gives -42, and
// null or text without digits gives 0.
int64_t _atoi64(const char *text)
{
    if (!text)
        return 0;
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t v = 0;
    // The bound keeps v * 10 + 9 within 64 bits, so v cannot wrap. Digits beyond it are not read,
    // as v is then far above INT64_MAX and gets clamped.
    while (isdigit(static_cast<unsigned char>(*text)) && v <= (UINT64_MAX - 9) / 10)
        v = v * 10 + static_cast<uint64_t>(*text++ - '0');
    // Too large a number becomes INT64_MAX, with a minus sign -INT64_MAX; negating s therefore
    // cannot overflow.
    const auto s = v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
    return negative ? -s : s;
}
