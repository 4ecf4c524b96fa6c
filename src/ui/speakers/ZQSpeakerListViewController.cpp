#include "ui/speakers/ZQSpeakerListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSearchDeviceLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

ZQSpeakerListViewController::ZQSpeakerListViewController(ZQSpeakersManager &speakers, QObject *parent)
    : QObject(parent), m_speakers(speakers)
{
}

ZQSpeakerListViewController::~ZQSpeakerListViewController() = default;

void ZQSpeakerListViewController::starttUpnpInittialy()
{
    auto timer = std::make_shared<int>(0);
    m_noDeviceFoundTimer = timer;
    QPointer<ZQSpeakerListViewController> self(this);
    std::weak_ptr<int> armed = timer;
    qm::mainQueue().after(kNoDeviceFoundWait, [self, armed] {
        if (self && armed.lock())
            self->checkFoundDevices();
    });
    qm::globalQueue(qm::QueuePriority::High).async([] {
        if (ZQSearchDeviceLink *discovery = ZQSearchDeviceLink::shared())
            discovery->startUPnP();
        else
            qm::log("Discovery is not available: no speaker will be found");
    });
}

void ZQSpeakerListViewController::checkFoundDevices()
{
    if (!m_speakers.speakersList().isEmpty())
        return;
    qm::NotificationCenter::defaultCenter().post(kZQNoSpeakersFound);
    m_noDeviceFoundTimer.reset();
}
