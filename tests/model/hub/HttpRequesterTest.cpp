// The hub's HTTP client against a fake hub on loopback: GET outcomes by status, time-out and
// refusal, POST bodies in memory or in a download file, the one cookie, escaped addresses.

#include "fakes/FakeHub.h"
#include "model/hub/HttpRequester.h"
#include "support/MainQueuePump.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::test::FakeHub;

namespace {

// Collects what the listener's callbacks report for one request. Callbacks write to it by
// reference, so it has to outlive the request.
struct Outcome
{
    int successes = 0;
    QList<QPair<QString, QString>> errors;
    QByteArray body;
    HttpHeaderFields headers;
    QString pathSeenBeforeBytes;
    qint64 progress = 0;
    // True on the first success or error. A request that reports an error and still gets an answer
    // is done too early by this measure, so the POST test waits for the success itself.
    bool done() const { return successes + errors.size() > 0; }
};

class HttpClient : public ::testing::Test
{
protected:
    // The progress callback reads the listener through the fixture, because the listener does not
    // exist yet when its callbacks are made. Capturing the shared pointer in its own callback
    // would also keep it alive forever. Only the latest listener is remembered, so requests that
    // need the path run one at a time.
    std::shared_ptr<HttpPostListener> listenerFor(Outcome &outcome)
    {
        auto listener = HttpPostListener::initWithTransactionListener(
            [&outcome](const HttpHeaderFields &headers, const QByteArray &body) {
                ++outcome.successes;
                outcome.headers = headers;
                outcome.body = body;
            },
            [&outcome](const QString &code, const QString &message) { outcome.errors.append({code, message}); },
            [&outcome, this](qint64 bytes) {
                // Progress is still zero only at the first report, so this keeps the path as it
                // was before any bytes were counted.
                if (outcome.progress == 0 && lastListener)
                    outcome.pathSeenBeforeBytes = lastListener->octetStreamPath();
                outcome.progress += bytes;
            });
        lastListener = listener;
        return listener;
    }
    // Requests of one test share the cookie manager, which is how a cookie from one answer reaches
    // the next request.
    std::shared_ptr<HttpRequester> request(Outcome &outcome, const QString &url, int32_t type)
    {
        auto requester = HttpRequester::initWithHttpCookieManager(cookies, listenerFor(outcome), url, false);
        requester->setConnectionType(type);
        return requester;
    }
    QString urlOf(const FakeHub &hub, const QString &path = QStringLiteral("/login.html")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(hub.port()).arg(path);
    }
    // A failed assertion returns from this helper only; the test goes on, so callers check the
    // outcome themselves.
    void wait(const Outcome &outcome) { ASSERT_TRUE(qm::test::pumpUntil([&] { return outcome.done(); })); }

    std::shared_ptr<HttpCookieManager> cookies = std::make_shared<HttpCookieManager>();
    std::shared_ptr<HttpPostListener> lastListener;
    FakeHub hub;
};

} // namespace

TEST_F(HttpClient, GetOutcomesByStatus)
{
    ASSERT_TRUE(hub.start());
    struct Case
    {
        // Only 200 is a success among these. The 302 is reported as an error with its own code and
        // its Location is not followed.
        int status;
        bool success;
    } cases[] = {{200, true}, {302, false}, {404, false}, {500, false}};
    for (const Case &c : cases) {
        hub.setAnswer(c.status, "<html>page</html>", {"Location: /elsewhere", "X-Hub: 1"});
        Outcome outcome;
        auto requester = request(outcome, urlOf(hub), HttpRequester::kConnectionGet);
        requester->run();
        wait(outcome);
        // The condition is never met, so this pumps for the full 20 ms and lets a second, unwanted
        // callback arrive before the counts are checked.
        qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(20)); // nothing more comes
        EXPECT_EQ(outcome.successes, c.success ? 1 : 0) << c.status;
        if (c.success) {
            EXPECT_EQ(outcome.body, QByteArray("<html>page</html>"));
            EXPECT_EQ(outcome.headers.value("X-Hub").toString(), QStringLiteral("1"));
        } else {
            ASSERT_EQ(outcome.errors.size(), 1) << c.status;
            EXPECT_EQ(outcome.errors[0].first, QString::number(c.status));
        }
    }
    // A GET carries no cookie and no header of the caller.
    EXPECT_FALSE(hub.requests().last().contains("Cookie"));
    EXPECT_TRUE(hub.requests().last().startsWith("GET /login.html "));
}

