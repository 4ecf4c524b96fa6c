// A speaker let go while its connection's receive thread is inside one of the channel callbacks:
// the last reference goes on that thread, below the receive loop, and the loop must still run to
// its end on a live channel. (Run it under the address and thread sanitizers, in a loop.)

#include "fakes/FakeSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/ZQUICBaseHandler.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using qm::test::FakeSpeaker;

namespace {

// Holds the receive thread inside a callback until the test lets it go on.
class Gate
{
public:
    void reset()
    {
        std::lock_guard l(m_lock);
        m_entered = m_open = false;
    }
    void enterAndWait()
    {
        std::unique_lock l(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(l, [this] { return m_open; });
    }
    bool waitEntered()
    {
        std::unique_lock l(m_lock);
        return m_changed.wait_for(l, std::chrono::seconds(5), [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard l(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};
Gate g_gate; // the registry makes the handlers, so they find it here

// An answer whose parse waits at the gate and then hands nothing to the main queue: afterwards
// only the receive thread holds the speaker.
class HeldVolumeAnswer : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override
    {
        g_gate.enterAndWait();
    }
};

// A speaker that hears of its connection's end at the gate.
class HeldSpeaker : public ZQSpeaker
{
public:
    bool holdAtClose = false;
    void connectionDidClose() override
    {
        if (holdAtClose)
            g_gate.enterAndWait();
        ZQSpeaker::connectionDidClose();
    }
};

} // namespace

TEST(SpeakerLetGoOnItsReceiveThread, TheLoopEndsOnALiveChannelAndTheConnectionCloses)
{
    const struct
    {
        const char *name;
        bool speakerEndsTheConnection; // else an answer is being read
    } rows[] = {
        {"an answer being read", false},
        {"the speaker ending the connection", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        qm::Defaults::TestScope defaults;
        ZQHandlerRegistry handlers;
        handlers.add<HeldVolumeAnswer>(QStringLiteral("ZQUICVolumeLevel"));
        FakeSpeaker fake;
        ASSERT_TRUE(fake.start("127.0.0.1"));
        ZQSpeakersManager manager{true};
        g_gate.reset();

        auto record = std::make_shared<ZQRemoteDeviceInfo>();
        record->setIp(QString::fromStdString(fake.address()));
        auto speaker = std::make_shared<HeldSpeaker>();
        speaker->initWithInfo(record);
        speaker->holdAtClose = row.speakerEndsTheConnection;
        speaker->clientSocket()->setPort(fake.port());
        speaker->clientSocket()->setHandlerRegistry(&handlers);
        manager.appendSpeaker(speaker);
        qm::test::pumpMainQueue(); // its sources, as a found speaker has them
        ASSERT_TRUE(speaker->connect());

        if (row.speakerEndsTheConnection)
            fake.closeConnection();
        else
            fake.pushEvent("<UIC><method>VolumeLevel</method><response result=\"ok\"><volume>3</volume></response></UIC>");
        ASSERT_TRUE(g_gate.waitEntered());

        // Lost meanwhile: out of the registry, and nobody else keeps it.
        const std::weak_ptr<ZQSpeaker> lost = speaker;
        const std::weak_ptr<ZQRemoteDeviceInfo> channelRecord = record; // the channel holds it too
        manager.removeSpeaker(*speaker);
        speaker.reset();
        record.reset();
        ASSERT_FALSE(lost.expired());
        g_gate.open();

        // The channel, and with it the record, goes only once its receive loop has left.
        ASSERT_TRUE(qm::test::pumpUntil([&] { return channelRecord.expired(); }));
        EXPECT_TRUE(lost.expired());
        // A speaker nobody holds keeps no connection open.
        if (!row.speakerEndsTheConnection) {
            EXPECT_TRUE(fake.waitForClosedByClient(1));
        }
        qm::test::drainQueues();
    }
}
