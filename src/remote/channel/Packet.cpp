/*
 * Builds and takes apart length-prefixed binary messages in one fixed buffer, and converts bytes
 * to and from Base64. On the way out, SetHeader lays down status, name and a zero payload length,
 * and appends then go through PutData, which keeps that length current. On the way in,
 * CopyToBuffer stores the raw bytes and RebuildPointer derives the offsets from their length
 * fields, after which IsValidPacket tells whether the message arrived whole. Reads share one
 * cursor, so fields must be taken in the order they were put.
 */
#include "remote/channel/Packet.h"

#include <algorithm>
#include <cstring>

namespace qm::remote {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kHeaderFixed = 5; // status byte and the two 16-bit length fields

int digitOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0; // "=" and anything outside the alphabet
}

} // namespace

Packet::Packet() { Init(); }

Packet::Packet(int8_t status, const char *targetName)
{
    Init();
    SetHeader(status, targetName);
}

void Packet::Init()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
    // Offset 0 is reserved for the status byte, so without a header appended data starts at 1.
    m_size = 1;
    m_write = m_read = m_end = 1;
    m_payload = 0;
    m_nameLengthAt = m_dataLengthAt = 0;
    m_copied = 0;
    m_dataSize = 0;
    m_statusAt = 0;
    m_nameAt = 0;
}

void Packet::setUInt16At(int offset, uint16_t v) { std::memcpy(m_buffer + offset, &v, sizeof v); }

uint16_t Packet::uint16At(int offset) const
{
    uint16_t v;
    std::memcpy(&v, m_buffer + offset, sizeof v);
    return v;
}

void Packet::SetHeader(int8_t status, const char *targetName)
{
    const size_t nameLength = targetName ? std::strlen(targetName) : 0;
    // Cutting the name to 4,091 bytes leaves room for the five fixed bytes.
    const int n = static_cast<int>(std::min<size_t>(nameLength, kMaxSize - kHeaderFixed));
    m_statusAt = 0;
    m_buffer[0] = static_cast<unsigned char>(status);
    m_nameLengthAt = 1;
    setUInt16At(1, static_cast<uint16_t>(n));
    m_nameAt = 3;
    if (n > 0)
        std::memcpy(m_buffer + 3, targetName, n);
    m_dataLengthAt = 3 + n;
    setUInt16At(m_dataLengthAt, 0);
    m_payload = kHeaderFixed + n;
    m_dataSize = 0;
    m_size = m_payload;
    // The cursors restart at the payload, so data appended earlier is dropped. With the name "TV"
    // the payload length sits at 5 and the payload starts at 7.
    m_write = m_end = m_read = m_payload;
}

void Packet::PutData(const void *bytes, int length)
{
    // A value that does not fit is dropped whole and without a report; a caller can notice by
    // comparing Size() before and after.
    if (length <= 0 || !bytes || m_size + length > kMaxSize)
        return;
    std::memcpy(m_buffer + m_write, bytes, length);
    m_write += length;
    m_end = m_write;
    m_size += length;
    // Rewriting D on each append keeps the header in step with the data: four bytes after the name
    // "TV" give D = 4 and size 11. Without a header there is no length field to update.
    if (m_dataLengthAt > 0) {
        m_dataSize += length;
        setUInt16At(m_dataLengthAt, static_cast<uint16_t>(m_dataSize));
    }
}

bool Packet::GetData(void *destination, int length)
{
    if (length < 0 || m_end - m_read < length)
        return false;
    std::memcpy(destination, m_buffer + m_read, length);
    m_read += length;
    return true;
}

void Packet::CopyToBuffer(const void *bytes, int length)
{
    // Three bytes are the least that hold the status and the name length, which RebuildPointer
    // reads unconditionally. A refusal keeps the old contents, but the copied length of 0 makes
    // IsValidPacket false.
    if (length > kMaxSize || length < 3 || !bytes) {
        m_copied = 0;
        return;
    }
    Init();
    std::memcpy(m_buffer, bytes, length);
    m_copied = length;
    RebuildPointer();
}

void Packet::RebuildPointer()
{
    // The length fields come from outside: never read past what was copied.
    m_statusAt = 0;
    m_nameLengthAt = 1;
    m_nameAt = 3;
    const int n = uint16At(1);
    m_dataLengthAt = 3 + n;
    const int d = m_dataLengthAt + 2 <= m_copied ? uint16At(m_dataLengthAt) : 0;
    m_dataSize = d;
    m_payload = kHeaderFixed + n;
    // m_size keeps the announced total while the cursors are held to what arrived. Ten bytes
    // announcing N = 2 and D = 20 give m_size 27, m_read 7 and m_end 10, so reads stop after three
    // bytes and IsValidPacket fails.
    m_size = n + d + kHeaderFixed;
    m_read = std::min(m_payload, m_copied);
    m_end = std::min(m_size, m_copied);
    m_write = m_end;
}

// Bytes beyond the announced size are tolerated. A packet built after Init without CopyToBuffer
// has m_copied 0 and reports false.
bool Packet::IsValidPacket() const { return m_size >= 3 && m_size <= kMaxSize && m_size <= m_copied; }

