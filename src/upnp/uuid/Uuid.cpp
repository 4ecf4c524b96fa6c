/*
 * Makes UUIDs from the clock or from a name. uuid_create holds gUUIDMutex while it takes a stamp,
 * the node and a clock sequence, packs them into the fields and remembers them for the next call.
 * uuid_create_from_name uses no shared state: it hashes a namespace and a name with MD5, so equal
 * input gives an equal UUID. Unpacking and comparing work on finished values.
 */
#include "upnp/uuid/Uuid.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/uuid/Md5.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The 100-ns intervals from 15 October 1582 to the Unix epoch, added to the clock's microseconds
// times 10.
const uuid_time_t kGregorianOffset = 0x01B21DD213814000ULL;
const int kUuidsPerTick = 1024;

// Generator state, guarded by gUUIDMutex.
struct GeneratorState {
    bool made = false;
    uuid_time_t lastStamp = 0;
    uint16_t lastClockSeq = 0;
    uuid_node_t lastNode = {};
    uuid_time_t lastReading = 0;
    int countThisReading = 0;
    bool seeded = false;
    unsigned int seed = 0;
};
GeneratorState gState;

// The node is made once and kept until the process ends; both variables rely on the caller holding
// gUUIDMutex.
bool gNodeMade = false;
uuid_node_t gNode;

// Reads the clock; readings that repeat get a count added so that stamps differ (see callers).
uuid_time_t currentStamp()
{
    uuid_time_t now;
    for (;;) {
        get_system_time(&now);
        if (now != gState.lastReading) {
            gState.countThisReading = 0;
            break;
        }
        if (gState.countThisReading < kUuidsPerTick) {
            gState.countThisReading++;
            break;
        }
    }
    const uuid_time_t stamp = now + static_cast<uuid_time_t>(gState.countThisReading);
    gState.lastReading = stamp;
    return stamp;
}

uint16_t randomClockSeq(uuid_time_t stamp)
{
    // Seeded once from the first stamp, its upper half folded into the lower; later calls continue
    // the same sequence through gState.seed.
    if (!gState.seeded) {
        const uuid_time_t t = stamp / 1024;
        gState.seed = static_cast<unsigned int>(t ^ (t >> 32));
        gState.seeded = true;
    }
    return static_cast<uint16_t>(rand_r(&gState.seed));
}

} // namespace

void get_system_time(uuid_time_t *uuid_time)
{
    const int64_t micros = UpnpClock_WallMicros();
    *uuid_time = static_cast<uuid_time_t>(micros) * 10 + kGregorianOffset;
}

void get_random_info(unsigned char seed[16])
{
    struct {
        int64_t seconds;
        int64_t micros;
        char hostname[257];
    } info;
    // The whole struct is hashed, so unused name bytes and padding must be zero. This also leaves
    // a terminator after a host name that fills all 256 bytes.
    memset(&info, 0, sizeof(info));
    const int64_t now = UpnpClock_WallMicros();
    info.seconds = now / 1000000;
    info.micros = now % 1000000;
    gethostname(info.hostname, 256);
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, reinterpret_cast<const unsigned char *>(&info), sizeof(info));
    MD5Final(seed, &c);
}

void get_ieee_node_identifier(uuid_node_t *node)
{
    // Called under gUUIDMutex.
    if (!gNodeMade) {
        unsigned char seed[16];
        get_random_info(seed);
        seed[0] |= 0x80;
        memcpy(gNode.nodeID, seed, sizeof(gNode.nodeID));
        gNodeMade = true;
    }
    *node = gNode;
}

