/*
 * Builds and destroys the state variables of a service and the subscription records tied to
 * evented ones. Creation runs in stages on a zeroed record and sends a failure at any stage
 * through the ordinary terminate function. Removal by device or SID shares one helper, which hands
 * the variable's list a temporary key and the comparator that reads just the key's filled field.
 */
#include "dms/device/DLNA_StateVariable.h"

#include "dms/debug/ZLT_Error.h"

#include <climits>
#include <cstdlib>
#include <cstring>

StateVariable *StateVariable_Create(uint32_t id, const char *name, uint32_t evented, uint32_t valueKind,
                                    int32_t integerValue, const char *textValue)
{
    // Zeroed memory lets the failure path free a half-built record: a stage not yet reached has
    // left null pointers behind.
    StateVariable *variable = static_cast<StateVariable *>(calloc(1, sizeof(StateVariable)));
    if (!variable)
        return nullptr;
    variable->id = id;
    variable->evented = evented;
    variable->valueKind = valueKind;
    if (name && !(variable->name = strdup(name)))
        goto fail;
    // The list is given SubscriptionInfo_Terminate as its record destructor, so a stored record
    // and both its texts must come from malloc or strdup.
    if (evented &&
        !(variable->subscriptions = LinearList_CreateList(SubscriptionInfo_ComparatorByDevice, SubscriptionInfo_Terminate)))
        goto fail;
    if (valueKind == STATE_VARIABLE_INTEGER)
        variable->value.integer = integerValue;
    else if (valueKind == STATE_VARIABLE_TEXT && textValue && !(variable->value.text = strdup(textValue)))
        goto fail;
    return variable;
fail:
    StateVariable_Terminate(variable);
    return nullptr;
}

void StateVariable_Terminate(StateVariable *variable)
{
    if (!variable)
        return;
    if (variable->subscriptions)
        variable->subscriptions->ops->terminate(variable->subscriptions);
    // The kind must be checked first: for kind 1 the union holds a number, and freeing it as a
    // pointer would corrupt the heap.
    if (variable->valueKind == STATE_VARIABLE_TEXT)
        free(variable->value.text);
    free(variable->name);
    free(variable);
}

LinearList *StateVariable_GetSubList(StateVariable *variable)
{
    return variable && variable->evented ? variable->subscriptions : nullptr;
}

static int removeSubscription(const SubscriptionInfo *key, ZLT_Comparator comparator, StateVariable *variable)
{
    if (!variable)
        return ZLT_ERR_NULL_PARAM;
    if (!variable->evented || !variable->subscriptions)
        return ZLT_ERR_INVALID_DATA_TYPE;
    return variable->subscriptions->ops->remove(key, comparator, variable->subscriptions);
}

int StateVariable_RemoveSubscriptionByDevice(const char *device, StateVariable *variable)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    // The key borrows the caller's text and lives on the stack, so it must never reach
    // SubscriptionInfo_Terminate. Its null sid is not read by the device comparator.
    SubscriptionInfo key{const_cast<char *>(device), nullptr};
    return removeSubscription(&key, SubscriptionInfo_ComparatorByDevice, variable);
}

int StateVariable_RemoveSubscriptionBySID(const char *sid, StateVariable *variable)
{
    if (!sid)
        return ZLT_ERR_NULL_PARAM;
    SubscriptionInfo key{nullptr, const_cast<char *>(sid)};
    return removeSubscription(&key, SubscriptionInfo_ComparatorBySID, variable);
}

int StateVariable_AddSubscription(SubscriptionInfo *subscription, StateVariable *)
{
    return subscription ? ZLT_ERR_NOT_IMPLEMENTED : ZLT_ERR_NULL_PARAM;
}

int StateVariable_SetSubscription(SubscriptionInfo *, StateVariable *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

int SubscriptionInfo_Create(void)
{
    return 0;
}

static int compareTexts(const char *a, const char *b)
{
    // Also covers two missing texts, which compare equal; past this point at most one is null.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return strcmp(a, b);
}

int SubscriptionInfo_ComparatorByDevice(const void *a, const void *b)
{
    if (!a || !b)
        return INT32_MIN;
    return compareTexts(static_cast<const SubscriptionInfo *>(a)->device, static_cast<const SubscriptionInfo *>(b)->device);
}

int SubscriptionInfo_ComparatorBySID(const void *a, const void *b)
{
    if (!a || !b)
        return INT32_MIN;
    return compareTexts(static_cast<const SubscriptionInfo *>(a)->sid, static_cast<const SubscriptionInfo *>(b)->sid);
}

void SubscriptionInfo_Terminate(void *record)
{
    SubscriptionInfo *info = static_cast<SubscriptionInfo *>(record);
    if (!info)
        return;
    free(info->device);
    free(info->sid);
    free(info);
}
