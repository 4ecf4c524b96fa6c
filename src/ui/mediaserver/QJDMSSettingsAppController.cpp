/*
 * Builds the manager and ties it to the speakers and sources of the model.
 */
#include "ui/mediaserver/QJDMSSettingsAppController.h"

#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQDMSSource.h"
#include "ui/mediaserver/QJDMSModuleViews.h"

QJDMSSettingsAppController &QJDMSSettingsAppController::sharedInstance()
{
    // Never deleted, so the manager is not torn down during static destruction at exit.
    static QJDMSSettingsAppController *controller = new QJDMSSettingsAppController(QJDMSManagerEnvironment());
    return *controller;
}

QJDMSSettingsAppController::QJDMSSettingsAppController(QJDMSManagerEnvironment environment)
{
    // Has to be filled in before the environment is moved into the manager; a pause supplied by
    // the caller is kept.
    if (!environment.pauseLibrarySpeakers)
        environment.pauseLibrarySpeakers = [] { ZQSpeakersManager::sharedInstance().pauseSpeakersPlayingLocalLibrary(); };
    m_dmsManager = QJDMSManager::create(std::move(environment));
    // Sources tell this computer's server from others by its unique device name.
    std::weak_ptr<QJDMSFacade> facade = m_dmsManager->facade();
    // The provider may outlive this controller, so it holds the facade weakly; once that is gone
    // it answers with an empty name.
    ZQDMSSource::setMyDMSUdnProvider([facade] {
        const auto running = facade.lock();
        return running ? running->ZLT_DMS_getUDN() : QString();
    });
}

QJDMSSettingsAppController::~QJDMSSettingsAppController() = default;

void QJDMSSettingsAppController::setDmsSettingsWindowController(std::shared_ptr<QJDMSManagerDelegate> window)
{
    m_window = std::move(window);
    m_dmsManager->setDelegate(m_window);
}

void QJDMSSettingsAppController::showOpenSourceLicense()
{
    if (!m_license)
        m_license = std::make_shared<QJOpenSourceController>();
    m_license->showWindow();
}
