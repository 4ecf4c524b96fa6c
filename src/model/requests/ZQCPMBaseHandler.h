#pragma once
// Handler base of the content-provider family ("CPM"); also the fallback for any root that is not
// "UIC". An answer that falls back to it is dropped. Every content-provider handler derives from it
// and follows the threading rule of ZQBaseHandler.h; the long list answers parse on the speaker's
// strand (parseQueue() SpeakerStrand) and still apply on the main queue in arrival order.

#include "model/requests/ZQBaseHandler.h"

class ZQCPMBaseHandler : public ZQBaseHandler
{
public:
    // "CPM" + method + "Notification".
    QString notificationKeyFromMethodName(const QString &method) const override;
};
