#pragma once
// Base of the service list ("RadioList") and search ("QueryList") handlers: the dispatchers and the
// per-service handlers. The pages are long, so they parse on the speaker's serial strand; like
// every answer they take effect on the main queue in arrival order (see ZQBaseHandler.h): no page
// lands before the page before it, two appends never race, a failure never overtakes the page it
// follows, and the dispatcher's selection of the service comes first.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMListHandler : public ZQCPMBaseHandler
{
public:
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }

protected:
    // The second dispatch, by the service the answer names, to "ZQ" + root + `serviceClassName` +
    // method (the family base when there is no such class). With `selectService`, the source named
    // by the answer's "cpname" first becomes the speaker's selected source (none when it has no
    // such source).
    void dispatchToService(const qm::XmlDocument &document, const Speaker &speaker, const QString &serviceClassName,
                           bool selectService);
    // Hands this answer on to `next` (a list page of a search tab to the search handler); call it
    // last, the answer is then `next`'s.
    void handOverTo(std::unique_ptr<ZQBaseHandler> next, const qm::XmlDocument &document, const Speaker &speaker)
    {
        handOver(std::move(next), document, speaker);
    }
};
