#pragma once
// Counted string of the stack: an allocated NUL-terminated text and its length.

#include <cstddef>

typedef struct s_UpnpString {
    size_t m_length;
    char *m_string;
} UpnpString;

UpnpString *UpnpString_new(void); // the empty text; null without memory
void UpnpString_delete(UpnpString *p);
UpnpString *UpnpString_dup(const UpnpString *p);
void UpnpString_assign(UpnpString *p, const UpnpString *q);
size_t UpnpString_get_Length(const UpnpString *p);
// Cuts the text to n characters when it is longer (no reallocation).
void UpnpString_set_Length(UpnpString *p, size_t n);
const char *UpnpString_get_String(const UpnpString *p);
// Replace the text with a copy (at most n characters): 1, or 0 with the string unchanged.
int UpnpString_set_String(UpnpString *p, const char *s);
int UpnpString_set_StringN(UpnpString *p, const char *s, size_t n);
void UpnpString_clear(UpnpString *p);
int UpnpString_cmp(const UpnpString *p, const UpnpString *q);
int UpnpString_casecmp(const UpnpString *p, const UpnpString *q);
