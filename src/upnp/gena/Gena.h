#pragma once
// GENA eventing. Device side: SUBSCRIBE, renewal and UNSUBSCRIBE at the services' event URLs,
// the initial event of an accepted subscription and events to all subscribers, delivered as
// NOTIFY requests to the subscriber's own address, in SEQ order per subscriber. Control-point
// side: subscribing to another device, renewing and cancelling, and receiving its NOTIFYs.

#include "upnp/api/UpnpApi.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"

#define GENA_DEFAULT_TIMEOUT 1801
#define GENA_INFINITE_TIMEOUT 300
#define GENA_SOCKET_TIMEOUT 30
// Subscriptions one service keeps, and those one client address may hold on a service. When
// one is full, a new subscription takes the place of one whose last event reached nobody.
#define GENA_MAX_SUBSCRIPTIONS_PER_SERVICE 64
#define GENA_MAX_SUBSCRIPTIONS_PER_CLIENT 8
// A subscription whose events reach none of its delivery URLs this many times in a row is
// dropped (a subscriber that answers anything is kept).
#define GENA_MAX_FAILED_DELIVERIES 3
// Expired subscriptions are swept this often.
#define GENA_SWEEP_INTERVAL 60
// The shortest time-out a control point asks for.
#define CP_MINIMUM_SUBSCRIPTION_TIME 15
#define AUTO_RENEW_TIME 10

// ---- device side ----

// Dispatches SUBSCRIBE, UNSUBSCRIBE and NOTIFY requests; any other method gets 501.
void genaCallback(HttpParser *parser, HttpMessage *request, SocketInfo *info);

// Decides whether a requester may subscribe (1) or is refused with 403 (0); none installed: all may.
typedef int (*GenaSubscribeGate)(const SocketInfo *info, const char *userAgent);
void gena_set_subscribe_gate(GenaSubscribeGate gate);

int genaInitNotify(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const char **VarNames,
                   const char **VarValues, int var_count, const char *sid);
int genaInitNotifyExt(UpnpDevice_Handle device_handle, const char *UDN, const char *servId,
                      IXML_Document *PropSet, const char *sid);
int genaNotifyAll(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const char **VarNames,
                  const char **VarValues, int var_count);
int genaNotifyAllExt(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, IXML_Document *PropSet);
// Frees the handle's service table with every subscription: 0, or UPNP_E_INVALID_HANDLE.
int genaUnregisterDevice(UpnpDevice_Handle device_handle);
// Removes every expired subscription of every device handle; the number removed.
int gena_sweep_expired(void);
// Starts and stops the periodic sweep (with the stack).
void gena_start_sweep(void);
void gena_stop_sweep(void);

// A TIMEOUT value: "Second-" and a whole number gives the number, "Second-infinite" (any case)
// -1; false for anything else.
bool gena_read_timeout(const char *value, size_t length, int *seconds);

// The property set with names and values escaped: 0 and a new text (caller frees), or -104.
int GeneratePropertySet(const char **names, const char **values, int count, char **out);
// The event header block for that property set (caller frees), or null.
char *AllocGenaHeaders(const char *propertySet);
void error_respond(SocketInfo *info, int error_code, HttpMessage *hmsg);

// ---- control-point side ----

// An incoming event NOTIFY: answered and, for a known subscription, handed to the control point.
void gena_process_notification_event(SocketInfo *info, HttpMessage *event);
// SUBSCRIBE to an event URL (new when renewal_sid is null): the granted time-out in *timeout
// (-1 infinite) and the publisher's SID in *sid (caller frees).
int gena_subscribe(const char *url, int *timeout, const char *renewal_sid, char **sid);
int gena_unsubscribe(const char *url, const char *sid, HttpParser *response);
// With the control-point handle: subscribe and remember the subscription under a local SID
// (into out_sid, 44 bytes) and schedule its renewal.
int genaSubscribe(UpnpClient_Handle client_handle, const char *PublisherURL, int *TimeOut, char out_sid[44]);
int genaRenewSubscription(UpnpClient_Handle client_handle, const char *in_sid, int *TimeOut);
int genaUnSubscribe(UpnpClient_Handle client_handle, const char *in_sid);
int genaUnregisterClient(UpnpClient_Handle client_handle);
