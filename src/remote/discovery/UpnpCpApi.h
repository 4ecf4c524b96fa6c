/*
 * Gives a program its means to drive the control points and to read the devices they found.
 * Registration comes first, since it yields through pHandle the handle that the calls acting for
 * one control point take. What happens later, such as a completed action or subscription or a
 * device added or removed, reaches the program as an event through the registered callback.
 * Handles and device indexes are separate plain integers, so the compiler cannot notice when a
 * call that takes both gets them swapped.
 */
#pragma once
// The control point's public operations: registration of up to six control points, their targets,
// searches, subscriptions, actions and queries, device deletion, and the read-only device queries.
// Results: 1 success, -1 failure, unless noted. Texts handed out are malloc'd copies the caller frees.

#include "remote/discovery/UpnpCpInfo.h"

#include <cstdint>

namespace qm::discovery {

// Upper bound next to UPNP_DEFAULT_ACTION_TIMEOUT, the 30 that cpInfoInitialize gives each slot.
inline constexpr int32_t UPNP_MAX_ACTION_TIMEOUT = 50;
// This value and the next differ from the general -1, so a caller of UPnP_CP_CancelAction has to
// compare the exact value; a test for a negative result cannot tell them from a handle out of
// range.
inline constexpr int32_t UPNP_CANCEL_PENDING = -100;
inline constexpr int32_t UPNP_CANCEL_IDLE = -101;

// One record of the device lists.
struct lpDevice_info_t {
    // Room for 256 characters and the terminator, the same size as the identifier that
    // processResponse cuts from a USN.
    char UDN[257];
    char friendlyName[64];
};
// 257 + 64 makes 321, and char members need no padding, so consecutive records lie 321 bytes
// apart: the third one begins at byte 642.
static_assert(sizeof(lpDevice_info_t) == 321, "records of 321 bytes");

int32_t UPnP_CP_RegisterCallback(upnp_cp_callback_fn cbfunc, const char *interestingTarget, const char *userAgent,
                                 int32_t extendedEvents, void *cookie, int32_t *pHandle);
int32_t UPnP_CP_UnRegisterCallback(int32_t handle);
int32_t UPnP_CP_SetSearchTarget(int32_t handle, const char *st);
int32_t UPnP_CP_GetSearchTarget(int32_t handle, char **out);
// cpInfoIsConcerned looks for the stored text anywhere in a device's USN and respects case:
// "device:MediaRenderer" matches "uuid:1::urn:schemas-upnp-org:device:MediaRenderer:1", while
// "mediarenderer" does not.
int32_t UPnP_CP_SetInterestingTarget(int32_t handle, const char *text);
int32_t UPnP_CP_GetInterestingTarget(int32_t handle, char **out);
int32_t UPnP_CP_SetUserAgent(int32_t handle, const char *text);
int32_t UPnP_CP_GetUserAgent(int32_t handle, char **out);
int32_t UPnP_CP_SetUserAgent_All(const char *text);
int32_t UPnP_CP_MSearch(int32_t handle, int32_t mx, int32_t waitmode);
int32_t UPnP_CP_ResearchDevice(int32_t deviceIndex);
// UPNP_EVENT_DEVICE_ADDED and UPNP_EVENT_DEVICE_REMOVED carry the device index as decimal text, so
// a callback has to convert it before passing it to calls like this one.
int32_t UPnP_CP_DeleteDevice(int32_t deviceIndex);
int32_t UPnP_CP_Subscribe(int32_t handle, int32_t deviceIndex, int32_t serviceIndex);
int32_t UPnP_CP_UnSubscribe(int32_t handle, int32_t deviceIndex, int32_t serviceIndex);
int32_t UPnP_CP_SendQuery(int32_t handle, int32_t deviceIndex, int32_t serviceIndex, const char *varName);
// The action identifier (0 to 65534), or -1.
int32_t UPnP_CP_SendAction(int32_t handle, int32_t deviceIndex, int32_t serviceIndex, const char *actionName,
                           const char *argName, const char *argValue);
// 1, UPNP_CANCEL_PENDING or UPNP_CANCEL_IDLE (-1 for a handle out of range).
int32_t UPnP_CP_CancelAction(int32_t handle);
int32_t UPnP_CP_SetActionTimeout(int32_t handle, uint32_t timeout);
int32_t UPnP_CP_GetActionTimeout(int32_t handle, int32_t *pTimeout);
// The event server's port (0 when there is none).
int32_t UPnP_CP_GetPort(int32_t *pPort);
int32_t UPnP_CP_SendWOLPacket(const char *mac);

// Device queries.
int32_t UPnP_CP_GetDeviceName(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceModelName(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceVendorName(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetVlmProductCap(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceUDN(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceDescURL(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetRUISUIListURL(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetRUISsavedUIListURL(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetRUISsaveStateStorageURL(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceType(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceUUID(int32_t deviceIndex, char **out);
int32_t UPnP_CP_GetDeviceIPAddr(int32_t deviceIndex, char **out);
// The queries with an int32_t result write into the caller's own variable and leave nothing to
// free, unlike the char ** ones around them.
int32_t UPnP_CP_GetDeviceAdditionType(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_IsVelmoraDevice(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetDeviceIconNum(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetUploadCapabilityAudio(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetUploadCapabilityImage(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetUploadCapabilityAV(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetUploadCapabilityContainer(int32_t deviceIndex, int32_t *out);
int32_t UPnP_CP_GetDeviceIconMime(int32_t deviceIndex, int32_t iconIndex, char **out);
int32_t UPnP_CP_GetDeviceIconURL(int32_t deviceIndex, int32_t iconIndex, char **out);
int32_t UPnP_CP_GetDeviceIconWidth(int32_t deviceIndex, int32_t iconIndex, int32_t *out);
int32_t UPnP_CP_GetDeviceIconHeight(int32_t deviceIndex, int32_t iconIndex, int32_t *out);
int32_t UPnP_CP_GetDeivceIconDepth(int32_t deviceIndex, int32_t iconIndex, int32_t *out);
int32_t UPnP_CP_GetCurrentCDLists(int32_t *pdidx, int32_t *pNum);
int32_t UPnP_CP_FindDeviceIndexByFriendlyName(const char *name, int32_t *pdidx);
int32_t UPnP_CP_GetDeviceIdxByUDN(const char *text, int32_t *pdidx);
int32_t UPnP_CP_FindServiceInDevice(int32_t deviceIndex, const char *text, int32_t *psidx);
int32_t UPnP_CP_GetActiveDeviceList(lpDevice_info_t **pplpDevices, int32_t *plpDeviceNum);
int32_t UPnP_CP_GetInactiveDeviceList(lpDevice_info_t **pplpDevices, int32_t *plpDeviceNum);
int32_t UPnP_CP_GetDeepSleepOnlineDeviceList(lpDevice_info_t **pplpDevices, int32_t *plpDeviceNum);
int32_t UPnP_CP_GetDeepSleepOfflineDeviceList(lpDevice_info_t **pplpDevices, int32_t *plpDeviceNum);

} // namespace qm::discovery
