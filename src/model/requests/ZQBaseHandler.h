#pragma once
// Base of every handler of a speaker's answers and events. The reply dispatch creates one handler
// per answer, by the class name "ZQ" + root element + method, and calls run() on the connection's
// receive thread. The base reads the envelope every answer shares, asks the request-identifier gate
// whether this client should handle the answer, and calls the result hooks in a fixed order:
//   1. "async_response" ok            -> positiveResponseWithMethodNameGlobalSearch
//      else method "UniversalSearchMusicList" with "response" ok / ng
//                                      -> positiveResponseDMSWithMethodName / negative...
//   2. "response" ok                   -> positiveResponseWithMethodName
//      else "response" ng              -> negativeResponseWithMethodName
//      else "async_response" ng        -> negativeResponseWithMethodNameGlobalSearch
//
// Threading: hooks parse on the receive thread. What they hand to applyOnMainQueue and
// postNotificationName during one run() goes to the main queue as one block, in call order, so the
// answers of one speaker keep their order and no observer sees half-applied state.

#include "platform/AnswerReader.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <QVariantMap>

#include <memory>
#include <vector>

class ZQSpeakerLink;

class ZQBaseHandler
{
public:
    using Speaker = std::shared_ptr<ZQSpeakerLink>;

    ZQBaseHandler() = default;
    virtual ~ZQBaseHandler();
    ZQBaseHandler(const ZQBaseHandler &) = delete;
    ZQBaseHandler &operator=(const ZQBaseHandler &) = delete;

    // parse() and then the main-queue block of what it applied and posted.
    void run(const qm::XmlDocument &document, const Speaker &speaker);

    // The entry point; see the order above. Handlers that dispatch a second time override it and
    // run() the handler they pick.
    virtual void parse(const qm::XmlDocument &document, const Speaker &speaker);

    virtual void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                const Speaker &speaker) {}
    virtual void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                const Speaker &speaker) {}
    virtual void positiveResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker) {}
    virtual void negativeResponseWithMethodNameGlobalSearch(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker) {}
    virtual void positiveResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker) {}
    virtual void negativeResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker) {}

    // The gate: true in the base. Handlers that filter override it and return
    // ZQBaseHandler::shouldHandleResponse(identifier, "<their request name>", speaker).
    virtual bool shouldHandleResponse(const QString &identifier, const Speaker &speaker);
    // False only when `identifier` is the request identifier of a request named `requestName`
    // that another client sent (its "deviceName" is not this client's name).
    bool shouldHandleResponse(const QString &identifier, const QString &requestName, const Speaker &speaker);
    // True with the JSON object when `identifier` is JSON holding "requestName" and "deviceName".
    static bool parseResponse(const QString &identifier, const Speaker &speaker, QVariantMap &out);

    // The method name itself; the family bases make "UIC"/"CPM" + method + "Notification".
    virtual QString notificationKeyFromMethodName(const QString &method) const;

    // Posts on the default notification center from the main queue, later; the caller does not
    // wait. Inside run() it joins the answer's one main-queue block.
    void postNotificationName(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo = {});
    void postNotificationName(const QString &name, const Speaker &speaker, QVariantMap userInfo = {});
    // Model writes that views read: run on the main queue in the same block as the posts.
    void applyOnMainQueue(qm::Block block);

private:
    void flush();

    bool m_running = false;
    std::vector<qm::Block> m_mainBlocks;
};

// The closed table of handler classes by name.
using ZQHandlerRegistry = qm::ClassRegistry<ZQBaseHandler>;
// The handlers of the application (registered by the command-handler code).
ZQHandlerRegistry &sharedHandlerRegistry();
