#include "model/requests/ZQHandlerTable.h"

#include "model/requests/uic/ZQUICMainInfo.h"
#include "model/requests/uic/ZQUICMultispkGroup.h"
#include "model/requests/uic/ZQUICVolumeLevel.h"

#define QM_HANDLER(Class) registry.add<Class>(QStringLiteral(#Class))

void registerApplicationHandlers(ZQHandlerRegistry &registry)
{
    // Speaker information
    QM_HANDLER(ZQUICMainInfo);
    QM_HANDLER(ZQUICHtsMainInfo);
    QM_HANDLER(ZQUICSpkName);
    QM_HANDLER(ZQUICSpeakerBuyer);
    QM_HANDLER(ZQUICSpeakerWifiRegion);
    QM_HANDLER(ZQUICSoftwareVersion);
    QM_HANDLER(ZQUICSubSoftwareVersion);
    QM_HANDLER(ZQUICTethraOutput);
    // Volume and mute
    QM_HANDLER(ZQUICVolumeLevel);
    QM_HANDLER(ZQUICMuteStatus);
    QM_HANDLER(ZQUICHtsVolumeLevel);
    QM_HANDLER(ZQUICHtsMuteStatus);
    // Groups
    QM_HANDLER(ZQUICMultispkGroup);
    QM_HANDLER(ZQUICMultichGroup);
    QM_HANDLER(ZQUICMultispkGroupStartEvent);
    QM_HANDLER(ZQUICUngroup);
    QM_HANDLER(ZQUICHtsMultispkGroup);
    QM_HANDLER(ZQUICHtsUngroup);
    QM_HANDLER(ZQUICGroupName);
}

#undef QM_HANDLER
