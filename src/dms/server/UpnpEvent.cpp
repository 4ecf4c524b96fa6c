/*
 * Answers UPnP control and eventing requests for the media server. An action first passes the
 * access check, is then dispatched by service id and by action name, and leaves an error code with
 * text or a result document in the request record. CreateObject announces an upload and keeps it
 * as the pending entry on the ContentDirectory service, where browsing can meet it and
 * DestroyObject can match it; the upload receiver's mutex guards that entry. Library changes raise
 * SystemUpdateID, store it and send an event at once or through a delayed job. gStateMutex covers
 * that value, the kept variable lists and the event timing, and it is taken before the stack's
 * handle lock.
 */
#include "dms/server/UpnpEvent.h"

#include "dms/cds/CDS_Model.h"
#include "dms/db/ZLT_DBQueryTerms.h"
#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/debug/ZLT_OSGlue.h"
#include "dms/device/DLNA_XmlHelper.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/server/DMS_ConnectionManager.h"
#include "dms/server/DMS_ContentDirectory.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/DMS_UploadReceiver.h"
#include "dms/util/Util.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/util/PeerXml.h"
#include "upnp/util/UpnpTools.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

const char kRegistrarId[] = "urn:microsoft.com:serviceId:X_MS_MediaReceiverRegistrar";
const char kRegistrarType[] = "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1";
const char kCdsId[] = "urn:upnp-org:serviceId:ContentDirectory";
const char kCmsId[] = "urn:upnp-org:serviceId:ConnectionManager";
// The position of a name is the number connectionManager branches on, so the order must not
// change. Slot 0 only fills the place that has no branch.
const char *const kCmsActions[] = {"ZV_CMS_ACTION_NAME_NOT_DEF", "GetProtocolInfo", "GetCurrentConnectionIDs",
                                   "GetCurrentConnectionInfo"};
// Longest single criterion sortCriteriaValid accepts, with its sign counted in.
const size_t kSortCriterionLength = 511;
// Upload file names keep at most this much of the title (a file name holds 255 bytes).
const size_t kMaxUploadTitleBytes = 200;

// The access lock, made once with the process.
std::recursive_mutex gWebcallback;
// Guards the services' kept state-variable lists and SystemUpdateID.
std::mutex gStateMutex;

// The text is cut to the size of ErrStr and stays terminated.
void setError(ActionRequestRecord *request, int code, const char *text)
{
    request->ErrCode = code;
    snprintf(request->ErrStr, sizeof(request->ErrStr), "%s", text);
}

// A missing argument and an empty one both come back as null, so callers need a single test for
// "not given".
const char *argument(ActionRequestRecord *request, const char *name)
{
    const char *value = UpnpActionArgument(request, name);
    return value && *value ? value : nullptr;
}

// Reads the digits at the start and ignores what follows: "12abc" gives 12, while "abc" and null
// give 0. No error is reported, so callers that need the argument must test for it themselves.
int32_t leadingNumber(const char *text)
{
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
}

// The dotted text of an IPv4 address, as inet_ntop writes it (which formats through printf, for
// every action).
void ipv4Text(const in_addr &address, char (&text)[INET_ADDRSTRLEN])
{
    // s_addr is in network byte order, so its bytes in memory already stand in the order they are
    // written, whatever the host's byte order.
    const auto *bytes = reinterpret_cast<const unsigned char *>(&address.s_addr);
    char *at = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *at++ = '.';
        at = std::to_chars(at, text + sizeof text, static_cast<unsigned>(bytes[i])).ptr;
    }
    *at = '\0';
}

// True when the requester may act. Refusals set 801 "Access denied".
bool admitted(ActionRequestRecord *request, Server *server)
{
    // Held until the function returns, so access decisions are made one at a time.
    std::lock_guard lock(gWebcallback);
    char ip[INET_ADDRSTRLEN] = "";
    // Only IPv4 requesters have an address text here. For other families the check gets a null
    // address and must decide from the remaining inputs.
    const bool haveIp = request->CtrlPtIPAddr.ss_family == AF_INET;
    if (haveIp)
        ipv4Text(reinterpret_cast<const sockaddr_in *>(&request->CtrlPtIPAddr)->sin_addr, ip);
    if (haveIp)
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "access ip addr = %s ", ip);
    Device *root = server->rootDevice;
    AllowTable *table = root ? root->allowTable : nullptr;
    // Without a root device the table is null and the callback flag is false, so the check still
    // runs and gives the verdict.
    const DLNA_ActionAccess access =
        DLNA_CheckActionAccess(haveIp ? ip : nullptr, request->UserAgent, table, root && root->allowCallback.function);
    if (access == DLNA_ACTION_ALLOWED)
        return true;
    if (access == DLNA_ACTION_ACCESS_POINT)
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "AccessPoint Ignored to access.");
    if (access == DLNA_ACTION_UNKNOWN || access == DLNA_ACTION_REFUSED)
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "access ip : %s", ip);
    if (access == DLNA_ACTION_UNKNOWN) {
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "flagNotify is [%d]", table->notify);
        Debug_PrintTraceMid(ZLT_MODULE_DMS, "DMS_UpnpEvent: Server can't determine deviceinfo. %s access ignored.", ip);
    }
    // Each verdict other than allowed ends here, the access point case included; the branches
    // above differ only in what they log.
    setError(request, 801, "Access denied");
    return false;
}

