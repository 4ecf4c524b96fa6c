/*
 * Runs ZQCache, its ZQUrlCache store and ZQImagePathTransformer against loopback sockets, so that
 * misses, hits, refusals and time-outs pass through Qt's real network classes. HttpServer answers
 * on the main thread's event loop, so a test that starts a fetch has to pump the main queue until
 * the completion has run or pendingFetchCount() is back to zero. Completions write into a Delivery
 * through recordInto(), and the server's request counter tells a cache hit from a second fetch.
 * Disk storage, where used, lies in a QTemporaryDir, so no answers carry over between tests.
 */
#include "model/cache/ZQCache.h"
#include "model/cache/ZQImagePathTransformer.h"

#include "support/MainQueuePump.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The tests compare the decoded size with QSize(4, 3), so new dimensions here need the same change
// there.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback HTTP server on the main thread's event loop: "/image.png" a picture, "/text" a
// plain text, anything else 404. Counts the requests it answers.
class HttpServer
{
public:
    HttpServer()
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; url() reads
        // the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A request may arrive in pieces, so each socket collects into its own buffer. The
                // readyRead lambda holds the shared pointer, which frees the buffer along with the
                // socket.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // The blank line ends the request header; until it is there, wait for the next
                    // readyRead.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The request line reads like "GET /text HTTP/1.1", so the second word is the
                    // path. A query stays part of it: "/image.png?x=1" matches neither known path
                    // and gets the 404.
                    const QByteArray path = buffer->split(' ').value(1);
                    ++requests;
                    QByteArray status = "200 OK", body;
                    if (path == "/image.png")
                        body = pngBytes();
                    else if (path == "/text")
                        body = "hello, not a picture";
                    else
                        status = "404 Not Found", body = "nope";
                    // The header says no-store, yet the tests expect ZQCache to keep the answer:
                    // its storing does not follow the HTTP cache headers.
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // off.
                    socket->disconnectFromHost();
                });
                // The socket is a child of the server and would otherwise stay until the server
                // goes. deleteLater is needed because the signal comes from the socket itself.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }
    bool listening() const { return m_server.isListening(); }

    // A plain int is enough, as the socket handlers and the test bodies use it on the same thread.
    int requests = 0;

private:
    QTcpServer m_server;
};

// The call count tells a completion that never ran from one that ran twice; the thread stays null
// until the first call.
struct Delivery
{
    int calls = 0;
    std::shared_ptr<ZQCacheImageItem> item;
    QThread *thread = nullptr;
};

// The completion keeps a reference, so the Delivery must outlive the request. The fields are
// written without a lock on whichever thread runs the completion.
ZQCache::Completion recordInto(Delivery &delivery)
{
    return [&delivery](const std::shared_ptr<ZQCacheImageItem> &item) {
        ++delivery.calls;
        delivery.item = item;
        delivery.thread = QThread::currentThread();
    };
}

// For tests in which no completion will run, so that the pending count is the one thing to wait
// on.
bool waitForFetches(const ZQCache &cache)
{
    return qm::test::pumpUntil([&cache] { return cache.pendingFetchCount() == 0; });
}

} // namespace

// One address is asked for three times: a miss, a hit, and a miss again after clearCache(). The
// server's counter goes 1, 1, 2.
TEST(ZQCache, SecondRequestIsServedFromTheCacheOnTheCallersThread)
{
    HttpServer server;
    ASSERT_TRUE(server.listening());
    // The memory capacity comes first, then the disk capacity, then the folder; zero leaves the
    // disk out.
    ZQCache cache(1024 * 1024, 0, QString());
    const QUrl url = server.url("/image.png");

    Delivery first;
    cache.requestImageResourceAtURL(url, recordInto(first));
    EXPECT_EQ(first.calls, 0); // a miss completes later, on the main queue
    ASSERT_TRUE(qm::test::pumpUntil([&] { return first.calls == 1; }));
    EXPECT_EQ(first.thread, QCoreApplication::instance()->thread());
    ASSERT_TRUE(first.item);
    EXPECT_EQ(first.item->type(), 0u);
    EXPECT_EQ(first.item->image().size(), QSize(4, 3));
    EXPECT_EQ(server.requests, 1);

    // From another thread: the hit completes there, before the call returns.
    // A plain thread: its join orders the delivery before the reads below for the thread
    // sanitizer too, which cannot see QThread::wait inside Qt.
    Delivery second;
    // Qt's object for a plain std::thread belongs to that thread, so after the join the pointer is
    // compared but not followed.
    QThread *caller = nullptr;
    std::thread thread([&] {
        caller = QThread::currentThread();
        cache.requestImageResourceAtURL(url, recordInto(second));
    });
    thread.join();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.thread, caller);
    ASSERT_TRUE(second.item);
    EXPECT_EQ(second.item->contents(), first.item->contents());
    // Gives a stray fetch the chance to reach the server before the counter is read.
    qm::test::pumpMainQueue();
    EXPECT_EQ(server.requests, 1); // no network traffic

    cache.clearCache();
    Delivery third;
    cache.requestImageResourceAtURL(url, recordInto(third));
    ASSERT_TRUE(qm::test::pumpUntil([&] { return third.calls == 1; }));
    EXPECT_EQ(server.requests, 2);
}

