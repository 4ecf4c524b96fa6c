/*
 * Computes MD5 digests of data that may arrive in pieces. A context goes through MD5Init, any
 * number of MD5Update calls and one MD5Final. Update collects bytes in the context's buffer and
 * hands every full 64-byte block to MD5Transform, which mixes it into the four state words; Final
 * feeds its padding and length through Update as well. All words are read and written byte by byte
 * in little-endian order, so the digest does not depend on the host.
 */
#include "upnp/uuid/Md5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the steps below
// use 4 to 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Bit by bit, F takes y where x is 1 and z where it is 0; G does the same with z as the selector.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements, so it may not stand as the body of an if without braces. The sums
// wrap modulo 2^32, which the algorithm relies on.
#define QM_MD5_STEP(f, a, b, c, d, x, s, ac)                                                               \
    (a) += f((b), (c), (d)) + (x) + static_cast<uint32_t>(ac);                                             \
    (a) = rotl((a), (s)) + (b)

// Needs len to be a multiple of 4. Bytes 01 02 03 04 become 0x04030201, and input needs no
// alignment.
void decode(uint32_t *output, const unsigned char *input, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4)
        output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8)
                  | (static_cast<uint32_t>(input[j + 2]) << 16) | (static_cast<uint32_t>(input[j + 3]) << 24);
}

} // namespace

void Encode(unsigned char *output, const uint32_t *input, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4) {
        output[j] = static_cast<unsigned char>(input[i] & 0xff);
        output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
        output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
        output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
    }
}

// The four variables change roles from step to step instead of being moved. Each round reads all
// 16 words once in its own order: word i in the first, then 1+5i, 5+3i and 7i, each modulo 16.
// Steps depend on the results before them, so none may be reordered.
void MD5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    decode(x, block, 64);

    QM_MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    QM_MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    QM_MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    QM_MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    QM_MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    QM_MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    QM_MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    QM_MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    QM_MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    QM_MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    QM_MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    QM_MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    QM_MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    QM_MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    QM_MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    QM_MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    QM_MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    QM_MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    QM_MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    QM_MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    QM_MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    QM_MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    QM_MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    QM_MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    QM_MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    QM_MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    QM_MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    QM_MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    QM_MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    QM_MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    QM_MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    QM_MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    QM_MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    QM_MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    QM_MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    QM_MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    QM_MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    QM_MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    QM_MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    QM_MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    QM_MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    QM_MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    QM_MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    QM_MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    QM_MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    QM_MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    QM_MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    QM_MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    QM_MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    QM_MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    QM_MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    QM_MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    QM_MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    QM_MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    QM_MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    QM_MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    QM_MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    QM_MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    QM_MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    QM_MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    QM_MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    QM_MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    QM_MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    QM_MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added to the old state, not stored over it, which chains each block to
    // those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Must run before the first update, and again before a context is reused, since MD5Final leaves
// the state words zero.
void MD5Init(MD5Context *context)
{
    context->count = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5Context *context, const unsigned char *input, size_t inputLen)
{
    // The low six bits of the byte count are the fill level of the buffer, so no separate field is
    // kept for it.
    size_t index = static_cast<size_t>(context->count & 0x3f);
    context->count += inputLen;
    const size_t partLen = 64 - index;
    size_t i = 0;
    // With 60 bytes hashed and 100 coming, 4 bytes complete the buffer, one block is taken
    // straight from the input at offset 4, and the last 32 bytes are stored at index 0.
    if (inputLen >= partLen) {
        memcpy(&context->buffer[index], input, partLen);
        MD5Transform(context->state, context->buffer);
        for (i = partLen; i + 63 < inputLen; i += 64)
            MD5Transform(context->state, &input[i]);
        index = 0;
    }
    if (inputLen > i)
        memcpy(&context->buffer[index], &input[i], inputLen - i);
}

void MD5Final(unsigned char digest[16], MD5Context *context)
{
    static const unsigned char PADDING[64] = {0x80};
    unsigned char bits[8];
    // Taken before the padding goes in, because MD5Update counts those bytes too.
    const uint64_t bitCount = context->count << 3;
    const uint32_t words[2] = {static_cast<uint32_t>(bitCount), static_cast<uint32_t>(bitCount >> 32)};
    Encode(bits, words, 8);
    const size_t index = static_cast<size_t>(context->count & 0x3f);
    // Fills up to 56 bytes modulo 64, leaving 8 for the bit count. After 3 bytes the padding is 53
    // long; at index 56 the count no longer fits, so 64 bytes run into another block. At least the
    // 0x80 byte is added.
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, PADDING, padLen);
    MD5Update(context, bits, 8);
    Encode(digest, context->state, 16);
    memset(context, 0, sizeof(*context));
}