// A sort text of comma-separated criteria, each a sign and a property name.
bool sortCriteriaValid(const char *text)
{
    // Splits at the commas and tests each piece. "+dc:title,-dc:date" has its comma at 9, so the
    // first piece is "+dc:title" and the next starts at 10; the lookup gets the name after the
    // sign, "dc:title". An empty text, a doubled comma or a trailing comma yields a piece shorter
    // than 2 characters and fails the whole text.
    const std::string s = text;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        const std::string c = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (c.size() < 2 || c.size() > kSortCriterionLength || CDS_GetItemInfoType(c.c_str() + 1) == 0)
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Holds the upload receiver's lock while an upload is pending.
class PendingUploadLock {
public:
    // The mutex is chosen once, here, and remembered. The destructor therefore releases exactly
    // what was taken even if pendingUploads changes in between; a null choice makes both ends do
    // nothing.
    explicit PendingUploadLock(Server *server)
        : mutex_(server->contentDirectory && server->contentDirectory->pendingUploads != 0 && server->uploadReceiver
                     ? server->uploadReceiver->mutex
                     : nullptr)
    {
        if (mutex_)
            ZLT_OS_MutexLock(mutex_);
    }
    ~PendingUploadLock()
    {
        if (mutex_)
            ZLT_OS_MutexRelease(mutex_);
    }
    // A copy would release the same mutex a second time.
    PendingUploadLock(const PendingUploadLock &) = delete;
    PendingUploadLock &operator=(const PendingUploadLock &) = delete;

private:
    ZLT_OS_Mutex *mutex_;
};

// Checks the arguments in the order that fixes which error wins: a missing ObjectID gives 402
// before a bad sort text gives 709. Paging numbers and the filter are optional.
void browse(ActionRequestRecord *request, Server *server)
{
    // A request that names a ContainerID is handed over whole to the Xbox 360 handler; none of the
    // checks below apply to it.
    if (argument(request, "ContainerID")) {
        XBox360_BrowseData(request, server);
        return;
    }
    const char *objectId = argument(request, "ObjectID");
    if (!objectId) {
        setError(request, 402, "Invalid Args");
        return;
    }
    if (strstr(objectId, "file://"))
        objectId += 7;
    const char *sort = argument(request, "SortCriteria");
    if (sort && !sortCriteriaValid(sort)) {
        setError(request, 709, "invalid sort criteria");
        return;
    }
    const char *flag = argument(request, "BrowseFlag");
    const char *filter = argument(request, "Filter");
    // The answer only reads the request's texts, which the request record holds meanwhile.
    BrowseRequest b = {};
    b.objectId = const_cast<char *>(objectId);
    b.sortCriteria = const_cast<char *>(sort ? sort : "");
    b.filter = const_cast<char *>(filter ? filter : "");
    // 1 asks for the object's own metadata, 2 for its direct children. A missing or unknown flag
    // becomes 0 and is left to the response function to judge.
    b.browseFlag = !flag ? 0 : strcmp(flag, "BrowseMetadata") == 0 ? 1 : strcmp(flag, "BrowseDirectChildren") == 0 ? 2 : 0;
    // A missing index or count becomes 0.
    b.startingIndex = leadingNumber(argument(request, "StartingIndex"));
    b.requestedCount = leadingNumber(argument(request, "RequestedCount"));
    int rc;
    {
        // createObject swaps the pending entry under this same mutex, so the answer is built from
        // one state of it. The inner block ends the lock before the error is set.
        PendingUploadLock lock(server);
        rc = ContentDirectory_BrowseResponse(&b, nullptr, request, server);
    }
    if (rc != 0)
        setError(request, 402, "Invalid Args");
}

// Unlike browse, this requires the paging arguments: a missing or empty SearchCriteria,
// StartingIndex or RequestedCount is a 402. Criteria that are present but not valid give 708.
void search(ActionRequestRecord *request, Server *server)
{
    const char *container = argument(request, "ContainerID");
    if (!container) {
        setError(request, 402, "Invalid Args");
        return;
    }
    // This container is diverted before the other arguments are looked at, so such a request gets
    // past this point without any SearchCriteria.
    if (strcmp(container, "4") == 0) {
        XBox360_BrowseData(request, server);
        return;
    }
    const char *criteria = argument(request, "SearchCriteria");
    const char *start = argument(request, "StartingIndex");
    const char *count = argument(request, "RequestedCount");
    if (!criteria || !start || !count) {
        setError(request, 402, "Invalid Args");
        return;
    }
    if (!ZLT_searchCriteriaValid(criteria)) {
        setError(request, 708, "Unsupported or invalid search criteria");
        return;
    }
    SearchRequest s = {};
    s.containerId = const_cast<char *>(container);
    s.searchCriteria = const_cast<char *>(criteria);
    s.startingIndex = leadingNumber(start);
    s.requestedCount = leadingNumber(count);
    // A missing filter or sort text becomes "" rather than null.
    s.filter = const_cast<char *>(argument(request, "Filter") ? argument(request, "Filter") : "");
    s.sortCriteria = const_cast<char *>(argument(request, "SortCriteria") ? argument(request, "SortCriteria") : "");
    ContentDirectory_SearchResponse(&s, nullptr, request, server);
}

// Follows the same course as browse: sort check, request structure, then the answer under the
// pending upload lock. The two category arguments are passed on as null when absent, whereas the
// sort and filter texts become "".
void mixedCategory(ActionRequestRecord *request, Server *server)
{
    const char *sort = argument(request, "SortCriteria");
    if (sort && !sortCriteriaValid(sort)) {
        setError(request, 709, "invalid sort criteria");
        return;
    }
    MixedCategoryRequest m = {};
    m.categoryType1 = const_cast<char *>(argument(request, "CategoryType1"));
    m.categoryType2 = const_cast<char *>(argument(request, "CategoryType2"));
    m.sortCriteria = const_cast<char *>(sort ? sort : "");
    m.filter = const_cast<char *>(argument(request, "Filter") ? argument(request, "Filter") : "");
    m.startingIndex = leadingNumber(argument(request, "StartingIndex"));
    m.requestedCount = leadingNumber(argument(request, "RequestedCount"));
    int rc;
    {
        // Locks only when an upload is pending; the block releases the lock before the result is
        // looked at.
        PendingUploadLock lock(server);
        rc = ContentDirectory_XBrowseMixedCategoryResponse(&m, nullptr, request, server);
    }
    if (rc != 0)
        setError(request, 402, "Invalid Args");
}

// The property number picks both the enable flag in searchCaps and the name in the string table,
// so the two must keep the same numbering. With nothing enabled the result is an empty text.
std::string searchCapabilities(const Server *server)
{
    std::string caps;
    for (int32_t i = 0; i < CDS_PROPERTY_COUNT; ++i) {
        if (!Server_GetSearchCapabilitiesEnable(i, server->searchCaps))
            continue;
        if (!caps.empty())
            caps += ",";
        caps += GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[i];
    }
    return caps;
}

// The names appear in the order of sortCapabilitiesList, whose entries are used directly as
// indexes into the name table.
std::string sortCapabilities()
{
    std::string caps;
    for (int32_t code : sortCapabilitiesList) {
        if (!caps.empty())
            caps += ",";
        caps += GLOBAL_DLNA_ITEM_INFO_TYPE_STRING[code];
    }
    return caps;
}

// The UDN of the device that the stack registered the service under ("" when none is).
std::string registeredUdn(const Server *server, const char *serviceId)
{
    std::string udn;
    // The handle record and its service list belong to the stack, so they are read under its lock.
    // The UDN is copied into a string before unlocking, which lets the result outlive the lock.
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(server->deviceHandle, &h) == HND_DEVICE) {
        for (service_info *s = h->ServiceTable.serviceList; s; s = s->next) {
            if (s->serviceId && strcmp(s->serviceId, serviceId) == 0) {
                udn = s->UDN ? s->UDN : "";
                break;
            }
        }
    }
    HandleUnlock();
    return udn;
}

