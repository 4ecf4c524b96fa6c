#pragma once
// The playlists 7digital and JUKE keep for the user, deletions, and the play queue of the service
// the speaker plays from. The user's playlists are handed to the observers as music items; the play
// queue replaces the speaker's queue list from its start index on, unless the user has just cleared
// the queue. Everything else passes the service's status text on.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMUserPlaylists : public ZQCPMBaseHandler
{
public:
    // Parsed off the receive thread, in the speaker's order.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMPlaylistAdded : public ZQCPMBaseHandler
{
public:
    // Parsed off the receive thread, in the speaker's order.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMPlaylistCreated : public ZQCPMBaseHandler
{
public:
    // Parsed off the receive thread, in the speaker's order.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMPlaylistRemoved : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMPlaylistDeleted : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMJukeAddToPlaylist : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMDeleteStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMRadioPlayList : public ZQCPMBaseHandler
{
public:
    // Another client's "GetCpPlayerPlaylist" is not this client's queue.
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
