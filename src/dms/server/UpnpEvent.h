#pragma once
// The media server's single entry for control and eventing: who may act, which service and
// action a request names, its arguments, and the answer or UPnP error left in the request.

#include "upnp/api/UpnpApi.h"

#include <cstdint>
#include <string>

struct Server;

// Handles one action; the outcome is the record's error code and text or its result document.
// Returns 6 for a null argument, 801 after an access refusal, 27 for a refused argument, else 0.
int UpnpEvent_ActionRequest(ActionRequestRecord *request, struct Server *server);
// Accepts a subscription with the service's current variables as its initial event.
int UpnpEvent_SubsciptionRequest(SubscriptionRequestRecord *request, struct Server *server);
// Raises the ContentDirectory's SystemUpdateID and events it; UpnpNotify's result.
int DMS_NotifySystemUpdateID(struct Server *server);
// The ContentDirectory's SystemUpdateID now (0 without a server).
uint32_t DMS_GetSystemUpdateID(struct Server *server);
// Takes SystemUpdateID on from the value the main database stored, so that it keeps rising
// across starts.
void DMS_RestoreSystemUpdateID(struct Server *server);
// The library changed: SystemUpdateID rises by one, is stored in the main database and is
// evented moderated: at once when the last event is 2 s old or more, else once when it is (that
// event carries the value it finds then).
void DMS_ContentChanged(struct Server *server);

// The first three dotted groups of an IPv4 text into out (zeroed): 0, or -1 for null or a text
// of 7 characters or fewer.
int GetIPRange(const char *ip, char out[16]);
// The title as the name of a file in the upload folder: "/", "\\", control bytes and ".." become
// "_", leading dots go, at most 200 bytes are kept; "upload" when nothing is left.
std::string CleanUploadTitle(const char *title);
// A name for the cleaned title + extension that does not exist in the folder yet ("title(n)ext"
// for n up to 999); a new text (caller frees), or null.
char *GetValidFileName(const char *title, const char *folder, const char *extension);
int isFileExist(const char *path);
