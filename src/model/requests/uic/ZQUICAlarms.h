#pragma once
// Answers about a speaker's alarms and sleep timer. The alarm list is changed only here, in each
// answer's main-queue block, and replaced as a whole, so a window walking it on the main thread
// never sees half a change. Refused writes, deletions and switches are logged and announced
// (kUICAlarmInfoErrorNotification and its two siblings); other refusals are only logged.

#include "model/requests/ZQUICBaseHandler.h"

#define QM_ALARM_HANDLER(Class)                                                                                        \
    class Class : public ZQUICBaseHandler                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
        void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,                   \
                                            const Speaker &speaker) override;                                          \
    };

// A total above 0 replaces the list with the answer's alarms; 0 or none clears it.
QM_ALARM_HANDLER(ZQUICAllAlarmInfo)
// Appends the saved alarm.
QM_ALARM_HANDLER(ZQUICAlarmInfo)
QM_ALARM_HANDLER(ZQUICAlarmOnOff)
// Removes every alarm of the slots its "index" elements name.
QM_ALARM_HANDLER(ZQUICDelAlarm)
QM_ALARM_HANDLER(ZQUICSleepTime)
// At 0 s left the timer is off and the now-playing item goes.
QM_ALARM_HANDLER(ZQUICSleepTimeEvent)

#undef QM_ALARM_HANDLER
