#pragma once
// What the media-server settings windows ask of the desktop, in one place so that tests can
// answer in its stead: running an alert or the folder panel modally, opening an address, and
// quitting. Main thread only.

#include <QString>
#include <QUrl>

#include <functional>

class QFileDialog;
class QMessageBox;

struct QJDMSSettingsHooks
{
    // Runs the alert modally; gives QMessageBox::exec()'s result.
    std::function<int(QMessageBox &)> runAlert;
    // Runs the folder panel modally; gives QDialog::exec()'s result.
    std::function<int(QFileDialog &)> runFolderPanel;
    // Opens an address in the browser (only http and https are opened).
    std::function<bool(const QUrl &)> openUrl;

    static QJDMSSettingsHooks &current();
    // Back to the desktop's own behaviour.
    static void reset();
};
