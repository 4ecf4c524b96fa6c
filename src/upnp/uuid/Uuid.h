#pragma once
// Time-based (version 1) and name-based (version 3) UUIDs of RFC 4122. The node identifier is
// derived by MD5 from the time and the host name; the generator's state lives in memory only.

#include <cstdint>

typedef struct {
    uint32_t time_low;
    uint16_t time_mid;
    uint16_t time_hi_and_version;
    uint8_t clock_seq_hi_and_reserved;
    uint8_t clock_seq_low;
    uint8_t node[6];
} uuid_upnp;

typedef uint64_t uuid_time_t; // 100-ns intervals since 15 October 1582

typedef struct {
    uint8_t nodeID[6];
} uuid_node_t;

#define UUID_TEXT_SIZE 37 // 36 characters and the terminator

int uuid_create(uuid_upnp *uid); // always 1
// Writes the 36-character lower-case text form into out (at least 37 bytes).
void uuid_unpack(const uuid_upnp *u, char *out);
void uuid_create_from_name(uuid_upnp *uid, uuid_upnp nsid, const void *name, int namelen);
int uuid_compare(const uuid_upnp *u1, const uuid_upnp *u2); // -1, 0, 1

void get_ieee_node_identifier(uuid_node_t *node);
void get_random_info(unsigned char seed[16]);
void get_system_time(uuid_time_t *uuid_time);