TEST_F(HttpClient, AnUnreachableOrSilentHubEndsWithCodeZeroWithinItsTimeout)
{
    uint16_t closed = 0;
    {
        // Listening without a port makes the system choose a free one. The server closes at the
        // end of the block, leaving a port number where connections are refused.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closed = gone.serverPort();
    }
    Outcome refused;
    // The requester is a temporary, gone after this statement, and the outcome is still expected:
    // a running request may not depend on its caller holding it.
    request(refused, QStringLiteral("http://127.0.0.1:%1/login.html").arg(closed), HttpRequester::kConnectionGet)->run();
    wait(refused);
    ASSERT_EQ(refused.errors.size(), 1);
    EXPECT_EQ(refused.errors[0].first, QStringLiteral("0"));

    ASSERT_TRUE(hub.start());
    hub.setSilent(true);
    Outcome silent;
    auto requester = request(silent, urlOf(hub), HttpRequester::kConnectionGet);
    // Far shorter than the three seconds the pump allows, so the request's own time-out has to end
    // it. Without an HTTP status the code is "0", as for a refused connection.
    requester->setNetworkTimeout(std::chrono::milliseconds(150));
    requester->run();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return silent.done(); }, std::chrono::seconds(3)));
    ASSERT_EQ(silent.errors.size(), 1);
    EXPECT_EQ(silent.errors[0].first, QStringLiteral("0"));
    EXPECT_EQ(silent.successes, 0);
}

TEST_F(HttpClient, BadAddressesAndUnknownKinds)
{
    Outcome invalid;
    request(invalid, QStringLiteral("http://"), HttpRequester::kConnectionGet)->run();
    // Checked without pumping: an address with no host is reported during run(), before anything
    // is sent.
    ASSERT_EQ(invalid.errors.size(), 1);
    EXPECT_EQ(invalid.errors[0], (QPair<QString, QString>{"E00001", "invalid URL"}));

    ASSERT_TRUE(hub.start());
    hub.setAnswer(200, "ok");
    Outcome escaped;
    request(escaped, urlOf(hub, "/a page.html"), HttpRequester::kConnectionGet)->run();
    wait(escaped);
    EXPECT_TRUE(hub.requests().last().startsWith("GET /a%20page.html ")) << hub.requests().last().toStdString();

    Outcome netIo;
    // Called without run(): it returns the text and also hands the same text to the listener as an
    // error.
    EXPECT_EQ(request(netIo, urlOf(hub), HttpRequester::kConnectionGet)->findNetIoError(), QStringLiteral("0 error ()"));
    EXPECT_EQ(netIo.errors, (QList<QPair<QString, QString>>{{"E00001", "0 error ()"}}));

    Outcome other;
    // 3 is neither GET nor POST here, so run() does nothing and reports nothing. The hub's one
    // request is the escaped GET above.
    auto requester = request(other, urlOf(hub), 3);
    requester->run();
    qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(other.done());
    EXPECT_EQ(hub.requests().size(), 1);
}

