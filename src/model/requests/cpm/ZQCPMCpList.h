#pragma once
// The speaker's service catalogue: which services it offers and their sign-in state ("CpList",
// "CpInfo"), which one is selected ("SelectCpService", "RadioSelected"), and two service-wide
// announcements ("LocaleChange", "ShowPopup"). Sources and the selection change on the main queue,
// in the answer's one block, before its notification.

#include "model/requests/ZQCPMBaseHandler.h"

// Every answer, whatever its result or requester: the listed services become the speaker's
// sources (with TuneIn and Amazon), in the answer's order.
class ZQCPMCpList : public ZQCPMBaseHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
};

class ZQCPMCpInfo : public ZQCPMBaseHandler
{
public:
    // Another client's "GetCpInfo" is not this client's business.
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMSelectCpService : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // Signs Pandora out and selects it only when the refusal names Pandora or no service.
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

// TuneIn was selected: every answer, whatever its result or requester.
class ZQCPMRadioSelected : public ZQCPMBaseHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
};

class ZQCPMLocaleChange : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMShowPopup : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
