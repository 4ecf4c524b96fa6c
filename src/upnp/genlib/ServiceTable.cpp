/*
 * Turns a parsed device description into a linked list of services and keeps each service's
 * subscriptions. Building starts at the root element, settles the base URL, then walks the device
 * elements and appends each one's services, with relative URLs made absolute against that base.
 * Requests are later matched to a service by path and query, using offsets noted while building.
 * Subscriptions have no timer here: the look-ups unlink and free expired ones as they meet them,
 * so a look-up can modify the list. The table owns its strings, services and subscriptions, and
 * the free functions release them from the inside out.
 */
#include "upnp/genlib/ServiceTable.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/threadutil/UpnpClock.h"

#include <cstdlib>
#include <cstring>

namespace {

// strdup must not be given null, so a missing value passes through as null.
char *dupText(const char *s)
{
    return s ? strdup(s) : nullptr;
}

// Text of the named direct child, or null.
char *childValue(IXML_Node *parent, const char *name)
{
    // Only direct children count, so a device's own UDN is never confused with that of a device
    // nested inside it. The caller frees the result.
    IXML_Node *child = nullptr;
    return getSubElement(name, parent, &child) ? getElementValue(child) : nullptr;
}

// The child's text resolved against the base; null when absent or unresolvable.
char *resolvedChild(IXML_Node *parent, const char *name, const char *base)
{
    char *rel = childValue(parent, name);
    if (!rel)
        return nullptr;
    char *abs = resolve_rel_url(base, rel);
    free(rel);
    return abs;
}

// The comparison is strict: with expireTime 1000 a subscription still counts at second 1000 and is
// expired from 1001.
bool expired(const subscription *sub)
{
    return sub->expireTime != 0 && sub->expireTime < UpnpClock_WallSeconds();
}

// Unlinks and frees *link, keeping the count.
void dropAt(service_info *service, subscription **link)
{
    // Takes the address of the pointer that leads to the entry, so the list head and a next field
    // are handled alike. Afterwards *link is already the successor, and a loop must look at it
    // again before moving on. Any other pointer to the entry is dangling.
    subscription *gone = *link;
    *link = gone->next;
    // This releases only the delivery URLs; the record itself needs the separate free.
    freeSubscription(gone);
    free(gone);
    --service->TotalSubscriptions;
}

// Where parse_uri finds the URL's path and query; false when it does not parse.
bool pathQueryOf(const char *url, long &offset, size_t &length)
{
    uri_type parsed;
    if (parse_uri(url, strlen(url), &parsed) != HTTP_SUCCESS)
        return false;
    offset = parsed.pathquery.buff - url;
    length = parsed.pathquery.size;
    return true;
}

// Both URLs must be non-null here; an absent one is an empty string. Replacing either URL later
// requires calling this again, as the look-ups trust the stored offsets.
void readPaths(service_info *s)
{
    if (!pathQueryOf(s->controlURL, s->controlPathOffset, s->controlPathLength))
        s->controlPathOffset = -1;
    if (!pathQueryOf(s->eventURL, s->eventPathOffset, s->eventPathLength))
        s->eventPathOffset = -1;
    // Set even when a URL did not parse: the -1 then tells look-ups to skip it without another
    // attempt.
    s->pathsRead = 1;
}

// The first service whose control (or event) URL has the path and query given.
service_info *findByPathQuery(service_table *table, const char *path, size_t length, bool control)
{
    for (service_info *s = table->serviceList; s; s = s->next) {
        const char *url = control ? s->controlURL : s->eventURL;
        // An absent URL never matches, not even an empty path.
        if (!url || !*url)
            continue;
        long offset;
        size_t size;
        if (s->pathsRead) {
            offset = control ? s->controlPathOffset : s->eventPathOffset;
            size = control ? s->controlPathLength : s->eventPathLength;
            if (offset < 0)
                continue;
        } else if (!pathQueryOf(url, offset, size)) {
            continue;
        }
        // Lengths are compared first, so "/ctl" matches neither "/ctl2" nor "/ctl?a=1". With size
        // 0 memcmp is not called at all. If two services share a path, the one earlier in the list
        // wins.
        if (size == length && (size == 0 || memcmp(url + offset, path, size) == 0))
            return s;
    }
    return nullptr;
}

service_info *findByPath(service_table *table, const char *path, bool control)
{
    if (!table || !path)
        return nullptr;
    uri_type request;
    // The incoming path goes through the same parser as the stored URLs, so both sides are
    // compared in the same form.
    if (parse_uri(path, strlen(path), &request) != HTTP_SUCCESS)
        return nullptr;
    return findByPathQuery(table, request.pathquery.buff, request.pathquery.size, control);
}

char *urlBaseOf(IXML_Node *root, const char *DefaultURLBase)
{
    // A URLBase element without text yields null, so the default is used for it too. With no
    // default either, the base is an empty string, which leaves null to mean only that memory ran
    // out.
    char *base = childValue(root, "URLBase");
    if (base)
        return base;
    return strdup(DefaultURLBase ? DefaultURLBase : "");
}

IXML_Node *rootOf(IXML_Node *node)
{
    IXML_Node *root = nullptr;
    return node && getSubElement("root", node, &root) ? root : nullptr;
}

} // namespace

