#pragma once
// The handler classes of the application, added to the closed registry by name ("ZQ" + family +
// method, as the answers spell them). sharedHandlerRegistry() fills itself from here on first use.

#include "model/requests/ZQBaseHandler.h"

void registerApplicationHandlers(ZQHandlerRegistry &registry);
// Sound, network and firmware, alarms and sleep timer (ZQSettingsHandlerTable.cpp).
void registerSettingsHandlers(ZQHandlerRegistry &registry);
