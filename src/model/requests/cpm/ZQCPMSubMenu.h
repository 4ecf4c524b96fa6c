#pragma once
// A service's tabs ("SubMenu": its sub-menus and the selected one, filed in the service's source)
// and the global-search page's drill-down into a found artist or album ("Browse": the songs or
// albums found, posted as the notification's object).

#include "model/requests/ZQCPMBaseHandler.h"

class ZQCPMSubMenu : public ZQCPMBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

    // "CPM" + the service name as received + "SubMenu" (+ "Error") + "Notification".
    static QString notificationKeyForSourceName(const QString &sourceName, bool error);
};

class ZQCPMBrowse : public ZQCPMBaseHandler
{
public:
    // A long list: parsed off the receive thread.
    ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
    void positiveResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker) override;
    // A refused drill-down ends the search page's wait ("GlobalSearchResultDidFailed").
    void negativeResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
