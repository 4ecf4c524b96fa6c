#pragma once
// Buffered reading stream over a descriptor (or a byte run in memory) with the few scanning steps
// the command channel's answer reader needs. Every step reads a bounded number of bytes into
// bounded text, so no answer can make it allocate more than its limits.

#include <cstddef>
#include <string>
#include <vector>

namespace qm::remote {

class ChannelStream {
public:
    enum class Acks {
        Delayed, // the system's default
        Quick,   // a TCP socket acknowledges every read at once (where the system offers it)
    };

    // Reads from `fd` and closes it when destroyed.
    explicit ChannelStream(int fd, Acks acks = Acks::Delayed);
    // Reads the given bytes (not copied; they must outlive the stream).
    ChannelStream(const void *data, size_t size);
    ~ChannelStream();
    ChannelStream(const ChannelStream &) = delete;
    ChannelStream &operator=(const ChannelStream &) = delete;

    // The next byte, or -1 at the end of the stream.
    int Peek();
    int Get();
    // Copies up to `length` bytes into `out`; fewer only at the end of the stream.
    size_t Read(void *out, size_t length);

    // Skips white space (space, \t, \n, \v, \f, \r) as a blank in a scan format does.
    void SkipSpace();
    // Like "%<max>s": skips white space, then 1 to max non-space bytes. False at the end of the
    // stream before any byte.
    bool ScanWord(std::string &out, size_t max);
    // Like "%d": skips white space, an optional sign, then decimal digits (clamped on overflow).
    bool ScanInt(int &out);
    // Like "%<max>[^stops]": 1 to max bytes that are not in `stops`. False when none.
    bool ScanUntil(std::string &out, const char *stops, size_t max);
    // Like fgets with a buffer of max + 1 bytes: up to max bytes, through the first \n. False at
    // the end of the stream before any byte.
    bool ReadLine(std::string &out, size_t max);

private:
    bool fill();

    int m_fd = -1;
    bool m_quickAck = false;
    const unsigned char *m_data = nullptr;
    std::vector<unsigned char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_end = false;
};

} // namespace qm::remote