int8_t Packet::GetTVStatus() const
{
    if (m_nameLengthAt == 0)
        return 0;
    return static_cast<int8_t>(m_buffer[m_statusAt]);
}

int Packet::GetTargetName(char *destination, int capacity) const
{
    if (m_nameLengthAt == 0)
        return 0;
    // A received N can be as large as 65,535, so it is held to the buffer. The result may exceed
    // capacity, which tells the caller that the copy was cut.
    const int n = std::min<int>(uint16At(m_nameLengthAt), kMaxSize - m_nameAt);
    if (destination && capacity > 0)
        std::memcpy(destination, m_buffer + m_nameAt, std::min(n, capacity));
    return n;
}

void Packet::PutString(const char *text, int length)
{
    if (length < 0 || (length > 0 && !text))
        return;
    const int encodedLength = 4 * ((length + 2) / 3);
    // Both parts are checked together, since PutData alone could accept the length and then drop
    // the text. Four bytes of text need 8 characters plus 2 for the length.
    if (m_size + 2 + encodedLength > kMaxSize)
        return;
    char encoded[kMaxSize];
    EncodeBase64(reinterpret_cast<const unsigned char *>(text), length, encoded);
    const auto l = static_cast<uint16_t>(encodedLength);
    PutData(&l, sizeof l);
    PutData(encoded, encodedLength);
}

bool Packet::GetString(std::string &text)
{
    const int start = m_read;
    uint16_t l = 0;
    if (!GetData(&l, sizeof l))
        return false;
    if (m_end - m_read < l) {
        // Stepping back over the length means a failed read consumes nothing.
        m_read = start;
        return false;
    }
    unsigned char decoded[kMaxSize];
    const int n = DecodeBase64(reinterpret_cast<const char *>(m_buffer + m_read), l, decoded);
    m_read += l;
    // Padding decodes to zero bytes, which this cut removes: "TQ==" decodes to "M" and two zeros,
    // giving "M".
    const auto *zero = static_cast<const unsigned char *>(std::memchr(decoded, 0, n));
    text.assign(reinterpret_cast<const char *>(decoded), zero ? zero - decoded : n);
    return true;
}

void Packet::PutUIntBuffer(const void *bytes, int length)
{
    if (length < 0 || length > 0xFFFF || m_size + 2 + length > kMaxSize)
        return;
    const auto l = static_cast<uint16_t>(length);
    PutData(&l, sizeof l);
    PutData(bytes, length);
}

int Packet::GetUIntBuffer(void *bytes, int capacity)
{
    const int start = m_read;
    uint16_t l = 0;
    if (!GetData(&l, sizeof l))
        return -1;
    if (l > capacity || !GetData(bytes, l)) {
        m_read = start;
        return -1;
    }
    return l;
}

void Packet::PutUnicodeChar(uint16_t character)
{
    // Splitting by shifts puts the low byte first on any host; 0x0041 becomes the bytes 41 00 and
    // is stored as "QQA=".
    const unsigned char bytes[2] = {static_cast<unsigned char>(character & 0xFF),
                                    static_cast<unsigned char>(character >> 8)};
    char encoded[4];
    EncodeBase64(bytes, 2, encoded);
    PutData(encoded, 4);
}

bool Packet::GetUnicodeChar(uint16_t &character)
{
    char encoded[4];
    if (!GetData(encoded, 4))
        return false;
    unsigned char bytes[3];
    DecodeBase64(encoded, 4, bytes);
    character = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

int Packet::EncodeBase64(const unsigned char *bytes, int length, char *output)
{
    int out = 0;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = kAlphabet[(v >> 6) & 63];
        output[out++] = kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=".
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = two ? kAlphabet[(v >> 6) & 63] : '=';
        output[out++] = '=';
    }
    return out;
}

int Packet::DecodeBase64(const char *characters, int length, unsigned char *output)
{
    int out = 0;
    for (int i = 0; i < length; i += 4) {
        const int k = std::min(4, length - i);
        uint32_t v = 0;
        for (int j = 0; j < k; ++j)
            v = (v << 6) | digitOf(static_cast<unsigned char>(characters[i + j]));
        // k characters hold k*6 bits; the low (k-1) bytes are the result, most significant first.
        for (int b = k - 2; b >= 0; --b)
            output[out++] = static_cast<unsigned char>(v >> (8 * b));
    }
    return out;
}

std::string Packet::EncodeBase64(const std::string &bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    out.resize(EncodeBase64(reinterpret_cast<const unsigned char *>(bytes.data()),
                            static_cast<int>(bytes.size()), out.data()));
    return out;
}

// Zero bytes from padding stay in the result, unlike in GetString, so "TQ==" yields three bytes.
std::string Packet::DecodeBase64(const std::string &characters)
{
    std::string out(3 * ((characters.size() + 3) / 4), '\0');
    out.resize(DecodeBase64(characters.data(), static_cast<int>(characters.size()),
                            reinterpret_cast<unsigned char *>(out.data())));
    return out;
}

} // namespace qm::remote