TEST_F(HttpClient, PostSendsHeadersBodyAndTheLastCookie)
{
    ASSERT_TRUE(hub.start());
    // Two cookies in one answer, but the manager holds one: the later replaces the earlier, so the
    // next POST sends only second=2.
    hub.setAnswer(200, "answer", {"Set-Cookie: first=1", "Set-Cookie: second=2"});
    Outcome first;
    auto post = request(first, urlOf(hub, "/api"), HttpRequester::kConnectionPost);
    post->setContentType("application/json");
    // The second value carries a line break that would start a header of its own. It is refused
    // with an error, while X-One is still sent.
    post->setHeader({{"X-One", "1"}, {"X-Evil", "a\r\nInjected: yes"}});
    post->setBody("{\"k\":1}");
    post->run();
    // Waits for the success and not for done(), which the header error already makes true before
    // the hub has answered.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return first.successes == 1; }));
    // The line break is refused, the rest goes out.
    ASSERT_EQ(first.errors.size(), 1);
    EXPECT_EQ(first.errors[0], (QPair<QString, QString>{"E00001", "Set HttpHeader Error"}));
    EXPECT_EQ(first.body, QByteArray("answer"));
    const QByteArray head = hub.requests().last();
    EXPECT_TRUE(head.startsWith("POST /api "));
    EXPECT_TRUE(head.contains("X-One: 1"));
    EXPECT_FALSE(head.contains("Injected"));
    EXPECT_TRUE(head.contains("application/json"));
    ASSERT_TRUE(cookies->cookie().has_value());
    EXPECT_EQ(cookies->cookie()->name(), QByteArray("second"));

    hub.setAnswer(200, "again");
    Outcome second;
    // This request sets no header or body; its cookie can only come from the shared manager.
    request(second, urlOf(hub, "/api"), HttpRequester::kConnectionPost)->run();
    wait(second);
    EXPECT_TRUE(hub.requests().last().contains("Cookie: second=2"));
    EXPECT_FALSE(hub.requests().last().contains("first=1"));
}

TEST_F(HttpClient, AnOctetStreamAnswerGoesToADownloadFile)
{
    QTemporaryDir home;
    // Read before the changes below. qgetenv gives a null array for an unset variable, which the
    // restoring lines at the end rely on.
    const QByteArray oldHome = qgetenv("HOME"), oldDocs = qgetenv("XDG_DOCUMENTS_DIR"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // All three are pointed into the temporary directory before any request, so that the download
    // path is worked out there and not in the real home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    ASSERT_TRUE(hub.start());
    hub.setAnswer(200, QByteArray(5000, 'x'), {"Content-Type: application/octet-stream"});

    // Without the download folder the file cannot be made: the body is lost.
    Outcome lost;
    request(lost, urlOf(hub, "/file"), HttpRequester::kConnectionPost)->run();
    wait(lost);
    // The request still counts as a success, but no progress is reported and no file appears at
    // the listener's path.
    EXPECT_EQ(lost.successes, 1);
    EXPECT_EQ(lost.progress, 0);
    EXPECT_FALSE(QFile::exists(lastListener->octetStreamPath()));

    ASSERT_TRUE(QDir(home.path()).mkpath("Documents/download"));
    Outcome saved;
    request(saved, urlOf(hub, "/file"), HttpRequester::kConnectionPost)->run();
    wait(saved);
    const QString path = lastListener->octetStreamPath();
    EXPECT_TRUE(path.startsWith(home.path() + "/Documents/download/")) << path.toStdString();
    // The path is already known at the first progress report, so a listener can use it while bytes
    // are still arriving.
    EXPECT_EQ(saved.pathSeenBeforeBytes, path);
    EXPECT_EQ(saved.progress, 5000);
    // An octet-stream answer goes to the file only, and the success callback gets an empty body.
    // All 5000 bytes are counted as progress.
    EXPECT_TRUE(saved.body.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(5000, 'x'));

    qputenv("HOME", oldHome);
    // Null means the variable was not set before, so it is removed again; setting it to an empty
    // text would leave a different environment for later tests.
    oldDocs.isNull() ? qunsetenv("XDG_DOCUMENTS_DIR") : qputenv("XDG_DOCUMENTS_DIR", oldDocs);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
}
