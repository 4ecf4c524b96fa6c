#pragma once
// MD5 message digest (RFC 1321): the one implementation behind the stack's UUIDs and the
// media database's ids.

#include <cstddef>
#include <cstdint>

typedef struct MD5Context {
    uint32_t state[4];    // A, B, C, D
    uint64_t count;       // bytes hashed so far
    uint8_t buffer[64];   // the incomplete block
} MD5Context;

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const unsigned char *input, size_t inputLen);
// Pads, writes the 16-byte digest and clears the context.
void MD5Final(unsigned char digest[16], MD5Context *context);

// The block function: one 64-byte block into the state.
void MD5Transform(uint32_t state[4], const unsigned char block[64]);
// Little-endian output step: len bytes (a multiple of 4) from the words of input.
void Encode(unsigned char *output, const uint32_t *input, size_t len);
