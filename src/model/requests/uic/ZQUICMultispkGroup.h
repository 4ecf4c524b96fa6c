#pragma once
// What a speaker answers or announces about speaker groups. Like every answer, each one's speaker
// fields and posts take effect in one main-queue block, in the order the speaker's answers
// arrived: the group registry, which observes the join, start and ungroup posts there, has acted
// before the next answer of that speaker takes effect. Within a "MultichGroup" block the join
// post comes after the multi-speaker fields and before the multichannel ones. None of them sends a
// command; "ng" answers are ignored except for "GroupName".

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
