/*
 * Builds the selected speaker's input list from scratch for each request. getSpeakerOtherSources
 * reads the speaker and the model lists into a Build, fillSourcesList picks a layout from the
 * device type, and the fill methods append to that Build, so the order of their calls is the order
 * of the list. Grouping shortens the list, and in two of the layouts the group mode shortens it
 * further. availableAVSources can also be called alone; it asks the environment for the selected
 * speaker itself instead of taking the one in the Build.
 */
#include "model/sources/ZQOtherSourcesListManager.h"

#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"

// Working state of one request. The shared pointer keeps the speaker alive while the list is
// built. The readers below answer 0 or an empty name when the speaker or its device info is null,
// so the fill methods need no null checks: with no speaker the type is 0, the default layout runs
// and the list is TV and Bluetooth.
struct ZQOtherSourcesListManager::Build
{
    std::shared_ptr<ZQSpeaker> speaker;
    qm::settings::InputModelLists lists;
    Sources sources;

    int speakerType() const
    {
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        return info ? info->speakerType().value_or(0) : 0;
    }
    int mxSpeakerType() const
    {
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        return info ? info->mxSpeakerType() : 0;
    }
    QString modelName() const
    {
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        return info ? info->modelName() : QString();
    }
    int groupMode() const { return speaker ? speaker->groupMode() : 0; }
    bool modelIn(const QStringList &models) const { return models.contains(modelName()); }
    // Compares by prefix, so one entry covers a family of models, while modelIn wants the whole
    // name. Empty entries are skipped because startsWith is true for an empty prefix, which would
    // give two HDMI inputs to every model.
    bool hasDualHdmi() const
    {
        const QString model = modelName();
        for (const QString &prefix : lists.dualHdmiSoundbarPrefixes)
            if (!prefix.isEmpty() && model.startsWith(prefix))
                return true;
        return false;
    }
    bool auxSpeaker() const { return mxSpeakerType() == 3 && modelIn(lists.auxSpeakerModels); }

    void add(const char *functionMode) { sources.append(ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(functionMode))); }
    // Soundbars and the type 3 speakers share one optical function mode; the flag on the source
    // object tells them apart.
    void addOptical(bool soundBar)
    {
        auto optical = ZQSpeakerSourceFactory::sourceFromString(QString::fromLatin1(kZQDinFunctionMode));
        optical->setZQSoundBar(soundBar);
        sources.append(optical);
    }
    void addHdmi()
    {
        if (hasDualHdmi()) {
            add(kZQHdmi1FunctionMode);
            add(kZQHdmi2FunctionMode);
        } else {
            add(kZQHdmiFunctionMode);
        }
    }
    void addAll(const AVSources &av)
    {
        for (const auto &source : av)
            sources.append(source);
    }
};

ZQOtherSourcesListManager &ZQOtherSourcesListManager::sharedInstance()
{
    // Created on first use and never deleted, so it stays valid during static destruction. The
    // functions look up the registries when called, so a changed selection or grouping shows in
    // the next request.
    static ZQOtherSourcesListManager *manager = new ZQOtherSourcesListManager(Environment{
        [] { return ZQSpeakersManager::sharedInstance().selectedZQSpeaker(); },
        [] { return ZQSpeakersManager::sharedInstance().speakersList(); },
        [](const std::shared_ptr<ZQSpeaker> &speaker) {
            return ZQGroupsManager::current().groupForSpeaker(speaker) != nullptr;
        },
        [] { return qm::settings::inputModelLists(); }});
    return *manager;
}

ZQOtherSourcesListManager::ZQOtherSourcesListManager(Environment environment)
    : m_environment(std::move(environment))
{
}

ZQOtherSourcesListManager::Sources ZQOtherSourcesListManager::getSpeakerOtherSources()
{
    Build build{m_environment.selectedSpeaker ? m_environment.selectedSpeaker() : nullptr,
                m_environment.modelLists ? m_environment.modelLists() : qm::settings::defaultInputModelLists(),
                {}};
    fillSourcesList(build);
    m_speakerOtherSourcesArray = build.sources;
    return m_speakerOtherSourcesArray;
}

long ZQOtherSourcesListManager::getSpeakerOtherSourcesCount()
{
    return static_cast<long>(getSpeakerOtherSources().size());
}