int getSubElement(const char *element_name, IXML_Node *node, IXML_Node **out)
{
    *out = nullptr;
    for (IXML_Node *child = node ? ixmlNode_getFirstChild(node) : nullptr; child;
         child = ixmlNode_getNextSibling(child)) {
        // The type check passes over the text nodes that whitespace between elements creates.
        // Names must match exactly, including case.
        if (ixmlNode_getNodeType(child) == eELEMENT_NODE && strcmp(ixmlNode_getNodeName(child), element_name) == 0) {
            *out = child;
            return 1;
        }
    }
    return 0;
}

char *getElementValue(IXML_Node *node)
{
    // Only the first child is examined: an empty element, or one that starts with a comment or
    // another element, counts as having no value.
    IXML_Node *child = node ? ixmlNode_getFirstChild(node) : nullptr;
    if (child && ixmlNode_getNodeType(child) == eTEXT_NODE)
        return dupText(ixmlNode_getNodeValue(child));
    return nullptr;
}

// Returns the services of one device in document order and sets *end to the last, so the caller
// can append without walking the list. Running out of memory for an entry discards the whole list;
// an incomplete service costs only itself.
service_info *getServiceList(IXML_Node *node, service_info **end, char *URLBase)
{
    *end = nullptr;
    IXML_Node *udnNode = nullptr, *serviceListNode = nullptr;
    if (!getSubElement("UDN", node, &udnNode) || !getSubElement("serviceList", node, &serviceListNode))
        return nullptr;
    IXML_NodeList *services =
        ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(serviceListNode), "service");
    if (!services)
        return nullptr;
    service_info *head = nullptr, *tail = nullptr;
    bool failed = false;
    const unsigned long count = ixmlNodeList_length(services);
    for (unsigned long i = 0; i < count && !failed; ++i) {
        IXML_Node *svc = ixmlNodeList_item(services, i);
        // calloc leaves next, the subscription list and the count at zero, and lets freeService
        // handle a half-filled entry.
        auto *entry = static_cast<service_info *>(calloc(1, sizeof(service_info)));
        if (!entry) {
            failed = true;
            break;
        }
        entry->active = 1;
        entry->UDN = getElementValue(udnNode);
        entry->serviceType = childValue(svc, "serviceType");
        entry->serviceId = childValue(svc, "serviceId");
        entry->SCPDURL = resolvedChild(svc, "SCPDURL", URLBase);
        entry->controlURL = resolvedChild(svc, "controlURL", URLBase);
        entry->eventURL = resolvedChild(svc, "eventSubURL", URLBase);
        // A service without a control or event URL stays (with that URL empty); otherwise one
        // that lacks its identity or SCPD URL is dropped.
        const bool urlMissing = !entry->controlURL || !entry->eventURL;
        // Look-ups and readPaths expect a string, so absence is stored as "". A null after this
        // point can only mean strdup failed.
        if (!entry->controlURL)
            entry->controlURL = strdup("");
        if (!entry->eventURL)
            entry->eventURL = strdup("");
        if (!entry->controlURL || !entry->eventURL) {
            freeService(entry);
            failed = true;
            break;
        }
        readPaths(entry);
        const bool incomplete = !entry->UDN || !entry->serviceType || !entry->serviceId || !entry->SCPDURL;
        if (!urlMissing && incomplete) {
            freeService(entry);
            continue;
        }
        if (tail)
            tail->next = entry;
        else
            head = entry;
        tail = entry;
    }
    ixmlNodeList_free(services);
    if (failed) {
        freeServiceList(head);
        return nullptr;
    }
    *end = tail;
    return head;
}

