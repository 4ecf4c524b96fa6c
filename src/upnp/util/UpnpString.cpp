/*
 * Keeps a heap-allocated struct whose text stays NUL-terminated and non-null once made, so reading
 * and comparing use it without a check. New text goes through one routine that copies before it
 * frees, while cutting and clearing write into the buffer already there. A string made or
 * duplicated here is owned by the caller and must go back through the deleting function, which
 * frees both allocations.
 */
#include "upnp/util/UpnpString.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

UpnpString *UpnpString_new(void)
{
    auto *p = static_cast<UpnpString *>(calloc(1, sizeof(UpnpString)));
    if (!p)
        return nullptr;
    p->m_string = strdup("");
    if (!p->m_string) {
        free(p);
        return nullptr;
    }
    return p;
}

void UpnpString_delete(UpnpString *p)
{
    if (!p)
        return;
    free(p->m_string);
    free(p);
}

UpnpString *UpnpString_dup(const UpnpString *p)
{
    auto *q = static_cast<UpnpString *>(calloc(1, sizeof(UpnpString)));
    if (!q)
        return nullptr;
    q->m_string = strdup(p->m_string);
    if (!q->m_string) {
        free(q);
        return nullptr;
    }
    q->m_length = p->m_length;
    return q;
}

void UpnpString_assign(UpnpString *p, const UpnpString *q)
{
    if (p != q)
        UpnpString_set_String(p, UpnpString_get_String(q));
}

size_t UpnpString_get_Length(const UpnpString *p)
{
    return p->m_length;
}

void UpnpString_set_Length(UpnpString *p, size_t n)
{
    if (p->m_length > n) {
        p->m_length = n;
        p->m_string[n] = '\0';
    }
}

const char *UpnpString_get_String(const UpnpString *p)
{
    return p->m_string;
}

int UpnpString_set_String(UpnpString *p, const char *s)
{
    return s ? UpnpString_set_StringN(p, s, strlen(s)) : 0;
}

int UpnpString_set_StringN(UpnpString *p, const char *s, size_t n)
{
    // Copying before the free lets s point into p's own text, and leaves p as it was when s is
    // null or memory runs out.
    char *copy = s ? strndup(s, n) : nullptr;
    if (!copy)
        return 0;
    free(p->m_string);
    p->m_string = copy;
    // The source may end before n: "abc" with n = 10 gives length 3.
    p->m_length = strlen(copy);
    return 1;
}

void UpnpString_clear(UpnpString *p)
{
    p->m_length = 0;
    p->m_string[0] = '\0';
}

int UpnpString_cmp(const UpnpString *p, const UpnpString *q)
{
    return strcmp(p->m_string, q->m_string);
}

int UpnpString_casecmp(const UpnpString *p, const UpnpString *q)
{
    return strcasecmp(p->m_string, q->m_string);
}
