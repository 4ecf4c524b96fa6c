#pragma once
// Finding a speaker's sources by name or identifier, for the handlers' main-queue blocks (the
// source sets are model state: read them there).

#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"

#include <memory>

namespace ZQSourceLookup {

inline std::shared_ptr<ZQCPMSource> serviceNamed(const ZQSpeaker &speaker, const QString &name)
{
    const auto set = speaker.cpmSources();
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithName(name)) : nullptr;
}

inline std::shared_ptr<ZQCPMSource> serviceWithIdentifier(const ZQSpeaker &speaker, const QString &identifier)
{
    const auto set = speaker.cpmSources();
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(identifier)) : nullptr;
}

inline std::shared_ptr<ZQDMSSource> mediaServerWithIdentifier(const ZQSpeaker &speaker, const QString &identifier)
{
    const auto set = speaker.dmsSources();
    return set ? std::dynamic_pointer_cast<ZQDMSSource>(set->sourceWithIdentifier(identifier)) : nullptr;
}

} // namespace ZQSourceLookup