// An answer is delivered and stored whatever its status or content. What marks it as no picture is
// a null image() beside non-empty contents(), so callers have to test the image, not just the
// item.
TEST(ZQCache, ErrorStatusAndNonPictureAnswersAreStoredWithoutImage)
{
    HttpServer server;
    ZQCache cache(1024 * 1024, 0, QString());
    for (const char *path : {"/text", "/missing"}) {
        Delivery delivery;
        cache.requestImageResourceAtURL(server.url(path), recordInto(delivery));
        ASSERT_TRUE(qm::test::pumpUntil([&] { return delivery.calls == 1; })) << path;
        ASSERT_TRUE(delivery.item) << path;
        EXPECT_FALSE(delivery.item->contents().isEmpty()) << path;
        EXPECT_TRUE(delivery.item->image().isNull()) << path;
        EXPECT_TRUE(cache.internalCache()->cachedData(server.url(path))) << path;
    }

    // No completion: fetched and stored all the same.
    cache.requestImageResourceAtURL(server.url("/image.png"), nullptr);
    ASSERT_TRUE(waitForFetches(cache));
    EXPECT_TRUE(cache.internalCache()->cachedData(server.url("/image.png")));
    // One request each for /text, /missing and /image.png; the cachedData() lookups added none.
    EXPECT_EQ(server.requests, 3);
}

TEST(ZQCache, RefusedConnectionCallsNothingAndStoresNothing)
{
    // Listening and closing again yields a port number on which nobody answers, so the connection
    // is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/image.png").arg(closed.serverPort()));
    closed.close();

    ZQCache cache(1024 * 1024, 0, QString());
    Delivery delivery;
    cache.requestImageResourceAtURL(url, recordInto(delivery));
    ASSERT_TRUE(waitForFetches(cache));
    // Runs anything still queued, so that a late completion would be counted before the check for
    // zero.
    qm::test::pumpMainQueue();
    EXPECT_EQ(delivery.calls, 0);
    EXPECT_FALSE(cache.internalCache()->cachedData(url));
}

TEST(ZQCache, SilentServerTimesOut)
{
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/image.png").arg(silent.serverPort()));
    // The cache's network manager is looked up among the application's children. The list taken
    // beforehand keeps managers of other origin out of the final check.
    const auto managers = [] { return QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(); };
    const QList<QNetworkAccessManager *> before = managers();
    {
        ZQCache cache(1024 * 1024, 0, QString());
        cache.setTimeout(std::chrono::milliseconds(200));
        Delivery delivery;
        cache.requestImageResourceAtURL(url, recordInto(delivery));
        // Once the connection has arrived, the time-out strikes while waiting for the answer, not
        // while connecting.
        ASSERT_TRUE(qm::test::pumpUntil([&] { return silent.hasPendingConnections(); }));
        QTcpSocket *const client = silent.nextPendingConnection();
        ASSERT_TRUE(waitForFetches(cache));
        EXPECT_EQ(delivery.calls, 0);
        EXPECT_FALSE(cache.internalCache()->cachedData(url));
        // The time-out drops the connection. Waiting for that here, not at exit, lets Qt's
        // network thread finish the abort while everything it uses is still there.
        ASSERT_TRUE(qm::test::pumpUntil([&] {
            client->read(4096);
            return client->state() == QAbstractSocket::UnconnectedState;
        }));
        // Lets the timed-out reply go while the network thread still runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The cache's network manager goes with it, not with the application at exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // deleteLater() takes effect only when its DeferredDelete event is delivered, hence the
    // explicit send before this look.
    for (QNetworkAccessManager *manager : managers())
        EXPECT_TRUE(before.contains(manager));
}

// A refused address is settled within the call: nothing is pending afterwards, no completion runs,
// and a message with "refused" is on stderr.
TEST(ZQCache, OnlyHttpAndHttpsAreFetched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("secret.png"));
    // A real picture lies at the path, so the missing delivery is due to the scheme and not to a
    // missing file.
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes());
    file.close();

    ZQCache cache(1024 * 1024, 0, QString());
    // The last two entries cover a permitted scheme without a host and an empty address.
    for (const QUrl &url : {QUrl::fromLocalFile(picture), QUrl(QStringLiteral("ftp://127.0.0.1/secret.png")),
                            QUrl(QStringLiteral("qrc:/secret.png")), QUrl(QStringLiteral("http:///nohost")), QUrl()}) {
        Delivery delivery;
        testing::internal::CaptureStderr();
        cache.requestImageResourceAtURL(url, recordInto(delivery));
        // Also ends the capture, which must happen before the next round starts another.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cache.pendingFetchCount(), 0) << url.toString().toStdString();
        qm::test::pumpMainQueue();
        EXPECT_EQ(delivery.calls, 0) << url.toString().toStdString();
        EXPECT_NE(err.find("refused"), std::string::npos) << err;
    }
}

