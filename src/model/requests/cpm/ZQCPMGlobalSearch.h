#pragma once
// The services' part of a global search: the rows of one service for one kind, filed in the
// global search store. Only the searched (selected) speaker's answers count.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMGlobalSearch : public ZQCPMBaseHandler
{
public:
    // A long list: parsed off the receive thread.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker) override;
    // Moves 7digital to the root the answer names, reports its message as a 7digital list error
    // and ends the search page's wait.
    void negativeResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker) override;
};

// Whether `speaker` is the one the global search asked (the selected speaker); logs the others.
bool ZQGlobalSearchAnswerIsFromSearchedSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker);
