/*
 * Connects to an IPv4 peer, sends whole buffers and runs a receive thread that cuts the incoming
 * bytes into packets. A caller creates the socket with Init, connects it and then calls StartRecv,
 * which gives the loop its own duplicate of the descriptor. Control packets go to the installed
 * legacy session, the others, apart from some of kind 200, to packetParser. nRunRecvProcessFlag
 * settles who ends the loop: Close and ClaimPeerClosed both try to move it from 1 to 2, and only
 * one of them can win. After Close, Reopen makes a new descriptor for the same object.
 */
#include "remote/channel/ClientSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace qm::remote {

namespace {

std::mutex g_legacyMutex;
ClientSocket::LegacySession g_legacy;

thread_local const ClientSocket *t_receiving = nullptr;
// Set on a receive thread that started its own successor: its end must not reset the successor's
// state.
thread_local const ClientSocket *t_succeeded = nullptr;
// What runs on a receive thread once its loop has returned.
thread_local std::vector<std::function<void()>> t_afterLoop;

bool makeAddress(const char *ip, int port, sockaddr_in &address)
{
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return ip && ::inet_pton(AF_INET, ip, &address.sin_addr) == 1;
}

// Legacy control kinds the session handles itself.
bool isSessionControlKind(int kind) { return kind == 10 || kind == 120 || kind == 122 || kind == 131; }

} // namespace

void ClientSocket::SetLegacySession(const LegacySession &session)
{
    std::lock_guard lock(g_legacyMutex);
    g_legacy = session;
}

// Returns a copy so that callers run the callbacks without holding g_legacyMutex; a callback may
// then call SetLegacySession without deadlock.
ClientSocket::LegacySession ClientSocket::GetLegacySession()
{
    std::lock_guard lock(g_legacyMutex);
    return g_legacy;
}

ClientSocket::ClientSocket()
{
    FD_ZERO(&socket_fd);
    FD_ZERO(&read_fd);
}

ClientSocket::~ClientSocket() { ShutDownForDestruction(); }

void ClientSocket::ShutDownForDestruction()
{
    // A descriptor left open would leak, and a receive thread left running would use freed
    // memory: end both.
    if (m_socket.load() != -1)
        ClientSocket::Close();
    // Close waits only for a limited time, so the join is what guarantees that the loop has ended.
    // A thread cannot join itself, hence the detach when the object is destroyed on its own
    // receive thread.
    if (recvThread.joinable()) {
        if (recvThread.get_id() == std::this_thread::get_id())
            recvThread.detach();
        else
            recvThread.join();
    }
    if (m_recvFd != -1) {
        ::close(m_recvFd);
        m_recvFd = -1;
    }
}

int ClientSocket::Init(PacketParser parser)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    m_socket = fd;
    packetParser = parser;
    return 1;
}

int ClientSocket::Reopen()
{
    std::lock_guard closeLock(m_closeMutex);
    if (m_socket.load() != -1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    m_socket = fd;
    return 1;
}

int ClientSocket::Connect(const char *ip, int port, int timeoutSeconds)
{
    {
        std::lock_guard lock(m_stateMutex);
        connectIP = ip ? ip : "";
    }
    const int fd = m_socket.load();
    sockaddr_in address;
    if (fd == -1 || !makeAddress(ip, port, address))
        return -1;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

void ClientSocket::recordConnected(int fd)
{
    FD_ZERO(&socket_fd);
    FD_ZERO(&read_fd);
    if (fd < FD_SETSIZE)
        FD_SET(fd, &socket_fd);
}

// The socket stays in non-blocking mode afterwards, which is why SendRaw has to cope with a full
// buffer. A connect that fails or times out leaves the descriptor open, so it needs a Close before
// Reopen works.
int ClientSocket::ConnectNB(const char *ip, int port, int timeoutSeconds)
{
    const int fd = m_socket.load();
    if (fd == -1)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ClientSocket::Close();
        return -1;
    }
    // Without any time to wait there is no connection to report.
    if (timeoutSeconds <= 0)
        return -1;
    sockaddr_in address;
    if (!makeAddress(ip, port, address))
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        recordConnected(fd);
        return 0;
    }
    const int error = errno;
    if (error == EISCONN) {
        recordConnected(fd);
        return 0;
    }
    if (error != EINPROGRESS && error != EALREADY && error != EAGAIN && error != EACCES)
        return -1;
    pollfd p{fd, POLLOUT, 0};
    // A timeoutSeconds of 3 waits up to 2000 ms; 1 gives 0 ms, a single look at the current state.
    const int ready = ::poll(&p, 1, (timeoutSeconds - 1) * 1000);
    if (ready <= 0 || m_socket.load() == -1)
        return -1;
    if (!(p.revents & POLLOUT))
        return -1;
    // Writable also means "failed": a refused connection must not count as reached.
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) != 0 || pending != 0)
        return -1;
    recordConnected(fd);
    return 0;
}

