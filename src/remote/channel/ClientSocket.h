#pragma once
// IPv4 TCP client of the channel and discovery library: blocking or bounded non-blocking connect,
// whole-buffer sends, and a receive thread whose body is the virtual SocketProcess (the default
// one frames binary Packets).
//
// Threads: the receive loop runs on its own thread; Close, Send and SendRaw may be called from
// any other thread. Sends are serialised (one writer at a time), and Close never releases the
// descriptor while a send is using it, so a descriptor number is never written after it was
// closed and reused.

#include "remote/channel/Packet.h"

#include <sys/select.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qm::remote {

class ClientSocket {
public:
    using PacketParser = void (*)(Packet &packet);

    // What the default receive loop and the key words of the command channel hand to the legacy
    // remote session, when one is installed (all members may be empty).
    struct LegacySession {
        // A control packet of kind 10, 120, 122 or 131; true when the session consumed it.
        bool (*controlPacket)(ClientSocket &socket, Packet &packet, int kind) = nullptr;
        // The peer ended the connection of a bare ClientSocket nobody closed.
        void (*connectionLost)(ClientSocket &socket) = nullptr;
        // A key press of the legacy remote (key code, press kind).
        void (*sendRemocon)(int keyCode, int pressKind) = nullptr;
    };
    static void SetLegacySession(const LegacySession &session);
    static LegacySession GetLegacySession();

    ClientSocket();
    virtual ~ClientSocket();
    ClientSocket(const ClientSocket &) = delete;
    ClientSocket &operator=(const ClientSocket &) = delete;

    // Creates an IPv4 stream socket; 1, or -1 when creation fails.
    int Init(PacketParser parser);
    // A new stream socket in place of one that was closed, keeping the callbacks; 1, or -1 while
    // the socket is still open or when creation fails.
    int Reopen();
    // Blocking connect; 0 or -1. The time-out is accepted and not used.
    int Connect(const char *ip, int port, int timeoutSeconds);
    // Non-blocking connect waiting at most timeoutSeconds - 1 s for the outcome; 0 or -1.
    int ConnectNB(const char *ip, int port, int timeoutSeconds);
    // Stops the receive loop and closes the descriptor; waits (bounded) for the loop to end
    // unless called on the receive thread itself.
    void Close();
    bool IsClosed() const { return m_socket.load() == -1; }
    int GetSocket() const { return m_socket.load(); }
    std::string GetIP() const;

    int Send(const Packet &packet);
    int SendRaw(const void *bytes, int length);
    int Recv(void *buffer, int capacity);
    // Starts the receive thread; 0 on success, else an errno value.
    int StartRecv();

    // How long Close waits for the receive loop to end (1 s unless changed).
    void SetCloseWait(std::chrono::milliseconds wait) { m_closeWait = wait; }

    // True on this object's receive thread.
    bool OnReceiveThread() const;
    // On a receive thread: `task` runs on that thread after its receive loop has returned, when
    // nothing of the loop's object is used any more (a callback may so hand over the destruction
    // of its own channel). On any other thread `task` runs at once.
    static void RunAfterReceiveLoop(std::function<void()> task);

protected:
    virtual void SocketProcess();

    void SetRecvState(int state);
    void NotifyStateChanged();
    // Closes the descriptor and joins the receive thread; derived destructors call it so that the
    // thread never runs in a half-destroyed object.
    void ShutDownForDestruction();
    // Ends the receive loop on its own thread: true when nobody asked it to stop (state 1 → 2),
    // i.e. the peer ended the connection and this thread owns the clean-up.
    bool ClaimPeerClosed();

    std::string connectIP;
    std::atomic<int> m_socket{-1};
    std::thread recvThread;
    PacketParser packetParser = nullptr;
    // 0 idle, 1 running, 2 stop requested.
    std::atomic<int> nRunRecvProcessFlag{0};
    fd_set socket_fd;
    fd_set read_fd;

    // Duplicate of the descriptor owned by the receive thread; made by StartRecv.
    int m_recvFd = -1;

    mutable std::mutex m_stateMutex; // guards connectIP; the condition below waits on it
    std::condition_variable m_stateChanged; // receive state, connection state, descriptor closed

private:
    static void SocketThread(ClientSocket *self);
    void recordConnected(int fd);

    std::mutex m_sendMutex;  // one writer at a time; Close takes it to release the descriptor
    std::mutex m_closeMutex; // one Close at a time
    std::chrono::milliseconds m_closeWait{1000};
};

} // namespace qm::remote
