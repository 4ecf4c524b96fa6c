#pragma once
// Outcomes of signing a speaker in to or out of a service and of registering it ("SignInStatus",
// "SignOutStatus", "RegisterStatus", "DeviceInfo"). Each records the sign-in state (and user name)
// of one service source and posts, in one main-queue block. Nothing of these answers is logged but
// the two fixed sign-out lines; a registration address is passed on as text, never opened here.

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMSignInStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMSignOutStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMRegisterStatus : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Another client's refused registration is not reported here.
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMDeviceInfo : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
