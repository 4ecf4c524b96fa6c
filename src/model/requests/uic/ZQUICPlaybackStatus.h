#pragma once
// Status, position and mode answers and the playback events of the speaker's own playback. Each
// adjusts the playing item (only while one plays) in its answer's main-queue block and posts;
// none replaces or clears the item.

#include "model/requests/ZQUICBaseHandler.h"

// The function's status while the speaker plays USB, or a media server on its network input.
class ZQUICPlayStatus : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// A refused playback command marks the playing item refused (6).
class ZQUICPlaybackStatus : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Taken only while the USB input reports itself connected.
class ZQUICUsbPlaybackStatus : public ZQUICPlaybackStatus
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICUsbTrickMode : public ZQUICPlaybackStatus
{
public:
    void positiveResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override {}
};

class ZQUICMusicPlayTime : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Repeat or shuffle mode: into the playing item and the record's own part, each when set.
class ZQUICRepeatMode : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICShuffleMode : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// The USB repeat mode goes to the playing item only.
class ZQUICUsbRepeatMode : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// The item stays, stopped at position 0.
class ZQUICEndPlaybackEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICStopPlaybackEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICLastMusicEvent : public ZQUICStopPlaybackEvent
{
};
