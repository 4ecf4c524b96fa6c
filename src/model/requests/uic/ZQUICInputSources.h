#pragma once
// The speaker's input and the AV devices on its HDMI chain: "CurrentFunc" replaces the speaker's
// input source (except while the speaker reports its network input's device mode, which it
// settles with an ACM-mode query), "AvSourceAll" replaces its AV devices, and the two AV events
// ask for the device list again. Writes, posts and follow-up commands run in the answer's
// main-queue block, in that order.

#include "model/requests/ZQUICBaseHandler.h"

inline constexpr QLatin1String kZQResponseCurrentFuncFunctionKey{"ZQResponseCurrentFuncFunctionKey"};
inline constexpr QLatin1String kZQResponseCurrentFuncSubmodeKey{"ZQResponseCurrentFuncSubmodeKey"};
inline constexpr QLatin1String kZQResponseCurrentFuncConnectionKey{"ZQResponseCurrentFuncConnectionKey"};
inline constexpr QLatin1String kZQResponseCurrentFuncDeviceNameKey{"ZQResponseCurrentFuncDeviceNameKey"};
inline constexpr QLatin1String kZQAVSourcesList{"ZQAVSourcesList"};

class ZQUICCurrentFunc : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICAvSourceAll : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // "tv" 1, "bdp" 2, "pvr" 3, "bdhts" 4 in any letter case; 0 for anything else.
    static uint64_t deviceTypeFromString(const QString &text);
};

class ZQUICAvSourceAddedEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICAvSourceDeletedEvent : public ZQUICAvSourceAddedEvent
{
};
