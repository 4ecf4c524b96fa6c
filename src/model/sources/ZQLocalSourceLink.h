#pragma once
// What the views need of this computer's library source (ZQLocalSource::sharedLocalSource) before
// they know its class: the one source object. The content model implements it and the start-up
// installs it; while nothing is installed there is no local source (null).

#include "platform/Installed.h"

#include <memory>

class ZQSource;

class ZQLocalSourceLink
{
public:
    virtual ~ZQLocalSourceLink() = default;

    // The one source of this computer's library.
    virtual std::shared_ptr<ZQSource> sharedLocalSource() = 0;

    static ZQLocalSourceLink *shared() { return qm::Installed<ZQLocalSourceLink>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(ZQLocalSourceLink *link) { qm::Installed<ZQLocalSourceLink>::set(link); }

    // The local source, null without one.
    static std::shared_ptr<ZQSource> localSource()
    {
        ZQLocalSourceLink *link = shared();
        return link ? link->sharedLocalSource() : nullptr;
    }
};
