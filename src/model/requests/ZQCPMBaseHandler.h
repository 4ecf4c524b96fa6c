#pragma once
// Handler base of the content-provider family ("CPM"); also the fallback for any root that is not
// "UIC". An answer that falls back to it is dropped.

#include "model/requests/ZQBaseHandler.h"

class ZQCPMBaseHandler : public ZQBaseHandler
{
public:
    // "CPM" + method + "Notification".
    QString notificationKeyFromMethodName(const QString &method) const override;
};