service_info *getAllServiceList(IXML_Node *node, char *URLBase, service_info **out_end)
{
    *out_end = nullptr;
    // This search covers all depths, so embedded devices are found as well. Each contributes only
    // its own serviceList, so no service is entered twice.
    IXML_NodeList *devices = ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(node), "device");
    if (!devices)
        return nullptr;
    service_info *head = nullptr;
    const unsigned long count = ixmlNodeList_length(devices);
    for (unsigned long i = 0; i < count; ++i) {
        service_info *end = nullptr;
        // A device without services, or whose list could not be built, is skipped and the others
        // are still collected.
        service_info *list = getServiceList(ixmlNodeList_item(devices, i), &end, URLBase);
        if (!list)
            continue;
        if (*out_end)
            (*out_end)->next = list;
        else
            head = list;
        *out_end = end;
    }
    ixmlNodeList_free(devices);
    return head;
}

// Overwrites the fields of out without freeing them, so a table already in use must be released
// first. Returns 1 only if at least one service was found; on 0 URLBase may still be set, and
// freeServiceTable releases it.
int getServiceTable(IXML_Node *node, service_table *out, const char *DefaultURLBase)
{
    out->URLBase = nullptr;
    out->serviceList = nullptr;
    out->endServiceList = nullptr;
    IXML_Node *root = rootOf(node);
    if (!root)
        return 0;
    out->URLBase = urlBaseOf(root, DefaultURLBase);
    if (!out->URLBase)
        return 0;
    out->serviceList = getAllServiceList(root, out->URLBase, &out->endServiceList);
    return out->serviceList ? 1 : 0;
}

int addServiceTable(IXML_Node *node, service_table *in, const char *DefaultURLBase)
{
    IXML_Node *root = rootOf(node);
    if (!root)
        return 0;
    char *base = urlBaseOf(root, DefaultURLBase);
    if (!base)
        return 0;
    // Existing services are unaffected by the change of base, because their URLs were made
    // absolute when they were read.
    free(in->URLBase);
    in->URLBase = base;
    service_info *end = nullptr;
    service_info *list = getAllServiceList(root, in->URLBase, &end);
    if (!list)
        return 0;
    // A null end pointer means the table is empty, so the new list becomes its head.
    if (in->endServiceList)
        in->endServiceList->next = list;
    else
        in->serviceList = list;
    in->endServiceList = end;
    return 1;
}

// Removes every service whose UDN occurs in the description, along with its subscriptions. Returns
// 1 even when nothing matched.
int removeServiceTable(IXML_Node *node, service_table *in)
{
    IXML_Node *root = rootOf(node);
    if (!root || !in)
        return 1;
    IXML_NodeList *devices = ixmlElement_getElementsByTagName(reinterpret_cast<IXML_Element *>(root), "device");
    const unsigned long count = devices ? ixmlNodeList_length(devices) : 0;
    for (unsigned long i = 0; i < count; ++i) {
        char *udn = childValue(ixmlNodeList_item(devices, i), "UDN");
        if (!udn)
            continue;
        service_info **link = &in->serviceList;
        service_info *prev = nullptr;
        // The whole list is scanned for each UDN, since one device usually has several services.
        // After a removal link stays put, as it already leads to the next entry.
        while (*link) {
            service_info *s = *link;
            if (s->UDN && strcmp(s->UDN, udn) == 0) {
                *link = s->next;
                s->next = nullptr;
                freeService(s);
            } else {
                prev = s;
                link = &s->next;
            }
        }
        // prev is the last entry kept, or null if none is left, so a later addServiceTable appends
        // at the right place.
        in->endServiceList = prev;
        free(udn);
    }
    if (devices)
        ixmlNodeList_free(devices);
    return 1;
}

