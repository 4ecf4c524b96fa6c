#pragma once
// The alarm windows over fake speakers that keep their alarms on their own side: they list them
// ("GetAlarmInfo"), switch them ("SetAlarmOnOff"; refused or held back on request) and delete them
// ("DelAlarm"), reading the commands as they decode them. A recording editor stands in for the
// alarm editor under its class name, and the real main window opens the windows from its menus.

#include "SettingsWindowFixtures.h"

#include "model/content/ZQAlarm.h"
#include "support/model/RecordingSpeaker.h"
#include "ui/settings/ZQAlarmViewController.h"
#include "ui/settings/ZQAlarmWindowRoles.h"
#include "ui/settings/ZQClockWindowController.h"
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
};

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
    std::string allAlarmInfo() const
    {
        std::lock_guard lock(m_mutex);
        std::string list;
        for (const FakeAlarm &a : m_alarms)
            list += "<alarm index=\"" + std::to_string(a.slot) + "\"><hour>" + a.hour + "</hour><min>" + a.minutes
                    + "</min><week>" + a.week + "</week><volume>10</volume><title>" + a.title
                    + "</title><description></description><thumbnail></thumbnail><stationurl></stationurl><set>"
                    + (a.on ? "on" : "off") + "</set></alarm>";
        return speakerReply("AllAlarmInfo", "<totalindexcount>" + std::to_string(m_alarms.size())
                                                + "</totalindexcount><alarmList>" + list + "</alarmList>");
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
    std::vector<std::string> answer(const FakeSpeaker::Request &request)
    {
        const auto command = parseSentCommand(QString::fromStdString(request.text));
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
        return {};
    }

    FakeSpeaker &m_fake;
    mutable std::mutex m_mutex;
    std::vector<FakeAlarm> m_alarms;
    bool m_holdSwitches = false;
    bool m_refuseSwitches = false;
};

// Stands in for the alarm editor: records what the list asks of it; its window is a plain one.
class RecordingAlarmEditor : public ZQShellComponent, public ZQEditAlarmRole
{
public:
    RecordingAlarmEditor()
    {
        auto *window = new ZQWindow;
        window->resize(300, 200);
        setView(window);
    }
    void setDelegate(QObject *value) override { delegate = value; }
    void initWithDefaultValues() override { defaults = true; }
    void initWithAlarmToEdit(const std::shared_ptr<ZQAlarm> &value) override { alarm = value; }
    void setWindowTitleText(const QString &value) override { title = value; }
    void showWindow() override
    {
        ++shows;
        view()->show();
    }

    QPointer<QObject> delegate;
    bool defaults = false;
    std::shared_ptr<ZQAlarm> alarm;
    QString title;
    int shows = 0;
};

// The real main window over two or more alarm-keeping fake speakers, with the real alarm list and
// clock window and the recording editor in its table.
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
            auto clock = std::make_unique<ZQClockWindowController>();
            clockWindow = clock.get();
            return clock;
        });
        registry.add(QString::fromLatin1(ZQAlarmClassNames::kEditAlarm), [this] {
            auto editor = std::make_unique<RecordingAlarmEditor>();
            editors.push_back(editor.get());
            return editor;
        });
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
    void settle(const std::shared_ptr<ZQSpeaker> &speaker) { settleCommands(speaker, fakeOf(speaker)); }

    // One per peer, in arrival order; they go before the peers (base members), after TearDown
    // has closed the connections.
    std::vector<std::unique_ptr<FakeAlarmStore>> stores;
    ZQAlarmViewController *alarmList = nullptr;
    ZQClockWindowController *clockWindow = nullptr;
    std::vector<RecordingAlarmEditor *> editors;
};

} // namespace qm::test
