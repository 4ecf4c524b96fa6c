/*
 * Runs one GET or POST at a time on Qt's network classes and turns the outcome into listener
 * calls. run() starts the transfer and stores a reference to its own object, so the request
 * survives a caller that lets go of it. Signals of the reply then lead to finishGet(), or to
 * headPost(), readPost() and finishPost(). Both kinds end in report(), which tears the request
 * down before it calls the listener. Only a POST uses the cookie manager, the extra header fields
 * and the body.
 */
#include "model/hub/HttpRequester.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThread>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

// ---- HttpPostListener

std::shared_ptr<HttpPostListener> HttpPostListener::initWithTransactionListener(Success success, Error error,
                                                                                Progress progress)
{
    auto listener = std::make_shared<HttpPostListener>();
    listener->m_success = std::move(success);
    listener->m_error = std::move(error);
    listener->m_progress = std::move(progress);
    return listener;
}

void HttpPostListener::onSuccess(const HttpHeaderFields &headers, const QByteArray &body)
{
    // Callbacks are optional: calling an empty std::function would throw.
    if (m_success)
        m_success(headers, body);
}

void HttpPostListener::onError(const QString &code, const QByteArray &message)
{
    if (m_error)
        m_error(code, QString::fromUtf8(message));
}

void HttpPostListener::onProgress(qint64 bytes)
{
    if (m_progress)
        m_progress(bytes);
}

// ---- HttpCookieManager

void HttpCookieManager::applyCookie(QNetworkRequest &request) const
{
    if (!m_cookie)
        return;
    request.setRawHeader("Cookie", m_cookie->name() + '=' + m_cookie->value());
}

void HttpCookieManager::storeCookie(const QNetworkReply &reply)
{
    // An answer that sets no cookie gives an empty list, and the held cookie stays.
    const QList<QNetworkCookie> cookies = reply.header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    for (QNetworkCookie cookie : cookies) {
        // Fills in a missing domain and path from the address of the answer.
        cookie.normalize(reply.url());
        qm::log(QStringLiteral("Stored cookie %1").arg(QString::fromUtf8(cookie.name()))); // never its value
        m_cookie = cookie;
    }
}

QString HttpCookieManager::getCookies() const
{
    return m_cookie ? QString::fromUtf8(m_cookie->toRawForm()) : QString();
}

// ---- HttpRequester