void ClientSocket::Close()
{
    {
        std::lock_guard closeLock(m_closeMutex);
        const int fd = m_socket.load();
        if (fd == -1)
            return;
        int running = 1;
        // Changes only a running loop to stopping. An idle flag stays 0, so the wait below ends at
        // once, and a loop stopped this way fails in ClaimPeerClosed and does not report a lost
        // connection.
        nRunRecvProcessFlag.compare_exchange_strong(running, 2);
        // Wakes a blocked receive and a blocked send before the descriptor goes away.
        ::shutdown(fd, SHUT_RDWR);
        {
            // After the shutdown a blocked send fails and gives up m_sendMutex, so this lock
            // becomes free; holding it means no send is using the number when it is released.
            std::lock_guard sendLock(m_sendMutex);
            ::close(fd);
            m_socket = -1;
        }
    }
    NotifyStateChanged();
    if (OnReceiveThread())
        return; // the loop cannot end while its own thread waits for it
    // m_closeMutex is already free here, so a callback on the receive thread may call Close itself
    // while this thread waits for the loop.
    std::unique_lock lock(m_stateMutex);
    if (!m_stateChanged.wait_for(lock, m_closeWait, [this] { return nRunRecvProcessFlag.load() == 0; }))
        nRunRecvProcessFlag = 0;
}

std::string ClientSocket::GetIP() const
{
    std::lock_guard lock(m_stateMutex);
    return connectIP;
}

int ClientSocket::Send(const Packet &packet)
{
    if (IsClosed() || packet.Size() > Packet::kMaxSize)
        return -1;
    return SendRaw(packet.GetBuffer(), packet.Size());
}

int ClientSocket::SendRaw(const void *bytes, int length)
{
    // Held for the whole buffer, so that the pieces of two messages cannot interleave when send
    // takes only a part.
    std::lock_guard lock(m_sendMutex);
    const int fd = m_socket.load();
    if (fd == -1)
        return -1;
    const auto *p = static_cast<const char *>(bytes);
    int sent = 0;
    while (sent < length) {
        // send may take fewer bytes than offered, so the loop goes on from p + sent. MSG_NOSIGNAL
        // turns a write to a closed connection into an EPIPE error instead of a SIGPIPE, which by
        // default would end the process.
        const ssize_t n = ::send(fd, p + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Non-blocking socket with a full buffer: wait for room instead of spinning.
            pollfd w{fd, POLLOUT, 0};
            ::poll(&w, 1, 100);
            continue;
        }
        return -1;
    }
    return 1;
}

int ClientSocket::Recv(void *buffer, int capacity)
{
    const int fd = m_socket.load();
    if (fd == -1)
        return -1;
    return static_cast<int>(::recv(fd, buffer, capacity, 0));
}

int ClientSocket::StartRecv()
{
    bool fromOwnThread = false;
    // The former thread has to be joined or detached first, because assigning to a joinable
    // std::thread ends the program. A receive callback that restarts the loop is on that thread
    // itself and can only detach it.
    if (recvThread.joinable()) {
        fromOwnThread = recvThread.get_id() == std::this_thread::get_id();
        if (fromOwnThread)
            recvThread.detach();
        else
            recvThread.join();
    }
    if (m_recvFd != -1) {
        ::close(m_recvFd);
        m_recvFd = -1;
    }
    {
        std::lock_guard closeLock(m_closeMutex);
        const int fd = m_socket.load();
        if (fd == -1)
            return EBADF;
        // The receive thread reads its own duplicate, so it never reads a number Close released.
        m_recvFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_recvFd < 0) {
            m_recvFd = -1;
            return errno;
        }
        // Running from now, not from when the new thread first gets the processor: a Close before
        // that must stop it and wait for it, and the loop must not take that Close for the peer's.
        nRunRecvProcessFlag = 1;
    }
    try {
        recvThread = std::thread(&ClientSocket::SocketThread, this);
    } catch (const std::system_error &e) {
        ::close(m_recvFd);
        m_recvFd = -1;
        SetRecvState(0);
        return e.code().value();
    }
    if (fromOwnThread)
        t_succeeded = this;
    return 0;
}

