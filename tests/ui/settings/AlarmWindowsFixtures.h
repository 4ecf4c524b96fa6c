#pragma once
// The alarm windows over fake speakers that keep their alarms on their own side: they list them
// ("GetAlarmInfo"), switch them ("SetAlarmOnOff"; refused or held back on request), delete them
// ("DelAlarm") and write them ("SetAlarmInfo", answered with what was written, or held back on
// request), reading the commands as they decode them. The real main window opens the windows from
// its menus, and its table holds the real alarm list, clock window, editor and station chooser.

#include "SettingsWindowFixtures.h"

#include "model/content/ZQAlarm.h"
#include "support/model/RecordingSpeaker.h"
#include "ui/settings/ZQAlarmStationsController.h"
#include "ui/settings/ZQAlarmViewController.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/settings/ZQClockWindowController.h"
#include "ui/settings/ZQEditAlarmViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QListWidget>
#include <QPointer>

#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

struct FakeAlarm
{
    int slot = 0;
    std::string hour;
    std::string minutes;
    std::string week = "0x0";
    bool on = true;
    std::string title = "Station";
    std::string description;
    std::string stationUrl;
};

// The speaker's "AllAlarmInfo" answer listing `alarms` (each at `volume`), its texts escaped.
inline std::string allAlarmsAnswer(const std::vector<FakeAlarm> &alarms, int volume = 10)
{
    const auto xml = [](const std::string &text) { return QString::fromStdString(text).toHtmlEscaped().toStdString(); };
    std::string list;
    for (const FakeAlarm &a : alarms)
        list += "<alarm index=\"" + std::to_string(a.slot) + "\"><hour>" + a.hour + "</hour><min>" + a.minutes
                + "</min><week>" + a.week + "</week><volume>" + std::to_string(volume) + "</volume><title>"
                + xml(a.title) + "</title><description>" + xml(a.description)
                + "</description><thumbnail></thumbnail><stationurl>" + xml(a.stationUrl) + "</stationurl><set>"
                + (a.on ? "on" : "off") + "</set></alarm>";
    return speakerReply("AllAlarmInfo", "<totalindexcount>" + std::to_string(alarms.size())
                                            + "</totalindexcount><alarmList>" + list + "</alarmList>");
}

class FakeAlarmStore
{
public:
    FakeAlarmStore(FakeSpeaker &fake, std::vector<FakeAlarm> alarms) : m_fake(fake), m_alarms(std::move(alarms))
    {
        fake.setAnswerHandler([this](const FakeSpeaker::Request &request) { return answer(request); });
    }
    ~FakeAlarmStore() { m_fake.setAnswerHandler(nullptr); }
    FakeAlarmStore(const FakeAlarmStore &) = delete;
    FakeAlarmStore &operator=(const FakeAlarmStore &) = delete;
    void setAlarms(std::vector<FakeAlarm> alarms)
    {
        std::lock_guard lock(m_mutex);
        m_alarms = std::move(alarms);
    }
    // Held switches are not answered; pushEvent(onOffAnswer(...)) answers them later.
    void holdSwitches(bool hold)
    {
        std::lock_guard lock(m_mutex);
        m_holdSwitches = hold;
    }
    void refuseSwitches(bool refuse)
    {
        std::lock_guard lock(m_mutex);
        m_refuseSwitches = refuse;
    }
    // Held writes are kept but not answered; pushEvent(heldWriteAnswer()) answers the last later.
    void holdWrites(bool hold)
    {
        std::lock_guard lock(m_mutex);
        m_holdWrites = hold;
    }
    std::string heldWriteAnswer() const
    {
        std::lock_guard lock(m_mutex);
        return m_heldWriteAnswer;
    }
    std::string allAlarmInfo() const
    {
        std::lock_guard lock(m_mutex);
        return allAlarmsAnswer(m_alarms);
    }
    static std::string onOffAnswer(int slot, bool on)
    {
        return speakerReply("AlarmOnOff", "<index>" + std::to_string(slot) + "</index><alarm>" + (on ? "on" : "off")
                                              + "</alarm>");
    }
    static std::string onOffRefusal()
    {
        return speakerReply("AlarmOnOff", "<errmessage>Alarm busy</errmessage>", "ng");
    }

private:
    // Keeps the written alarm in its slot; the answer repeats what was written, as the speaker does.
    std::string write(const QStringList &v)
    {
        const int slot = v.at(0).toInt();
        std::erase_if(m_alarms, [slot](const FakeAlarm &a) { return a.slot == slot; });
        m_alarms.push_back({slot, v.at(1).toStdString(), v.at(2).toStdString(), v.at(3).toStdString(), true,
                            v.at(5).toStdString()});
        return alarmInfoAnswer(v);
    }
    std::vector<std::string> answer(const FakeSpeaker::Request &request)
    {
        const auto command = speakerReadCommand(request);
        if (request.name == "GetAlarmInfo")
            return {allAlarmInfo()};
        std::lock_guard lock(m_mutex);
        if (request.name == "SetAlarmOnOff" && command && command->values.size() == 2) {
            if (m_refuseSwitches)
                return {onOffRefusal()};
            if (m_holdSwitches)
                return {};
            const int slot = command->values.at(0).toInt();
            const bool on = command->values.at(1) == QLatin1String("on");
            for (FakeAlarm &a : m_alarms)
                if (a.slot == slot)
                    a.on = on;
            return {onOffAnswer(slot, on)};
        }
        if (request.name == "DelAlarm" && command && command->values.size() == 4) {
            int slot = -1;
            for (int k = 1; k < 4; ++k)
                if (command->values.at(k) != QLatin1String("-1"))
                    slot = command->values.at(k).toInt();
            std::erase_if(m_alarms, [slot](const FakeAlarm &a) { return a.slot == slot; });
            return {speakerReply("DelAlarm", "<index>" + std::to_string(slot) + "</index>")};
        }
        if (request.name == "SetAlarmInfo" && command && command->values.size() >= 9) {
            const std::string written = write(command->values);
            if (m_holdWrites) {
                m_heldWriteAnswer = written;
                return {};
            }
            return {written};
        }
        return {};
    }

