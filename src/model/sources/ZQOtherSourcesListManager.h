#pragma once
// The selected speaker's other inputs (TV sound share, Bluetooth, AUX, USB, optical, coaxial,
// HDMI and the AV devices on its HDMI chain), in the order the source list shows them. The list
// depends on the speaker's device type, its model, whether it is grouped and the group mode, and
// is rebuilt from the speaker model on every request. Main thread only.
//
// Every request refills speakerOtherSourcesArray and hands out that list by value (a snapshot): a
// rebuild asked for by one view never changes the list another view holds.

#include "model/sources/ZQOtherSourcesLink.h"
#include "platform/Settings.h"

#include <QList>

#include <functional>
#include <memory>

class ZQAVSpeakerSource;
class ZQSpeaker;
class ZQSpeakerSource;

class ZQOtherSourcesListManager : public ZQOtherSourcesLink
{
public:
    using Sources = QList<std::shared_ptr<ZQSpeakerSource>>;
    using AVSources = QList<std::shared_ptr<ZQAVSpeakerSource>>;

    // Where the manager reads the speakers from; the shared manager uses the registries of the
    // process and the model lists of the settings.
    struct Environment
    {
        std::function<std::shared_ptr<ZQSpeaker>()> selectedSpeaker;
        std::function<QList<std::shared_ptr<ZQSpeaker>>()> speakers;
        std::function<bool(const std::shared_ptr<ZQSpeaker> &)> isGrouped;
        std::function<qm::settings::InputModelLists()> modelLists;
    };

    static ZQOtherSourcesListManager &sharedInstance();
    explicit ZQOtherSourcesListManager(Environment environment);

    Sources getSpeakerOtherSources();
    long getSpeakerOtherSourcesCount() override;
    // The list the last request built; empty before the first.
    const Sources &speakerOtherSourcesArray() const { return m_speakerOtherSourcesArray; }
    // The selected speaker's AV devices that no other grouped speaker is playing from (the
    // speaker's own objects).
    AVSources availableAVSources() const;

private:
    struct Build;
    void fillSourcesList(Build &build) const;
    void fillMxSourcesList(Build &build) const;
    void fillSounbarSourcesList(Build &build) const;
    void fillGroupedSounbarSourcesList(Build &build) const;
    void fillTethraSourcesList(Build &build) const;
    void fillGroupedTethraSourcesList(Build &build) const;

    Environment m_environment;
    Sources m_speakerOtherSourcesArray;
};