int uuid_create(uuid_upnp *uid)
{
    pthread_mutex_lock(&gUUIDMutex);
    const uuid_time_t stamp = currentStamp();
    uuid_node_t node;
    get_ieee_node_identifier(&node);
    uint16_t clockSeq;
    // The first UUID, or a changed node, starts a random sequence. Otherwise the last one is kept,
    // and raised by one when the stamp went backwards, so that a repeated stamp does not repeat
    // the UUID.
    if (!gState.made || memcmp(&node, &gState.lastNode, sizeof(node)) != 0)
        clockSeq = randomClockSeq(stamp);
    else
        clockSeq = static_cast<uint16_t>(gState.lastClockSeq + (stamp < gState.lastStamp ? 1 : 0));

    uid->time_low = static_cast<uint32_t>(stamp & 0xFFFFFFFF);
    uid->time_mid = static_cast<uint16_t>((stamp >> 32) & 0xFFFF);
    // The top four bits carry version 1: a stamp of 0x01F023456789ABCD gives 0x6789ABCD, 0x2345
    // and 0x11F0 here.
    uid->time_hi_and_version = static_cast<uint16_t>(((stamp >> 48) & 0x0FFF) | (1 << 12));
    uid->clock_seq_low = static_cast<uint8_t>(clockSeq & 0xFF);
    // Only 14 bits of the sequence survive; the top two bits are the variant 10. Sequence 0xABCD
    // gives 0xAB here and 0xCD in the low byte.
    uid->clock_seq_hi_and_reserved = static_cast<uint8_t>(((clockSeq & 0x3F00) >> 8) | 0x80);
    memcpy(uid->node, node.nodeID, sizeof(uid->node));

    gState.made = true;
    gState.lastStamp = stamp;
    gState.lastClockSeq = clockSeq;
    gState.lastNode = node;
    pthread_mutex_unlock(&gUUIDMutex);
    return 1;
}

void uuid_unpack(const uuid_upnp *u, char *out)
{
    snprintf(out, UUID_TEXT_SIZE, "%8.8x-%4.4x-%4.4x-%2.2x%2.2x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x",
             static_cast<unsigned>(u->time_low), u->time_mid, u->time_hi_and_version,
             u->clock_seq_hi_and_reserved, u->clock_seq_low, u->node[0], u->node[1], u->node[2],
             u->node[3], u->node[4], u->node[5]);
}

void uuid_create_from_name(uuid_upnp *uid, uuid_upnp nsid, const void *name, int namelen)
{
    // nsid is a by-value copy, so swapping it leaves the caller's alone. Hashing in network order
    // gives the same UUID on hosts of either byte order.
    nsid.time_low = htonl(nsid.time_low);
    nsid.time_mid = htons(nsid.time_mid);
    nsid.time_hi_and_version = htons(nsid.time_hi_and_version);
    unsigned char ns[16];
    memcpy(ns, &nsid.time_low, 4);
    memcpy(ns + 4, &nsid.time_mid, 2);
    memcpy(ns + 6, &nsid.time_hi_and_version, 2);
    ns[8] = nsid.clock_seq_hi_and_reserved;
    ns[9] = nsid.clock_seq_low;
    memcpy(ns + 10, nsid.node, 6);

    unsigned char hash[16];
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, ns, sizeof(ns));
    if (name && namelen > 0)
        MD5Update(&c, static_cast<const unsigned char *>(name), static_cast<size_t>(namelen));
    MD5Final(hash, &c);

    uint32_t tl;
    uint16_t tm, th;
    memcpy(&tl, hash, 4);
    memcpy(&tm, hash + 4, 2);
    memcpy(&th, hash + 6, 2);
    uid->time_low = ntohl(tl);
    uid->time_mid = ntohs(tm);
    // Version 3 replaces the top four bits: 0xABCD becomes 0x3BCD.
    uid->time_hi_and_version = static_cast<uint16_t>((ntohs(th) & 0x0FFF) | (3 << 12));
    uid->clock_seq_hi_and_reserved = static_cast<uint8_t>((hash[8] & 0x3F) | 0x80);
    uid->clock_seq_low = hash[9];
    memcpy(uid->node, hash + 10, 6);
}

int uuid_compare(const uuid_upnp *u1, const uuid_upnp *u2)
{
// Returns from the function at the first differing field. time_low is compared first, so the order
// is not the order of creation.
#define QM_UUID_CHECK(f1, f2)                                                                              \
    if ((f1) != (f2))                                                                                      \
        return (f1) < (f2) ? -1 : 1;
    QM_UUID_CHECK(u1->time_low, u2->time_low)
    QM_UUID_CHECK(u1->time_mid, u2->time_mid)
    QM_UUID_CHECK(u1->time_hi_and_version, u2->time_hi_and_version)
    QM_UUID_CHECK(u1->clock_seq_hi_and_reserved, u2->clock_seq_hi_and_reserved)
    QM_UUID_CHECK(u1->clock_seq_low, u2->clock_seq_low)
#undef QM_UUID_CHECK
    for (int i = 0; i < 6; ++i) {
        if (u1->node[i] != u2->node[i])
            return u1->node[i] < u2->node[i] ? -1 : 1;
    }
    return 0;
}
