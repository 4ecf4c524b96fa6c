/*
 * Takes an answer from its arrival to its effects on the main queue. dispatch() wraps the answer
 * in a shared Answer, which reserves a place on the speaker's strand, and start() parses it at
 * once or queues it there. The parse reads the envelope, asks the gate and calls the hooks, whose
 * writes and notifications collect in the Answer. When the last handler holding the Answer lets
 * go, its destructor hands the blocks over, so the lifetime of that object decides when the place
 * completes.
 */
#include "model/requests/ZQBaseHandler.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQAnswerStrand.h"
#include "model/requests/ZQHandlerTable.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <mutex>

ZQBaseHandler::~ZQBaseHandler() = default;

ZQHandlerRegistry &sharedHandlerRegistry()
{
    static ZQHandlerRegistry *registry = [] {
        auto *table = new ZQHandlerRegistry; // lives as long as the process: receive threads use it
        registerApplicationHandlers(*table);
        return table;
    }();
    return *registry;
}

// One answer's place in its speaker's order and the blocks its handlers hand over. The last
// handler holding it completes the place, also when its parse threw or its strand job was dropped.
struct ZQBaseHandler::Answer
{
    explicit Answer(std::shared_ptr<ZQAnswerStrand> s) : strand(std::move(s)), place(strand ? strand->reserve() : 0) {}
    ~Answer()
    {
        // The place is completed even with no blocks, because an uncompleted place would hold back
        // every later answer of the speaker. Without a strand there is no place to keep, and the
        // blocks are posted directly as one block.
        if (strand) {
            strand->complete(place, std::move(blocks));
        } else if (!blocks.empty()) {
            qm::mainQueue().async([blocks = std::move(blocks)] {
                for (const qm::Block &block : blocks)
                    block();
            });
        }
    }
    void add(qm::Block block)
    {
        std::lock_guard guard(lock);
        blocks.push_back(std::move(block));
    }

    // Must stay declared before place: members are initialised in declaration order, and place
    // calls reserve() through strand.
    const std::shared_ptr<ZQAnswerStrand> strand;
    const ZQAnswerStrand::Place place;
    std::mutex lock; // a hand-over to the strand may overlap the handing handler's last calls
    std::vector<qm::Block> blocks;
};

void ZQBaseHandler::dispatch(std::unique_ptr<ZQBaseHandler> handler, const qm::XmlDocument &document,
                             const Speaker &speaker)
{
    if (!handler)
        return;
    auto answer = std::make_shared<Answer>(speaker ? speaker->answerStrand() : nullptr);
    start(std::shared_ptr<ZQBaseHandler>(std::move(handler)), std::move(answer), document, speaker);
}

void ZQBaseHandler::handOver(std::unique_ptr<ZQBaseHandler> next, const qm::XmlDocument &document,
                             const Speaker &speaker)
{
    if (!next)
        return;
    // Sharing the current Answer keeps its place open until both handlers have let go. A handler
    // that is not handling an answer has none to share, so a new place is reserved.
    auto answer = m_answer ? m_answer : std::make_shared<Answer>(speaker ? speaker->answerStrand() : nullptr);
    start(std::shared_ptr<ZQBaseHandler>(std::move(next)), std::move(answer), document, speaker);
}

void ZQBaseHandler::start(std::shared_ptr<ZQBaseHandler> handler, std::shared_ptr<Answer> answer,
                          const qm::XmlDocument &document, const Speaker &speaker)
{
    handler->m_answer = std::move(answer);
    const auto &strand = handler->m_answer->strand;
    // A handler handed over by one already running on the strand is parsed inline instead of
    // queuing behind other jobs. Without a strand, the parse also runs on the calling thread,
    // whatever parseQueue() says.
    if (handler->parseQueue() == ParseQueue::SpeakerStrand && strand && !strand->queue().isCurrent()) {
        strand->queue().async([handler, document, speaker] { handler->parseNow(document, speaker); });
        return;
    }
    handler->parseNow(document, speaker);
}

void ZQBaseHandler::parseNow(const qm::XmlDocument &document, const Speaker &speaker)
{
    try {
        parse(document, speaker);
    } catch (const std::exception &e) {
        // What was handed over before still takes effect; the speaker's later answers go on.
        qm::log(QStringLiteral("Answer handler failed: %1").arg(QString::fromUtf8(e.what())));
    }
    // Lets go of the Answer; unless another handler took it over, this completes the place. Calls
    // to applyOnMainQueue() after this point go straight to the main queue, outside the answer's
    // order.
    m_answer.reset();
}