// Null covers a missing service, a missing variable and one of another kind, so callers may use
// value.integer as soon as they get a pointer.
StateVariable *systemUpdateIdVariable(Service *cds)
{
    StateVariable *v = cds ? Service_FindStateVariableByName("SystemUpdateID", cds) : nullptr;
    return v && v->valueKind == STATE_VARIABLE_INTEGER ? v : nullptr;
}

// The caller must hold gStateMutex. Does nothing when the service has no integer SystemUpdateID.
void raiseSystemUpdateId(Service *cds)
{
    if (StateVariable *v = systemUpdateIdVariable(cds))
        v->value.integer++;
}

// Sends the service's variables, as they are now, to its subscribers (udn, service id). Under
// gStateMutex.
int sendStateVariables(Server *server, const char *udn, const char *serviceId)
{
    Service *cds = server->contentDirectory;
    // The kept list is a snapshot, so it is dropped and built again to pick up the present values.
    // UpnpNotify reads names and values straight from it, which is why gStateMutex must stay held
    // until that call returns.
    StateVariableList_Terminate(cds->variableList);
    cds->variableList = Service_CreateStateVariableList(cds);
    StateVariableList *list = cds->variableList;
    // When no list could be built, no event goes out and the result is 0, the same as for a
    // successful send.
    if (!list)
        return 0;
    return UpnpNotify(server->deviceHandle, udn, serviceId, const_cast<const char **>(list->names),
                      const_cast<const char **>(list->values), list->count);
}

// Raises SystemUpdateID and sends it to the subscribers of the service (udn, service id).
int notifySystemUpdateId(Server *server, const char *udn, const char *serviceId)
{
    // One lock spans the raise and the send, so no other change can slip between them and the
    // event carries the value just set.
    std::lock_guard lock(gStateMutex);
    raiseSystemUpdateId(server->contentDirectory);
    return sendStateVariables(server, udn, serviceId);
}

// SystemUpdateID is evented moderated: at most one event each this many milliseconds (the
// ContentDirectory's 0.5 Hz for this variable).
constexpr int64_t kSystemUpdateEventGapMs = 2000;

