#pragma once
// Fixed-size text fields of the host and its records: a text that does not fit is cut on a
// UTF-8 character boundary, never in the middle of a character and never past the field.

#include <cstddef>
#include <cstring>

namespace qm::mediahost {

// How many leading bytes of text fit in maxBytes without splitting a UTF-8 character.
inline size_t utf8FitLength(const char *text, size_t maxBytes)
{
    size_t n = strlen(text);
    if (n <= maxBytes)
        return n;
    n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Clears the whole field, then stores as much of text (null: nothing) as fits before the NUL.
inline void storeText(char *field, size_t size, const char *text)
{
    memset(field, 0, size);
    if (!text || size == 0)
        return;
    memcpy(field, text, utf8FitLength(text, size - 1));
}

template <size_t N>
inline void storeText(char (&field)[N], const char *text)
{
    storeText(field, N, text);
}

} // namespace qm::mediahost
