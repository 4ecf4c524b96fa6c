#pragma once
// Fixed-size binary message of the legacy remote protocol and framing unit of the default
// receive loop of ClientSocket; also home of the Base64 coder the command channel uses.
//
// Wire layout (host byte order): status byte, 16-bit name length N, N name bytes,
// 16-bit payload length D, D payload bytes; 5 + N + D bytes in all, never more than 4,096.

#include <cstdint>
#include <string>

namespace qm::remote {

class Packet {
public:
    static constexpr int kMaxSize = 4096;

    Packet();
    Packet(int8_t status, const char *targetName);

    void Init();
    void SetHeader(int8_t status, const char *targetName);

    // Appends raw bytes when they fit whole; nothing is written otherwise.
    void PutData(const void *bytes, int length);
    // Copies the next `length` bytes when that many are left; otherwise copies nothing.
    bool GetData(void *destination, int length);

    // Takes a received packet (3 to 4,096 bytes); anything else is refused (copied length 0).
    void CopyToBuffer(const void *bytes, int length);
    void RebuildPointer();
    bool IsValidPacket() const;

    uint16_t Size() const { return static_cast<uint16_t>(m_size); }
    int DataSize() const { return m_dataSize; }
    const unsigned char *GetBuffer() const { return m_buffer; }
    int8_t GetTVStatus() const;
    // Copies the target name (no terminator, at most `capacity` bytes); returns its length N.
    int GetTargetName(char *destination, int capacity) const;

    Packet &operator<<(uint8_t v) { return put(v); }
    Packet &operator<<(int8_t v) { return put(v); }
    Packet &operator<<(int16_t v) { return put(v); }
    Packet &operator<<(uint16_t v) { return put(v); }
    Packet &operator<<(int32_t v) { return put(v); }
    Packet &operator<<(int64_t v) { return put(v); }
    Packet &operator<<(float v) { return put(v); }
    Packet &operator<<(double v) { return put(v); }
    Packet &operator>>(uint8_t &v) { return get(v); }
    Packet &operator>>(int8_t &v) { return get(v); }
    Packet &operator>>(int16_t &v) { return get(v); }
    Packet &operator>>(uint16_t &v) { return get(v); }
    Packet &operator>>(int32_t &v) { return get(v); }
    Packet &operator>>(int64_t &v) { return get(v); }
    Packet &operator>>(float &v) { return get(v); }
    Packet &operator>>(double &v) { return get(v); }

    // 16-bit length and the Base64 form of the text; not appended when it does not fit.
    void PutString(const char *text, int length);
    // Reads a string written by PutString; the decoded text ends at its first zero byte.
    bool GetString(std::string &text);
    void PutUIntBuffer(const void *bytes, int length);
    // Reads a 16-bit length and that many bytes into `bytes` (at most `capacity`); returns the
    // length, or -1 when the run is not all there or does not fit.
    int GetUIntBuffer(void *bytes, int capacity);
    // The four Base64 characters of the character's two bytes, low byte first.
    void PutUnicodeChar(uint16_t character);
    bool GetUnicodeChar(uint16_t &character);

    // Standard alphabet, "=" padding, no line breaks, no terminator; returns characters written
    // (4 * ceil(length / 3)).
    static int EncodeBase64(const unsigned char *bytes, int length, char *output);
    // Groups of four; "=" and unknown characters count as 0; a group of k characters yields
    // k - 1 bytes (so a padded final group yields three, the padding bytes being zero).
    // `output` needs room for 3 * ceil(length / 4) bytes.
    static int DecodeBase64(const char *characters, int length, unsigned char *output);

    static std::string EncodeBase64(const std::string &bytes);
    static std::string DecodeBase64(const std::string &characters);

private:
    template <typename T>
    Packet &put(T v)
    {
        PutData(&v, sizeof v);
        return *this;
    }
    template <typename T>
    Packet &get(T &v)
    {
        GetData(&v, sizeof v);
        return *this;
    }
    void setUInt16At(int offset, uint16_t v);
    uint16_t uint16At(int offset) const;

    unsigned char m_buffer[kMaxSize];
    int m_write = 0;        // where the next appended byte goes
    int m_read = 0;         // next byte GetData takes
    int m_end = 0;          // end of the written bytes
    int m_payload = 0;      // start of the payload, 0 without a header
    int m_size = 0;         // 5 + N + D once a header exists
    int m_nameLengthAt = 0; // position of the name-length field, 0 without a header
    int m_dataLengthAt = 0; // position of the payload-length field, 0 without a header
    int m_copied = 0;       // bytes taken in by CopyToBuffer
    int m_dataSize = 0;     // payload length D
    int m_statusAt = 0;
    int m_nameAt = 0;
};

} // namespace qm::remote