// Both callers hold gStateMutex and have a ContentDirectory. The UDN lookup takes the handle lock
// inside gStateMutex, so code that holds the handle lock must not wait for gStateMutex.
void sendSystemUpdateEvent(Server *server)
{
    const char *serviceId = Service_GetIdText(server->contentDirectory->serviceType);
    const std::string udn = registeredUdn(server, serviceId);
    server->updateEventSentMs = UpnpClock_MonotonicMs();
    // Tells "no event sent yet" apart from any clock value, so the first change need not wait out
    // a gap.
    server->updateEventSent = 1;
    sendStateVariables(server, udn.c_str(), serviceId);
}

// The moderated event that a change within the gap after the last one waits for: it carries the
// value of that moment.
void *sendDelayedSystemUpdateEvent(void *arg)
{
    auto *server = static_cast<Server *>(arg);
    // DMS_ContentChanged schedules this job while holding the same lock, so the job cannot clear
    // the pending flag before it has been set. The job carries a bare Server pointer, so the
    // server must still exist when it runs.
    std::lock_guard lock(gStateMutex);
    server->updateEventPending = 0;
    sendSystemUpdateEvent(server);
    return nullptr;
}

// ---- upload by CreateObject ----

const char *const kRestrictedParents[] = {"0", "10001", "10002", "10003"};

// Any single reason refuses the metadata: a restricted object, an id supplied by the requester, an
// unreadable date, the "HD-DVD" medium or a missing title. Passing this check is what lets
// createObject use object->title without testing it.
bool metadataRefused(IXML_Document *elements, const CDS_Object *object)
{
    if (object->restricted)
        return true;
    if (XmlHelper_GetTextNodeValue(reinterpret_cast<IXML_Node *>(elements), "id"))
        return true;
    const char *date = XmlHelper_GetTextNodeValue(reinterpret_cast<IXML_Node *>(elements), "dc:date");
    // A date was sent but no time came out of parsing it. Leaving the date out altogether is
    // accepted.
    if (date && object->date.timeBase == 0)
        return true;
    const char *medium = XmlHelper_GetTextNodeValue(reinterpret_cast<IXML_Node *>(elements), "upnp:storageMedium");
    if (medium && strcmp(medium, "HD-DVD") == 0)
        return true;
    if (medium)
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "Create Object request storageMediumType : %s", medium);
    return !object->title;
}

// The extension of the uploaded file, from its resource's MIME type and its title.
std::string uploadExtension(const CDS_Object *object)
{
    // Without a resource both ids stay 0 and ".tmp" is returned. Otherwise the id of the MIME
    // type's extension is compared with that of the title's extension. Equal ids return the MIME
    // extension as it is; if they differ, a known MIME id wins and the title's id is the fallback:
    // ids 3 and 5 give table entry 3, ids 0 and 5 give entry 5.
    std::string e1 = ".tmp";
    int32_t id1 = 0, id2 = 0;
    if (object->resources) {
        int32_t mime = object->resources->mimeType;
        // Keeps the index within the MIME string table; anything out of range uses entry 0.
        if (mime < 0 || mime > DLNA_MIME_ANY)
            mime = 0;
        int owned = 0;
        const char *ext = MimeType_GetExtensionFromMimeType(GLOBAL_MIME_TYPE_STR[mime], &owned);
        e1 = ext ? ext : ".temp";
        // owned says whether the text was allocated for this call. It has been copied into e1 by
        // now, so it can go.
        if (owned)
            free(const_cast<char *>(ext));
        char *titleExt = Util_GetFileExtension(object->title);
        id1 = Server_GetExtentionID(e1.c_str());
        id2 = titleExt ? Server_GetExtentionID(titleExt) : 0;
        Debug_PrintTraceLow(ZLT_MODULE_DMS, "titleExtension : [%s]\n", titleExt ? titleExt : "");
        free(titleExt);
    }
    Debug_PrintTraceLow(ZLT_MODULE_DMS, "extensionStr : [%s]\n", e1.c_str());
    if (id1 == id2)
        return e1;
    const int32_t id = id1 != 0 ? id1 : id2;
    if (id == 0)
        return ".tmp";
    // An id beyond the last table entry falls back to entry 0.
    return Global_File_Extension[id > DLNA_MIME_ANY ? 0 : id];
}

