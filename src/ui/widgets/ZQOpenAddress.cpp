#include "ui/widgets/ZQOpenAddress.h"

#include "platform/Resources.h"
#include "ui/platform/UrlOpener.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>

namespace qm::ui {

bool openAddressOrShowToast(const QUrl &url, QWidget *host)
{
    if (openUrl(url))
        return true;
    if (!host)
        return false;
    const QList<ZQToastPopup *> before = host->findChildren<ZQToastPopup *>();
    ZQToastPopup::showToastPopupWithMessage(
        qm::localized("The address could not be opened: %1").arg(url.toDisplayString()), host);
    // The user may open it another way: the address can be selected and copied.
    for (ZQToastPopup *toast : host->findChildren<ZQToastPopup *>())
        if (!before.contains(toast) && toast->label())
            toast->label()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return false;
}

} // namespace qm::ui
