#pragma once
// The speaker's report that one particular service is now its selected one ("<service>CpSelected",
// one class per service): the service's sign-in state is recorded, its source becomes the
// speaker's selected service and the selection is announced, in one main-queue block.

#include "model/requests/ZQCPMBaseHandler.h"
#include "model/ZQRequestConstants.h"
#include "model/requests/cpm/ZQCPMCpList.h"

// The steps every member shares; a member names its service.
class ZQCPMCpSelectedHandler : public ZQCPMBaseHandler
{
public:
    virtual QString serviceIdentifier() const = 0;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    // The service is signed out and selected; "CPMCpSelectedNotification" carries the message
    // under "errmessage".
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

    // The shared positive step, for Pandora's member too.
    static void selectService(ZQBaseHandler &handler, const QString &identifier, const qm::XmlDocument &document,
                              const Speaker &speaker);
};

#define QM_CP_SELECTED(Class, identifier)                                        \
    class Class : public ZQCPMCpSelectedHandler                                  \
    {                                                                            \
    public:                                                                      \
        QString serviceIdentifier() const override { return QString(identifier); } \
    };
QM_CP_SELECTED(ZQCPMNapsterCpSelected, ZQSourceIDNapster)
QM_CP_SELECTED(ZQCPMQobuzCpSelected, ZQSourceIDQobuz)
QM_CP_SELECTED(ZQCPMTidalHiFiCpSelected, ZQSourceIDTidalHiFi)
QM_CP_SELECTED(ZQCPMMurfieCpSelected, ZQSourceIDMurfie)
QM_CP_SELECTED(ZQCPMAmazonCpSelected, ZQSourceIDAmazon)
QM_CP_SELECTED(ZQCPMDeezerCpSelected, ZQSourceIDDeezer)
QM_CP_SELECTED(ZQCPMWispMusicCpSelected, ZQSourceIDWispMusic)
QM_CP_SELECTED(ZQCPMBugsMusicCpSelected, ZQSourceIDBugsMusic)
QM_CP_SELECTED(ZQCPMRdioCpSelected, ZQSourceIDRdio)
QM_CP_SELECTED(ZQCPMJUKECpSelected, ZQSourceIDJuke)
QM_CP_SELECTED(ZQCPM7digitalCpSelected, ZQSourceID7digital)
QM_CP_SELECTED(ZQCPMMelOnCpSelected, ZQSourceIDMelon)
QM_CP_SELECTED(ZQCPMiHeartRadioCpSelected, ZQSourceIDiHeart)
QM_CP_SELECTED(ZQCPMSiriusXMCpSelected, ZQSourceIDSiriusXM)
#undef QM_CP_SELECTED

// Pandora's member answers a refusal as the service selection does for Pandora, but always: the
// refusal signs Pandora out and selects it, and "CPMCpSelectedErrorNotification" carries the
// message and code.
class ZQCPMPandoraCpSelected : public ZQCPMSelectCpService
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
