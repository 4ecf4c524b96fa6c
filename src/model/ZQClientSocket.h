#pragma once
// The application's handle on one speaker's command channel: it embeds the channel, owns the
// channel's session key, names this client to the speaker (host name, version "1.0") and installs
// the four channel callbacks. Answers and events go to the reply dispatch on the channel's receive
// thread; the callbacks find the speaker of a channel through the speakers registry
// (ZQSpeakerDirectory::speakerWithSocket).
//
// The owner calls closeSocket() before dropping the object: destroying it does not close a live
// connection by itself in a way the speaker would notice first.

#include "model/requests/ZQBaseHandler.h"
#include "remote/channel/ClientSocketHTTP.h"
#include "remote/channel/ZQSecurityManager.h"

#include <QString>

#include <memory>

class ZQRemoteDeviceInfo;

class ZQClientSocket
{
public:
    static constexpr int kPort = 55001;
    static constexpr int kConnectTimeout = 15;

    // Connects to the device record's "ip" (read at each connect; no record: no address).
    explicit ZQClientSocket(std::shared_ptr<ZQRemoteDeviceInfo> info);
    ~ZQClientSocket();
    ZQClientSocket(const ZQClientSocket &) = delete;
    ZQClientSocket &operator=(const ZQClientSocket &) = delete;

    // How an owner lets go of its connection. When the last reference to the owner goes inside
    // one of this channel's callbacks, the receive loop below the call still uses the channel: it
    // is then closed at once and destroyed on its receive thread when that loop has left.
    static void destroy(std::unique_ptr<ZQClientSocket> connection);

    // Blocks for the TCP connect and up to the channel's confirmation wait; true when connected.
    // False, leaving the connection alone, when already connected. A connection that ended, or
    // a connect that failed, can connect again.
    bool connect();
    void closeSocket();

    // Sends command text with `mobileName` as identifier, or with the given request identifier.
    void performActionWithData(const QString &text);
    void performActionWithData(const QString &text, const QString &identifier);

    bool isEqualClientSocket(const qm::remote::ClientSocketHTTP *channel) const { return channel == &m_clientSocket; }

    qm::remote::ClientSocketHTTP &clientSocket() { return m_clientSocket; }
    const qm::remote::ClientSocketHTTP &clientSocket() const { return m_clientSocket; }

    QString mobileName() const { return m_mobileName; }
    void setMobileName(const QString &name) { m_mobileName = name; }
    qm::remote::ZQSecurityManager &securityManager() { return *m_securityManager; }
    void setSecurityManager(std::shared_ptr<qm::remote::ZQSecurityManager> manager);
    std::shared_ptr<ZQRemoteDeviceInfo> remoteDeviceInfo() const { return m_remoteDeviceInfo; }
    // The record's "ip"; "" without a record.
    QString address() const;
    QString version() const { return m_version; }
    // The speaker's command port (55001; tests point it at a fake speaker).
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    void setVersion(const QString &version) { m_version = version; }
    // The TCP connect wait in seconds (kConnectTimeout); the speaker's confirmation wait is the
    // channel's own (SetConnectWait).
    int connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // The handler classes answers are dispatched to (the application's unless changed).
    const ZQHandlerRegistry &handlerRegistry() const { return *m_handlers; }
    void setHandlerRegistry(const ZQHandlerRegistry *registry);

    // The channel callbacks (receive thread; httpEncryptCallback on the sending thread).
    static void parsingDone(qm::remote::ClientSocketHTTP *channel, const char *body, int length);
    static void publicKeyDone(qm::remote::ClientSocketHTTP *channel, const unsigned char *key, int length);
    static bool httpEncryptCallback(qm::remote::ClientSocketHTTP *channel, const unsigned char *plain, int length,
                                    unsigned char **out, int *outLength);
    static void disconnect(qm::remote::ClientSocketHTTP *channel);

private:
    qm::remote::ClientSocketHTTP m_clientSocket;
    QString m_mobileName;
    std::shared_ptr<qm::remote::ZQSecurityManager> m_securityManager;
    const std::shared_ptr<ZQRemoteDeviceInfo> m_remoteDeviceInfo; // fixed: other threads read it

    QString m_version = QStringLiteral("1.0");
    int m_port = kPort;
    int m_connectTimeout = kConnectTimeout;
    const ZQHandlerRegistry *m_handlers;
};
