#pragma once
// The one entry point of the media-server settings module: creates and holds the manager and the
// settings window (which the views install as the manager's delegate).

#include "mediahost/QJDMSManager.h"

#include <memory>

class QJDMSSettingsAppController
{
public:
    static QJDMSSettingsAppController &sharedInstance();
    // A controller over a manager of its own environment (tests).
    explicit QJDMSSettingsAppController(QJDMSManagerEnvironment environment);

    std::shared_ptr<QJDMSManager> dmsManager() const { return m_dmsManager; }
    std::shared_ptr<QJDMSManagerDelegate> dmsSettingsWindowController() const { return m_window; }
    // The settings window becomes the manager's delegate.
    void setDmsSettingsWindowController(std::shared_ptr<QJDMSManagerDelegate> window);
    std::shared_ptr<void> splashScreenController() const { return m_splash; }
    void setSplashScreenController(std::shared_ptr<void> splash) { m_splash = std::move(splash); }
    std::shared_ptr<void> licenseController() const { return m_license; }
    void setLicenseController(std::shared_ptr<void> license) { m_license = std::move(license); }
    // The window classes come with the views; nothing here shows one.
    void showSplashScreen() {}

    // Pauses every speaker whose selected content-provider source is this computer's library.
    static void pauseLibrarySpeakers();

private:
    std::shared_ptr<QJDMSManager> m_dmsManager;
    std::shared_ptr<QJDMSManagerDelegate> m_window;
    std::shared_ptr<void> m_splash;
    std::shared_ptr<void> m_license;
};