ZQOtherSourcesListManager::AVSources ZQOtherSourcesListManager::availableAVSources() const
{
    const auto selected = m_environment.selectedSpeaker ? m_environment.selectedSpeaker() : nullptr;
    if (!selected)
        return {};
    QList<std::shared_ptr<ZQSpeaker>> others = m_environment.speakers ? m_environment.speakers()
                                                                      : QList<std::shared_ptr<ZQSpeaker>>();
    // Without this the selected speaker, when grouped and playing from its own device, would hide
    // that device from its own list.
    others.removeAll(selected);
    AVSources available;
    for (const auto &av : selected->AVSources()) {
        if (!av)
            continue;
        const QString mac = av->deviceMACAddr();
        bool playedByAGroup = false;
        // A device without a hardware address is no device another speaker can be playing from.
        for (const auto &other : others) {
            if (mac.isEmpty() || !other)
                break;
            const auto input = std::dynamic_pointer_cast<ZQAVSpeakerSource>(other->connectionSource());
            // A device is withheld when the other speaker both plays from it and is grouped. With
            // devices A and B, a grouped speaker playing from A leaves B; an ungrouped one playing
            // from A leaves both.
            if (input && input->deviceMACAddr() == mac && m_environment.isGrouped && m_environment.isGrouped(other)) {
                playedByAGroup = true;
                break;
            }
        }
        if (!playedByAGroup)
            available.append(av);
    }
    return available;
}

void ZQOtherSourcesListManager::fillSourcesList(Build &build) const
{
    build.sources.clear();
    // Types other than 2 and 3 share the default layout, and so does an unknown type, which reads
    // as 0.
    switch (build.speakerType()) {
    case 2:
        fillSounbarSourcesList(build);
        break;
    case 3:
        fillTethraSourcesList(build);
        break;
    default:
        fillMxSourcesList(build);
        break;
    }
}

namespace {

bool isGroupedWith(const ZQOtherSourcesListManager::Environment &environment, const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker && environment.isGrouped && environment.isGrouped(speaker);
}

} // namespace

void ZQOtherSourcesListManager::fillMxSourcesList(Build &build) const
{
    // A grouped speaker loses everything but AUX here, and AUX needs a listed model of mx type 3;
    // other grouped speakers get an empty list.
    if (!isGroupedWith(m_environment, build.speaker)) {
        build.addAll(availableAVSources());
        build.add(kZQTvFunctionMode);
        build.add(kZQBluetoothFunctionMode);
    }
    if (build.auxSpeaker())
        build.add(kZQAuxFunctionMode);
}

void ZQOtherSourcesListManager::fillSounbarSourcesList(Build &build) const
{
    if (isGroupedWith(m_environment, build.speaker)) {
        fillGroupedSounbarSourcesList(build);
        return;
    }
    if (!build.modelIn(build.lists.noSoundShareSoundbarModels))
        build.add(kZQTvFunctionMode);
    if (build.modelIn(build.lists.usbSoundbarModels))
        build.add(kZQUsbFunctionMode);
    build.addAll(availableAVSources());
    build.add(kZQBluetoothFunctionMode);
    build.add(kZQAuxFunctionMode);
    build.addOptical(true);
    build.addHdmi();
}

void ZQOtherSourcesListManager::fillGroupedSounbarSourcesList(Build &build) const
{
    // In group mode 1 at most one input is offered. AUX wins when a model qualifies for both, and
    // a model that qualifies for neither gets an empty list.
    if (build.groupMode() == 1) {
        if (build.auxSpeaker())
            build.add(kZQAuxFunctionMode);
        else if (build.modelIn(build.lists.usbSoundbarModels))
            build.add(kZQUsbFunctionMode);
        return;
    }
    build.addOptical(true);
    build.add(kZQUsbFunctionMode);
    build.add(kZQAuxFunctionMode);
    build.addHdmi();
}

void ZQOtherSourcesListManager::fillTethraSourcesList(Build &build) const
{
    if (isGroupedWith(m_environment, build.speaker)) {
        fillGroupedTethraSourcesList(build);
        return;
    }
    build.addAll(availableAVSources());
    build.add(kZQTvFunctionMode);
    build.add(kZQBluetoothFunctionMode);
    build.addOptical(false);
    build.add(kZQCoaxialFunctionMode);
    build.add(kZQAuxFunctionMode);
}

void ZQOtherSourcesListManager::fillGroupedTethraSourcesList(Build &build) const
{
    // Group mode 1 leaves just AUX, here without the model check that
    // fillGroupedSounbarSourcesList makes.
    if (build.groupMode() == 1) {
        build.add(kZQAuxFunctionMode);
        return;
    }
    build.addOptical(false);
    build.add(kZQCoaxialFunctionMode);
    build.add(kZQAuxFunctionMode);
}