namespace {

HttpHeaderFields headerFieldsOf(const QNetworkReply &reply)
{
    HttpHeaderFields fields;
    // The map's keys are case-sensitive, unlike HTTP field names, so a lookup must use the
    // spelling received.
    for (const auto &[name, value] : reply.rawHeaderPairs())
        fields.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return fields;
}

int statusOf(const QNetworkReply &reply)
{
    // Gives 0 when no HTTP answer arrived, which finishPost() uses to detect a failed transfer.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

std::shared_ptr<HttpRequester> HttpRequester::initWithHttpCookieManager(std::shared_ptr<HttpCookieManager> cookies,
                                                                        std::shared_ptr<HttpListener> listener,
                                                                        const QString &url, bool isLoadingScreen)
{
    // The constructor is private, so std::make_shared cannot reach it; shared_from_this() in run()
    // needs a shared owner.
    std::shared_ptr<HttpRequester> requester(new HttpRequester);
    requester->m_cookieMgr = std::move(cookies);
    requester->m_listener = std::move(listener);
    requester->m_reqURL = url;
    requester->m_isLoadingScreen = isLoadingScreen;
    return requester;
}

HttpRequester::~HttpRequester()
{
    // The handlers capture a bare this, so none may fire from here on. The reply itself is freed
    // along with m_network, its owner.
    if (m_reply)
        m_reply->disconnect();
    // The last reference may go inside one of the network's own signals: it goes later.
    if (m_network)
        m_network.release()->deleteLater();
}

QString HttpRequester::generateTempFile()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QStringLiteral("%1/download/%2").arg(documents, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void HttpRequester::closeStream(QIODevice *stream)
{
    if (stream)
        stream->close();
}

QString HttpRequester::findNetIoError()
{
    const QString message = QStringLiteral("%1 error (%2)").arg(0).arg(QString());
    if (m_listener)
        m_listener->onError(QStringLiteral("E00001"), message.toUtf8());
    return message;
}

void HttpRequester::run()
{
    if (m_shutDown)
        return;
    // Tolerant parsing escapes what a URL may not hold as it stands (a space becomes %20).
    const QUrl url(m_reqURL, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) {
        // Called from inside run(), before any request starts; one already under way is left
        // running.
        if (m_listener)
            m_listener->onError(QStringLiteral("E00001"), QByteArrayLiteral("invalid URL"));
        return;
    }
    // setConnectionType() has to come first: with the initial 0 nothing is sent and the listener
    // hears nothing.
    if (m_connectionType != kConnectionPost && m_connectionType != kConnectionGet)
        return;
    m_isValid = true;
    QNetworkRequest request(url);
    // Limits the time without any transferred bytes, not the whole duration: a slow answer that
    // keeps arriving may take longer than the default 30000 ms.
    request.setTransferTimeout(int(m_timeout.count()));
    // The hub's own answer is wanted, a redirect included.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_reply) {
        // A second run() replaces the request under way without a callback for it. Disconnecting
        // comes first because abort() emits finished, which would report the old request as ended.
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Created here rather than in the factory, because it belongs to the thread that creates it
    // and works on that thread's event loop. Later runs use it again.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // A deliberate cycle, broken by drop().
    m_self = shared_from_this();

    if (m_connectionType == kConnectionGet) {
        m_reply = m_network->get(request);
        QObject::connect(m_reply, &QNetworkReply::finished, [this] { finishGet(); });
        return;
    }

    if (!m_contentType.isEmpty())
        request.setRawHeader("Content-Type", m_contentType.toUtf8());
    bool headersSet = true;
    for (auto it = m_headerMap.cbegin(); it != m_headerMap.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toString().toUtf8();
        // A line break would start a header of the caller's choosing: refused.
        if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains(':') || value.contains('\r')
            || value.contains('\n')) {
            // Only noted here, so that several refused fields lead to one error and the others are
            // still set.
            headersSet = false;
            continue;
        }
        request.setRawHeader(name, value);
    }
    if (!headersSet && m_listener)
        m_listener->onError(QStringLiteral("E00001"), QByteArrayLiteral("Set HttpHeader Error"));
    // After the caller's fields, so a held cookie replaces a "Cookie" entry from m_headerMap.
    if (m_cookieMgr)
        m_cookieMgr->applyCookie(request);
    // headPost() takes a file or buffered bytes as a sign that the body has begun, so leftovers of
    // an earlier run must go.
    m_memory.clear();
    m_file.reset();
    m_reply = m_network->post(request, m_bodyData);
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, [this] { headPost(); });
    QObject::connect(m_reply, &QNetworkReply::readyRead, [this] { readPost(); });
    QObject::connect(m_reply, &QNetworkReply::finished, [this] { finishPost(); });
}

void HttpRequester::cancel()
{
    m_isValid = false;
    drop();
}

void HttpRequester::shutDown()
{
    // cancel() gives up m_self, which may be the last reference, and members are still used after
    // it.
    const auto keep = shared_from_this();
    m_shutDown = true;
    cancel();
    if (m_network && m_network->thread() != QThread::currentThread())
        m_network.release()->deleteLater(); // only its own thread may delete it
    // Deletes the network at once on its own thread; after the release above it does nothing.
    m_network.reset();
}

void HttpRequester::drop()
{
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Closing flushes the download, so the file is finished before report() calls the listener.
    closeStream(m_file.get());
    // Last: may free this object.
    const auto self = std::move(m_self);
}

void HttpRequester::report(const std::function<void(HttpListener &)> &call)
{
    const auto keep = shared_from_this();
    const auto listener = m_listener;
    const bool valid = m_isValid;
    // Comes before the listener's call so that the callback can start a new run(): dropping
    // afterwards would abort that new request. What is needed later was copied above.
    drop();
    if (valid && listener)
        call(*listener);
}

void HttpRequester::finishGet()
{
    const int status = statusOf(*m_reply);
    // Headers, body and message are taken out before report(), whose drop() sets m_reply to null.
    const HttpHeaderFields headers = headerFieldsOf(*m_reply);
    // Any other status is an error with the number as its code: a redirect arrives as "302".
    // Without an HTTP answer the code is "0" and, as there is no reason phrase, Qt's error text is
    // the message.
    if (status == 200) {
        const QByteArray body = m_reply->readAll();
        report([&](HttpListener &listener) { listener.onSuccess(headers, body); });
        return;
    }
    QString message = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (message.isEmpty())
        message = m_reply->errorString();
    report([&](HttpListener &listener) { listener.onError(QString::number(status), message.toUtf8()); });
}

void HttpRequester::headPost()
{
    if (m_cookieMgr)
        m_cookieMgr->storeCookie(*m_reply);
    m_responseHeader = headerFieldsOf(*m_reply);
    // The signal may come more than once. Cookies and header fields are refreshed each time, but
    // where the body goes is not changed once that is settled.
    if (m_file || !m_memory.isEmpty())
        return;
    // An exact match: with a parameter after the type, the body goes to memory.
    if (m_reply->rawHeader("Content-Type") == "application/octet-stream") {
        const QString path = generateTempFile();
        if (m_listener)
            m_listener->onOctetStreamPath(path);
        // A new file; without its folder it cannot be opened and the body is lost.
        m_file = std::make_unique<QFile>(path);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            qm::log(QStringLiteral("Download file cannot be opened: %1").arg(path));
    }
}

void HttpRequester::readPost()
{
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_file) {
        if (!m_file->isOpen() || m_file->write(chunk) != chunk.size())
            return; // no space: the chunk is dropped
    } else {
        m_memory.append(chunk);
    }
    // Passes the size of this chunk, not a running total: chunks of 1000 and 500 bytes give 1000,
    // then 500.
    if (m_listener && m_listener->hasProgress())
        m_listener->onProgress(chunk.size());
}

void HttpRequester::finishPost()
{
    // Fetches bytes still waiting in the reply before report() lets go of it.
    readPost();
    // A transfer that failed below HTTP; any answer with a status is an answer.
    if (m_reply->error() != QNetworkReply::NoError && statusOf(*m_reply) == 0) {
        report([](HttpListener &listener) {
            listener.onError(QStringLiteral("E00002"), QByteArrayLiteral("Invalid request type"));
        });
        return;
    }
    // An HTTP error status gets here too: a 404 sets an error on the reply, but its status is not
    // 0, so the listener gets onSuccess, unlike with a GET. Both values are copies, as a run()
    // from the callback clears m_memory.
    const HttpHeaderFields headers = m_responseHeader;
    const QByteArray body = m_memory;
    report([&](HttpListener &listener) { listener.onSuccess(headers, body); });
}
