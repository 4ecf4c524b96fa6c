#pragma once
// The toasts a window or view shows, read and closed the way a test looks at them.

#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace qm::test {

// The texts of the toasts shown on `host` (none without a host).
inline QStringList toastTextsOn(const QWidget *host)
{
    QStringList out;
    if (host)
        for (ZQToastPopup *toast : host->findChildren<ZQToastPopup *>())
            out << toast->label()->text();
    return out;
}

// Closes every toast on `host` at once, not after its time.
inline void closeToastsOn(QWidget *host)
{
    if (host)
        for (ZQToastPopup *toast : host->findChildren<ZQToastPopup *>())
            delete toast;
}

} // namespace qm::test