    FakeSpeaker &m_fake;
    mutable std::mutex m_mutex;
    std::vector<FakeAlarm> m_alarms;
    bool m_holdSwitches = false;
    bool m_refuseSwitches = false;
    bool m_holdWrites = false;
    std::string m_heldWriteAnswer;
};

// The real main window over two or more alarm-keeping fake speakers, with the real alarm windows
// in its table.
class AlarmMainWindowTest : public SettingsMainWindowTest
{
protected:
    void SetUp() override
    {
        SettingsMainWindowTest::SetUp();
        auto &registry = classes.registry;
        registry.add(QString::fromLatin1(ZQShellClassNames::kAlarm), [this] {
            auto list = std::make_unique<ZQAlarmViewController>(&classes.registry);
            alarmList = list.get();
            return list;
        });
        registry.add(QString::fromLatin1(ZQShellClassNames::kClock), [this] {
            auto clock = std::make_unique<ZQClockWindowController>(&classes.registry);
            clockWindow = clock.get();
            return clock;
        });
        registry.add(QString::fromLatin1(ZQAlarmClassNames::kEditAlarm), [this] {
            auto editor = std::make_unique<ZQEditAlarmViewController>(&classes.registry);
            editors.push_back(editor.get());
            return editor;
        });
        registry.add<ZQAlarmStationsController>(QString::fromLatin1(ZQAlarmClassNames::kAlarmStations));
    }
    // A fake speaker at 127.0.0.<host> keeping `alarms`.
    std::shared_ptr<ZQSpeaker> arriveWithAlarms(int host, std::vector<FakeAlarm> alarms)
    {
        auto speaker = arrive(host);
        stores.push_back(std::make_unique<FakeAlarmStore>(fakeOf(speaker), std::move(alarms)));
        return speaker;
    }
    FakeAlarmStore &storeOf(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        for (size_t i = 0; i < peers.size(); ++i)
            if (QString::fromStdString(peers[i].ip) == speaker->ipAddress())
                return *stores.at(i);
        return *stores.front();
    }
    // The row of the speaker's alarm in `slot` (rows come in the order the speakers answer).
    static int rowOf(const ZQAlarmRows &rows, const std::shared_ptr<ZQSpeaker> &speaker, int slot)
    {
        for (int row = 0; row < rows.count(); ++row) {
            const auto alarm = rows.alarm(row);
            if (alarm->index() == slot && alarm->speaker() == speaker)
                return row;
        }
        return -1;
    }
    void settle(const std::shared_ptr<ZQSpeaker> &speaker) { settleSends(speaker); }

    // One per peer, in arrival order; they go before the peers (base members), after TearDown
    // has closed the connections.
    std::vector<std::unique_ptr<FakeAlarmStore>> stores;
    ZQAlarmViewController *alarmList = nullptr;
    ZQClockWindowController *clockWindow = nullptr;
    // Every editor the list made, in order; each goes when its window has closed.
    std::vector<QPointer<ZQEditAlarmViewController>> editors;
};

} // namespace qm::test
