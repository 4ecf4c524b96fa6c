#pragma once
// The one entry point of the media-server settings module: creates and holds the manager, the
// settings window (which installs itself as the manager's delegate) and the licences window. It
// joins the bridge to the model: the manager reaches the speakers only through the pause it is
// given here, and the sources learn this computer's server from the provider installed here.
// Main thread.

#include "mediahost/QJDMSManager.h"

#include <memory>

class QJOpenSourceController;

class QJDMSSettingsAppController
{
public:
    static QJDMSSettingsAppController &sharedInstance();
    // A controller over a manager of its own environment (tests); an environment without a pause
    // gets the speakers manager's.
    explicit QJDMSSettingsAppController(QJDMSManagerEnvironment environment);
    ~QJDMSSettingsAppController();
    QJDMSSettingsAppController(const QJDMSSettingsAppController &) = delete;
    QJDMSSettingsAppController &operator=(const QJDMSSettingsAppController &) = delete;

    std::shared_ptr<QJDMSManager> dmsManager() const { return m_dmsManager; }
    std::shared_ptr<QJDMSManagerDelegate> dmsSettingsWindowController() const { return m_window; }
    // The settings window becomes the manager's delegate.
    void setDmsSettingsWindowController(std::shared_ptr<QJDMSManagerDelegate> window);
    std::shared_ptr<void> splashScreenController() const { return m_splash; }
    void setSplashScreenController(std::shared_ptr<void> splash) { m_splash = std::move(splash); }
    std::shared_ptr<QJOpenSourceController> licenseController() const { return m_license; }
    void setLicenseController(std::shared_ptr<QJOpenSourceController> license) { m_license = std::move(license); }
    // No splash controller is ever assigned: nothing happens.
    void showSplashScreen() {}
    // Makes the licences window controller (once) and shows its window.
    void showOpenSourceLicense();

private:
    std::shared_ptr<QJDMSManager> m_dmsManager;
    std::shared_ptr<QJDMSManagerDelegate> m_window;
    std::shared_ptr<void> m_splash;
    std::shared_ptr<QJOpenSourceController> m_license;
};
