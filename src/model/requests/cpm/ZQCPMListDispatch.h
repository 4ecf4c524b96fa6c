#pragma once
// The second dispatch of the service list ("RadioList") and search ("QueryList") answers: by the
// service the answer names, to "ZQ" + root + service + method.
//
// Every such answer of one speaker goes through one serial strand of that speaker, in arrival
// order: the strand selects the service (lists only), then parses with the service's handler,
// whose writes and posts reach the main queue as one block. So no page lands before the page
// before it, two appends never race, and a failure never overtakes the page it follows.

#include "model/requests/ZQCPMBaseHandler.h"

// Runs the answer's service handler on the speaker's strand. With `selectService`, the source
// named `cpname` first becomes the speaker's selected source (none when it has no such source),
// on the main queue. `serviceClassName` is the service part of the class name.
void dispatchServiceListAnswer(const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker,
                               const QString &serviceClassName, bool selectService);
