#pragma once
// The ConnectionManager answers: the source protocol list, the one connection id "0", and the
// fixed information about that connection.

#include "upnp/api/UpnpApi.h"

struct Service;

// Each: 6 for a null service or request, else UpnpAddToActionResponse's result; on success the
// response becomes the request's result.
int ConnectionManager_ResponseGetProtocolInfo(void *reserved, const char *source, struct Service *service,
                                              ActionRequestRecord *request);
int ConnectionManager_ResponseGetCurrentConnectionIDs(void *reserved, const char *ids, struct Service *service,
                                                      ActionRequestRecord *request);
int ConnectionManager_ResponseGetCurrentConnectionInfo(void *reserved, const char *id, struct Service *service,
                                                       ActionRequestRecord *request);
