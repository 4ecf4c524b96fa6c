#pragma once
// What the views need of the inputs-list manager (ZQOtherSourcesListManager, which builds the list
// of the selected speaker's inputs and AV devices): how many there are. The manager implements it
// and the start-up installs it; while nothing is installed the speaker has no other inputs.

#include "platform/Installed.h"

class ZQOtherSourcesLink
{
public:
    virtual ~ZQOtherSourcesLink() = default;

    // Rebuilds the selected speaker's list of inputs and gives its length.
    virtual long getSpeakerOtherSourcesCount() = 0;

    static ZQOtherSourcesLink *shared() { return qm::Installed<ZQOtherSourcesLink>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(ZQOtherSourcesLink *link) { qm::Installed<ZQOtherSourcesLink>::set(link); }

    // The count, 0 without a manager.
    static long speakerOtherSourcesCount()
    {
        ZQOtherSourcesLink *link = shared();
        return link ? link->getSpeakerOtherSourcesCount() : 0;
    }
};
