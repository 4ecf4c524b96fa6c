#pragma once
// Control-point side of SSDP: M-SEARCH requests for a target with their pending searches and
// expiries, and the discovery records that alive and byebye NOTIFYs and matching search answers
// become for the callback of the stack's control-point handle.

#include "upnp/ssdp/SsdpDevice.h"

#include <cstddef>

// One M-SEARCH still waiting for its expiry, in the control-point handle's search list.
typedef struct {
    int timeoutEventId; // timer event of its expiry
    char *searchTarget; // copy of the target
    void *cookie;
    SType requestType; // search kind of the target
} PendingSearch;

void PendingSearch_free(void *item);

// The M-SEARCH text into buf (size bytes): 0, or UPNP_E_BUFFER_TOO_SMALL. The MX line only for
// an MX above 0, the ST line only for a target.
int CreateClientRequestPacket(char *buf, size_t size, int Mx, const char *SearchTarget, int AddressFamily);

// Sends the M-SEARCH (MX clamped to 2..80) twice, 100 ms apart, and registers its pending
// search, which expires with event 7 after MX seconds. 1 when sent; UPNP_E_INVALID_PARAM for a
// target of no search kind; UPNP_E_INTERNAL_ERROR without a control-point handle or when the
// request socket cannot be used (nothing stays pending then).
int SearchByTarget(int Mx, char *St, void *Cookie);

// Timer job of a pending search's expiry (its argument is a pointer to the timer id).
void *searchExpired(void *arg);

// The loop forgets the search-request socket before it closes it; senders then find none.
void ssdp_forget_request_socket(void);
