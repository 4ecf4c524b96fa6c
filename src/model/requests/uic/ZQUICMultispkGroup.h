#pragma once
// What a speaker answers or announces about speaker groups. The three answers that change the
// group registry ("MultispkGroup", "MultispkGroupStartEvent", "Ungroup") post on the receive thread
// itself, so the registry has acted before the next answer of that speaker is parsed; their
// speaker fields are written there too, before the post, so those observers see them. The others
// post on the main queue. None of them sends a command; "ng" answers are ignored except for
// "GroupName".

#include "model/requests/ZQUICBaseHandler.h"

class ZQUICMultispkGroup : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICMultichGroup : public ZQUICMultispkGroup
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICMultispkGroupStartEvent : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICUngroup : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICHtsMultispkGroup : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICHtsUngroup : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};

class ZQUICGroupName : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
};
