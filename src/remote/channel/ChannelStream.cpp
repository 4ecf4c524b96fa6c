/*
 * Turns a descriptor or a byte run in memory into one sequence of bytes and scans text fields out
 * of it. The steps reach their bytes through fill(), which either makes m_pos < m_len hold or
 * reports the end; Peek looks at the byte at m_pos and the scanners consume it by advancing m_pos.
 * A memory stream starts with m_len covering its bytes and has no descriptor, so it ends after
 * them. Once m_end is set, the descriptor is not read again.
 */
#include "remote/channel/ChannelStream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace qm::remote {

namespace {

constexpr size_t kBufferSize = 16384;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

ChannelStream::ChannelStream(int fd, Acks acks) : m_fd(fd), m_quickAck(acks == Acks::Quick), m_buffer(kBufferSize) {}

ChannelStream::ChannelStream(const void *data, size_t size)
    : m_data(static_cast<const unsigned char *>(data)), m_len(size)
{
}

ChannelStream::~ChannelStream()
{
    if (m_fd != -1)
        ::close(m_fd);
}

bool ChannelStream::fill()
{
    if (m_pos < m_len)
        return true;
    if (m_end || m_fd == -1) {
        m_end = true;
        return false;
    }
    ssize_t n;
    do {
        n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (n < 0 && errno == EINTR);
    // A read error counts as the end of the stream, and so does EAGAIN, so the descriptor has to
    // be in blocking mode.
    if (n <= 0) {
        m_end = true;
        return false;
    }
#ifdef TCP_QUICKACK
    // The system falls back to delayed acknowledgements after a while: ask again after each read.
    // A peer that holds its next small answer until this one is acknowledged (Nagle) then sends it
    // at once instead of after the delayed acknowledgement.
    if (m_quickAck) {
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }
#endif
    m_pos = 0;
    m_len = static_cast<size_t>(n);
    return true;
}

int ChannelStream::Peek()
{
    if (!fill())
        return -1;
    // The bytes are unsigned, so 0xFF comes out as 255 and cannot be taken for the -1 of the end.
    return m_data ? m_data[m_pos] : m_buffer[m_pos];
}

int ChannelStream::Get()
{
    const int c = Peek();
    if (c != -1)
        ++m_pos;
    return c;
}

size_t ChannelStream::Read(void *out, size_t length)
{
    auto *dst = static_cast<unsigned char *>(out);
    size_t done = 0;
    while (done < length && fill()) {
        const size_t n = std::min(length - done, m_len - m_pos);
        std::memcpy(dst + done, (m_data ? m_data : m_buffer.data()) + m_pos, n);
        m_pos += n;
        done += n;
    }
    return done;
}

void ChannelStream::SkipSpace()
{
    // Advancing is valid here because only a byte that Peek has just found can be white space; -1
    // is not.
    while (isSpace(Peek()))
        ++m_pos;
}

bool ChannelStream::ScanWord(std::string &out, size_t max)
{
    out.clear();
    SkipSpace();
    for (int c = Peek(); out.size() < max && c != -1 && !isSpace(c); c = Peek()) {
        out.push_back(static_cast<char>(c));
        ++m_pos;
    }
    return !out.empty();
}

bool ChannelStream::ScanInt(int &out)
{
    SkipSpace();
    bool negative = false;
    int c = Peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++m_pos;
        c = Peek();
    }
    if (c < '0' || c > '9')
        return false;
    long long value = 0;
    for (; c >= '0' && c <= '9'; c = Peek()) {
        // Stops adding once past the int range but still consumes the digits: "21474836509"
        // reaches 2147483650, skips the 9 and yields 2147483647.
        if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (c - '0');
        ++m_pos;
    }
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    out = static_cast<int>(negative ? -value : value);
    return true;
}

bool ChannelStream::ScanUntil(std::string &out, const char *stops, size_t max)
{
    out.clear();
    for (int c = Peek(); out.size() < max && c != -1; c = Peek()) {
        // strchr also finds the terminator of stops, so without the zero check a NUL byte would
        // end the field.
        if (c != 0 && std::strchr(stops, c))
            break;
        out.push_back(static_cast<char>(c));
        ++m_pos;
    }
    return !out.empty();
}

bool ChannelStream::ReadLine(std::string &out, size_t max)
{
    out.clear();
    for (int c = Peek(); out.size() < max && c != -1; c = Peek()) {
        out.push_back(static_cast<char>(c));
        ++m_pos;
        if (c == '\n')
            break;
    }
    return !out.empty();
}

} // namespace qm::remote