TEST(ZQCache, DiskCacheKeepsAnswersAcrossInstancesInsideItsFolder)
{
    HttpServer server;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("images"));
    // The dots in the query must not lead the stored file out of the folder. The server answers
    // this address with its 404 text, which is stored like any other answer.
    const QUrl url = server.url("/image.png?x=../../escape");
    {
        // With no memory capacity, a later hit can come only from the disk.
        ZQCache cache(0, 1024 * 1024, folder);
        EXPECT_EQ(cache.options().value(QStringLiteral("ZQCacheDiskCapacity")).toULongLong(), 1024u * 1024u);
        EXPECT_EQ(cache.options().value(QStringLiteral("ZQCacheMemoryCapacity")).toULongLong(), 0u);
        cache.requestImageResourceAtURL(url, nullptr);
        ASSERT_TRUE(waitForFetches(cache));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    // A file written one level too high would show up beside "images" here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"images"});

    ZQCache again(0, 1024 * 1024, folder);
    Delivery delivery;
    again.requestImageResourceAtURL(url, recordInto(delivery));
    // No pumping in between: a disk hit also completes before the call returns.
    EXPECT_EQ(delivery.calls, 1);
    EXPECT_EQ(server.requests, 1);

    again.clearCache();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(ZQUrlCache, EvictsPastItsCapacities)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Room for 150 bytes in memory and 250 on disk. With answers of 100 bytes, one fits in memory
    // and at most two on disk, since a third would make 300.
    ZQUrlCache cache(150, 250, dir.path());
    const QByteArray hundred(100, 'x');
    for (int i = 0; i < 5; ++i)
        cache.store(QUrl(QStringLiteral("http://127.0.0.1/%1").arg(i)), hundred);
    qint64 total = 0;
    for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::Files))
        total += info.size();
    EXPECT_LE(total, 250);
    EXPECT_TRUE(cache.cachedData(QUrl(QStringLiteral("http://127.0.0.1/4"))));

    ZQUrlCache memoryOnly(150, 0, QString());
    // Storing b would make 200 bytes against 150, so the older a has to go.
    memoryOnly.store(QUrl(QStringLiteral("http://127.0.0.1/a")), hundred);
    memoryOnly.store(QUrl(QStringLiteral("http://127.0.0.1/b")), hundred);
    EXPECT_FALSE(memoryOnly.cachedData(QUrl(QStringLiteral("http://127.0.0.1/a"))));
    EXPECT_TRUE(memoryOnly.cachedData(QUrl(QStringLiteral("http://127.0.0.1/b"))));
    // An answer larger than the whole capacity is not kept at all.
    memoryOnly.store(QUrl(QStringLiteral("http://127.0.0.1/big")), QByteArray(1000, 'y'));
    EXPECT_FALSE(memoryOnly.cachedData(QUrl(QStringLiteral("http://127.0.0.1/big"))));
}

// The transformer does not wait for the network: a miss starts the fetch and returns an invalid
// value, so the reader has to ask again once the picture is stored.
TEST(ZQImagePathTransformer, GivesOnlyAPictureTheCacheAlreadyHolds)
{
    HttpServer server;
    ASSERT_TRUE(server.listening());
    ZQCache cache(1024 * 1024, 0, QString());
    const ZQImagePathTransformer transformer(&cache);
    EXPECT_EQ(ZQImagePathTransformer::transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_FALSE(ZQImagePathTransformer::allowsReverseTransformation());

    for (const QVariant &none : {QVariant(), QVariant(QString()), QVariant(42)})
        EXPECT_FALSE(transformer.transformedValue(none).isValid()) << none.typeName();

    // The first read starts the fetch and gives nothing; once stored, the picture comes at once.
    const QString address = server.url("/image.png").toString();
    EXPECT_FALSE(transformer.transformedValue(address).isValid());
    ASSERT_TRUE(waitForFetches(cache));
    EXPECT_EQ(server.requests, 1);
    const QVariant picture = transformer.transformedValue(address);
    ASSERT_EQ(picture.typeId(), QMetaType::QImage);
    EXPECT_EQ(picture.value<QImage>().size(), QSize(4, 3));
    EXPECT_EQ(server.requests, 1);

    // A stored answer that is no picture gives nothing either.
    const QString text = server.url("/text").toString();
    // The result is dropped on purpose; this call only starts the fetch.
    transformer.transformedValue(text);
    ASSERT_TRUE(waitForFetches(cache));
    EXPECT_FALSE(transformer.transformedValue(text).isValid());
}
