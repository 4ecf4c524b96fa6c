/*
 * Turns a template name and its values into a request, tags it with a JSON identifier and passes
 * both to a speaker. The static start methods create an action and start it at once; with a
 * completion, the action is first registered in the notification center under its request name,
 * and a notification for that name runs the completion. The time stamp and the identifier's type
 * and name are fixed at first use under m_lock.
 */
#include "model/ZQSpeakerAction.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

std::shared_ptr<ZQSpeakerAction> ZQSpeakerAction::createActionWithTemplate(const QString &templateName,
                                                                           const TemplateValues &values)
{
    if (templateName.size() < kCommandRangeLength)
        return nullptr;
    auto action = std::make_shared<ZQSpeakerAction>();
    action->m_request = ZQTemplateManager().requestInOrderWithTemplate(templateName, values);
    // "UICSetVolume" splits into type "UIC" and name "SetVolume"; a template name of just three
    // characters would leave the request name empty.
    action->m_requestType = templateName.mid(kCommandRangeLocation, kCommandRangeLength);
    action->m_requestName = templateName.mid(kCommandRangeLength);
    return action;
}

void ZQSpeakerAction::startActionWithTemplate(const QString &templateName, const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    startActionWithTemplate(templateName, TemplateValues(), speaker);
}

void ZQSpeakerAction::startActionWithTemplate(const QString &templateName, const TemplateValues &values,
                                              const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    auto action = createActionWithTemplate(templateName, values);
    if (!action) {
        qm::log(QStringLiteral("Action with template: %1 isn't created").arg(templateName));
        return;
    }
    action->startRequestToSpeaker(speaker);
}

void ZQSpeakerAction::startActionWithTemplate(const QString &templateName, const TemplateValues &values,
                                              const std::shared_ptr<ZQSpeakerLink> &speaker, Completion completion)
{
    auto action = createActionWithTemplate(templateName, values);
    if (!action) {
        qm::log(QStringLiteral("Action with template: %1 isn't created").arg(templateName));
        return;
    }
    action->startRequestToSpeaker(speaker, std::move(completion));
}

void ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(const QString &templateName)
{
    startActionToSelectedSpeakerWithTemplate(templateName, TemplateValues());
}

void ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(const QString &templateName,
                                                               const TemplateValues &values, Completion completion)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    const auto speaker = directory ? directory->selectedSpeaker() : nullptr;
    // An empty completion takes the overload that registers nothing. A null speaker is passed on
    // too, and startRequestToSpeaker() then sends nothing.
    if (completion)
        startActionWithTemplate(templateName, values, speaker, std::move(completion));
    else
        startActionWithTemplate(templateName, values, speaker);
}

void ZQSpeakerAction::startRequestToSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    if (!speaker)
        return;
    speaker->performActionWithId(requestIDStringWithSpeaker(speaker), m_request);
}

void ZQSpeakerAction::startRequestToSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker, Completion completion)
{
    if (!speaker)
        return;
    // Registered before sending, so that a quick answer finds the entry. The entry also keeps this
    // action alive after the starting method drops its pointer; shared_from_this() needs a
    // shared_ptr to own the action already.
    ZQNotificationCenter::defaultCenter().addOnceObserver(shared_from_this(), m_requestName, std::move(completion));
    speaker->performActionWithId(requestIDStringWithSpeaker(speaker), m_request);
}

double ZQSpeakerAction::timeStamp()
{
    std::lock_guard lock(m_lock);
    // Zero marks a stamp not yet taken. A Unix time of 978307260 seconds gives 60.0, and later
    // calls return that same value.
    if (m_timeStamp == 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        m_timeStamp = std::chrono::duration<double>(now).count() - kReferenceDateOffset;
    }
    return m_timeStamp;
}

QVariantMap ZQSpeakerAction::requestIDDictionary()
{
    std::lock_guard lock(m_lock);
    // Filled once: setRequestType() and setRequestName() have no effect on the identifier after
    // this.
    if (m_requestIDDictionary.isEmpty()) {
        m_requestIDDictionary.insert(kZQRequestTypeKey, m_requestType);
        m_requestIDDictionary.insert(kZQRequestNameKey, m_requestName);
    }
    return m_requestIDDictionary;
}

QString ZQSpeakerAction::requestIDStringWithSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    // requestIDDictionary() and timeStamp() each take m_lock, so it must not be held here. The map
    // arrives as a copy, which keeps the device name out of the cached fields and lets it differ
    // per speaker.
    QJsonObject object = QJsonObject::fromVariantMap(requestIDDictionary());
    object.insert(kZQDeviceNameKey, speaker ? speaker->clientSocketMobileName() : QString());
    object.insert(kZQTimeStampKey, timeStamp());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