// Validates the request, picks a file name, registers the upload with the web server, answers with
// the new id and its metadata, and finally stores the object as the pending entry. Every failure
// before the registration leaves the earlier pending entry as it was.
void createObject(ActionRequestRecord *request, Server *server)
{
    const char *container = argument(request, "ContainerID");
    const char *elementsText = argument(request, "Elements");
    if (!container || !elementsText) {
        setError(request, 402, "Invalid Args");
        return;
    }
    // These ids are refused as a target even though the pending entry may later be filed under
    // 10001, 10002 or 10003 according to its media kind.
    for (const char *p : kRestrictedParents) {
        if (strcmp(container, p) == 0) {
            setError(request, 713, "Restricted parent object");
            return;
        }
    }
    IXML_Document *elements = CDS_parseXML(UpnpActionRequestDocument(request), "Elements");
    CDS_Object *object = nullptr;
    if (elements) {
        // The metadata parser starts two levels down, at the first child of the document's first
        // element.
        IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(elements));
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "CDS_ParseObjectMetadata call");
        CDS_ParseObjectMetadata(root ? ixmlNode_getFirstChild(root) : nullptr, &object);
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "CDS_ParseObjectMetadata call end");
    }
    // Releases the parsed object and document, so each exit below must call it exactly once, and
    // after the last use of object. Code 0 releases them without touching the request's error.
    auto done = [&](int code, const char *text) {
        if (code)
            setError(request, code, text);
        CDS_FreeObject(object);
        if (elements)
            ixmlDocument_free(elements);
    };
    // An object can exist only if the document was parsed, so metadataRefused receives both.
    if (!object || metadataRefused(elements, object)) {
        done(712, "Bad metadata");
        return;
    }
    const int64_t size = object->resources ? object->resources->size : 0;
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_SERVER, "File Size is %lld, %d", static_cast<long long>(size),
                        static_cast<int>(size));
    std::string uploadUrl = std::string(server->upnpInfo ? server->upnpInfo->baseURL : "") + "/";
    const std::string extension = uploadExtension(object);
    Debug_PrintTraceLow(ZLT_MODULE_DMS, "elementObject->title : [%s]\n", object->title);
    // This number identifies the upload throughout. With refreshCounter at 41 it is 42: the
    // ObjectID in the answer, the end of the URL "<baseURL>/?idx=42", the virtual directory
    // "?idx=42" and the value of pendingUploads.
    const uint32_t index = server->refreshCounter + 1;
    char indexText[20] = {0};
    ZLT_OS_ITOA(static_cast<int32_t>(index), indexText, 0);
    UploadReceiver *receiver = server->uploadReceiver;
    // Without a receiver the folder is null, GetValidFileName then returns null and the request
    // ends with 712. The code further down can therefore use receiver without testing it.
    const char *folder = receiver ? receiver->anyContainerPath : nullptr;
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "valid file name param : %s, %s, %s\n", object->title, folder ? folder : "",
                        extension.c_str());
    char *fileName = GetValidFileName(object->title, folder, extension.c_str());
    // Null also means that the plain name and all 999 numbered ones are taken.
    if (!fileName) {
        done(712, "Bad metadata");
        return;
    }
    Service_SetUploadFileName(fileName, server);
    Service_SetUploadFilePath(folder, server);
    Service_MakeUploadFileFullName(server);
    free(fileName);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "totalSize is %ld, %d", static_cast<long>(size), static_cast<int>(size));
    uploadUrl += "?idx=";
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Create Object Upload URL - %s", uploadUrl.c_str());
    uploadUrl += indexText;
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Create Object Upload URL - %s", uploadUrl.c_str());
    // The requester's copy of the metadata names "9000" as parent; the pending copy made later
    // names the parent for its media kind. Building this one first means a failure ends the
    // request before the web server is set up.
    char *result = CDS_DidlMakeUploadElementMetadata(object, nullptr, uploadUrl.c_str(), indexText, "9000", 0);
    if (!result) {
        done(712, "Bad metadata");
        return;
    }
    if (!folder || Util_IsDir(folder) != 1 || UpnpSetWebServerRootDir(folder) != 0) {
        free(result);
        done(0, nullptr);
        return;
    }
    // Registered only for an upload that can go ahead. Only the requester may post it, and no
    // more than the size it announced.
    if (receiver->fileInfo && receiver->fileInfo->fullName)
        UpnpSetWebServerFileNameQueue(receiver->fileInfo->fullName, indexText, folder, &request->CtrlPtIPAddr, size);
    const std::string virtualName = std::string("?idx=") + indexText;
    UpnpAddVirtualDirWithFileBrowse(virtualName.c_str(), "?idx=");
    const char *type = Service_GetTypeText(server->contentDirectory->serviceType);
    IXML_Document *response = nullptr;
    int rc = UpnpAddToActionResponse(&response, "CreateObject", type, "ObjectID", indexText);
    if (rc == 0)
        rc = UpnpAddToActionResponse(&response, "CreateObject", type, "Result", result);
    free(result);
    // The request already carries the UDN and service id, so no lookup in the stack's table is
    // needed.
    notifySystemUpdateId(server, request->DevUDN, request->ServiceID);
    // The pending entry is replaced between this cancel and the UpnpUploadAutoDestroy call below;
    // keep that order.
    UpnpCancelUploadAutoDestroy();
    const char *parent = object->mediaKind == CDS_MEDIA_AUDIO   ? "10001"
                         : object->mediaKind == CDS_MEDIA_VIDEO ? "10002"
                         : object->mediaKind == CDS_MEDIA_IMAGE ? "10003"
                                                                : "9000";
    Service *cds = server->contentDirectory;
    // destroyObject and PendingUploadLock take the same mutex, so they see the earlier entry or
    // the new one but no mixture of the two.
    ZLT_OS_MutexLock(receiver->mutex);
    free(cds->pendingResult);
    cds->pendingResult = nullptr;
    char *pendingId = strdup(indexText);
    char *pendingParent = strdup(parent);
    free(cds->pendingObjectId);
    free(cds->pendingParentId);
    cds->pendingObjectId = pendingId;
    cds->pendingParentId = pendingParent;
    // If either copy could not be allocated, pendingResult stays null, and destroyObject then
    // finds nothing to match.
    if (pendingId && pendingParent)
        cds->pendingResult = CDS_DidlMakeUploadElementMetadata(object, nullptr, uploadUrl.c_str(), indexText, parent, 1);
    // A value other than 0 makes PendingUploadLock take the receiver's mutex from now on.
    cds->pendingUploads = static_cast<int32_t>(index);
    ZLT_OS_MutexRelease(receiver->mutex);
    UpnpUploadAutoDestroy(server->deviceHandle);
    // On success the document is handed to the request. If adding an argument failed, a partly
    // built document may exist and is freed here.
    if (rc == 0)
        request->ActionResult = response;
    else if (response)
        ixmlDocument_free(response);
    done(0, nullptr);
}

