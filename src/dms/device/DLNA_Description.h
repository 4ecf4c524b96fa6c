#pragma once
// The device description document the engine hands to the stack, and the escaping of the
// friendly name written into it.

#include "dms/device/DLNA_Device.h"

#include <cstddef>
#include <cstdint>

#define DESCRIPTION_BUFFER_SIZE 20000
#define FRIENDLY_NAME_ESCAPED_SIZE 512

// The printf format of the root device's header: device type URN, escaped friendly name, then
// manufacturer through serialNumber and the UDN as stored.
extern const char GLOBAL_DEVICE_DESCRIPTION_HEADER[];

// Writes the description of root from the identity record (the engine's deviceInfo) and the
// device's icons, services and sub-devices, and stores it as root->description (the old text
// freed). escapeName 0 writes the friendly name as stored (Device_PrepareDescription).
// Engine_PrepareDescription(engine) is this call on &engine->deviceInfo and engine->device, with
// 6 for no engine; it lives beside EngineInfo in the engine.
// Returns 0; 6 for no identity, device or work buffer, or when any of friendlyName through UDN
// is empty; 1 when a part does not fit into 19,999 characters; 5 when the copy cannot be made.
// A failure leaves the previous description in place.
int Engine_WriteDescription(const DeviceInfo *identity, Device *root, int escapeName);

// The friendly name with & " < > ' replaced by their entities, as a new 512-byte text; a name
// whose escaped form is longer than 511 characters is cut before the entity that would cross
// that limit, so the text stays well-formed. Null for null or no memory.
char *Engine_MakeFriendlyNameForDescription(const char *name);
// The same escaping, cut at maxLength characters on an entity and character boundary, in a new
// buffer of maxLength + 1 bytes; null for null or no memory.
char *Description_EscapeText(const char *text, size_t maxLength);
