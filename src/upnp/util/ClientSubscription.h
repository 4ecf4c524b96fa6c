#pragma once
// The control point's subscription records, one singly linked list per control-point handle.

#include "upnp/net/Uri.h"
#include "upnp/util/UpnpString.h"

typedef struct s_UpnpClientSubscription {
    int m_RenewEventId; // timer event of the automatic renewal, -1 none
    UpnpString *m_SID;
    UpnpString *m_ActualSID;
    UpnpString *m_EventURL;
    struct s_UpnpClientSubscription *m_next;
} UpnpClientSubscription;

UpnpClientSubscription *UpnpClientSubscription_new(void);
void UpnpClientSubscription_delete(UpnpClientSubscription *p);
UpnpClientSubscription *UpnpClientSubscription_dup(const UpnpClientSubscription *p);
void UpnpClientSubscription_assign(UpnpClientSubscription *p, const UpnpClientSubscription *q);

int UpnpClientSubscription_get_RenewEventId(const UpnpClientSubscription *p);
void UpnpClientSubscription_set_RenewEventId(UpnpClientSubscription *p, int n);
const UpnpString *UpnpClientSubscription_get_SID(const UpnpClientSubscription *p);
void UpnpClientSubscription_set_SID(UpnpClientSubscription *p, const UpnpString *s);
const char *UpnpClientSubscription_get_SID_cstr(const UpnpClientSubscription *p);
int UpnpClientSubscription_strcpy_SID(UpnpClientSubscription *p, const char *s);
const UpnpString *UpnpClientSubscription_get_ActualSID(const UpnpClientSubscription *p);
void UpnpClientSubscription_set_ActualSID(UpnpClientSubscription *p, const UpnpString *s);
const char *UpnpClientSubscription_get_ActualSID_cstr(const UpnpClientSubscription *p);
int UpnpClientSubscription_strcpy_ActualSID(UpnpClientSubscription *p, const char *s);
const UpnpString *UpnpClientSubscription_get_EventURL(const UpnpClientSubscription *p);
void UpnpClientSubscription_set_EventURL(UpnpClientSubscription *p, const UpnpString *s);
const char *UpnpClientSubscription_get_EventURL_cstr(const UpnpClientSubscription *p);
int UpnpClientSubscription_strcpy_EventURL(UpnpClientSubscription *p, const char *s);
UpnpClientSubscription *UpnpClientSubscription_get_Next(const UpnpClientSubscription *p);
void UpnpClientSubscription_set_Next(UpnpClientSubscription *p, UpnpClientSubscription *q);

// Empties the actual SID and event URL and cancels a pending renewal (its record is freed).
void free_client_subscription(UpnpClientSubscription *sub);
void freeClientSubList(UpnpClientSubscription *list);
void RemoveClientSubClientSID(UpnpClientSubscription **head, const UpnpString *sid);
UpnpClientSubscription *GetClientSubClientSID(UpnpClientSubscription *head, const UpnpString *sid);
// The first record whose actual SID is the token's bytes (a part of one names no record: an
// event for "uuid:" alone is not one of ours).
UpnpClientSubscription *GetClientSubActualSID(UpnpClientSubscription *head, token *sid);