// Only the pending upload can be destroyed: the requested id must equal the id of the first item
// in the pending metadata. A missing id, no pending entry or another id all give 711.
void destroyObject(ActionRequestRecord *request, Server *server)
{
    const char *objectId = argument(request, "ObjectID");
    Service *cds = server->contentDirectory;
    bool matched = false;
    ZLT_OS_MutexLock(server->uploadReceiver->mutex);
    // A text of 10 characters or fewer is not worth parsing and counts as no entry.
    if (objectId && cds->pendingResult && strlen(cds->pendingResult) > 10) {
        IXML_Document *doc = nullptr;
        if (UpnpParseXml(cds->pendingResult, &doc) == IXML_SUCCESS) {
            IXML_NodeList *items = ixmlDocument_getElementsByTagName(doc, "item");
            IXML_Node *item = items ? ixmlNodeList_item(items, 0) : nullptr;
            const char *id = item ? ixmlElement_getAttribute(reinterpret_cast<IXML_Element *>(item), "id") : nullptr;
            // The id text belongs to the parsed document, so it must be compared before the
            // document is freed.
            matched = id && strcmp(id, objectId) == 0;
            if (items)
                ixmlNodeList_free(items);
            ixmlDocument_free(doc);
        }
    }
    // Still under the lock taken for the comparison, so createObject cannot put another entry in
    // place between the match and the removal.
    if (matched) {
        free(cds->pendingResult);
        cds->pendingResult = nullptr;
    }
    ZLT_OS_MutexRelease(server->uploadReceiver->mutex);
    if (!matched) {
        setError(request, 711, "Restricted object");
        return;
    }
    IXML_Document *response = nullptr;
    if (UpnpAddToActionResponse(&response, "DestroyObject", Service_GetTypeText(cds->serviceType), nullptr, nullptr) == 0)
        request->ActionResult = response;
}

// The case numbers are positions in GLOBAL_CDS_ACTION_NAME, and the first three are also passed on
// to name the action being answered. Changing the order of that table means changing the cases.
void contentDirectory(ActionRequestRecord *request, Server *server)
{
    const int32_t index = CDS_ObjectClassFind(request->ActionName, GLOBAL_CDS_ACTION_NAME, CDS_ACTION_COUNT);
    switch (index) {
    case 1:
        ContentDirectory_SetActionResponse(1, searchCapabilities(server).c_str(), request, server);
        break;
    case 2:
        ContentDirectory_SetActionResponse(2, sortCapabilities().c_str(), request, server);
        break;
    case 3:
        // The value is read under gStateMutex and sent as decimal text.
        ContentDirectory_SetActionResponse(3, std::to_string(DMS_GetSystemUpdateID(server)).c_str(), request, server);
        break;
    case 4:
        browse(request, server);
        break;
    case 5:
        search(request, server);
        break;
    case 6:
        createObject(request, server);
        break;
    case 7:
        destroyObject(request, server);
        break;
    case 15:
        if (ContentDirectory_X_GetAudio_CategoryData(nullptr, request, server) != 0)
            setError(request, 402, "Invalid Args");
        break;
    case 16:
        mixedCategory(request, server);
        break;
    default:
        break; // recognised actions without an answer, and unknown ones
    }
}

void connectionManager(ActionRequestRecord *request, Server *server)
{
    Service *cms = server->connectionManager;
    const int32_t index = CDS_ObjectClassFind(request->ActionName, kCmsActions, 4);
    if (index == 1) {
        StateVariable *source = Service_FindStateVariableByName("SourceProtocolInfo", cms);
        // A missing variable, or one that is not text, is answered as an empty protocol list.
        const char *text = source && source->valueKind == STATE_VARIABLE_TEXT ? source->value.text : "";
        ConnectionManager_ResponseGetProtocolInfo(nullptr, text, cms, request);
    } else if (index == 2) {
        // "0" is the connection id UPnP prescribes for a device without PrepareForConnection.
        ConnectionManager_ResponseGetCurrentConnectionIDs(nullptr, "0", cms, request);
    } else if (index == 3) {
        const char *id = argument(request, "ConnectionID");
        // Refuses a missing id, one that contains "dummy" and a negative one; "0" passes.
        if (!id || strstr(id, "dummy") || ZLT_OS_ATOI(id) < 0) {
            setError(request, 402, "Invalid Args");
            return;
        }
        ConnectionManager_ResponseGetCurrentConnectionInfo(nullptr, id, cms, request);
    }
}

