/*
 * Fills the hooks with the real modal dialogs and the real URL opener.
 */
#include "ui/mediaserver/QJDMSSettingsHooks.h"

#include "ui/platform/UrlOpener.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QJDMSSettingsHooks desktopHooks()
{
    QJDMSSettingsHooks hooks;
    hooks.runAlert = [](QMessageBox &alert) { return alert.exec(); };
    hooks.runFolderPanel = [](QFileDialog &panel) { return panel.exec(); };
    hooks.openUrl = [](const QUrl &url) { return qm::ui::openUrl(url); };
    return hooks;
}

} // namespace

QJDMSSettingsHooks &QJDMSSettingsHooks::current()
{
    static QJDMSSettingsHooks hooks = desktopHooks();
    return hooks;
}

// Assigns into the one shared object, so references taken earlier from current() get the desktop's
// functions back too.
void QJDMSSettingsHooks::reset()
{
    current() = desktopHooks();
}
