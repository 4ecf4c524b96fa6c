/*
 * Holds the shared behaviour of playable sources, the single instances of the input sources, and
 * the reading of source descriptions. A source fills in its item collection and its speaker on
 * first use, so plain reads such as speaker() can change its state. Equality goes through
 * speaker() too, and may therefore bind both sources it compares. Source descriptions are separate
 * from this: generateFromDictionary turns a key-value map into a data object, with standardKeys
 * deciding which entries count as extras.
 */
#include "model/sources/ZQSource.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/ZQSpeakerLink.h"
#include "platform/Resources.h"

#include <QHash>
#include <QSet>

ZQSource::~ZQSource() = default;

std::shared_ptr<ZQMusicItemListCollection> ZQSource::musicItemListCollection()
{
    if (!m_collection)
        m_collection = std::make_shared<ZQMusicItemListCollection>();
    return m_collection;
}

void ZQSource::setMusicItemListCollection(std::shared_ptr<ZQMusicItemListCollection> collection)
{
    // Setting null drops the current collection, and the next read creates a fresh empty one.
    if (collection != m_collection)
        m_collection = std::move(collection);
}

std::shared_ptr<ZQSpeakerLink> ZQSource::speaker()
{
    if (auto bound = m_speaker.lock())
        return bound;
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    auto selected = directory ? directory->selectedSpeaker() : nullptr;
    // Bound only when a speaker was found, so a call made with none selected returns null and the
    // next call looks again.
    if (selected)
        m_speaker = selected;
    return selected;
}

void ZQSource::currentPlaytime()
{
    ZQSpeakerAction::startActionToSelectedSpeakerWithTemplate(kUICGetMusicPlayTime);
}

bool ZQSource::isEqual(const std::shared_ptr<ZQSource> &other)
{
    if (other.get() == this)
        return true;
    if (!other || !isKindOfReceiverClass(*other))
        return false;
    if (m_identifier != other->m_identifier)
        return false;
    // Addresses are compared rather than pointers, so two link objects for one speaker match. With
    // no speaker on either side the sources are unequal, unless they are the same object.
    const auto mine = speaker();
    const auto theirs = other->speaker();
    return mine && theirs && mine->ipAddress() == theirs->ipAddress();
}

size_t ZQSource::hash() const
{
    // Sources that isEqual accepts share an identifier and so a hash; the speaker is left out, so
    // one service on two speakers collides but stays unequal.
    return qHash(m_identifier);
}

// The instance is built on the first call and shared by all later callers, with name and
// identifier empty until someone sets them.
#define QM_SHARED_SOURCE(Class, shared)                   \
    std::shared_ptr<Class> Class::shared()                \
    {                                                     \
        static const auto instance = std::make_shared<Class>(); \
        return instance;                                  \
    }
QM_SHARED_SOURCE(ZQAuxSource, sharedAUXSource)
QM_SHARED_SOURCE(ZQBluetoothSource, sharedBluetoothSource)
QM_SHARED_SOURCE(ZQHDMIDinSource, sharedHDMIDinSource)
QM_SHARED_SOURCE(ZQTvAvSource, sharedTvAvSource)
QM_SHARED_SOURCE(ZQUSBSource, sharedUSBSource)
#undef QM_SHARED_SOURCE

QStringList ZQPredefinedSourceData::standardKeys()
{
    // Any key not listed here is copied to additionalInfo, so a new field read by
    // generateFromDictionary needs its key added.
    return {QStringLiteral("sourceID"), QStringLiteral("name"), QStringLiteral("iconName"),
            QStringLiteral("rootControllerClassName"), QStringLiteral("playerClassName")};
}

namespace {
// The view classes a source description may name; any other name gives none.
const QSet<QString> &knownViewClasses()
{
    static const QSet<QString> classes = {
        QStringLiteral("ZQServiceViewController"),   QStringLiteral("ZQDevicesViewController"),
        QStringLiteral("ZQAuxPlayerViewController"), QStringLiteral("ZQTvPlayerViewController"),
        QStringLiteral("ZQHDMIPlayerController"),    QStringLiteral("ZQUSBPlayerViewController")};
    return classes;
}
} // namespace

std::shared_ptr<ZQPredefinedSourceData> ZQPredefinedSourceData::generateFromDictionary(const QVariantMap *dictionary)
{
    if (!dictionary)
        return nullptr;
    auto data = std::make_shared<ZQPredefinedSourceData>();
    data->sourceID = dictionary->value(QStringLiteral("sourceID")).toString();
    data->name = dictionary->value(QStringLiteral("name")).toString();
    const QString icon = dictionary->value(QStringLiteral("iconName")).toString();
    if (!icon.isEmpty()) {
        const QString path = qm::Resources::path(QStringLiteral("images"), icon, QStringLiteral("png"));
        if (!path.isEmpty())
            data->icon.load(path);
    }
    const QString root = dictionary->value(QStringLiteral("rootControllerClassName")).toString();
    const QString player = dictionary->value(QStringLiteral("playerClassName")).toString();
    // An unlisted or absent class name becomes an empty string, and the rest of the description is
    // still returned.
    data->rootControllerClass = knownViewClasses().contains(root) ? root : QString();
    data->playerClass = knownViewClasses().contains(player) ? player : QString();
    const QStringList standard = standardKeys();
    for (auto it = dictionary->cbegin(); it != dictionary->cend(); ++it)
        if (!standard.contains(it.key()))
            data->additionalInfo.insert(it.key(), it.value());
    return data;
}

QString ZQPredefinedSourceData::description() const
{
    QStringList info;
    for (auto it = additionalInfo.cbegin(); it != additionalInfo.cend(); ++it)
        info << it.key() + QStringLiteral(" = ") + it.value().toString();
    // One arg() call fills all the places in a single pass, so a name containing "%4" is printed
    // as it stands.
    return QStringLiteral("<ZQPredefinedSourceData: %1>\nid = %2\ntitle = %3\nicon = %4\nrootControllerClass = %5\n"
                          "playerClass = %6\nadditionalInfo = %7.")
        .arg(QString::number(quintptr(this), 16), sourceID, name, icon.isNull() ? QStringLiteral("(null)") : QStringLiteral("image"),
             rootControllerClass, playerClass, QLatin1Char('{') + info.join(QStringLiteral("; ")) + QLatin1Char('}'));
}