void ZQBaseHandler::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const qm::XmlElement root = document.root();
    if (root.isNull())
        return;
    const QString method = root.childText(kMethodTagName);
    const QString result = root.firstChild(kResponseTagName).attribute(kResponseTagResultAttributeName);
    const QString asyncResult = root.firstChild(kAsyncResponseTagName).attribute(kResponseTagResultAttributeName);
    const QString identifier = root.childText(kUserIdentifierTagName);

    // Stays true when the gate throws, so a failing check lets the answer through.
    bool handle = true;
    try {
        handle = shouldHandleResponse(identifier, speaker);
    } catch (const std::exception &e) {
        qm::log(QString::fromUtf8(e.what()));
    }
    if (!handle)
        return;

    // This chain and the one below are independent, so one answer can reach two hooks: a
    // UniversalSearchMusicList with response ok calls the DMS hook first, then the plain positive
    // one.
    if (asyncResult == kOkStatusName) {
        positiveResponseWithMethodNameGlobalSearch(method, document, speaker);
    } else if (method == QLatin1String("UniversalSearchMusicList")) {
        if (result == kOkStatusName)
            positiveResponseDMSWithMethodName(method, document, speaker);
        else if (result == kNgStatusName)
            negativeResponseDMSWithMethodName(method, document, speaker);
    }

    if (result == kOkStatusName)
        positiveResponseWithMethodName(method, document, speaker);
    else if (result == kNgStatusName)
        negativeResponseWithMethodName(method, document, speaker);
    else if (asyncResult == kNgStatusName)
        negativeResponseWithMethodNameGlobalSearch(method, document, speaker);
}

bool ZQBaseHandler::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return true;
}

bool ZQBaseHandler::parseResponse(const QString &identifier, const Speaker &speaker, QVariantMap &out)
{
    // Cleared first, so a false return leaves no stale entries in the caller's map.
    out.clear();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(identifier.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return false;
    const QJsonObject object = json.object();
    if (!object.contains(kZQRequestNameKey) || !object.contains(kZQDeviceNameKey))
        return false;
    out = object.toVariantMap();
    return true;
}

bool ZQBaseHandler::shouldHandleResponse(const QString &identifier, const QString &requestName,
                                                   const Speaker &speaker)
{
    if (identifier.isEmpty()) {
        // Events carry no identifier: nobody can tell whose they are, so they are handled.
        qm::log(QStringLiteral("Answer without a request identifier, handled: %1").arg(requestName));
        return true;
    }
    QVariantMap parsed;
    // An identifier that is not the expected JSON cannot be tied to another client, so the answer
    // is handled.
    if (!parseResponse(identifier, speaker, parsed))
        return true;
    const QString clientName = speaker ? speaker->clientSocketMobileName() : QString();
    // Both conditions must hold to refuse. With requestName "A" and client name "phone", an
    // identifier naming "A" and "tablet" gives false, while "A" and "phone", or "B" and "tablet",
    // give true.
    return !(parsed.value(kZQRequestNameKey).toString() == requestName
             && parsed.value(kZQDeviceNameKey).toString() != clientName);
}

QString ZQBaseHandler::notificationKeyFromMethodName(const QString &method) const
{
    return method;
}

void ZQBaseHandler::postNotificationName(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo)
{
    // Goes the same way as the model writes, so observers run after the writes handed over
    // earlier. The values are captured because the block outlives this call.
    applyOnMainQueue([name, object = std::move(object), userInfo = std::move(userInfo)] {
        qm::NotificationCenter::defaultCenter().post(name, object, userInfo);
    });
}

void ZQBaseHandler::postNotificationName(const QString &name, const Speaker &speaker, QVariantMap userInfo)
{
    postNotificationName(name, speakerObject(speaker), std::move(userInfo));
}

void ZQBaseHandler::applyOnMainQueue(qm::Block block)
{
    if (!block)
        return;
    if (m_answer)
        m_answer->add(std::move(block));
    else
        qm::mainQueue().async(std::move(block));
}
