#pragma once
// Service search pages ("QueryList"): the dispatcher hands each page to its service's handler,
// which stores it in the service's source with the query and announces it (or the failure). It
// selects no source. Standard handlers for twelve services; Pandora and Rhapsody read their
// category; Amazon and Murfie match the page to a sub-menu and keep their list on a failure.

#include "model/requests/cpm/ZQCPMListDispatch.h"

struct ZQCPMSearchService;

class ZQCPMQueryList : public ZQCPMListHandler
{
public:
    void parse(const qm::XmlDocument &document, const Speaker &speaker) override;
    // The service part of the handler class name: "Wisp Music" loses its blank.
    static QString serviceClassName(const QString &cpname);
};

class ZQCPMStandardQueryList : public ZQCPMListHandler
{
public:
    explicit ZQCPMStandardQueryList(const ZQCPMSearchService &service) : m_service(service) {}
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

private:
    const ZQCPMSearchService &m_service; // a constant of the service, not state
};

#define QM_STANDARD_QUERY_LIST(Class)                                                                                  \
    class Class : public ZQCPMStandardQueryList                                                                        \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
    };
QM_STANDARD_QUERY_LIST(ZQCPMTuneInQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMiHeartRadioQueryList)
QM_STANDARD_QUERY_LIST(ZQCPM8tracksQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMNapsterQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMMelOnQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMDeezerQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMRdioQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMQobuzQueryList)
QM_STANDARD_QUERY_LIST(ZQCPM7digitalQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMJUKEQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMWispMusicQueryList)
QM_STANDARD_QUERY_LIST(ZQCPMBugsMusicQueryList)
#undef QM_STANDARD_QUERY_LIST

class ZQCPMPandoraQueryList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMRhapsodyQueryList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMAmazonQueryList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQCPMMurfieQueryList : public ZQCPMListHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