void ClientSocket::SocketThread(ClientSocket *self)
{
    pthread_setname_np(pthread_self(), "qm-speaker");
    t_receiving = self;
    self->SocketProcess();
    t_receiving = nullptr;
    t_succeeded = nullptr;
    // `self` may be destroyed by these.
    std::vector<std::function<void()>> tasks;
    // t_receiving is already null here, so a task that calls RunAfterReceiveLoop again runs its
    // new task at once instead of adding to a list nobody would empty.
    tasks.swap(t_afterLoop);
    for (auto &task : tasks)
        task();
}

bool ClientSocket::OnReceiveThread() const { return t_receiving == this; }

void ClientSocket::RunAfterReceiveLoop(std::function<void()> task)
{
    if (!task)
        return;
    if (t_receiving)
        t_afterLoop.push_back(std::move(task));
    else
        task();
}

// Callers change the state before this call. Taking and releasing m_stateMutex first means that a
// waiter which has just tested its condition is asleep by the time of the notify, so it cannot
// miss the wake-up.
void ClientSocket::NotifyStateChanged()
{
    { std::lock_guard lock(m_stateMutex); }
    m_stateChanged.notify_all();
}

void ClientSocket::SetRecvState(int state)
{
    if (state == 0 && t_succeeded == this)
        return;
    nRunRecvProcessFlag = state;
    NotifyStateChanged();
}

bool ClientSocket::ClaimPeerClosed()
{
    int running = 1;
    return m_socket.load() != -1 && nRunRecvProcessFlag.compare_exchange_strong(running, 2);
}

void ClientSocket::SocketProcess()
{
    constexpr int kReceiveChunk = Packet::kMaxSize;
    // Twice the chunk size, because a receive starts with at most kReceiveChunk bytes left over
    // and adds at most kReceiveChunk more.
    std::vector<unsigned char> buffer(2 * kReceiveChunk, 0);
    int fill = 0;
    const int fd = m_recvFd;
    Packet packet;
    while (nRunRecvProcessFlag.load() == 1 && m_socket.load() != -1) {
        if (fill > kReceiveChunk)
            fill = 0; // no complete packet in a full buffer: throw the bytes away
        const ssize_t n = ::recv(fd, buffer.data() + fill, kReceiveChunk, 0);
        if (n < 1 || m_socket.load() == -1)
            break;
        fill += static_cast<int>(n);
        while (fill > 0) {
            packet.CopyToBuffer(buffer.data(), std::min(fill, kReceiveChunk));
            if (!packet.IsValidPacket())
                break;
            int16_t kind = 0;
            packet >> kind;
            bool deliver = true;
            if (isSessionControlKind(kind)) {
                const LegacySession session = GetLegacySession();
                deliver = false;
                if (session.controlPacket)
                    session.controlPacket(*this, packet, kind);
            } else if (kind == 200) {
                uint16_t first = 0, second = 0;
                packet >> first >> second;
                // Dropped when first is 2 and bit 0x100 of second is set: 2 and 0x0101 are
                // dropped, 2 and 0x0001 are delivered.
                deliver = !(first == 2 && (second & 0x100));
            }
            if (deliver && packetParser) {
                Packet copy;
                copy.CopyToBuffer(packet.GetBuffer(), packet.Size());
                packetParser(copy);
            }
            const int size = packet.Size();
            // Moves the rest to the front: with 30 bytes held and a packet of 12, 18 move down and
            // fill becomes 18.
            std::memmove(buffer.data(), buffer.data() + size, fill - size);
            fill -= size;
        }
    }
    if (ClaimPeerClosed()) {
        const LegacySession session = GetLegacySession();
        if (session.connectionLost)
            session.connectionLost(*this);
    }
    ::close(m_recvFd);
    m_recvFd = -1;
    SetRecvState(0);
}

} // namespace qm::remote
