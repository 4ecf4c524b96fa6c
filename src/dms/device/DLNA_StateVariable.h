#pragma once
// State variables of a service: name, integer or text value, and for evented variables a list
// of subscription records (nothing in this system adds to it; the stack keeps the subscriptions).

#include "dms/util/LinearList.h"

#include <cstdint>

enum {
    STATE_VARIABLE_INTEGER = 1,
    STATE_VARIABLE_TEXT = 2,
};

typedef struct SubscriptionInfo {
    char *device; // owned
    char *sid;    // owned
} SubscriptionInfo;

typedef struct StateVariable {
    char *name; // owned
    union {
        int32_t integer; // kind 1
        char *text;      // kind 2, owned; null for none
    } value;
    LinearList *subscriptions; // evented variables only
    uint32_t id;               // local to the service
    uint32_t valueKind;
    uint32_t evented;
} StateVariable;

// Null when memory runs out. textValue is copied for kind 2 (none when null).
StateVariable *StateVariable_Create(uint32_t id, const char *name, uint32_t evented, uint32_t valueKind,
                                    int32_t integerValue, const char *textValue);
// Frees the name, the subscription list, the text value and the record. Nothing for null.
void StateVariable_Terminate(StateVariable *variable);
// The subscription list, or null (not evented, or no variable).
LinearList *StateVariable_GetSubList(StateVariable *variable);
// 0; 6 for a null argument, 62 when the variable is not evented.
int StateVariable_RemoveSubscriptionByDevice(const char *device, StateVariable *variable);
int StateVariable_RemoveSubscriptionBySID(const char *sid, StateVariable *variable);
// Stubs: 3 (6 for a missing subscription) and 3.
int StateVariable_AddSubscription(SubscriptionInfo *subscription, StateVariable *variable);
int StateVariable_SetSubscription(SubscriptionInfo *subscription, StateVariable *variable);
// Stub: 0.
int SubscriptionInfo_Create(void);

// Compare the device (resp. SID) texts of two records: 0 for equal references, -1 when the
// first text is missing, 1 when the second is, else strcmp; INT32_MIN when a record is missing.
int SubscriptionInfo_ComparatorByDevice(const void *a, const void *b);
int SubscriptionInfo_ComparatorBySID(const void *a, const void *b);
// Frees both texts and the record.
void SubscriptionInfo_Terminate(void *record);
