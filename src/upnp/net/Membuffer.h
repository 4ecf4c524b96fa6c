#pragma once
// Text views and the growable byte buffer in which HTTP messages are built and received.

#include <cstddef>

// A view into text someone else owns; not NUL-terminated.
typedef struct {
    char *buf;
    size_t length;
} memptr;

// Growable buffer: buf is NUL-terminated whenever it is not null; capacity bytes are usable
// and one more is allocated for the terminator.
typedef struct {
    char *buf;
    size_t length;
    size_t capacity;
    size_t size_inc;
} membuffer;

#define MEMBUF_DEF_SIZE_INC 5

// A NUL-terminated copy of length bytes, or null.
char *str_alloc(const char *str, size_t str_len);
// Compares the view with the start of s; equal bytes but a shorter view give -1.
int memptr_cmp(memptr *m, const char *s);
int memptr_cmp_nocase(memptr *m, const char *s);

void membuffer_init(membuffer *m);
void membuffer_destroy(membuffer *m);
// Grows or shrinks the capacity (the growth rule is in the source); 0 or UPNP_E_OUTOF_MEMORY.
int membuffer_set_size(membuffer *m, size_t new_length);
int membuffer_assign(membuffer *m, const void *buf, size_t buf_len);
int membuffer_assign_str(membuffer *m, const char *c_str);
int membuffer_append(membuffer *m, const void *buf, size_t buf_len);
int membuffer_append_str(membuffer *m, const char *c_str);
// Inserts at index (0..length); UPNP_E_OUTOF_BOUNDS for an index beyond the length.
int membuffer_insert(membuffer *m, const void *buf, size_t buf_len, size_t index);
void membuffer_delete(membuffer *m, size_t index, size_t num_bytes);
// Hands the text to the caller (who frees it) and leaves the buffer empty.
char *membuffer_detach(membuffer *m);
// Frees the old text and takes ownership of new_buf (buf_len bytes, terminator at buf_len).
void membuffer_attach(membuffer *m, char *new_buf, size_t buf_len);
