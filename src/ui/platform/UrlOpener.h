#pragma once
// Opening an address in the user's browser: only http and https addresses with a host are opened;
// anything else (file:, javascript:, custom schemes, relative text) is refused and logged.

#include <QUrl>

#include <functional>

namespace qm::ui {

bool isOpenableUrl(const QUrl &url);
// True when the address was handed to the browser.
bool openUrl(const QUrl &url);

// Tests replace the browser; an empty function restores QDesktopServices.
void setUrlOpenerForTesting(std::function<void(const QUrl &)> opener);
// Tests replace the browser with one that answers whether it opened the address.
void setUrlOpenerResultForTesting(std::function<bool(const QUrl &)> opener);

} // namespace qm::ui
