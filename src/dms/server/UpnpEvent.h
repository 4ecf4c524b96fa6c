#pragma once
// Entry points of the action and subscription dispatch that the engine's device callback hands
// SOAP actions and event subscriptions to.

#include "upnp/api/UpnpApi.h"

struct Server;

int UpnpEvent_ActionRequest(ActionRequestRecord *request, struct Server *server);
int UpnpEvent_SubsciptionRequest(SubscriptionRequestRecord *request, struct Server *server);
// Raises the ContentDirectory's SystemUpdateID and events it.
int DMS_NotifySystemUpdateID(struct Server *server);
