#pragma once
// One outgoing command built from a template (in-order style) and sent with a request identifier:
// compact JSON naming the request type and name, this client and the moment, which the speaker
// echoes in "user_identifier" so that handlers tell answers to this client's requests from others'.

#include "model/ZQNotificationCenter.h"
#include "model/ZQTemplateManager.h"

#include <QVariantMap>

#include <memory>
#include <mutex>

class ZQSpeakerLink;

// The error record offered to command completions.
class ZQSpeakerActionError
{
public:
    QString actionHandlerName() const { return m_handlerName; }
    void setActionHandlerName(const QString &name) { m_handlerName = name; }
    QString actionErrorDescription() const { return m_description; }
    void setActionErrorDescription(const QString &description) { m_description = description; }
    qint64 actionErrorCode() const { return m_code; }
    void setActionErrorCode(qint64 code) { m_code = code; }

private:
    QString m_handlerName;
    QString m_description;
    qint64 m_code = 0;
};

class ZQSpeakerAction : public std::enable_shared_from_this<ZQSpeakerAction>
{
public:
    using Completion = ZQNotificationCenter::Completion;

    // Seconds between 1970-01-01 and 2001-01-01 00:00 GMT, the epoch of request time stamps.
    static constexpr double kReferenceDateOffset = 978307200.0;

    // A new action, or null for a template name shorter than the three-letter family. Throws
    // ZQTemplateError for a template without a resource.
    static std::shared_ptr<ZQSpeakerAction> createActionWithTemplate(const QString &templateName,
                                                                     const TemplateValues &values = {});
    static void startActionWithTemplate(const QString &templateName, const std::shared_ptr<ZQSpeakerLink> &speaker);
    static void startActionWithTemplate(const QString &templateName, const TemplateValues &values,
                                        const std::shared_ptr<ZQSpeakerLink> &speaker);
    static void startActionWithTemplate(const QString &templateName, const TemplateValues &values,
                                        const std::shared_ptr<ZQSpeakerLink> &speaker, Completion completion);
    static void startActionToSelectedSpeakerWithTemplate(const QString &templateName);
    static void startActionToSelectedSpeakerWithTemplate(const QString &templateName, const TemplateValues &values,
                                                         Completion completion = {});
    // Location 0, length 3: the family part of a template name.
    static constexpr int kCommandRangeLocation = 0;
    static constexpr int kCommandRangeLength = 3;

    void startRequestToSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker);
    void startRequestToSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker, Completion completion);

    QString requestIDStringWithSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker);
    QVariantMap requestIDDictionary();
    // Seconds since 2001-01-01 GMT, taken at first use and then kept.
    double timeStamp();

    QString request() const { return m_request; }
    void setRequest(const QString &request) { m_request = request; }
    QString requestType() const { return m_requestType; }
    void setRequestType(const QString &type) { m_requestType = type; }
    QString requestName() const { return m_requestName; }
    void setRequestName(const QString &name) { m_requestName = name; }

private:
    QString m_request;
    QString m_requestType;
    QString m_requestName;
    std::mutex m_lock; // guards the two values fixed at first use
    double m_timeStamp = 0;
    QVariantMap m_requestIDDictionary;
};
