#pragma once
// Table of a device handle's services, built from its description: type, id, absolute SCPD,
// control and event URLs, the device's UDN, and the GENA subscriptions to each service.
// No lock of its own: callers hold the handle-table lock.

#include "upnp/net/Uri.h"

#include <cstdint>
#include <ixml.h>

#define SID_SIZE 44

typedef struct SUBSCRIPTION {
    char sid[SID_SIZE];   // "uuid:" and a time-based UUID
    int ToSendEventKey;   // SEQ of the next event
    int64_t expireTime;   // seconds since 1970; 0 never
    int active;           // 0 until the initial event is queued
    int failedDeliveries; // events in a row that reached no delivery URL
    URL_list DeliveryURLs;
    struct SUBSCRIPTION *next;
} subscription;
typedef subscription GenaSubscriptionRecord;

typedef struct SERVICE_INFO {
    char *serviceType;
    char *serviceId;
    char *SCPDURL;
    char *controlURL; // empty: absent
    char *eventURL;   // empty: absent
    char *UDN;
    int active;
    int TotalSubscriptions;
    subscription *subscriptionList; // newest first
    struct SERVICE_INFO *next;
    // Where parse_uri finds the path and query of controlURL and eventURL (offset, length; offset
    // -1: the URL does not parse), read once with the URLs for the look-ups by path. pathsRead 0
    // (an entry made otherwise): the look-ups parse the URLs.
    int pathsRead;
    long controlPathOffset;
    size_t controlPathLength;
    long eventPathOffset;
    size_t eventPathLength;
} service_info;
typedef service_info ServiceEntry;

typedef struct SERVICE_TABLE {
    char *URLBase;
    service_info *serviceList;
    service_info *endServiceList;
} service_table;
typedef service_table ServiceTable;

int getServiceTable(IXML_Node *node, service_table *out, const char *DefaultURLBase);
int addServiceTable(IXML_Node *node, service_table *in, const char *DefaultURLBase);
int removeServiceTable(IXML_Node *node, service_table *in);
service_info *getAllServiceList(IXML_Node *node, char *URLBase, service_info **out_end);
service_info *getServiceList(IXML_Node *node, service_info **end, char *URLBase);
int getSubElement(const char *element_name, IXML_Node *node, IXML_Node **out);
// A copy of the element's first child's value when that child is text (caller frees), or null.
char *getElementValue(IXML_Node *node);

service_info *FindServiceId(service_table *table, const char *serviceId, const char *UDN);
service_info *FindServiceEventURLPath(service_table *table, const char *eventURLPath);
service_info *FindServiceControlURLPath(service_table *table, const char *controlURLPath);
// The same for a path and query that parse_uri would read as it is (one that begins with a single
// '/' and that parse_uri read out of a request line): it is compared without being read again.
service_info *FindServiceControlPathQuery(service_table *table, const char *pathQuery, size_t length);

subscription *GetSubscriptionSID(const char *sid, service_info *service);
subscription *GetFirstSubscription(service_info *service);
subscription *GetNextSubscription(service_info *service, subscription *current);
void RemoveSubscriptionSID(const char *sid, service_info *service);
int copy_subscription(subscription *in, subscription *out);
void freeSubscription(subscription *sub);
void freeSubscriptionList(subscription *head);

void freeService(service_info *in);
void freeServiceList(service_info *head);
void freeServiceTable(service_table *table);
