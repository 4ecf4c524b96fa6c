/*
 * Lets tests run the request layer with few parts of their own. A command enters through
 * performActionWithId, crosses the global queue and leaves through the speaker's socket;
 * commandParameters reads the text back at the other end. For answers, TestDirectory finds the
 * speaker by the address of its channel object. Constructing a directory makes it the shared one
 * for the process, so it must exist before answers are expected.
 */
#pragma once
// A speaker and a speakers registry as the request layer sees them, for tests: the speaker sends
// through a real ZQClientSocket; the registry maps channels to speakers.

#include "model/ZQClientSocket.h"
#include "model/ZQSpeakerLink.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <string>
#include <utility>
#include <vector>
#include <map>
#include <memory>
#include <mutex>

namespace qm::test {

// The parameters of a command text as the speaker reads them: name → value, entities decoded.
inline std::vector<std::pair<std::string, std::string>> commandParameters(const std::string &commandText)
{
    // The 5 is the length of "?cmd=", which the text must contain: in "UIC?cmd=<name>..." it is
    // found at 3 and the copy starts at 8. The added cmd element gives the several top-level
    // elements a single root.
    const std::string xml = "<cmd>" + commandText.substr(commandText.find("?cmd=") + 5) + "</cmd>";
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    std::vector<std::pair<std::string, std::string>> out;
    // Document order and repeated names are kept, because the result is a vector of pairs and not
    // a map. An absent attribute reads as empty text.
    for (pugi::xml_node p : doc.child("cmd").children("p"))
        out.emplace_back(p.attribute("name").value(), p.attribute("val").value());
    return out;
}

// Must be owned by a shared_ptr before a command is sent, because performActionWithId calls
// shared_from_this().
class TestSpeaker : public ZQSpeakerLink, public std::enable_shared_from_this<TestSpeaker>
{
public:
    explicit TestSpeaker(const QString &address = QStringLiteral("127.0.0.1"), const QString &name = QStringLiteral("Living"))
        : m_name(name), m_socket(std::make_unique<ZQClientSocket>(recordAt(address)))
    {
    }

    // Static because the constructor's initializer list calls it before the object is complete.
    static std::shared_ptr<ZQRemoteDeviceInfo> recordAt(const QString &address)
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(address);
        return info;
    }

    QString clientSocketMobileName() const override { return m_socket->mobileName(); }
    QString name() const override { return m_name; }
    QString ipAddress() const override { return m_socket->address(); }
    ZQClientSocket *clientSocket() const override { return m_socket.get(); }
    void performActionWithId(const QString &identifier, const QString &text) override
    {
        // The queued work holds only a weak pointer, so a waiting command does not prolong the
        // speaker's life; if the speaker is gone by then, the command is dropped. The call returns
        // before anything is sent.
        std::weak_ptr<TestSpeaker> weak = shared_from_this();
        qm::globalQueue().async([weak, identifier, text] {
            if (auto self = weak.lock())
                self->m_socket->performActionWithData(text, identifier);
        });
    }

    void connectionDidClose() override { m_closed.fetch_add(1); }
    // How often the speaker was told that its connection ended.
    int closedCount() const { return m_closed.load(); }

private:
    QString m_name;
    std::unique_ptr<ZQClientSocket> m_socket;
    std::atomic<int> m_closed{0};
};

class TestDirectory : public ZQSpeakerDirectory
{
public:
    // The destructor sets the shared directory to null whatever was set before, so only one
    // TestDirectory should live at a time.
    TestDirectory() { ZQSpeakerDirectory::setShared(this); }
    ~TestDirectory() override { ZQSpeakerDirectory::setShared(nullptr); }

    void add(const std::shared_ptr<ZQSpeakerLink> &speaker)
    {
        std::lock_guard lock(m_lock);
        // The key is the address of the channel inside the speaker's socket, so the speaker needs
        // a socket. The map shares ownership and keeps the speaker alive until remove().
        m_speakers[&speaker->clientSocket()->clientSocket()] = speaker;
    }
    void remove(const std::shared_ptr<ZQSpeakerLink> &speaker)
    {
        std::lock_guard lock(m_lock);
        m_speakers.erase(&speaker->clientSocket()->clientSocket());
    }
    void setSelected(const std::shared_ptr<ZQSpeakerLink> &speaker)
    {
        std::lock_guard lock(m_lock);
        m_selected = speaker;
    }

    std::shared_ptr<ZQSpeakerLink> speakerWithSocket(const qm::remote::ClientSocketHTTP *channel) const override
    {
        std::lock_guard lock(m_lock);
        // Misses are counted too, which lets a test wait for an answer that finds no speaker.
        ++m_lookups;
        auto it = m_speakers.find(channel);
        return it == m_speakers.end() ? nullptr : it->second;
    }
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const override
    {
        std::lock_guard lock(m_lock);
        return m_selected;
    }
    // Hands out the mutex that the methods themselves take. It is recursive, so a caller can hold
    // it across several calls into the directory without blocking itself.
    std::recursive_mutex &lock() const override { return m_lock; }
    int lookups() const { return m_lookups.load(); }

private:
    mutable std::recursive_mutex m_lock;
    std::map<const qm::remote::ClientSocketHTTP *, std::shared_ptr<ZQSpeakerLink>> m_speakers;
    std::shared_ptr<ZQSpeakerLink> m_selected;
    mutable std::atomic<int> m_lookups{0};
};

} // namespace qm::test
