/*
 * Ties one speaker's command channel to the rest of the model. The channel callbacks are static
 * and receive only the channel, so the key and encryption callbacks and the disconnect notice look
 * up the speaker in the shared directory, while answers go to the reply dispatch together with
 * that directory. Connecting reopens the socket when needed; during it the speaker's public key
 * arrives and a wrapped session key goes back. Two locks are involved: the directory's own lock
 * around key work, and a file-level mutex that keeps the directory in place during a disconnect
 * notice.
 */
#include "model/ZQClientSocket.h"

#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQAnswerStrand.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"

#include <QSysInfo>

#include <atomic>
#include <mutex>

namespace {
std::atomic<ZQSpeakerDirectory *> g_directory{nullptr};
// Held while a receive thread tells the registry that a connection ended, and while the registry
// is replaced: a registry that removes itself waits for those still telling it.
std::mutex g_directoryInUse;
}

ZQSpeakerLink::ZQSpeakerLink() : m_answerStrand(std::make_shared<ZQAnswerStrand>()) {}

// A link without a connection object counts as not connected, just like one whose channel is
// closed.
bool ZQSpeakerLink::isConnected() const
{
    const ZQClientSocket *connection = clientSocket();
    return connection && !connection->clientSocket().IsClosed();
}

ZQSpeakerDirectory *ZQSpeakerDirectory::shared()
{
    return g_directory.load();
}

void ZQSpeakerDirectory::setShared(ZQSpeakerDirectory *directory)
{
    // Waits for a running disconnect notice, so after setShared(nullptr) returns no such notice
    // still uses the old directory. Do not call it from within connectionDidClose: the mutex is
    // not recursive.
    std::lock_guard inUse(g_directoryInUse);
    g_directory.store(directory);
}

ZQClientSocket::ZQClientSocket(std::shared_ptr<ZQRemoteDeviceInfo> info)
    : m_mobileName(QSysInfo::machineHostName()),
      m_securityManager(std::make_shared<qm::remote::ZQSecurityManager>()),
      m_remoteDeviceInfo(std::move(info)),
      m_handlers(&sharedHandlerRegistry())
{
    // A socket that cannot be created shows as a failed connect().
    m_clientSocket.Init(&ZQClientSocket::parsingDone, &ZQClientSocket::disconnect, &ZQClientSocket::publicKeyDone,
                        &ZQClientSocket::httpEncryptCallback);
}

ZQClientSocket::~ZQClientSocket() = default;

void ZQClientSocket::destroy(std::unique_ptr<ZQClientSocket> connection)
{
    // On any thread but the channel's receive thread, the unique_ptr simply deletes the connection
    // when this function returns.
    if (!connection || !connection->m_clientSocket.OnReceiveThread())
        return; // destroyed here, after its receive loop (if any) has ended
    connection->closeSocket();
    // Ownership moves to the lambda, whose delete runs once the receive loop has left; until then
    // the loop can still use the channel.
    qm::remote::ClientSocket::RunAfterReceiveLoop([kept = connection.release()] { delete kept; });
}

QString ZQClientSocket::address() const
{
    return m_remoteDeviceInfo ? m_remoteDeviceInfo->ip() : QString();
}

void ZQClientSocket::setSecurityManager(std::shared_ptr<qm::remote::ZQSecurityManager> manager)
{
    // Null is ignored, so securityManager() can dereference the pointer without a check.
    if (manager)
        m_securityManager = std::move(manager);
}

void ZQClientSocket::setHandlerRegistry(const ZQHandlerRegistry *registry)
{
    // The registry is not owned and must outlive this connection; null restores the application's
    // shared one.
    m_handlers = registry ? registry : &sharedHandlerRegistry();
}

bool ZQClientSocket::connect()
{
    if (!m_clientSocket.IsClosed())
        return false;
    // A connection that ended, or a connect that failed, left the channel without a socket.
    if (m_clientSocket.GetSocket() == -1 && m_clientSocket.Reopen() != 1)
        return false;
    // The address is read from the device record at this moment, so a changed IP takes effect with
    // the next connect.
    return m_clientSocket.Connect(address().toUtf8().constData(), m_port, m_connectTimeout) == 0;
}

void ZQClientSocket::closeSocket()
{
    m_clientSocket.Close();
}

void ZQClientSocket::performActionWithData(const QString &text)
{
    performActionWithData(text, m_mobileName);
}

// The identifier names the request and may differ per call, while the client name and version sent
// along stay those of this object.
void ZQClientSocket::performActionWithData(const QString &text, const QString &identifier)
{
    m_clientSocket.Action(identifier.toUtf8().constData(), m_mobileName.toUtf8().constData(),
                          m_version.toUtf8().constData(), text.toUtf8().constData());
}

void ZQClientSocket::parsingDone(qm::remote::ClientSocketHTTP *channel, const char *body, int length)
{
    if (!channel || !body || length <= 0)
        return;
    // QByteArray copies the bytes, so the answer does not depend on the channel's buffer.
    dispatchReply(QByteArray(body, length), channel, ZQSpeakerDirectory::shared(), sharedHandlerRegistry());
}

void ZQClientSocket::publicKeyDone(qm::remote::ClientSocketHTTP *channel, const unsigned char *key, int length)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    if (!channel || !directory)
        return;
    // Held from the lookup until the key has been sent, so lookup and use of the connection form
    // one step under the directory's lock.
    std::lock_guard lock(directory->lock());
    const auto speaker = directory->speakerWithSocket(channel);
    ZQClientSocket *connection = speaker ? speaker->clientSocket() : nullptr;
    if (!connection)
        return;
    unsigned char *wrapped = nullptr;
    const int n = connection->securityManager().makeAES128Key(key, length, &wrapped);
    // Without a wrapped key no key request goes out; the connect wait then ends unconnected.
    if (n > 0)
        channel->SendAES128Key(wrapped, n);
    // The buffer belongs to this function on both paths; when no key was made and the pointer is
    // still null, delete[] does nothing.
    delete[] wrapped;
}

// Encrypts with the session key of the connection that owns the channel. When no connection is
// found it returns false and leaves out and outLength untouched.
bool ZQClientSocket::httpEncryptCallback(qm::remote::ClientSocketHTTP *channel, const unsigned char *plain, int length,
                                         unsigned char **out, int *outLength)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    if (!channel || !directory)
        return false;
    std::lock_guard lock(directory->lock());
    const auto speaker = directory->speakerWithSocket(channel);
    ZQClientSocket *connection = speaker ? speaker->clientSocket() : nullptr;
    if (!connection)
        return false;
    return connection->securityManager().encryptAES128Key(plain, length, out, outLength);
}

void ZQClientSocket::disconnect(qm::remote::ClientSocketHTTP *channel)
{
    // Taken before the directory pointer is read; the other order would let setShared replace the
    // directory between the read and the notice.
    std::lock_guard inUse(g_directoryInUse);
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    if (!channel || !directory)
        return;
    if (const auto speaker = directory->speakerWithSocket(channel))
        directory->connectionDidClose(speaker);
}
