#pragma once
// A small HTTP client for the hub: one HttpRequester per request, an HttpPostListener that turns
// its outcome into callbacks, and the HttpCookieManager that holds the one cookie requests carry.
//
// Both request kinds run asynchronously on the event loop of the thread that calls run() (the
// main thread in the application), bounded by the network time-out: a hub that does not answer
// never blocks that thread. A started request ends in one success or one error (a POST whose
// header fields were refused reports that error first and is sent without them).
//
//   auto requester = HttpRequester::initWithHttpCookieManager(cookies, listener, url, false);
//   requester->setConnectionType(HttpRequester::kConnectionGet);
//   requester->run();

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QFile;
class QIODevice;

// The header fields of an answer, name to value.
using HttpHeaderFields = QVariantMap;

class HttpListener
{
public:
    virtual ~HttpListener() = default;
    // `body` is the answer held in memory; empty when it went to the file named by onOctetStreamPath.
    virtual void onSuccess(const HttpHeaderFields &headers, const QByteArray &body) = 0;
    virtual void onError(const QString &code, const QByteArray &message) = 0;
    virtual void onOctetStreamPath(const QString &path) = 0;
    virtual bool hasProgress() const { return false; }
    virtual void onProgress(qint64 bytes) {}
};

class HttpPostListener : public HttpListener
{
public:
    using Success = std::function<void(const HttpHeaderFields &headers, const QByteArray &body)>;
    using Error = std::function<void(const QString &code, const QString &message)>;
    using Progress = std::function<void(qint64 bytes)>;

    static std::shared_ptr<HttpPostListener> initWithTransactionListener(Success success, Error error,
                                                                         Progress progress = {});

    void onSuccess(const HttpHeaderFields &headers, const QByteArray &body) override;
    // The message bytes are decoded as UTF-8.
    void onError(const QString &code, const QByteArray &message) override;
    void onOctetStreamPath(const QString &path) override { m_octetStreamPath = path; }
    bool hasProgress() const override { return bool(m_progress); }
    void onProgress(qint64 bytes) override;

    QString octetStreamPath() const { return m_octetStreamPath; }

private:
    Success m_success;
    Error m_error;
    Progress m_progress;
    QString m_octetStreamPath;
};

// Requests of one owner only, from one thread: no lock.
class HttpCookieManager
{
public:
    // Sets "Cookie" to "name=value" when a cookie is held, replacing an earlier value.
    void applyCookie(QNetworkRequest &request) const;
    // Every cookie of the answer's header fields, in turn; the last one stays. Logged by name only.
    void storeCookie(const QNetworkReply &reply);
    QString getCookies() const;
    std::optional<QNetworkCookie> cookie() const { return m_cookie; }

private:
    std::optional<QNetworkCookie> m_cookie;
};

class HttpRequester : public std::enable_shared_from_this<HttpRequester>
{
public:
    static constexpr int32_t kConnectionPost = 1;
    static constexpr int32_t kConnectionGet = 2;

    static std::shared_ptr<HttpRequester> initWithHttpCookieManager(std::shared_ptr<HttpCookieManager> cookies,
                                                                    std::shared_ptr<HttpListener> listener,
                                                                    const QString &url, bool isLoadingScreen);
    ~HttpRequester();

    void setNetworkTimeout(qint64 seconds) { m_timeout = std::chrono::seconds(seconds); }
    void setNetworkTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds networkTimeout() const { return m_timeout; }
    void setHeader(const QVariantMap &header) { m_headerMap = header; }
    void setBody(const QByteArray &body) { m_bodyData = body; }
    void setContentType(const QString &type) { m_contentType = type; }
    void setConnectionType(int32_t type) { m_connectionType = type; }

    // Starts the request and returns; the listener hears of it later on this thread's loop.
    void run();
    // No callback comes for a cancelled request.
    void cancel();
    // Cancels for good (a later run() does nothing) and frees the network at once, stopping its
    // thread: for owners that go away, never from inside this requester's own callbacks.
    void shutDown();
    bool isValid() const { return m_isValid; }
    HttpHeaderFields responseHeader() const { return m_responseHeader; }

    // "<documents>/download/<new UUID>".
    static QString generateTempFile();
    // Closes `stream`; null is ignored.
    static void closeStream(QIODevice *stream);
    // Reports "E00001" with "0 error ()" to the listener and returns that message.
    QString findNetIoError();

    // Carried for the caller; the requester does not act on them.
    bool isPost() const { return m_isPost; }
    void setIsPost(bool value) { m_isPost = value; }
    bool isLoadingScreen() const { return m_isLoadingScreen; }

private:
    HttpRequester() = default;
    void finishGet();
    void headPost();
    void readPost();
    void finishPost();
    void report(const std::function<void(HttpListener &)> &call);
    void drop();

    std::shared_ptr<HttpCookieManager> m_cookieMgr;
    std::shared_ptr<HttpListener> m_listener;
    QString m_reqURL;
    int32_t m_connectionType = 0;
    QString m_contentType;
    QVariantMap m_headerMap;
    QByteArray m_bodyData;
    std::chrono::milliseconds m_timeout{30000};
    bool m_isValid = false;
    bool m_isLoadingScreen = false;
    bool m_isPost = false;
    bool m_shutDown = false;
    HttpHeaderFields m_responseHeader;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkReply *m_reply = nullptr; // owned by m_network
    std::unique_ptr<QFile> m_file;    // an octet-stream answer's file
    QByteArray m_memory;              // any other answer's body
    std::shared_ptr<HttpRequester> m_self; // keeps a running request alive
};