service_info *FindServiceId(service_table *table, const char *serviceId, const char *UDN)
{
    if (!table || !serviceId || !UDN)
        return nullptr;
    for (service_info *s = table->serviceList; s; s = s->next) {
        // Both must match, because two devices in one description may use the same serviceId.
        if (s->serviceId && s->UDN && strcmp(s->serviceId, serviceId) == 0 && strcmp(s->UDN, UDN) == 0)
            return s;
    }
    return nullptr;
}

service_info *FindServiceEventURLPath(service_table *table, const char *eventURLPath)
{
    return findByPath(table, eventURLPath, false);
}

service_info *FindServiceControlURLPath(service_table *table, const char *controlURLPath)
{
    return findByPath(table, controlURLPath, true);
}

// The length is passed separately, so pathQuery may point into a longer buffer and needs no
// terminator.
service_info *FindServiceControlPathQuery(service_table *table, const char *pathQuery, size_t length)
{
    return table && pathQuery ? findByPathQuery(table, pathQuery, length, true) : nullptr;
}

subscription *GetSubscriptionSID(const char *sid, service_info *service)
{
    for (subscription **link = &service->subscriptionList; *link; link = &(*link)->next) {
        if (strcmp((*link)->sid, sid) != 0)
            continue;
        // An expired subscription is removed and reported as not found, so a caller cannot renew
        // it after its time.
        if (expired(*link)) {
            dropAt(service, link);
            return nullptr;
        }
        return *link;
    }
    return nullptr;
}

// Passing null starts at the head. current must still be in the list, since the walk continues
// from its next field; removing it first would leave nothing to continue from.
subscription *GetNextSubscription(service_info *service, subscription *current)
{
    subscription **link = current ? &current->next : &service->subscriptionList;
    while (*link) {
        if (expired(*link)) {
            // Expired entries go whether active or not; live ones that are not yet active are
            // passed over but kept.
            dropAt(service, link);
            continue;
        }
        if ((*link)->active)
            return *link;
        link = &(*link)->next;
    }
    return nullptr;
}

subscription *GetFirstSubscription(service_info *service)
{
    return GetNextSubscription(service, nullptr);
}

void RemoveSubscriptionSID(const char *sid, service_info *service)
{
    for (subscription **link = &service->subscriptionList; *link; link = &(*link)->next) {
        if (strcmp((*link)->sid, sid) == 0) {
            dropAt(service, link);
            return;
        }
    }
}

int copy_subscription(subscription *in, subscription *out)
{
    memset(out, 0, sizeof(*out));
    // "uuid:" plus a 36-character UUID makes 41 characters, at indexes 0 to 40, and the terminator
    // follows at 41.
    memcpy(out->sid, in->sid, 41);
    out->sid[41] = '\0';
    out->ToSendEventKey = in->ToSendEventKey;
    out->expireTime = in->expireTime;
    out->active = in->active;
    // The copy stands outside any list. Its failedDeliveries starts at 0 from the memset, not at
    // the source's count.
    out->next = nullptr;
    if (!in->DeliveryURLs.URLs)
        return HTTP_SUCCESS;
    return copy_URL_list(&in->DeliveryURLs, &out->DeliveryURLs);
}

// Frees what the record holds but not the record, so it also suits a copy made by
// copy_subscription into a local variable.
void freeSubscription(subscription *sub)
{
    if (sub)
        free_URL_list(&sub->DeliveryURLs);
}

void freeSubscriptionList(subscription *head)
{
    while (head) {
        subscription *next = head->next;
        freeSubscription(head);
        free(head);
        head = next;
    }
}

// Does not follow next, so a service must be unlinked before it is freed alone.
void freeService(service_info *in)
{
    if (!in)
        return;
    free(in->serviceType);
    free(in->serviceId);
    free(in->SCPDURL);
    free(in->controlURL);
    free(in->eventURL);
    free(in->UDN);
    freeSubscriptionList(in->subscriptionList);
    free(in);
}

void freeServiceList(service_info *head)
{
    while (head) {
        // next is read before the entry holding it is freed.
        service_info *next = head->next;
        freeService(head);
        head = next;
    }
}

void freeServiceTable(service_table *table)
{
    free(table->URLBase);
    freeServiceList(table->serviceList);
    // Clearing the pointers leaves an empty table that can be filled again, and a second call
    // frees nothing. The table structure itself stays with the caller.
    table->URLBase = nullptr;
    table->serviceList = nullptr;
    table->endServiceList = nullptr;
}
