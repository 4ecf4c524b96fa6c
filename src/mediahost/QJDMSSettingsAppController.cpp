/*
 * Holds the one media-server manager of the process and ties it to the settings window and the
 * speakers. The first call of sharedInstance creates the manager with pauseLibrarySpeakers in its
 * environment, and the manager calls that when it refreshes its contents. A window installed later
 * becomes its delegate.
 */
#include "mediahost/QJDMSSettingsAppController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"

QJDMSSettingsAppController &QJDMSSettingsAppController::sharedInstance()
{
    // Created once, on first use, and not deleted, so it stays usable while other static objects
    // are destroyed at exit.
    static QJDMSSettingsAppController *controller = [] {
        QJDMSManagerEnvironment environment;
        environment.pauseLibrarySpeakers = &QJDMSSettingsAppController::pauseLibrarySpeakers;
        return new QJDMSSettingsAppController(std::move(environment));
    }();
    return *controller;
}

QJDMSSettingsAppController::QJDMSSettingsAppController(QJDMSManagerEnvironment environment)
{
    m_dmsManager = QJDMSManager::create(std::move(environment));
}

void QJDMSSettingsAppController::setDmsSettingsWindowController(std::shared_ptr<QJDMSManagerDelegate> window)
{
    m_window = std::move(window);
    m_dmsManager->setDelegate(m_window);
}

void QJDMSSettingsAppController::pauseLibrarySpeakers()
{
    const std::optional<ZQSpeakerItemList> items = ZQSpeakersManager::sharedInstance().speakerItemsList();
    if (!items)
        return;
    for (const auto &item : *items) {
        const std::shared_ptr<ZQSpeaker> speaker = item ? item->speaker() : nullptr;
        if (!speaker)
            continue;
        const std::shared_ptr<ZQCPMSource> source = speaker->selectedCPMSource();
        // Speakers playing from another source are left alone.
        if (!ZQLocalSource::isLocalLibrarySource(source))
            continue;
        speaker->sendPlayPauseAction();
        speaker->performActionWithTemplateAndParams(kUICSetPlaybackControl, {QStringLiteral("pause")});
        // Sets the playing item back to its start.
        if (const std::shared_ptr<ZQMusicItem> playing = speaker->musicItem())
            playing->setPlaytime(0);
    }
}
