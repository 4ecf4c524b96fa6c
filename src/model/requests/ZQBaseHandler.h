#pragma once
// Base of every handler of a speaker's answers and events. The reply dispatch creates one handler
// per answer, by the class name "ZQ" + root element + method, and hands it to dispatch() on the
// connection's receive thread. The base reads the envelope every answer shares, asks the
// request-identifier gate whether this client should handle the answer, and calls the result
// hooks in a fixed order:
//   1. "async_response" ok            -> positiveResponseWithMethodNameGlobalSearch
//      else method "UniversalSearchMusicList" with "response" ok / ng
//                                      -> positiveResponseDMSWithMethodName / negative...
//   2. "response" ok                   -> positiveResponseWithMethodName
//      else "response" ng              -> negativeResponseWithMethodName
//      else "async_response" ng        -> negativeResponseWithMethodNameGlobalSearch
//
// Threads: the one rule every handler follows.
//   - The hooks only parse. They run on the receive thread, or, for a handler whose parseQueue()
//     is SpeakerStrand (long lists), on the speaker's own serial strand.
//   - Model state belongs to the main thread: the hooks never write it and never post
//     themselves. They hand each write to applyOnMainQueue() and each notification to
//     postNotificationName(), in the order they should happen.
//   - When the hooks are done, what they handed over runs on the main queue as one block, in call
//     order: after the blocks of every earlier answer of the same speaker and before those of any
//     later one, whichever road each answer took. An answer parsed on the strand holds back the
//     speaker's later answers until it is done.
//   - What an earlier answer wrote (the groups, a unit's record) is read inside the block, not
//     while parsing: only there is the earlier answer sure to have taken effect. A post that
//     depends on such a reading is made by the block itself (it runs on the main thread).
//   - Follow-up commands may be sent from the hooks (they only queue the command).
//
//   class ZQUICMuteStatus : public ZQUICBaseHandler
//   {
//       void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
//                                           const Speaker &speaker) override
//       {
//           const auto target = std::dynamic_pointer_cast<ZQSpeaker>(speaker);
//           const bool mute = document.root().firstChild(kResponseTagName).childText(kMuteTagName) != "off";
//           applyOnMainQueue([target, mute] { target->setIsMute(mute); });       // the write ...
//           postNotificationName(notificationKeyFromMethodName(method), speaker); // ... then the post
//       }
//   };
//
//   class ZQCPMTuneInRadioList : public ZQCPMBaseHandler   // a long list: parsed off the receive thread
//   {
//       ParseQueue parseQueue() const override { return ParseQueue::SpeakerStrand; }
//       void positiveResponseWithMethodName(...) override { /* parse; applyOnMainQueue; post */ }
//   };
//
// This departs from handlers that write the model on the receive thread without a lock, and from
// the group answers that reached the registry synchronously there: the registry now reacts on the
// main thread, before the next answer of that speaker takes effect.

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

    enum class ParseQueue {
        ReceiveThread, // the default: parsed where the answer arrived
        SpeakerStrand, // parsed on the speaker's serial strand, one answer after the other
    };

    ZQBaseHandler() = default;
    virtual ~ZQBaseHandler();
    ZQBaseHandler(const ZQBaseHandler &) = delete;
    ZQBaseHandler &operator=(const ZQBaseHandler &) = delete;

    // The one way to run a handler: the answer takes its place in the speaker's order now, is
    // parsed on the handler's parseQueue() and applied on the main queue in that order.
    static void dispatch(std::unique_ptr<ZQBaseHandler> handler, const qm::XmlDocument &document,
                         const Speaker &speaker);

    // Where parse() runs.
    virtual ParseQueue parseQueue() const { return ParseQueue::ReceiveThread; }

    // The parse step; see the order above. Handlers that dispatch a second time override it and
    // handOver() to the handler they pick.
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

    // Joins the answer's main-queue block: posted on the default notification center there, after
    // the writes handed over before it. The caller does not wait.
    void postNotificationName(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo = {});
    void postNotificationName(const QString &name, const Speaker &speaker, QVariantMap userInfo = {});
    // A model write: joins the answer's main-queue block.
    void applyOnMainQueue(qm::Block block);

protected:
    // A second dispatch: `next` handles this same answer, in this answer's place and block (on
    // its own parseQueue()). Call it last: nothing this handler hands over afterwards is ordered.
    void handOver(std::unique_ptr<ZQBaseHandler> next, const qm::XmlDocument &document, const Speaker &speaker);

private:
    struct Answer;
    static void start(std::shared_ptr<ZQBaseHandler> handler, std::shared_ptr<Answer> answer,
                      const qm::XmlDocument &document, const Speaker &speaker);
    void parseNow(const qm::XmlDocument &document, const Speaker &speaker);

    // The answer being handled: its place in the speaker's order and its blocks so far. Null
    // outside an answer, where hand-overs go to the main queue at once.
    std::shared_ptr<Answer> m_answer;
};

// The closed table of handler classes by name.
using ZQHandlerRegistry = qm::ClassRegistry<ZQBaseHandler>;
// The handlers of the application (registered by the command-handler code).
ZQHandlerRegistry &sharedHandlerRegistry();
