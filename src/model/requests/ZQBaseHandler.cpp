#include "model/requests/ZQBaseHandler.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQHandlerTable.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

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

void ZQBaseHandler::run(const qm::XmlDocument &document, const Speaker &speaker)
{
    m_running = true;
    parse(document, speaker);
    m_running = false;
    flush();
}

void ZQBaseHandler::flush()
{
    if (m_mainBlocks.empty())
        return;
    auto blocks = std::make_shared<std::vector<qm::Block>>(std::move(m_mainBlocks));
    m_mainBlocks.clear();
    qm::mainQueue().async([blocks] {
        for (const qm::Block &block : *blocks)
            block();
    });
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

    bool handle = true;
    try {
        handle = shouldHandleResponse(identifier, speaker);
    } catch (const std::exception &e) {
        qm::log(QString::fromUtf8(e.what()));
    }
    if (!handle)
        return;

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
    if (!parseResponse(identifier, speaker, parsed))
        return true;
    const QString clientName = speaker ? speaker->clientSocketMobileName() : QString();
    return !(parsed.value(kZQRequestNameKey).toString() == requestName
             && parsed.value(kZQDeviceNameKey).toString() != clientName);
}

QString ZQBaseHandler::notificationKeyFromMethodName(const QString &method) const
{
    return method;
}

void ZQBaseHandler::postNotificationName(const QString &name, std::shared_ptr<void> object, QVariantMap userInfo)
{
    if (!m_running) {
        qm::NotificationCenter::defaultCenter().postOnMainQueue(name, std::move(object), std::move(userInfo));
        return;
    }
    m_mainBlocks.push_back([name, object = std::move(object), userInfo = std::move(userInfo)] {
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
    if (!m_running) {
        qm::mainQueue().async(std::move(block));
        return;
    }
    m_mainBlocks.push_back(std::move(block));
}
