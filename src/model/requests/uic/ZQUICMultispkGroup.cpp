/*
 * Turns a speaker's group answers into changes of its group fields and into notifications. Group
 * mode ends up 0 after an ungroup, 1 for the main speaker of a multi-speaker group and 2 for the
 * main speaker of a multichannel one. The multichannel handler runs the multi-speaker handler
 * first and then overwrites its values, so that order must stay. The start, HTS and group name
 * handlers store nothing on the speaker; they just post, most of them with text taken from the
 * answer.
 */
#include "model/requests/uic/ZQUICMultispkGroup.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/TextValue.h"

namespace {

// Values are copied out of this element into strings before a block is queued, so no block depends
// on the XML document.
qm::XmlElement responseOf(const qm::XmlDocument &document)
{
    return document.root().firstChild(kResponseTagName);
}

// Compared exactly and with letter case: "m" or an empty type does not count as main.
const QLatin1String kGroupTypeMain{"M"};

} // namespace

void ZQUICMultispkGroup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement response = responseOf(document);
    const QString count = response.childText(QStringLiteral("spknum"));
    const QString name = response.childText(QStringLiteral("groupname"));
    const QString type = response.childText(QStringLiteral("grouptype"));
    // Null when the speaker is null or of another class; the fields are then skipped, but the join
    // is still posted.
    const auto target = std::dynamic_pointer_cast<ZQSpeaker>(speaker);
    if (target && type == kGroupTypeMain) {
        applyOnMainQueue([target, name] {
            target->setGroupName(name);
            target->setGroupMode(1);
            target->setAcmMode(0);
        });
    }
    QVariantMap info{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}, {kZQResponseGroupSpeakersCount, count}};
    // Only the main speaker's answer lists its subs; the flag follows that alone.
    if (!response.childText(QStringLiteral("subspklistcount")).isEmpty()) {
        // The test is for non-empty text, so a count of "0" also marks the main speaker.
        info.insert(kZQResponseGroupSpeakerIsMain, true);
    } else {
        // The main speaker's addresses are in the map in this branch alone, so an observer has to
        // check the flag before reading them.
        info.insert(kZQResponseGroupSpeakerIsMain, false);
        info.insert(kZQResponseGroupMainIPKey, response.childText(kGroupMainIPTagName));
        info.insert(kZQResponseGroupMainMacAddrKey, response.childText(kGroupMainMacAddr));
    }
    postNotificationName(kZQSpeakerDidJoinGroup, speaker, info);
}

void ZQUICMultichGroup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    // For type "M" this sets mode 1 and acm 0 and posts the join; the block below then raises them
    // to 2 and 1.
    ZQUICMultispkGroup::positiveResponseWithMethodName(method, document, speaker);
    const qm::XmlElement response = responseOf(document);
    const QString channelType = response.childText(kZQChannelTypeTagName);
    const QString channelVolume = response.childText(kZQChannelVolumeTagName);
    const auto target = std::dynamic_pointer_cast<ZQSpeaker>(speaker);
    if (target) {
        const bool main = response.childText(QStringLiteral("grouptype")) == kGroupTypeMain;
        const QString name = response.childText(QStringLiteral("groupname"));
        // Stays null without a channel type, and a volume that came alone is ignored.
        std::shared_ptr<ZQSurroundInfo> surround;
        if (!channelType.isEmpty()) {
            surround = std::make_shared<ZQSurroundInfo>();
            surround->setChannelType(channelType);
            surround->setChannelVolume(qm::intValue(channelVolume));
        }
        applyOnMainQueue([target, main, name, surround] {
            if (main) {
                target->setGroupName(name);
                target->setGroupMode(2);
                target->setAcmMode(1);
            }
            // Set for main and other speakers alike; a null value replaces the surround info of an
            // earlier answer.
            target->setSurroundInfo(surround);
        });
    }
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICMultispkGroupStartEvent::positiveResponseWithMethodName(const QString &method,
                                                                  const qm::XmlDocument &document,
                                                                  const Speaker &speaker)
{
    postNotificationName(kUICSpeakerGroupDidStart, speaker);
}

void ZQUICUngroup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    // Just the mode is reset here; group name, acm mode and surround info keep their values.
    if (const auto target = std::dynamic_pointer_cast<ZQSpeaker>(speaker))
        applyOnMainQueue([target] { target->setGroupMode(0); });
    postNotificationName(kUICSpeakerGroupDidUngroup, speaker);
}

void ZQUICHtsMultispkGroup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    const qm::XmlElement response = responseOf(document);
    postNotificationName(notificationKeyFromMethodName(method), speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
                          {kZQResponseGroupMainIPKey, response.childText(kGroupMainIPTagName)},
                          {kZQResponseGroupMainMacAddrKey, response.childText(kGroupMainMacAddr)},
                          {kZQResponseHTSMacAddrKey, response.childText(kHtsMacAddrTagName)}});
}

void ZQUICHtsUngroup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker,
                         {{kZQResponseHTSMacAddrKey, responseOf(document).childText(kHtsMacAddrTagName)}});
}

void ZQUICGroupName::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    postNotificationName(kUICGroupNameNotification, speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
                          {kZQResponseGroupNameKey, responseOf(document).childText(kGroupNameTagName)}});
}

// Success and failure share one notification, so observers tell them apart by the status; a
// failure carries no group name.
void ZQUICGroupName::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    postNotificationName(kUICGroupNameNotification, speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)}});
}
