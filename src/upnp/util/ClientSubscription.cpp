/*
 * Creates, copies and releases subscription records and searches the linked lists they form
 * through m_next. Each record owns its three strings and may refer by id to a pending renewal
 * event on the global timer thread. free_client_subscription cancels that event and clears two of
 * the strings but keeps the record; UpnpClientSubscription_delete frees the memory but knows
 * nothing of the timer, so it comes second. Nothing here locks a list, so callers must keep other
 * threads off it.
 */
#include "upnp/util/ClientSubscription.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/util/UpnpUtil.h"

#include <cstdlib>
#include <cstring>

UpnpClientSubscription *UpnpClientSubscription_new(void)
{
    auto *p = static_cast<UpnpClientSubscription *>(calloc(1, sizeof(UpnpClientSubscription)));
    if (!p)
        return nullptr;
    p->m_SID = UpnpString_new();
    p->m_ActualSID = UpnpString_new();
    p->m_EventURL = UpnpString_new();
    // The other functions pass the strings on without a null check, so a record with one missing
    // is not given out.
    if (!p->m_SID || !p->m_ActualSID || !p->m_EventURL) {
        UpnpClientSubscription_delete(p);
        return nullptr;
    }
    return p;
}

void UpnpClientSubscription_delete(UpnpClientSubscription *p)
{
    if (!p)
        return;
    UpnpString_delete(p->m_SID);
    UpnpString_delete(p->m_ActualSID);
    UpnpString_delete(p->m_EventURL);
    free(p);
}

UpnpClientSubscription *UpnpClientSubscription_dup(const UpnpClientSubscription *p)
{
    UpnpClientSubscription *q = UpnpClientSubscription_new();
    if (q)
        UpnpClientSubscription_assign(q, p);
    return q;
}

void UpnpClientSubscription_assign(UpnpClientSubscription *p, const UpnpClientSubscription *q)
{
    if (p == q)
        return;
    UpnpString_assign(p->m_SID, q->m_SID);
    UpnpString_assign(p->m_ActualSID, q->m_ActualSID);
    UpnpString_assign(p->m_EventURL, q->m_EventURL);
    // The event and the list position stay with q. If two records held the same event id,
    // releasing one would cancel the renewal of the other.
    p->m_RenewEventId = -1;
    p->m_next = nullptr;
}

int UpnpClientSubscription_get_RenewEventId(const UpnpClientSubscription *p) { return p->m_RenewEventId; }
void UpnpClientSubscription_set_RenewEventId(UpnpClientSubscription *p, int n) { p->m_RenewEventId = n; }
UpnpClientSubscription *UpnpClientSubscription_get_Next(const UpnpClientSubscription *p) { return p->m_next; }
void UpnpClientSubscription_set_Next(UpnpClientSubscription *p, UpnpClientSubscription *q) { p->m_next = q; }

// The new string is made before the old one is deleted, so a failed allocation leaves the field as
// it was, and a field can be set from its own value. The strcpy form returns 1 on success and 0 on
// failure. A pointer from a getter is good only until that field is next set or the record is
// deleted.
#define QM_SUB_STRING_FIELD(Name, field)                                                                   \
    const UpnpString *UpnpClientSubscription_get_##Name(const UpnpClientSubscription *p) { return p->field; } \
    void UpnpClientSubscription_set_##Name(UpnpClientSubscription *p, const UpnpString *s)                 \
    {                                                                                                      \
        UpnpString *copy = UpnpString_dup(s);                                                              \
        if (copy) {                                                                                        \
            UpnpString_delete(p->field);                                                                   \
            p->field = copy;                                                                               \
        }                                                                                                  \
    }                                                                                                      \
    const char *UpnpClientSubscription_get_##Name##_cstr(const UpnpClientSubscription *p)                  \
    {                                                                                                      \
        return UpnpString_get_String(p->field);                                                            \
    }                                                                                                      \
    int UpnpClientSubscription_strcpy_##Name(UpnpClientSubscription *p, const char *s)                     \
    {                                                                                                      \
        UpnpString *fresh = UpnpString_new();                                                              \
        if (!fresh || !UpnpString_set_String(fresh, s)) {                                                  \
            UpnpString_delete(fresh);                                                                      \
            return 0;                                                                                      \
        }                                                                                                  \
        UpnpString_delete(p->field);                                                                       \
        p->field = fresh;                                                                                  \
        return 1;                                                                                          \
    }

QM_SUB_STRING_FIELD(SID, m_SID)
QM_SUB_STRING_FIELD(ActualSID, m_ActualSID)
QM_SUB_STRING_FIELD(EventURL, m_EventURL)

void free_client_subscription(UpnpClientSubscription *sub)
{
    if (!sub)
        return;
    UpnpString_clear(sub->m_ActualSID);
    UpnpString_clear(sub->m_EventURL);
    // -1 means no event. The 0 of a new record cancels nothing either, since the timer numbers its
    // events from 1.
    if (sub->m_RenewEventId != -1) {
        ThreadPoolJob job;
        // Only a successful removal fills job and makes its argument ours to free; an event that
        // has fired took its argument along to the pool. Each renewal event must therefore carry a
        // TimerEventRecord.
        if (gTimerThread.impl && TimerThreadRemove(&gTimerThread, sub->m_RenewEventId, &job) == 0)
            free_upnp_timeout(static_cast<TimerEventRecord *>(job.arg));
    }
    // A second call then leaves the timer alone.
    sub->m_RenewEventId = -1;
}

void freeClientSubList(UpnpClientSubscription *list)
{
    while (list) {
        // Read before the record is deleted. The caller's own list pointer is not reset.
        UpnpClientSubscription *next = list->m_next;
        free_client_subscription(list);
        UpnpClientSubscription_delete(list);
        list = next;
    }
}

void RemoveClientSubClientSID(UpnpClientSubscription **head, const UpnpString *sid)
{
    // link is the address of the pointer that leads to the current record, first head itself and
    // then an m_next, so removing the first record needs no special case. Only the first match
    // goes; without one the list is unchanged.
    for (UpnpClientSubscription **link = head; *link; link = &(*link)->m_next) {
        UpnpClientSubscription *sub = *link;
        if (strcmp(UpnpString_get_String(sub->m_SID), UpnpString_get_String(sid)) == 0) {
            *link = sub->m_next;
            free_client_subscription(sub);
            UpnpClientSubscription_delete(sub);
            return;
        }
    }
}

// The record found stays in the list and belongs to it.
UpnpClientSubscription *GetClientSubClientSID(UpnpClientSubscription *head, const UpnpString *sid)
{
    for (UpnpClientSubscription *sub = head; sub; sub = sub->m_next) {
        if (strcmp(UpnpString_get_String(sub->m_SID), UpnpString_get_String(sid)) == 0)
            return sub;
    }
    return nullptr;
}

UpnpClientSubscription *GetClientSubActualSID(UpnpClientSubscription *head, token *sid)
{
    for (UpnpClientSubscription *sub = head; sub; sub = sub->m_next) {
        // A token is a start and a size. Comparing the lengths first makes a mere prefix fail, 4
        // characters against 6 for example, and keeps memcmp inside both buffers.
        if (UpnpString_get_Length(sub->m_ActualSID) == sid->size &&
            memcmp(UpnpString_get_String(sub->m_ActualSID), sid->buff, sid->size) == 0)
            return sub;
    }
    return nullptr;
}
