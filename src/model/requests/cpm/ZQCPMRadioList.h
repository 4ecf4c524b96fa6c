#pragma once
// Service list pages ("RadioList"): the dispatcher selects the named service and hands the page
// to that service's handler, which stores it in the service's source and announces it (or the
// failure) with the service's own notification. Three shapes of handler:
// - standard (TuneIn and twelve more): the root text gives the root tab;
// - category (Pandora, Rhapsody): the category decides the tab, and a page of the search tab goes
//   to the service's search-result handler;
// - sub-menu (Amazon, Murfie): the page is matched to one of the service's sub-menus.

#include "model/requests/cpm/ZQCPMListDispatch.h"

struct ZQCPMListService;

class ZQCPMRadioList : public ZQCPMListHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
    // The service part of the handler class name: "Wisp Music" and "Tidal HiFi" lose their blank.
    static QString serviceClassName(const QString &cpname);
};

class ZQCPMStandardRadioList : public ZQCPMListHandler
{
public:
    explicit ZQCPMStandardRadioList(const ZQCPMListService &service) : m_service(service) {}
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

private:
    const ZQCPMListService &m_service; // a constant of the service, not state
};

#define QM_STANDARD_RADIO_LIST(Class)                                                                                  \
    class Class : public ZQCPMStandardRadioList                                                                        \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
    };
QM_STANDARD_RADIO_LIST(ZQCPMTuneInRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMiHeartRadioRadioList)
QM_STANDARD_RADIO_LIST(ZQCPM8tracksRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMJUKERadioList)
QM_STANDARD_RADIO_LIST(ZQCPMNapsterRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMSiriusXMRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMDeezerRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMTidalHiFiRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMRdioRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMMelOnRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMQobuzRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMWispMusicRadioList)
QM_STANDARD_RADIO_LIST(ZQCPM7digitalRadioList)
QM_STANDARD_RADIO_LIST(ZQCPMBugsMusicRadioList)
#undef QM_STANDARD_RADIO_LIST

class ZQCPMPandoraRadioList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMRhapsodyRadioList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMAmazonRadioList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMMurfieRadioList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
