#pragma once
// Base of the service list ("RadioList") and search ("QueryList") handlers: the dispatchers and the
// per-service handlers. It holds the one place where these answers are put in order.
//
// Every such answer of one speaker goes through one serial strand of that speaker, in arrival
// order: the strand selects the service (lists only), then parses with the service's handler,
// whose writes and posts reach the main queue as one block. So no page lands before the page
// before it, two appends never race, and a failure never overtakes the page it follows.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMListHandler : public ZQCPMBaseHandler
{
protected:
    // The second dispatch, by the service the answer names, to "ZQ" + root + `serviceClassName` +
    // method (the family base when there is no such class). With `selectService`, the source named
    // by the answer's "cpname" first becomes the speaker's selected source (none when it has no
    // such source).
    void dispatchToService(const qm::XmlDocument &document, const Speaker &speaker, const QString &serviceClassName,
                           bool selectService);
    // Hands this answer on to `next` (a list page of a search tab to the search handler); call it
    // last, the answer is then `next`'s.
    void handOverTo(std::unique_ptr<ZQBaseHandler> next, const qm::XmlDocument &document, const Speaker &speaker);
};
