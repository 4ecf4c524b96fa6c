#pragma once
// Volume and mute answers of a speaker and of the home-theatre unit of its group. Every client
// connected to the speaker gets them, so each handler drops other clients' queries, and the volume
// handlers also the echo of this client's own level change: a slider being moved is not thrown
// back by a stale report.

#include "model/requests/ZQUICBaseHandler.h"

class ZQHTSSpeaker;

class ZQUICVolumeLevel : public ZQUICBaseHandler
{
public:
    // Reads the envelope itself: only an "ok" answer is filtered; an "ng" answer to "SetVolume"
    // is followed by a fresh "UICGetVolume".
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

protected:
    // The request names this handler filters: the query and the change.
    virtual QString getRequestName() const { return QStringLiteral("GetVolume"); }
    virtual QString setRequestName() const { return QStringLiteral("SetVolume"); }
    // Asks for the true level after a refused change.
    virtual void reReadVolume(const qm::XmlDocument &document, const Speaker &speaker);

    QString requestMethodName; // the request name of the answer being handled
};

class ZQUICHtsVolumeLevel : public ZQUICVolumeLevel
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

protected:
    QString getRequestName() const override { return QStringLiteral("GetHtsVolume"); }
    QString setRequestName() const override { return QStringLiteral("SetHtsVolume"); }
    void reReadVolume(const qm::XmlDocument &document, const Speaker &speaker) override;
};

class ZQUICMuteStatus : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICHtsMuteStatus : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// The home-theatre units of the answering speaker's group whose type is 5 and whose hardware
// address is `mac` exactly, in member order; empty when the speaker is in no group. Reads the
// groups: call it on the main thread (from an answer's block).
QList<std::shared_ptr<ZQHTSSpeaker>> htsUnitsWithMac(const ZQBaseHandler::Speaker &speaker, const QString &mac);
