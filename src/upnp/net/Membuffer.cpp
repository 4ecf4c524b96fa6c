/*
 * Implements counted text views and a growable byte buffer on top of malloc, realloc and free.
 * Appending is insertion at the end, and both insertion and assignment get their room from
 * membuffer_set_size, the one place that reallocates. That function never raises the length: its
 * callers copy the bytes first, then set the length and the terminator. A membuffer must go
 * through membuffer_init before anything else, because the other calls pass its pointer to realloc
 * or free.
 */
#include "upnp/net/Membuffer.h"
#include "upnp/api/UpnpErrors.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

char *str_alloc(const char *str, size_t str_len)
{
    // The extra byte holds the terminator, so a length of 0 gives an empty text and not null.
    auto *s = static_cast<char *>(malloc(str_len + 1));
    if (!s)
        return nullptr;
    if (str_len)
        memcpy(s, str, str_len);
    s[str_len] = '\0';
    return s;
}

namespace {

// Compares only the bytes both sides have, so a view longer than s can still give 0: "HTTP/1.1"
// matches "HTTP", while "HT" against "HTTP" gives -1.
int viewCompare(memptr *m, const char *s, int (*cmp)(const char *, const char *, size_t))
{
    const size_t n = strlen(s);
    const size_t common = m->length < n ? m->length : n;
    const int rc = common ? cmp(m->buf, s, common) : 0;
    if (rc == 0 && m->length < n)
        return -1;
    return rc;
}

int byteCompare(const char *a, const char *b, size_t n)
{
    return strncmp(a, b, n);
}

int caseCompare(const char *a, const char *b, size_t n)
{
    return strncasecmp(a, b, n);
}

} // namespace

int memptr_cmp(memptr *m, const char *s)
{
    return viewCompare(m, s, byteCompare);
}

int memptr_cmp_nocase(memptr *m, const char *s)
{
    return viewCompare(m, s, caseCompare);
}

void membuffer_init(membuffer *m)
{
    m->buf = nullptr;
    m->length = 0;
    m->capacity = 0;
    m->size_inc = MEMBUF_DEF_SIZE_INC;
}

void membuffer_destroy(membuffer *m)
{
    if (!m)
        return;
    free(m->buf);
    membuffer_init(m);
}

// Growing: nothing while the capacity suffices, else the capacity grows by the larger of the
// growth step and the missing bytes (exactly the size when that allocation fails).
// Shrinking below the length cuts the text there; the capacity only shrinks (to size plus the
// growth step) when it exceeds the size by more than the growth step.
int membuffer_set_size(membuffer *m, size_t new_length)
{
    size_t alloc;
    if (new_length >= m->length) {
        if (new_length <= m->capacity && m->buf)
            return 0;
        // With a step of 5, an empty buffer asked for 3 gets capacity 5; asked for 12 next, it
        // misses 7 and gets 12.
        const size_t missing = new_length - m->capacity;
        alloc = m->capacity + (missing > m->size_inc ? missing : m->size_inc);
    } else {
        m->length = new_length;
        m->buf[new_length] = '\0';
        if (m->capacity - new_length <= m->size_inc)
            return 0;
        alloc = new_length + m->size_inc;
    }
    auto *p = static_cast<char *>(realloc(m->buf, alloc + 1));
    if (!p) {
        // A failed realloc leaves the old block valid, so the exact size can be tried before
        // giving up.
        alloc = new_length;
        p = static_cast<char *>(realloc(m->buf, alloc + 1));
        if (!p)
            return UPNP_E_OUTOF_MEMORY;
    }
    if (!m->buf)
        p[0] = '\0';
    m->buf = p;
    m->capacity = alloc;
    return 0;
}

int membuffer_assign(membuffer *m, const void *buf, size_t buf_len)
{
    // Null releases the buffer, whereas a non-null text of length 0 leaves an allocated empty
    // text.
    if (!buf) {
        membuffer_destroy(m);
        return 0;
    }
    const int rc = membuffer_set_size(m, buf_len);
    if (rc != 0)
        return rc;
    if (buf_len)
        memmove(m->buf, buf, buf_len);
    m->buf[buf_len] = '\0';
    m->length = buf_len;
    return 0;
}

int membuffer_assign_str(membuffer *m, const char *c_str)
{
    return membuffer_assign(m, c_str, c_str ? strlen(c_str) : 0);
}

int membuffer_append(membuffer *m, const void *buf, size_t buf_len)
{
    return membuffer_insert(m, buf, buf_len, m->length);
}

int membuffer_append_str(membuffer *m, const char *c_str)
{
    return membuffer_insert(m, c_str, c_str ? strlen(c_str) : 0, m->length);
}

int membuffer_insert(membuffer *m, const void *buf, size_t buf_len, size_t index)
{
    if (index > m->length)
        return UPNP_E_OUTOF_BOUNDS;
    if (!buf || buf_len == 0)
        return 0;
    const int rc = membuffer_set_size(m, m->length + buf_len);
    if (rc != 0)
        return rc;
    // Opens the gap from the tail: "XY" put into "abcd" at 1 moves "bcd" to 3 and gives "aXYbcd".
    memmove(m->buf + index + buf_len, m->buf + index, m->length - index);
    memcpy(m->buf + index, buf, buf_len);
    m->length += buf_len;
    m->buf[m->length] = '\0';
    return 0;
}

void membuffer_delete(membuffer *m, size_t index, size_t num_bytes)
{
    if (!m->buf || index >= m->length)
        return;
    // Comparing with the remaining length avoids a sum of index and num_bytes that could wrap.
    if (num_bytes > m->length - index)
        num_bytes = m->length - index;
    memmove(m->buf + index, m->buf + index + num_bytes, m->length - index - num_bytes);
    const size_t newLength = m->length - num_bytes;
    m->length = newLength + 1; // let set_size cut the text and return spare room
    membuffer_set_size(m, newLength);
}

char *membuffer_detach(membuffer *m)
{
    char *buf = m->buf;
    // Resets without freeing, since the caller now owns the block; it is null if nothing was ever
    // allocated.
    membuffer_init(m);
    return buf;
}

void membuffer_attach(membuffer *m, char *new_buf, size_t buf_len)
{
    free(m->buf);
    m->buf = new_buf;
    m->length = buf_len;
    m->capacity = buf_len;
}
