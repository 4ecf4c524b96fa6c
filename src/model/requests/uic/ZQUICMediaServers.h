#pragma once
// The media servers a speaker sees and the lists that come from them: the server list and its
// events, the current and returned server, and the browse pages, search pages, play queue and play
// list the speaker forwards. Each answer's writes and posts run in one main-queue block; the
// source sets and lists are read there.
//
// Apart from the list, the server answers post under their method name as received
// ("CurrentDms", "ReturnDms", "DMSAddedEvent", "DMSDeletedEvent"). List counts travel as texts.

#include "model/requests/ZQUICBaseHandler.h"

inline constexpr QLatin1String kZQResponseDeviceTypeKey{"ZQResponseDeviceTypeKey"};
inline constexpr QLatin1String kZQResponseParentIdKey{"ZQResponseParentIdKey"};

class ZQUICDmsList : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICCurrentDms : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICReturnDms : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// A server appeared: announced, then the list is asked again.
class ZQUICDMSAddedEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICDMSDeletedEvent : public ZQUICDMSAddedEvent
{
};

// A browse page, filed in the server's list collection under its key (pages of one key add up).
class ZQUICMusicList : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICSearchMusicList : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// The speaker's play queue: this computer's songs (no service named) or a service's queue from the
// speaker's queue start index on.
class ZQUICQueueList : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICPlayList : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
