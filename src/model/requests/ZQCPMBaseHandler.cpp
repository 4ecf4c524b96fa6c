/*
 * Derived handlers such as ZQCPMLocaleChange post under the name joined here.
 */
#include "model/requests/ZQCPMBaseHandler.h"

#include "model/ZQRequestConstants.h"

QString ZQCPMBaseHandler::notificationKeyFromMethodName(const QString &method) const
{
    // The three-argument arg() substitutes in one pass, so a "%1" inside method stays literal.
    return QStringLiteral("%1%2%3").arg(kCPMReqestPrefix, method, QLatin1String("Notification"));
}
