#pragma once
// Answers that describe the speaker itself: its main information (group membership, party mode,
// audio sync mode, surround channel), the same for a home-theatre unit, its name, buyer and Wi-Fi
// regions, software versions and adapter output. Each parses on the receive thread and writes
// the speaker and posts in one main-queue block.
//
// The main information is what brings a speaker into the bar (the groups manager observes
// kUICMainInfoNotification). A refused main-information query is asked again after a delay, every
// time, for as long as the speaker is still listed and connected.

#include "model/requests/ZQUICBaseHandler.h"

#include <chrono>

class ZQUICMainInfo : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

    // "fr", "fl", "c", "rl", "rr" or "front", in any letter case.
    static bool isSurroundChannelType(const QString &channelType);

    // The wait before a refused query is asked again (2 s).
    static std::chrono::milliseconds retryDelay();
    static void setRetryDelay(std::chrono::milliseconds delay);
};

class ZQUICHtsMainInfo : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICSpkName : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// Stored whatever the result, without the request filter.
class ZQUICSpeakerBuyer : public ZQUICBaseHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
};

class ZQUICSpeakerWifiRegion : public ZQUICBaseHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
};

class ZQUICSoftwareVersion : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICSubSoftwareVersion : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICTethraOutput : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
