/*
 * Turns the two list shapes of the answers into ZQMusicItemsList objects. Both readers find the
 * list element, size the result with capacityHint() and then build one ZQMusicItem for each entry
 * they keep, in document order. They differ in what they trust the answer for: the "musiclist"
 * reader filters by type and corrects the total to match, while the "menulist" reader keeps every
 * entry and sets no total. They also differ when the list element is absent, so callers have to
 * check only the first one for null.
 */
#include "model/requests/ZQMusicList.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQSource.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

#include <algorithm>

namespace {

const QLatin1String kTypeTagName{"type"};
const QLatin1String kKeptContainerType{"CONTAINER"};
const QLatin1String kKeptAudioType{"AUDIO"};

// "listcount" is a hint only: never more than the entries that are there.
uint64_t capacityHint(const qm::XmlElement &response, qsizetype present)
{
    // The clamp keeps a wrong count from reserving memory: with 12 entries present, "500" gives 12
    // and "-3" gives 0. It also makes the cast to unsigned harmless.
    const qint64 hint = qm::longLongValue(response.childText(kListCountTagName));
    return uint64_t(std::clamp<qint64>(hint, 0, present));
}

} // namespace

std::shared_ptr<ZQMusicItemsList> ZQMusicList::musicListFromResponseElement(const qm::XmlElement &response,
                                                                            const std::shared_ptr<ZQSource> &source)
{
    const qm::XmlElement musicList = response.firstChild(kMusicListTagName);
    if (musicList.isNull())
        return nullptr;
    const QList<qm::XmlElement> entries = musicList.children(kMusicTagName);
    auto list = std::make_shared<ZQMusicItemsList>(capacityHint(response, entries.size()),
                                                   response.childText(kFilterTagName),
                                                   response.childText(KParentIDTagName),
                                                   response.childText(KParentID2TagName));
    const qint64 total = qm::longLongValue(response.childText(kListTotalCountTagName));
    // Negative totals become 0 before the cast; -1 would otherwise turn into 18446744073709551615.
    list->setTotalCount(uint64_t(std::max<qint64>(total, 0)));
    // Without a source the entries are still read, and their cpname is empty.
    const QString cpname = source ? source->name() : QString();

    int dropped = 0;
    for (const qm::XmlElement &entry : entries) {
        // Declared inside the loop, so an entry without the attribute cannot inherit the
        // identifier of the one before.
        QString mediaId; // the last "object_id" counts; none without one
        for (const qm::XmlAttribute &attribute : entry.attributes())
            if (attribute.name == kObjectIDAttributeName)
                mediaId = attribute.value;
        const QString type = entry.childText(kTypeTagName);
        if (type != kKeptContainerType && type != kKeptAudioType) {
            ++dropped;
            // The total counts the whole list on the server and can exceed the entries of this
            // answer: a total of 40 with 3 entries dropped becomes 37. The check stops the
            // unsigned value from wrapping below 0 when the answer gave no total or one that was
            // too small.
            if (list->totalCount() > 0)
                list->setTotalCount(list->totalCount() - 1);
            continue;
        }
        auto item = ZQMusicItem::musicItemWithArtist(entry.childText(kArtistTagName), entry.childText(kTitleTagName),
                                                     QStringLiteral(""), entry.childText(kThumbnailTagName), 0, 0);
        item->setType(type);
        item->setMediaId(mediaId);
        item->setPlayIndex(entry.childText(kPlayIndexTagName));
        item->setCpname(cpname);
        list->addMusicItem(item);
    }
    if (dropped > 0)
        qm::log(QStringLiteral("Music list: %1 entries neither container nor track dropped").arg(dropped));
    return list;
}

std::shared_ptr<ZQMusicItemsList> ZQMusicList::playListFromResponseElement(const qm::XmlElement &response)
{
    const qm::XmlElement menuList = response.firstChild(kMenuListTagName);
    if (menuList.isNull())
        return std::make_shared<ZQMusicItemsList>(0, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""));
    const QList<qm::XmlElement> entries = menuList.children(kMenuItemTagName);
    auto list = std::make_shared<ZQMusicItemsList>(capacityHint(response, entries.size()), QStringLiteral(""),
                                                   QStringLiteral(""), QStringLiteral(""));
    // The service is named once for the whole answer, so it is read outside the loop.
    const QString cpname = response.childText(kCpnameTagName);
    for (const qm::XmlElement &entry : entries) {
        // Only artist, title and album are unescaped; the thumbnail address goes in as it stands.
        auto item = ZQMusicItem::musicItemWithArtist(qm::htmlUnescape(entry.childText(kArtistTagName)),
                                                     qm::htmlUnescape(entry.childText(kTitleTagName)),
                                                     qm::htmlUnescape(entry.childText(kCPMAlbumTagName)),
                                                     entry.childText(kThumbnailTagName), 0, 0);
        item->setType(entry.childText(kTypeTagName));
        // Here the identifier is a child element, whereas a "musiclist" entry carries it as an
        // attribute.
        item->setMediaId(entry.childText(kMediaidTagName));
        item->setPlayIndex(entry.childText(kPlayIndexTagName));
        item->setContentId(entry.childText(kCPMContentIdTagName));
        item->setCpname(cpname);
        list->addMusicItem(item);
    }
    return list;
}