// IsAuthorized and IsValidated are answered with Result 1, since a refused requester was already
// turned away in admitted. Any other action name gets a response without arguments.
void registrar(ActionRequestRecord *request)
{
    IXML_Document *response = nullptr;
    const bool answers = strcmp(request->ActionName, "IsAuthorized") == 0 ||
                         strcmp(request->ActionName, "IsValidated") == 0;
    const int rc = UpnpAddToActionResponse(&response, request->ActionName, kRegistrarType, answers ? "Result" : nullptr,
                                           answers ? "1" : nullptr);
    if (rc == 0)
        request->ActionResult = response;
    else if (response)
        ixmlDocument_free(response);
}

void logArrival(const ActionRequestRecord *request)
{
    Debug_PrintRaw(ZLT_MODULE_DMS, "=======================================\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "==Action Request Arrived==\n");
    Debug_PrintRaw(ZLT_MODULE_DMS, "=======================================\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Service ID : %s\n", request->ServiceID);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Action Name : %s\n", request->ActionName);
    Debug_PrintRaw(ZLT_MODULE_DMS, "Action Request\n");
    Debug_PrintRaw(ZLT_MODULE_DMS, "|                                        |\n");
    Debug_PrintRaw(ZLT_MODULE_DMS, "|                                        |\n");
}

} // namespace

// Access is decided before anything is logged or read from the action. A return of 0 means the
// request was handled, not that the action succeeded: errors from the action itself are found only
// in ErrCode. An unknown service id, or a service the server does not have, leaves the record as
// it came.
int UpnpEvent_ActionRequest(ActionRequestRecord *request, Server *server)
{
    if (!request || !server)
        return ZLT_ERR_NULL_PARAM;
    if (!admitted(request, server))
        return 801;
    logArrival(request);
    if (UpnpActionHasElement(request, "dummyArgument")) {
        setError(request, 402, "Invalid Args");
        return 27;
    }
    if (strcmp(request->ServiceID, kRegistrarId) == 0)
        registrar(request);
    else if (strcmp(request->ServiceID, kCdsId) == 0 && server->contentDirectory)
        contentDirectory(request, server);
    else if (strcmp(request->ServiceID, kCmsId) == 0 && server->connectionManager)
        connectionManager(request, server);
    if (request->ActionResult)
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_SERVER, "Action Result\n");
    return 0;
}

int UpnpEvent_SubsciptionRequest(SubscriptionRequestRecord *request, Server *server)
{
    if (!request || !server)
        return 0;
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "=======================================\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Subscription Request Arrived\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "=======================================\n");
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "Service ID : %s\n", request->ServiceId);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "SID : %s\n", request->Sid);
    // These tables serve as the initial event when no variable list is available. The registrar
    // has no Service object here, so it always uses the fallback pair.
    static const char *const kCdsNames[] = {"SystemUpdateID", "ContainerUpdateIDs"};
    static const char *const kCdsValues[] = {"0", ""};
    static const char *const kFallbackNames[] = {"SystemUpdateID"};
    static const char *const kFallbackValues[] = {"test0"};
    Service *service = nullptr;
    const char *const *names = kFallbackNames;
    const char *const *values = kFallbackValues;
    int count = 1;
    if (strcmp(request->ServiceId, kCdsId) == 0) {
        service = server->contentDirectory;
        names = kCdsNames;
        values = kCdsValues;
        count = 2;
    } else if (strcmp(request->ServiceId, kCmsId) == 0) {
        service = server->connectionManager;
    } else if (strcmp(request->ServiceId, kRegistrarId) != 0) {
        // An unknown service id is not accepted, yet the result is still 0.
        return 0;
    }
    // names and values may point into the service's kept list, which sendStateVariables frees and
    // rebuilds. The lock must therefore last until UpnpAcceptSubscription has returned.
    std::lock_guard lock(gStateMutex);
    if (service && !service->variableList)
        service->variableList = Service_CreateStateVariableList(service);
    if (service && service->variableList) {
        names = service->variableList->names;
        values = service->variableList->values;
        count = service->variableList->count;
    }
    UpnpAcceptSubscription(server->deviceHandle, request->UDN, request->ServiceId, const_cast<const char **>(names),
                           const_cast<const char **>(values), count, request->Sid);
    return 0;
}

// A null server, a server without a ContentDirectory and a missing variable all read as 0.
uint32_t DMS_GetSystemUpdateID(Server *server)
{
    std::lock_guard lock(gStateMutex);
    const StateVariable *v = systemUpdateIdVariable(server ? server->contentDirectory : nullptr);
    return v ? static_cast<uint32_t>(v->value.integer) : 0;
}

void DMS_RestoreSystemUpdateID(Server *server)
{
    std::lock_guard lock(gStateMutex);
    if (StateVariable *v = systemUpdateIdVariable(server ? server->contentDirectory : nullptr)) {
        const auto stored = static_cast<int32_t>(ZLT_getStoredSystemUpdateID());
        // The value only moves up: stored 120 over a current 5 gives 120, while stored 3 leaves
        // the 5 in place.
        if (stored > v->value.integer)
            v->value.integer = stored;
    }
}

