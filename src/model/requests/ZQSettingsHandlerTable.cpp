// The handlers of the speaker's own settings: sound, network and firmware, alarms and sleep timer.

#include "model/requests/ZQHandlerTable.h"

#include "model/requests/uic/ZQUICAlarms.h"
#include "model/requests/uic/ZQUICNetworkSettings.h"
#include "model/requests/uic/ZQUICSoundSettings.h"

// Defined again here because ZQHandlerTable.cpp undefines its copy at the end, as this file does.
#define QM_HANDLER(Class) registry.add<Class>(QStringLiteral(#Class))

// Runs as the last step of registerApplicationHandlers(), into the same registry, so these keys
// must not repeat any used there.
void registerSettingsHandlers(ZQHandlerRegistry &registry)
{
    // Sound
    QM_HANDLER(ZQUIC7bandEQMode);
    QM_HANDLER(ZQUICCurrentEQMode);
    QM_HANDLER(ZQUIC7bandEQValue);
    QM_HANDLER(ZQUICReset7bandEQValue);
    // Capital "B" here, small "b" in the other 7band entries. The key has to equal the method in
    // the answer letter for letter, or the answer ends in ZQUICBaseHandler.
    QM_HANDLER(ZQUIC7BandEQList);
    QM_HANDLER(ZQUICAddCustomEQMode);
    QM_HANDLER(ZQUICDelCustomEQMode);
    QM_HANDLER(ZQUICCancel7bandEQMode);
    QM_HANDLER(ZQUICEQBass);
    QM_HANDLER(ZQUICEQTreble);
    QM_HANDLER(ZQUICEQBalance);
    QM_HANDLER(ZQUICEQDrc);
    QM_HANDLER(ZQUICEQMode);
    QM_HANDLER(ZQUICAcmMode);
    QM_HANDLER(ZQUICChVolMultich);
    QM_HANDLER(ZQUICTesttoneChVolMultich);
    QM_HANDLER(ZQUICAudioUI);
    // Network, device switches, firmware and playback errors
    QM_HANDLER(ZQUICApInfo);
    QM_HANDLER(ZQUICUnregisterDevice);
    QM_HANDLER(ZQUICApList);
    QM_HANDLER(ZQUICSetApSecured);
    QM_HANDLER(ZQUICSetApUnsecured);
    QM_HANDLER(ZQUICValidAppVersion);
    QM_HANDLER(ZQUICConnectionStatus);
    QM_HANDLER(ZQUICNetworkStandByMode);
    QM_HANDLER(ZQUICLedStatus);
    QM_HANDLER(ZQUICAutoUpdate);
    QM_HANDLER(ZQUICKPIValue);
    QM_HANDLER(ZQUICSpeakerUpgradeStatus);
    QM_HANDLER(ZQUICManualSpeakerUpgrade);
    QM_HANDLER(ZQUICSpeakerUpgradeEvent);
    // The error event has its own method name and so needs its own entry; the key of
    // ZQUICManualSpeakerUpgrade does not cover names that merely begin with it.
    QM_HANDLER(ZQUICManualSpeakerUpgradeErrorEvent);
    QM_HANDLER(ZQUICErrorEvent);
    // Alarms and sleep timer
    QM_HANDLER(ZQUICAllAlarmInfo);
    // Separate from ZQUICAllAlarmInfo, since the whole method name is compared.
    QM_HANDLER(ZQUICAlarmInfo);
    QM_HANDLER(ZQUICAlarmOnOff);
    QM_HANDLER(ZQUICDelAlarm);
    QM_HANDLER(ZQUICSleepTime);
    QM_HANDLER(ZQUICSleepTimeEvent);
}

#undef QM_HANDLER
