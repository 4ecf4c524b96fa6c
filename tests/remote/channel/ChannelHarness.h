/*
 * Gives the channel tests a ClientSocketHTTP whose callbacks store their results under one mutex
 * and signal one condition variable, so a test can wait with a time limit for a body or for the
 * end of the connection. The callbacks are static functions that find their object through the
 * channel pointer. The security manager that wraps the session key also encrypts with it later, so
 * each channel needs its own.
 */
#pragma once
// A command channel wired as the application wires it (key callback → session key → AES128KEY,
// encrypt callback → session key), recording what its callbacks receive.

#include "remote/channel/ClientSocketHTTP.h"
#include "remote/channel/ZQSecurityManager.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

class RecordingChannel : public remote::ClientSocketHTTP {
public:
    RecordingChannel()
    {
        // Tests that expect no confirmation shorten this, as Connect() then uses up the whole
        // wait.
        SetConnectWait(std::chrono::seconds(10));
        Init(&RecordingChannel::onBody, &RecordingChannel::onDisconnect, &RecordingChannel::onKey,
             &RecordingChannel::onEncrypt);
    }

    // Returns a copy made under the lock, so the caller can read it while callbacks add more.
    std::vector<std::string> bodies() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }
    int disconnects() const
    {
        std::lock_guard lock(m_mutex);
        return m_disconnects;
    }
    std::vector<int> keyResults() const
    {
        std::lock_guard lock(m_mutex);
        return m_keyResults;
    }
    // Counts bodies that came before the call too; false means the time ran out.
    bool waitForBodies(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_bodies.size() >= count; });
    }
    bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_disconnects > 0; });
    }

    remote::ZQSecurityManager security;

private:
    // The downcast holds because the constructor hands these callbacks to a RecordingChannel only.
    static RecordingChannel &self(ClientSocketHTTP *channel) { return *static_cast<RecordingChannel *>(channel); }

    static void onBody(ClientSocketHTTP *channel, const char *body, int length)
    {
        auto &c = self(channel);
        std::lock_guard lock(c.m_mutex);
        c.m_bodies.emplace_back(body, static_cast<size_t>(length));
        c.m_changed.notify_all();
    }
    static void onDisconnect(ClientSocketHTTP *channel)
    {
        auto &c = self(channel);
        std::lock_guard lock(c.m_mutex);
        ++c.m_disconnects;
        c.m_changed.notify_all();
    }
    static void onKey(ClientSocketHTTP *channel, const unsigned char *key, int length)
    {
        auto &c = self(channel);
        unsigned char *wrapped = nullptr;
        const int n = c.security.makeAES128Key(key, length, &wrapped);
        // No wrapped key, no key request: the connect wait then ends unconnected.
        if (n > 0)
            channel->SendAES128Key(wrapped, n);
        // The wrapped key belongs to the caller; if none was made, deleting the null pointer does
        // nothing.
        delete[] wrapped;
        // Locked only after the send, so readers are not held up by network work. Failures are
        // recorded as well.
        std::lock_guard lock(c.m_mutex);
        c.m_keyResults.push_back(n);
        c.m_changed.notify_all();
    }
    static bool onEncrypt(ClientSocketHTTP *channel, const unsigned char *plain, int length, unsigned char **out,
                          int *outLength)
    {
        return self(channel).security.encryptAES128Key(plain, length, out, outLength);
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_bodies;
    std::vector<int> m_keyResults;
    int m_disconnects = 0;
};

} // namespace qm::test