void DMS_ContentChanged(Server *server)
{
    if (!server || !server->contentDirectory)
        return;
    // One lock covers the new value, its storing and the choice of event, so two changes cannot
    // both see that no event is pending and schedule two.
    std::lock_guard lock(gStateMutex);
    StateVariable *v = systemUpdateIdVariable(server->contentDirectory);
    if (!v)
        return;
    // on from the stored value, which a start may not have read yet
    const auto stored = static_cast<int32_t>(ZLT_getStoredSystemUpdateID());
    // Takes the larger of the two and adds one: stored 41 with a current 0 gives 42, so the number
    // does not fall back after a restart.
    v->value.integer = (stored > v->value.integer ? stored : v->value.integer) + 1;
    // Stored before any event decision, so the new value is kept even when its event has to wait.
    ZLT_storeSystemUpdateID(static_cast<uint32_t>(v->value.integer));
    if (server->updateEventPending)
        return; // the waiting event will carry this value
    const int64_t since = UpnpClock_MonotonicMs() - server->updateEventSentMs;
    // Goes out at once when no event was sent yet or the last one is at least 2000 ms old.
    if (!server->updateEventSent || since >= kSystemUpdateEventGapMs) {
        sendSystemUpdateEvent(server);
        return;
    }
    const int64_t waitMs = kSystemUpdateEventGapMs - since;
    // The delay is in whole seconds, rounded up so that the event does not come early: 500 ms
    // after the last event leaves 1500 ms, and (1500 + 999) / 1000 gives 2. The flag is set only
    // if scheduling worked, so after a failure the next change tries again.
    if (UpnpScheduleJob(static_cast<int>((waitMs + 999) / 1000), sendDelayedSystemUpdateEvent, server) == 0)
        server->updateEventPending = 1;
}

// Raises and sends at once, without the waiting DMS_ContentChanged does. The UDN is looked up
// before gStateMutex is taken.
int DMS_NotifySystemUpdateID(Server *server)
{
    if (!server || !server->contentDirectory)
        return 0;
    const char *serviceId = Service_GetIdText(server->contentDirectory->serviceType);
    const std::string udn = registeredUdn(server, serviceId);
    return notifySystemUpdateId(server, udn.c_str(), serviceId);
}

int GetIPRange(const char *ip, char out[16])
{
    // Returns before out is cleared, so a null text leaves the caller's buffer as it was; a text
    // that is too short leaves it zeroed.
    if (!ip) {
        Debug_PrintTraceMid(ZLT_MODULE_REMOTE_ACCESS, "GetIPRange - target_ip is NULL");
        return -1;
    }
    memset(out, 0, 16);
    if (strlen(ip) <= 7)
        return -1;
    const char *third = ip;
    for (int dots = 0; *third && dots < 3; ++third)
        dots += *third == '.' ? 1 : 0;
    const size_t n = third > ip && third[-1] == '.' ? static_cast<size_t>(third - ip - 1) : strlen(ip);
    // At most 15 bytes are copied, so the last zero from the memset ends the text.
    memcpy(out, ip, n < 15 ? n : 15);
    return 0;
}

std::string CleanUploadTitle(const char *title)
{
    std::string name;
    for (const char *p = title ? title : ""; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up are kept, so UTF-8 titles survive.
        name += c == '/' || c == '\\' || c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
    }
    // Repeats until no pair of dots is left: "a...b" becomes "a_.b" and "...." becomes "__". Each
    // replacement shortens the name by one, so the loop ends.
    for (size_t at; (at = name.find("..")) != std::string::npos;)
        name.replace(at, 2, "_");
    // A name made of dots alone has no other character to find, so all of it is erased and the
    // title becomes "upload".
    name.erase(0, name.find_first_not_of('.'));
    if (name.size() > kMaxUploadTitleBytes) {
        size_t cut = kMaxUploadTitleBytes;
        // Steps back over continuation bytes (10xxxxxx) to the start of a character. If a
        // three-byte character fills bytes 199 to 201, cut goes from 200 to 199 and the whole
        // character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        name.resize(cut);
    }
    return name.empty() ? "upload" : name;
}

// Returns the name without the folder; the folder serves only for the existence checks. With at
// most 200 title bytes and up to 5 for "(999)", 50 bytes of a 255-byte file name remain for the
// extension.
char *GetValidFileName(const char *title, const char *folder, const char *extension)
{
    if (!title || !folder)
        return nullptr;
    // The title comes from the peer: it names a file in the folder and nothing else.
    const std::string clean = CleanUploadTitle(title);
    std::string ext = extension ? extension : "";
    // The extension is joined on after the title was cleaned, so a slash in it would still lead to
    // another directory; such an extension is replaced.
    if (ext.find('/') != std::string::npos)
        ext = ".tmp";
    const size_t len = strlen(folder);
    // Adds the separating slash only when the folder does not already end in one.
    const std::string prefix = std::string(folder) + (len > 0 && folder[len - 1] == '/' ? "" : "/");
    std::string name = clean + ext;
    if (!Util_isFileExist((prefix + name).c_str()))
        return strdup(name.c_str());
    for (int i = 1; i <= 999; ++i) {
        // The number goes between title and extension: when "clip.mp4" exists, "clip(1).mp4" is
        // tried next, then "clip(2).mp4".
        name = clean + "(" + std::to_string(i) + ")" + ext;
        if (!Util_isFileExist((prefix + name).c_str()))
            return strdup(name.c_str());
    }
    // All 999 numbered names are taken; createObject turns this null into a 712.
    return nullptr;
}

int isFileExist(const char *path)
{
    return Util_isFileExist(path);
}
