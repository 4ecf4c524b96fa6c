#pragma once
// Opening an address for the user: when the browser cannot be reached or the address is refused,
// a toast on `host` names the address, in text the user can select and copy. Main thread only.

#include <QUrl>

class QWidget;

namespace qm::ui {

// True when the address was handed to the browser.
bool openAddressOrShowToast(const QUrl &url, QWidget *host);

} // namespace qm::ui
