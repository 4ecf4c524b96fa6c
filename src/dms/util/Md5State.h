#pragma once
// The media database's MD5 interface, over the stack's one MD5 implementation.

#include "upnp/uuid/Md5.h"

typedef unsigned char md5_byte_t;

typedef struct md5_state_s {
    MD5Context context;
} md5_state_t;

void md5_init(md5_state_t *pms);
// Any number of times; each complete 64-byte block goes to md5_process.
void md5_append(md5_state_t *pms, const md5_byte_t *data, size_t nbytes);
void md5_finish(md5_state_t *pms, md5_byte_t digest[16]);
void md5_process(md5_state_t *pms, const md5_byte_t block[64]);
